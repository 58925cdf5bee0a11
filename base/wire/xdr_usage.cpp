#include "base/wire/xdr_usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"

bool_t xdr_vqdRusage(XDR *xdrs, vqdRusage *ru) {
    if (xdrs == nullptr || ru == nullptr) return FALSE;
    if (!xdr_double(xdrs, &ru->utime)) return FALSE;
    if (!xdr_double(xdrs, &ru->stime)) return FALSE;
    if (!xdr_double(xdrs, &ru->maxrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->ixrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->ismrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->idrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->isrss)) return FALSE;
    if (!xdr_double(xdrs, &ru->minflt)) return FALSE;
    if (!xdr_double(xdrs, &ru->majflt)) return FALSE;
    if (!xdr_double(xdrs, &ru->nswap)) return FALSE;
    if (!xdr_double(xdrs, &ru->inblock)) return FALSE;
    if (!xdr_double(xdrs, &ru->oublock)) return FALSE;
    if (!xdr_double(xdrs, &ru->ioch)) return FALSE;
    if (!xdr_double(xdrs, &ru->msgsnd)) return FALSE;
    if (!xdr_double(xdrs, &ru->msgrcv)) return FALSE;
    if (!xdr_double(xdrs, &ru->nsignals)) return FALSE;
    if (!xdr_double(xdrs, &ru->nvcsw)) return FALSE;
    if (!xdr_double(xdrs, &ru->nivcsw)) return FALSE;
    if (!xdr_double(xdrs, &ru->exutime)) return FALSE;
    return TRUE;
}

// ---- Running usage of a job ----

namespace {

// Header version from which jRusage2 carries the thread count.
const unsigned kThreadsVersion = 13;
// Encoded sizes of one process and one group id as elements.
const uint64_t kPidElemBytes = 20;
const uint64_t kPgidElemBytes = 8;
// Smallest encoded token element: length word, tokenLen, auxLen.
const uint64_t kMinTokenElemBytes = 12;
// Token buffers one decoded list may hold: the secret part never travels, so
// a buffer costs far more than its bytes on the wire, and the whole list is
// bounded instead (64 buffers of the largest size).
const uint64_t kMaxListTokenBytes = 64 * static_cast<uint64_t>(AFS_TOKEN_MAXLEN);

void releaseJRusage(jRusage *ru) {
    free(ru->pidInfo);
    free(ru->pgid);
    ru->pidInfo = nullptr;
    ru->pgid = nullptr;
    ru->npids = 0;
    ru->npgids = 0;
}

// Allocates `count` zeroed entries for decoding, after checking that the
// stream can carry them.
template <typename T>
bool allocCounted(XDR *xdrs, int32_t count, uint64_t elemBytes, T **out) {
    *out = nullptr;
    if (count < 0) return false;
    if (count == 0) return true;
    if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * elemBytes)) return false;
    *out = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
    return *out != nullptr;
}

}  // namespace

bool_t xdr_pidInfo(XDR *xdrs, pidInfo *p) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    return xdr_int32_t(xdrs, &p->pid) && xdr_int32_t(xdrs, &p->ppid) && xdr_int32_t(xdrs, &p->pgid) &&
           xdr_int32_t(xdrs, &p->jobid);
}

int xdrsize_pidInfo(const pidInfo *p) {
    return p == nullptr ? 0 : 16;
}

bool_t xdr_jRusage(XDR *xdrs, jRusage *ru, VQDHeader *hdr) {
    if (xdrs == nullptr || ru == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(ru->pidInfo);
        free(ru->pgid);
        ru->pidInfo = nullptr;
        ru->pgid = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        ru->pidInfo = nullptr;
        ru->pgid = nullptr;
    }
    auto fail = [&] {
        if (decoding) releaseJRusage(ru);
        return FALSE;
    };

    if (!xdr_int32_t(xdrs, &ru->mem) || !xdr_int32_t(xdrs, &ru->swap) || !xdr_int32_t(xdrs, &ru->utime) ||
        !xdr_int32_t(xdrs, &ru->stime) || !xdr_int32_t(xdrs, &ru->npids))
        return fail();
    if (decoding) {
        if (!allocCounted(xdrs, ru->npids, kPidElemBytes, &ru->pidInfo)) return fail();
    } else if (ru->npids > 0 && ru->pidInfo == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < ru->npids; i++) {
        if (!xdr_arrayElement(xdrs, &ru->pidInfo[i], hdr, xdrElemCodecOf<xdr_pidInfo>)) return fail();
    }

    if (!xdr_int32_t(xdrs, &ru->npgids)) return fail();
    if (decoding) {
        if (!allocCounted(xdrs, ru->npgids, kPgidElemBytes, &ru->pgid)) return fail();
    } else if (ru->npgids > 0 && ru->pgid == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < ru->npgids; i++) {
        if (!xdr_arrayElement(xdrs, &ru->pgid[i], hdr, xdrElemCodecOf<xdr_int32_t>)) return fail();
    }
    return TRUE;
}

bool_t xdr_jRusage2(XDR *xdrs, jRusage *ru, VQDHeader *hdr) {
    if (!xdr_jRusage(xdrs, ru, hdr)) return FALSE;
    if (hdr == nullptr || hdr->version >= kThreadsVersion) {
        if (!xdr_int32_t(xdrs, &ru->nthreads)) {
            if (xdrs->x_op == XDR_DECODE) releaseJRusage(ru);
            return FALSE;
        }
    } else if (xdrs->x_op == XDR_DECODE) {
        ru->nthreads = 0;
    }
    return TRUE;
}

int xdrsize_jRusage2(const jRusage *ru) {
    if (ru == nullptr) return 0;
    int npids = ru->npids > 0 ? ru->npids : 0;
    int npgids = ru->npgids > 0 ? ru->npgids : 0;
    return npids * (xdrsize_pidInfo(ru->pidInfo) + 4) + npgids * 8 + 28;
}

void dumpJRusage(int level, const jRusage *ru, const char *caption) {
    if (ru == nullptr) return;
    vq_syslog(level, "            %s: Rusage: mem(%d) swap(%d) utime(%d) stime(%d) npids(%d) nthreads(%d)",
              caption != nullptr ? caption : "", ru->mem, ru->swap, ru->utime, ru->stime, ru->npids, ru->nthreads);
    if (ru->pidInfo != nullptr) {
        for (int i = 0; i < ru->npids; i++) {
            const pidInfo &p = ru->pidInfo[i];
            vq_syslog(level, "                    pidInfo(%d) pid(%d) ppid(%d) pgid(%d) jobid(%d)", i, p.pid, p.ppid,
                      p.pgid, p.jobid);
        }
    }
    if (ru->pgid != nullptr) {
        for (int i = 0; i < ru->npgids; i++) vq_syslog(level, "                    pgid(%d): %d", i, ru->pgid[i]);
    }
}

// ---- Per-host usage of a job ----

void freeHostRusage(int count, hRusage **arr) {
    if (count <= 0 || arr == nullptr || *arr == nullptr) return;
    for (int i = 0; i < count; i++) {
        free((*arr)[i].host);
        (*arr)[i].host = nullptr;
        free_PKVPs(&(*arr)[i].extendInfo);
    }
    free(*arr);
    *arr = nullptr;
}

namespace {

void dumpHostRusageAs(const char *self, int level, int count, const hRusage *arr, const char *caller) {
    const char *who = caller != nullptr ? caller : "Unknown caller";
    vq_syslog(level, "------%s in %s: Begin dumping host rusage -----", self, who);
    if (arr != nullptr) {
        for (int i = 0; i < count; i++) {
            const hRusage &h = arr[i];
            vq_syslog(level, "Rusage on host %s mem=%d swap=%d utime=%d stime=%d",
                      h.host != nullptr ? h.host : "NULL", h.mem, h.swap, h.utime, h.stime);
            if (h.extendInfo.params == nullptr) continue;
            for (int j = 0; j < h.extendInfo.count; j++) {
                const param_entry &e = h.extendInfo.params[j];
                if (e.key != nullptr && e.value != nullptr)
                    vq_syslog(level, "host extended info[%d] <%s=%s>", j, e.key, e.value);
                else
                    vq_syslog(level, "host extended info[%d] unknown", j);
            }
        }
    }
    vq_syslog(level, "------%s in %s: End dumping host rusage ------", self, who);
}

}  // namespace

void dumpHostRusage(int count, const hRusage *arr, const char *caller) {
    dumpHostRusageAs("dumpHostRusage", LOG_DEBUG, count, arr, caller);
}

void dumpHostRusage2(int level, int count, const hRusage *arr, const char *caller) {
    dumpHostRusageAs("dumpHostRusage2", level, count, arr, caller);
}

// ---- File status ----

namespace {

template <typename F>
bool statField(XDR *xdrs, F &field) {
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(field)));
    if (!xdr_int32_t(xdrs, &v)) return false;
    if (xdrs->x_op == XDR_DECODE) field = static_cast<F>(static_cast<int64_t>(v));
    return true;
}

}  // namespace

bool_t xdr_stat(XDR *xdrs, struct stat *st) {
    if (xdrs == nullptr || st == nullptr) return FALSE;
    return statField(xdrs, st->st_dev) && statField(xdrs, st->st_ino) && statField(xdrs, st->st_mode) &&
           statField(xdrs, st->st_nlink) && statField(xdrs, st->st_uid) && statField(xdrs, st->st_gid) &&
           statField(xdrs, st->st_rdev) && statField(xdrs, st->st_size) && statField(xdrs, st->st_atime) &&
           statField(xdrs, st->st_mtime) && statField(xdrs, st->st_ctime);
}

// ---- Kerberos ticket text ----

bool_t xdr_ktext(XDR *xdrs, ktext *kt) {
    if (xdrs == nullptr || kt == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;  // nothing is allocated
    if (!xdr_int32_t(xdrs, &kt->length)) return FALSE;
    if (kt->length != 0) {
        bool ok = kt->length > 0 && kt->length <= KTEXT_MAXLEN;
        if (ok) {
            char *p = reinterpret_cast<char *>(kt->dat);
            u_int n = static_cast<u_int>(kt->length);
            ok = xdr_bytes(xdrs, &p, &n, static_cast<u_int>(kt->length));
        }
        if (!ok) {
            fprintf(stderr, "xdr_ktext: failed length %d\n", kt->length);
            return FALSE;
        }
    }
    if (xdrs->x_op == XDR_DECODE) kt->mbz = 0;
    return TRUE;
}

// ---- AFS tokens ----

namespace {

// Codes the parts of a token buffer of `size` bytes that travel; every part
// must lie inside the buffer.
bool codeTokenBuffer(XDR *xdrs, char *buf, size_t size) {
    size_t off = 0;
    auto intAt = [&](int32_t *out) {
        if (size - off < 4) return false;
        int32_t v;
        memcpy(&v, buf + off, 4);
        if (!xdr_int32_t(xdrs, &v)) return false;
        memcpy(buf + off, &v, 4);
        off += 4;
        if (out != nullptr) *out = v;
        return true;
    };

    int32_t secretLen = 0;
    if (!intAt(&secretLen)) return false;
    if (secretLen < 0 || static_cast<size_t>(secretLen) > size - off) return false;
    off += static_cast<size_t>(secretLen);  // the secret never travels

    int32_t clearLen = 0;
    if (!intAt(&clearLen) || clearLen != AFS_CLEAR_TOKEN_LEN) return false;
    if (!intAt(nullptr)) return false;
    if (size - off < 8) return false;
    char *key = buf + off;
    u_int keyLen = 8;
    if (!xdr_bytes(xdrs, &key, &keyLen, 8)) return false;
    off += 8;
    for (int i = 0; i < 3; i++) {
        if (!intAt(nullptr)) return false;
    }
    if (!intAt(nullptr)) return false;  // flag word

    if (size - off < 1) return false;  // no room for a cell name
    size_t room = size - off;
    char *cell = buf + off;
    u_int bound = static_cast<u_int>(room - 1 < AFS_CELLNAME_MAXLEN ? room - 1 : AFS_CELLNAME_MAXLEN);
    if (xdrs->x_op == XDR_DECODE) {
        cell[0] = '\0';
    } else if (strnlen(cell, room) == room) {
        return false;  // the cell name is not terminated inside the buffer
    }
    return xdr_string(xdrs, &cell, bound);
}

void releaseToken(afsToken *tok) {
    free(tok->token);
    free(tok->aux);
    tok->token = nullptr;
    tok->aux = nullptr;
}

}  // namespace

bool_t xdr_afsToken(XDR *xdrs, afsToken *tok) {
    if (xdrs == nullptr || tok == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseToken(tok);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *tok = afsToken{};
    auto fail = [&] {
        if (decoding) releaseToken(tok);
        return FALSE;
    };

    if (!xdr_int32_t(xdrs, &tok->tokenLen)) return FALSE;
    if (tok->tokenLen != 0) {
        if (tok->tokenLen < 0 || tok->tokenLen > AFS_TOKEN_MAXLEN) return fail();
        if (decoding) {
            tok->token = static_cast<char *>(calloc(static_cast<size_t>(tok->tokenLen), 1));
            if (tok->token == nullptr) return FALSE;
        } else if (tok->token == nullptr) {
            return FALSE;
        }
        if (!codeTokenBuffer(xdrs, tok->token, static_cast<size_t>(tok->tokenLen))) return fail();
    }

    if (!xdr_int32_t(xdrs, &tok->auxLen)) return fail();
    if (tok->auxLen != 0) {
        if (tok->auxLen < 0) return fail();
        u_int n = static_cast<u_int>(tok->auxLen);
        if (decoding) {
            if (!xdrStreamHolds(xdrs, n)) return fail();
            tok->aux = static_cast<char *>(calloc(n, 1));
            if (tok->aux == nullptr) return fail();
        } else if (tok->aux == nullptr) {
            return FALSE;
        }
        if (!xdr_bytes(xdrs, &tok->aux, &n, static_cast<u_int>(tok->auxLen))) return fail();
    }
    return TRUE;
}

bool_t xdr_afsTokens(XDR *xdrs, afsTokens *list, VQDHeader *hdr) {
    if (xdrs == nullptr || list == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeAFSTokens_(list);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *list = afsTokens{};
    if (!xdr_int32_t(xdrs, &list->count)) return FALSE;
    if (list->count == 0) {
        if (decoding) list->tokens = nullptr;
        return TRUE;
    }
    if (list->count < 0) {
        if (decoding) list->count = 0;
        return FALSE;
    }
    if (decoding) {
        if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(list->count) * kMinTokenElemBytes)) {
            list->count = 0;
            return FALSE;
        }
        list->tokens = static_cast<afsToken *>(calloc(static_cast<size_t>(list->count), sizeof(afsToken)));
        if (list->tokens == nullptr) {
            perror("xdr_afstokens: calloc tok");
            list->count = 0;
            return FALSE;
        }
    } else if (list->tokens == nullptr) {
        return FALSE;
    }
    uint64_t committed = 0;
    for (int i = 0; i < list->count; i++) {
        bool ok = xdr_arrayElement(xdrs, &list->tokens[i], hdr, xdrElemCodecOf<xdr_afsToken>);
        if (ok && decoding) {
            committed += static_cast<uint64_t>(list->tokens[i].tokenLen);
            ok = committed <= kMaxListTokenBytes;
        }
        if (!ok) {
            if (decoding) {
                list->count = i + 1;  // the failing token may hold blocks too
                freeAFSTokens_(list);
            }
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_afsTokens(const afsTokens *list) {
    if (list == nullptr) return 0;
    int size = list->count > 0 ? list->count * 32 : 0;
    if (list->tokens != nullptr) {
        for (int i = 0; i < list->count; i++) size += list->tokens[i].tokenLen + list->tokens[i].auxLen;
    }
    return size;
}

void freeAFSTokens_(afsTokens *list) {
    if (list == nullptr) return;
    if (list->tokens != nullptr) {
        for (int i = 0; i < list->count; i++) releaseToken(&list->tokens[i]);
    }
    free(list->tokens);
    list->tokens = nullptr;
    list->count = 0;
}
