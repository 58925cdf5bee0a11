// Decodes arbitrary bytes as submission requests and replies. The first
// byte is the peer's header version, the second selects the message; the
// rest is the body. A decoded message is encoded again and released; a
// failed decode must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

// Releases a request in three parts: what the codec frees, the transfers, and the buffers from
// allocSubmitReqBuffers_. It also runs after a failed allocation or decode, so each step has to
// cope with a partly filled record.
void dropRequest(submitReq *req, VQDHeader *hdr) {
    vqfuzz::freeThrough(xdr_submitReq, req, hdr);
    freeSubmitReqTransfers_(req);
    freeSubmitReqBuffers_(req);
}

// Drops the header argument, which the short codec doesn't take, so that it fits decodeEncodeFree.
bool_t shortForm(XDR *xdrs, submitReq *req, VQDHeader *) { return xdr_submitReq_short(xdrs, req); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 7) {
        case 0: {
            submitReq req{};
            // The buffers must exist before the decode, and the short circuit skips it when their
            // allocation fails.
            if (allocSubmitReqBuffers_(&req) == 0 && vqfuzz::decodeInto(body, &hdr, xdr_submitReq, &req)) {
                // Sized from the input with 64 KiB to spare: a 100-byte body gives 65736 bytes.
                // The memory stream stops at that size, so a larger record fails to encode instead
                // of overrunning; the result is not checked.
                std::vector<char> out(body.size() * 2 + 65536);
                XDR enc;
                xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
                xdr_submitReq(&enc, &req, &hdr);
                xdr_destroy(&enc);
            }
            dropRequest(&req, &hdr);
            break;
        }
        case 1: {
            packSubmitReq pack{};
            // The records are released here only after a successful decode; a failed one must have
            // freed its own.
            if (vqfuzz::decodeInto(body, &hdr, xdr_packSubmitReq, &pack))
                freePackSubmitReqRecords_(&pack, &hdr);
            break;
        }
        case 2: {
            modifyReq req{};
            // The buffers go into the embedded request. The decode result is ignored because the
            // release below is the same either way.
            if (allocSubmitReqBuffers_(&req.submitReq) == 0)
                vqfuzz::decodeInto(body, &hdr, xdr_modifyReq, &req);
            // dropRequest can't serve here, as it frees through the plain request codec; this goes
            // through the outer one, then repeats the other two steps on the embedded request.
            vqfuzz::freeThrough(xdr_modifyReq, &req, &hdr);
            freeSubmitReqTransfers_(&req.submitReq);
            freeSubmitReqBuffers_(&req.submitReq);
            break;
        }
        case 3: {
            submitHbdReply reply{};
            if (vqfuzz::decodeInto(body, &hdr, xdr_submitHbdReply, &reply)) {
                std::vector<char> out(8192);
                XDR enc;
                xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
                xdr_submitHbdReply(&enc, &reply, &hdr);
                xdr_destroy(&enc);
            }
            break;
        }
        case 4: {
            packSubmitHbdReply reply{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_packSubmitHbdReply, &reply);
            break;
        }
        case 5: {
            bulkSubReply reply{};
            vqfuzz::decodeEncodeFree(body, &hdr, xdr_bulkSubReply, &reply, vqfuzz::kFreeAlways);
            break;
        }
        default: {
            submitReq req{};
            // Unlike case 0, the short form gets a zeroed request with no buffers allocated
            // beforehand.
            vqfuzz::decodeEncodeFree(body, &hdr, shortForm, &req, vqfuzz::kFreeAlways);
            break;
        }
    }
    return 0;
}
