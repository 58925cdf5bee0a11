// The long job display's driver and header; see cmd/support/job_display.h.
#include "cmd/support/job_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/host_util.h"
#include "batch/core/job_id.h"
#include "batch/core/job_read.h"
#include "batch/core/master_route.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/column_print.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/job_event_print.h"
#include "cmd/support/job_finish_print.h"
#include "cmd/support/job_start_print.h"
#include "cmd/support/job_submit_print.h"
#include "cmd/support/str_format.h"
#include "cmd/support/threshold_print.h"

// When this is 0 and isServMeshgate is set, displayLong cuts the cluster part off host names in
// the record itself.
int bShowClusterName = 0;
int isServMeshgate = 0;
int bShowAffinity = 0;

namespace {

// Single bits, so that a test can join several states; a done job may carry a further bit, as 0xC0
// does with kPostDone.
const int kPend = 0x1, kPsusp = 0x2, kRun = 0x4, kSsusp = 0x8, kUsusp = 0x10, kExit = 0x20, kDone = 0x40;
const int kPostDone = 0x80;
// Counter positions of an array parent.
enum { kNJobs = 0, kNPend, kNPsusp, kNRun, kNSsusp, kNUsusp, kNExit, kNDone };
// Provisioning flags the driver tests.
const int kVxSaved = 0x8, kVxRestoring = 0x10, kVxMigrating = 0x80, kVxCheckpoint = 0x2a00;

// Used by initLoadIndex when the cluster's information cannot be had; the count of 11 set there
// must follow this list.
const char *const kBuiltinIndices[] = {"r15s", "r1m", "r15m", "ut",  "pg", "io",
                                       "ls",   "it",  "swp",  "mem", "tmp"};

// Kept for the life of the process: displayLong fetches info once, and initLoadIndex reuses the
// names array, which grows but never shrinks. The table is what initLoadIndex lends out, so each
// call changes what earlier callers hold.
struct DisplayState {
    vqInfo *info = nullptr;
    bool first = true;
    loadIndexLog table{};
    char **names = nullptr;
    int room = 0;
};
DisplayState g_state;

std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

vqInfo *fetchInfo(int level) {
    vqbTiming tm;
    vqbTimingStart_(&tm, level);
    vqInfo *info = vq_info();
    vqbTimingEnd_(&tm, level, "vq_info");
    if (info != nullptr) addBatchBuiltInResource(info);
    return info;
}

// An array element shows its own index instead of the array's index list.
// The record's name is rewritten in place when the new name fits in it (the
// text may be a buffer of the job stream that no one may reallocate); the
// rewritten name is what prints either way.
std::string elementName(jobInfoEnt *job) {
    char *name = job->submit.jobName;
    int num = 0, index = 0;
    jobId64To32(job->jobId, &num, &index);
    if (index == 0 || name == nullptr) return jdStr(name);
    char *bracket = strchr(name, '[');
    if (bracket == nullptr) return name;
    // For element 7 of "sim[1-100]" this makes "sim[7]".
    const std::string rewritten =
        std::string(name, static_cast<size_t>(bracket - name)) + strFormat("[%d]", index);
    // Lengths are compared without the terminator, which the copy adds: "sim[7]" takes 7 bytes of
    // the 11 that "sim[1-100]" occupies.
    if (rewritten.size() <= strlen(name)) memcpy(name, rewritten.c_str(), rewritten.size() + 1);
    return rewritten;
}

std::string interactivePiece(const submit &s) {
    std::string piece = msg8(558, " Interactive");
    if (s.options & SUB_PTY) {
        piece += msg8(559, " pseudo-terminal");
        if (s.options & SUB_PTY_SHELL) piece += msg8(560, " shell");
    }
    if (s.options3 & SUB3_XJOB_SSH) piece += msg8(662, " x-application");
    if (s.options3 & SUB3_INTERACTIVE_SSH) piece += msg8(663, " with SSH");
    if ((s.options3 & SUB3_INTERACTIVE_TTY) && (s.options & (SUB_OUT_FILE | SUB_ERR_FILE)))
        piece += msg8(664, " tty");
    piece += msg8(561, " mode,");
    return piece;
}

void normaliseCpu(jobInfoEnt *job, float refCpuFactor, float factor) {
    if (refCpuFactor <= 0.0f || job->cpuTime <= 0.0f) return;
    if (job->numhRusage > 0 && job->hRusage != nullptr) {
        float total = 0.0f;
        for (int i = 0; i < job->numhRusage; i++) {
            // A reference, so the usage entries in the record are scaled themselves; a second pass
            // over the same record would scale them again.
            hRusage &h = job->hRusage[i];
            const float *hf = vq_gethostfactor(h.host);
            const float f = hf != nullptr ? *hf : factor;
            // With a host factor of 2 and a reference of 4, a value of 101 becomes 50: the cast
            // drops the fraction.
            h.utime = static_cast<int>(static_cast<float>(h.utime) * (f / refCpuFactor));
            h.stime = static_cast<int>(static_cast<float>(h.stime) * (f / refCpuFactor));
            total += static_cast<float>(h.utime + h.stime);
        }
        job->cpuTime = total;
    } else {
        job->cpuTime = job->cpuTime * factor / refCpuFactor;
    }
}

template <typename F>
void timed(int level, const char *name, F body) {
    vqbTiming tm;
    vqbTimingStart_(&tm, level);
    body();
    vqbTimingEnd_(&tm, level, name);
}

}  // namespace

const char *get_status(jobInfoEnt *job) {
    if (job->jobType == JOBINFO_TYPE_ARRAY) {
        const int32_t *c = job->counter;
        // One exited element decides the state of the whole array; otherwise all elements must
        // share a state, and a mix such as 6 done and 4 running of 10 gives "-". With every
        // counter 0 the first comparison below holds, and the answer is PEND.
        if (c[kNExit] > 0) return "EXIT";
        if (c[kNJobs] == c[kNPend]) return "PEND";
        if (c[kNJobs] == c[kNDone]) return "DONE";
        if (c[kNJobs] == c[kNRun]) return "RUN";
        if (c[kNJobs] == c[kNSsusp]) return "SSUSP";
        if (c[kNJobs] == c[kNUsusp]) return "USUSP";
        if (c[kNJobs] == c[kNPsusp]) return "PSUSP";
        return "-";
    }
    switch (job->jStatus) {
        case 0:
            return "NULL";
        case kPend:
            return "PEND";
        case kPsusp:
            return "PSUSP";
        case kRun:
            return job->provState != 0 ? "PROV" : "RUN";
        case kSsusp:
            return "SSUSP";
        case kUsusp:
            return "USUSP";
        case kExit:
            return (job->reasons & 0x2) ? "ZOMBI" : "EXIT";
        // The state is compared whole, so each accepted combination with the done bit needs its
        // own case; others fall to ERROR.
        case kDone:
        case kDone | kPostDone:
        case kDone | 0x100:
        case kDone | 0x200:
            return "DONE";
        case 0x204:
            return "WAIT";
        case 0x10000:
            return "UNKWN";
        default:
            return "ERROR";
    }
}

void prtHeader(jobInfoEnt *job, int showStatus, int continued) {
    const submit &s = job->submit;
    // A continued header follows text already printed: it starts with a comma and leaves out the
    // job number and name.
    if (!continued) {
        jdPrt(strFormat("\n%s <%s>,", jdMsg(33, 2800, "Job"), vqb_jobid2str(job->jobId)));
        if (s.options & SUB_JOB_NAME)
            jdPrt(strFormat(msg8(552, " Job Name <%s>,").c_str(), elementName(job).c_str()));
    } else {
        jdPrt(",");
    }
    jdPrt(strFormat(" %s <%s>,", jdMsg(33, 5005, "User"), jdStr(job->user)));
    if (jdHas(s.rsvId)) jdPrt(strFormat(msg8(670, " Reservation <%s>,").c_str(), s.rsvId));
    if (vqbMode_ & 1) jdPrt(strFormat(msg8(554, " Project <%s>,").c_str(), jdStr(s.projectName)));
    if (jdHas(s.licenseProject)) jdPrt(strFormat(" License Project <%s>,", s.licenseProject));
    if (jdHas(s.app)) jdPrt(strFormat(" Application <%s>,", s.app));
    if (jdHas(s.jobGroup)) jdPrt(strFormat(" Job Group <%s>,", s.jobGroup));
    if (jdHas(s.sla)) jdPrt(strFormat(" Service Class <%s>,", s.sla));
    if (jdHas(s.userGroup)) jdPrt(strFormat(msg8(555, " User Group <%s>,").c_str(), s.userGroup));
    if (s.options & SUB_MAIL_USER) jdPrt(strFormat(msg8(556, " Mail <%s>,").c_str(), jdStr(s.mailUser)));
    if (showStatus)
        jdPrt(strFormat(msg8(557, " Status <%s>, Queue <%s>,").c_str(), get_status(job), jdStr(s.queue)));
    // SUB3_XFJOB_EXCLUSIVE suppresses the interactive piece; the X11 piece further down is printed
    // for such a job instead.
    if ((s.options & SUB_INTERACTIVE) && !(s.options3 & SUB3_XFJOB_EXCLUSIVE)) jdPrt(interactivePiece(s));
    if (s.options2 & SUB2_QZPOST_BLOCK) jdPrt(msg8(661, " Synchronous Execution,"));
    if (s.options3 & (SUB3_XFJOB | SUB3_XFJOB_EXCLUSIVE)) jdPrt(msg8(665, " ssh X11 forwarding mode,"));
    if (job->jobPriority > 0)
        jdPrt(strFormat(" %s <%d>,", jdMsg(33, 2814, "Job Priority"), job->jobPriority));
    if ((s.options2 & SUB_EXTSCHED_PARAM) && s.extsched != nullptr)
        jdPrt(strFormat(msg8(562, " Extsched <%s>,").c_str(), s.extsched));
    // The command ends the run of pieces that close with a comma. It has none of its own, so each
    // optional piece after it brings one in front.
    const char *command = jdMsg(33, 1403, "Command");
    if (s.options2 & SUB2_JOB_CMD_SPOOL)
        jdPrt(strFormat(" %s(Spooled) <%s>", command, jdStr(s.command)));
    else
        jdPrt(strFormat(" %s <%s>", command, jdStr(s.command)));
    if ((s.options3 & SUB3_ABSOLUTE_PRIORITY) && job->apsPriority != 0.0f)
        jdPrt(strFormat(msg8(563, ", %s <%.2f>").c_str(), "System APS priority",
                        static_cast<double>(job->apsPriority)));
    if ((s.options3 & SUB3_ABSOLUTE_PRIORITY) && job->apsAdminFactor != 0.0f)
        jdPrt(strFormat(msg8(574, ", %s <%.2f>").c_str(), "APS Admin factor",
                        static_cast<double>(job->apsAdminFactor)));
    if (jdHas(job->chargedSAAP))
        jdPrt(strFormat(msg8(580, ", Share group charged <%s>").c_str(), job->chargedSAAP));
    if (jdHas(s.jobDescription))
        jdPrt(strFormat(msg8(674, ", Job Description <%s>").c_str(), s.jobDescription));
    jdPrt("\n");
}

loadIndexLog *initLoadIndex(jobInfoEnt *job, vqInfo *info) {
    if (info == nullptr) info = fetchInfo(1);
    if (info == nullptr) {
        // The fallback lends out constant texts and a constant array, so callers must not write
        // through the table's names.
        g_state.table.nIdx = 11;
        g_state.table.name = const_cast<char **>(kBuiltinIndices);
        return &g_state.table;
    }
    const int further =
        job != nullptr && job->numLoadIdxNames > 0 && job->loadIdxNames != nullptr ? job->numLoadIdxNames : 0;
    const int count = info->nRes + further;
    if (count > g_state.room) {
        // A later job with more further indices gets a larger array.
        auto **bigger =
            static_cast<char **>(realloc(g_state.names, static_cast<size_t>(count) * sizeof(char *)));
        // realloc's result goes to a separate pointer, so after a failure the old array and room
        // still fit together for the next call.
        if (bigger == nullptr) {
            vqerrno = 23;
            vq_perror("initLoadIndex");
            return nullptr;
        }
        g_state.names = bigger;
        g_state.room = count;
    }
    // The table borrows each text: the cluster's names come first and the job's follow, so with 11
    // resources the job's first name is at position 11. It is good only while info and job live.
    for (int i = 0; i < info->nRes; i++) g_state.names[i] = info->resTable[i].name;
    for (int i = 0; i < further; i++) g_state.names[info->nRes + i] = job->loadIdxNames[i];
    g_state.table.nIdx = count;
    g_state.table.name = g_state.names;
    return &g_state.table;
}

// Prints the sections in a fixed order and changes the record on the way: the array name, the
// cluster parts of host names and the CPU times may be rewritten in place. A second display of the
// same record would start from the changed values. The head is needed by the finish section alone.
void displayLong(jobInfoEnt *job, jobInfoHead *head, float refCpuFactor) {
    if (g_state.first) {
        g_state.first = false;
        g_state.info = fetchInfo(0);
        if (g_state.info == nullptr) {
            vq_perror("vq_info");
            exit(-1);
        }
    }
    if (!bShowClusterName && isServMeshgate) truncateClusterName(&job->fromHost, 1);

    prtHeader(job, 1, 0);
    prtJobSubmit(job, 0, 0);
    timed(1, "prtFileNames", [&] { prtFileNames(job, 1); });

    // Copied before hostSpec is cut below, so the comparison and prtSubDetails work with the full
    // name.
    std::string normHost = jdStr(job->submit.hostSpec);
    float factor = 1.0f;
    // A factor is looked up only for a job that has left the pending states, has a real execution
    // host and comes with a reference to scale to; otherwise it stays 1.
    if (isServMeshgate != 1 && job->numExHosts > 0 && job->execHosts != nullptr && refCpuFactor > 0.0f &&
        strcmp(jdStr(job->execHosts[0]), "lost_and_found") != 0 && job->jStatus != kPend &&
        job->jStatus != kPsusp) {
        std::string host = jdStr(job->execHosts[0]);
        if (host == normHost) {
            // getCpuFactor gets the name without its cluster part: "hostA@east" is looked up as
            // "hostA", and a name without "@" stays whole. A missing factor counts as 1.
            host = host.substr(0, host.find('@'));
            const float *f = getCpuFactor(host.c_str(), 1);
            factor = f != nullptr ? *f : 1.0f;
            normHost = jdStr(job->execHosts[0]);
        }
    }
    if (!bShowClusterName && isServMeshgate) {
        // Has to follow the comparison above: a cut execution host would no longer equal a
        // hostSpec that still has its cluster part.
        truncateClusterName(job->execHosts, job->numExHosts);
        if (job->submit.hostSpec != nullptr) {
            char *at = strchr(job->submit.hostSpec, '@');
            if (at != nullptr) *at = '\0';
        }
    }
    std::vector<char> hostBuf(normHost.begin(), normHost.end());
    hostBuf.push_back('\0');
    timed(1, "prtSubDetails", [&] { prtSubDetails(job, hostBuf.data(), factor); });

    // Forwarding is told only for jobs not yet over; when both clusters are known one call covers
    // both directions.
    if (job->jStatus & (kPend | kPsusp | kRun | kSsusp | kUsusp)) {
        if (jdHas(job->srcCluster) && jdHas(job->dstCluster)) {
            prtJobForwardAndAccept(job);
        } else {
            if (jdHas(job->dstCluster)) prtJobForward(job);
            if (jdHas(job->srcCluster)) prtJobAccept(job);
        }
    }
    const vxInfo *vx = job->vxInfoPtr;
    if (vx != nullptr && (vx->flag & kVxSaved)) prtJobVXVMSaved(job);
    if (job->numExHosts > 0 && job->reserveTime > 0) timed(1, "prtJobReserv", [&] { prtJobReserv(job); });
    if (job->predictStartTime != 0 && (job->jStatus == kPend || job->jStatus == kPsusp)) {
        const std::string t = jdDispTime(job->predictStartTime);
        if (jdHas(job->additionalInfo))
            jdPrt(strFormat(msg8(1466, "%s: Estimated job start time;\n").c_str(), t.c_str()));
        else
            jdPrt(strFormat(msg8(1466, "%s: Job will start no sooner than indicated time stamp;\n").c_str(),
                            t.c_str()));
        if (jdHas(job->additionalInfo)) {
            jdPrt(std::string(21, ' '));
            jdPrt(job->additionalInfo);
            jdPrt("\n");
        }
    }
    if (job->forceRunTime != 0) prtJobForcedRun(job);
    timed(1, "prtJobPredispatched", [&] { prtJobPredispatched(job, 1, job->jobPid, 0); });
    const bool notPending = job->jStatus != kPend && job->jStatus != kPsusp;
    if (vx != nullptr && vx->provStartTime != 0 && notPending && (vx->flag & kVxRestoring))
        prtJobVXRestoringVM(job);
    else if (job->startTime != 0 && notPending)
        timed(1, "prtJobStart", [&] { prtJobStart(job, 1, job->jobPid, 0); });
    // A bit test, so a done job with a further bit counts as finished too: 0xC0 & 0x60 is 0x40.
    const bool finished = (job->jStatus & (kDone | kExit)) != 0;
    if (vx != nullptr && (vx->flag & kVxMigrating) && !finished) prtJobVXMigratingVM(job);
    if (vx != nullptr && (vx->flag & kVxCheckpoint) && !finished) prtJobVXCheckpoint(job);

    // Must come before prtJobFinish and the memory test below, which then see the scaled time; the
    // submit and start sections above ran with the unscaled one.
    normaliseCpu(job, refCpuFactor, factor);

    // An array parent ends here: it shows the counters of its elements and none of the sections on
    // usage, thresholds or messages. The columns are printed in the heading's order, not in the
    // order the counters are stored.
    if (job->jobType == JOBINFO_TYPE_ARRAY) {
        const int32_t *c = job->counter;
        printf("\n %s:\n", msg8(1467, "COUNTERS").c_str());
        printf("%s", msg8(1468, " NJOBS PEND DONE RUN EXIT SSUSP USUSP PSUSP\n").c_str());
        printf(" %5d %4d %3d %4d %4d %5d %5d %5d\n", c[kNJobs], c[kNPend], c[kNDone], c[kNRun], c[kNExit],
               c[kNSsusp], c[kNUsusp], c[kNPsusp]);
        return;
    }
    timed(1, "prtJobFinish", [&] { prtJobFinish(job, head, g_state.info); });

    // Wrapping is forced on for the sections up to the restore, whatever the caller chose;
    // prtResReq and prtJobAffinity run with the caller's value again.
    const int savedUnformat = unFormatSig;
    unFormatSig = 0;
    if (!finished && job->reqProcessors > 0 && job->resizeReqTime != 0) prtResizeRequest(job);
    const bool active = (job->jStatus & (kRun | kSsusp | kUsusp)) != 0;
    // An ended job needs some CPU time to get the memory section, an active one does not; both
    // need a memory figure above 0.
    const bool ended = (job->jStatus & (kExit | kDone | kPostDone)) != 0 && job->cpuTime > 0.0001f;
    if ((active || ended) && (job->maxMem > 0 || job->avgMem > 0)) {
        jdPrt(strFormat("\n %s\n", msg8(644, "MEMORY USAGE:").c_str()));
        prtMemoryUtilization(job, 1);
    }
    if (vqbMode_ & 1) {
        jdPrt(strFormat("\n %s:\n", msg8(1469, "SCHEDULING PARAMETERS").c_str()));
        if (printThresholds(job->loadSched, job->loadStop, nullptr, nullptr, job->nIdx, g_state.info) < 0)
            exit(-1);
    }
    if (job->exceptMask > 0) {
        printf("\n %s:", msg8(1492, "EXCEPTION STATUS").c_str());
        prtExceptionStatus(job);
    }
    if (job->numExternalMsg > 0) {
        jdPrt(strFormat("\n %s:\n", msg8(1491, "EXTERNAL MESSAGES").c_str()));
        prtExternalMsgs(job);
    }
    unFormatSig = savedUnformat;
    prtResReq(job);
    if (bShowAffinity) prtJobAffinity(job, 1, bShowClusterName, unFormatSig);
}
