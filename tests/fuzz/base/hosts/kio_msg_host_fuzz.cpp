// Decodes arbitrary bytes as host messages of the information daemon. The
// first byte is the peer's header version, the second selects the message;
// the rest is the body. A decoded message is encoded again and released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hosts/kio_msg_host.h"
#include "base/wire/xdr_prim.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RUKHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 6) {
    case 0: {
        auto tables = std::make_unique<shortVqInfo>();
        memset(tables.get(), 0, sizeof *tables);
        hostInfoReply reply{0, 0, tables.get(), nullptr};
        decodeEncodeFree(body, &hdr, xdr_hostInfoReply, &reply);
        break;
    }
    case 1: {
        loadReply reply;
        memset(&reply, 0, sizeof reply);
        decodeEncodeFree(body, &hdr, xdr_loadReply, &reply);
        free(reply.indexNames);  // kept when the decoding failed
        break;
    }
    case 2: {
        placeReply reply{0, nullptr};
        decodeEncodeFree(body, &hdr, xdr_placeReply, &reply);
        break;
    }
    case 3: {
        auto info = std::make_unique<vqInfo>();
        memset(info.get(), 0, sizeof *info);
        decodeEncodeFree(body, &hdr, xdr_vqInfo, info.get());
        break;
    }
    case 4: {
        decisionReq req;
        memset(&req, 0, sizeof req);
        decodeEncodeFree(body, &hdr, xdr_decisionReq, &req);
        break;
    }
    case 5: {
        jobXfer xfer;
        memset(&xfer, 0, sizeof xfer);
        decodeEncodeFree(body, &hdr, xdr_jobXfer, &xfer);
        break;
    }
    }
    kioMsgHostCleanup_();
    return 0;
}
