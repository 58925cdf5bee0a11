// Global policy daemon control; see batch/extras/grl_ctrl.h.
#include "batch/extras/grl_ctrl.h"

#include <cstring>
#include <string>

#include "base/conf/master_list.h"
#include "base/hosts/cluster_info.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/debug_req.h"
#include "batch/objmsg/msg_gpolicy.h"

namespace {

constexpr int kNoPermission = 194;

}  // namespace

int vqb_grlCtrl(int opCode, const char *text, int value) {
    if (checkGrlCluster_() < 0) return -1;
    initMasterList_();
    if (!getIsMasterCandidate_()) {
        vqberrno = kNoPermission;
        return -1;
    }
    std::string copy = text != nullptr ? text : "";
    grlCtrlReq req{opCode, copy.data(), value};
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = GRL_CTRL;
    int cc = vqbExchange_(
        VQB_ROUTE_GRL, nullptr, &hdr, &auth, &req,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_grlCtrlReq(x, static_cast<grlCtrlReq *>(b), h); },
        VQB_CTRL_BODY_ALLOWANCE + static_cast<int>(copy.size()), nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}
