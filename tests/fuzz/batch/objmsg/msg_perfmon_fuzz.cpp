// Decodes arbitrary bytes as the performance monitor's view and its family:
// the slot information request and reply and the simulator status. The first
// byte is the peer's header version, the second selects the message; the
// rest is the body. A decoded message is encoded again and released; a
// failed decode must leave nothing behind.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_perfmon.h"
#include "batch/objmsg/msg_slotinfo.h"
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
            struct perfmonInfo info{};
            decodeEncodeFree(body, &hdr, xdr_perfmonInfo, &info, kFreeAlways);
            break;
        }
        case 1: {
            slotInfoReq req{};
            decodeEncodeFree(body, &hdr, xdr_slotInfoReq, &req, kFreeAlways);
            break;
        }
        case 2: {
            slotInfoRep rep{};
            decodeEncodeFree(body, &hdr, xdr_slotInfoRep, &rep, kFreeAlways);
            break;
        }
        case 3: {
            hostSRInfoEnt ent{};
            decodeEncodeFree(body, &hdr, xdr_hostSRInfoEnt, &ent, kFreeAlways);
            break;
        }
        case 4: {
            simStatusReply rep{};
            decodeEncodeFree(body, &hdr, xdr_simStatusReply, &rep, kFreeAlways);
            break;
        }
    }
    return 0;
}
