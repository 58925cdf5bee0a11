// Wire bytes for codec tests: vectors written by hand from the field tables,
// and runs of a codec over memory streams in each direction.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/wire/msg_header.h"

namespace vqtest {

using Bytes = std::vector<unsigned char>;

// "00 0a ff" -> bytes.
Bytes hex(const std::string &text);

// The parts one after the other.
Bytes cat(std::initializer_list<Bytes> parts);

// Builds wire bytes: big-endian words and XDR strings with their zero fill.
struct Wire {
    Bytes b;
    Wire &w(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    // An XDR float: the word of its IEEE bits.
    Wire &f(float v) {
        uint32_t u;
        memcpy(&u, &v, sizeof u);
        return w(u);
    }
    Wire &s(const std::string &t) {
        w(static_cast<uint32_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
        while (b.size() % 4 != 0) b.push_back(0);
        return *this;
    }
    Wire &add(const Bytes &more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // An element: the length word (counting itself), then the bytes.
    Wire &elem(const Bytes &body) {
        w(static_cast<uint32_t>(body.size() + 4));
        return add(body);
    }
    Wire &elem(const Wire &body) { return elem(body.b); }
};

// A message header of the given version, every other field zero.
VQDHeader header(unsigned version);

// What a codec wrote on an encoding stream of `room` bytes, and whether it
// succeeded.
struct Encoded {
    bool ok;
    Bytes bytes;
};
Encoded encode(const std::function<bool_t(XDR *)> &code, size_t room = 8192);

// Runs a codec on a decoding stream over a heap copy of exactly these bytes,
// so that the sanitizer build catches a read past their end; hands out the
// final position through *pos.
bool decode(const Bytes &in, const std::function<bool_t(XDR *)> &code, u_int *pos = nullptr);

// Runs a codec on a freeing stream; true when it succeeded.
bool freeWith(const std::function<bool_t(XDR *)> &code);

// Runs a codec on a freeing stream and expects it to succeed.
void release(const std::function<bool_t(XDR *)> &code);

// The same three runs for a record codec `bool_t f(XDR *, T *, VQDHeader *)`
// under a header of the given version (every other field zero).
template <typename T>
bool decodeAt(const Bytes &in, unsigned version, bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec,
              u_int *pos = nullptr) {
    VQDHeader h = header(version);
    return decode(in, [&](XDR *x) { return codec(x, rec, &h); }, pos);
}
template <typename T>
Encoded encodeAt(unsigned version, bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, size_t room = 1 << 20) {
    VQDHeader h = header(version);
    return encode([&](XDR *x) { return codec(x, rec, &h); }, room);
}
template <typename T>
void releaseAt(unsigned version, bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec) {
    VQDHeader h = header(version);
    release([&](XDR *x) { return codec(x, rec, &h); });
}

}  // namespace vqtest
