#include "batch/rsv/rsv_request.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/rsv/rsv_window.h"

namespace {

const int E_BAD_HOST = 23;
const int E_BAD_ARG = 35;
const int E_INTERNAL = 52;
const int E_RES_NO_SLOTS = 316;
const int E_BAD_RSV_NAME = 322;

// Host entries at least this long must be condensed patterns.
const size_t kHostNameMax = 256;
// Extra room of every request buffer.
const int kSlack = 128;

// What missing texts are replaced by; never freed.
char g_empty[] = "";

int fail(int err) {
    vqberrno = err;
    return -1;
}

bool present(const char *s) { return s != nullptr; }
bool given(const char *s) { return s != nullptr && *s != '\0'; }

void cutDescription(addRsvRequest *req) {
    if (req->description != nullptr && strlen(req->description) > RSV_DESC_MAXLEN)
        req->description[RSV_DESC_MAXLEN] = '\0';
}

// A description ends no line: it is kept on one line of the daemon's
// state file.
bool oneLine(const char *s) { return s == nullptr || strpbrk(s, "\r\n") == nullptr; }

void fillEmpty(char **text) {
    if (*text == nullptr) *text = g_empty;
}

}  // namespace

int isValidRsvName(const char *name) {
    if (name == nullptr) return 0;
    size_t n = strlen(name);
    if (n < 1 || n > 40 || !isalpha(static_cast<unsigned char>(name[0]))) return 0;
    for (size_t i = 1; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!isalnum(c) && c != '_' && c != '-') return 0;
    }
    return 1;
}

int vqb_addreservation(addRsvRequest *req, char *rsvId) {
    if (req == nullptr || rsvId == nullptr ||
        !(req->options & (RSV_OPT_USER | RSV_OPT_GROUP | RSV_OPT_SYSTEM)) ||
        (!(req->options & RSV_OPT_SYSTEM) && req->name == nullptr) || req->procRange.minNumProcs < 0)
        return fail(E_BAD_ARG);
    req->procRange.maxNumProcs = req->procRange.minNumProcs;
    if (req->numAskedHosts < 0 || (req->numAskedHosts > 0 && req->askedHosts == nullptr)) return fail(E_BAD_ARG);
    for (int i = 0; i < req->numAskedHosts; i++) {
        const char *h = req->askedHosts[i];
        if (h == nullptr || (strlen(h) >= kHostNameMax && (strchr(h, '[') == nullptr || strchr(h, ']') == nullptr)))
            return fail(E_BAD_HOST);
    }
    if ((req->options & RSV_OPT_RSVNAME) && !isValidRsvName(req->rsvName)) return fail(E_BAD_RSV_NAME);
    if (req->procRange.minNumProcs == 0 && req->procRange.maxNumProcs == 0 && !(req->options & RSV_OPT_SYSTEM))
        return fail(E_BAD_ARG);
    int cc = isValidTimeWindow(req->timeWindow, req->options & RSV_OPT_RECURRING);
    if (cc != 0) return fail(cc);
    cutDescription(req);
    if (!oneLine(req->description)) return fail(E_BAD_ARG);

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    fillEmpty(&req->description);
    // A system reservation may come without a name; it travels as "".
    fillEmpty(&req->name);
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RSV_ADD;
    char *id = nullptr;
    cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, req,
        [](XDR *x, void *r, VQDHeader *h) { return xdr_addRsvRequest(x, static_cast<addRsvRequest *>(r), h); },
        static_cast<int>(xdrsize_addRsvRequest(req)) + kSlack, &id,
        [](XDR *x, void *r, VQDHeader *) { return xdr_var_string(x, static_cast<char **>(r)); }, nullptr);
    if (cc < 0) {
        free(id);
        return -1;
    }
    // The identifier must fit the caller's buffer whole: a cut identifier
    // would name another reservation or none.
    if (id == nullptr || strlen(id) >= RSV_ID_BUFLEN) {
        free(id);
        return fail(E_INTERNAL);
    }
    memcpy(rsvId, id, strlen(id) + 1);
    free(id);
    return 0;
}

int vqb_modreservation(modRsvRequest *req) {
    if (req == nullptr || req->rsvId == nullptr) return fail(E_BAD_ARG);
    req->procRange.maxNumProcs = req->procRange.minNumProcs;
    if (req->procRange.minNumProcs < 0) return fail(E_BAD_ARG);
    const int opts = req->options;
    if (req->timeWindow != nullptr && (opts & RSV_OPT_RECURRING)) {
        int cc = isValidTimeWindow(req->timeWindow, 1);
        if (cc != 0) return fail(cc);
    }
    const bool hosts = req->numAskedHosts > 0 && req->askedHosts != nullptr && req->askedHosts[0] != nullptr;
    const bool resReq = given(req->resReq);
    const bool slots = req->procRange.minNumProcs > 0;
    const bool time = present(req->timeWindow) || (opts & RSV_OPT_RECURRING);
    const bool disable = given(req->disableStr);
    const bool noStr = (opts & RSV_MOD_DISABLE_NOSTR) != 0;
    const int attrBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x40 | 0x100 | 0x200 | 0x400 | 0x8000 | 0x10000 | 0x20000;
    const int kinds = (opts & RSV_MOD_DISABLE ? 1 : 0) + (opts & RSV_MOD_ADD_HOSTS ? 1 : 0) +
                      (opts & RSV_MOD_RM_HOSTS ? 1 : 0);
    if (kinds > 1) return fail(E_BAD_ARG);
    if (kinds == 1 && (time || (opts & attrBits))) return fail(E_BAD_ARG);
    if ((hosts || resReq || slots) && !(opts & (RSV_MOD_ADD_HOSTS | RSV_MOD_RM_HOSTS))) return fail(E_BAD_ARG);
    if (opts & RSV_MOD_DISABLE) {
        if (noStr == disable || hosts || resReq || slots) return fail(E_BAD_ARG);
    }
    if (opts & RSV_MOD_ADD_HOSTS) {
        if (!hosts && !resReq && !slots) return fail(E_BAD_ARG);
        if (resReq && !slots) return fail(E_RES_NO_SLOTS);
        if (slots && !hosts && !resReq) return fail(E_BAD_ARG);
        if (noStr || disable) return fail(E_BAD_ARG);
    }
    if (opts & RSV_MOD_RM_HOSTS) {
        if (resReq || (!hosts && !slots) || noStr || disable) return fail(E_BAD_ARG);
    }
    if ((opts & (RSV_OPT_USER | RSV_OPT_GROUP)) && (!given(req->name) || (opts & RSV_OPT_SYSTEM)))
        return fail(E_BAD_ARG);
    if ((opts & RSV_MOD_DESC) && !given(req->description)) return fail(E_BAD_ARG);
    if (opts & RSV_MOD_EXEC) {
        const rsvExecCmd *ec = req->execCmd;
        if (ec == nullptr || ec->command == nullptr || (ec->numEvents > 0 && ec->events == nullptr))
            return fail(E_BAD_ARG);
    }
    if (req->numAskedHosts > 0) {
        if (req->askedHosts == nullptr) return fail(E_BAD_ARG);
        for (int i = 0; i < req->numAskedHosts; i++)
            if (req->askedHosts[i] == nullptr) return fail(E_BAD_ARG);
    }
    if (req->numAskedHosts < 0) req->numAskedHosts = 0;
    cutDescription(req);
    if (!oneLine(req->description)) return fail(E_BAD_ARG);

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    for (char **t : {&req->name, &req->resReq, &req->timeWindow, &req->description, &req->rsvId, &req->disableStr})
        fillEmpty(t);
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RSV_MOD;
    int cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, req,
        [](XDR *x, void *r, VQDHeader *h) { return xdr_modRsvRequest(x, static_cast<modRsvRequest *>(r), h); },
        static_cast<int>(xdrsize_modRsvRequest(req)) + kSlack, nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}

int vqb_removereservation(char *rsvId) {
    if (rsvId == nullptr) return fail(E_BAD_ARG);
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RSV_DEL;
    char *id = rsvId;
    int cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &id,
        [](XDR *x, void *r, VQDHeader *h) { return xdr_rmRsvRequest(x, static_cast<char **>(r), h); },
        static_cast<int>(xdrsize_rmRsvRequest(&id)) + kSlack, nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}
