// Decodes arbitrary bytes as the generic requests, the host-group change and
// its reply, the live reconfiguration request and the reply text of request
// 136. The first byte is the peer's header version, the second selects the
// message; the rest is the body. A decoded message is encoded again and
// released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_hostgroup.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 6) {
    case 0: {
        infoReq req;
        memset(&req, 0, sizeof req);
        if (decodeEncodeFree(body, &hdr, xdr_infoReq, &req)) free(req.names);  // the array is the caller's
        break;
    }
    case 1: {
        controlReq req;
        memset(&req, 0, sizeof req);
        decodeEncodeFree(body, &hdr, xdr_controlReq, &req);
        break;
    }
    case 2: {
        hgCtrlReq req;
        memset(&req, 0, sizeof req);
        decodeEncodeFree(body, &hdr, xdr_hgCtrlReq, &req);
        break;
    }
    case 4: {
        liveConfRequest req;
        memset(&req, 0, sizeof req);
        decodeEncodeFree(body, &hdr, xdr_liveConfRequest, &req);
        break;
    }
    case 5: {
        char *text = nullptr;
        decodeEncodeFree(body, &hdr, xdr_var_string4hdr, &text);
        free(text);  // freeing through the routine leaves the text to its caller
        break;
    }
    default: {
        hgCtrlReply reply;
        memset(&reply, 0, sizeof reply);
        decodeEncodeFree(body, &hdr, xdr_hgCtrlReply, &reply);
        break;
    }
    }
    return 0;
}
