// Decodes arbitrary bytes as a job query reply header. The first byte is the
// peer's header version, the second picks the plain (0), extended (1) or
// query (2) form; the rest is the body. A decoded header is encoded again
// and released.
#include <cstdint>
#include <vector>

#include "batch/jobmsg/msg_jobinfo_head.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick = 0;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    switch (pick % 3) {
        case 0: {
            jobInfoHead h{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_jobInfoHead, &h, vqfuzz::kFreeAlways);
            break;
        }
        case 1: {
            jobInfoHeadExt e{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_jobInfoHeadExt, &e, vqfuzz::kFreeAlways);
            break;
        }
        default: {
            jobInfoHead4Query q{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_jobInfoHead4Query, &q, vqfuzz::kFreeAlways);
            break;
        }
    }
    jobInfoHeadCleanup_();
    return 0;
}
