// Decodes arbitrary bytes as a column-selected job record. The first byte is
// the peer's header version, the second the number of asked columns (low
// four bits); that many bytes follow, each an asked column id (ids above 64
// are refused by the codec); the rest is the packet body. The body is
// decoded twice into the same record, as the fetch does from record to
// record, then encoded again and released.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "batch/jobmsg/msg_jobinfo_cols.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick = 0;
    std::vector<char> rest;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &rest)) return 0;
    const size_t n = pick & 0xf;
    if (rest.size() < n) return 0;
    std::vector<int64_t> cols;
    for (size_t i = 0; i < n; i++) cols.push_back(static_cast<uint8_t>(rest[i]));
    std::vector<char> body(rest.begin() + static_cast<std::ptrdiff_t>(n), rest.end());

    jobInfoReply r{};
    submitReq sub{};
    if (allocSubmitReqBuffers_(&sub) == 0) {
        r.subReq = &sub;
        jobInfoQuery sel{static_cast<int32_t>(n), cols.data(), nullptr, nullptr};
        jobInfoQueryReply pair{&sel, &r};
        for (int round = 0; round < 2; round++) {
            vqfuzz::freeThrough(xdr_jobInfoQueryReply, &pair, &hdr);
            if (vqfuzz::decodeInto(body, &hdr, xdr_jobInfoQueryReply, &pair) && round == 1) {
                std::vector<char> out(body.size() * 2 + 4096);
                XDR enc;
                xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
                xdr_jobInfoQueryReply(&enc, &pair, &hdr);
                xdr_destroy(&enc);
            }
        }
        vqfuzz::freeThrough(xdr_jobInfoQueryReply, &pair, &hdr);
    }
    freeSubmitReqBuffers_(&sub);
    freeSubmitReqTransfers_(&sub);
    vqfuzz::freeThrough(xdr_submitReq, &sub, &hdr);
    free(r.user);
    r.subReq = nullptr;
    jobInfoReplyRelease_(&r);
    freeVxInfo(r.vxInfoPtr);
    return 0;
}
