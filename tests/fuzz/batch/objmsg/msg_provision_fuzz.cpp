// Decodes arbitrary bytes as the provisioning add-on's messages and the job
// provisioning record. The first byte is the peer's header version, the
// second selects the message; the rest is the body. A decoded message is
// encoded again and released; a failed decode must have left nothing behind.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "batch/objmsg/msg_provision.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 5) {
        case 0: {
            // A failed decode releases the record itself; a good one is
            // released by the free direction.
            auto *info = static_cast<vxInfo *>(calloc(1, sizeof(vxInfo)));
            decodeEncodeFree(body, &hdr, xdr_vxInfo, info, vqfuzz::kFreeDecoded);
            break;
        }
        case 1: {
            vxProvisionReply r{};
            decodeEncodeFree(body, &hdr, xdr_vxProvisionReply, &r, kFreeAlways);
            break;
        }
        case 2: {
            vxParameterDataReply r{};
            decodeEncodeFree(body, &hdr, xdr_vxParameterDataReply, &r, kFreeAlways);
            break;
        }
        case 3: {
            vxHostDataReply r{};
            decodeEncodeFree(body, &hdr, xdr_vxHostDataReply, &r, kFreeAlways);
            break;
        }
        case 4: {
            vxTemplateDataReply r{};
            decodeEncodeFree(body, &hdr, xdr_vxTemplateDataReply, &r, kFreeAlways);
            break;
        }
    }
    return 0;
}
