// Job start record body; see batch/events/job_start.h.
#include "batch/events/job_start.h"

#include <syslog.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

// Reads, writes and frees the job start body. The reader takes six leading numbers and the
// execution hosts, then walks through the fields that later record versions added, in the order
// they stand on the line; each test decides whether the cursor moves, so neither order nor limits
// can be changed alone. readJobStartCtx_ and readJobStartAt_ share this walk, the second also
// reporting how far it got. The writer emits the newest layout in the same order.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// Carries the target body along with the cursor, so that the steps need no further arguments.
struct Reader : EventBodyReader_ {
    jobStartLog *b;

    // Scans by hand because the fifth of the six numbers is a float, which splits the integer
    // group. The cursor stays at the start of the group until all six are read.
    int head() {
        int32_t *g[] = {&b->jobId, &b->jStatus, &b->jobPid, &b->jobPGid};
        const char *p = c.pos;
        int got = 0;
#pragma GCC unroll 4
        for (int32_t *v : g) {
            size_t took = eventScanInt_(p, c.end, v);
            if (took == 0) break;
            p += took;
            got++;
        }
        if (got == 4) {
            // When only checking, the number is measured for its length but not stored, so
            // hostFactor keeps its old value.
            size_t took = check ? eventJudgeFloat_(p, c.end) : eventScanFloat_(p, c.end, &b->hostFactor);
            if (took != 0) {
                p += took;
                got++;
                if ((took = eventScanInt_(p, c.end, &b->numExHosts)) != 0) {
                    p += took;
                    got++;
                }
            }
        }
        // got + 1 is the position of the field that failed: in "12 4 900 900 x 1" four numbers
        // convert and field 5 is reported.
        if (got < 6) {
            eventAppendErr_(
                c.ctx, "%s offset[%d:%d]: First 6 fields: jobId jStatus jobPid jobPGid hostFactor numExHosts",
                "", c.column(), got + 1);
            return kBad;
        }
        // The extra 1 steps over the blank after the last number.
        c.advance(static_cast<size_t>(p - c.pos) + 1);
        return 0;
    }

    int hosts() {
        if (b->numExHosts == 0) {
            char id[32];
            snprintf(id, sizeof id, "%d", b->jobId);
            vq_syslog(
                LOG_ERR,
                _i18n_msg_get(vq_catd, 13, 5502, "%s: The number of execution hosts is zero for job <%s>"),
                "readJobStart", id);
            return kBad;
        }
        // Set to 0 so that the free function is not given a negative count.
        if (b->numExHosts < 0) {
            b->numExHosts = 0;
            return kNoMem;
        }
        return hostList(&b->numExHosts, &b->execHosts, "execHosts");
    }

    [[gnu::always_inline]] int read() {
        // The version tests against the version read once (the texts
        // written below could be it as far as the compiler knows).
        const float v = c.ctx->version;
        // These two hide the base reader's tests of the same names and use the version held in v.
        const auto atLeast = [v](EventAtLeast_ x) { return x.holds(v); };
        const auto after = [v](EventAfter_ x) { return x.holds(v); };
        EVENT_STEP(head());
        EVENT_STEP(hosts());
        const bool v22 = atLeast(2.2);
        // strIf is called whatever the version, because the string has to be present after a read
        // even if the line lacks it. Numbers skipped by a test keep the value the caller's
        // zero-filled body had.
        EVENT_STEP(strIf(v22, &b->queuePreCmd, "queuePreCmd"));
        EVENT_STEP(strIf(v22, &b->queuePostCmd, "queuePostCmd"));
        if (atLeast(3.0)) EVENT_STEP(num(&b->jFlags, ": jFlags"));
        // Strictly later than 3.0, so a 3.0 record has jFlags but neither userGroup nor idx.
        const bool after30 = after(3.0);
        EVENT_STEP(strIf(after30, &b->userGroup, "userGroup"));
        if (after30) EVENT_STEP(num(&b->idx, ": idx"));
        EVENT_STEP(strIf(atLeast(6.0), &b->additionalInfo, "additionalInfo"));
        // Older records keep INT_MAX here, not 0.
        b->duration4PreemptBackfill = INT_MAX;
        if (after(6.1)) EVENT_STEP(num(&b->duration4PreemptBackfill, ": duration4PreemptBackfill"));
        if (after(7.03)) EVENT_STEP(num(&b->jFlags2, ": jFlags2"));
        const bool v91 = atLeast(9.1);
        EVENT_STEP(strIf(v91, &b->effectiveResReq, "effectiveResReq"));
        EVENT_STEP(strIf(v91, &b->srcCluster, "srcCluster"));
        if (v91) EVENT_STEP(num64(&b->srcJobId, " srcJobId"));
        EVENT_STEP(strIf(v91, &b->dstCluster, "dstCluster"));
        if (v91) EVENT_STEP(num64(&b->dstJobId, " dstJobId"));
        b->nextStatusNo = -1;
        if (atLeast(9.11)) {
            EVENT_STEP(networks(&b->num_network, &b->networks));
            EVENT_STEP(affinity(&b->affinity));
            EVENT_STEP(num(&b->nextStatusNo, " nextStatusNo"));
        }
        return 0;
    }
};

}  // namespace

int readJobStartCtx_(const char *text, const char *end, jobStartLog *body, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, body};
    // In check mode the body is not a complete result; hostFactor, for one, is not stored.
    r.check = ctx->checkOnly != 0;
    return r.read();
}

// Leaves check alone even if the context asks for checking only. The length is stored on failure
// too, counted from text to where the cursor stopped.
int readJobStartAt_(const char *text, const char *end, jobStartLog *body, eventParseCtx *ctx, size_t *took) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, body};
    int rc = r.read();
    *took = static_cast<size_t>(r.c.pos - text);
    return rc;
}

int readJobStart(const char *text, jobStartLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobStartCtx_);
}

int writeJobStartBody(FILE *fp, const jobStartLog *b, int lineEnd) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The factor is rounded to one decimal: 12.34 is written as 12.3 and reads back as that.
    w.fmt(" %d %d %d %d %3.1f", b->jobId, b->jStatus, b->jobPid, b->jobPGid,
          static_cast<double>(b->hostFactor));
    if (w.ok) w.put(writeHostList(fp, b->numExHosts, b->execHosts));
    w.q(b->queuePreCmd);
    w.q(b->queuePostCmd);
    w.fmt(" %d", b->jFlags);
    w.q(b->userGroup);
    w.fmt(" %d", b->idx);
    w.q(b->additionalInfo);
    w.fmt(" %d %d", b->duration4PreemptBackfill, b->jFlags2);
    w.q(b->effectiveResReq);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld", static_cast<long long>(b->dstJobId));
    eventWriteNetworks_(w, b->num_network, b->networks);
    if (!eventWriteAffinity_(w, b->affinity)) return kWriteFail;
    w.fmt(" %d", b->nextStatusNo);
    // Without lineEnd the caller can go on writing on the same line.
    if (lineEnd) w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeJobStart(FILE *fp, const jobStartLog *body) { return writeJobStartBody(fp, body, 1); }

void free_jobStartLog(jobStartLog *b) {
    if (b == nullptr) return;
    if (b->execHosts != nullptr) {
        // Needs the count as it was after the host expansion, so numExHosts must not be changed
        // between read and free.
        freeHostList(b->numExHosts, b->execHosts);
        b->execHosts = nullptr;
    }
    // Mostly taken back already by a sequential reader: nothing to free.
    const auto release = [](char *&s) {
        if (s == nullptr) return;
        free(s);
        s = nullptr;
    };
    release(b->queuePreCmd);
    release(b->queuePostCmd);
    release(b->userGroup);
    release(b->additionalInfo);
    release(b->effectiveResReq);
    release(b->srcCluster);
    release(b->dstCluster);
    if (b->networks != nullptr) eventFreeNetworks_(&b->num_network, &b->networks);
    // Reset even when there was no array, so that no count is left without entries.
    b->num_network = 0;
    eventFreeAffinity_(&b->affinity);
}
