/*
 * Runs codecs, passed as callables, over in-memory XDR streams that encode, decode or free, and
 * builds byte vectors and headers to use with them. Each stream lives only within one call, so its
 * position is read before it is destroyed.
 */
#include "tests/support/xdr_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace vqtest {

Bytes hex(const std::string &text) {
    Bytes out;
    // Bytes must be separated by whitespace: "000aff" would be one token, 0x0aff, cut to the
    // single byte ff.
    std::istringstream in(text);
    std::string b;
    while (in >> b) out.push_back(static_cast<unsigned char>(std::stoul(b, nullptr, 16)));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

VQDHeader header(unsigned version) {
    VQDHeader h;
    memset(&h, 0, sizeof h);
    h.version = static_cast<uint8_t>(version);
    return h;
}

Encoded encode(const std::function<bool_t(XDR *)> &code, size_t room) {
    std::vector<char> buf(room);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    bool ok = code(&xdrs);
    // Keeps only what was written, even when the codec failed: two words in a room of 8192 give 8
    // bytes.
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return {ok, out};
}

bool decode(const Bytes &in, const std::function<bool_t(XDR *)> &code, u_int *pos) {
    // Never a null buffer, even for no bytes at all.
    std::unique_ptr<char[]> buf(new char[in.empty() ? 1 : in.size()]);
    if (!in.empty()) memcpy(buf.get(), in.data(), in.size());
    XDR xdrs;
    xdrmem_create(&xdrs, buf.get(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = code(&xdrs);
    // Set on failure too, showing where the codec stopped.
    if (pos != nullptr) *pos = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    return ok;
}

bool freeWith(const std::function<bool_t(XDR *)> &code) {
    XDR xdrs;
    // Freeing reads and writes no stream bytes, so no buffer is needed.
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    bool ok = code(&xdrs);
    xdr_destroy(&xdrs);
    return ok;
}

void release(const std::function<bool_t(XDR *)> &code) { EXPECT_TRUE(freeWith(code)); }

}  // namespace vqtest
