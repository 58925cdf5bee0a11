// Decodes arbitrary bytes as the global policy daemon's messages. The first
// byte is the peer's header version, the second selects the message; the
// rest is the body. A decoded message is encoded again and released; a
// failed decode must have left nothing behind.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_gpolicy.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 7) {
        case 0: {
            grlCtrlReq r{};
            decodeEncodeFree(body, &hdr, xdr_grlCtrlReq, &r, kFreeAlways);
            break;
        }
        case 1: {
            globalFairshareConfReq r{};
            decodeEncodeFree(body, &hdr, xdr_globalFairshareConfReq, &r, kFreeAlways);
            break;
        }
        case 2: {
            globalFairshareConfReply r{};
            decodeEncodeFree(body, &hdr, xdr_globalFairshareConfReply, &r, kFreeAlways);
            break;
        }
        case 3: {
            globalFairshareLoadReq r{};
            decodeEncodeFree(body, &hdr, xdr_globalFairshareLoadReq, &r, kFreeAlways);
            break;
        }
        case 4: {
            globalFairshareLoadReply r{};
            decodeEncodeFree(body, &hdr, xdr_globalFairshareLoadReply, &r, kFreeAlways);
            break;
        }
        case 5: {
            globalPolicyStatusReq r{};
            decodeEncodeFree(body, &hdr, xdr_globalPolicyStatusReq, &r, kFreeAlways);
            break;
        }
        case 6: {
            globalPolicyStatusReply r{};
            decodeEncodeFree(body, &hdr, xdr_globalPolicyStatusReply, &r, kFreeAlways);
            break;
        }
    }
    return 0;
}
