// Job status record bodies; see batch/events/job_status.h.
#include "batch/events/job_status.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/xdr_prim.h"
#include "batch/core/submit_ext.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads, writes, frees and copies three job status bodies: the job's own record and two from the
// per-host daemon. The readers scan number groups, then the fields their version and job status
// call for, among them a list of per-host usage entries. That list has two layouts, one with mem
// and swap first and one with utime and stime first, and each has its own reading and writing
// code. Counts are kept in step with their arrays through failures, because the free functions at
// the end walk the arrays by them.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;
// Longest host name of a per-host entry, and longest extension word.
constexpr size_t kHostMax = EVENT_HOST_LEN - 1;
constexpr size_t kWordMax = 511;

struct Reader : EventBodyReader_ {
    // One blank-delimited word of 1 to `max` characters at *p.
    bool word(const char **p, std::string *out, size_t max) const {
        // Works on the caller's position, which moves only on success. A word longer than max
        // fails and is not cut: with a limit of 511, a word of 512 characters is refused.
        const char *s = *p;
        while (s < c.end && eventIsSpace_(static_cast<unsigned char>(*s))) s++;
        const char *w = s;
        while (s < c.end && !eventIsSpace_(static_cast<unsigned char>(*s))) s++;
        if (s == w || static_cast<size_t>(s - w) > max) return false;
        out->assign(w, static_cast<size_t>(s - w));
        *p = s;
        return true;
    }

    // Numbers that follow one another where p stands; the count converted.
    int ints(const char **p, int32_t *const *v, int n) const {
        // Stops at the first number that does not convert, leaving *p just behind the last good
        // one. The cursor itself is not moved; the caller does that once the whole group is
        // complete.
        int got = 0;
        for (; got < n; got++) {
            size_t took = eventScanInt_(*p, c.end, v[got]);
            if (took == 0) break;
            *p += took;
        }
        return got;
    }

    // The 19 usage numbers.
    int rusage(vqdRusage *ru) {
        // str2vqdRu needs a terminated string, while this text merely ends at c.end, so the rest
        // of it is copied first.
        std::string rest(c.pos, static_cast<size_t>(c.end - c.pos));
        int took = 0;
        int got = str2vqdRu(rest.c_str(), ru, &took);
        if (got != 19) {
            // A negative result is reported as field 1; otherwise the position is one past the
            // fields converted, so 7 good ones give 8.
            eventAppendErr_(c.ctx,
                            "%s offset[%d:%d]: vqdRusage 19 fields: utime stime maxrss ixrss ismrss idrss isrss "
                            "minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw exutime",
                            "", c.column(), got < 0 ? 1 : got + 1);
            return kBad;
        }
        // Passes the numbers and the blank behind them.
        c.advance(static_cast<size_t>(took) + 1);
        return 0;
    }

    // A JOB_STATUS entry: host name, mem, swap, utime, stime and the
    // extension count, then that many key and value words. When only
    // checking, *h is a scratch entry that keeps no text.
    int statusEntry(hRusage *h) {
        const char *p = c.pos;
        std::string name;
        int got = 0;
        if (word(&p, &name, kHostMax)) {
            // The order is mem, swap, utime, stime; nbdEntries() reads the same four fields with
            // the times first.
            int32_t *f[] = {&h->mem, &h->swap, &h->utime, &h->stime, &h->extendInfo.count};
            // The name counts as field 1, so "hostA 10 20 x" gives 3 and the message points at
            // field 4.
            got = 1 + ints(&p, f, 5);
        }
        if (got < 6) {
            // Keeps a later release from looking for pairs, since no params array has been made
            // yet.
            h->extendInfo.count = 0;
            eventAppendErr_(c.ctx, "%s offset[%d:%d]: host rusage", "", c.column(), got + 1);
            return kBad;
        }
        // The name is stored before the pairs are read, so a later failure leaves it in the entry
        // for the record's free function.
        if (!check && (h->host = strdup(name.c_str())) == nullptr) return kNoMem;
        c.advance(static_cast<size_t>(p - c.pos) + 1);
        PKVPs &ext = h->extendInfo;
        // A negative extension count is taken as none and is not an error.
        if (ext.count < 0) ext.count = 0;
        EVENT_STEP(entries(&ext.count, &ext.params, ": host rusage extend info"));
        for (int32_t i = 0; i < ext.count; i++) {
            const char *q = c.pos;
            std::string key, value;
            // Yields how many of the two words were found, 0 to 2. The value is tried only after a
            // key, so words + 1 names the missing one.
            int words = word(&q, &key, kWordMax) ? (word(&q, &value, kWordMax) ? 2 : 1) : 0;
            if (words < 2) {
                eventAppendErr_(c.ctx, "%s offset[%d:%d]: host rusage extend info", "", c.column(), words + 1);
                ext.count = i;  // the pairs held
                return kBad;
            }
            // The pair is passed over without touching params, so checking goes through the same
            // text and fails at the same places.
            if (check) {
                c.advance(static_cast<size_t>(q - c.pos) + 1);
                continue;
            }
            param_entry &e = ext.params[i];
            if ((e.key = strdup(key.c_str())) == nullptr || (e.value = strdup(value.c_str())) == nullptr) {
                // The current pair is included because its key may already be allocated when the
                // value fails; with count i that key would be lost.
                ext.count = i + 1;
                return kNoMem;
            }
            e.flags = PARAM_VALUE_PRESENT;
            c.advance(static_cast<size_t>(q - c.pos) + 1);
        }
        return 0;
    }

    // The entries of the per-host daemon's records: host name, utime,
    // stime, mem and swap. A failure releases the entries (count 0), with
    // no offset text.
    int nbdEntries(int32_t *count, hRusage **arr) {
        // Here 0 and negative counts both mean an empty list, and the read goes on.
        if (*count <= 0) {
            *count = 0;
            return 0;
        }
        // Compared with the text that is left before memory is requested, so that the size of the
        // array does not rest on the count alone.
        if (!eventCountFits_(&c, *count)) {
            *count = 0;
            return kBad;
        }
        *arr = static_cast<hRusage *>(calloc(static_cast<size_t>(*count), sizeof(hRusage)));
        if (*arr == nullptr) {
            *count = 0;
            return kNoMem;
        }
        for (int32_t i = 0; i < *count; i++) {
            hRusage &h = (*arr)[i];
            const char *p = c.pos;
            std::string name;
            // The times come before the memory figures, unlike in statusEntry(). Swapping them
            // would still parse but mix up the values.
            int32_t *f[] = {&h.utime, &h.stime, &h.mem, &h.swap};
            if (!word(&p, &name, kHostMax) || ints(&p, f, 4) < 4) {
                // The full count can be passed although later entries are unfilled: calloc left
                // their pointers null.
                freeHostRusage(*count, arr);
                *count = 0;
                return kBad;
            }
            if ((h.host = strdup(name.c_str())) == nullptr) {
                freeHostRusage(*count, arr);
                *count = 0;
                return kNoMem;
            }
            c.advance(static_cast<size_t>(p - c.pos) + 1);
        }
        return 0;
    }
};

// Writes the entries that have a host name and returns their number; the
// count goes first, so it is counted before.
int namedEntries(int32_t count, const hRusage *arr) {
    // Must skip exactly the entries the writing loops skip, those with a null or empty host. Of
    // three entries with one unnamed, 2 is written, followed by two entries.
    int n = 0;
    for (int32_t i = 0; arr != nullptr && i < count; i++)
        if (arr[i].host != nullptr && arr[i].host[0] != '\0') n++;
    return n;
}

void writeRusage(EventWriter_ &w, const vqdRusage *ru) {
    // Skipped after a failed write, since vqdRu2Str writes to the file directly.
    if (w.ok) w.put(vqdRu2Str(w.fp, ru));
}

}  // namespace

int readJobStatusCtx_(const char *text, const char *end, jobStatusLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    r.check = ctx->checkOnly != 0;
    const char *p = r.c.pos;
    int32_t *head[] = {&b->jobId, &b->jStatus, &b->reason, &b->subreasons};
    // cpuTime is a float between integers, so the seven leading fields are scanned in three parts
    // that share p and got.
    int got = r.ints(&p, head, 4);
    int32_t when = 0;
    if (got == 4) {
        size_t took = eventScanFloat_(p, r.c.end, &b->cpuTime);
        if (took != 0) {
            p += took;
            int32_t *tail[] = {&when, &b->ru};
            // Five fields are complete here: a bad endTime leaves got at 5 and the message names
            // field 6.
            got = 5 + r.ints(&p, tail, 2);
        }
    }
    if (got < 7) {
        eventAppendErr_(ctx, "%s offset[%d:%d]: First 7 fields: jobId jStatus reason subreasons cpuTime endTime ru",
                        "", r.c.column(), got + 1);
        return kBad;
    }
    b->endTime = when;
    r.c.advance(static_cast<size_t>(p - r.c.pos) + 1);
    // A value of ru other than 0 announces the 19 usage numbers; with 0 the next field follows
    // directly.
    if (b->ru != 0) EVENT_STEP(r.rusage(&b->vqdRusage));
    // Set before the version tests, so a record that lacks these fields ends up with zeros.
    b->exitStatus = b->idx = b->exitInfo = 0;
    if (r.atLeast(2.2)) EVENT_STEP(r.num(&b->exitStatus, ": exitStatus"));
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    if (r.atLeast(6.0)) EVENT_STEP(r.num(&b->exitInfo, ": exitInfo"));
    // Rests on the jStatus read above and decides below whether the host list and the memory
    // figures are read.
    const bool finished = eventStatusFinished_(b->jStatus);
    b->numhRusage = 0;
    if (r.atLeast(8.0) && finished) {
        int32_t n = 0;
        EVENT_STEP(r.num(&n, ": numhRusage"));
        if (n > 0) {
            // A count with no text behind it is malformed; this case returns without adding an
            // offset text.
            if (r.c.pos >= r.c.end) return kBad;
            b->numhRusage = n;
            EVENT_STEP(r.entries(&b->numhRusage, &b->hRusage, ": host rusage"));
            for (int32_t i = 0; i < b->numhRusage; i++) {
                // A fresh zeroed entry on each pass. When only checking, hRusage is not indexed,
                // as the entries are not kept.
                hRusage unkept{};
                EVENT_STEP(r.statusEntry(r.check ? &unkept : &b->hRusage[i]));
            }
        }
    }
    b->maxMem = b->avgMem = 0;
    if (r.atLeast(9.1) && finished) {
        int32_t *g[] = {&b->maxMem, &b->avgMem};
        if (!eventReadInts_(&r.c, g, 2, "2 Fields: maxMem avgMem")) return kBad;
    }
    EVENT_STEP(r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId));
    b->maskedJStatus = 0;
    if (r.atLeast(9.1)) EVENT_STEP(r.num(&b->maskedJStatus, ": 1 Field: maskedJStatus"));
    b->nextStatusNo = -1;
    if (r.atLeast(9.11)) EVENT_STEP(r.num(&b->nextStatusNo, " nextStatusNo"));
    return 0;
}

int readNbdJobStatusCtx_(const char *text, const char *end, nbdJobStatusLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    // The group reader fills int32_t fields, so the period is read into a local and assigned
    // afterwards.
    int32_t period = 0;
    int32_t *g[] = {&b->jobId,    &b->jStatus,   &b->reasons,    &b->subreasons,    &b->actPid, &b->actValue,
                    &period,      &b->actFlags,  &b->actStatus,  &b->actReasons,    &b->actSubReasons,
                    &b->idx};
    if (!eventReadInts_(&r.c, g, 12,
                        "First 12 fields: jobId jStatus reasons subreasons actPid actValue actPeriod "
                        "actFlags actStatus actReasons actSubReasons idx"))
        return kBad;
    b->actPeriod = period;
    // Records up to and including 5.0 keep this value.
    b->sigValue = -65535;
    if (r.after(5.0)) EVENT_STEP(r.num(&b->sigValue, ": sigValue"));
    b->exitInfo = 0;
    // Strictly later than 6.0, while the job status record above has exitInfo from 6.0 itself.
    if (r.after(6.0)) EVENT_STEP(r.num(&b->exitInfo, ": exitInfo"));
    b->numhRusage = 0;
    b->extInt = 0;
    if (r.after(8.0)) {
        // A record that ends before its count is complete.
        int32_t n = 0;
        size_t took = eventScanInt_(r.c.pos, r.c.end, &n);
        // What was read so far counts as a complete body; the list stays empty and extInt 0.
        if (took == 0) return 0;
        r.c.advance(took + 1);
        // For a job that is not finished the number is read past and dropped, so that extInt
        // behind it is still found.
        if (eventStatusFinished_(b->jStatus)) {
            b->numhRusage = n;
            EVENT_STEP(r.nbdEntries(&b->numhRusage, &b->hRusage));
        }
    }
    if (r.atLeast(9.11)) {
        size_t took = eventScanInt_(r.c.pos, r.c.end, &b->extInt);
        // The last field is optional: if it does not convert it becomes 0 and the read still
        // succeeds.
        if (took == 0) b->extInt = 0;
    }
    return 0;
}

int readNbdUnreportedStatusCtx_(const char *text, const char *end, nbdUnreportedStatusLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    int32_t *g[] = {&b->jobId, &b->actPid, &b->jobPid, &b->jobPGid, &b->newStatus, &b->reason, &b->subreasons};
    if (!eventReadInts_(&r.c, g, 7, "First 7 fields: jobId actPid jobPid jobPGid newStatus reason subreasons"))
        return kBad;
    // This record has the 19 numbers in every version, with no flag in front of them.
    EVENT_STEP(r.rusage(&b->vqdRusage));
    int32_t *g2[] = {&b->execUid, &b->exitStatus};
    if (!eventReadInts_(&r.c, g2, 2, "2 fields: execUid exitStatus")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->execCwd, "execCwd"));
    EVENT_STEP(eventReadDup_(&r.c, &b->execHome, "execHome"));
    EVENT_STEP(eventReadDup_(&r.c, &b->execUsername, "execUsername"));
    int32_t *g5[] = {&b->msgId, &b->actStatus, &b->sigValue, &b->seq, &b->idx};
    if (!eventReadInts_(&r.c, g5, 5, "5 fields: msgId actStatus sigValue seq idx")) return kBad;
    jRusage &ru = b->runRusage;
    int32_t *g6[] = {&ru.mem, &ru.swap, &ru.utime, &ru.stime, &ru.npids, &ru.npgids};
    if (!eventReadInts_(&r.c, g6, 6, "6 fields: mem swap utime stimg npids npgids")) return kBad;
    // Both counts stand on the line before either array. The second is set aside so that a failure
    // among the pidInfo entries does not leave npgids without a pgid array.
    const int32_t npgids = ru.npgids;
    ru.npgids = 0;  // until its array is made
    if (ru.npids > 0) {
        EVENT_STEP(eventAllocEntries_(&r.c, &ru.npids, &ru.pidInfo, ": 4 fields: runRusage.pidInfo[0]"));
        for (int32_t i = 0; i < ru.npids; i++) {
            pidInfo &pi = ru.pidInfo[i];
            int32_t *f[] = {&pi.pid, &pi.ppid, &pi.pgid, &pi.jobid};
            char tail[96];
            // Puts the index into the error text. The fixed part is 52 characters and an index at
            // most 10 digits, so 96 bytes hold it.
            snprintf(tail, sizeof tail, ": 4 fields: runRusage.pidInfo[%d]: pid ppid pgid jobid", i);
            if (!eventReadNums_(&r.c, f, 4, tail)) return kBad;
        }
    }
    ru.npgids = npgids;
    if (ru.npgids > 0) {
        EVENT_STEP(eventAllocEntries_(&r.c, &ru.npgids, &ru.pgid, ": runRusage.pgid[0]"));
        for (int32_t i = 0; i < ru.npgids; i++) {
            char tail[48];
            snprintf(tail, sizeof tail, ": runRusage.pgid[%d]", i);
            EVENT_STEP(r.num(&ru.pgid[i], tail));
        }
    }
    b->exitInfo = 0;
    if (r.after(6.0)) EVENT_STEP(r.num(&b->exitInfo, ": exitInfo"));
    b->numhRusage = 0;
    if (r.after(8.0) && eventStatusFinished_(b->newStatus)) {
        int32_t n = 0;
        size_t took = eventScanInt_(r.c.pos, r.c.end, &n);
        // Unlike in the record above, a missing count is an error here, because more fields
        // follow.
        if (took == 0) return kBad;
        r.c.advance(took + 1);
        b->numhRusage = n;
        EVENT_STEP(r.nbdEntries(&b->numhRusage, &b->hRusage));
    }
    b->maxMem = b->avgMem = 0;
    if (r.atLeast(9.1)) {
        int32_t *m[] = {&b->maxMem, &b->avgMem};
        if (!eventReadInts_(&r.c, m, 2, "2 fileds maxMem avgMem")) return kBad;
    }
    return r.strIf(r.atLeast(9.1), &b->outdir, "outdir");
}

// As with the other plain readers, the function passed on has to match the body type.
int readJobStatus(const char *text, jobStatusLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobStatusCtx_);
}
int readNbdJobStatus(const char *text, nbdJobStatusLog *body) {
    return eventReadWithModuleCtx_(text, body, readNbdJobStatusCtx_);
}
int readNbdUnreportedStatus(const char *text, nbdUnreportedStatusLog *body) {
    return eventReadWithModuleCtx_(text, body, readNbdUnreportedStatusCtx_);
}

int writeJobStatus(FILE *fp, const jobStatusLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // cpuTime is written with four decimals, 12.5 as 12.5000, and the end time is narrowed to int
    // for %d.
    w.fmt(" %d %d %d %d %4.4f %d %d", b->jobId, b->jStatus, b->reason, b->subreasons,
          static_cast<double>(b->cpuTime), static_cast<int>(b->endTime), b->ru);
    // The same condition as in the reader: ru tells whether the usage numbers follow.
    if (b->ru != 0) writeRusage(w, &b->vqdRusage);
    w.fmt(" %d %d %d", b->exitStatus, b->idx, b->exitInfo);
    // The count goes out before the entries, and the loop must skip the same ones that
    // namedEntries() leaves out.
    w.fmt(" %d", namedEntries(b->numhRusage, b->hRusage));
    for (int32_t i = 0; b->hRusage != nullptr && i < b->numhRusage; i++) {
        const hRusage &h = b->hRusage[i];
        if (h.host == nullptr || h.host[0] == '\0') continue;
        // The closing 0 is the extension count: key and value pairs held in extendInfo are not
        // written. The host goes out unquoted, so it must not contain blanks.
        w.fmt(" %s %d %d %d %d 0", h.host, h.mem, h.swap, h.utime, h.stime);
    }
    w.fmt(" %d %d", b->maxMem, b->avgMem);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld %d %d\n", static_cast<long long>(b->dstJobId), b->maskedJStatus, b->nextStatusNo);
    return w.ok ? 0 : kWriteFail;
}

namespace {

// The per-host daemon's entries: host name, utime, stime, mem, swap.
void writeNbdEntries(EventWriter_ &w, int32_t count, const hRusage *arr) {
    for (int32_t i = 0; arr != nullptr && i < count; i++) {
        const hRusage &h = arr[i];
        if (h.host == nullptr || h.host[0] == '\0') continue;
        // Times first, the order nbdEntries() reads.
        w.fmt(" %s %d %d %d %d", h.host, h.utime, h.stime, h.mem, h.swap);
    }
}

}  // namespace

int writeNbdJobStatus(FILE *fp, const nbdJobStatusLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d %d %d %d %d %d %d", b->jobId, b->jStatus, b->reasons, b->subreasons, b->actPid,
          b->actValue, static_cast<int>(b->actPeriod), b->actFlags, b->actStatus, b->actReasons,
          b->actSubReasons);
    w.fmt(" %d %d %d", b->idx, b->sigValue, b->exitInfo);
    if (eventStatusFinished_(b->jStatus)) {
        w.fmt(" %d", namedEntries(b->numhRusage, b->hRusage));
        writeNbdEntries(w, b->numhRusage, b->hRusage);
    } else {
        // One number stands here for unfinished jobs too, because the reader expects it before
        // extInt whatever the status.
        w.fmt(" %d", b->numhRusage);
    }
    w.fmt(" %d\n", b->extInt);
    return w.ok ? 0 : kWriteFail;
}

int writeNbdUnreportedStatus(FILE *fp, const nbdUnreportedStatusLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d %d %d", b->jobId, b->actPid, b->jobPid, b->jobPGid, b->newStatus, b->reason,
          b->subreasons);
    writeRusage(w, &b->vqdRusage);
    w.fmt(" %d %d", b->execUid, b->exitStatus);
    w.q(b->execCwd);
    w.q(b->execHome);
    w.q(b->execUsername);
    w.fmt(" %d %d %d %d %d", b->msgId, b->actStatus, b->sigValue, b->seq, b->idx);
    const jRusage &ru = b->runRusage;
    // A count without its array is written as 0, so that the line reads back.
    const int32_t npids = ru.npids > 0 && ru.pidInfo == nullptr ? 0 : ru.npids;
    // A negative count passes through unchanged; the loops below then simply do not run.
    const int32_t npgids = ru.npgids > 0 && ru.pgid == nullptr ? 0 : ru.npgids;
    w.fmt(" %d %d %d %d %d %d", ru.mem, ru.swap, ru.utime, ru.stime, npids, npgids);
    for (int32_t i = 0; i < npids; i++)
        w.fmt(" %d %d %d %d", ru.pidInfo[i].pid, ru.pidInfo[i].ppid, ru.pidInfo[i].pgid, ru.pidInfo[i].jobid);
    for (int32_t i = 0; i < npgids; i++) w.fmt(" %d", ru.pgid[i]);
    w.fmt(" %d", b->exitInfo);
    // The reader tests newStatus in the same way; for a job that is not finished there is no count
    // on the line at all.
    if (eventStatusFinished_(b->newStatus)) {
        w.fmt(" %d", namedEntries(b->numhRusage, b->hRusage));
        writeNbdEntries(w, b->numhRusage, b->hRusage);
    }
    w.fmt(" %d %d", b->maxMem, b->avgMem);
    w.q(b->outdir);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobStatusLog(jobStatusLog *b) {
    if (b == nullptr) return;
    // This call has to null the pointer when it frees the array, or the free() below would release
    // it twice.
    freeHostRusage(b->numhRusage, &b->hRusage);
    free(b->hRusage);  // an array whose count was cut to 0
    b->hRusage = nullptr;
    b->numhRusage = 0;
    eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}

void free_nbdJobStatusLog(nbdJobStatusLog *b) {
    if (b == nullptr) return;
    freeHostRusage(b->numhRusage, &b->hRusage);
    free(b->hRusage);
    b->hRusage = nullptr;
    b->numhRusage = 0;
}

void free_nbdUnreportedStatusLog(nbdUnreportedStatusLog *b) {
    if (b == nullptr) return;
    eventFreeTexts_({&b->execCwd, &b->execHome, &b->execUsername, &b->outdir});
    // The pid and group arrays hold plain numbers, so one free() each is enough.
    free(b->runRusage.pidInfo);
    free(b->runRusage.pgid);
    b->runRusage.pidInfo = nullptr;
    b->runRusage.pgid = nullptr;
    b->runRusage.npids = b->runRusage.npgids = 0;
    freeHostRusage(b->numhRusage, &b->hRusage);
    free(b->hRusage);
    b->hRusage = nullptr;
    b->numhRusage = 0;
}

namespace {

// Replaces the per-host entries by copies of their own.
bool dupHostUsage(int32_t *count, hRusage **arr) {
    // Keeps hold of the source entries, whose strings are read below after *arr has been replaced
    // by the new array.
    const hRusage *src = *arr;
    if (!eventDupValues_(count, arr)) return false;
    bool ok = true;
    for (int32_t i = 0; *arr != nullptr && i < *count; i++) {
        hRusage &h = (*arr)[i];
        // The value copy still points at the source's strings. They are cleared before copying, so
        // that after a failure the new entry holds null and not a pointer someone else owns.
        h.host = nullptr;
        h.extendInfo = PKVPs{};
        // A failure does not end the loop, since the remaining entries must also be detached from
        // the source before the copy can be freed.
        if (src[i].host != nullptr && (h.host = strdup(src[i].host)) == nullptr) ok = false;
        if (src[i].extendInfo.count > 0 && dup_PKVPs(&h.extendInfo, &src[i].extendInfo) != 1) ok = false;
    }
    return ok;
}

}  // namespace

bool dup_jobStatusLog_(jobStatusLog *b) {
    bool ok = eventDupTexts_({&b->srcCluster, &b->dstCluster});
    // dupHostUsage() stands on the left so that it runs even when the texts failed; with ok first,
    // && would skip it and leave the host entries shared.
    return dupHostUsage(&b->numhRusage, &b->hRusage) && ok;
}

// The host entries are the only owned data in this body.
bool dup_nbdJobStatusLog_(nbdJobStatusLog *b) { return dupHostUsage(&b->numhRusage, &b->hRusage); }
