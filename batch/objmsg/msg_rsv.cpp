// The advance-reservation messages; see batch/objmsg/msg_rsv.h.
#include "batch/objmsg/msg_rsv.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/rsv/rsv_entry.h"

namespace {

// Least encoded sizes, used to refuse counts the rest of a message cannot
// carry before anything is allocated.
constexpr uint64_t kMinText = 4;          // an empty text: its length word
constexpr uint64_t kMinExecEvent = 8;     // type and shift flag
constexpr uint64_t kMinJob = 12;          // job number, array index, status
constexpr uint64_t kMinHostElem = 24;     // length word, host, four ints
constexpr uint64_t kMinRsvElem = 24;      // length word, options, two texts, count, window
constexpr uint64_t kMinPolicyElem = 20;   // length word, four texts

// 1 when `count` entries of at least `each` bytes can still follow.
bool countFits(XDR *xdrs, int32_t count, uint64_t each, uint64_t extra = 0) {
    if (count < 0) return false;
    return xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * each + extra) != 0;
}

// A zero-filled array of n records; null when n is 0, too large to size or
// memory runs out.
template <typename T>
T *allocArray(size_t n) {
    if (n == 0 || n > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(calloc(n, sizeof(T)));
}

void release(char **text) {
    free(*text);
    *text = nullptr;
}

// Buffer allowance of one text, widened for the sums below.
uint64_t textSize(const char *s) { return static_cast<uint64_t>(xdrsize_string_(s)); }

unsigned clampSize(uint64_t n) { return n > UINT_MAX ? UINT_MAX : static_cast<unsigned>(n); }

// Job identifiers travel as the job number (low word) and the array index
// (bits 32 to 62); -1 travels as two zeros.
void splitJobId(int64_t id, int32_t *jobNum, int32_t *index) {
    if (id == -1) {
        *jobNum = *index = 0;
        return;
    }
    uint64_t u = static_cast<uint64_t>(id);
    *jobNum = static_cast<int32_t>(static_cast<uint32_t>(u & 0xffffffffu));
    *index = static_cast<int32_t>((u >> 32) & 0x7fffffffu);
}

int64_t joinJobId(int32_t jobNum, int32_t index) {
    uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(index) & 0x7fffffffu) << 32;
    return static_cast<int64_t>(high | static_cast<uint32_t>(jobNum));
}

bool isPrePost(int32_t type) { return type == RSV_EXEC_PRE || type == RSV_EXEC_POST; }

// ---- rsvExecCmd ----

bool_t encodeExecCmd(XDR *xdrs, rsvExecCmd *cmd) {
    int32_t count = (cmd != nullptr && cmd->command != nullptr && cmd->numEvents > 0) ? cmd->numEvents : 0;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (count == 0) return TRUE;
    if (cmd->events == nullptr) return FALSE;
    if (!xdr_var_string(xdrs, &cmd->command)) return FALSE;
    for (int32_t i = 0; i < count; i++) {
        rsvExecEvent *e = &cmd->events[i];
        if (!xdr_int(xdrs, &e->type) || !xdr_int(xdrs, &e->hasShift)) return FALSE;
        if (e->hasShift == 0) continue;
        if (!isPrePost(e->type) || e->shift == nullptr) return FALSE;
        if (!xdr_int(xdrs, e->shift)) return FALSE;
    }
    return TRUE;
}

// Fills *out; on failure what was made stays in *out for the caller to
// release, and every event with a shift flag has its shift value.
bool_t decodeExecCmdInto(XDR *xdrs, rsvExecCmd **out, int32_t count) {
    auto *cmd = static_cast<rsvExecCmd *>(calloc(1, sizeof(rsvExecCmd)));
    if (cmd == nullptr) return FALSE;
    *out = cmd;
    cmd->events = allocArray<rsvExecEvent>(static_cast<size_t>(count));
    if (cmd->events == nullptr) return FALSE;
    cmd->numEvents = count;
    if (!xdr_var_string(xdrs, &cmd->command)) return FALSE;
    for (int32_t i = 0; i < count; i++) {
        rsvExecEvent *e = &cmd->events[i];
        int32_t kind = 0;
        if (!xdr_int(xdrs, &e->type) || !xdr_int(xdrs, &kind)) return FALSE;
        if (kind == 0) continue;
        if (!isPrePost(e->type)) return FALSE;
        e->shift = static_cast<int32_t *>(calloc(1, sizeof(int32_t)));
        if (e->shift == nullptr) return FALSE;
        e->hasShift = kind;
        if (!xdr_int(xdrs, e->shift)) return FALSE;
    }
    return TRUE;
}

bool_t decodeExecCmd(XDR *xdrs, rsvExecCmd **cmdp) {
    *cmdp = nullptr;
    int32_t count = 0;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (count == 0) return TRUE;
    if (!countFits(xdrs, count, kMinExecEvent, kMinText)) return FALSE;
    rsvExecCmd *cmd = nullptr;
    if (decodeExecCmdInto(xdrs, &cmd, count)) {
        *cmdp = cmd;
        return TRUE;
    }
    vqb_freeRsvExecCmd(&cmd);
    return FALSE;
}

// ---- addRsvRequest ----

void releaseAddRsvRequest(addRsvRequest *req) {
    release(&req->name);
    if (req->askedHosts != nullptr)
        for (int32_t i = 0; i < req->numAskedHosts; i++) release(&req->askedHosts[i]);
    free(req->askedHosts);
    req->askedHosts = nullptr;
    req->numAskedHosts = 0;
    release(&req->resReq);
    release(&req->timeWindow);
    release(&req->rsvName);
    release(&req->description);
}

bool_t encodeAddRsvRequest(XDR *xdrs, addRsvRequest *req) {
    if (!xdr_int(xdrs, &req->options) || !xdr_var_string(xdrs, &req->name)) return FALSE;
    if (!xdr_int(xdrs, &req->procRange.minNumProcs) || !xdr_int(xdrs, &req->procRange.maxNumProcs))
        return FALSE;
    if (!xdr_int(xdrs, &req->numAskedHosts)) return FALSE;
    if (req->numAskedHosts > 0 && req->askedHosts == nullptr) return FALSE;
    for (int32_t i = 0; i < req->numAskedHosts; i++)
        if (!xdr_var_string(xdrs, &req->askedHosts[i])) return FALSE;
    if (!xdr_var_string2(xdrs, &req->resReq) || !xdr_var_string(xdrs, &req->timeWindow)) return FALSE;
    return xdr_var_string2(xdrs, &req->description) && xdr_var_string2(xdrs, &req->rsvName);
}

// Decodes into the zeroed record `d`; on failure the caller releases it.
bool_t decodeAddRsvRequest(XDR *xdrs, addRsvRequest *d, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &d->options) || !xdr_var_string(xdrs, &d->name)) return FALSE;
    if (!xdr_int(xdrs, &d->procRange.minNumProcs) || !xdr_int(xdrs, &d->procRange.maxNumProcs))
        return FALSE;
    int32_t count = 0;
    if (!xdr_int(xdrs, &count) || !countFits(xdrs, count, kMinText)) return FALSE;
    if (count > 0) {
        d->askedHosts = allocArray<char *>(static_cast<size_t>(count));
        if (d->askedHosts == nullptr) return FALSE;
        d->numAskedHosts = count;
        for (int32_t i = 0; i < count; i++)
            if (!xdr_var_string(xdrs, &d->askedHosts[i])) return FALSE;
    }
    if (!xdr_var_string(xdrs, &d->resReq) || !xdr_var_string(xdrs, &d->timeWindow)) return FALSE;
    if (hdr->version < RSV_V20_VERSION) return TRUE;
    return xdr_var_string(xdrs, &d->description) && xdr_var_string(xdrs, &d->rsvName);
}

// ---- modRsvRequest ----

// The first element: the qualifying text, then the identifier.
bool_t modRsvTexts(XDR *xdrs, modRsvRequest *req, VQDHeader *) {
    return xdr_var_string2(xdrs, &req->disableStr) && xdr_var_string2(xdrs, &req->rsvId);
}

// The second element, telling through `decoded` whether the add request
// itself was read, so that a wrong element length after a good read can
// still be undone.
bool_t modRsvAddElem(XDR *xdrs, void *elem, VQDHeader *hdr, void *decoded) {
    bool_t ok = xdr_addRsvRequest(xdrs, static_cast<addRsvRequest *>(elem), hdr);
    *static_cast<bool *>(decoded) = ok != FALSE;
    return ok;
}

// ---- hostRsvInfoEnt and rsvInfoEnt ----

void releaseHosts(hostRsvInfoEnt **hosts, int32_t *count) {
    if (*hosts != nullptr)
        for (int32_t i = 0; i < *count; i++) release(&(*hosts)[i].host);
    free(*hosts);
    *hosts = nullptr;
    *count = 0;
}

void releaseTextList(char ***list) {
    if (*list != nullptr)
        for (char **p = *list; *p != nullptr; p++) free(*p);
    free(*list);
    *list = nullptr;
}

void releaseRsvInfoEnt(rsvInfoEnt *e, bool withV20) {
    release(&e->rsvId);
    release(&e->name);
    releaseHosts(&e->rsvHosts, &e->numRsvHosts);
    release(&e->timeWindow);
    free(e->jobIds);
    free(e->jobStatus);
    e->jobIds = nullptr;
    e->jobStatus = nullptr;
    e->numRsvJobs = 0;
    if (!withV20) return;
    releaseTextList(&e->disabledDurations);
    release(&e->description);
    release(&e->nextInstance);
    release(&e->creator);
}

int32_t textListLength(char *const *list) {
    int32_t n = 0;
    if (list != nullptr)
        while (n < INT32_MAX && list[n] != nullptr) n++;
    return n;
}

bool_t encodeRsvInfoEnt(XDR *xdrs, rsvInfoEnt *e, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &e->options) || !xdr_var_string(xdrs, &e->rsvId) || !xdr_var_string(xdrs, &e->name))
        return FALSE;
    if (!xdr_int(xdrs, &e->numRsvHosts)) return FALSE;
    if (e->numRsvHosts > 0 && e->rsvHosts == nullptr) return FALSE;
    for (int32_t i = 0; i < e->numRsvHosts; i++)
        if (!xdr_arrayElement(xdrs, &e->rsvHosts[i], hdr, xdrElemCodecOf<xdr_hostRsvInfoEnt>)) return FALSE;
    if (!xdr_var_string(xdrs, &e->timeWindow)) return FALSE;

    if (!xdr_int(xdrs, &e->numRsvJobs)) return FALSE;
    if (e->numRsvJobs > 0 && (e->jobIds == nullptr || e->jobStatus == nullptr)) return FALSE;
    for (int32_t i = 0; i < e->numRsvJobs; i++) {
        int32_t jobNum = 0, index = 0;
        splitJobId(e->jobIds[i], &jobNum, &index);
        if (!xdr_int(xdrs, &jobNum) || !xdr_int(xdrs, &index) || !xdr_int(xdrs, &e->jobStatus[i]))
            return FALSE;
    }

    int32_t numDisabled = textListLength(e->disabledDurations);
    if (!xdr_int(xdrs, &numDisabled)) return FALSE;
    for (int32_t i = 0; i < numDisabled; i++)
        if (!xdr_var_string(xdrs, &e->disabledDurations[i])) return FALSE;
    return xdr_var_string2(xdrs, &e->description) && xdr_int(xdrs, &e->state) && xdr_var_string2(xdrs, &e->nextInstance) &&
           xdr_var_string2(xdrs, &e->creator);
}

// Decodes into the cleared record; on failure the caller releases it.
bool_t decodeRsvInfoEnt(XDR *xdrs, rsvInfoEnt *e, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &e->options) || !xdr_var_string(xdrs, &e->rsvId) || !xdr_var_string(xdrs, &e->name))
        return FALSE;
    int32_t numHosts = 0;
    if (!xdr_int(xdrs, &numHosts) || !countFits(xdrs, numHosts, kMinHostElem)) return FALSE;
    if (numHosts > 0) {
        e->rsvHosts = allocArray<hostRsvInfoEnt>(static_cast<size_t>(numHosts));
        if (e->rsvHosts == nullptr) return FALSE;
        e->numRsvHosts = numHosts;
        for (int32_t i = 0; i < numHosts; i++)
            if (!xdr_arrayElement(xdrs, &e->rsvHosts[i], hdr, xdrElemCodecOf<xdr_hostRsvInfoEnt>)) return FALSE;
    }
    if (!xdr_var_string(xdrs, &e->timeWindow)) return FALSE;

    if (hdr->version < RSV_JOBS_VERSION) return TRUE;
    int32_t numJobs = 0;
    if (!xdr_int(xdrs, &numJobs) || !countFits(xdrs, numJobs, kMinJob)) return FALSE;
    if (numJobs > 0) {
        e->jobIds = allocArray<int64_t>(static_cast<size_t>(numJobs));
        e->jobStatus = allocArray<int32_t>(static_cast<size_t>(numJobs));
        if (e->jobIds == nullptr || e->jobStatus == nullptr) return FALSE;
        e->numRsvJobs = numJobs;
        for (int32_t i = 0; i < numJobs; i++) {
            int32_t jobNum = 0, index = 0;
            if (!xdr_int(xdrs, &jobNum) || !xdr_int(xdrs, &index) || !xdr_int(xdrs, &e->jobStatus[i]))
                return FALSE;
            e->jobIds[i] = joinJobId(jobNum, index);
        }
    }

    if (hdr->version < RSV_V20_VERSION) return TRUE;
    int32_t numDisabled = 0;
    if (!xdr_int(xdrs, &numDisabled) || !countFits(xdrs, numDisabled, kMinText)) return FALSE;
    // One slot more than the count for the null that ends the list.
    e->disabledDurations = allocArray<char *>(static_cast<size_t>(numDisabled) + 1);
    if (e->disabledDurations == nullptr) return FALSE;
    for (int32_t i = 0; i < numDisabled; i++)
        if (!xdr_var_string(xdrs, &e->disabledDurations[i])) return FALSE;
    return xdr_var_string(xdrs, &e->description) && xdr_int(xdrs, &e->state) &&
           xdr_var_string(xdrs, &e->nextInstance) && xdr_var_string(xdrs, &e->creator);
}

// ---- rsvInfoReply and rsvPolicyReply ----

void releaseRsvInfoArray(rsvInfoEnt *entries, int32_t count) {
    if (entries == nullptr) return;
    for (int32_t i = 0; i < count; i++) releaseRsvInfoEnt(&entries[i], true);
    free(entries);
}

void releasePolicyArray(rsvPolicyInfoEnt *policies, int32_t count) {
    if (policies == nullptr) return;
    for (int32_t i = 0; i < count; i++) rsvPolicy_clearRsvPolicyInfo(&policies[i]);
    free(policies);
}

}  // namespace

// ---- Pre and post command ----

int vqb_freeRsvExecCmd(rsvExecCmd **cmd) {
    if (cmd == nullptr || *cmd == nullptr) return 0;
    rsvExecCmd *c = *cmd;
    if (c->events != nullptr) {
        for (int32_t i = 0; i < c->numEvents; i++) {
            rsvExecEvent *e = &c->events[i];
            if (e->hasShift == 0) continue;
            if (!isPrePost(e->type)) return -1;
            free(e->shift);
            e->shift = nullptr;
        }
    }
    free(c->events);
    free(c->command);
    free(c);
    *cmd = nullptr;
    return 0;
}

bool_t xdr_rsvExecCmd(XDR *xdrs, rsvExecCmd **cmd, VQDHeader *) {
    if (xdrs == nullptr || cmd == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return encodeExecCmd(xdrs, *cmd);
    case XDR_DECODE:
        return decodeExecCmd(xdrs, cmd);
    case XDR_FREE:
        return vqb_freeRsvExecCmd(cmd) == 0;
    }
    return FALSE;
}

unsigned xdrsize_rsvExecCmd(const rsvExecCmd *cmd) {
    if (cmd == nullptr) return 0;
    uint64_t n = textSize(cmd->command) + 4;
    for (int32_t i = 0; cmd->events != nullptr && i < cmd->numEvents; i++) {
        n += 8;
        if (cmd->events[i].hasShift != 0 && isPrePost(cmd->events[i].type)) n += 4;
    }
    return clampSize(n);
}

// ---- Add, modify and remove requests ----

bool_t xdr_addRsvRequest(XDR *xdrs, addRsvRequest *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return encodeAddRsvRequest(xdrs, req);
    case XDR_FREE:
        releaseAddRsvRequest(req);
        return TRUE;
    case XDR_DECODE: {
        addRsvRequest d;
        memset(&d, 0, sizeof d);
        if (!decodeAddRsvRequest(xdrs, &d, hdr)) {
            releaseAddRsvRequest(&d);
            return FALSE;
        }
        d.execCmd = req->execCmd;
        if (hdr->version < RSV_V20_VERSION) {
            d.description = req->description;
            d.rsvName = req->rsvName;
        }
        *req = d;
        return TRUE;
    }
    }
    return FALSE;
}

unsigned xdrsize_addRsvRequest(const addRsvRequest *req) {
    if (req == nullptr) return 0;
    uint64_t n = textSize(req->name) + 16;
    for (int32_t i = 0; req->askedHosts != nullptr && i < req->numAskedHosts; i++)
        n += textSize(req->askedHosts[i]);
    n += textSize(req->resReq) + textSize(req->description) + textSize(req->timeWindow) +
         textSize(req->rsvName);
    return clampSize(n);
}

bool_t xdr_modRsvRequest(XDR *xdrs, modRsvRequest *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    addRsvRequest *add = req;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdr_arrayElement(xdrs, req, hdr, xdrElemCodecOf<modRsvTexts>) &&
               xdr_arrayElement(xdrs, add, hdr, xdrElemCodecOf<xdr_addRsvRequest>);
    case XDR_FREE:
        release(&req->disableStr);
        release(&req->rsvId);
        return xdr_addRsvRequest(xdrs, add, hdr);
    case XDR_DECODE: {
        req->disableStr = nullptr;
        req->rsvId = nullptr;
        addRsvRequest old = *add;
        bool decoded = false;
        if (xdr_arrayElement(xdrs, req, hdr, xdrElemCodecOf<modRsvTexts>) &&
            xdr_arrayElement(xdrs, add, hdr, modRsvAddElem, &decoded))
            return TRUE;
        if (decoded) {
            // Read, but the element's length was wrong: release what the read
            // made and give the caller back its record.
            if (hdr->version < RSV_V20_VERSION) {
                add->description = nullptr;
                add->rsvName = nullptr;
            }
            releaseAddRsvRequest(add);
            *add = old;
        }
        release(&req->disableStr);
        release(&req->rsvId);
        return FALSE;
    }
    }
    return FALSE;
}

unsigned xdrsize_modRsvRequest(const modRsvRequest *req) {
    if (req == nullptr) return 0;
    uint64_t n = xdrsize_addRsvRequest(req);
    n += textSize(req->disableStr) + textSize(req->rsvId) + 128;
    if (req->disableStr == nullptr) n += 4;
    if (req->rsvId == nullptr) n += 4;
    return clampSize(n);
}

bool_t xdr_rmRsvRequest(XDR *xdrs, char **rsvId, VQDHeader *) {
    return xdr_var_string(xdrs, rsvId);
}

unsigned xdrsize_rmRsvRequest(const char *const *rsvId) {
    if (rsvId == nullptr) return 0;
    return clampSize(textSize(*rsvId));
}

// ---- Reservation listing ----

bool_t xdr_hostRsvInfoEnt(XDR *xdrs, hostRsvInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        release(&ent->host);
        return TRUE;
    }
    bool ok = xdr_var_string(xdrs, &ent->host) && xdr_int(xdrs, &ent->numRsvProcs) &&
              xdr_int(xdrs, &ent->numJobSlots) && xdr_int(xdrs, &ent->hostCpus) &&
              xdr_int(xdrs, &ent->hostMaxJobs);
    if (ok) {
        if (xdrs->x_op == XDR_ENCODE || hdr->version >= RSV_V20_VERSION)
            ok = xdr_int(xdrs, &ent->numUsedProcs);
        else
            ent->numUsedProcs = 0;
    }
    if (!ok && xdrs->x_op == XDR_DECODE) release(&ent->host);
    return ok ? TRUE : FALSE;
}

unsigned xdrsize_hostRsvInfoEnt(const hostRsvInfoEnt *ent) {
    if (ent == nullptr) return 0;
    return clampSize(textSize(ent->host) + 20);
}

bool_t xdr_rsvInfoEnt(XDR *xdrs, rsvInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return encodeRsvInfoEnt(xdrs, ent, hdr);
    case XDR_FREE:
        releaseRsvInfoEnt(ent, hdr->version >= RSV_V20_VERSION);
        return TRUE;
    case XDR_DECODE:
        memset(ent, 0, sizeof *ent);
        if (decodeRsvInfoEnt(xdrs, ent, hdr)) return TRUE;
        releaseRsvInfoEnt(ent, true);
        memset(ent, 0, sizeof *ent);
        return FALSE;
    }
    return FALSE;
}

unsigned xdrsize_rsvInfoEnt(const rsvInfoEnt *ent) {
    if (ent == nullptr) return 0;
    uint64_t n = textSize(ent->rsvId) + textSize(ent->name) + 12;
    for (int32_t i = 0; ent->rsvHosts != nullptr && i < ent->numRsvHosts; i++)
        n += static_cast<uint64_t>(xdrsize_hostRsvInfoEnt(&ent->rsvHosts[i])) + 4;
    n += textSize(ent->timeWindow);
    if (ent->numRsvJobs > 0) n += 20 * static_cast<uint64_t>(ent->numRsvJobs);
    n += 4;
    int32_t numDisabled = textListLength(ent->disabledDurations);
    for (int32_t i = 0; i < numDisabled; i++)
        n += textSize(ent->disabledDurations[i]) + 8;
    n += textSize(ent->description) + 4 + textSize(ent->nextInstance) + textSize(ent->creator);
    if (ent->description == nullptr) n += 4;
    if (ent->nextInstance == nullptr) n += 4;
    return clampSize(n);
}

bool_t xdr_rsvInfoReply(XDR *xdrs, rsvInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        if (!xdr_int(xdrs, &reply->numRsvs)) return FALSE;
        if (reply->numRsvs > 0 && reply->rsvInfo == nullptr) return FALSE;
        for (int32_t i = 0; i < reply->numRsvs; i++)
            if (!xdr_arrayElement(xdrs, &reply->rsvInfo[i], hdr, xdrElemCodecOf<xdr_rsvInfoEnt>)) return FALSE;
        return TRUE;
    case XDR_FREE:
        if (reply->rsvInfo != nullptr)
            for (int32_t i = 0; i < reply->numRsvs; i++) xdr_rsvInfoEnt(xdrs, &reply->rsvInfo[i], hdr);
        free(reply->rsvInfo);
        reply->rsvInfo = nullptr;
        reply->numRsvs = 0;
        return TRUE;
    case XDR_DECODE: {
        reply->numRsvs = 0;
        reply->rsvInfo = nullptr;
        int32_t count = 0;
        if (!xdr_int(xdrs, &count) || !countFits(xdrs, count, kMinRsvElem)) return FALSE;
        if (count == 0) return TRUE;
        rsvInfoEnt *entries = allocArray<rsvInfoEnt>(static_cast<size_t>(count));
        if (entries == nullptr) return FALSE;
        for (int32_t i = 0; i < count; i++) {
            if (!xdr_arrayElement(xdrs, &entries[i], hdr, xdrElemCodecOf<xdr_rsvInfoEnt>)) {
                // The failed entry released itself; those behind it are empty.
                releaseRsvInfoArray(entries, i + 1);
                return FALSE;
            }
        }
        reply->numRsvs = count;
        reply->rsvInfo = entries;
        return TRUE;
    }
    }
    return FALSE;
}

unsigned xdrsize_rsvInfoReply(const rsvInfoReply *reply) {
    if (reply == nullptr) return 0;
    uint64_t n = 4;
    for (int32_t i = 0; reply->rsvInfo != nullptr && i < reply->numRsvs; i++)
        n += static_cast<uint64_t>(xdrsize_rsvInfoEnt(&reply->rsvInfo[i])) + 4;
    return clampSize(n);
}

// ---- Host allocations ----

bool_t xdr_ResAlloc(XDR *xdrs, ResAlloc *alloc, VQDHeader *hdr) {
    if (xdrs == nullptr || alloc == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        release(&alloc->hostName);
        return TRUE;
    }
    bool ok = xdr_var_string(xdrs, &alloc->hostName) && xdr_int(xdrs, &alloc->numSlots) &&
              xdr_int(xdrs, &alloc->usedSlots);
    if (ok) {
        if (xdrs->x_op == XDR_ENCODE || hdr->version >= RSV_V20_VERSION)
            ok = xdr_int(xdrs, &alloc->usedSlots2);
        else
            alloc->usedSlots2 = 0;
    }
    if (!ok && xdrs->x_op == XDR_DECODE) release(&alloc->hostName);
    return ok ? TRUE : FALSE;
}

unsigned xdrsize_ResAlloc(const ResAlloc *alloc) {
    if (alloc == nullptr) return 0;
    return clampSize(textSize(alloc->hostName) + 12);
}

// ---- Reservation entries ----

unsigned xdrsize_RsvEnt(const RsvEnt *ent) {
    if (ent == nullptr) return 0;
    uint64_t n = 48;
    for (const char *t : {ent->version, ent->rsvId, ent->name, ent->timeWindow, ent->description,
                          ent->nextInstance})
        n += textSize(t);
    // The creator buffer need not hold a terminator.
    n += ((static_cast<uint64_t>(strnlen(ent->creator, sizeof ent->creator)) + 1) & ~static_cast<uint64_t>(3)) + 8;
    for (int32_t i = 0; ent->alloc != nullptr && i < ent->numAlloc; i++)
        n += static_cast<uint64_t>(xdrsize_ResAlloc(&ent->alloc[i])) + 4;
    if (ent->disabledDurations != nullptr && ent->disabledDurations->numEnts > 0)
        n += 12 * static_cast<uint64_t>(ent->disabledDurations->numEnts);
    n += xdrsize_rsvExecCmd(ent->execCmd);
    if (ent->numRsvJobs > 0) n += 32 * static_cast<uint64_t>(ent->numRsvJobs);
    return clampSize(n);
}

// ---- Reservation policies ----

void rsvPolicy_clearRsvPolicyInfo(rsvPolicyInfoEnt *policy) {
    if (policy == nullptr) return;
    release(&policy->name);
    release(&policy->users);
    release(&policy->hosts);
    release(&policy->timeWindow);
}

bool_t xdr_rsvPolicyInfoEnt(XDR *xdrs, rsvPolicyInfoEnt *policy, VQDHeader *) {
    if (xdrs == nullptr || policy == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        rsvPolicy_clearRsvPolicyInfo(policy);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(policy, 0, sizeof *policy);
    if (xdr_var_string(xdrs, &policy->name) && xdr_var_string(xdrs, &policy->users) &&
        xdr_var_string(xdrs, &policy->hosts) && xdr_var_string(xdrs, &policy->timeWindow))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) rsvPolicy_clearRsvPolicyInfo(policy);
    return FALSE;
}

unsigned xdrsize_rsvPolicyInfoEnt(const rsvPolicyInfoEnt *policy) {
    if (policy == nullptr) return 0;
    return clampSize(textSize(policy->name) + textSize(policy->users) + textSize(policy->hosts) +
                     textSize(policy->timeWindow));
}

bool_t xdr_rsvPolicyReply(XDR *xdrs, rsvPolicyReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        if (!xdr_int(xdrs, &reply->numPolicies) || !xdr_int(xdrs, &reply->badPolicy)) return FALSE;
        if (reply->numPolicies > 0 && reply->policies == nullptr) return FALSE;
        for (int32_t i = 0; i < reply->numPolicies; i++)
            if (!xdr_arrayElement(xdrs, &reply->policies[i], hdr, xdrElemCodecOf<xdr_rsvPolicyInfoEnt>))
                return FALSE;
        return TRUE;
    case XDR_FREE:
        releasePolicyArray(reply->policies, reply->numPolicies);
        reply->policies = nullptr;
        reply->numPolicies = 0;
        return TRUE;
    case XDR_DECODE: {
        reply->policies = nullptr;
        reply->numPolicies = 0;
        int32_t count = 0;
        if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &reply->badPolicy)) return FALSE;
        if (!countFits(xdrs, count, kMinPolicyElem)) return FALSE;
        if (count == 0) return TRUE;
        rsvPolicyInfoEnt *policies = allocArray<rsvPolicyInfoEnt>(static_cast<size_t>(count));
        if (policies == nullptr) return FALSE;
        for (int32_t i = 0; i < count; i++) {
            if (!xdr_arrayElement(xdrs, &policies[i], hdr, xdrElemCodecOf<xdr_rsvPolicyInfoEnt>)) {
                releasePolicyArray(policies, i + 1);
                return FALSE;
            }
        }
        reply->numPolicies = count;
        reply->policies = policies;
        return TRUE;
    }
    }
    return FALSE;
}

unsigned xdrsize_rsvPolicyReply(const rsvPolicyReply *reply) {
    if (reply == nullptr) return 0;
    uint64_t n = 8;
    for (int32_t i = 0; reply->policies != nullptr && i < reply->numPolicies; i++)
        n += static_cast<uint64_t>(xdrsize_rsvPolicyInfoEnt(&reply->policies[i])) + 4;
    return clampSize(n);
}

// ---- Calendar days ----

bool_t xdr_tmDay(XDR *xdrs, tmDay *day, VQDHeader *) {
    if (xdrs == nullptr || day == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_int(xdrs, &day->mday) && xdr_int(xdrs, &day->wday) && xdr_int(xdrs, &day->month) &&
           xdr_int(xdrs, &day->year);
}
