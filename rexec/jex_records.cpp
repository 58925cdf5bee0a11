#include "rexec/jex_records.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/admin_hosts.h"
#include "rexec/portable_termios.h"

void freeStrList_(char **list) {
    if (list == nullptr) return;
    for (char **p = list; *p != nullptr; p++) free(*p);
    free(list);
}

namespace {

// A null-terminated string list: the count, then each string. Decoding
// refuses a count the stream cannot carry (each string takes 4 bytes at
// least) and releases what it made on failure.
bool_t xdr_strList(XDR *xdrs, char ***list, bool rewriteDisplay) {
    if (xdrs->x_op == XDR_FREE) {
        freeStrList_(*list);
        *list = nullptr;
        return TRUE;
    }
    int count = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (*list != nullptr)
            while ((*list)[count] != nullptr) count++;
        if (!xdr_int(xdrs, &count)) return FALSE;
        for (int i = 0; i < count; i++) {
            char *s = (*list)[i];
            if (rewriteDisplay && strncmp(s, "DISPLAY=", 8) == 0) s = chDisplay_(s);
            if (!xdr_var_string(xdrs, &s)) return FALSE;
        }
        return TRUE;
    }
    *list = nullptr;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (count < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * 4)) return FALSE;
    char **out = static_cast<char **>(calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
    if (out == nullptr) return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdr_var_string(xdrs, &out[i])) {
            freeStrList_(out);
            return FALSE;
        }
    }
    *list = out;
    return TRUE;
}

// A string of at most `maxlen` characters in a buffer of `area` bytes:
// decoding empties the buffer first and refuses a string that leaves no room
// for the NUL.
bool_t xdr_fixedString(XDR *xdrs, char *buf, u_int area, u_int maxlen) {
    if (xdrs->x_op == XDR_DECODE) {
        buf[0] = '\0';
        if (maxlen > area - 1) maxlen = area - 1;
    } else if (xdrs->x_op == XDR_FREE) {
        return TRUE;
    }
    return xdr_string(xdrs, &buf, maxlen);
}

bool_t xdr_int3(XDR *xdrs, int32_t *a, int32_t *b, int32_t *c) {
    return xdr_int(xdrs, a) && xdr_int(xdrs, b) && xdr_int(xdrs, c);
}

// A counted list of elements: the count, then each entry as an element.
// Decoding refuses a count the stream cannot carry (4 bytes per element at
// least); any failure releases every entry and the array (count 0). Freeing
// releases the entries through the codec, then the array.
template <typename T, bool_t (*Codec)(XDR *, T *, VQDHeader *)>
bool_t xdr_elemList(XDR *xdrs, int32_t *count, T **items, VQDHeader *hdr) {
    auto release = [&] {
        for (int i = 0; *items != nullptr && i < *count; i++) {
            XDR fr;
            xdrmem_create(&fr, nullptr, 0, XDR_FREE);
            Codec(&fr, &(*items)[i], hdr);
            xdr_destroy(&fr);
        }
        free(*items);
        *items = nullptr;
        *count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *items = nullptr;
        if (!xdr_int(xdrs, count)) return FALSE;
        if (*count < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(*count) * 4)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0 &&
            (*items = static_cast<T *>(calloc(static_cast<size_t>(*count), sizeof(T)))) == nullptr) {
            *count = 0;
            return FALSE;
        }
    } else if (!xdr_int(xdrs, count)) {
        return FALSE;
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*items)[i], hdr, xdrElemCodecOf<Codec>)) {
            if (xdrs->x_op == XDR_DECODE) release();
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

bool_t xdr_jexConnect(XDR *xdrs, jexConnect *req, VQDHeader *hdr) {
    if (!xdr_afsTokens(xdrs, &req->tokens, hdr)) return FALSE;
    if (xdrs->x_op == XDR_DECODE && hdr->version < 3) {
        req->authData.len = 0;
        req->authData.data = nullptr;
    } else if (!xdr_lenData(xdrs, &req->authData)) {
        if (xdrs->x_op == XDR_DECODE) freeAFSTokens_(&req->tokens);
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE && hdr->version < 19) {
        req->options = 0;
    } else if (!xdr_int(xdrs, &req->options)) {
        if (xdrs->x_op == XDR_DECODE) {
            free(req->authData.data);
            req->authData.data = nullptr;
            req->authData.len = 0;
            freeAFSTokens_(&req->tokens);
        }
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_jexCmdBill(XDR *xdrs, jexCmdBill *bill, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return xdr_strList(xdrs, &bill->argv, false);
    if (!xdr_portno(xdrs, &bill->retPort)) return FALSE;
    if (!xdr_int(xdrs, &bill->rtid)) return FALSE;
    if (!xdr_int(xdrs, &bill->umask)) return FALSE;
    if (!xdr_int(xdrs, &bill->priority)) return FALSE;
    if (!xdr_int(xdrs, &bill->options)) return FALSE;
    if (!xdr_fixedString(xdrs, bill->cwd, JEX_CWD_AREA, JEX_CWD_MAXLEN)) return FALSE;
    if (!xdr_strList(xdrs, &bill->argv, false)) return FALSE;
    int count = JEX_LIMIT_SLOTS;
    if (!xdr_int(xdrs, &count)) goto fail;
    if (xdrs->x_op == XDR_DECODE && count < 0) goto fail;
    for (int i = 0; i < count; i++) {
        vqdLimit skipped;
        vqdLimit *slot = i < JEX_LIMIT_SLOTS ? &bill->limits[i] : &skipped;
        if (!xdr_arrayElement(xdrs, slot, hdr, xdrElemCodecOf<xdr_vqdLimit>)) goto fail;
    }
    return TRUE;
fail:
    if (xdrs->x_op == XDR_DECODE) {
        freeStrList_(bill->argv);
        bill->argv = nullptr;
    }
    return FALSE;
}

bool_t xdr_jexSetenv(XDR *xdrs, jexSetenv *req, VQDHeader *) { return xdr_strList(xdrs, &req->env, true); }

bool_t xdr_jexRKill(XDR *xdrs, jexRKill *req, VQDHeader *) {
    return xdr_int3(xdrs, &req->rid, &req->whatid, &req->signal);
}

bool_t xdr_jexGetpid(XDR *xdrs, jexGetpid *req, VQDHeader *) {
    return xdr_int(xdrs, &req->rtid) && xdr_int(xdrs, &req->pid);
}

bool_t xdr_jexGetRusage(XDR *xdrs, jexGetRusage *req, VQDHeader *) {
    return xdr_int3(xdrs, &req->rid, &req->whatid, &req->options);
}

bool_t xdr_jexChdir(XDR *xdrs, char *dir, VQDHeader *) {
    return xdr_fixedString(xdrs, dir, JEX_CHDIR_MAXLEN + 1, JEX_CHDIR_MAXLEN);
}

bool_t xdr_rcreatedir(XDR *xdrs, char **path, VQDHeader *) { return xdr_var_string(xdrs, path); }

bool_t xdr_jexStty(XDR *xdrs, jexStty *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    bool_t ok = xdrs->x_op == XDR_ENCODE ? encodeTermios_(xdrs, &req->termattr)
                                         : decodeTermios_(xdrs, &req->termattr);
    return ok && xdr_u_short(xdrs, &req->ws_row) && xdr_u_short(xdrs, &req->ws_col) &&
           xdr_u_short(xdrs, &req->ws_xpixel) && xdr_u_short(xdrs, &req->ws_ypixel);
}

bool_t xdr_jexControl(XDR *xdrs, jexControl *req, VQDHeader *) {
    return xdr_int(xdrs, &req->opCode) && xdr_int(xdrs, &req->value);
}

bool_t xdr_jexSignal(XDR *xdrs, jexSignal *req, VQDHeader *) {
    return xdr_int(xdrs, &req->rid) && xdr_int(xdrs, &req->signal);
}

bool_t xdr_jexKillTasks(XDR *xdrs, jexKillTasks *req, VQDHeader *hdr) {
    return xdr_elemList<jexSignal, xdr_jexSignal>(xdrs, &req->count, &req->tasks, hdr);
}

bool_t xdr_jexMonitorTasks(XDR *xdrs, jexMonitorTasks *req, VQDHeader *hdr) {
    auto release = [req] {
        free(req->firstList);
        free(req->secondList);
        req->firstList = req->secondList = nullptr;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (!xdr_fixedString(xdrs, req->firstName, sizeof(req->firstName), 256)) return FALSE;
    if (!xdr_int(xdrs, &req->firstNumber)) return FALSE;
    if (!xdr_fixedString(xdrs, req->secondName, sizeof(req->secondName), 512)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        req->firstList = req->secondList = nullptr;
        if (!xdr_int(xdrs, &req->count)) return FALSE;
        if (req->count > 0) {
            if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(req->count) * 8)) goto fail;
            req->firstList = static_cast<int32_t *>(calloc(static_cast<size_t>(req->count), sizeof(int32_t)));
            req->secondList =
                static_cast<int32_t *>(calloc(static_cast<size_t>(req->count), sizeof(int32_t)));
            if (req->firstList == nullptr || req->secondList == nullptr) goto fail;
        }
    } else if (!xdr_int(xdrs, &req->count)) {
        return FALSE;
    }
    for (int i = 0; i < req->count; i++) {
        if (!xdr_arrayElement(xdrs, &req->firstList[i], hdr, xdrElemCodecOf<xdr_int>)) goto fail;
        if (!xdr_arrayElement(xdrs, &req->secondList[i], hdr, xdrElemCodecOf<xdr_int>)) goto fail;
    }
    if (!xdr_time_t(xdrs, &req->time)) goto fail;
    if (!xdr_int3(xdrs, &req->numbers[0], &req->numbers[1], &req->numbers[2])) goto fail;
    return TRUE;
fail:
    if (xdrs->x_op == XDR_DECODE) {
        release();
        req->count = 0;
    }
    return FALSE;
}

bool_t xdr_jexMonitorEntry(XDR *xdrs, jexMonitorEntry *entry, VQDHeader *) {
    return xdr_int3(xdrs, &entry->values[0], &entry->values[1], &entry->values[2]);
}

bool_t xdr_jexMonitorTasksReply(XDR *xdrs, jexMonitorTasksReply *reply, VQDHeader *hdr) {
    return xdr_elemList<jexMonitorEntry, xdr_jexMonitorEntry>(xdrs, &reply->count, &reply->entries, hdr);
}

bool_t xdr_jexTaskReport(XDR *xdrs, jexTaskReport *report, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        if (report->rusage != nullptr) {
            xdr_vqdfree(xdrElemCodecOf<xdr_jRusage2>, report->rusage, hdr);
            free(report->rusage);
            report->rusage = nullptr;
        }
        return TRUE;
    }
    if (!xdr_int(xdrs, &report->first) || !xdr_int(xdrs, &report->second)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        report->rusage = static_cast<jRusage *>(calloc(1, sizeof(jRusage)));
        if (report->rusage == nullptr) return FALSE;
        if (!xdr_arrayElement(xdrs, report->rusage, hdr, xdrElemCodecOf<xdr_jRusage2>)) {
            xdr_vqdfree(xdrElemCodecOf<xdr_jRusage2>, report->rusage, hdr);
            free(report->rusage);
            report->rusage = nullptr;
            return FALSE;
        }
        return TRUE;
    }
    return report->rusage != nullptr &&
           xdr_arrayElement(xdrs, report->rusage, hdr, xdrElemCodecOf<xdr_jRusage2>);
}

bool_t xdr_jexReportTasksInfo(XDR *xdrs, jexReportTasksInfo *reply, VQDHeader *hdr) {
    return xdr_elemList<jexTaskReport, xdr_jexTaskReport>(xdrs, &reply->count, &reply->reports, hdr);
}

int xdrsize_JexMonitorTasks(const jexMonitorTasks *req) {
    return req == nullptr ? 0 : 1836 + 12 * req->count;
}

int xdrsize_JexSignal(const jexSignal *sig) { return sig == nullptr ? 0 : 8; }

int xdrsize_JexKillTasks(const jexKillTasks *req) {
    if (req == nullptr) return 0;
    int size = 4;
    for (int i = 0; i < req->count; i++) size += xdrsize_JexSignal(&req->tasks[i]) + 4;
    return size;
}
