// Submission details of the long job display; see
// cmd/support/job_submit_print.h.
#include "cmd/support/job_submit_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/runtime/signals.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_id.h"
#include "batch/core/job_read.h"
#include "batch/core/submit_ext.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/str_format.h"
#include "cmd/support/threshold_print.h"

namespace {

// Extension key of the checkpoint period of the virtual-machine add-on.
const int kVcChkpntPeriodKey = 1010;
// options4: the job asked for a network.
const uint32_t kSub4Network = 0x200;
// The machine template shows at most this many characters.
const size_t kTemplateShown = 510;

// Returns a std::string copy, so several messages can be held at once and used as formats or
// arguments inside one strFormat call. Messages of set 33 call jdMsg directly.
std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

// A directory as the displays show it: an absolute one ("/", "\\" or a
// drive letter) as it is, an empty one as $HOME, else below $HOME.
std::string dirForm(const char *dir) {
    const char *d = jdStr(dir);
    // The drive-letter test looks at d[1] only after d[0] is known not to be the terminator, so an
    // empty string is not read past its end. "C:\tmp" comes back unchanged, while "data/x" becomes
    // "$HOME/data/x".
    if (d[0] == '/' || d[0] == '\\' || (d[0] != '\0' && d[1] == ':')) return d;
    if (d[0] == '\0') return "$HOME";
    return std::string("$HOME/") + d;
}

// ", <label> <value>" for a non-empty value.
void labelled(int num, const char *label, const char *value) {
    // The label is looked up and printed only when there is a value, so callers can pass optional
    // fields without testing them first.
    if (jdHas(value)) jdPrt(strFormat(", %s <%s>", msg8(num, label).c_str(), value));
}

void prtCheckpoint(const jobInfoEnt *job) {
    const submit &s = job->submit;
    // This one bit gates everything here: without it neither the periods nor the directory is
    // shown, even if those fields are filled.
    if (!(s.options & SUB_CHKPNT_DIR)) return;
    if (s.initChkpntPeriod != 0)
        jdPrt(strFormat(msg8(591, ", Initial checkpoint period %d minute(s)").c_str(),
                        s.initChkpntPeriod / 60));
    // Periods are held in seconds and shown in whole minutes, rounded down: 150 seconds is shown
    // as 2 minutes, and a non-zero period under 60 as 0. The cast makes the quotient match %d.
    if (s.chkpntPeriod != 0)
        jdPrt(strFormat(msg8(588, ", Checkpoint period %d minute(s)").c_str(),
                        static_cast<int>(s.chkpntPeriod / 60)));
    if (!jdHas(s.chkpntDir)) return;
    // The job's checkpoint directory is the submitted one's parent with the
    // job id as its last component.
    std::string piece = strFormat(", %s <%s>", msg8(589, "Checkpoint directory").c_str(), s.chkpntDir);
    // The search runs on the finished text, so erasing after the last slash also drops the closing
    // ">", which has to be put back. With job id text 77, "</ckpt/1234>" is cut to "</ckpt/" and
    // becomes "</ckpt/77>". A directory without a slash is printed as submitted.
    size_t slash = piece.rfind('/');
    if (slash != std::string::npos) {
        piece.erase(slash + 1);
        piece += vqb_jobidinstr(job->jobId);
        piece += ">";
    }
    jdPrt(piece);
}

// Type and action are shown only together with a template. The "none" form is reached only when
// the template bit is clear, so SUB4_VC_TEMPLATE wins if both bits are set.
void prtMachine(const submit &s) {
    if (s.options4 & SUB4_VC_TEMPLATE) {
        std::string tmpl = jdStr(s.vcTmpls);
        if (tmpl.size() > kTemplateShown) tmpl.resize(kTemplateShown);
        jdPrt(strFormat("%s <%s>", msg8(666, ", Requested machine template").c_str(), tmpl.c_str()));
        // At most one type is printed, with vm tested before pm and pm before any. The pointer
        // stays null when no type bit is set, and the item is then left out.
        const char *type = nullptr;
        if (s.options4 & SUB4_VC_MTYPE_VM)
            type = jdMsg(8, 668, "vm");
        else if (s.options4 & SUB4_VC_MTYPE_PM)
            type = jdMsg(8, 669, "pm");
        else if (s.options4 & SUB4_VC_MTYPE_ANY)
            type = jdMsg(8, 702, "any");
        if (type != nullptr) jdPrt(strFormat("%s <%s>", msg8(667, ", Requested machine type").c_str(), type));
        if (s.options4 & SUB4_VC_PREEMPTACTION_VM)
            jdPrt(strFormat("%s <%s>", msg8(670, ", Requested vm action").c_str(), jdStr(s.vcVmActions)));
    } else if (s.options4 & SUB4_VC_TEMPLATE_NONE) {
        jdPrt(strFormat("%s <%s>", msg8(666, ", Requested machine template").c_str(), "none"));
    }
}

// Asked hosts or clusters: the first with the label, the others after it.
void prtNameList(int num, const char *label, char **names, int count) {
    // names[0] is read before the loop, so an empty or null list has to leave here.
    if (count <= 0 || names == nullptr) return;
    jdPrt(strFormat(", %s <%s>", msg8(num, label).c_str(), jdStr(names[0])));
    for (int i = 1; i < count; i++) jdPrt(strFormat(", <%s>", jdStr(names[i])));
}

}  // namespace

// Leaves the sentence open: no newline is printed here. The items of prtFileNames and
// prtSubDetails start with ", " so that they can continue it, and prtSubDetails closes it with
// ";\n", so it has to run after the others.
void prtJobSubmit(jobInfoEnt *job, int showQueue, int withJobId) {
    const std::string t = jdDispTime(job->submitTime);
    if (withJobId)
        jdPrt(strFormat(msg8(569, "%s: Job <%s> submitted from host <%s>").c_str(), t.c_str(),
                        vqb_jobid2str(job->jobId), jdStr(job->fromHost)));
    else
        jdPrt(strFormat(msg8(570, "%s: Submitted from host <%s>").c_str(), t.c_str(), jdStr(job->fromHost)));
    if (job->submit.options2 & SUB_HOLD) jdPrt(msg8(570, " with hold"));
    if (showQueue) jdPrt(strFormat(msg8(571, ", to Queue <%s>").c_str(), jdStr(job->submit.queue)));
    vqbTiming tm;
    // The start and end calls bracket only prtBTTime and must share the same tm and the same
    // level, 2.
    vqbTimingStart_(&tm, 2);
    prtBTTime(job);
    vqbTimingEnd_(&tm, 2, "prtBTTime");
}

int prtBTTime(jobInfoEnt *job) {
    // Zero or a negative value counts as no time given, and the item is left out.
    if (job->submit.beginTime > 0)
        jdPrt(strFormat(", %s <%s>", msg8(572, "Specified Start Time").c_str(),
                        jdFullTime(job->submit.beginTime).c_str()));
    if (job->submit.termTime > 0)
        jdPrt(strFormat(", %s <%s>", msg8(573, "Specified Termination Time").c_str(),
                        jdFullTime(job->submit.termTime).c_str()));
    return 0;
}

void prtFileNames(jobInfoEnt *job, int mode) {
    const submit &s = job->submit;
    if (mode == 1) {
        std::string label = "CWD";
        // With no subcwd, cwd is shown as "CWD". With a subcwd, that one takes the "CWD" label,
        // and cwd follows as "Specified CWD" only if SUB3_CWD is set. So mode 1 prints one or two
        // directories, never none.
        if (job->subcwd != nullptr) {
            jdPrt(strFormat(", CWD <%s>", dirForm(job->subcwd).c_str()));
            label = msg8(703, "Specified CWD");
        }
        if ((s.options3 & SUB3_CWD) || job->subcwd == nullptr)
            jdPrt(strFormat(", %s <%s>", label.c_str(), dirForm(job->cwd).c_str()));
    }
    if (s.options & SUB_IN_FILE)
        jdPrt(strFormat(", %s <%s>", msg8(577, "Input File").c_str(), jdStr(s.inFile)));
    // The spooled form has its own bit in options2 and is tested independently of SUB_IN_FILE.
    if (s.options2 & SUB2_IN_FILE_SPOOL)
        jdPrt(strFormat(", %s(Spooled) <%s>", msg8(577, "Input File").c_str(), jdStr(s.inFile)));
    // The overwrite bit only selects the label; without SUB_OUT_FILE it has no effect. The error
    // file below follows the same pattern.
    if (s.options & SUB_OUT_FILE) {
        const char *label =
            (s.options2 & SUB2_OUT_FILE_OVERWRITE) ? "Output File (overwrite)" : "Output File";
        jdPrt(strFormat(", %s <%s>", msg8(578, label).c_str(), jdStr(s.outFile)));
    }
    if (s.options & SUB_ERR_FILE) {
        const char *label = (s.options2 & SUB2_ERR_FILE_OVERWRITE) ? "Error File (overwrite)" : "Error File";
        jdPrt(strFormat(", %s <%s>", msg8(579, label).c_str(), jdStr(s.errFile)));
    }
    if (mode == 1) labelled(595, "Outdir", job->outdir);
    if (s.nxf != 0) {
        jdPrt(strFormat(", %s", msg8(580, "Copy Files").c_str()));
        // Each entry prints as "<subFn> <operator> <execFn>" in double quotes. xfOpStr is called
        // once per strFormat, so its shared buffer has been copied into the result before the next
        // round overwrites it.
        for (int i = 0; i < s.nxf && s.xf != nullptr; i++)
            jdPrt(strFormat(" \"%s %s %s\"", jdStr(s.xf[i].subFn), xfOpStr(s.xf[i].options),
                            jdStr(s.xf[i].execFn)));
    }
}

char *xfOpStr(int options) {
    static char op[8];
    // The buffer is static and still holds the previous result, so it must be emptied before
    // strcat appends. Four operators and the terminator need 5 of the 8 bytes. 0x1 with 0x4 gives
    // ">>", 0x1 with 0x2 gives "><", and no known bit gives an empty string.
    op[0] = '\0';
    if (options & 0x1) strcat(op, ">");
    if (options & 0x4) strcat(op, ">");
    if (options & 0x2) strcat(op, "<");
    if (options & 0x8) strcat(op, "<");
    return op;
}

// Continues the open submission sentence with one ", ..." item for each option in use, then closes
// it. The limits come after the closing ";\n" because they are separate lines, not items of the
// sentence.
int prtSubDetails(jobInfoEnt *job, char *hostSpec, float cpuFactor) {
    const submit &s = job->submit;
    auto flag = [](int num, const char *label) { jdPrt(strFormat(", %s", msg8(num, label).c_str())); };

    // The case with both bits must be tested first, otherwise a job asking for both mails would
    // show only one of them.
    if ((s.options & SUB_NOTIFY_END) && (s.options & SUB_NOTIFY_BEGIN))
        flag(581, "Notify when job begins/ends");
    else if (s.options & SUB_NOTIFY_BEGIN)
        flag(582, "Notify when job begins");
    else if (s.options & SUB_NOTIFY_END)
        flag(583, "Notify when job ends");
    if (s.options & SUB_EXCLUSIVE) flag(584, "Exclusive Execution");
    if (s.options & SUB_RERUNNABLE) flag(585, "Re-runnable");
    if (s.options3 & SUB3_NOT_RERUNNABLE) flag(603, "Not Re-runnable");
    if (s.options & SUB_RESTART) {
        // The force bit is looked at only for a restarted job and replaces the plain "Restart"
        // text.
        if (s.options & SUB_RESTART_FORCE)
            flag(586, "Restart force");
        else
            jdPrt(strFormat(", %s", jdMsg(33, 4405, "Restart")));
    }
    prtCheckpoint(job);
    // Nothing is shown when neither number is above 1. Equal numbers print once, so 4 and 4 give
    // "4 Processors Requested", while 1 and 4 give "1-4 Processors Requested".
    if (s.numProcessors > 1 || s.maxNumProcessors > 1) {
        const std::string label = msg8(590, "Processors Requested");
        if (s.numProcessors == s.maxNumProcessors)
            jdPrt(strFormat(", %d %s", s.numProcessors, label.c_str()));
        else
            jdPrt(strFormat(", %d-%d %s", s.numProcessors, s.maxNumProcessors, label.c_str()));
    }
    if (s.options3 & SUB3_AUTO_RESIZABLE) flag(672, "Autoresizable");
    if (s.options3 & SUB3_RESIZE_NOTIFY_CMD)
        jdPrt(strFormat(", %s <%s>", msg8(673, "Notification command").c_str(),
                        s.notifyCmd != nullptr ? s.notifyCmd : "<NULL>"));
    labelled(592, "Requested Resources", s.resReq);
    labelled(594, "Dependency Condition", s.dependCond);
    labelled(596, "Time Event", s.timeEvent);
    labelled(597, "Login Shell", s.loginShell);
    labelled(598, "Pre-execution Command", s.preExecCmd);
    labelled(600, "Post-execution Command", s.postExecCmd);
    labelled(660, "Requeue Exit Values", s.requeueEValues);
    prtNameList(599, "Specified Hosts", s.askedHosts, s.numAskedHosts);
    prtNameList(700, "Specified Clusters", s.askedClusters, s.numAskedClusters);
    if (s.options & SUB_WINDOW_SIG)
        jdPrt(strFormat(", %s <%d>", msg8(601, "Signal Value").c_str(), sig_decode(s.sigValue)));
    labelled(602, "Exception handlers", s.exceptList);
    // The bit alone is not enough: a priority of zero or below is not shown.
    if ((s.options2 & SUB2_JOB_PRIORITY) && s.userPriority > 0)
        jdPrt(strFormat(", %s <%d>", jdMsg(33, 5016, "User Priority"), s.userPriority));
    if (s.options2 & SUB_JOB_WARNING_ACTION)
        jdPrt(strFormat(msg8(655, ", Job warning action <%s>").c_str(), jdStr(s.warningAction)));
    // The warning time and the migration threshold below are held in seconds and divided down to
    // whole minutes.
    if (s.options2 & SUB_JOB_ACTION_WARNING_TIME)
        jdPrt(strFormat(msg8(656, ", Job action warning time <%d minute(s)>").c_str(),
                        s.warningTimePeriod / 60));
    if (s.options3 & SUB3_MIG)
        jdPrt(strFormat(msg8(659, ", Migration threshold %d minute(s)").c_str(), s.migThreshold / 60));
    prtMachine(s);
    if (s.options4 & kSub4Network)
        jdPrt(strFormat(", %s <%s>", msg8(700, "Requested Network").c_str(), jdStr(s.network)));
    // The period is not a field of submit but a pair in submitExt, looked up by its key and
    // printed as text.
    if (s.options4 & SUB4_VC_CHKPNTVM)
        jdPrt(strFormat("%s <%s>", msg8(670, ", VC Checkpoint period").c_str(),
                        jdStr(get_pairFromSubmit_ext(s.submitExt, kVcChkpntPeriodKey))));
    // Ends the sentence begun by prtJobSubmit, so a new ", ..." option has to be printed above
    // this line.
    jdPrt(";\n");
    if (s.options3 & SUB3_RUNTIME_ESTIMATION) {
        jdPrt(msg8(658, " RUNTIME\n"));
        prtLimit(s.runtimeEstimation, hostSpec, cpuFactor);
        printf("\n");
    }
    prtResourceLimit(s.rLimits, hostSpec, cpuFactor, nullptr, nullptr);
    return 0;
}

void prtTimeEvent(jobInfoEnt *job) {
    if (!jdHas(job->submit.timeEvent)) return;
    // A job with a time-event expression but neither a last nor a next event prints nothing,
    // rather than two "none" lines.
    if (job->lastEventTime == 0 && job->nextEventTime == 0) return;
    if (job->lastEventTime != 0)
        jdPrt(strFormat(msg8(564, " Last time event <%s>").c_str(), jdFullTime(job->lastEventTime).c_str()));
    else
        jdPrt(msg8(565, " Last time event <none>"));
    // The value is in seconds and shown in minutes with two decimals: 90 gives "1.50". Values up
    // to 0.01 count as nothing remaining.
    if (job->timeRemaining > 0.01)
        jdPrt(strFormat(msg8(566, "\n Remain <%.2f> minutes").c_str(), job->timeRemaining / 60.0));
    // The lines above end without a newline, so both branches start with one. They also end with
    // one, which closes the block.
    if (job->nextEventTime != 0)
        jdPrt(strFormat("\n %s <%s>\n", msg8(567, "Next time event").c_str(),
                        jdFullTime(job->nextEventTime).c_str()));
    else
        jdPrt(strFormat("\n %s\n", msg8(568, "Next time event <none>").c_str()));
}
