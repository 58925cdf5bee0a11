// Decodes arbitrary bytes as the job group, service class and guaranteed
// pool messages, and runs the two list readers. The first byte is the peer's
// header version, the second selects the message; the rest is the body. A
// decoded record is encoded again and released; the readers' arrays are
// released at the end.
#include <cstdint>
#include <vector>

#include "batch/extras/guar_pool.h"
#include "batch/objmsg/msg_guarpool.h"
#include "batch/objmsg/msg_jgrp_sla.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

namespace {

template <typename T>
void readList(const std::vector<char> &body, VQDHeader *hdr, T *(*reader)(XDR *, int *, VQDHeader *)) {
    std::vector<char> in(body);
    XDR x;
    xdrmem_create(&x, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    int count = 0;
    reader(&x, &count, hdr);
    xdr_destroy(&x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 7) {
        case 0: {
            jgrpReq r{};
            decodeEncodeFree(body, &hdr, xdr_jgrpReq, &r, kFreeAlways);
            break;
        }
        case 1: {
            jgrpReply r{};
            decodeEncodeFree(body, &hdr, xdr_jgrpReply, &r, kFreeAlways);
            break;
        }
        case 2: {
            jgrpCtrl r{};
            decodeEncodeFree(body, &hdr, xdr_jgrpCtrl, &r, kFreeAlways);
            break;
        }
        case 3:
            readList(body, &hdr, xdr_jgrplist);
            break;
        case 4:
            readList(body, &hdr, xdr_serviceClasses);
            break;
        case 5: {
            guaranteedResourcePoolInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_guaranteedResourcePoolInfoReply, &r, kFreeAlways);
            break;
        }
        case 6: {
            guaranteedResourcePoolInfoReq r{};
            decodeEncodeFree(body, &hdr, xdr_guaranteedResourcePoolInfoReq, &r, kFreeAlways);
            break;
        }
    }
    msgJgrpSlaCleanup_();
    return 0;
}
