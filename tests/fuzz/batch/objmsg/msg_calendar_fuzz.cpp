// Decodes arbitrary bytes as the calendar, event, NQS status and
// external-scheduler messages. The first byte is the peer's header version,
// the second selects the message; the rest is the body. A decoded message is
// encoded again and released; a failed decode must leave nothing behind.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_calendar.h"
#include "batch/objmsg/msg_extsch.h"
#include "batch/objmsg/msg_nqs.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

namespace {

template <typename Rec>
void run(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *)) {
    Rec rec{};
    decodeEncodeFree(body, hdr, codec, &rec, kFreeAlways);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 10) {
        case 0:
            run(body, &hdr, xdr_calendarReq);
            break;
        case 1:
            run(body, &hdr, xdr_calendarInfoReply);
            break;
        case 2:
            run(body, &hdr, xdr_calendarOccsReply);
            break;
        case 3:
            run(body, &hdr, xdr_calendarOpReply);
            break;
        case 4:
            run(body, &hdr, xdr_eventReq);
            break;
        case 5:
            run(body, &hdr, xdr_eventInfoReply);
            break;
        case 6:
            run(body, &hdr, xdr_nqsStatusReq);
            break;
        case 7: {
            char t1[256], t2[60], t3[512], t4[512], t5[60], t6[512], t7[512];
            nqsStatusReply r{t1, t2, t3, t4, t5, t6, t7, 0, 0};
            decodeEncodeFree(body, &hdr, xdr_nqsStatusReply, &r, kFreeAlways);
            break;
        }
        case 8:
            run(body, &hdr, xdr_jobExtschInfoReq);
            break;
        case 9:
            run(body, &hdr, xdr_jobExtschInfoReply);
            break;
    }
    return 0;
}
