// Finish sentences; see cmd/support/job_finish_print.h.
#include "cmd/support/job_finish_print.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "batch/core/hbd_call.h"
#include "batch/core/job_read.h"
#include "batch/core/pend_reason.h"
#include "batch/events/exit_reason.h"
#include "batchconf/usershosts/signal_names.h"
#include "cmd/support/column_print.h"
#include "cmd/support/job_display.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/job_event_print.h"
#include "cmd/support/job_submit_print.h"
#include "cmd/support/job_usage_print.h"
#include "cmd/support/str_format.h"

namespace {

// Prints the tail of a job's display according to its status. prtJobFinish switches on jStatus:
// pending and suspended states get reason texts, running and suspended ones the resource usage,
// and finished ones go through prtFinished, which writes the finish sentence, the CPU times and
// the completion line. prtAcctFinish builds its single line separately and shares none of that
// path. The load-index names are kept between calls for the reason texts, and reason printing
// changes the global unFormatSig for its duration.
const int kStatusPend = 1, kStatusPsusp = 2, kStatusRun = 4, kStatusSsusp = 8, kStatusUsusp = 16;
const int kStatusExit = 32, kStatusDone = 64;
// Reason bit of an exited job: the kill waits for its host.
const int kKillWaitsForHost = 0x2;
// Pending reasons after which no time event follows.
const int kNoTimeEventA = 25, kNoTimeEventB = 26;
// Longest pad of the per-host CPU lines.
const size_t kMaxPad = 511;

// Filled by the first prtJobFinish call and kept from then on, so the info argument of later calls
// has no effect once this is non-null.
loadIndexLog *g_loadIndex = nullptr;

std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

// Runs `body` with unFormatSig cleared: reason texts always print formatted.
template <typename F>
void formatted(F body) {
    // The flag is global, so it is put back as soon as the body is done; a body has to return
    // normally for that to happen.
    const int saved = unFormatSig;
    unFormatSig = 0;
    body();
    unFormatSig = saved;
}

void prtVxPending(jobInfoEnt *job) {
    const char *text = getVXPendingText(job);
    if (text != nullptr) jdPrt(text);
}

void prtUsage(jobInfoEnt *job) {
    vqbTiming tm;
    vqbTimingStart_(&tm, 1);
    prtJobRusage(job);
    vqbTimingEnd_(&tm, 1, "prtJobRusage");
}

void prtFinished(jobInfoEnt *job, time_t finish) {
    // With exit information 8, 9 or 26 the bit is ignored and the normal sentence follows.
    // Otherwise the early return leaves out the exit code, CPU times and completion line, and the
    // time shown is endTime, not the adjusted finish.
    if ((job->reasons & kKillWaitsForHost) && job->exitInfo != 26 && job->exitInfo != 9 &&
        job->exitInfo != 8) {
        jdPrt(strFormat("%s: ", jdDispTime(job->endTime).c_str()));
        jdPrt(msg8(623, "Termination request issued; the job will be killed once the host is ok;"));
        return;
    }
    const std::string finishText = jdDispTime(finish);
    jdPrt(strFormat("%s: ", finishText.c_str()));
    // The status word follows the wait layout: the exit code in bits 8 to 15, the signal in the
    // low seven. 0x0300 gives exit code 3; 9 gives code 0 and so signal 9.
    const int code = (job->exitStatus >> 8) & 0xff;
    if (std::string(get_status(job)) == "DONE") {
        jdPrt(msg8(624, "Done successfully."));
    } else if (job->exitStatus != 0) {
        if (code != 0) {
            jdPrt(strFormat(msg8(626, "Exited with exit code %d.").c_str(), code));
        } else {
            // A name found for exitInfo goes before the signal number of the status word.
            const char *sig = isVQDInternalSig(job->exitInfo);
            if (sig != nullptr)
                jdPrt(strFormat(msg8(627, "Exited by VQD signal %s.").c_str(), sig));
            else
                jdPrt(strFormat(msg8(627, "Exited by signal %d.").c_str(), job->exitStatus & 0x7f));
        }
    } else {
        jdPrt(jdMsg(33, 1801, "Exited"));
    }
    const bool perHost = job->numhRusage > 0 && job->hRusage != nullptr;
    if (job->numExHosts == 0) {
        jdPrt("\n");
    } else {
        // CPU times below 0.0001 seconds count as unknown.
        std::string cpu = job->cpuTime >= 0.0001f
                              ? strFormat(msg8(630, " The CPU time used is %1.1f seconds.").c_str(),
                                          static_cast<double>(job->cpuTime))
                              : msg8(629, " The CPU time used is unknown.");
        // In unformatted output the newline is held back when per-host entries follow, so the
        // first HOST piece continues this line.
        if (!(unFormatSig && perHost)) cpu += "\n";
        jdPrt(cpu);
    }
    if (perHost) {
        // One more than the time's length, for the colon: a 19-character time gives 20 blanks, and
        // the blank before HOST then puts the word under the start of the finish sentence.
        std::string pad(std::min(jdDispTime(job->endTime).size() + 1, kMaxPad), ' ');
        for (int i = 0; i < job->numhRusage; i++) {
            const hRusage &h = job->hRusage[i];
            const long long cpu = static_cast<long long>(h.utime) + h.stime;  // need not fit in an int
            if (unFormatSig)
                jdPrt(strFormat(" HOST: %s; CPU_TIME: %lld seconds\n", jdStr(h.host), cpu));
            else
                jdPrt(strFormat("%s HOST: %s; CPU_TIME: %lld seconds\n", pad.c_str(), jdStr(h.host), cpu));
        }
    }
    // Exit information -1 suppresses the completion line and 0 prints it without a reason. The
    // status must be exactly 32; with 128 or 256 added there is no such line.
    if (job->jStatus == kStatusExit && job->exitInfo != -1) {
        const std::string end = jdDispTime(job->endTime);
        if (job->exitInfo != 0)
            jdPrt(strFormat("%s: %s; %s.\n", end.c_str(), msg8(621, "Completed <exit>").c_str(),
                            exitInfo2Str(job->exitInfo)));
        else
            jdPrt(strFormat("%s: %s.\n", end.c_str(), msg8(621, "Completed <exit>").c_str()));
    }
}

}  // namespace

int prtJobFinish(jobInfoEnt *job, jobInfoHead *head, vqInfo *info) {
    if (g_loadIndex == nullptr) {
        vqbTiming tm;
        vqbTimingStart_(&tm, 1);
        g_loadIndex = initLoadIndex(job, info);
        vqbTimingEnd_(&tm, 1, "initLoadIndex");
    }
    switch (job->jStatus) {
        case kStatusPend:
        case kStatusPsusp:
            formatted([&] {
                jdPrt(msg8(631, " PENDING REASONS:\n"));
                const char *text =
                    vqb_pendreason(job->numReasons, job->reasonTb, head, g_loadIndex, job->pendDetailValue);
                if (jdHas(text)) jdPrt(text);
                if (jdHas(job->detailReason)) printf(" Detail reason: %s\n", job->detailReason);
                if (job->numReasons > 0 && job->reasonTb != nullptr) {
                    // The reason number is in the low 16 bits, so 0x10019 is reason 25 and gets no
                    // time event. Only the last entry is tested, and the check on numReasons above
                    // keeps the index from being negative.
                    const int last = job->reasonTb[job->numReasons - 1] & 0xffff;
                    if (last != kNoTimeEventA && last != kNoTimeEventB && job->jStatus != kStatusPsusp)
                        prtTimeEvent(job);
                }
            });
            // Called outside the wrapper, so the caller's unFormatSig is in force again.
            prtVxPending(job);
            break;
        case kStatusRun:
            prtUsage(job);
            break;
        case kStatusSsusp:
        case kStatusUsusp:
            prtUsage(job);
            formatted([&] {
                jdPrt(msg8(632, " SUSPENDING REASONS:\n"));
                if (job->reasons != 0) {
                    const char *text = vqb_suspreason(job->reasons, job->subreasons, g_loadIndex);
                    if (jdHas(text)) jdPrt(strFormat("%s", text));
                }
            });
            prtVxPending(job);
            break;
        case kStatusDone:
        case kStatusDone | 128:
        case kStatusDone | 256: {
            time_t finish = job->endTime;
            // A start before submission makes the recorded times doubtful, so the finish is raised
            // to at least the submission time plus the CPU seconds. Submitted at 1000 with 12.7
            // CPU seconds and ended at 1005, the job shows 1012.
            if (job->startTime < job->submitTime) {
                const float c = job->cpuTime >= 0.0001f ? job->cpuTime : 0.0001f;
                const time_t least = job->submitTime + static_cast<time_t>(c);
                if (job->endTime < least) finish = least;
            }
            prtFinished(job, finish);
            break;
        }
        case kStatusExit:
        case kStatusExit | 128:
        case kStatusExit | 256:
            prtFinished(job, job->endTime);
            break;
        default:
            break;
    }
    return 0;
}

int prtAcctFinish(jobInfoEnt *job) {
    const std::string t = jdDispTime(job->endTime);
    const int code = (job->exitStatus >> 8) & 0xff;
    std::string line;
    if (job->jStatus == kStatusDone) {
        // A job can be done with a non-zero exit code: status 0x0500 adds " Success Exit Code:
        // 5.".
        const std::string tail = code != 0 ? strFormat(" Success Exit Code: %d.", code) : std::string();
        line = strFormat("%s: %s.%s\n", t.c_str(), msg8(620, "Completed <done>").c_str(), tail.c_str());
    } else if (job->jStatus == kStatusExit && job->exitInfo != 0) {
        line = strFormat("%s: %s; %s.\n", t.c_str(), msg8(621, "Completed <exit>").c_str(),
                         exitInfo2Str(job->exitInfo));
    } else if (job->jStatus == kStatusExit) {
        line = strFormat("%s: %s.\n", t.c_str(), msg8(621, "Completed <exit>").c_str());
    } else {
        line = strFormat("%s: %s.\n", t.c_str(), msg8(622, "noded unavail <zombi>").c_str());
    }
    jdPrt(line);
    return 0;
}
