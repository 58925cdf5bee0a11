// Decodes arbitrary bytes as the resource-limit messages. The first byte is
// the peer's header version, the second selects the message; the rest is the
// body. A decoded message is encoded again and released; a failed decode
// must have left nothing behind.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_limit.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 6) {
        case 0: {
            limitInfoReq r{};
            decodeEncodeFree(body, &hdr, xdr_limitInfoReq, &r, kFreeAlways);
            break;
        }
        case 1: {
            Limit_RL_Reference r{};
            decodeEncodeFree(body, &hdr, xdr_Limit_RL_Reference, &r, kFreeAlways);
            break;
        }
        case 2: {
            Limit_RL_RsrcUsage r{};
            decodeEncodeFree(body, &hdr, xdr_Limit_RL_RsrcUsage, &r, kFreeAlways);
            break;
        }
        case 3: {
            Limit_RL_Info r{};
            decodeEncodeFree(body, &hdr, xdr_Limit_RL_Info, &r, vqfuzz::kFreeDecoded);
            break;
        }
        case 4: {
            Limit_RL_Info r{};
            decodeEncodeFree(body, &hdr, xdr_Limit_RL_Info_MG, &r, vqfuzz::kFreeDecoded);
            break;
        }
        case 5: {
            Limit_RL_Info_List r{};
            decodeEncodeFree(body, &hdr, xdr_Limit_RL_Info_List, &r, kFreeAlways);
            break;
        }
    }
    return 0;
}
