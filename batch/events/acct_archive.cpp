#include "batch/events/acct_archive.h"

#include <rpc/xdr.h>
#include <syslog.h>

#include <cstdlib>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/master_route.h"
#include "batch/core/request_auth.h"

namespace {

// Room the request buffer keeps beyond the header and the block.
const int kSlack = 100;

}  // namespace

int vqb_archiveAcct(void) {
    if (logclass & (LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "vqb_archiveAcct");
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;

    const int size = xdr_vqdAuthSize(&auth) + getVqdHeaderLen() + kSlack;
    char *buf = static_cast<char *>(calloc(1, static_cast<size_t>(size)));
    if (buf == nullptr) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_EVENT_ARCHIVE;
    const int encoded = xdr_encodeMsg(&xdrs, nullptr, &hdr, nullptr, 0, &auth);
    // The credential is not needed once it is in the buffer (or failed to be).
    xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
    if (!encoded) {
        xdr_destroy(&xdrs);
        free(buf);
        vqberrno = VQBE_XDR;
        return -1;
    }
    char *reply = nullptr;
    const int cc = callmaster(nullptr, buf, static_cast<int>(XDR_GETPOS(&xdrs)), &reply, &hdr, nullptr, 0, nullptr);
    xdr_destroy(&xdrs);
    free(buf);
    free(reply);
    if (cc < 0) return -1;
    vqberrno = hdr.opCode;  // int16: sign-extended
    return vqberrno == 0 ? 0 : -1;
}
