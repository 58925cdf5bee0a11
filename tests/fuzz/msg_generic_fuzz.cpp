// Decodes arbitrary bytes as the generic requests and the host-group change
// and its reply. The first byte is the peer's header version, the second
// selects the message; the rest is the body. A decoded message is encoded
// again and released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/msg_generic.h"
#include "batch/msg_hostgroup.h"

namespace {

template <typename Rec>
bool exercise(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *), Rec *rec) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = codec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
    if (!ok) return false;
    std::vector<char> out(body.size() * 2 + 64);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    VQDHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.version = data[0];
    std::vector<char> body(data + 2, data + size);

    switch (data[1] % 4) {
    case 0: {
        infoReq req;
        memset(&req, 0, sizeof req);
        if (exercise(body, &hdr, xdr_infoReq, &req)) free(req.names);  // the array is the caller's
        break;
    }
    case 1: {
        controlReq req;
        memset(&req, 0, sizeof req);
        exercise(body, &hdr, xdr_controlReq, &req);
        break;
    }
    case 2: {
        hgCtrlReq req;
        memset(&req, 0, sizeof req);
        exercise(body, &hdr, xdr_hgCtrlReq, &req);
        break;
    }
    default: {
        hgCtrlReply reply;
        memset(&reply, 0, sizeof reply);
        exercise(body, &hdr, xdr_hgCtrlReply, &reply);
        break;
    }
    }
    return 0;
}
