// Decodes arbitrary bytes as the job status-update messages and the diagnose
// requests. The first byte is the peer's header version, the second selects
// the message; the rest is the body. A decoded message is encoded again;
// every record is then released by its owner's routine.
#include <cstdint>
#include <vector>

#include "batch/jobmsg/msg_diagnose.h"
#include "batch/jobmsg/msg_status_update.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

// Decodes, and encodes again what decoded.
template <typename Rec>
void decodeEncode(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *),
                  Rec *rec) {
    if (!vqfuzz::decodeInto(body, hdr, codec, rec)) return;
    std::vector<char> out(body.size() * 2 + 4096);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
    codec(&enc, rec, hdr);
    xdr_destroy(&enc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 4) {
        case 0: {
            qlyJobStatusUpdateReqArray a{};
            decodeEncode(body, &hdr, xdr_qlyJobStatusUpdateReqArray, &a);
            qlyFreeStatusUpdateReqArray(&a, &hdr);
            break;
        }
        case 1: {
            qlyJobStatusUpdateReplyArray a{};
            decodeEncode(body, &hdr, xdr_qlyJobStatusUpdateReplyArray, &a);
            qlyFreeStatusUpdateReplyArray(&a, &hdr);
            break;
        }
        case 2: {
            diagnoseJobReq r{};
            decodeEncode(body, &hdr, xdr_diagnoseJobReq, &r);
            vqfuzz::freeThrough(xdr_diagnoseJobReq, &r, &hdr);
            break;
        }
        case 3: {
            diagnoseQueryReq r{};
            decodeEncode(body, &hdr, xdr_diagnoseQueryReq, &r);
            vqfuzz::freeThrough(xdr_diagnoseQueryReq, &r, &hdr);
            break;
        }
    }
    return 0;
}
