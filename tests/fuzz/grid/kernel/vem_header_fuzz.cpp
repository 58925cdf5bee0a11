// Decodes arbitrary bytes as a grid message: the 28-byte header, then a
// length-prefixed block as the token messages carry it; a block that decoded
// is framed again and released.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/kernel/vem_header.h"

namespace {

bool_t blockCodec(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_lendata(xdrs, static_cast<vem_lendata *>(body), hdr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> in(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    vemHeader hdr = {};
    vem_lendata block = {};
    if (xdr_header(&xdrs, &hdr) && xdr_vem_lendata(&xdrs, &block, &hdr)) {
        std::vector<char> out(static_cast<size_t>(VEM_HEADER_LEN + xdrsize_vem_lendata(&block)));
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        if (!xdr_encodemsg(&enc, &block, &hdr, blockCodec)) __builtin_trap();
        xdr_destroy(&enc);
        xdr_vemfree(blockCodec, &block, &hdr);
    }
    xdr_destroy(&xdrs);
    return 0;
}
