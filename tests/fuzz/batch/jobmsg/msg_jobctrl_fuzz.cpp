// Decodes arbitrary bytes as job control, external message, dependency,
// network, group and usage messages. The first byte is the peer's header
// version, the second selects the message; the rest is the body. A decoded
// message is encoded again and released.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "batch/jobmsg/msg_affinity.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_jobctrl.h"
#include "batch/jobmsg/msg_jobdep.h"
#include "batch/jobmsg/msg_jobextmsg.h"
#include "batch/jobmsg/msg_jobgroup.h"
#include "batch/jobmsg/msg_jobusage.h"
#include "batch/jobmsg/msg_network.h"
#include "batch/jobmsg/msg_requeue.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

// Runs one message type through decode, encode and release. Rec is deduced from the codec, so a
// case names only its routine. The record starts zeroed, with null pointers and zero counts. Types
// that need memory set up beforehand or freed by hand afterwards have their own case below.
template <typename Rec>
void both(const std::vector<char> &body, VQDHeader *hdr, bool_t (*codec)(XDR *, Rec *, VQDHeader *)) {
    Rec rec{};
    vqfuzz::decodeEncodeFree(body, hdr, codec, &rec, vqfuzz::kFreeAlways);
}

// Builds a zeroed header on the heap with both name buffers in place; the extra byte leaves room
// for a terminator after VQBMSG_NAME_MAX characters. Callers free only the struct, leaving the two
// names to the release pass.
vqbMsgHdr *newMsgHdr() {
    auto *h = static_cast<vqbMsgHdr *>(calloc(1, sizeof(vqbMsgHdr)));
    h->src = static_cast<char *>(calloc(VQBMSG_NAME_MAX + 1, 1));
    h->dest = static_cast<char *>(calloc(VQBMSG_NAME_MAX + 1, 1));
    return h;
}

// Adapter that gives the two-argument string routine the three-argument shape decodeEncodeFree
// takes; the header is ignored, and the record is the char pointer itself.
bool_t varText(XDR *xdrs, char **text, VQDHeader *) { return xdr_VAR_stringA(xdrs, text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    // The remainder keeps every selector valid: 0 to 21 have their own case and 22 falls to
    // default, so a selector of 45 reaches the text decoder and 23 wraps round to signalReq.
    switch (pick % 23) {
        case 0:
            both(body, &hdr, xdr_signalReq);
            break;
        case 1: {
            vqbMsgHdr *h = newMsgHdr();
            vqbMsg msg{h, nullptr};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_vqbMsg, &msg, vqfuzz::kFreeAlways);
            // The header belongs to this case, and msg points at it until decodeEncodeFree
            // returns, so it can't be freed sooner.
            free(h);
            break;
        }
        case 2:
            both(body, &hdr, xdr_jobPeekReply);
            break;
        case 3:
            both(body, &hdr, xdr_jobSwitchReq);
            break;
        case 4:
            both(body, &hdr, xdr_jobMoveReq);
            break;
        case 5: {
            migReq req{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_migReq, &req);
            // The host names and their array are released by hand. The null test covers a decode
            // that never got as far as the array; otherwise it must hold numAskedHosts entries,
            // each null or from malloc.
            for (int i = 0; req.askedHosts != nullptr && i < req.numAskedHosts; i++) free(req.askedHosts[i]);
            free(req.askedHosts);
            break;
        }
        case 6:
            both(body, &hdr, xdr_runJobReq);
            break;
        case 7:
            both(body, &hdr, xdr_jobAttrReq);
            break;
        case 8:
            both(body, &hdr, xdr_signalBulkJobs);
            break;
        case 9: {
            jobResizeRelease req{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_jobResizeRelease, &req, vqfuzz::kFreeAlways);
            // Both arrays are left to the caller even after the release pass. They start null, so
            // freeing them is harmless when the decode stopped before allocating them.
            free(req.hosts);
            free(req.slots);
            break;
        }
        case 10:
            both(body, &hdr, xdr_jobCleanReq);
            break;
        case 11:
            both(body, &hdr, xdr_jobCleanReply);
            break;
        case 12:
            both(body, &hdr, xdr_jobExternalMsgReq);
            break;
        case 13:
            both(body, &hdr, xdr_jobExternalMsgReply);
            break;
        case 14:
            both(body, &hdr, xdr_requeue);
            break;
        case 15:
            both(body, &hdr, xdr_jobDependency);
            break;
        case 16:
            both(body, &hdr, xdr_networkReq);
            break;
        case 17:
            both(body, &hdr, xdr_networkAlloc);
            break;
        case 18:
            both(body, &hdr, xdr_jobInfoGroup);
            break;
        case 19:
            both(body, &hdr, xdr_hRusage);
            break;
        case 20: {
            vqbMsgHdr *h = newMsgHdr();
            jRusagePack pack{h, nullptr};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_jRusagePack, &pack, vqfuzz::kFreeAlways);
            free(h);
            break;
        }
        case 21:
            both(body, &hdr, xdr_affinityAlloc4ResreqData);
            break;
        default: {
            char *text = nullptr;
            vqfuzz::decodeEncodeFree(body, &hdr, varText, &text, vqfuzz::kFreeAlways);
            break;
        }
    }
    return 0;
}
