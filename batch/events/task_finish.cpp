// TASK_FINISH record body; see batch/events/task_finish.h.
//
// The job part is read field by field as the JOB_FINISH reader reads it,
// with the same texts and version gates; it stops after `app`.
#include "batch/events/task_finish.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

struct Reader : EventBodyReader_ {
    jobFinishLog *b;

    int str(char **field, const char *name) { return eventReadDup_(&c, field, name); }
    int fixed(char *field, size_t cap, size_t minLen, const char *name) {
        return eventReadFixed_(&c, field, cap, minLen, name);
    }
    int names(int32_t *count, char ***arr, const char *countTail, const char *entry) {
        EVENT_STEP(num(count, countTail));
        return eventReadNames_(&c, count, arr, entry);
    }
    int rusage() {
        // The usage reader wants a terminated text; the line need not be.
        std::string rest(c.pos, static_cast<size_t>(c.end - c.pos));
        int took = 0;
        int got = str2vqdRu(rest.c_str(), &b->vqdRusage, &took);
        if (got != 19) {
            eventAppendErr_(
                c.ctx,
                "%s offset[%d:%d]: vqdRusage 19 fields: utime stime maxrss ixrss ismrss idrss isrss "
                "minflt majflt nswap inblock oublock ioch msgsnd msgrcv nsignals nvcsw nivcsw exutime",
                "", c.column(), got < 0 ? 1 : got + 1);
            return kBad;
        }
        c.advance(static_cast<size_t>(took) + 1);
        float cpu = static_cast<float>(b->vqdRusage.utime + b->vqdRusage.stime);
        b->cpuTime = cpu < 0 ? 0.0f : cpu;
        return 0;
    }
    int jobPart(time_t eventTime);
    int taskPart(taskFinishLog *t);
};

int Reader::jobPart(time_t eventTime) {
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
    EVENT_STEP(fixed(b->userName, sizeof b->userName, 1, "userName"));
    EVENT_STEP(fixed(b->queue, sizeof b->queue, 0, "queue"));  // may be empty here
    EVENT_STEP(str(&b->resReq, "resReq"));
    EVENT_STEP(str(&b->dependCond, "dependCond"));
    EVENT_STEP(str(&b->preExecCmd, "preExecCmd"));
    EVENT_STEP(fixed(b->fromHost, sizeof b->fromHost, 1, "fromHost"));
    EVENT_STEP(str(&b->cwd, "cwd"));
    EVENT_STEP(str(&b->inFile, "inFile"));
    EVENT_STEP(str(&b->outFile, "outFile"));
    EVENT_STEP(str(&b->errFile, "errFile"));
    EVENT_STEP(str(&b->jobFile, "jobFile"));
    EVENT_STEP(names(&b->numAskedHosts, &b->askedHosts, ": numAskedHosts", "askedHosts"));
    EVENT_STEP(names(&b->numExHosts, &b->execHosts, ": numExHosts", "execHosts"));
    {
        int n = b->numExHosts;
        EVENT_STEP(uncompressHostListV_(&n, &b->execHosts, c.ctx->version));
        b->numExHosts = n;
    }
    {
        size_t took = eventScanPair_(c, &b->jStatus, &b->hostFactor, "jStatus hostFactor");
        if (took == 0) return kBad;
        c.advance(took + 1);
    }
    b->endTime = eventTime;
    EVENT_STEP(str(&b->jobName, "jobName"));
    EVENT_STEP(str(&b->command, "command"));
    EVENT_STEP(rusage());
    if (atLeast(2.2)) {
        EVENT_STEP(str(&b->mailUser, "mailUser"));
        EVENT_STEP(str(&b->projectName, "projectName"));
        EVENT_STEP(num(&b->exitStatus, ": exitStatus"));
    } else {
        EVENT_STEP(eventEmptyText_(&b->mailUser));
        EVENT_STEP(eventEmptyText_(&b->projectName));
    }
    if (atLeast(3.0)) {
        EVENT_STEP(num(&b->maxNumProcessors, ": maxNumProcessors"));
        EVENT_STEP(str(&b->loginShell, "loginShell"));
        EVENT_STEP(str(&b->timeEvent, "timeEvent"));
        EVENT_STEP(num(&b->idx, ": idx"));
        int32_t *g[] = {&b->maxRMem, &b->maxRSwap};
        if (!eventReadInts_(&c, g, 2, "maxRMem maxRSwap")) return kBad;
    } else {
        b->maxNumProcessors = b->numProcessors;
        EVENT_STEP(eventEmptyText_(&b->loginShell));
        EVENT_STEP(eventEmptyText_(&b->timeEvent));
    }
    if (atLeast(4.0)) {
        EVENT_STEP(str(&b->inFileSpool, "inFileSpool"));
        EVENT_STEP(str(&b->commandSpool, "commandSpool"));
    } else {
        EVENT_STEP(eventEmptyText_(&b->inFileSpool));
        EVENT_STEP(eventEmptyText_(&b->commandSpool));
    }
    EVENT_STEP(atLeast(5.0) ? str(&b->rsvId, "rsvId") : eventEmptyText_(&b->rsvId));
    EVENT_STEP(atLeast(6.0) ? str(&b->sla, "sla") : eventEmptyText_(&b->sla));
    if (atLeast(6.0)) EVENT_STEP(num(&b->exceptMask, ": exceptMask"));
    if (atLeast(6.0)) {
        EVENT_STEP(str(&b->additionalInfo, "additionalInfo"));
        EVENT_STEP(num(&b->exitInfo, ": exitInfo"));
    } else {
        EVENT_STEP(eventEmptyText_(&b->additionalInfo));
    }
    b->warningTimePeriod = -1;
    if (atLeast(6.0)) {
        EVENT_STEP(str(&b->warningAction, "warningAction"));
        EVENT_STEP(num(&b->warningTimePeriod, ": warningTimePeriod"));
    } else {
        EVENT_STEP(eventEmptyText_(&b->warningAction));
    }
    EVENT_STEP(atLeast(6.0) ? str(&b->chargedSAAP, "chargedSAAP") : eventEmptyText_(&b->chargedSAAP));
    EVENT_STEP(atLeast(6.0) ? str(&b->licenseProject, "licenseProject")
                            : eventEmptyText_(&b->licenseProject));
    return atLeast(7.0) ? str(&b->app, "app") : eventEmptyText_(&b->app);
}

int Reader::taskPart(taskFinishLog *t) {
    if (!atLeast(7.0)) return 0;
    int32_t *g1[] = {&t->taskId, &t->taskIdx};
    if (!eventReadInts_(&c, g1, 2, "taskId taskIdx")) return kBad;
    EVENT_STEP(str(&t->taskName, "taskName"));
    int32_t *g2[] = {&t->taskOptions, &t->taskExitReason};
    return eventReadInts_(&c, g2, 2, "taskOptions taskExitReason") ? 0 : kBad;
}

}  // namespace

int readTaskFinishCtx_(const char *text, const char *end, taskFinishLog *body, time_t eventTime,
                       eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, &body->jobLog};
    EVENT_STEP(r.jobPart(eventTime));
    return r.taskPart(body);
}

int readTaskFinish(const char *text, taskFinishLog *body, time_t eventTime) {
    return eventReadWithModuleCtx_(
        text, body, [eventTime](const char *t, const char *e, taskFinishLog *b, eventParseCtx *ctx) {
            return readTaskFinishCtx_(t, e, b, eventTime, ctx);
        });
}

int writeTaskFinish(FILE *fp, const taskFinishLog *t) {
    if (fp == nullptr || t == nullptr) return kWriteFail;
    const jobFinishLog *b = &t->jobLog;
    EventWriter_ w{fp};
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
    int asked = b->askedHosts != nullptr && b->numAskedHosts > 0 ? b->numAskedHosts : 0;
    w.fmt(" %d", asked);
    for (int i = 0; i < asked; i++) w.q(b->askedHosts[i]);
    if (w.ok) w.put(writeHostList(fp, b->numExHosts, b->execHosts));
    w.fmt(" %d %3.1f", b->jStatus, static_cast<double>(b->hostFactor));
    w.q(b->jobName);
    w.q(b->command);
    if (w.ok) w.put(vqdRu2Str(fp, &b->vqdRusage));
    w.q(b->mailUser);
    w.q(b->projectName);
    w.fmt(" %d %d", b->exitStatus, b->maxNumProcessors);
    w.q(b->loginShell);
    w.q(b->timeEvent);
    w.fmt(" %d %d %d", b->idx, b->maxRMem, b->maxRSwap);
    w.q(b->inFileSpool);
    w.q(b->commandSpool);
    w.q(b->rsvId);  // in full: this record has no place for a long id
    w.q(b->sla);
    w.fmt(" %d", b->exceptMask);
    w.q(b->additionalInfo);
    w.fmt(" %d", b->exitInfo);
    w.q(b->warningAction);
    w.fmt(" %d", b->warningTimePeriod);
    w.q(b->chargedSAAP);
    w.q(b->licenseProject);
    w.q(b->app);
    w.fmt(" %d %d", t->taskId, t->taskIdx);
    w.q(t->taskName);
    w.fmt(" %d %d\n", t->taskOptions, t->taskExitReason);
    return w.ok ? 0 : kWriteFail;
}

void free_taskFinishLog(taskFinishLog *t) {
    if (t == nullptr) return;
    jobFinishLog &b = t->jobLog;
    free(b.srcCluster);
    free(b.dstCluster);
    b.srcCluster = b.dstCluster = nullptr;
    free_jobFinishLog(&b);
    free(t->taskName);
    t->taskName = nullptr;
}
