// Decodes arbitrary bytes as a job record of the job-information stream
// into the reader's job entry. The first byte is the peer's header version,
// the second is unused; the rest is the packet body. The same body is then
// decoded as a bare record, encoded again and released.
#include <cstdint>
#include <vector>

#include "batch/core/job_read.h"
#include "batch/jobmsg/msg_jobinfo.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick = 0;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    std::vector<char> copy(body);
    bool sessionOk = false;
    jobReadResetCaches_();
    jobReadDecode_(copy.data(), static_cast<u_int>(copy.size()), &hdr, nullptr, &sessionOk);
    free4readjobinfo();

    jobInfoReply r{};
    submitReq sub{};
    char user[JOBINFO_USER_LEN] = "";
    if (allocSubmitReqBuffers_(&sub) == 0) {
        r.subReq = &sub;
        r.user = user;
        if (vqfuzz::decodeInto(body, &hdr, xdr_jobInfoReply, &r)) {
            std::vector<char> out(body.size() * 2 + 4096);
            XDR enc;
            xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
            xdr_jobInfoReply(&enc, &r, &hdr);
            xdr_destroy(&enc);
        }
        jobInfoReplyRelease_(&r);
        vqfuzz::freeThrough(xdr_jobInfoReply, &r, &hdr);
    }
    freeSubmitReqTransfers_(&sub);
    vqfuzz::freeThrough(xdr_submitReq, &sub, &hdr);
    freeSubmitReqBuffers_(&sub);
    return 0;
}
