// The run the codec fuzz targets share: arbitrary bytes are decoded as a
// record, and a record that decoded is encoded again and released, so that
// the sanitizers see every direction of the codec on what a peer can send.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/wire/msg_header.h"

namespace vqfuzz {

// The input layout most codec targets share: the first byte is the peer's
// header version, the second picks the message (or whatever else the target
// lets it choose), the rest is the body. Fills *hdr (every other field zero),
// *pick and *body; false when the input is too short to carry both bytes.
inline bool splitVersioned(const uint8_t *data, size_t size, VQDHeader *hdr, unsigned *pick,
                           std::vector<char> *body) {
    if (size < 2) return false;
    memset(hdr, 0, sizeof *hdr);
    hdr->version = data[0];
    *pick = data[1];
    body->assign(data + 2, data + size);
    return true;
}

// Decodes a copy of `body` into *rec with the codec. True when that succeeded.
template <typename Rec>
bool decodeInto(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *),
                Rec *rec) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = codec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

// Runs the codec on a freeing stream. A null record and header reach the
// codec as they are (some codecs release the library's own storage so).
template <typename Rec>
void freeThrough(bool_t (*codec)(XDR *, Rec *, VQDHeader *), std::type_identity_t<Rec> *rec, VQDHeader *hdr) {
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    codec(&fr, rec, hdr);
    xdr_destroy(&fr);
}

// When a failed decoding is also followed by the free direction.
enum FreeWhen { kFreeDecoded, kFreeAlways };

// Decodes `body` into *rec with the codec; when that succeeds the record is
// encoded into a buffer with room to spare and then freed through the codec
// (with kFreeAlways, freed also when the decoding failed). True when the
// decoding succeeded.
template <typename Rec>
bool decodeEncodeFree(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *),
                      Rec *rec, FreeWhen when = kFreeDecoded) {
    bool ok = decodeInto(body, hdr, codec, rec);
    if (ok) {
        std::vector<char> out(body.size() * 2 + 4096);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        codec(&enc, rec, hdr);
        xdr_destroy(&enc);
    }
    if (ok || when == kFreeAlways) freeThrough(codec, rec, hdr);
    return ok;
}

// decodeEncodeFree into a zeroed record of the codec's own type.
template <typename Rec>
bool decodeEncodeFreeZeroed(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *)) {
    Rec rec;
    memset(&rec, 0, sizeof rec);
    return decodeEncodeFree(body, hdr, codec, &rec);
}

}  // namespace vqfuzz
