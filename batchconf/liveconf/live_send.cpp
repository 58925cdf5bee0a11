#include "batchconf/liveconf/live_send.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/master_route.h"
#include "batch/core/request_auth.h"
#include "batch/objmsg/msg_generic.h"
#include "batchconf/liveconf/keyvalue_reader.h"
#include "batchconf/liveconf/live_messages.h"
#include "batchconf/liveconf/live_request.h"
#include "batchconf/liveconf/msg_compaction.h"
#include "batchconf/liveconf/request_checks.h"
#include "batchconf/liveconf/result_set.h"

namespace {

int gInvokeLevel = 0;

bool carriesText(int code) {
    return code == VQBE_LIVE_PARTIAL || code == VQBE_LIVE_REJECTED || code == VQBE_LIVE_TEXT ||
           code == VQBE_HBD_RESTARTING;
}

int messagesIn(const char *text) {
    int n = 1;
    for (const char *p = text; *p; p++)
        if (*p == ';') n++;
    return n;
}

// Encodes and sends the request; the reply text replaces *msgText when the
// daemon sends one. The result of the call, or 1 to go on counting messages.
int exchange(liveConfRequest *req, char **msgText) {
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    long long size = static_cast<long long>(xdrsize_liveConfRequest(req)) + xdr_vqdAuthSize(&auth) + 128;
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
    hdr.opCode = BATCH_LIVE_CONF;
    int encoded = xdr_encodeMsg(&xdrs, req, &hdr, xdrElemCodecOf<xdr_liveConfRequest>, 0, &auth);
    int reqLen = static_cast<int>(XDR_GETPOS(&xdrs));
    xdr_destroy(&xdrs);
    xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
    if (!encoded) {
        free(buf);
        vqberrno = VQBE_XDR;
        return -1;
    }
    char *reply = nullptr;
    int cc = callmaster(nullptr, buf, reqLen, &reply, &hdr, nullptr, 0, nullptr);
    free(buf);
    if (cc < 0) {
        free(reply);
        return -1;
    }
    vqberrno = static_cast<int16_t>(hdr.opCode);
    if (!carriesText(vqberrno)) {
        free(reply);
        return vqberrno == 0 ? 0 : -1;
    }
    free(*msgText);
    *msgText = nullptr;
    XDR in;
    xdrmem_create(&in, reply != nullptr ? reply : const_cast<char *>(""), static_cast<u_int>(cc), XDR_DECODE);
    bool_t ok = xdr_var_string4hdr(&in, msgText, &hdr);
    xdr_destroy(&in);
    free(reply);
    if (!ok) {
        free(*msgText);
        *msgText = nullptr;
        vqberrno = VQBE_XDR;
        return -1;
    }
    return 1;
}

}  // namespace

int vqb_liveconfig(liveConfRequest *req, char **msgText) {
    vqberrno = 0;
    // A missing request or identity is a bad argument, never "No error".
    if (req == nullptr || req->identity == nullptr || msgText == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    LiC_chockStartingSemicolon(req->key_value);
    const int action = req->actions;
    if (action == LIVECONF_ACT_DELETE2) req->actions = LIVECONF_ACT_DELETE;
    confKeyEnt *keyList = nullptr;
    int result = -1;
    bool count = false;
    if (action != LIVECONF_ACT_DISABLE) {
        *msgText = static_cast<char *>(calloc(1, LIC_MSG_SIZE));
        if (*msgText == nullptr) {
            req->actions = action;
            vqberrno = VQBE_NO_MEM;
            return -1;
        }
        if (LiC_checkIdentity(req, *msgText) < 0) {
            if (vqberrno == 0) vqberrno = VQBE_BAD_ARG;
            goto done;
        }
        if (!LiC_checkObjectActions(req, *msgText)) {
            vqberrno = VQBE_LIVE_REJECTED;
            count = true;
            goto done;
        }
        if (LiC_parseCheckKeyValues(req, &keyList, 1, *msgText) < 0) {
            count = true;
            goto done;
        }
    }
    req->actions = action;
    result = exchange(req, msgText);
    if (result == 1) count = true;
done:
    req->actions = action;
    if (count) {
        if (vqberrno == VQBE_LIVE_TEXT)
            result = 0;
        else if (*msgText != nullptr)
            result = messagesIn(*msgText);
    }
    LiC_setRetErrCode(keyList, *msgText);
    LiC_compactMsgText(msgText);
    return result;
}

void LiC_setRetErrCode(confKeyEnt *keyList, const char *msgText) {
    if (keyList == nullptr || msgText == nullptr || *msgText == '\0' || vqberrno == VQBE_LIVE_PARTIAL ||
        vqberrno == VQBE_LIVE_TEXT) {
        LiC_freeKeyList(keyList);
        return;
    }
    if (vqberrno != VQBE_LIVE_REJECTED && vqberrno != VQBE_HBD_RESTARTING) vqberrno = VQBE_LIVE_PARTIAL;
    bool anyValue = false;
    for (confKeyEnt *k = keyList; k->key != nullptr; k++) anyValue = anyValue || k->val != nullptr;
    LiC_freeKeyList(keyList);
    if (!anyValue) vqberrno = VQBE_LIVE_REJECTED;
}

int LiC_isDelUGReq(const liveConfRequest *req) {
    return req != nullptr && req->actions == LIVECONF_ACT_DELETE &&
           req->object_type == LIVECONF_OBJ_USERGROUP;
}

int LiC_isDelHostReq(const liveConfRequest *req) {
    return req != nullptr && req->actions == LIVECONF_ACT_DELETE && req->object_type == LIVECONF_OBJ_HOST;
}

int LiC_isConfirmNeededReq(const liveConfRequest *req) {
    return LiC_isDelUGReq(req) || LiC_isDelHostReq(req);
}

void LiC_setInvokeLevel(int level) { gInvokeLevel = level; }
int LiC_getInvokeLevel(void) { return gInvokeLevel; }

int LiC_succeedPartiallyOrTotally(const char *msgText) {
    if (gInvokeLevel == 1) return 0;
    return vqberrno == VQBE_LIVE_PARTIAL || (msgText != nullptr && *msgText != '\0') ? 2 : 1;
}

void LiC_clearLogRec(qzliveHistRec *rec) {
    if (rec == nullptr) return;
    free(rec->version);
    rec->version = nullptr;
    free(rec->user);
    rec->user = nullptr;
    LiC_freeLiveConfReq(rec->request);
    rec->request = nullptr;
    for (int i = 0; rec->results != nullptr && i < rec->numResult; i++) LiC_clearResult(&rec->results[i]);
    free(rec->results);
    rec->results = nullptr;
    free(rec->reserved);
    rec->reserved = nullptr;
}
