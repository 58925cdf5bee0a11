#include "cmd/qzgrow/resize_req.h"

#include <cstdlib>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"

namespace {

const int E_BAD_ARG = 35;

// Buffer bytes of a cancel request's body.
const int kCancelAllowance = 4096;
// Room a release request gets beyond the size of its body.
const int kReleaseSlack = 128;

char g_emptyCmd[] = "";

}  // namespace

int vqb_resize_release(jobResizeRelease *release) {
    if (release == nullptr) {
        vqberrno = E_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    if (release->resizeNotifyCmd == nullptr) release->resizeNotifyCmd = g_emptyCmd;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_RESIZE_RELEASE;
    auto codec = [](XDR *x, void *b, VQDHeader *h) {
        return xdr_jobResizeRelease(x, static_cast<jobResizeRelease *>(b), h);
    };
    int size = xdrsize_jobResizeRelease(release) + kReleaseSlack;
    return vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, release, codec, size, nullptr, nullptr, nullptr);
}

int vqb_resize_cancel(int64_t jobId) {
    if (jobId < 0) {
        vqberrno = E_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    jobResizeCancel req{jobId};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_RESIZE_CANCEL;
    auto codec = [](XDR *x, void *b, VQDHeader *h) {
        return xdr_jobResizeCancel(x, static_cast<jobResizeCancel *>(b), h);
    };
    return vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &req, codec, kCancelAllowance, nullptr, nullptr,
                        nullptr);
}

int vqb_resize_request(jobResizeRequest *) { return 0; }

void freeJobResizeRelease(jobResizeRelease *release) {
    if (release == nullptr) return;
    if (release->hosts != nullptr) {
        for (int i = 0; i < release->numHosts; i++) free(release->hosts[i]);
        free(release->hosts);
        release->hosts = nullptr;
    }
    free(release->slots);
    release->slots = nullptr;
}
