/*
 * Takes one batch command line from its arguments to the master's answer and makes a return value
 * of that answer. do_sub starts the library, clears what an earlier run left, reads the site's
 * keys, has fillReq build the record and hands it to vqb_submit; submit mode may branch off to
 * do_pack_sub or have the resource requirement rewritten first. A failure travels as the number in
 * vqberrno: prtErrMsg picks the value of the record or reply that belongs to it, and subRefused
 * ends the line. The globals are process-wide, so the reset comes before reading and filling.
 */
#include "cmd/qzrevive/sub_front.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/resreq_checks.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_entry.h"
#include "batch/submit/submit_rec.h"
#include "batch/core/condensed_hosts.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/pack_sub.h"

// The order must match subEnvPos in the header, which gives the positions in this table. The null
// name ends the table for resetSubFront_; the values are heap texts that it frees.
confParamEnt subEnvParams[] = {
    {"VQB_IRIX_NODESIZE", nullptr},
    {"VQD_DEFAULT_EXTSCHED", nullptr},
    {"VQB_ESNAP_METHOD", nullptr},
    {"VQB_ESNAP_METHOD_DIR", nullptr},
    {"VQB_ESNAP_KEEP_OUTPUT", nullptr},
    {"VQD_RSH", nullptr},
    {"VQD_DISABLE_SPOOL_DIR", nullptr},
    {"VQD_VPLUGIN", nullptr},
    {"JOB_STARTER_EXTEND", nullptr},
    {"VQB_MUTE_ESIFT", nullptr},
    {nullptr, nullptr},
};

int muteEsift = 0;
char *errMsg = nullptr;

namespace {

// Longest resource requirement the master takes.
const int kMaxResReqLen = 511;

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

bool entryTrace() { return (logclass & (LC_SCHED | LC_EXEC | LC_TRACE)) != 0; }

const char *notSubmitted() { return M(8, 1551, "Job not submitted"); }

bool hasText(const char *s) { return s != nullptr && s[0] != '\0'; }

// Names of the twelve resource limits, by index.
const char *const kLimitNames[] = {"CPULIMIT",     "FILELIMIT",  "DATALIMIT", "STACKLIMIT", "CORELIMIT",
                                   "MEMLIMIT",     "",           "",          "SWAPLIMIT",  "RUNLIMIT",
                                   "PROCESSLIMIT", "THREADLIMIT"};

// The asked host at `index` once the record's host entries are expanded in
// order ("hostA[1-3]" stands for three names); empty when there is none.
// Entries before the one holding the index are only counted.
std::string expandedHost(const submit *req, int index) {
    if (req->askedHosts == nullptr || index < 0) return "";
    // Position still to go through the entries. With "hostA[1-3]" and "hostB", index 3 passes the
    // first entry (3 names, 0 left) and finds position 0 of the second, hostB.
    int remaining = index;
    for (int i = 0; i < req->numAskedHosts; i++) {
        if (req->askedHosts[i] == nullptr) continue;
        int error = 0;
        const int n = checkHostPattern(req->askedHosts[i], &error);
        if (n < 0) return "";
        if (remaining >= n) {
            remaining -= n;
            continue;
        }
        // Only the one name is made: a wide range is never expanded whole.
        char *name = condensedHostAt(req->askedHosts[i], remaining);
        std::string found = name != nullptr ? name : "";
        free(name);
        return found;
    }
    return "";
}

// The entry at `index` of a list of `n` texts, or null.
const char *listEntry(char **list, int n, int index) {
    if (list == nullptr || index < 0 || index >= n) return nullptr;
    return list[index];
}

// The line for error 38, chosen by which of the CPU and run limits were given.
const char *cpuLimitLine(const submit *req) {
    const bool cpu = req->rLimits[VQ_RLIMIT_CPU] != -1;
    const bool run = req->rLimits[VQ_RLIMIT_RUN] != -1;
    if (run && !cpu) return "Run time limit (qzpost -W) is too large";
    if (cpu && !run) return "CPU time limit (qzpost -c) is too large";
    return "CPU time limit (qzpost -c) or run time limit (qzpost -W) is too large";
}

int subRefused(submit *req, submitReply *reply);

}  // namespace

void prtErrMsg(submit *req, submitReply *reply) {
    // Stands in for a null reply, so the cases below read its zero and null fields without testing
    // the pointer.
    submitReply none{};
    if (reply == nullptr) reply = &none;
    if (req == nullptr) {
        sub_perror(nullptr);
        return;
    }
    const char *errorText = reply->errorText != nullptr ? reply->errorText : "";
    const int index = reply->rejectIndex;
    switch (vqberrno) {
        case 1:
        case 126:
        case 136:
            // A reply with a job number blames the command; otherwise the reply's own text goes
            // first and the job name is the last resort.
            if (reply->jobId != 0)
                sub_perror(req->command);
            else if (errorText[0] != '\0')
                sub_perror(errorText);
            else
                sub_perror(req->jobName);
            return;
        case 6:
            sub_perror(req->dependCond);
            return;
        case 7:
        case 18:
        case 20:
        case 22:
        case 399:
        case 400:
        case 598:
            sub_perror((req->options & SUB_QUEUE) ? req->queue : reply->queue);
            return;
        case 29:
            // The number is changed before sub_perror runs, so the printed text is the one for
            // 457. The host is then named as for the cases below.
            if (isServerMeshgate() > 0) vqberrno = 457;
            [[fallthrough]];
        case 23:
        case 441:
        case 452: {
            const std::string host = expandedHost(req, index);
            sub_perror(host.empty() ? nullptr : host.c_str());
            return;
        }
        case 38:
            fputs(cpuLimitLine(req), stderr);
            return;
        case 39:
        case 256:
            // The index comes from the reply, so it is checked before it picks a name. Indexes 6
            // and 7 have an empty name; 8 is SWAPLIMIT.
            sub_perror(index >= 0 && index < VQB_RLIM_NLIMITS ? kLimitNames[index] : nullptr);
            return;
        case 75:
        case 121:
        case 122:
        case 123:
        case 229:
            sub_perror(errorText);
            return;
        case 77:
            sub_perror(req->timeEvent);
            return;
        case 95:
            if (req->resReq != nullptr && strlen(req->resReq) > static_cast<size_t>(kMaxResReqLen))
                fprintf(stderr, "Resource requirement string is over maximum length(%d)", kMaxResReqLen);
            else
                sub_perror(nullptr);
            return;
        case 115:
        case 442:
            sub_perror(req->hostSpec);
            return;
        case 120:
            if (!muteEsift) sub_perror(nullptr);
            return;
        case 200:
            sub_perror(req->rsvId);
            return;
        case 252:
            sub_perror(req->app);
            return;
        case 267:
        case 268:
        case 269:
            sub_perror(errorText[0] != '\0' ? errorText : nullptr);
            return;
        case 328:
        case 329:
            if (errorText[0] != '\0')
                fputs(errorText, stderr);
            else
                sub_perror(nullptr);
            return;
        case 384:
            fputs(errorText, stderr);
            return;
        default:
            break;
    }
    // These numbers use the index as a plain position in the record's list, without expanding host
    // patterns as expandedHost does; listEntry gives null for a position outside it.
    if (vqberrno >= 341 && vqberrno <= 349) {
        sub_perror(listEntry(req->askedHosts, req->numAskedHosts, index));
    } else if (vqberrno == 550 || vqberrno == 552 || vqberrno == 553) {
        sub_perror(listEntry(req->askedClusters, req->numAskedClusters, index));
    } else {
        sub_perror(nullptr);
    }
}

void prtBETime(submit req) {
    if (entryTrace()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "prtBETime");
    if (req.beginTime != 0)
        fprintf(stderr, "%s %s\n", M(8, 1556, "Job will be scheduled after"),
                i18n_ctime(vq_catd, 1, &req.beginTime));
    if (req.termTime != 0)
        fprintf(stderr, "%s %s\n", M(8, 1557, "Job will be terminated by"),
                i18n_ctime(vq_catd, 1, &req.termTime));
}

// Builds the new requirement in a local string and touches the record only once the copy has been
// made, so on -1 the old text is still in place for do_sub to free.
int tsJobResReq(submit *req) {
    static const char kMsts[] = "msts";
    const char *old = req->resReq;
    std::string rewritten;
    if (!hasText(old)) {
        rewritten = kMsts;
    } else if (chkCompoundResReq(old)) {
        fprintf(stderr, "%s",
                M(8, 1584,
                  "TS jobs cannot use compound or alternative resource requirements. Job not submitted.\n"));
        return -1;
    } else {
        rewritten = old;
        const size_t select = rewritten.find("select[");
        const size_t bracket = rewritten.find('[');
        if (select != std::string::npos) {
            // "select[mem>10] rusage[mem=5]" becomes "select[(mem>10) && msts] rusage[mem=5]". The
            // tail is inserted first, because inserting at the earlier position would shift the
            // closing one.
            const size_t open = select + strlen("select[");
            const size_t close = rewritten.find(']', open);
            if (close != std::string::npos) rewritten.insert(close, ") && msts");
            rewritten.insert(open, "(");
        } else if (bracket != std::string::npos) {
            // The blank before the first bracketed section ends the selection: "mem>10
            // rusage[mem=5]" becomes "(mem>10) && msts rusage[mem=5]".
            const size_t blank = rewritten.rfind(' ', bracket);
            if (blank != std::string::npos && blank > 0) {
                rewritten.replace(blank, 1, ") && msts ");
                rewritten.insert(0, "(");
            } else {
                // No condition stands before the section, so there is nothing to enclose:
                // "rusage[mem=5]" becomes "msts rusage[mem=5]".
                rewritten.insert(0, "msts ");
            }
        } else {
            // The parentheses keep a condition such as "a || b" together, giving "(a || b) &&
            // msts"; without them && would bind to b alone.
            rewritten = "(" + rewritten + ") && msts";
        }
    }
    char *text = strdup(rewritten.c_str());
    if (text == nullptr) {
        fprintf(stderr, M(33, 1, "%s: %s() failed."), "do_sub", "malloc");
        fprintf(stderr, ". %s.\n", notSubmitted());
        return -1;
    }
    free(req->resReq);
    req->resReq = text;
    req->options |= SUB_RES_REQ;
    return 0;
}

// Freeing and nulling the values lets it run again at any time, also before the table was ever
// filled. errMsg is only dropped, not freed.
void resetSubFront_(void) {
    for (confParamEnt *e = subEnvParams; e->paramName != nullptr; e++) {
        free(e->paramValue);
        e->paramValue = nullptr;
    }
    muteEsift = 0;
    errMsg = nullptr;
}

int do_sub(int argc, char **argv, int mode) {
    const char *prog = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    const char *slash = strrchr(prog, '/');
    if (vqb_init(slash != nullptr ? slash + 1 : prog) < 0) {
        sub_perror("vqb_init");
        fprintf(stderr, ". %s.\n", notSubmitted());
        return -1;
    }
    if (entryTrace()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "do_sub");

    resetSubFront_();
    const char *envDir = osInvokerEnv_("VQD_ENVDIR");
    vq_readconfenv(subEnvParams, envDir != nullptr ? envDir : "/etc");

    submit req;
    // Cleared before fillReq, because a value left by an earlier run would send this one to
    // do_pack_sub below.
    pFile = nullptr;
    if (fillReq(argc, argv, mode, &req) < 0) {
        fprintf(stderr, ". %s.\n", notSubmitted());
        return -1;
    }
    if (mode == SUB_MODE_SUBMIT) {
        if (pFile != nullptr) return do_pack_sub(&req, mode);
        // Only the presence of the variable counts; an empty value also makes a TS job.
        if (getenv("VQB_TSJOB") != nullptr) {
            req.options2 |= 0x10000;  // a TS job
            if (tsJobResReq(&req) < 0) {
                free(req.resReq);
                return -1;
            }
        }
    }

    // What the front end allocated for the record; the library may replace
    // the command (a spooled command) but frees none of them.
    char *ownResReq = req.resReq;
    // Zeroed, so that a failure before any answer arrives leaves prtErrMsg with null texts and no
    // job number.
    submitReply reply{};
    vqbTiming timing;
    vqbTimingStart_(&timing, 0);
    const int64_t jobId = vqb_submit(&req, &reply);
    vqbTimingEnd_(&timing, 0, "vqb_submit");
    if (mode == SUB_MODE_SUBMIT) commandBuf = req.command;
    // A master that accepts without naming a job has answered out of
    // protocol (the library leaves vqberrno 60): the caller learns of no
    // job, so it is a refusal, not a silent success.
    const int rc = jobId > 0 ? 0 : subRefused(&req, &reply);

    // The transfer entries live in the option parser's array, which it
    // reuses; only their texts are released here.
    for (int i = 0; req.xf != nullptr && i < req.nxf; i++) {
        // Both pointers are nulled after the free, since the array outlives this call and stale
        // texts could be freed again.
        free(req.xf[i].subFn);
        free(req.xf[i].execFn);
        req.xf[i].subFn = req.xf[i].execFn = nullptr;
    }
    free(ownResReq);
    // In submit mode commandBuf now holds the command, so it is not released here; a restart also
    // owns its checkpoint directory text.
    if (mode != SUB_MODE_SUBMIT) free(req.command);
    if (mode == SUB_MODE_RESTART) free(req.chkpntDir);
    return rc;
}

namespace {

// The refusal line of a failed submission, and the result of do_sub.
int subRefused(submit *req, submitReply *reply) {
    // A silenced abort still returns -1, so the exit status tells of it although no line is
    // printed.
    if (muteEsift && vqberrno == 120) return -1;
    if (getenv("QZPOST_CHK_RESREQ") != nullptr) {
        prtErrMsg(req, reply);
        // In this checking mode number 328 counts as success: the line ends with a plain full stop
        // and do_sub returns 0.
        if (vqberrno == 328) {
            fputs(".\n", stderr);
            return 0;
        }
        fprintf(stderr, ". %s.\n", M(8, 1586, "Job cannot be submitted"));
        return -1;
    }
    prtErrMsg(req, reply);
    fprintf(stderr, ". %s.\n", notSubmitted());
    return -1;
}

}  // namespace
