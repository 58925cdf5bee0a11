// Decodes arbitrary bytes as host replies of the master batch daemon. The
// first byte is the peer's header version; the second says where a second
// reply starts in the rest, so that a decode into reused storage follows a
// good or a failed one. A decoded reply is encoded again; the library's
// storage is released at the end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "batch/objmsg/msg_host.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    size_t split = pick == 0 ? body.size() : (static_cast<size_t>(pick) * 4) % (body.size() + 1);

    hostDataReply reply;
    memset(&reply, 0, sizeof reply);
    if (split < body.size()) {
        // Decoded into the library's storage, which stays for the next reply.
        vqfuzz::decodeInto(std::vector<char>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(split)), &hdr,
                           xdr_hostDataReply, &reply);
        body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(split));
    }
    decodeEncodeFree(body, &hdr, xdr_hostDataReply, &reply);
    // Also when the last decoding failed.
    vqfuzz::freeThrough(xdr_hostDataReply, nullptr, nullptr);
    return 0;
}
