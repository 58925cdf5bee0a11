// Decodes arbitrary bytes as a grid notice body or as a counted array of
// framed texts; the first byte picks which. What decoded is encoded again
// (the bound must hold it) and released.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grid/kernel/vem_notice.h"
#include "grid/kernel/vem_xdr.h"

namespace {

// Gives xdr_string2, which takes no header, the signature that xdr_arrayelement calls for each
// element; rec is the address of one char * slot.
bool_t textElem(XDR *xdrs, void *rec, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(rec)); }

template <typename T>
void reencode(T *rec, int bound, bool_t (*codec)(XDR *, T *, vemHeader *), vemHeader *hdr) {
    // Exactly the bound, with no spare byte: the memory stream refuses to write past its end, so a
    // bound that is too small makes the codec fail and trap.
    std::vector<char> out(static_cast<size_t>(bound));
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    if (!codec(&enc, rec, hdr)) __builtin_trap();
    xdr_destroy(&enc);
}

void textArray(XDR *xdrs, vemHeader *hdr) {
    int32_t count = 0;
    // The count comes from the input, so it is checked before it sizes the vector; -1 or 65
    // returns with nothing allocated.
    if (!xdr_int32_t(xdrs, &count) || count < 0 || count > 64) return;
    std::vector<char *> texts(static_cast<size_t>(count), nullptr);
    for (char *&t : texts)
        if (!xdr_arrayelement(xdrs, &t, hdr, textElem, nullptr)) break;
    // Slots start null, so all can be freed after an early stop: with a count of 3 and a failure
    // at the second, the third is still null and free ignores it.
    for (char *t : texts) free(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::vector<char> in(data + 1, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    vemHeader hdr;
    initheader(&hdr);
    switch (data[0] % 4) {
        case 0:
            if (vem_hoststatechange *r = xdr_hoststatechange_a(&xdrs, &hdr)) {
                reencode(r, xdrsize_hoststatechange(r), xdr_hoststatechange, &hdr);
                vem_free_hoststatechange(r);
            }
            break;
        case 1:
            if (vem_containerstatechg *r = xdr_containerstatechg_a(&xdrs, &hdr)) {
                reencode(r, xdrsize_containerstatechg(r), xdr_containerstatechg, &hdr);
                vem_free_containerstatechg(r);
            }
            break;
        case 2:
            vem_free_datachgnotify(xdr_clientdatanotify_a(&xdrs, &hdr));
            break;
        default:
            textArray(&xdrs, &hdr);
            break;
    }
    xdr_destroy(&xdrs);
    return 0;
}
