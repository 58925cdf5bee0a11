// TASK_FINISH record body; see batch/events/task_finish.h.
//
// The job part is the JOB_FINISH body up to `app`, read and written by
// job_finish.cpp; the task fields follow it.
#include "batch/events/task_finish.h"

#include <cstdlib>

#include "batch/events/event_read_rules.h"

namespace {

// Reads, writes and releases the body of a finished task's record. The job part is delegated to
// the job finish routines, and the task fields follow on the same cursor or writer, so the job
// part must come first in both directions.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

struct Reader : EventBodyReader_ {
    int taskPart(taskFinishLog *t);
};

int Reader::taskPart(taskFinishLog *t) {
    // An older record ends with the job part, which is not an error: the task fields keep the
    // zeros of the zero-filled body.
    if (!atLeast(7.0)) return 0;
    int32_t *g1[] = {&t->taskId, &t->taskIdx};
    if (!eventReadInts_(&c, g1, 2, "taskId taskIdx")) return kBad;
    EVENT_STEP(dup(&t->taskName, "taskName"));
    int32_t *g2[] = {&t->taskOptions, &t->taskExitReason};
    return eventReadInts_(&c, g2, 2, "taskOptions taskExitReason") ? 0 : kBad;
}

}  // namespace

int readTaskFinishCtx_(const char *text, const char *end, taskFinishLog *body, time_t eventTime,
                       eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    // The head moves r.c itself, so taskPart continues exactly where the job part stopped.
    EVENT_STEP(readJobFinishHead_(&r.c, &body->jobLog, eventTime));
    return r.taskPart(body);
}

int readTaskFinish(const char *text, taskFinishLog *body, time_t eventTime) {
    // The helper's callback has no parameter for the event time, so the lambda captures it.
    return eventReadWithModuleCtx_(
        text, body, [eventTime](const char *t, const char *e, taskFinishLog *b, eventParseCtx *ctx) {
            return readTaskFinishCtx_(t, e, b, eventTime, ctx);
        });
}

int writeTaskFinish(FILE *fp, const taskFinishLog *t) {
    if (fp == nullptr || t == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    writeJobFinishHead_(w, &t->jobLog, true);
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
    // Cleared so that no later release through this body meets the freed names again.
    b.srcCluster = b.dstCluster = nullptr;
    free_jobFinishLog(&b);
    free(t->taskName);
    t->taskName = nullptr;
}
