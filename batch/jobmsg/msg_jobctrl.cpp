// Job control messages; see batch/jobmsg/msg_jobctrl.h.
#include "batch/jobmsg/msg_jobctrl.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/runtime/twobyte.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// A text bounded by `maxlen` characters in a buffer the record holds.
bool_t boundedInBuf(XDR *xdrs, char *buf, u_int maxlen) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (buf == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) buf[0] = '\0';
    return xdr_string(xdrs, &buf, maxlen);
}

// Each job's number and index (no gate) of a counted id array.
bool_t codeJobIds(XDR *xdrs, int64_t *ids, int n) {
    for (int i = 0; i < n; i++) {
        int num = 0;
        int idx = 0;
        jobId64To32(ids[i], &num, &idx);
        if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx)) return FALSE;
        if (xdrs->x_op == XDR_DECODE) jobId32To64(&ids[i], num, idx);
    }
    return TRUE;
}

template <typename T>
T *newArray(int n) {
    return static_cast<T *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(T)));
}

void releaseNames(char **names, int n) {
    if (names == nullptr) return;
    for (int i = 0; i < n; i++) {
        free(names[i]);
        names[i] = nullptr;
    }
}

bool isCheckpointLike(int sig) {
    return sig == SIG_CHKPNT || sig == SIG_DELETE_JOB || sig == SIGNALREQ_PERIOD_SIG;
}

uint64_t roundSize(uint64_t n) { return (n & ~static_cast<uint64_t>(3)) + 4; }

}  // namespace

bool_t xdr_signalReq(XDR *xdrs, signalReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &req->sigValue) || !xdr_int(xdrs, &num)) return FALSE;
    if (isCheckpointLike(req->sigValue) &&
        (!xdr_time_t(xdrs, &req->chkPeriod) || !xdr_int(xdrs, &req->actFlags)))
        return FALSE;
    if (!xdr_jobIndex_(xdrs, &idx, hdr)) return FALSE;
    if (jobmsgCarries_(xdrs, hdr, SIGNALREQ_OPTIONS_VERSION) && !xdr_int(xdrs, &req->sigOptions))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

bool_t xdr_vqbMsgHdrHead_(XDR *xdrs, vqbMsgHdr *h, int *jobNum, int *arrayIdx) {
    if (h == nullptr) return xdrs->x_op == XDR_FREE;
    if (xdrs->x_op == XDR_FREE) {
        free(h->src);
        free(h->dest);
        h->src = nullptr;
        h->dest = nullptr;
        return TRUE;
    }
    if (h->src == nullptr || h->dest == nullptr) return FALSE;
    jobId64To32(h->jobId, jobNum, arrayIdx);
    return xdr_int(xdrs, &h->msgId) && xdr_int(xdrs, &h->usrId) && xdr_int(xdrs, jobNum) &&
           xdr_int(xdrs, &h->type) && boundedInBuf(xdrs, h->src, VQBMSG_NAME_MAX) &&
           boundedInBuf(xdrs, h->dest, VQBMSG_NAME_MAX);
}

bool_t xdr_vqbMsg(XDR *xdrs, vqbMsg *msg, VQDHeader *hdr) {
    int num = 0;
    int idx = 0;
    if (xdrs->x_op == XDR_FREE) {
        xdr_vqbMsgHdrHead_(xdrs, msg->header, &num, &idx);
        free(msg->msg);
        msg->msg = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) msg->msg = nullptr;
    if (!xdr_vqbMsgHdrHead_(xdrs, msg->header, &num, &idx) || !xdr_var_string(xdrs, &msg->msg) ||
        !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&msg->header->jobId, num, idx);
    return TRUE;
}

bool_t xdr_jobPeekReq(XDR *xdrs, jobPeekReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_jobIndex_(xdrs, &idx, hdr)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

bool_t xdr_jobPeekReply(XDR *xdrs, jobPeekReply *reply, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        free(reply->text);
        free(reply->text2);
        reply->text = nullptr;
        reply->text2 = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        reply->text = static_cast<char *>(calloc(JOBPEEK_TEXT_BUF, 1));
        reply->text2 = nullptr;
        if (reply->text == nullptr) return FALSE;
    } else if (reply->text == nullptr) {
        return FALSE;
    }
    bool_t ok = xdr_string(xdrs, &reply->text, JOBPEEK_TEXT_MAX);
    if (ok) {
        if (jobmsgCarries_(xdrs, hdr, JOBMSG_INDEX_VERSION)) {
            ok = xdr_var_string(xdrs, &reply->text2);
        } else {
            reply->text2 = strdup("");
            ok = reply->text2 != nullptr;
        }
    }
    if (!ok && xdrs->x_op == XDR_DECODE) {
        free(reply->text);
        reply->text = nullptr;
    }
    return ok;
}

bool_t xdr_jobSwitchReq(XDR *xdrs, jobSwitchReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !boundedInBuf(xdrs, req->queue, JOBSWITCH_QUEUE_MAX) ||
        !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

int xdrsize_jobSwitchReq(const jobSwitchReq *) { return 76; }

bool_t xdr_jobMoveReq(XDR *xdrs, jobMoveReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &req->base) || !xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->position) ||
        !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

namespace {

bool isLongHost(const char *name) { return name != nullptr && strlen(name) >= MIGREQ_LONGNAME_LEN; }

bool_t encodeMigReq(XDR *xdrs, migReq *req, int num, int idx) {
    if (req->numAskedHosts < 0 || (req->numAskedHosts > 0 && req->askedHosts == nullptr)) return FALSE;
    std::vector<int> longAt;
    for (int i = 0; i < req->numAskedHosts; i++) {
        if (req->askedHosts[i] == nullptr) return FALSE;
        if (isLongHost(req->askedHosts[i])) longAt.push_back(i);
    }
    int nShort = req->numAskedHosts - static_cast<int>(longAt.size());
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &nShort)) return FALSE;
    for (int i = 0; i < req->numAskedHosts; i++) {
        if (isLongHost(req->askedHosts[i])) continue;
        if (!xdr_string(xdrs, &req->askedHosts[i], JOBATTR_HOST_MAX)) return FALSE;
    }
    if (!xdr_int(xdrs, &idx)) return FALSE;
    int nLong = static_cast<int>(longAt.size());
    if (!xdr_int(xdrs, &nLong)) return FALSE;
    for (int at : longAt)
        if (!xdr_int(xdrs, &at) || !xdr_var_string(xdrs, &req->askedHosts[at])) return FALSE;
    return xdr_int(xdrs, &req->vxAction);
}

// The decoded names until they are placed in the record.
struct MigNames {
    std::vector<char *> shortNames;
    std::vector<int> longAt;
    std::vector<char *> longNames;
    ~MigNames() {
        for (char *s : shortNames) free(s);
        for (char *s : longNames) free(s);
    }
};

bool_t decodeMigReq(XDR *xdrs, migReq *req, VQDHeader *hdr) {
    int num = 0;
    int idx = 0;
    int nShort = 0;
    MigNames names;
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &nShort)) return FALSE;
    if (!jobmsgCountFits_(xdrs, nShort, 4)) return FALSE;
    for (int i = 0; i < nShort; i++) {
        char *buf = static_cast<char *>(calloc(JOBATTR_HOST_MAX, 1));
        if (buf == nullptr) return FALSE;
        names.shortNames.push_back(buf);
        if (!xdr_string(xdrs, &buf, JOBATTR_HOST_MAX - 1)) return FALSE;
    }
    if (!xdr_jobIndex_(xdrs, &idx, hdr)) return FALSE;
    int nLong = 0;
    if (jobmsgCarries_(xdrs, hdr, MIGREQ_LONGNAME_VERSION)) {
        if (!xdr_int(xdrs, &nLong) || !jobmsgCountFits_(xdrs, nLong, 8)) return FALSE;
        for (int i = 0; i < nLong; i++) {
            int at = 0;
            char *name = nullptr;
            if (!xdr_int(xdrs, &at)) return FALSE;
            if (!xdr_var_string(xdrs, &name)) return FALSE;
            names.longAt.push_back(at);
            names.longNames.push_back(name);
        }
    }
    const int total = nShort + nLong;
    // Every position inside the list and after the one before it, so that
    // short and long names fill the list exactly.
    for (int i = 0; i < nLong; i++) {
        const int at = names.longAt[static_cast<size_t>(i)];
        if (at < 0 || at >= total || (i > 0 && at <= names.longAt[static_cast<size_t>(i) - 1])) return FALSE;
    }
    int32_t vxAction = -1;
    if (jobmsgCarries_(xdrs, hdr, MIGREQ_VXACTION_VERSION) && !xdr_int(xdrs, &vxAction)) return FALSE;
    char **list = nullptr;
    if (total > 0) {
        list = static_cast<char **>(calloc(static_cast<size_t>(total), sizeof(char *)));
        if (list == nullptr) return FALSE;
    }
    size_t s = 0;
    size_t l = 0;
    for (int k = 0; k < total; k++) {
        if (l < names.longAt.size() && names.longAt[l] == k) {
            list[k] = names.longNames[l];
            names.longNames[l++] = nullptr;
        } else {
            list[k] = names.shortNames[s];
            names.shortNames[s++] = nullptr;
        }
    }
    req->askedHosts = list;
    req->numAskedHosts = total;
    req->vxAction = vxAction;
    jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

}  // namespace

bool_t xdr_migReq(XDR *xdrs, migReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) return decodeMigReq(xdrs, req, hdr);
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    return encodeMigReq(xdrs, req, num, idx);
}

namespace {

void releaseRunJobReq(runJobReq *req) {
    if (req->hostname != nullptr) releaseNames(req->hostname, req->numHosts);
    free(req->hostname);
    free(req->slots);
    req->hostname = nullptr;
    req->slots = nullptr;
    req->numHosts = 0;
}

bool_t codeRunHost(XDR *xdrs, runJobReq *req, int i) {
    if (xdrs->x_op == XDR_ENCODE) {
        if (req->hostname[i] == nullptr) return FALSE;
        if (req->slots != nullptr && req->slots[i] >= 1) {
            std::string text = std::string(req->hostname[i]) + "#" + std::to_string(req->slots[i]);
            char *p = text.data();
            return xdr_var_string(xdrs, &p);
        }
        return xdr_var_string(xdrs, &req->hostname[i]);
    }
    if (!xdr_var_string(xdrs, &req->hostname[i])) return FALSE;
    char *mark = twc_strrchr(req->hostname[i], '#');
    if (mark != nullptr) {
        *mark = '\0';
        req->slots[i] = atoi(mark + 1);
    }
    return TRUE;
}

}  // namespace

bool_t xdr_runJobReq(XDR *xdrs, runJobReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseRunJobReq(req);
        return TRUE;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (xdrs->x_op == XDR_DECODE) {
        req->hostname = nullptr;
        req->slots = nullptr;
    }
    if (!xdr_int(xdrs, &req->numHosts) || !xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->options)) return FALSE;
    const int n = req->numHosts;
    if (xdrs->x_op == XDR_DECODE) {
        if (!jobmsgCountFits_(xdrs, n, 4)) {
            req->numHosts = 0;
            return FALSE;
        }
        req->hostname = newArray<char *>(n);
        req->slots = newArray<int32_t>(n);
        if (req->hostname == nullptr || req->slots == nullptr) {
            releaseRunJobReq(req);
            return FALSE;
        }
    } else if (n < 0 || (n > 0 && req->hostname == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!codeRunHost(xdrs, req, i)) {
            if (xdrs->x_op == XDR_DECODE) releaseRunJobReq(req);
            return FALSE;
        }
    }
    if (!xdr_jobIndex_(xdrs, &idx, hdr)) {
        if (xdrs->x_op == XDR_DECODE) releaseRunJobReq(req);
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

bool_t xdr_jobAttrReq(XDR *xdrs, jobAttrReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_u_short(xdrs, &req->port) ||
        !boundedInBuf(xdrs, req->hostname, JOBATTR_HOST_MAX) || !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

bool_t xdr_signalBulkJobs(XDR *xdrs, signalBulkJobs *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        free(req->jobs);
        req->jobs = nullptr;
        return TRUE;
    }
    if (!xdr_int(xdrs, &req->signal) || !xdr_int(xdrs, &req->numJobs) || !xdr_int(xdrs, &req->flags))
        return FALSE;
    const int n = req->numJobs;
    if (xdrs->x_op == XDR_DECODE) {
        req->jobs = nullptr;
        if (!jobmsgCountFits_(xdrs, n, 8)) return FALSE;
        req->jobs = newArray<int64_t>(n);
        if (req->jobs == nullptr) return FALSE;
    } else if (n < 0 || (n > 0 && req->jobs == nullptr)) {
        return FALSE;
    }
    if (!codeJobIds(xdrs, req->jobs, n)) {
        if (xdrs->x_op == XDR_DECODE) {
            free(req->jobs);
            req->jobs = nullptr;
        }
        return FALSE;
    }
    return TRUE;
}

namespace {

void failResizeDecode(jobResizeRelease *req) {
    releaseNames(req->hosts, req->numHosts);
    free(req->hosts);
    free(req->slots);
    req->hosts = nullptr;
    req->slots = nullptr;
    req->numHosts = 0;
}

}  // namespace

bool_t xdr_jobResizeRelease(XDR *xdrs, jobResizeRelease *req, VQDHeader *) {
    if (req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseNames(req->hosts, req->numHosts);
        free(req->resizeNotifyCmd);
        req->resizeNotifyCmd = nullptr;
        return TRUE;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx) || !xdr_int(xdrs, &req->options) ||
        !xdr_int(xdrs, &req->numHosts))
        return FALSE;
    const int n = req->numHosts;
    if (xdrs->x_op == XDR_DECODE) {
        req->hosts = nullptr;
        req->slots = nullptr;
        req->resizeNotifyCmd = nullptr;
        if (!jobmsgCountFits_(xdrs, n, 8)) {
            req->numHosts = 0;
            return FALSE;
        }
        if (n > 0) {
            req->hosts = newArray<char *>(n);
            req->slots = newArray<int32_t>(n);
            if (req->hosts == nullptr || req->slots == nullptr) {
                failResizeDecode(req);
                return FALSE;
            }
        }
    } else if (n < 0 || (n > 0 && (req->hosts == nullptr || req->slots == nullptr))) {
        return FALSE;
    }
    bool_t ok = TRUE;
    for (int i = 0; ok && i < n; i++) ok = xdr_var_string(xdrs, &req->hosts[i]);
    for (int i = 0; ok && i < n; i++) ok = xdr_int(xdrs, &req->slots[i]);
    ok = ok && xdr_var_string(xdrs, &req->resizeNotifyCmd);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        failResizeDecode(req);
        return FALSE;
    }
    if (ok && xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return ok;
}

int xdrsize_jobResizeRelease(const jobResizeRelease *req) {
    if (req == nullptr) return 0;
    uint64_t n = 16;
    for (int i = 0; i < req->numHosts; i++)
        n += 4 + static_cast<uint64_t>(xdrsize_string_(req->hosts != nullptr ? req->hosts[i] : nullptr));
    n += 4 * static_cast<uint64_t>(req->numHosts > 0 ? req->numHosts : 0) + 4;
    n += static_cast<uint64_t>(xdrsize_string_(req->resizeNotifyCmd));
    return static_cast<int>(roundSize(n));
}

bool_t xdr_jobResizeCancel(XDR *xdrs, jobResizeCancel *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

bool_t xdr_jobCleanReq(XDR *xdrs, jobCleanReq *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        req->flags = 0;
        req->numJobs = 0;
        free(req->jobIds);
        req->jobIds = nullptr;
        for (char **t : {&req->text1, &req->text2, &req->text3, &req->text4}) {
            free(*t);
            *t = nullptr;
        }
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        req->jobIds = nullptr;
        req->text1 = req->text2 = req->text3 = req->text4 = nullptr;
    }
    if (!xdr_int(xdrs, &req->flags) || !xdr_int(xdrs, &req->numJobs) || !xdr_int(xdrs, &req->flags2))
        return FALSE;
    const int n = req->numJobs;
    if (xdrs->x_op == XDR_DECODE && n > 0) {
        if (!jobmsgCountFits_(xdrs, n, 8)) return FALSE;
        req->jobIds = newArray<int64_t>(n);
        if (req->jobIds == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return FALSE;
        }
    } else if (xdrs->x_op == XDR_ENCODE && n > 0 && req->jobIds == nullptr) {
        return FALSE;
    }
    if (n > 0 && !codeJobIds(xdrs, req->jobIds, n)) return FALSE;
    return xdr_var_string(xdrs, &req->text1) && xdr_var_string(xdrs, &req->text2) &&
           xdr_var_string(xdrs, &req->text3) && xdr_var_string(xdrs, &req->text4);
}

int xdrsize_jobCleanReq(const jobCleanReq *req) {
    if (req == nullptr) return 0;
    uint64_t n = 56;
    for (const char *t : {req->text1, req->text2, req->text3, req->text4})
        n += static_cast<uint64_t>(getXdrStrlen(t));
    n += 8 * static_cast<uint64_t>(req->numJobs > 0 ? req->numJobs : 0);
    return static_cast<int>(roundSize(n));
}

bool_t xdr_jobCleanReply(XDR *xdrs, jobCleanReply *reply, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        reply->flags = 0;
        if (reply->numJobs > 0) {
            free(reply->jobIds);
            free(reply->results);
        }
        reply->jobIds = nullptr;
        reply->results = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(reply, 0, sizeof *reply);
    if (!xdr_int(xdrs, &reply->flags) || !xdr_int(xdrs, &reply->numJobs)) return FALSE;
    const int n = reply->numJobs;
    if (xdrs->x_op == XDR_DECODE && n > 0) {
        if (!jobmsgCountFits_(xdrs, n, 12)) {
            reply->numJobs = 0;
            return FALSE;
        }
        reply->jobIds = newArray<int64_t>(n);
        if (reply->jobIds == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return FALSE;
        }
        reply->results = newArray<int32_t>(n);
        if (reply->results == nullptr) {
            free(reply->jobIds);
            reply->jobIds = nullptr;
            vqberrno = VQBE_NO_MEM;
            return FALSE;
        }
    } else if (xdrs->x_op == XDR_ENCODE && n > 0 && (reply->jobIds == nullptr || reply->results == nullptr)) {
        return FALSE;
    }
    if (n <= 0) return TRUE;
    if (!codeJobIds(xdrs, reply->jobIds, n)) return FALSE;
    for (int i = 0; i < n; i++)
        if (!xdr_int(xdrs, &reply->results[i])) return FALSE;
    return TRUE;
}

int xdrsize_jobCleanReply(const jobCleanReply *reply) {
    if (reply == nullptr) return 0;
    return static_cast<int>(
        roundSize(24 + 12 * static_cast<uint64_t>(reply->numJobs > 0 ? reply->numJobs : 0)));
}
