// Decodes arbitrary bytes as the cluster, shared-resource, application and
// key/value messages. The first byte is the peer's header version, the
// second selects the message; the rest is the body. A decoded message is
// encoded again and released; the held cluster array is released at the end.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_app.h"
#include "batch/objmsg/msg_cluster.h"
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
            cInfoReq r{};
            decodeEncodeFree(body, &hdr, xdr_cInfoReq, &r, kFreeAlways);
            break;
        }
        case 1: {
            rmbInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_rmbInfoReply, &r, kFreeAlways);
            break;
        }
        case 2: {
            cInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_cInfoReply, &r, kFreeAlways);
            break;
        }
        case 3: {
            vqbShareResourceInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_vqbShareResourceInfoReply, &r, kFreeAlways);
            break;
        }
        case 4: {
            appInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_appInfoReply, &r, kFreeAlways);
            break;
        }
        case 5: {
            keyVal kv{};
            decodeEncodeFree(body, &hdr, xdr_keyVal, &kv, kFreeAlways);
            break;
        }
    }
    msgClusterCleanup_();
    return 0;
}
