// Decodes arbitrary bytes as host replies of the master batch daemon. The
// first byte is the peer's header version; the second says where a second
// reply starts in the rest, so that a decode into reused storage follows a
// good or a failed one. A decoded reply is encoded again; the library's
// storage is released at the end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/xdr_prim.h"
#include "batch/msg_host.h"

namespace {

bool decodeOnce(const uint8_t *data, size_t size, VQDHeader *hdr, hostDataReply *reply) {
    std::vector<char> in(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = xdr_hostDataReply(&xdrs, reply, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    VQDHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.version = data[0];
    const uint8_t *body = data + 2;
    size_t bodySize = size - 2;
    size_t split = data[1] == 0 ? bodySize : (static_cast<size_t>(data[1]) * 4) % (bodySize + 1);

    hostDataReply reply;
    memset(&reply, 0, sizeof reply);
    bool ok = decodeOnce(body, split, &hdr, &reply);
    if (split < bodySize) ok = decodeOnce(body + split, bodySize - split, &hdr, &reply);
    if (ok) {
        std::vector<char> out(bodySize * 2 + 4096);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        xdr_hostDataReply(&enc, &reply, &hdr);
        xdr_destroy(&enc);
    }
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    xdr_hostDataReply(&fr, nullptr, nullptr);
    xdr_destroy(&fr);
    return 0;
}
