// Decodes arbitrary bytes as a message from a peer: header (strict or normal
// mode, both codecs, and through readDecodeHdr_), then an authentication
// block. The first byte chooses the mode (bit 0: strict) and the version the
// block is decoded under (the upper bits); the rest is the message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/wire/auth_block.h"
#include "base/conf/env_file.h"
#include "base/wire/msg_header.h"

namespace {

std::vector<char> g_input;

int serve(int, char *buf, int len) {
    int n = len < static_cast<int>(g_input.size()) ? len : static_cast<int>(g_input.size());
    memcpy(buf, g_input.data(), static_cast<size_t>(n));
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    resetMsgHeader_();
    setConfParam("VQD_STRICT_CHECKING", (data[0] & 1) ? "y" : "n");
    g_input.assign(data + 1, data + size);

    VQDHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    XDR x;
    xdrmem_create(&x, g_input.data(), static_cast<u_int>(g_input.size()), XDR_DECODE);
    xdr_VQDHeader(&x, &hdr);
    xdr_destroy(&x);

    char hbuf[VQD_HEADER_MAXLEN];
    xdrmem_create(&x, hbuf, sizeof hbuf, XDR_DECODE);
    readDecodeHdr_(-1, hbuf, serve, &x, &hdr);
    xdr_destroy(&x);

    xdrmem_create(&x, g_input.data(), static_cast<u_int>(g_input.size()), XDR_DECODE);
    bool ok = xdr_RUKHeader(&x, &hdr);
    vqdAuth auth;
    memset(&auth, 0, sizeof auth);
    hdr.version = static_cast<uint8_t>(data[0] >> 1);
    if (ok) ok = xdr_vqdAuth(&x, &auth, &hdr);
    xdr_destroy(&x);
    if (ok) {
        if (memchr(auth.userName, '\0', sizeof auth.userName) == nullptr) abort();
        // A decoded block encodes again within its reserved size.
        std::vector<char> out(static_cast<size_t>(xdr_vqdAuthSize(&auth)));
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        if (!xdr_vqdAuth(&enc, &auth, &hdr)) abort();
        xdr_destroy(&enc);
    }
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    xdr_vqdAuth(&fr, &auth, &hdr);
    xdr_destroy(&fr);
    return 0;
}
