// Decodes arbitrary bytes as forwarded submission requests. The first byte
// is the peer's header version, the second is unused; the rest is the body.
// A decoded request is encoded again; the record is always released, and a
// failed decode must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "batch/jobmsg/msg_submit_rmt.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    submitReq req{};
    if (allocSubmitReq4RmtBuffers_(&req) == 0 && vqfuzz::decodeInto(body, &hdr, xdr_submitReq4Rmt, &req)) {
        std::vector<char> out(body.size() * 2 + 65536);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        xdr_submitReq4Rmt(&enc, &req, &hdr);
        xdr_destroy(&enc);
    }
    vqfuzz::freeThrough(xdr_submitReq4Rmt, &req, &hdr);
    freeSubmitReqTransfers_(&req);
    freeSubmitReq4RmtBuffers_(&req);
    return 0;
}
