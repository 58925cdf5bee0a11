// The run the codec fuzz targets share: arbitrary bytes are decoded as a
// record, and a record that decoded is encoded again and released, so that
// the sanitizers see every direction of the codec on what a peer can send.
#pragma once

#include <rpc/xdr.h>

#include <vector>

#include "base/msg_header.h"

namespace vqfuzz {

// Decodes `body` into *rec with the codec; when that succeeds the record is
// encoded into a buffer with room to spare and then freed through the codec.
// True when the decoding succeeded.
template <typename Rec>
bool decodeEncodeFree(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *),
                      Rec *rec) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = codec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
    if (!ok) return false;
    std::vector<char> out(body.size() * 2 + 4096);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    codec(&enc, rec, hdr);
    xdr_destroy(&enc);
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    codec(&fr, rec, hdr);
    xdr_destroy(&fr);
    return true;
}

}  // namespace vqfuzz
