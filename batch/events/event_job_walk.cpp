// The history walk by job id; see batch/events/event_job_walk.h.
#include "batch/events/event_job_walk.h"

#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_file_set.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_scramble.h"
#include "batch/events/event_types.h"
#include "batch/events/jobid_index.h"

namespace {

constexpr int kNoMem = VQBE_EVENT_NOMEM;

struct Walk {
    eventRec *rec = nullptr;  // the record handed out last
    char *line = nullptr;     // getline's buffer
    size_t cap = 0;
    std::string localCluster;
    bool localSet = false;
    eventParseCtx ctx{};  // kept from line to line: lines mostly share their VERSION
};
Walk gWalk;

bool isLocalCluster(const char *name) {
    if (!gWalk.localSet) {
        const char *asked = vq_getclustername();
        if (asked == nullptr) return false;
        gWalk.localCluster = asked;
        gWalk.localSet = true;
    }
    return gWalk.localCluster == name;
}

// The job number a record carries where the walk looks for it: the first
// number of the body, the second (after the user id), or the number after
// the opening quote of a job-id text. False when the type carries none or
// the number cannot be read.
enum class Where { None, First, Second, Quoted };

Where whereInWalk(int type) {
    switch (type) {
        case 4: case 5: case 72:
            return Where::Second;
        case 44:
            return Where::Quoted;
        case 2: case 3: case 10: case 12: case 13: case 14: case 16: case 17: case 18:
        case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        case 32: case 34: case 35: case 37: case 38: case 42: case 46: case 47: case 48: case 50:
        case 60: case 61: case 62: case 63: case 64: case 65: case 68: case 69: case 73: case 74: case 75:
            return Where::First;
        default:
            return Where::None;
    }
}

bool numberAt(const char *body, Where where, int32_t *out) {
    // The numbers stand at the start of the body: a short look suffices.
    const char *end = body + strnlen(body, 64);
    switch (where) {
        case Where::First:
            return eventScanInt_(body, end, out) != 0;
        case Where::Second: {
            int32_t first = 0;
            size_t took = eventScanInt_(body, end, &first);
            return took != 0 && eventScanInt_(body + took, end, out) != 0;
        }
        case Where::Quoted: {
            const char *p = body;
            while (p < end && eventIsSpace_(static_cast<unsigned char>(*p))) p++;
            if (p >= end || *p != '"') return false;
            return eventScanInt_(p + 1, end, out) != 0;
        }
        default:
            return false;
    }
}

int32_t jobNumber(int64_t id) { return id == -1 ? -1 : static_cast<int32_t>(id & 0xFFFFFFFF); }

// Appends a local id to a forwarded-id list, growing it by its own
// capacity. False when memory runs out.
bool appendForwarded(jobIdList *list, int64_t id) {
    if (list->count >= list->capacity || list->ids == nullptr) {
        const int cap = (list->ids == nullptr ? 0 : list->capacity) + EVENT_JOBID_LIST_STEP;
        auto *grown = static_cast<int64_t *>(realloc(list->ids, static_cast<size_t>(cap) * sizeof(int64_t)));
        if (grown == nullptr) return false;
        list->ids = grown;
        list->capacity = cap;
    }
    list->ids[list->count++] = id;
    return true;
}

}  // namespace

void eventSetLocalCluster_(const char *name) {
    gWalk.localSet = name != nullptr;
    gWalk.localCluster = name != nullptr ? name : "";
}

int checkJobEventAndJobId(const char *body, int type, int numJobs, const int64_t *jobIds, char **work,
                          jobIdList *forwarded, char **req) {
    int32_t jobNum = 0;
    jobNewLog nl{};
    if (type == 1) {
        eventParseCtx ctx{};
        ctx.version = version;
        ctx.lineStart = body;
        int rc = readJobNewCtx_(body, body + strlen(body), &nl, &ctx);
        jobNum = nl.jobId;
        if (rc != 0) {
            free_jobNewLog(&nl);
            return 1;  // the body reader will tell what is wrong
        }
    } else {
        Where where = whereInWalk(type);
        if (where == Where::None) return 0;
        if (!numberAt(body, where, &jobNum)) return 1;
    }
    int result = 0;
    if (numJobs <= 0) {
        result = 1;
    } else {
        if (type == 1 && work != nullptr) {
            for (int i = 0; i < numJobs; i++) {
                if (work[i] == nullptr) continue;
                if (req != nullptr && req[i] != nullptr) strcpy(work[i], req[i]);
                if (nl.srcCluster == nullptr || forwarded == nullptr) continue;
                if (jobNumber(jobIds[i]) != jobNumber(nl.srcJobId) || strcmp(work[i], nl.srcCluster) != 0) continue;
                if (work[i][0] == '\0' || isLocalCluster(work[i])) continue;
                int64_t local = (static_cast<int64_t>(nl.idx) << 32) | static_cast<uint32_t>(nl.jobId);
                if (!appendForwarded(&forwarded[i], local)) {
                    free_jobNewLog(&nl);
                    vqberrno = kNoMem;
                    return -1;
                }
                work[i][0] = '\0';
            }
        }
        for (int i = 0; i < numJobs && result == 0; i++) {
            if (eventAfter_(version, 3.0) && work != nullptr) {
                if (work[i] == nullptr) continue;
                if (work[i][0] != '\0' && !isLocalCluster(work[i])) continue;
                if (forwarded != nullptr && forwarded[i].count > 0) {
                    for (int k = 0; k < forwarded[i].count; k++)
                        if (jobNumber(forwarded[i].ids[k]) == jobNum) result = 1;
                    continue;
                }
            }
            if (jobNumber(jobIds[i]) == jobNum) result = 1;
        }
    }
    if (type == 1) free_jobNewLog(&nl);
    return result;
}

eventRec *vqbGetNextJobRecFromFile(FILE *fp, int *lineNum, int numJobs, const int64_t *jobIds, char **work,
                                   jobIdList *forwarded, char **req) {
    static const char kFunc[] = "vqbGetNextJobRecFromFile";
    if (gWalk.rec != nullptr) {
        freeLogRec(gWalk.rec);
        free(gWalk.rec);
    }
    gWalk.rec = static_cast<eventRec *>(calloc(1, sizeof(eventRec)));
    if (gWalk.rec == nullptr) {
        vqberrno = kNoMem;
        return nullptr;
    }
    eventRec *rec = gWalk.rec;
    const bool trace = (logclass & LC_TRACE) != 0;
    for (;;) {
        if (lineNum != nullptr) (*lineNum)++;
        errno = 0;
        ssize_t got = fp != nullptr ? getline(&gWalk.line, &gWalk.cap, fp) : -1;
        // A failed read, even one that cut a line short, is an error: the
        // cut line is not read.
        if (fp != nullptr && ferror(fp)) {
            vqberrno = VQBE_SYS_CALL;
            return nullptr;
        }
        if (got < 0) {
            vqberrno = errno == ENOMEM ? kNoMem : VQBE_EOF;
            return nullptr;
        }
        char *line = gWalk.line;
        size_t len = static_cast<size_t>(got);
        // Most lines are records of other jobs: their head and job number
        // are read from the line as it stands (white space is passed over
        // there); only a line that is read further is first made what the
        // line reader hands out (white space as blanks, no trailing blanks).
        const bool plain = line[0] == '"';
        if (plain) {
            if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        } else {
            len = normalizeEventLine_(line, len);
        }
        if (len == 0 || line[0] == '#') continue;
        const char *body;
        if (line[0] == '_') {
            char *pos = line;
            if (decryptLine(&pos, rec) < 0) {
                if (vqberrno == VQBE_UNKNOWN_EVENT) continue;
                return nullptr;
            }
            body = pos;
        } else {
            if (trace) vq_syslog(LOG_DEBUG2, "%s: line=%s", kFunc, line);
            // The NAME first: records of other jobs' kinds are passed over
            // before anything else of their head is judged.
            char name[EVENT_NAME_MAX + 1];
            const char *q = static_cast<const char *>(memchr(line, '"', len));
            const char *close = q != nullptr ? static_cast<const char *>(memchr(q + 1, '"', len - (q + 1 - line))) : nullptr;
            if (close == nullptr || close - q - 1 > EVENT_NAME_MAX) {
                vqberrno = VQBE_BAD_EVENT;
                return nullptr;
            }
            memcpy(name, q + 1, static_cast<size_t>(close - q - 1));
            name[close - q - 1] = '\0';
            const int type = eventTypeCode_(name);
            if (type < 0 || getEventKind(type) != 1) continue;
            eventParseCtx &ctx = gWalk.ctx;
            ctx.badHeadTexts = 0;
            int err = parseEventLineN_(line, len, rec, &ctx, 0);
            if (err != 0 && plain) {
                // Told as the line reader's form of the line shows it.
                len = normalizeEventLine_(line, len);
                err = parseEventLineN_(line, len, rec, &ctx, 0);
            }
            version = ctx.version;
            if (err != 0) {
                eventCopyErr_(vqbEventErrMsg, ctx.errMsg);
                vqberrno = err;
                return nullptr;
            }
            body = ctx.bodyStart;
        }
        int match = checkJobEventAndJobId(body, rec->type, numJobs, jobIds, work, forwarded, req);
        if (match < 0) return nullptr;
        if (match == 0) continue;
        if (plain) normalizeEventLine_(line, len);  // in place: the body stays where it was
        if (trace) vq_syslog(LOG_DEBUG2, "%s: log.type=%x", kFunc, rec->type);
        if (line[0] != '_') {
            // The head's description, which a body failure extends.
            snprintf(vqbEventErrMsg, sizeof vqbEventErrMsg, "%s %d", eventTypeName_(rec->type),
                     static_cast<int>(rec->eventTime));
            eventSetLineStart_(line);
        }
        vqberrno = 0;
        readEventRecord(body, rec);
        return vqberrno == 0 ? rec : nullptr;
    }
}

eventRec *vqbGetNextJobEvent(eventLogHandle *h, int *lineNum, int numJobs, const int64_t *jobIds,
                             jobIdIndexS *index, char **work, jobIdList *forwarded, char **req) {
    static const char kFunc[] = "vqbGetNextJobEvent";
    if (h == nullptr) {
        vqberrno = VQBE_EOF;
        return nullptr;
    }
    for (;;) {
        eventRec *rec = nullptr;
        if (h->fp != nullptr)
            rec = vqbGetNextJobRecFromFile(h->fp, lineNum, numJobs, jobIds, work, forwarded, req);
        else
            vqberrno = VQBE_EOF;
        if (rec != nullptr) return rec;
        // A handle left without a stream (its file could not be opened) moves
        // on to the next file as one whose stream ended.
        if (h->curOpenFile == 0 || vqberrno != VQBE_EOF || h->lastOpenFile >= h->curOpenFile) return nullptr;
        if (h->fp != nullptr) fclose(h->fp);
        h->fp = nullptr;
        int next = -1;
        if (h->curOpenFile != 1 && index != nullptr) next = getNextFileNumFromIndexS(index, numJobs, jobIds, work);
        if (h->curOpenFile == 1 || next == 0) {
            h->curOpenFile = 0;
            h->lastOpenFile = -1;
        } else if (next > 0) {
            h->curOpenFile = next;
        } else {
            h->curOpenFile--;
        }
        char path[EVENT_PATH_LEN];
        int n = h->curOpenFile == 0 ? snprintf(path, sizeof path, "%s/vqb.events", h->dir)
                                    : snprintf(path, sizeof path, "%s/vqb.events.%d", h->dir, h->curOpenFile);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
            vqberrno = 54;
            return nullptr;
        }
        memcpy(h->openEventFile, path, sizeof path);
        if (lineNum != nullptr) *lineNum = 0;
        FILE *fp = fopen(path, "re");
        if (fp == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFunc, "fopen", path);
            vqberrno = 54;
            return nullptr;
        }
        if (h->curOpenFile == 0 &&
            eventSeekCurrentFile_(fp, path, lineNum, LOG_INFO, kFunc,
                                  "%s: fscanf(%s) warning: old event file format") != 0) {
            fclose(fp);
            vqberrno = 54;
            return nullptr;
        }
        h->fp = fp;
    }
}
