// Job submission record body; see batch/events/job_new.h.
#include "batch/events/job_new.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/conf/line_reader.h"
#include "base/runtime/units.h"
#include "batch/core/limit_util.h"
#include "batch/events/event_read_rules.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// Option bits that say a field is on the line.
constexpr uint32_t kTiosPort = 0x4000000;       // options: row 36
// This is the sign bit of the signed options word, so a record that has it shows a negative
// options number on the line.
constexpr uint32_t kLimitsInUnit = 0x80000000;  // options: limits not in kilobytes
// A second way to put the same tiosPort member on the line: kTiosPort places it before
// maxNumProcessors, this bit after options2 and idx. With both set it is written twice, and the
// later reading wins.
constexpr int32_t kTiosPort2 = 0x4;             // options2: row 45
constexpr int32_t kRsvId = 0x8000;
constexpr int32_t kJobGroup = 0x40000;
constexpr int32_t kSla = 0x80000;
constexpr int32_t kExtsched = 0x100000;
constexpr int32_t kWarnAction = 0x4000;
constexpr int32_t kWarnTime = 0x2000;
constexpr int32_t kLicense = 0x200000;
constexpr int32_t kAskedClusters = 0x80;  // options4

// Declared ahead because Reader::transfers() calls it; the definition follows read().
int digitsThen(const char *p, const char *end, int *value, int *length);

// Whether the size limits travel in kilobytes (divided on reading,
// multiplied on writing): no unit configured and the record says nothing.
bool limitsInKb(int32_t options) {
    // Both 0 and -1 count as no unit set. The cast keeps the test of the top bit in unsigned
    // arithmetic.
    return (unifiedUnit == 0 || unifiedUnit == -1) && (static_cast<uint32_t>(options) & kLimitsInUnit) == 0;
}

// Fills a jobNewLog from one line of text, with position, version tests and check mode coming from
// the base. Steps return 0 or an error code, which EVENT_STEP passes up, so the first bad field
// ends the reading.
struct Reader : EventBodyReader_ {
    jobNewLog *b;

    [[gnu::always_inline]] int str(char **field, const char *name) { return dup(field, name); }

    int limits() {
        // Stops one short of JOBNEW_NLIMITS; the thread limit is read on its own in read(), from
        // version 6.0 on.
        for (int i = 0; i < JOBNEW_NLIMITS - 1; i++) {
            size_t took = eventScanInt_(c.pos, c.end, &b->rLimits[i]);
            if (took == 0) {
                eventAppendErr_(c.ctx, "%s offset[%d:%d]: rlimits[%d]", "", c.column(), 1, i);
                return kBad;
            }
            // Steps over the number and the one blank after it. Standing at "-1 500", took is 2
            // and the position moves by 3, to the 5.
            c.advance(took + 1);
        }
        return 0;
    }

    int hostFactorUmask() {
        // The two values are scanned as one unit: a length of 0 means the pair did not parse, and
        // nothing is consumed then.
        size_t took = pair(&b->hostFactor, &b->umask, "hostFactor umask");
        if (took == 0) return kBad;
        c.advance(took + 1);
        return 0;
    }

    int transfers() {
        EVENT_STEP(num(&b->nxf, " nxf"));
        // Each entry holds two quoted names and a number.
        EVENT_STEP(entries(&b->nxf, &b->xf, " nxf"));
        for (int32_t i = 0; i < b->nxf; i++) {
            xFile unkept{};
            // In check mode the entry goes into a scratch object that is dropped after each round,
            // so b->xf is not written to while the text is still parsed in full.
            xFile &x = check ? unkept : b->xf[i];
            EVENT_STEP(str(&x.subFn, "xf[i].subFn"));
            EVENT_STEP(str(&x.execFn, "xf[i].execFn"));
            int value = 0, length = 0;
            // digitsThen() also fails when the text ends right after the digits, so the last
            // entry's number must be followed by something, as it is in a whole record.
            if (digitsThen(c.pos, c.end, &value, &length) != 0) {
                eventAppendErr_(c.ctx, "%s offset[%d:%d] xf[%d].options", "", c.column(), 1, i);
                return kBad;
            }
            x.options = value;
            // length takes in the leading blanks, and the extra 1 steps over the separator. At `
            // 12 "a"` it is 3, so the position moves by 4, to the opening quote.
            c.advance(static_cast<size_t>(length) + 1);
        }
        return 0;
    }

    // options2 and idx are read where they stand without moving on (but for
    // the second tiosPort): the next field is a quoted string, whose search
    // for its opening quote passes over them (and over the second tiosPort).
    int options2Idx() {
        size_t took = eventScanPair_(c, &b->options2, &b->idx, "options2 idx");
        if (took == 0) return kBad;
        // options2 has to be scanned first, since its own bit says whether the port follows.
        if (atLeast(3.1) && (b->options2 & kTiosPort2)) {
            // The position moves to the end of options2 and idx, not past
            // the blank after them; tiosPort is read where it stands.
            c.pos += took;
            if (c.pos < c.end && eventScanInt_(c.pos, c.end, &b->tiosPort) == 0) {
                eventAppendErr_(c.ctx, "%s offset[%d:%d] tiosPort", "", c.column(), 1);
                return kBad;
            }
        }
        return 0;
    }

    int read();
};

// The steps follow the order of fields on the line, and that order is the only thing that
// identifies a field. Version tests guard what older records lack, and most of those fields get a
// default so that later code sees the same body for old and new records.
int Reader::read() {
    // The group reader takes int32_t pointers, so the three times are read into t and then
    // assigned to the members.
    int32_t t[3];
    int32_t *g[] = {&b->jobId, &b->userId, &b->options,  &b->numProcessors, &t[0],
                    &t[1],     &t[2],      &b->sigValue, &b->chkpntPeriod,  &b->restartPid};
    if (!eventReadNums_(&c, g, 10,
                        ": First 10 fields: jobId userId options numProcessors subTime beginTime termTime "
                        "sigValue chkpntPeriod restartPid"))
        return kBad;
    b->subTime = t[0];
    b->beginTime = t[1];
    b->termTime = t[2];
    // userName, hostSpec, queue and fromHost are arrays inside the body, bounded by their sizeof.
    // They are not allocated, which is why jobNewStrings_() does not list them.
    EVENT_STEP(fixedText(b->userName, sizeof b->userName, 1, "userName"));
    EVENT_STEP(limits());
    EVENT_STEP(fixedText(b->hostSpec, sizeof b->hostSpec, 0, "hostSpec"));
    EVENT_STEP(hostFactorUmask());
    EVENT_STEP(fixedText(b->queue, sizeof b->queue, 1, "queue"));
    EVENT_STEP(str(&b->resReq, "resReq"));
    EVENT_STEP(fixedText(b->fromHost, sizeof b->fromHost, 1, "fromHost"));
    EVENT_STEP(str(&b->cwd, "cwd"));
    EVENT_STEP(str(&b->chkpntDir, "chkpntDir"));
    EVENT_STEP(str(&b->inFile, "inFile"));
    EVENT_STEP(str(&b->outFile, "outFile"));
    EVENT_STEP(str(&b->errFile, "errFile"));
    EVENT_STEP(str(&b->subHomeDir, "subHomeDir"));
    EVENT_STEP(str(&b->jobFile, "jobFile"));
    // The count has to be in the body before names() can size the array from it.
    EVENT_STEP(num(&b->numAskedHosts, " numAskedHosts"));
    EVENT_STEP(names(&b->numAskedHosts, &b->askedHosts, "askedHosts"));
    EVENT_STEP(str(&b->dependCond, "dependCond"));
    EVENT_STEP(str(&b->preExecCmd, "preExecCmd"));
    EVENT_STEP(str(&b->jobName, "jobName"));
    EVENT_STEP(str(&b->command, "command"));
    EVENT_STEP(transfers());
    EVENT_STEP(strIf(atLeast(2.2), &b->mailUser, "mailUser"));
    EVENT_STEP(strIf(atLeast(2.2), &b->projectName, "projectName"));
    if (atLeast(3.0)) {
        if (static_cast<uint32_t>(b->options) & kTiosPort) EVENT_STEP(num(&b->tiosPort, ": tiosPort"));
        EVENT_STEP(num(&b->maxNumProcessors, ": maxNumProcessors"));
    } else {
        // A record older than 3.0 has no separate maximum, so the requested processor count serves
        // as both.
        b->tiosPort = 0;
        b->maxNumProcessors = b->numProcessors;
    }
    EVENT_STEP(strIf(atLeast(3.0), &b->schedHostType, "schedHostType"));
    EVENT_STEP(strIf(atLeast(3.0), &b->loginShell, "loginShell"));
    // after() leaves out 3.0 itself: a 3.0 record ends its string fields with loginShell, and
    // these three start with the next version.
    EVENT_STEP(strIf(after(3.0), &b->timeEvent, "timeEvent"));
    EVENT_STEP(strIf(after(3.0), &b->userGroup, "userGroup"));
    EVENT_STEP(strIf(after(3.0), &b->exceptList, "exceptList"));
    if (after(3.0))
        EVENT_STEP(options2Idx());
    else
        b->idx = 0;
    // Needs options from the first group and the limits read above. The thread limit is read only
    // later, so the value taken from the line does not pass through this conversion.
    if (limitsInKb(b->options)) convertRLimit(b->rLimits, 1);
    EVENT_STEP(strIf(atLeast(4.0), &b->inFileSpool, "inFileSpool"));
    EVENT_STEP(strIf(atLeast(4.0), &b->commandSpool, "commandSpool"));
    EVENT_STEP(strIf(atLeast(4.0), &b->jobSpoolDir, "jobSpoolDir"));
    // Stored before the version test, so -1 is what a record older than 4.0 reports.
    b->userPriority = -1;
    if (atLeast(4.0)) EVENT_STEP(num(&b->userPriority, " userPriority"));
    EVENT_STEP(strIf(atLeast(5.0) && (b->options2 & kRsvId), &b->rsvId, "rsvId"));
    const bool v6 = atLeast(6.0);
    EVENT_STEP(strIf(v6 && (b->options2 & kJobGroup), &b->jobGroup, "jobGroup"));
    EVENT_STEP(strIf(v6 && (b->options2 & kSla), &b->sla, "sla"));
    // Set here for records older than 6.0, which do not carry this limit; the loop in limits()
    // left the slot alone.
    b->rLimits[JOBNEW_LIMIT_THREAD] = -1;
    if (v6) EVENT_STEP(num(&b->rLimits[JOBNEW_LIMIT_THREAD], " rLimits[VQD_RLIMIT_THREAD]"));
    EVENT_STEP(strIf(v6 && (b->options2 & kExtsched), &b->extsched, "extsched"));
    EVENT_STEP(strIf(v6 && (b->options2 & kWarnAction), &b->warningAction, "warningAction"));
    b->warningTimePeriod = -1;
    if (v6 && (b->options2 & kWarnTime)) EVENT_STEP(num(&b->warningTimePeriod, ": warningTimePeriod"));
    b->SLArunLimit = -1;
    if (v6) EVENT_STEP(num(&b->SLArunLimit, ": SLArunLimit"));
    EVENT_STEP(strIf((b->options2 & kLicense) != 0, &b->licenseProject, "licenseProject"));
    b->options3 = 0;
    if (atLeast(7.0)) EVENT_STEP(num(&b->options3, " options3"));
    EVENT_STEP(strIf(atLeast(7.0), &b->app, "app"));
    EVENT_STEP(strIf(atLeast(7.02), &b->postExecCmd, "postExecCmd"));
    b->runtimeEstimation = -1;
    if (atLeast(7.02)) EVENT_STEP(num(&b->runtimeEstimation, " runtimeEstimation"));
    EVENT_STEP(strIf(atLeast(7.03), &b->requeueEValues, "requeueEValues"));
    // These two defaults differ: 0 for the period and -1 for the threshold. They stand together
    // because both fields arrived in 7.03.
    b->initChkpntPeriod = 0;
    b->migThreshold = -1;
    if (atLeast(7.03)) {
        EVENT_STEP(num(&b->initChkpntPeriod, " initChkpntPeriod"));
        EVENT_STEP(num(&b->migThreshold, " migThreshold"));
    }
    EVENT_STEP(strIf(atLeast(7.04), &b->notifyCmd, "notifyCmd"));
    EVENT_STEP(strIf(atLeast(7.06), &b->jobDescription, "jobDescription"));
    if (atLeast(7.06)) EVENT_STEP(submitExt(&b->submitExt));
    // Version 8.3 wrote no options4.
    b->options4 = 0;
    // The inner test is true for 8.3 alone. 8.02 fails atLeast(8.3) and is read; 8.3 passes it but
    // is not after 8.3, so it is skipped; 9.1 is after 8.3 and is read again.
    if (atLeast(8.02) && !(atLeast(8.3) && !after(8.3))) EVENT_STEP(num(&b->options4, " options4"));
    // options4 is 0 when the record has none, so this test needs no version check of its own.
    if (b->options4 & kAskedClusters) {
        EVENT_STEP(num(&b->numAskedClusters, " numAskedClusters"));
        EVENT_STEP(names(&b->numAskedClusters, &b->askedClusters, "askedClusters"));
    }
    if (atLeast(9.1)) {
        EVENT_STEP(str(&b->srcCluster, "srcCluster"));
        EVENT_STEP(num64(&b->srcJobId, " srcJobId"));
        EVENT_STEP(str(&b->dstCluster, "dstCluster"));
        EVENT_STEP(num64(&b->dstJobId, " dstJobId"));
        EVENT_STEP(str(&b->flow_id, "flow_id"));
        EVENT_STEP(str(&b->subcwd, "subcwd"));
        EVENT_STEP(str(&b->outdir, "outdir"));
        EVENT_STEP(str(&b->vcTmpls, "vcTmpls"));
        EVENT_STEP(str(&b->vcVmActions, "vcVmActions"));
    } else {
        // subcwd is left out of this list because it takes the value of cwd below instead of an
        // empty string.
        for (char **s :
             {&b->srcCluster, &b->dstCluster, &b->flow_id, &b->outdir, &b->vcTmpls, &b->vcVmActions})
            EVENT_STEP(empty(s));
        if (!check) {
            // An older record does not tell the two directories apart, so cwd is copied. The
            // previous string is freed first because the body owns it, and in check mode nothing
            // is allocated.
            free(b->subcwd);
            if ((b->subcwd = strdup(b->cwd != nullptr ? b->cwd : "")) == nullptr) return kNoMem;
        }
        b->srcJobId = b->dstJobId = 0;
    }
    if (atLeast(9.11)) {
        int32_t *n[] = {&b->network.options, &b->network.instance, &b->network.protocolCount};
        if (!eventReadNums_(&c, n, 3, " network options nInstance nProtocol")) return kBad;
        EVENT_STEP(str(&b->network.protocols, "protocols"));
    } else {
        b->network.options = b->network.instance = b->network.protocolCount = 0;
    }
    return 0;
}

// stripDigit4JobNew over the text from p to end.
int digitsThen(const char *p, const char *end, int *value, int *length) {
    // s measures how far the blanks and digits reach, while p stays at the start so that the
    // number can be scanned from there.
    const char *s = p;
    while (s < end && *s == ' ') s++;
    // Nothing but blanks up to the end is a failure, and *value and *length are not set.
    if (s == end) return -1;
    while (s < end && *s != '"' && isdigit(static_cast<unsigned char>(*s))) s++;
    // The digits must be followed by another character. "12" on its own fails, while "12 " gives
    // value 12 and length 2.
    if (s == end) return -1;
    int32_t v = 0;
    if (eventScanInt_(p, end, &v) == 0) v = 0;  // as atoi: no digits read as 0
    *value = v;
    *length = static_cast<int>(s - p);
    return 0;
}

// Writes a string after removing its newlines (in the body itself).
void qNoNewLine(EventWriter_ &w, char *s) {
    // The caller's string is changed, not a copy. A newline left in it would split the record over
    // two lines.
    if (s != nullptr) subNewLine_(s);
    w.q(s);
}

// The count is left as it was. The loop tests the array first, so a later call with the array
// already null frees nothing.
void freeNames(int32_t *count, char ***arr) {
    for (int32_t i = 0; *arr != nullptr && i < *count; i++) free((*arr)[i]);
    free(*arr);
    *arr = nullptr;
}

}  // namespace

int stripDigit4JobNew(const char *text, int *value, int *length) {
    if (text == nullptr || value == nullptr || length == nullptr) return -1;
    // The terminating null serves as the end, so a string that stops right after its digits
    // returns -1.
    return digitsThen(text, text + strlen(text), value, length);
}

int readJobNewCtx_(const char *text, const char *end, jobNewLog *body, eventParseCtx *ctx) {
    // Sets the origin for error columns when the caller gave none; an origin set earlier, such as
    // the start of the whole line, is kept.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, body};
    // Check mode must be set before read() starts, because transfers() and the subcwd fallback
    // look at it.
    r.check = ctx->checkOnly != 0;
    return r.read();
}

int readJobNew(const char *text, jobNewLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobNewCtx_);
}

// Writes the newest layout in the order read() expects, with option bits but no version tests.
// Strings cleaned of newlines are changed in the body itself, which is why the body is not const.
int writeJobNew(FILE *fp, jobNewLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d %d %d %d %d %d", b->jobId, b->userId, b->options, b->numProcessors,
          static_cast<int>(b->subTime), static_cast<int>(b->beginTime), static_cast<int>(b->termTime),
          b->sigValue, b->chkpntPeriod, b->restartPid);
    w.q(b->userName);
    // The conversion for the line is done on this copy, so the body's own limits stay as they are
    // and a second write gives the same numbers.
    int limits[JOBNEW_NLIMITS];
    memcpy(limits, b->rLimits, sizeof limits);
    if (limitsInKb(b->options)) convertRLimit(limits, 0);
    for (int i = 0; i < JOBNEW_NLIMITS - 1; i++) w.fmt(" %d", limits[i]);
    w.q(b->hostSpec);
    // hostFactor is rounded to two decimals in a field at least six wide: 1.5 becomes "  1.50",
    // and finer digits are lost when the record is read back.
    w.fmt(" %6.2f %d", static_cast<double>(b->hostFactor), b->umask);
    w.q(b->queue);
    qNoNewLine(w, b->resReq);
    w.q(b->fromHost);
    for (const char *s : {b->cwd, b->chkpntDir, b->inFile, b->outFile, b->errFile, b->subHomeDir, b->jobFile})
        w.q(s);
    w.fmt(" %d", b->numAskedHosts);
    for (int i = 0; b->askedHosts != nullptr && i < b->numAskedHosts; i++) w.q(b->askedHosts[i]);
    qNoNewLine(w, b->dependCond);
    qNoNewLine(w, b->preExecCmd);
    w.q(b->jobName);
    qNoNewLine(w, b->command);
    w.fmt(" %d", b->nxf);
    for (int i = 0; b->xf != nullptr && i < b->nxf; i++) {
        w.q(b->xf[i].subFn);
        w.q(b->xf[i].execFn);
        w.fmt(" %d", b->xf[i].options);
    }
    qNoNewLine(w, b->mailUser);
    w.q(b->projectName);
    // The test must match the one in read(), which looks for tiosPort here under the same bit.
    if (static_cast<uint32_t>(b->options) & kTiosPort) w.fmt(" %d", b->tiosPort);
    w.fmt(" %d", b->maxNumProcessors);
    w.q(b->schedHostType);
    w.q(b->loginShell);
    qNoNewLine(w, b->timeEvent);
    w.q(b->userGroup);
    w.q(b->exceptList);
    w.fmt(" %d %d", b->options2, b->idx);
    // The reader does not step past this number. Its search for the opening quote of inFileSpool
    // does that, so a quoted string has to come next.
    if (b->options2 & kTiosPort2) w.fmt(" %d", b->tiosPort);
    w.q(b->inFileSpool);
    w.q(b->commandSpool);
    w.q(b->jobSpoolDir);
    w.fmt(" %d", b->userPriority);
    if (b->options2 & kRsvId) w.q(b->rsvId);
    if (b->options2 & kJobGroup) w.q(b->jobGroup);
    if (b->options2 & kSla) w.q(b->sla);
    w.fmt(" %d", limits[JOBNEW_LIMIT_THREAD]);
    if (b->options2 & kExtsched) w.q(b->extsched);
    if (b->options2 & kWarnAction) w.q(b->warningAction);
    if (b->options2 & kWarnTime) w.fmt(" %d", b->warningTimePeriod);
    w.fmt(" %d", b->SLArunLimit);
    if (b->options2 & kLicense) w.q(b->licenseProject);
    w.fmt(" %d", b->options3);
    w.q(b->app);
    qNoNewLine(w, b->postExecCmd);
    w.fmt(" %d", b->runtimeEstimation);
    qNoNewLine(w, b->requeueEValues);
    w.fmt(" %d %d", b->initChkpntPeriod, b->migThreshold);
    w.q(b->notifyCmd);
    w.q(b->jobDescription);
    eventWriteSubmitExt_(w, b->submitExt);
    w.fmt(" %d", b->options4);
    // Written even when options4 lacks kAskedClusters. The reader then does not ask for the count,
    // and a 0 here is passed over in the search for the opening quote of srcCluster.
    w.fmt(" %d", b->numAskedClusters);
    for (int i = 0; b->askedClusters != nullptr && i < b->numAskedClusters; i++) w.q(b->askedClusters[i]);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld", static_cast<long long>(b->dstJobId));
    qNoNewLine(w, b->flow_id);
    for (const char *s : {b->subcwd, b->outdir, b->vcTmpls, b->vcVmActions}) w.q(s);
    w.fmt(" %d %d %d", b->network.options, b->network.instance, b->network.protocolCount);
    qNoNewLine(w, b->network.protocols);
    w.fmt("\n");
    // Failures are gathered in w.ok and reported once, so an error may leave part of the line in
    // the file.
    return w.ok ? 0 : kWriteFail;
}

// Frees what the body owns but not the body itself. Entry names have to go before the xf array
// that holds them, and freed pointers become null, so a repeated call has nothing left to free.
void free_jobNewLog(jobNewLog *b) {
    if (b == nullptr) return;
    freeNames(&b->numAskedHosts, &b->askedHosts);
    freeNames(&b->numAskedClusters, &b->askedClusters);
    for (int32_t i = 0; b->xf != nullptr && i < b->nxf; i++) {
        free(b->xf[i].subFn);
        free(b->xf[i].execFn);
    }
    free(b->xf);
    b->xf = nullptr;
    for (char **s : jobNewStrings_(b)) {
        free(*s);
        *s = nullptr;
    }
    freeSubmitExt(&b->submitExt);
}

// free_jobNewLog() relies on this list, so an owned string missing here would leak. The array size
// must match the entries: one set too large leaves a null element that the loop would dereference.
std::array<char **, 41> jobNewStrings_(jobNewLog *b) {
    return {&b->resReq,           &b->cwd,         &b->chkpntDir,      &b->inFile,        &b->outFile,
            &b->errFile,          &b->inFileSpool, &b->commandSpool,   &b->jobSpoolDir,   &b->subHomeDir,
            &b->jobFile,          &b->dependCond,  &b->timeEvent,      &b->jobName,       &b->command,
            &b->preExecCmd,       &b->mailUser,    &b->projectName,    &b->schedHostType, &b->loginShell,
            &b->userGroup,        &b->exceptList,  &b->rsvId,          &b->jobGroup,      &b->extsched,
            &b->warningAction,    &b->sla,         &b->licenseProject, &b->app,           &b->postExecCmd,
            &b->requeueEValues,   &b->notifyCmd,   &b->jobDescription, &b->srcCluster,    &b->dstCluster,
            &b->flow_id,          &b->subcwd,      &b->outdir,         &b->vcTmpls,       &b->vcVmActions,
            &b->network.protocols};
}
