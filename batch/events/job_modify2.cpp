// Job modification record body; see batch/events/job_modify2.h.
#include "batch/events/job_modify2.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// The reader returns kBad when a group of numbers does not parse and kNoMem for a negative name
// count. The writer returns kWriteFail both for a null argument and for a failed write.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// Bits of the option words that put fields on the line.
enum : uint32_t {
    // These are tested in options. read() and writeJobModify2() must test the same bit at the same
    // place in the field order, since a field written but not expected, or expected but not
    // written, shifts what follows it.
    kJobName = 0x1,
    kQueue = 0x2,
    kHosts = 0x4,
    kIn = 0x8,
    kOut = 0x10,
    kErr = 0x20,
    kUserGroup = 0x200,
    kChkPeriod = 0x400,
    kChkDir = 0x800,
    kHostSpec = 0x10000,
    kDepend = 0x20000,
    kResReq = 0x40000,
    kXf = 0x80000,
    kPreExec = 0x100000,
    kLoginShell = 0x200000,
    kMailUser = 0x400000,
    kProject = 0x2000000,
    kExcept = 0x20000000,
    kTimeEvent = 0x40000000,
};
// Tested in options2. k2InSpool counts twice on both sides: it puts inFile on the line and, much
// further on, inFileSpool as well.
enum : uint32_t {
    k2Command = 0x2,
    k2InSpool = 0x80,
    k2CmdSpool = 0x100,
    k2Priority = 0x200,
    k2WarnTime = 0x2000,
    k2WarnAction = 0x4000,
    k2RsvId = 0x8000,
    k2JobGroup = 0x40000,
    k2Sla = 0x80000,
    k2Extsched = 0x100000,
    k2License = 0x200000,
};
// Tested in options3. read() sets that word to 0 for a record older than 7.0, so none of these
// fields is then looked for.
enum : uint32_t {
    k3App = 0x1,
    k3Sps = 0x4,
    k3PostExec = 0x10,
    k3Runtime = 0x80,
    k3Requeue = 0x200,
    k3InitChk = 0x400,
    k3MigThr = 0x800,
};
constexpr uint32_t k4Clusters = 0x80;

// The option words are signed in the record. The cast makes this a plain unsigned test, so a word
// whose top bit is set is handled like any other.
bool has(int32_t word, uint32_t bit) { return (static_cast<uint32_t>(word) & bit) != 0; }

// The base keeps the parse position and the version tests; this adds the body to fill. Steps
// return 0 or an error code, and EVENT_STEP passes a failure up at once. Whatever was stored by
// then stays in the body for free_jobModify2Log().
struct Reader : EventBodyReader_ {
    jobModify2Log *b;

    int str(char **field, const char *name) { return eventReadDup_(&c, field, name); }
    // With `on` false nothing is consumed and the field keeps what the body held before the call.
    // The caller must therefore hand in a body whose strings are null or owned, because the
    // release frees them all.
    int strOn(bool on, char **field, const char *name) { return on ? str(field, name) : 0; }
    // Read when `on`; else "" from version `from` on, unchanged before.
    int strSince(bool bit, EventAtLeast_ from, char **field, const char *name) {
        // With `from` at 6.0, a 5.0 record leaves the field alone even if its bit is set, while a
        // 6.0 record without the bit goes on to strIf.
        if (!atLeast(from)) return 0;
        return strIf(bit, field, name);
    }
    // A count and that many names, each under the one label.
    int names(int32_t *count, char ***arr, const char *countTail, const char *label) {
        EVENT_STEP(num(count, countTail));
        // The count is reset before leaving because the caller still releases the body, where the
        // count goes together with the array. A negative count is reported as kNoMem, not as kBad.
        if (*count < 0) {
            *count = 0;
            return kNoMem;
        }
        // The array is put in the body before the first name is read, and names go straight into
        // their slots. A failure at the third name thus leaves the first two owned by the body.
        EVENT_STEP(eventAllocEntries_(&c, count, arr, label));
        for (int32_t i = 0; i < *count; i++) EVENT_STEP(str(&(*arr)[i], label));
        return 0;
    }
    int transfers() {
        EVENT_STEP(num(&b->nxf, ": nxf"));
        // Unlike in names(), a negative count is no error here. It stays in the body as read, no
        // entries are looked for, and the writer puts the same number back.
        if (b->nxf <= 0) return 0;
        EVENT_STEP(eventAllocEntries_(&c, &b->nxf, &b->xf, ": xf[0].subFn"));
        for (int32_t i = 0; i < b->nxf; i++) {
            EVENT_STEP(str(&b->xf[i].subFn, "xf[i].subFn"));
            EVENT_STEP(str(&b->xf[i].execFn, "xf[i].execFn"));
            char tail[40];
            // The index goes into the label so that an error names the entry, as in ":
            // xf[2].options" for the third one. The largest index has 10 digits, which makes 24
            // characters and the terminator, well within 40.
            snprintf(tail, sizeof tail, ": xf[%d].options", i);
            EVENT_STEP(num(&b->xf[i].options, tail));
        }
        return 0;
    }
    int read();
};

// Fields carry no tags on the line, so the order of these steps is the format itself. The option
// words come early because they decide which later fields are present, and fields of newer
// versions are read under version tests. Where a number may be missing from an older record, its
// default is stored before the test.
int Reader::read() {
    EVENT_STEP(str(&b->jobIdStr, "jobIdStr"));
    int32_t *g[] = {&b->options, &b->options2, &b->delOptions, &b->userId};
    if (!eventReadInts_(&c, g, 4, "First 4 fields: options options2 delOptions userId")) return kBad;
    EVENT_STEP(str(&b->userName, "userName"));
    int32_t *g5[] = {&b->submitTime, &b->umask, &b->numProcessors, &b->beginTime,
                     &b->termTime,   &b->sigValue, &b->restartPid};
    if (!eventReadNums_(&c, g5, 7,
                        " Field[6-12]: submitTime umask numProcessors beginTime termTime sigValue restartPid"))
        return kBad;
    // These copies can be taken only after the first group of numbers has been read. options3 and
    // options4 stand further along the line and are picked up there.
    const int32_t o = b->options, o2 = b->options2;
    EVENT_STEP(strOn(has(o, kJobName), &b->jobName, "jobName"));
    EVENT_STEP(strOn(has(o, kQueue), &b->queue, "queue"));
    if (has(o, kHosts)) EVENT_STEP(names(&b->numAskedHosts, &b->askedHosts, " numAskedHosts", "askedHosts[i]"));
    EVENT_STEP(strOn(has(o, kResReq), &b->resReq, "resReq"));
    // Reads rLimits[0] to rLimits[10]. JOBMODIFY2_NLIMITS is 12, and the remaining slot,
    // VQD_RLIMIT_THREAD at 11, is read much later because older records lack it.
    for (int i = 0; i < JOBMODIFY2_NLIMITS - 1; i++) {
        char tail[32];
        snprintf(tail, sizeof tail, " rLimits[%d]", i);
        EVENT_STEP(num(&b->rLimits[i], tail));
    }
    EVENT_STEP(strOn(has(o, kHostSpec), &b->hostSpec, "hostSpec"));
    EVENT_STEP(strOn(has(o, kDepend), &b->dependCond, "dependCond"));
    EVENT_STEP(strOn(has(o, kTimeEvent), &b->timeEvent, "timeEvent"));
    EVENT_STEP(str(&b->subHomeDir, "subHomeDir"));
    // Either bit alone puts inFile on the line. Testing just kIn would leave the string of a
    // spooled input unread and misplace the fields after it.
    EVENT_STEP(strOn(has(o, kIn) || has(o2, k2InSpool), &b->inFile, "inFile"));
    EVENT_STEP(strOn(has(o, kOut), &b->outFile, "outFile"));
    EVENT_STEP(strOn(has(o, kErr), &b->errFile, "errFile"));
    EVENT_STEP(strOn(has(o2, k2Command), &b->command, "command"));
    if (has(o, kChkPeriod)) EVENT_STEP(num(&b->chkpntPeriod, ": chkpntPeriod"));
    EVENT_STEP(strOn(has(o, kChkDir), &b->chkpntDir, "chkpntDir"));
    if (has(o, kXf)) EVENT_STEP(transfers());
    EVENT_STEP(str(&b->jobFile, "jobFile"));
    EVENT_STEP(str(&b->fromHost, "fromHost"));
    EVENT_STEP(str(&b->cwd, "cwd"));
    EVENT_STEP(strOn(has(o, kPreExec), &b->preExecCmd, "preExecCmd"));
    EVENT_STEP(strOn(has(o, kMailUser), &b->mailUser, "mailUser"));
    EVENT_STEP(strOn(has(o, kProject), &b->projectName, "projectName"));
    int32_t *g30[] = {&b->tiosPort, &b->maxNumProcessors};
    if (!eventReadInts_(&c, g30, 2, "tiosPort maxNumProcessors")) return kBad;
    EVENT_STEP(strOn(has(o, kLoginShell), &b->loginShell, "loginShell"));
    EVENT_STEP(str(&b->schedHostType, "schedHostType"));
    EVENT_STEP(strOn(has(o, kUserGroup), &b->userGroup, "userGroup"));
    EVENT_STEP(strOn(has(o, kExcept), &b->exceptList, "exceptList"));
    b->delOptions2 = 0;
    if (atLeast(4.0)) EVENT_STEP(num(&b->delOptions2, ": delOptions2"));
    EVENT_STEP(strOn(has(o2, k2InSpool), &b->inFileSpool, "inFileSpool"));
    EVENT_STEP(strOn(has(o2, k2CmdSpool), &b->commandSpool, "commandSpool"));
    if (has(o2, k2Priority)) EVENT_STEP(num(&b->userPriority, ": userPriority"));
    EVENT_STEP(strSince(has(o2, k2RsvId), 5.0, &b->rsvId, "rsvId"));
    EVENT_STEP(strSince(has(o2, k2JobGroup), 6.0, &b->jobGroup, "jobGroup"));
    EVENT_STEP(strSince(has(o2, k2Sla), 6.0, &b->sla, "sla"));
    EVENT_STEP(strSince(has(o2, k2Extsched), 6.0, &b->extsched, "extsched"));
    // The version test is part of the condition here, unlike the strSince() calls above. A record
    // older than 6.0 therefore gets an empty string instead of an untouched field.
    EVENT_STEP(strIf(has(o2, k2WarnAction) && atLeast(6.0), &b->warningAction, "warningAction"));
    // The -1 remains when the bit is clear and also when the record is older than 6.0.
    b->warningTimePeriod = -1;
    if (has(o2, k2WarnTime) && atLeast(6.0)) EVENT_STEP(num(&b->warningTimePeriod, ": warningTimePeriod"));
    // after() excludes the version itself, so a 6.0 record has no licenseProject on the line even
    // with k2License set.
    EVENT_STEP(strIf(has(o2, k2License) && after(6.0), &b->licenseProject, "licenseProject"));
    b->options3 = b->delOptions3 = 0;
    if (atLeast(7.0)) {
        int32_t *g46[] = {&b->options3, &b->delOptions3};
        if (!eventReadInts_(&c, g46, 2, "options3 delOptions3")) return kBad;
    }
    // The bits alone are not enough below, as the fields arrived in different versions. A 7.01
    // record with k3PostExec set passes the bit test but fails atLeast(7.02), so nothing is
    // consumed for postExecCmd.
    const int32_t o3 = b->options3;
    EVENT_STEP(strIf(has(o3, k3App) && atLeast(7.0), &b->app, "app"));
    EVENT_STEP(strIf(has(o3, k3Sps) && atLeast(7.01), &b->spsString, "spsString"));
    EVENT_STEP(strIf(has(o3, k3PostExec) && atLeast(7.02), &b->postExecCmd, "postExecCmd"));
    b->runtimeEstimation = -1;
    if (has(o3, k3Runtime) && atLeast(7.02)) EVENT_STEP(num(&b->runtimeEstimation, ": runtimeEstimation"));
    // This is the slot the loop over the limits left out. It depends on the version alone; no
    // option bit governs it.
    b->rLimits[VQD_RLIMIT_THREAD] = -1;
    if (atLeast(7.02)) EVENT_STEP(num(&b->rLimits[VQD_RLIMIT_THREAD], ": rLimits[VQD_RLIMIT_THREAD]"));
    EVENT_STEP(strIf(has(o3, k3Requeue) && atLeast(7.03), &b->requeueEValues, "requeueEValues"));
    b->initChkpntPeriod = 0;
    if (has(o3, k3InitChk) && atLeast(7.03)) EVENT_STEP(num(&b->initChkpntPeriod, ": initChkpntPeriod"));
    b->migThreshold = -1;
    if (has(o3, k3MigThr) && atLeast(7.03)) EVENT_STEP(num(&b->migThreshold, ": migThreshold"));
    EVENT_STEP(strIf(atLeast(7.04), &b->notifyCmd, "notifyCmd"));
    EVENT_STEP(strIf(atLeast(7.06), &b->jobDescription, "jobDescription"));
    if (atLeast(7.06)) EVENT_STEP(submitExt(&b->submitExt));
    const bool v91 = atLeast(9.1);
    EVENT_STEP(strIf(v91, &b->srcCluster, "srcCluster"));
    b->srcJobId = 0;
    if (v91) EVENT_STEP(num64(&b->srcJobId, " srcJobId"));
    EVENT_STEP(strIf(v91, &b->dstCluster, "dstCluster"));
    b->dstJobId = 0;
    if (v91) EVENT_STEP(num64(&b->dstJobId, " dstJobId"));
    b->options4 = b->delOptions4 = 0;
    if (v91) {
        int32_t *g63[] = {&b->options4, &b->delOptions4};
        if (!eventReadInts_(&c, g63, 2, "options4 delOptions4")) return kBad;
    }
    // No version test is needed, because options4 was set to 0 above for a record older than 9.1.
    if (has(b->options4, k4Clusters))
        EVENT_STEP(names(&b->numAskedClusters, &b->askedClusters, " numAskedClusters", "askedClusters[i]"));
    // Both defaults are stored first so that an older record ends up with stage -1 and an empty
    // control list.
    b->rmtJobCtrlStage = -1;
    b->numRmtCtrl = 0;
    if (v91) {
        EVENT_STEP(num(&b->rmtJobCtrlStage, ": rmtJobCtrlStage"));
        EVENT_STEP(num(&b->numRmtCtrl, ": numRmtCtrl"));
        EVENT_STEP(eventReadRmtCtrlList_(&c, &b->numRmtCtrl, &b->rmtCtrlResult));
    }
    EVENT_STEP(strIf(v91, &b->outdir, "outdir"));
    EVENT_STEP(strIf(v91, &b->vcTmpls, "vcTmpls"));
    EVENT_STEP(strIf(v91, &b->vcVmActions, "vcVmActions"));
    networkReq &n = b->network;
    // Zeroed before the version test, so that the early return for a record older than 9.11 leaves
    // defined numbers. protocols is not touched on that path.
    n.options = n.instance = n.protocolCount = 0;
    if (!atLeast(9.11)) return 0;
    int32_t *g72[] = {&n.options, &n.instance, &n.protocolCount};
    if (!eventReadNums_(&c, g72, 3, " network options nInstance nProtocol")) return kBad;
    return str(&n.protocols, "protocols");
}

// A string after removing its newlines (in the body itself).
void qClean(EventWriter_ &w, char *s) {
    // A null string skips the cleaning but still goes to w.q, since the field has its place on the
    // line either way.
    if (s != nullptr) subNewLine_(s);
    w.q(s);
}

// Keeps the written count and the names in step. With a count of 3 and no array, writing 3 would
// make names() take the next three strings for names, so 0 is written. A negative count also
// becomes 0, because names() refuses it.
void writeNames(EventWriter_ &w, int32_t count, char **arr) {
    const int32_t n = arr != nullptr && count > 0 ? count : 0;
    w.fmt(" %d", n);
    for (int32_t i = 0; i < n; i++) w.q(arr[i]);
}

}  // namespace

int readJobModify2Ctx_(const char *text, const char *end, jobModify2Log *body, eventParseCtx *ctx) {
    // Error columns are counted from lineStart. A caller that has set it already keeps its own
    // origin; otherwise columns count from the start of the body text.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}, body};
    return r.read();
}

int readJobModify2(const char *text, jobModify2Log *body) {
    return eventReadWithModuleCtx_(text, body, readJobModify2Ctx_);
}

// Follows the field order of read() with the same option bits but without version tests, so the
// line can be read back in full only under version 9.11 or later. The option words in the body
// must match the fields the caller filled.
int writeJobModify2(FILE *fp, jobModify2Log *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    // Runs whether or not the option bits put these strings on the line. It is the only cleaning
    // preExecCmd gets, since that string is written with plain w.q below.
    for (char *s : {b->dependCond, b->preExecCmd, b->postExecCmd, b->requeueEValues})
        if (s != nullptr) subNewLine_(s);
    EventWriter_ w{fp};
    const int32_t o = b->options, o2 = b->options2, o3 = b->options3;
    w.q(b->jobIdStr);
    w.fmt(" %d %d %d %d", o, o2, b->delOptions, b->userId);
    w.q(b->userName);
    w.fmt(" %d %d %d %d %d %d %d", b->submitTime, b->umask, b->numProcessors, b->beginTime, b->termTime,
          b->sigValue, b->restartPid);
    if (has(o, kJobName)) w.q(b->jobName);
    if (has(o, kQueue)) w.q(b->queue);
    if (has(o, kHosts)) writeNames(w, b->numAskedHosts, b->askedHosts);
    if (has(o, kResReq)) w.q(b->resReq);
    for (int i = 0; i < JOBMODIFY2_NLIMITS - 1; i++) w.fmt(" %d", b->rLimits[i]);
    if (has(o, kHostSpec)) w.q(b->hostSpec);
    if (has(o, kDepend)) qClean(w, b->dependCond);
    if (has(o, kTimeEvent)) w.q(b->timeEvent);
    w.q(b->subHomeDir);
    if (has(o, kIn) || has(o2, k2InSpool)) w.q(b->inFile);
    if (has(o, kOut)) w.q(b->outFile);
    if (has(o, kErr)) w.q(b->errFile);
    if (has(o2, k2Command)) w.q(b->command);
    if (has(o, kChkPeriod)) w.fmt(" %d", b->chkpntPeriod);
    if (has(o, kChkDir)) w.q(b->chkpntDir);
    if (has(o, kXf)) {
        // A positive count without its entries is written as 0.
        const int32_t nxf = b->nxf > 0 && b->xf == nullptr ? 0 : b->nxf;
        w.fmt(" %d", nxf);
        // A negative count is written unchanged and the loop does not run, which is what
        // transfers() accepts.
        for (int32_t i = 0; i < nxf; i++) {
            w.q(b->xf[i].subFn);
            w.q(b->xf[i].execFn);
            w.fmt(" %d", b->xf[i].options);
        }
    }
    w.q(b->jobFile);
    w.q(b->fromHost);
    w.q(b->cwd);
    if (has(o, kPreExec)) w.q(b->preExecCmd);
    if (has(o, kMailUser)) w.q(b->mailUser);
    if (has(o, kProject)) w.q(b->projectName);
    w.fmt(" %d %d", b->tiosPort, b->maxNumProcessors);
    if (has(o, kLoginShell)) w.q(b->loginShell);
    w.q(b->schedHostType);
    if (has(o, kUserGroup)) w.q(b->userGroup);
    if (has(o, kExcept)) w.q(b->exceptList);
    w.fmt(" %d", b->delOptions2);
    if (has(o2, k2InSpool)) w.q(b->inFileSpool);
    if (has(o2, k2CmdSpool)) w.q(b->commandSpool);
    if (has(o2, k2Priority)) w.fmt(" %d", b->userPriority);
    if (has(o2, k2RsvId)) w.q(b->rsvId);
    if (has(o2, k2JobGroup)) w.q(b->jobGroup);
    if (has(o2, k2Sla)) w.q(b->sla);
    if (has(o2, k2Extsched)) w.q(b->extsched);
    if (has(o2, k2WarnAction)) w.q(b->warningAction);
    if (has(o2, k2WarnTime)) w.fmt(" %d", b->warningTimePeriod);
    if (has(o2, k2License)) w.q(b->licenseProject);
    w.fmt(" %d %d", o3, b->delOptions3);
    if (has(o3, k3App)) w.q(b->app);
    if (has(o3, k3Sps)) w.q(b->spsString);
    if (has(o3, k3PostExec)) qClean(w, b->postExecCmd);
    if (has(o3, k3Runtime)) w.fmt(" %d", b->runtimeEstimation);
    w.fmt(" %d", b->rLimits[VQD_RLIMIT_THREAD]);
    if (has(o3, k3Requeue)) qClean(w, b->requeueEValues);
    if (has(o3, k3InitChk)) w.fmt(" %d", b->initChkpntPeriod);
    if (has(o3, k3MigThr)) w.fmt(" %d", b->migThreshold);
    w.q(b->notifyCmd);
    w.q(b->jobDescription);
    eventWriteSubmitExt_(w, b->submitExt);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld %d %d", static_cast<long long>(b->dstJobId), b->options4, b->delOptions4);
    if (has(b->options4, k4Clusters)) writeNames(w, b->numAskedClusters, b->askedClusters);
    w.fmt(" %d", b->rmtJobCtrlStage);
    eventWriteRmtCtrlList_(w, b->numRmtCtrl, b->rmtCtrlResult);
    w.q(b->outdir);
    w.q(b->vcTmpls);
    w.q(b->vcVmActions);
    w.fmt(" %d %d %d", b->network.options, b->network.instance, b->network.protocolCount);
    w.q(b->network.protocols);
    w.fmt("\n");
    // w.ok is looked at just once, after the last field, so an earlier failure does not cut the
    // sequence short and part of a line may already be in the file.
    return w.ok ? 0 : kWriteFail;
}

// Both the release and the deep copy walk this list, so a new string member must be added here. If
// the array size is raised without a new entry, the last element is a null pointer and those loops
// dereference it. Name lists, transfer entries and submitExt are handled apart.
std::array<char **, 44> jobModify2Strings_(jobModify2Log *b) {
    return {&b->jobIdStr,       &b->userName,     &b->jobName,      &b->queue,          &b->resReq,
            &b->hostSpec,       &b->dependCond,   &b->timeEvent,    &b->subHomeDir,     &b->inFile,
            &b->outFile,        &b->errFile,      &b->command,      &b->inFileSpool,    &b->commandSpool,
            &b->chkpntDir,      &b->jobFile,      &b->fromHost,     &b->cwd,            &b->preExecCmd,
            &b->mailUser,       &b->projectName,  &b->loginShell,   &b->schedHostType,  &b->userGroup,
            &b->exceptList,     &b->rsvId,        &b->extsched,     &b->warningAction,  &b->jobGroup,
            &b->sla,            &b->licenseProject, &b->app,        &b->spsString,      &b->postExecCmd,
            &b->requeueEValues, &b->notifyCmd,    &b->jobDescription, &b->srcCluster,   &b->dstCluster,
            &b->outdir,         &b->vcTmpls,      &b->vcVmActions,  &b->network.protocols};
}

// Pointers are set to null once freed, so a second call on the same body finds nothing more to
// free. The struct itself is not freed and remains the caller's.
void free_jobModify2Log(jobModify2Log *b) {
    if (b == nullptr) return;
    for (char **s : jobModify2Strings_(b)) {
        free(*s);
        *s = nullptr;
    }
    eventFreeNameList_(&b->numAskedHosts, &b->askedHosts);
    eventFreeNameList_(&b->numAskedClusters, &b->askedClusters);
    for (int32_t i = 0; b->xf != nullptr && i < b->nxf; i++) {
        free(b->xf[i].subFn);
        free(b->xf[i].execFn);
    }
    free(b->xf);
    b->xf = nullptr;
    // A count of 0 or less never had entries and is left as it is, as in the reader and the copy.
    if (b->nxf > 0) b->nxf = 0;
    freeSubmitExt(&b->submitExt);
    eventFreeRmtCtrlList_(&b->numRmtCtrl, &b->rmtCtrlResult);
}

// Expects a body that is a plain member-by-member copy of another record, still sharing its
// pointers. They are overwritten without being freed, because the original owns them. Calling this
// on a sole owner would leak its strings.
bool dup_jobModify2Log_(jobModify2Log *b) {
    bool ok = true;
    // The job id text and the two add-on texts stay absent when they are;
    // every other absent string becomes an empty one in the copy.
    for (char **s : jobModify2Strings_(b)) {
        const bool keepAbsent = s == &b->jobIdStr || s == &b->vcTmpls || s == &b->vcVmActions;
        if (*s == nullptr && keepAbsent) continue;
        // A failed strdup stores null and the loop goes on. Stopping early would leave shared
        // pointers behind, and releasing the copy would then free the original's strings.
        if ((*s = strdup(*s != nullptr ? *s : "")) == nullptr) ok = false;
    }
    // The call stands left of && so that it runs even when ok is already false. The other way
    // round, an earlier failure would leave this list shared with the original.
    ok = eventDupNameList_(&b->numAskedHosts, &b->askedHosts, true) && ok;
    ok = eventDupNameList_(&b->numAskedClusters, &b->askedClusters, true) && ok;
    // The original array and count are kept aside because eventDupValues_ is given the addresses
    // of both members, while the names still have to be copied from the original entries.
    const xFile *src = b->xf;
    const int32_t nxf = b->nxf;
    if (src != nullptr && nxf > 0) {
        if (!eventDupValues_(&b->nxf, &b->xf)) {
            ok = false;
        } else {
            for (int32_t i = 0; i < nxf; i++) {
                b->xf[i].subFn = b->xf[i].execFn = nullptr;
                const char *sub = src[i].subFn != nullptr ? src[i].subFn : "";
                const char *exec = src[i].execFn != nullptr ? src[i].execFn : "";
                if ((b->xf[i].subFn = strdup(sub)) == nullptr) ok = false;
                if ((b->xf[i].execFn = strdup(exec)) == nullptr) ok = false;
            }
        }
    } else {
        b->xf = nullptr;  // a count of 0 or less is kept as it stands
    }
    // A null submitExt is a valid absence and skips the copy; null after the copy means a failure.
    if (b->submitExt != nullptr && (b->submitExt = copySubmitExt(b->submitExt)) == nullptr) ok = false;
    // Called before ok is looked at, for the same reason as the name lists above.
    return eventCopyRmtCtrlList_(&b->numRmtCtrl, &b->rmtCtrlResult) && ok;
}
