// Decodes arbitrary bytes as the service controller's replies and notices
// and the kernel daemon's records that share their codecs. The first byte
// is the peer's header version, the second picks the record; what decoded is
// encoded again within its size bound and released.
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_hostinfo.h"
#include "grid/kernel/vem_linger.h"
#include "grid/kernel/vem_locate.h"
#include "grid/svcctl/rsc_records.h"

namespace {

// Round trip of one record type: decode the body under the peer's header version, encode the
// result again at version 6, then free it. T is deduced from the codec, so codec and bound have to
// name the same record type. A failed decode returns before the freeing pass, so a codec that
// fails midway has to release its own partial allocations.
template <typename T>
void run(const std::vector<char> &in, vemHeader *hdr, bool_t (*codec)(XDR *, T *, vemHeader *),
         int (*bound)(const T *)) {
    T rec = {};
    XDR dec;
    xdrmem_create(&dec, const_cast<char *>(in.data()), static_cast<u_int>(in.size()), XDR_DECODE);
    bool_t ok = codec(&dec, &rec, hdr);
    xdr_destroy(&dec);
    if (!ok) return;
    // The extra byte keeps the buffer non-empty for a bound of 0 and adds no room: XDR writes
    // 4-byte units, so a bound of 8 gives 9 bytes and a third unit still fails.
    std::vector<char> out(static_cast<size_t>(bound(&rec)) + 1);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    vemHeader six = *hdr;
    six.version = 6;
    // A record that decoded but does not fit its own bound stops the run here as a crash.
    if (!codec(&enc, &rec, &six)) __builtin_trap();
    xdr_destroy(&enc);
    XDR fr;
    fr.x_op = XDR_FREE;
    codec(&fr, &rec, hdr);
}

bool_t lingerinfoCodec(XDR *xdrs, vem_lingerinfo **rec, vemHeader *hdr) {
    return xdr_vem_lingerinfo(xdrs, rec, hdr);
}
// With T a pointer type, run passes a pointer to the pointer, while the size function wants the
// record itself.
int lingerinfoBound(vem_lingerinfo *const *rec) { return xdrsize_vem_lingerinfo(*rec); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    vemHeader hdr;
    initheader(&hdr);
    hdr.version = data[0];
    std::vector<char> in(data + 2, data + size);
    // Values wrap: 7 picks case 0 again, 13 the default.
    switch (data[1] % 7) {
        case 0:
            run(in, &hdr, xdr_rsc_service_info_reply, xdrsize_rsc_service_info_reply);
            break;
        case 1:
            run(in, &hdr, xdr_rsc_service_info2_reply, xdrsize_rsc_service_info2_reply);
            break;
        case 2:
            run(in, &hdr, xdr_rsc_service_instance_statechange, xdrsize_rsc_service_instance_statechange);
            break;
        case 3:
            run(in, &hdr, xdr_vem_client_info_reply, xdrsize_vem_client_info_reply);
            break;
        case 4:
            run(in, &hdr, xdr_vem_container_info_reply, xdrsize_vem_container_info_reply);
            break;
        case 5:
            run(in, &hdr, lingerinfoCodec, lingerinfoBound);
            break;
        default:
            run(in, &hdr, xdr_rsc_service_instance_control_req, xdrsize_rsc_service_instance_control_req);
            break;
    }
    return 0;
}
