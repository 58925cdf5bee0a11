// JOB_FINISH record body; see batch/events/job_finish.h.
#include "batch/events/job_finish.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/num_scan.h"
#include "base/runtime/rusage.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"
#include "batch/extras/affinity_copy.h"
#include "batch/extras/affinity_string.h"

namespace {

// Reads and writes the job finish record, and shares its first part, from jobId through app, with
// the task finish record. Reader::head takes that shared part and Reader::read calls it first,
// then goes on through the later fields version by version; the two writer functions are split at
// the same place. With the check flag set, the reader validates the text and keeps no host usage
// or submit pairs. Field order is the contract between the two directions, and jobFinishStrings_
// gives the text fields that the free function releases.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kBadArg = 35;
constexpr int kWriteFail = 54;
constexpr int kNoMem = 55;

// Longest blank-delimited words of the per-host usage entries.
constexpr size_t kHostWordMax = EVENT_HOST_LEN - 1;
constexpr size_t kExtWordMax = 511;

// Reads the body's fields with the cursor; every routine gives 0 or the
// batch error.
struct Reader : EventBodyReader_ {
    jobFinishLog *b;

    int text(std::string *out, const char *name) { return eventReadField_(&c, out, name); }
    [[gnu::always_inline]] int str(char **field, const char *name) { return dup(field, name); }
    int fixed(char *field, size_t cap, const char *name) { return fixedText(field, cap, 1, name); }
    // Reads through a 32-bit local because time_t may be wider; on failure *t is left untouched.
    int time32(time_t *t, const char *tail) {
        int32_t v = 0;
        if (int rc = num(&v, tail)) return rc;
        *t = v;
        return 0;
    }
    // A count and that many quoted names; entry failures cut the count.
    int countedNames(int32_t *count, char ***arr, const char *countTail, const char *entry) {
        if (int rc = num(count, countTail)) return rc;
        return names(count, arr, entry);
    }

    // A blank-delimited word of at most `max` characters at *p, its start
    // in *w and its length in *n; false when none.
    bool word(const char **p, const char **w, size_t *n, size_t max) {
        // The scan runs on a copy, so *p and *n change only on success. For "  hostA 12", *w
        // points at the h, *n is 5 and *p stops at the blank before 12.
        const char *s = *p;
        while (s < c.end && *s == ' ') s++;
        *w = s;
        while (s < c.end && *s != ' ') s++;
        // A word that is too long counts as missing and is not cut, so the caller reports it as
        // malformed.
        if (s == *w || static_cast<size_t>(s - *w) > max) return false;
        *n = static_cast<size_t>(s - *w);
        *p = s;
        return true;
    }

    // One host's usage into *h; when only checking, *h is a scratch entry
    // that keeps no text.
    int hostUsage(hRusage *h) {
        // p runs ahead while the cursor waits until all five items are read, so an error's column
        // is that of the entry's start.
        const char *p = c.pos;
        const char *name = nullptr;
        size_t nameLen = 0;
        // Counts the good items, and the error names the one after them: "hostA 100 200 x" stops
        // at 3 and reports item 4.
        int got = 0;
        if (word(&p, &name, &nameLen, kHostWordMax)) {
            got = 1;
            int32_t *f[] = {&h->mem, &h->swap, &h->utime, &h->stime};
            for (int32_t *v : f) {
                size_t took = eventScanInt_(p, c.end, v);
                if (took == 0) break;
                p += took;
                got++;
            }
        }
        if (got < 5) {
            eventAppendErr_(c.ctx, "%s offset[%d:%d] host name mem swap utime stime", "", c.column(),
                            got + 1);
            return kBad;
        }
        // The name points into the line and has no terminator of its own, so it is copied by
        // length.
        if (!check && (h->host = strndup(name, nameLen)) == nullptr) return kNoMem;
        c.advance(static_cast<size_t>(p - c.pos) + 1);
        PKVPs &ext = h->extendInfo;
        // Key and value pairs follow the five items, led by their own count; a count of 0 ends the
        // entry here.
        if (int rc = num(&ext.count, " number of hostExtendInfo")) return rc;
        if (int rc = entries(&ext.count, &ext.params, " hostExtendInfo")) return rc;
        for (int32_t i = 0; i < ext.count; i++) {
            const char *q = c.pos;
            const char *key = nullptr, *value = nullptr;
            size_t keyLen = 0, valueLen = 0;
            int words =
                word(&q, &key, &keyLen, kExtWordMax) ? (word(&q, &value, &valueLen, kExtWordMax) ? 2 : 1) : 0;
            // A missing key is reported as item 1 and a missing value as item 2.
            if (words < 2) {
                eventAppendErr_(c.ctx, "%s offset[%d:%d] hostExtendInfo", "", c.column(), words + 1);
                return kBad;
            }
            if (!check) {
                param_entry &e = ext.params[i];
                if ((e.key = strndup(key, keyLen)) == nullptr ||
                    (e.value = strndup(value, valueLen)) == nullptr)
                    return kNoMem;
                // Set only once both key and value are stored, so an entry cut short by lack of
                // memory is not marked as having a value.
                e.flags = PARAM_VALUE_PRESENT;
            }
            c.advance(static_cast<size_t>(q - c.pos) + 1);
        }
        return 0;
    }

    int hostUsages() {
        if (int rc = num(&b->numhRusage, " numhRusage")) return rc;
        // No entries means nothing to allocate, and the read goes on with the next field.
        if (b->numhRusage == 0) return 0;
        // A negative count is reported as lack of memory, as in the other record bodies, and not
        // as a malformed record.
        if (b->numhRusage < 0) return kNoMem;
        if (int rc = entries(&b->numhRusage, &b->hostRusage, " host name mem swap utime stime")) return rc;
        for (int32_t i = 0; i < b->numhRusage; i++) {
            // A fresh zeroed entry for each host; when only checking, it is used instead of
            // indexing hostRusage.
            hRusage unkept{};
            if (int rc = hostUsage(check ? &unkept : &b->hostRusage[i])) return rc;
        }
        return 0;
    }

    int submitExt() {
        int32_t pairs = 0;
        if (int rc = num(&pairs, " submitExt")) return rc;
        // One scratch string serves every pair, so its text holds only until the next value is
        // read.
        std::string &value = eventScratch_();
        for (int32_t i = 0; i < pairs; i++) {
            int32_t key = 0;
            if (int rc = num(&key, " key")) return rc;
            if (int rc = text(&value, "value")) return rc;
            // A pair is added only when the record is kept; checking still reads both parts, so a
            // malformed pair is found either way.
            if (!check) add_pair2submit_ext(&b->submitExt, key, value.c_str());
        }
        return 0;
    }

    int rusage() {
        int took = 0;
        // When only checking, mostly 19 plain numbers, passed over in one
        // call; any other text is judged as the C library reads it.
        const size_t plain = check ? scanPlainNumbers_(c.pos, c.end, 19) : 0;
        // A nonzero plain length means all 19 numbers were passed over. Otherwise got is the
        // number of fields accepted, by judging alone when checking or by storing them in
        // vqdRusage when not.
        int got = plain != 0 ? 19
                  : check    ? str2vqdRuJudge_(c.pos, c.end, &took)
                             : str2vqdRuN_(c.pos, c.end, &b->vqdRusage, &took);
        if (plain != 0) took = static_cast<int>(plain);
        if (got != 19) {
            // The number shown is that of the first bad field: 7 good fields report 8, and a
            // negative result reports 1.
            eventAppendErr_(
                c.ctx,
                "%s offset[%d:%d]: vqdRusage 19 fields: utime stime maxrss ixrss ismrss idrss isrss "
                "minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw exutime",
                "", c.column(), got < 0 ? 1 : got + 1);
            return kBad;
        }
        c.advance(static_cast<size_t>(took) + 1);
        // cpuTime is not on the line but is the sum of user and system time: 1.5 and 0.5 give 2.0.
        // A negative sum, as from two values of -1, becomes 0.
        float cpu = static_cast<float>(b->vqdRusage.utime + b->vqdRusage.stime);
        b->cpuTime = cpu < 0 ? 0.0f : cpu;
        return 0;
    }

    int head(time_t eventTime, bool taskFinish);
    int read(time_t eventTime);
};

// The fields from jobId through `app`. A TASK_FINISH record carries the same
// part, except that its queue may be empty and an old record's exitStatus is
// left as it was.
int Reader::head(time_t eventTime, bool taskFinish) {
    // The four times pass through 32-bit slots, as the group reader cannot fill a time_t directly.
    int32_t t[4];
    int32_t *g1[] = {&b->jobId, &b->userId, &b->options, &b->numProcessors, &t[0], &t[1], &t[2], &t[3]};
    if (!eventReadNums_(&c, g1, 8,
                        ": First 8 fields: jobId userId options numProcessors submitTime beginTime termTime "
                        "startTime"))
        return kBad;
    b->submitTime = t[0];
    b->beginTime = t[1];
    b->termTime = t[2];
    b->startTime = t[3];
    EVENT_STEP(fixed(b->userName, sizeof b->userName, "userName"));
    EVENT_STEP(fixedText(b->queue, sizeof b->queue, taskFinish ? 0 : 1, "queue"));
    EVENT_STEP(str(&b->resReq, "resReq"));
    EVENT_STEP(str(&b->dependCond, "dependCond"));
    EVENT_STEP(str(&b->preExecCmd, "preExecCmd"));
    EVENT_STEP(fixed(b->fromHost, sizeof b->fromHost, "fromHost"));
    EVENT_STEP(str(&b->cwd, "cwd"));
    EVENT_STEP(str(&b->inFile, "inFile"));
    EVENT_STEP(str(&b->outFile, "outFile"));
    EVENT_STEP(str(&b->errFile, "errFile"));
    EVENT_STEP(str(&b->jobFile, "jobFile"));
    EVENT_STEP(countedNames(&b->numAskedHosts, &b->askedHosts, ": numAskedHosts", "askedHosts"));
    EVENT_STEP(num(&b->numExHosts, ": numExHosts"));
    // The count just read is passed by address along with the array, because expanding the host
    // list can change how many entries there are.
    EVENT_STEP(hostList(&b->numExHosts, &b->execHosts, "execHosts"));
    {
        // The length used comes back, not an error code, so 0 means failure here and the cursor is
        // moved by hand.
        size_t took = pair(&b->jStatus, &b->hostFactor, "jStatus hostFactor");
        if (took == 0) return kBad;
        c.advance(took + 1);
    }
    // The end time is not in the body; it comes from the caller.
    b->endTime = eventTime;
    EVENT_STEP(str(&b->jobName, "jobName"));
    EVENT_STEP(str(&b->command, "command"));
    EVENT_STEP(rusage());
    if (atLeast(2.2)) {
        EVENT_STEP(str(&b->mailUser, "mailUser"));
        EVENT_STEP(str(&b->projectName, "projectName"));
        EVENT_STEP(num(&b->exitStatus, ": exitStatus"));
    } else {
        EVENT_STEP(empty(&b->mailUser));
        EVENT_STEP(empty(&b->projectName));
        // A finish record older than 2.2 has no exit status and gets 0.
        if (!taskFinish) b->exitStatus = 0;
    }
    if (atLeast(3.0)) {
        EVENT_STEP(num(&b->maxNumProcessors, ": maxNumProcessors"));
        EVENT_STEP(str(&b->loginShell, "loginShell"));
        EVENT_STEP(str(&b->timeEvent, "timeEvent"));
        EVENT_STEP(num(&b->idx, ": idx"));
        int32_t *g[] = {&b->maxRMem, &b->maxRSwap};
        if (!eventReadInts_(&c, g, 2, "maxRMem maxRSwap")) return kBad;
    } else {
        // Before 3.0 there was one processor count, so it serves as the maximum as well: 4
        // processors give a maximum of 4. idx, maxRMem and maxRSwap are not touched for such a
        // record.
        b->maxNumProcessors = b->numProcessors;
        EVENT_STEP(empty(&b->loginShell));
        EVENT_STEP(empty(&b->timeEvent));
    }
    if (atLeast(4.0)) {
        EVENT_STEP(str(&b->inFileSpool, "inFileSpool"));
        EVENT_STEP(str(&b->commandSpool, "commandSpool"));
    } else {
        EVENT_STEP(empty(&b->inFileSpool));
        EVENT_STEP(empty(&b->commandSpool));
    }
    // This may be only the first of two places for the id; from 7.05 a later field can replace it,
    // see Reader::read.
    EVENT_STEP(atLeast(5.0) ? str(&b->rsvId, "rsvId") : empty(&b->rsvId));
    EVENT_STEP(atLeast(6.0) ? str(&b->sla, "sla") : empty(&b->sla));
    if (atLeast(6.0)) EVENT_STEP(num(&b->exceptMask, ": exceptMask"));
    if (atLeast(6.0)) {
        EVENT_STEP(str(&b->additionalInfo, "additionalInfo"));
        EVENT_STEP(num(&b->exitInfo, ": exitInfo"));
    } else {
        EVENT_STEP(empty(&b->additionalInfo));
    }
    // Set before the version test, so an older record has -1 and not a period of 0.
    b->warningTimePeriod = -1;
    if (atLeast(6.0)) {
        EVENT_STEP(str(&b->warningAction, "warningAction"));
        EVENT_STEP(num(&b->warningTimePeriod, ": warningTimePeriod"));
    } else {
        EVENT_STEP(empty(&b->warningAction));
    }
    EVENT_STEP(atLeast(6.0) ? str(&b->chargedSAAP, "chargedSAAP") : empty(&b->chargedSAAP));
    EVENT_STEP(atLeast(6.0) ? str(&b->licenseProject, "licenseProject") : empty(&b->licenseProject));
    return atLeast(7.0) ? str(&b->app, "app") : empty(&b->app);
}

int Reader::read(time_t eventTime) {
    // Has to come first: it leaves the cursor just behind app, where the fields below begin.
    EVENT_STEP(head(eventTime, false));
    b->runtimeEstimation = -1;
    if (atLeast(7.02)) {
        EVENT_STEP(str(&b->postExecCmd, "postExecCmd"));
        EVENT_STEP(num(&b->runtimeEstimation, ": runtimeEstimation"));
        EVENT_STEP(str(&b->jgroup, "jgroup"));
    } else {
        EVENT_STEP(empty(&b->postExecCmd));
        EVENT_STEP(empty(&b->jgroup));
    }
    EVENT_STEP(atLeast(7.03) ? str(&b->requeueEValues, "requeueEValues") : empty(&b->requeueEValues));
    if (atLeast(7.04)) {
        EVENT_STEP(num(&b->options2, ": options2"));
        EVENT_STEP(str(&b->notifyCmd, "notifyCmd"));
        EVENT_STEP(time32(&b->lastResizeTime, ": lastResizeTime"));
    } else {
        EVENT_STEP(empty(&b->notifyCmd));
    }
    if (atLeast(7.05)) {
        // The writer leaves the earlier rsvId field empty for a long id and puts the id here. A
        // nonempty text therefore replaces the one head stored, and an empty one leaves it alone.
        std::string longId;
        EVENT_STEP(text(&longId, "longer reservation ID"));
        if (!longId.empty() && !check) {
            // The copy is made before the old id is freed, so on lack of memory rsvId still points
            // at valid text.
            char *id = strdup(longId.c_str());
            if (id == nullptr) return kNoMem;
            free(b->rsvId);
            b->rsvId = id;
        }
    }
    if (atLeast(7.06)) {
        EVENT_STEP(str(&b->jobDescription, "jobDescription"));
        EVENT_STEP(submitExt());
    } else {
        EVENT_STEP(empty(&b->jobDescription));
    }
    // Nothing is stored for an older record, so numhRusage and hostRusage must already be zero on
    // entry.
    if (atLeast(8.0)) EVENT_STEP(hostUsages());
    if (atLeast(8.3)) {
        EVENT_STEP(num(&b->runLimit, " runLimit"));
        EVENT_STEP(num(&b->options3, " options3"));
    }
    if (atLeast(9.1)) {
        EVENT_STEP(num(&b->avgMem, " avgMem"));
        EVENT_STEP(str(&b->effectiveResReq, "effectiveResReq"));
        EVENT_STEP(str(&b->srcCluster, "srcCluster"));
        EVENT_STEP(num64(&b->srcJobId, " number of srcJobId"));
        EVENT_STEP(str(&b->dstCluster, "dstCluster"));
        EVENT_STEP(num64(&b->dstJobId, " number of dstJobId"));
        EVENT_STEP(time32(&b->forwardTime, " number of forwardTime"));
        EVENT_STEP(str(&b->flow_id, "flow_id"));
        int32_t *g[] = {&b->vxJobWaitTime, &b->totalProvisionTime};
        if (!eventReadInts_(&c, g, 2, "vxJobWaitTime totalProvisionTime")) return kBad;
        EVENT_STEP(str(&b->outdir, "outdir"));
        EVENT_STEP(num(&b->runTime, " number of runTime"));
        EVENT_STEP(str(&b->subcwd, "subcwd"));
    } else {
        // An older record gets empty texts here and not null ones, but its numbers, such as avgMem
        // and srcJobId, keep what the body held.
        EVENT_STEP(empty(&b->effectiveResReq));
        EVENT_STEP(empty(&b->srcCluster));
        EVENT_STEP(empty(&b->dstCluster));
        EVENT_STEP(empty(&b->flow_id));
        EVENT_STEP(empty(&b->outdir));
        EVENT_STEP(empty(&b->subcwd));
    }
    // The last two groups are nested structures with their own counts, and no step follows them.
    if (atLeast(9.11)) {
        EVENT_STEP(networks(&b->num_network, &b->networks));
        EVENT_STEP(affinity(&b->affinity));
    }
    return 0;
}

}  // namespace

int readJobFinishCtx_(const char *text, const char *end, jobFinishLog *body, time_t eventTime,
                      eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, body};
    // Carries the context's check-only setting into the flag that the reader's routines test
    // before they store or allocate.
    r.check = ctx->checkOnly != 0;
    return r.read(eventTime);
}

// Reads the shared part for a task finish record, working on a copy of the caller's cursor. The
// copy is written back on failure too, so the caller sees how far the read came and can go on from
// there after a success.
int readJobFinishHead_(EventCursor_ *c, jobFinishLog *body, time_t eventTime) {
    Reader r{{*c}, body};
    int rc = r.head(eventTime, true);
    *c = r.c;
    return rc;
}

int readJobFinish(const char *text, jobFinishLog *body, time_t eventTime) {
    // The lambda binds eventTime, because the shared wrapper calls a reader with four arguments
    // only.
    return eventReadWithModuleCtx_(
        text, body, [eventTime](const char *t, const char *e, jobFinishLog *b, eventParseCtx *ctx) {
            return readJobFinishCtx_(t, e, b, eventTime, ctx);
        });
}

namespace {

// An id this long goes in the later field of the newest layout.
bool longRsvId(const jobFinishLog *b) { return b->rsvId != nullptr && strlen(b->rsvId) >= 120; }

}  // namespace

// Writes the fields in the order Reader::head takes them. It returns nothing; failures stay in
// w.ok, which the caller has to test.
void writeJobFinishHead_(EventWriter_ &w, const jobFinishLog *b, bool taskFinish) {
    w.fmt(" %d %d %d %d %d %d %d %d", b->jobId, b->userId, b->options, b->numProcessors,
          static_cast<int>(b->submitTime), static_cast<int>(b->beginTime), static_cast<int>(b->termTime),
          static_cast<int>(b->startTime));
    for (const char *s : {static_cast<const char *>(b->userName), static_cast<const char *>(b->queue),
                          static_cast<const char *>(b->resReq), static_cast<const char *>(b->dependCond),
                          static_cast<const char *>(b->preExecCmd), static_cast<const char *>(b->fromHost),
                          static_cast<const char *>(b->cwd), static_cast<const char *>(b->inFile),
                          static_cast<const char *>(b->outFile), static_cast<const char *>(b->errFile),
                          static_cast<const char *>(b->jobFile)})
        w.q(s);
    if (taskFinish) {
        // For a task finish record a null array or a negative count becomes 0, so the count and
        // the names behind it agree.
        int asked = b->askedHosts != nullptr && b->numAskedHosts > 0 ? b->numAskedHosts : 0;
        w.fmt(" %d", asked);
        for (int i = 0; i < asked; i++) w.q(b->askedHosts[i]);
    } else {
        w.fmt(" %d", b->numAskedHosts);
        for (int i = 0; b->askedHosts != nullptr && i < b->numAskedHosts; i++) w.q(b->askedHosts[i]);
    }
    // Unlike for the asked hosts, no count is written first here, so writeHostList has to put out
    // the count the reader expects. It writes straight to the stream, hence the test that nothing
    // failed before.
    if (w.ok) w.put(writeHostList(w.fp, b->numExHosts, b->execHosts));
    // The factor keeps one decimal, so 12.54 is written as 12.5 and reads back rounded.
    w.fmt(" %d %3.1f", b->jStatus, static_cast<double>(b->hostFactor));
    w.q(b->jobName);
    w.q(b->command);
    // This too writes straight to the stream, so it is skipped after an earlier failure and its
    // result is fed back through put.
    if (w.ok) w.put(vqdRu2Str(w.fp, &b->vqdRusage));
    w.q(b->mailUser);
    w.q(b->projectName);
    w.fmt(" %d %d", b->exitStatus, b->maxNumProcessors);
    w.q(b->loginShell);
    w.q(b->timeEvent);
    w.fmt(" %d %d %d", b->idx, b->maxRMem, b->maxRSwap);
    w.q(b->inFileSpool);
    w.q(b->commandSpool);
    // A TASK_FINISH record has no later place for a long id and keeps it in
    // full here.
    w.q(!taskFinish && longRsvId(b) ? "" : b->rsvId);
    w.q(b->sla);
    w.fmt(" %d", b->exceptMask);
    w.q(b->additionalInfo);
    w.fmt(" %d", b->exitInfo);
    w.q(b->warningAction);
    w.fmt(" %d", b->warningTimePeriod);
    w.q(b->chargedSAAP);
    w.q(b->licenseProject);
    w.q(b->app);
}

int writeJobFinish(FILE *fp, const jobFinishLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    writeJobFinishHead_(w, b, false);
    // The same test as in the head, so a nonempty id lands in exactly one of the two fields: 119
    // characters go in the earlier one, 120 in the later one.
    bool longId = longRsvId(b);
    w.q(b->postExecCmd);
    w.fmt(" %d", b->runtimeEstimation);
    w.q(b->jgroup);
    w.q(b->requeueEValues);
    w.fmt(" %d", b->options2);
    w.q(b->notifyCmd);
    w.fmt(" %d", static_cast<int>(b->lastResizeTime));
    w.q(longId ? b->rsvId : "");
    w.q(b->jobDescription);
    eventWriteSubmitExt_(w, b->submitExt);
    // A null array or a negative count is written as 0 hosts, which the reader takes as the end of
    // this group.
    int nh = b->hostRusage != nullptr && b->numhRusage > 0 ? b->numhRusage : 0;
    w.fmt(" %d", nh);
    for (int i = 0; i < nh; i++) {
        const hRusage &h = b->hostRusage[i];
        // The host name goes out unquoted because the reader takes it as a blank-delimited word.
        // The closing 0 is the number of key and value pairs, so pairs held in extendInfo are not
        // written.
        w.fmt(" %s %d %d %d %d 0", h.host != nullptr ? h.host : "", h.mem, h.swap, h.utime, h.stime);
    }
    w.fmt(" %d %d %d", b->runLimit, b->options3, b->avgMem);
    w.q(b->effectiveResReq);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld %d", static_cast<long long>(b->dstJobId), static_cast<int>(b->forwardTime));
    w.q(b->flow_id);
    w.fmt(" %d %d", b->vxJobWaitTime, b->totalProvisionTime);
    w.q(b->outdir);
    w.fmt(" %d", b->runTime);
    w.q(b->subcwd);
    eventWriteNetworks_(w, b->num_network, b->networks);
    // A failure here returns at once, which leaves the line without its end.
    if (!eventWriteAffinity_(w, b->affinity)) return kWriteFail;
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobFinishLog(jobFinishLog *b) {
    if (b == nullptr) return;
    // The list holds the addresses of the fields, so each pointer can be cleared after its text is
    // freed, and a second call then does no harm to them.
    for (char **s : jobFinishStrings_(b)) {
        free(*s);
        *s = nullptr;
    }
    freeHostList(b->numAskedHosts, b->askedHosts);
    // freeHostList gets the pointer by value and cannot clear it, so that is done here; the host
    // counts keep their values.
    b->askedHosts = nullptr;
    freeHostList(b->numExHosts, b->execHosts);
    b->execHosts = nullptr;
    freeSubmitExt(&b->submitExt);
    freeHostRusage(b->numhRusage, &b->hostRusage);
    // Cleared only after the release, which needs the count to walk the entries.
    b->numhRusage = 0;
    // Records older than 8.3 set neither this nor options3, so a reused body would otherwise show
    // the values of the record before.
    b->runLimit = 0;
    b->options3 = 0;
    eventFreeNetworks_(&b->num_network, &b->networks);
    eventFreeAffinity_(&b->affinity);
}

// The array size is part of the type and has to grow with the list. If it is larger than the
// number of entries, the rest are null, and the loop in free_jobFinishLog would dereference them.
std::array<char **, 32> jobFinishStrings_(jobFinishLog *b) {
    return {&b->resReq,
            &b->dependCond,
            &b->timeEvent,
            &b->preExecCmd,
            &b->mailUser,
            &b->projectName,
            &b->loginShell,
            &b->rsvId,
            &b->sla,
            &b->additionalInfo,
            &b->warningAction,
            &b->chargedSAAP,
            &b->licenseProject,
            &b->app,
            &b->cwd,
            &b->inFile,
            &b->errFile,
            &b->outFile,
            &b->inFileSpool,
            &b->commandSpool,
            &b->jobFile,
            &b->jobName,
            &b->command,
            &b->postExecCmd,
            &b->jgroup,
            &b->requeueEValues,
            &b->notifyCmd,
            &b->jobDescription,
            &b->effectiveResReq,
            &b->flow_id,
            &b->outdir,
            &b->subcwd};
}
