// Decodes arbitrary bytes as advance-reservation messages. The first byte is
// the peer's header version, the second selects the message; the rest is the
// body. A decoded message is encoded again and then released; a failed
// decode must have left nothing behind (the leak checker sees it), and the
// free direction over it must be harmless.
#include <cstdint>
#include <cstring>
#include <vector>

#include "batch/objmsg/msg_rsv.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

// A failed decoding is followed by the free direction too.
template <typename Rec>
void exercise(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *),
              Rec *rec) {
    vqfuzz::decodeEncodeFree(body, hdr, codec, rec, vqfuzz::kFreeAlways);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 10) {
    case 0: {
        rsvExecCmd *cmd = nullptr;
        exercise(body, &hdr, xdr_rsvExecCmd, &cmd);
        break;
    }
    case 1: {
        addRsvRequest req{};
        exercise(body, &hdr, xdr_addRsvRequest, &req);
        break;
    }
    case 2: {
        modRsvRequest req{};
        exercise(body, &hdr, xdr_modRsvRequest, &req);
        break;
    }
    case 3: {
        char *id = nullptr;
        exercise(body, &hdr, xdr_rmRsvRequest, &id);
        break;
    }
    case 4: {
        hostRsvInfoEnt ent{};
        exercise(body, &hdr, xdr_hostRsvInfoEnt, &ent);
        break;
    }
    case 5: {
        rsvInfoEnt ent{};
        exercise(body, &hdr, xdr_rsvInfoEnt, &ent);
        break;
    }
    case 6: {
        rsvInfoReply reply{};
        exercise(body, &hdr, xdr_rsvInfoReply, &reply);
        break;
    }
    case 7: {
        ResAlloc alloc{};
        exercise(body, &hdr, xdr_ResAlloc, &alloc);
        break;
    }
    case 8: {
        rsvPolicyReply reply{};
        exercise(body, &hdr, xdr_rsvPolicyReply, &reply);
        break;
    }
    case 9: {
        tmDay day{};
        exercise(body, &hdr, xdr_tmDay, &day);
        break;
    }
    }
    return 0;
}
