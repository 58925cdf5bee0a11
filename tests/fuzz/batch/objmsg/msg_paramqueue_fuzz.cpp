// Decodes arbitrary bytes as the parameter record (with and without a list
// of the caller's) and as the queue reply. The first byte is the peer's
// header version, the second selects the message (its bit 4 also sets the
// header's sub-version to 2); the rest is the body. A decoded message is
// encoded again and released; the queue reply's library storage is released
// at the end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "batch/objmsg/msg_parameter.h"
#include "batch/objmsg/msg_queue.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

// Decodes keeping the received list, encodes with it, frees both.
void paramWithList(const std::vector<char> &body, VQDHeader *hdr) {
    std::vector<char> in(body);
    parameterInfo p{};
    PKVPs list{};
    XDR x;
    xdrmem_create(&x, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = xdr_parameterInfo(&x, &p, &list, hdr);
    xdr_destroy(&x);
    if (ok) {
        std::vector<char> out(body.size() * 2 + 4096);
        xdrmem_create(&x, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        xdr_parameterInfo(&x, &p, hdr->version >= PARAMINFO_PKVPS_VERSION ? &list : nullptr, hdr);
        xdr_destroy(&x);
    }
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    xdr_parameterInfo(&x, &p, &list, hdr);
    xdr_destroy(&x);
    free_PKVPs(&list);
}

bool_t paramOwnList(XDR *xdrs, parameterInfo *p, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_ENCODE) {
        PKVPs list{};
        convertPost701paramsToPKVPs(p, &list);
        bool_t ok = xdr_parameterInfo(xdrs, p, &list, hdr);
        free_PKVPs(&list);
        return ok;
    }
    return xdr_parameterInfo(xdrs, p, nullptr, hdr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    if (pick & 0x10) hdr.reserved0 = 2;

    switch (pick % 3) {
        case 0: {
            parameterInfo p{};
            vqfuzz::decodeEncodeFree(body, &hdr, paramOwnList, &p, vqfuzz::kFreeAlways);
            break;
        }
        case 1:
            paramWithList(body, &hdr);
            break;
        case 2: {
            queueInfoReply r{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_queueInfoReply, &r, vqfuzz::kFreeAlways);
            break;
        }
    }
    msgQueueCleanup_();
    return 0;
}
