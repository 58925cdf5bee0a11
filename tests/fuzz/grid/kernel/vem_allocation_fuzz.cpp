// Decodes arbitrary bytes as the allocation messages a kernel daemon sends:
// the first byte is the peer's header version, the second picks the record
// (allocation reply, reclaim list plain or extended, reclaim information
// reply plain or extended, allocation information reply plain or extended,
// release request, registration copy). A record that decoded is encoded
// again into a buffer of its size bound, which must hold it, and released.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_register.h"

namespace {

template <typename T>
void roundTrip(const std::vector<char> &body, vemHeader *hdr, bool_t (*codec)(XDR *, T *, vemHeader *),
               int (*bound)(const T *)) {
    std::vector<char> in(body);
    T rec = {};
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool_t ok = codec(&xdrs, &rec, hdr);
    xdr_destroy(&xdrs);
    if (!ok) return;
    std::vector<char> out(static_cast<size_t>(bound(&rec)) + 1);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    if (!codec(&enc, &rec, hdr)) __builtin_trap();
    xdr_destroy(&enc);
    XDR fx;
    fx.x_op = XDR_FREE;
    codec(&fx, &rec, hdr);
}

template <typename T>
void decodeOnly(const std::vector<char> &body, vemHeader *hdr, T *(*decoder)(XDR *, vemHeader *),
                void (*release)(T *)) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    release(decoder(&xdrs, hdr));
    xdr_destroy(&xdrs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    vemHeader hdr;
    initheader(&hdr);
    hdr.version = data[0];
    std::vector<char> body(data + 2, data + size);
    switch (data[1] % 9) {
        case 0:
            roundTrip(body, &hdr, xdr_allocreply, xdrsize_vem_allocreply);
            break;
        case 1:
            decodeOnly(body, &hdr, xdr_allocreclaim_a, vem_free_allocreclaim);
            break;
        case 2:
            decodeOnly(body, &hdr, xdr_allocreclaim_ext_a, vem_free_allocreclaim_ext);
            break;
        case 3:
            roundTrip(body, &hdr, xdr_vem_reclaim_info_reply, xdrsize_vem_reclaim_info_reply);
            break;
        case 4:
            roundTrip(body, &hdr, xdr_vem_reclaim_ext_info_reply, xdrsize_vem_reclaim_ext_info_reply);
            break;
        case 5:
            roundTrip(body, &hdr, xdr_vem_allocation_info_reply, xdrsize_vem_allocation_info_reply);
            break;
        case 6:
            roundTrip(body, &hdr, xdr_vem_allocation_info_reply_ext, xdrsize_vem_allocation_info_reply_ext);
            break;
        case 7:
            roundTrip(body, &hdr, xdr_vem_releasereq, xdrsize_vem_releasereq);
            break;
        default:
            roundTrip(body, &hdr, xdr_vem_registerreq, xdrsize_vem_registerreq);
            break;
    }
    return 0;
}
