#include "batch/submit/req_build.h"

#include <pwd.h>
#include <sys/stat.h>

#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"
#include "base/hosts/task_list.h"
#include "base/runtime/admin_hosts.h"
#include "base/runtime/signals.h"
#include "base/runtime/units.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/core/limit_util.h"
#include "batch/core/network_req.h"
#include "batch/core/value_check.h"
#include "batch/submit/extsched_check.h"
#include "batch/submit/shell_limits.h"
#include "batch/submit/spool_copy.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/user_info.h"

static_assert(sizeof(xferFile) == sizeof(xFile) && offsetof(xferFile, options) == offsetof(xFile, options),
              "a record's transfer entries travel as the request's");

namespace {

char emptyText[1] = "";

char *orEmpty(bool given, char *value) { return given && value != nullptr ? value : emptyText; }

// Refusal helpers: -1 with a batch error number, and ENAMETOOLONG for a
// refusal for length.
int refuse(int err) {
    vqberrno = err;
    return -1;
}
int refuseLong(int err) {
    errno = ENAMETOOLONG;
    return refuse(err);
}
int refuseKeep() { return -1; }

// A given text field: its value, missing refused with `missingErr` (0: keep
// vqberrno), `bound` or more characters refused with `longErr` (long).
bool textField(uint32_t bits, uint32_t bit, char *value, char **out, int missingErr, size_t bound,
               int longErr, bool markLong, int *cc) {
    if ((bits & bit) == 0) {
        *out = emptyText;
        return true;
    }
    if (value == nullptr) {
        *cc = missingErr != 0 ? refuse(missingErr) : refuseKeep();
        return false;
    }
    if (bound != 0 && strlen(value) >= bound) {
        *cc = markLong ? refuseLong(longErr) : (longErr != 0 ? refuse(longErr) : refuseKeep());
        return false;
    }
    *out = value;
    return true;
}

const char kCmdSeps[] = ";&><|\t\n";

// The command as the request carries it: the part between the script
// markers, line ends joined with ";" or " ", no ";" at the end.
std::string joinCommand(const char *command) {
    std::string text(command, strnlen(command, 4095));
    static const char kMarker[] = "SCRIPT_\n";
    const size_t first = text.find(kMarker);
    if (first != std::string::npos) {
        text = text.substr(first + strlen(kMarker));
        const size_t second = text.find(kMarker);
        if (second != std::string::npos) {
            const size_t lineStart = text.rfind('\n', second);
            text = text.substr(0, lineStart == std::string::npos ? 0 : lineStart + 1);
        }
    }
    std::string out;
    for (char c : text) {
        if (c != '\n') {
            out += c;
            continue;
        }
        size_t k = out.find_last_not_of(" \t");
        out += (k == std::string::npos || out[k] == ';' || out[k] == '&') ? ' ' : ';';
    }
    const size_t k = out.find_last_not_of(" \t\n\v\f\r");
    if (k != std::string::npos && out[k] == ';') out.erase(k, 1);
    return out.substr(0, 4095);
}

bool commandStartsWell(const char *cmd) {
    return cmd != nullptr && cmd[0] != '\0' && (cmd[0] == ' ' || strchr(kCmdSeps, cmd[0]) == nullptr);
}

// The task name that picks the default resource requirement.
std::string taskName(const char *command) {
    static const char kView[] = "vcstool setview -exec \"cd $VQ_SUBCWD;";
    const char *v = strstr(command, kView);
    if (v != nullptr) {
        const char *w = v + strlen(kView) + 1;
        if (w > command + strlen(command)) return "";
        return std::string(w, strcspn(w, " ")).substr(0, 4096);
    }
    return std::string(command, strcspn(command, " ;&><|\t\n")).substr(0, 4096);
}

void limitRule(submit *req, submitReq *sreq) {
    for (int &l : sreq->rLimits) l = -1;
    const bool big = !limitIsOk_(req->rLimits);
    const bool unscaled = (unifiedUnit != 0 && unifiedUnit != -1) || big;
    if (big) sreq->options |= SUB_RLIMIT_UNIT_SET;
    const int scale = unscaled ? 1 : 1024;
    const int *r = req->rLimits;
    int *q = sreq->rLimits;
    if (r[VQ_RLIMIT_CPU] >= 0) q[VQ_RLIMIT_CPU] = r[VQ_RLIMIT_CPU];
    if (r[VQ_RLIMIT_RUN] >= 0) q[VQ_RLIMIT_RUN] = r[VQ_RLIMIT_RUN];
    if (r[VQ_RLIMIT_CORE] >= 0) q[VQ_RLIMIT_CORE] = r[VQ_RLIMIT_CORE] * scale;
    for (int i : {VQ_RLIMIT_FSIZE, VQ_RLIMIT_DATA, VQ_RLIMIT_STACK, VQ_RLIMIT_RSS, VQ_RLIMIT_SWAP})
        if (r[i] > 0) q[i] = r[i] * scale;
    for (int i : {VQ_RLIMIT_NOFILE, VQ_RLIMIT_OPEN_MAX, VQ_RLIMIT_PROCESS, VQ_RLIMIT_THREAD})
        if (r[i] > 0) q[i] = r[i];
}

}  // namespace

void releaseReqRequeue(submitReq *sreq) {
    if (sreq->requeueEValues != nullptr && sreq->requeueEValues != emptyText) freeReqRequeueEValues(sreq);
    free(sreq->requeue.reqValues);
    sreq->requeueEValues = emptyText;
    sreq->requeue = requeue{0, nullptr};
}

int chkDependCond(const char *cond) {
    (void)cond;
    return 0;
}

int isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int isAbsolutePath(const char *path) {
    if (path == nullptr) return 0;
    return path[0] == '/' || path[0] == '\\' ||
           (isLetter(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

int getCommonParams(submit *req, submitReq *sreq, submitReply *reply) {
    if (req == nullptr || sreq == nullptr || reply == nullptr) return -1;
    int cc = 0;
    const uint32_t o1 = req->options, o2 = req->options2, o3 = req->options3, o4 = req->options4;
    sreq->options = o1;
    sreq->options2 = static_cast<int32_t>(o2);
    sreq->options3 = static_cast<int32_t>(o3);
    sreq->options4 = static_cast<int32_t>(o4);

    if (!textField(o1, SUB_QUEUE, req->queue, &sreq->queue, 18, 0, 0, false, &cc)) return cc;

    sreq->numAskedHosts = 0;
    sreq->askedHosts = nullptr;
    if (o1 & SUB_HOSTS) {
        if (req->numAskedHosts < 0) return refuseKeep();
        for (int i = 0; i < req->numAskedHosts; i++) {
            const char *h = req->askedHosts != nullptr ? req->askedHosts[i] : nullptr;
            if (h == nullptr || (strlen(h) >= 255 && !(strchr(h, '[') && strchr(h, ']')))) {
                reply->rejectIndex = i;
                return refuse(VQBE_BAD_HOST);
            }
        }
        sreq->numAskedHosts = req->numAskedHosts;
        sreq->askedHosts = req->askedHosts;
    }

    if (o3 & SUB3_USER_SHELL_LIMITS) {
        if (getUserShellLimits(req->rLimits) != 0) return refuse(VQBE_SYS_CALL);
    } else if (req->delOptions3 & SUB3_USER_SHELL_LIMITS) {
        for (int i = 0; i < VQB_RLIM_NLIMITS; i++)
            if (i != VQ_RLIMIT_RUN && req->rLimits[i] == -1) req->rLimits[i] = -2;
    }
    limitRule(req, sreq);

    if (!textField(o1, SUB_HOST_SPEC, req->hostSpec, &sreq->hostSpec, 0, 255, 0, false, &cc)) return cc;
    sreq->dependCond = emptyText;
    if ((o1 & SUB_DEPEND_COND) && req->dependCond != nullptr && chkDependCond(req->dependCond) == 0)
        sreq->dependCond = req->dependCond;
    sreq->timeEvent = orEmpty(o1 & SUB_TIME_EVENT, req->timeEvent);
    sreq->beginTime = req->beginTime;
    sreq->termTime = req->termTime;
    if (req->beginTime > 0 && req->termTime > 0 && req->termTime < req->beginTime)
        return refuse(VQBE_START_TIME);
    sreq->submitTime = time(nullptr);
    if (!textField(o1, SUB_PRE_EXEC, req->preExecCmd, &sreq->preExecCmd, 0, 4095, 0, false, &cc)) return cc;
    if (!textField(o1, SUB_USER_GROUP, req->userGroup, &sreq->userGroup, VQBE_BAD_ARG, 512, VQBE_BAD_ARG,
                   true, &cc))
        return cc;
    sreq->exceptList = orEmpty(o1 & SUB_EXCEPTION, req->exceptList);
    sreq->userPriority = (o2 & SUB2_JOB_PRIORITY) ? req->userPriority : -1;
    sreq->rsvId = orEmpty(o2 & SUB2_USE_RSV, req->rsvId);
    sreq->extsched = emptyText;
    if ((o2 & SUB_EXTSCHED_PARAM) && req->extsched != nullptr) {
        if (!extSyntaxChk(req->extsched)) {
            fprintf(stderr, "%s\n", extStrError());
            return refuse(225);  // "Extsched option syntax error"
        }
        sreq->extsched = req->extsched;
    }
    sreq->warningAction = orEmpty(o2 & SUB_JOB_WARNING_ACTION, req->warningAction);
    sreq->warningTimePeriod = (o2 & SUB_JOB_ACTION_WARNING_TIME) ? req->warningTimePeriod : -1;
    if (o2 & SUB2_JOB_GROUP) {
        if (req->jobGroup == nullptr || strlen(req->jobGroup) > 511 || !checkJgrpOption(req->jobGroup))
            return refuse(129);  // "Bad or empty job group name"
        sreq->jobGroup = req->jobGroup;
    } else {
        sreq->jobGroup = emptyText;
    }
    sreq->sla = orEmpty(o2 & SUB2_SLA, req->sla);
    sreq->licenseProject = orEmpty(o2 & SUB2_LICENSE_PROJECT, req->licenseProject);
    sreq->app = orEmpty(o3 & SUB3_APP, req->app);
    sreq->apsString = emptyText;
    sreq->jobFileData.len = 0;
    sreq->jobFileData.data = emptyText;
    if (!textField(o3, SUB3_POST_EXEC, req->postExecCmd, &sreq->postExecCmd, 0, 4095, 0, false, &cc))
        return cc;
    sreq->runtimeEstimation =
        ((o3 & SUB3_RUNTIME_ESTIMATION) && req->runtimeEstimation >= 0) ? req->runtimeEstimation : -1;
    if (o3 & SUB3_RESIZE_NOTIFY_CMD) {
        if (req->notifyCmd == nullptr) return refuseKeep();
        if (strlen(req->notifyCmd) > 4095) return refuse(356);  // "Job notify command must be less than 4096"
        sreq->notifyCmd = req->notifyCmd;
    } else {
        sreq->notifyCmd = emptyText;
    }
    if (o3 & SUB_JOB_DESCRIPTION) {
        if (req->jobDescription == nullptr) return refuseKeep();
        subNewLine_(req->jobDescription);
        if (strlen(req->jobDescription) >= 4095) return refuse(410);  // "Job description too long"
        sreq->jobDescription = req->jobDescription;
    } else {
        sreq->jobDescription = emptyText;
    }
    sreq->submitExt = req->submitExt;
    sreq->numAskedClusters = 0;
    sreq->askedClusters = nullptr;
    if (o4 & FL_SUB_CLUSTERS) {
        sreq->numAskedClusters = req->numAskedClusters;
        sreq->askedClusters = req->askedClusters;
    }
    sreq->flow_id = orEmpty(true, req->fid);
    sreq->userTgt = lenData{0, nullptr};
    sreq->outdir = orEmpty(true, req->outdir);
    sreq->vcTmpls = orEmpty(true, req->vcTmpls);
    sreq->vcVmActions = orEmpty(true, req->vcVmActions);

    freeNetworkReq(&sreq->network);
    sreq->network = networkReq{0, -1, 0, nullptr};
    if (o4 & SUB4_NETWORK) {
        if (o1 & SUB_CHKPNT_DIR) return refuse(600);  // "TQE job cannot be checkpointed"
        const int err = getNetworkReqFromString(req->network, &sreq->network);
        if (err != 0) {
            freeNetworkReq(&sreq->network);
            sreq->network = networkReq{0, -1, 0, nullptr};
            return refuse(err);
        }
    }
    return 0;
}

int getOtherParams(submit *req, submitReq *sreq, submitReply *reply, const vqdAuth *auth, char *spoolBuf) {
    (void)reply;
    int cc = 0;
    const uint32_t o1 = req->options, o2 = req->options2, o3 = req->options3;

    if (!textField(o1, SUB_JOB_NAME, req->jobName, &sreq->jobName, VQBE_BAD_JOBNAME, 4095, VQBE_BAD_JOBNAME,
                   false, &cc))
        return cc;

    if ((o1 & SUB_RES_REQ) && req->resReq != nullptr) {
        if (strlen(req->resReq) > 511) return refuse(VQBE_BAD_RESREQ);
        snprintf(sreq->resReq, SUBMIT_RESREQ_BUF, "%s", req->resReq);
    } else {
        sreq->resReq[0] = '\0';
        if (req->command != nullptr) vq_eligible(taskName(req->command).c_str(), sreq->resReq, 2);
    }

    // Processors.
    if (req->numProcessors < 0 || req->maxNumProcessors < req->numProcessors) return refuse(VQBE_BAD_ARG);
    if (req->numProcessors == 0 && req->maxNumProcessors == 0) {
        req->options2 |= SUB2_DEFAULT_PROCESSORS;
        sreq->options2 |= SUB2_DEFAULT_PROCESSORS;
    }
    if (req->numProcessors == SUB_PROCS_DEFAULT || req->maxNumProcessors == SUB_PROCS_DEFAULT) {
        sreq->numProcessors = sreq->maxNumProcessors = SUB_PROCS_DEFAULT;
    } else {
        sreq->numProcessors = req->numProcessors != 0 ? req->numProcessors : 1;
        sreq->maxNumProcessors = req->maxNumProcessors != 0 ? req->maxNumProcessors : 1;
    }

    sreq->sigValue = 0;
    if (o1 & SUB_WINDOW_SIG) {
        const int sig = sig_encode(req->sigValue);
        if (sig < 0 || sig > 31) return refuse(41);  // "Signal not supported"
        sreq->sigValue = sig;
    }

    struct passwd *pw = getpwdirvqduser_(auth->userName);
    if (pw == nullptr || pw->pw_dir == nullptr) return refuse(VQBE_SYS_CALL);
    if (strlen(pw->pw_dir) >= SUBMIT_HOMEDIR_BUF - 1) return refuseLong(VQBE_SYS_CALL);
    snprintf(sreq->subHomeDir, SUBMIT_HOMEDIR_BUF, "%s", pw->pw_dir);

    // Input file.
    sreq->inFile = emptyText;
    sreq->inFileSpool = emptyText;
    if (o1 & SUB_IN_FILE) {
        if (req->inFile == nullptr) return refuse(VQBE_BAD_ARG);
        if (strlen(req->inFile) >= 4095) return refuseLong(VQBE_SYS_CALL);
        sreq->inFile = req->inFile;
    } else if (o2 & SUB2_IN_FILE_SPOOL) {
        if (req->inFile == nullptr) return refuse(VQBE_BAD_ARG);
        if (strlen(req->inFile) >= 4095) return refuseLong(VQBE_SYS_CALL);
        if (isDefaultSpoolDirDisabled()) return refuse(265);  // "Default Spool Directory is disabled"
        const char *rec = chUserCopySpoolFile(req->inFile, SPOOL_KIND_INPUT);
        if (rec == nullptr) return refuseKeep();
        const char *spool = rec + SPOOL_RECORD_HALF;
        if (strlen(spool) >= SUBMIT_SPOOL_HALF) return refuseLong(VQBE_SYS_CALL);
        snprintf(spoolBuf, SUBMIT_SPOOL_HALF, "%s", spool);
        sreq->inFileSpool = spoolBuf;
        sreq->inFile = req->inFile;
    }
    if (!textField(o1, SUB_OUT_FILE, req->outFile, &sreq->outFile, VQBE_BAD_ARG, 4095, VQBE_SYS_CALL, true,
                   &cc))
        return cc;
    if (!textField(o1, SUB_ERR_FILE, req->errFile, &sreq->errFile, VQBE_BAD_ARG, 4095, VQBE_SYS_CALL, true,
                   &cc))
        return cc;

    // Command.
    if (req->command == nullptr) return refuse(40);  // "Empty job"
    const std::string joined = joinCommand(req->command);
    snprintf(sreq->command, SUBMIT_COMMAND_BUF, "%s", joined.c_str());
    if (!commandStartsWell(req->command)) return refuse(40);
    const bool modify = (o1 & SUB_MODIFY) != 0;
    if (o2 & SUB2_NEW_COMMAND) {
        if (!commandStartsWell(req->newCommand)) return refuse(40);
        snprintf(sreq->command, SUBMIT_COMMAND_BUF, "%s", req->newCommand);
    }
    sreq->commandSpool = emptyText;
    if (o2 & SUB2_JOB_CMD_SPOOL) {
        if (isDefaultSpoolDirDisabled()) return refuse(265);
        const char *src = req->command;
        if (modify && (o2 & SUB2_NEW_COMMAND)) src = req->newCommand;
        const char *marker = strstr(src, "SCRIPT_\n");
        if (!modify && marker != nullptr) src = marker + strlen("SCRIPT_\n");
        int plen = 0;
        const char *word = getCmdPathName_(src, &plen);
        if (word == nullptr || plen <= 0) return refuse(40);
        if (plen >= 4096) return refuseLong(VQBE_SYS_CALL);
        const std::string path(word, static_cast<size_t>(plen));
        const char *rec = chUserCopySpoolFile(path.c_str(), SPOOL_KIND_COMMAND);
        if (rec == nullptr) return refuseKeep();
        const char *spool = rec + SPOOL_RECORD_HALF;
        const size_t slen = strlen(spool);
        if (slen >= SUBMIT_SPOOL_HALF) return refuseLong(VQBE_SYS_CALL);
        snprintf(spoolBuf + SUBMIT_SPOOL_HALF, SUBMIT_SPOOL_HALF, "%s", spool);
        sreq->commandSpool = spoolBuf + SUBMIT_SPOOL_HALF;
        if (!modify) {
            const size_t off = static_cast<size_t>(word - req->command);
            std::string replaced = std::string(req->command, off) + spool + (req->command + off + plen);
            char *nc = static_cast<char *>(realloc(req->command, replaced.size() + 1));
            if (nc == nullptr) return refuse(VQBE_NO_MEM);
            memcpy(nc, replaced.c_str(), replaced.size() + 1);
            req->command = nc;
        }
    }

    // Checkpointing.
    sreq->chkpntPeriod = 0;
    if (o1 & SUB_CHKPNT_PERIOD) {
        if (!(o1 & SUB_CHKPNT_DIR) || req->chkpntPeriod < 0) return refuseKeep();
        sreq->chkpntPeriod = req->chkpntPeriod;
    }
    sreq->chkpntDir = emptyText;
    if (o1 & SUB_CHKPNT_DIR) {
        if (req->chkpntDir == nullptr) return refuse(VQBE_BAD_ARG);
        if (strlen(req->chkpntDir) >= 4001) return refuseLong(VQBE_SYS_CALL);
        if (sreq->options4 & SUB4_NETWORK) return refuse(600);
        sreq->chkpntDir = req->chkpntDir;
    }
    sreq->restartPid = 0;
    sreq->nxf = 0;
    sreq->xf = nullptr;
    if ((o1 & SUB_OTHER_FILES) && req->nxf > 0) {
        sreq->nxf = req->nxf;
        sreq->xf = reinterpret_cast<xFile *>(req->xf);
    }
    sreq->jobFile = emptyText;
    char *me = vq_getmyhostname2();
    if (me == nullptr) return refuse(VQBE_VQDLIB);
    sreq->fromHost = me;
    const mode_t mask = umask(0);
    umask(mask);
    sreq->umask = static_cast<int32_t>(mask);

    // Working directory.
    const char *cwd = req->cwd;
    if (!(req->options3 & SUB3_CWD) && !(o1 & (SUB_MODIFY | SUB_MODIFY_ONCE))) {
        const char *env = getenv("VQB_JOB_CWD");
        if (env != nullptr && env[0] != '\0') {
            cwd = env;
            req->options3 |= SUB3_CWD;
            sreq->options3 |= SUB3_CWD;
        }
    }
    if ((req->options3 & SUB3_CWD) && cwd != nullptr) {
        if (isAbsolutePath(cwd)) {
            if (strlen(cwd) > 4095) return refuse(291);  // "Current working directory name too long"
            snprintf(sreq->cwd, USERINFO_CWD_LEN, "%s", cwd);
        } else {
            if (strlen(sreq->cwd) + 1 + strlen(cwd) >= 4095) return refuse(291);
            std::string joinedCwd = std::string(sreq->cwd) + "/" + cwd;
            snprintf(sreq->cwd, USERINFO_CWD_LEN, "%s", joinedCwd.c_str());
        }
    }
    stripHomeDirPath(sreq->cwd, sreq->subHomeDir);
    if (sreq->subcwd != nullptr && sreq->subcwd[0] != '\0') stripHomeDirPath(sreq->subcwd, sreq->subHomeDir);

    if (!textField(o1, SUB_MAIL_USER, req->mailUser, &sreq->mailUser, VQBE_BAD_ARG, 255, VQBE_SYS_CALL, true,
                   &cc))
        return cc;
    if (!textField(o1, SUB_PROJECT_NAME, req->projectName, &sreq->projectName, VQBE_BAD_ARG, 60, VQBE_BAD_ARG,
                   true, &cc))
        return cc;
    if (!textField(o1, SUB_LOGIN_SHELL, req->loginShell, &sreq->loginShell, VQBE_BAD_ARG, 59, VQBE_BAD_ARG,
                   true, &cc))
        return cc;
    sreq->schedHostType = emptyText;
    sreq->apsString = emptyText;
    if ((o3 & SUB3_ABSOLUTE_PRIORITY) && req->apsString != nullptr &&
        !(req->delOptions3 & SUB3_ABSOLUTE_PRIORITY))
        sreq->apsString = req->apsString;

    releaseReqRequeue(sreq);
    sreq->requeue = requeue{0, nullptr};
    if (o3 & SUB3_JOB_REQUEUE) {
        if (setReqRequeueEValues(sreq, req->requeueEValues) != 0) {
            sreq->requeueEValues = emptyText;
            return -1;
        }
    }

    sreq->initChkpntPeriod = 0;
    if (o3 & SUB3_INIT_CHKPNT_PERIOD) {
        if (!(o1 & SUB_CHKPNT_DIR) || req->initChkpntPeriod < 0) return refuseKeep();
        sreq->initChkpntPeriod = req->initChkpntPeriod;
    }
    sreq->migThreshold = -1;
    if (o3 & SUB3_MIG) {
        if (req->migThreshold < 0) return refuseKeep();
        sreq->migThreshold = req->migThreshold;
    }
    if (!textField(o3, SUB3_RESIZE_NOTIFY_CMD, req->notifyCmd, &sreq->notifyCmd, VQBE_BAD_ARG, 4095,
                   VQBE_SYS_CALL, true, &cc))
        return cc;
    if ((o2 & SUB_JOB_WARNING_ACTION) && sreq->warningAction[0] != '\0' && getSigVal(sreq->warningAction) < 0)
        return refuse(224);  // "The warning action (signal) is not valid"
    if ((o2 & SUB_JOB_ACTION_WARNING_TIME) && sreq->warningTimePeriod != -1 && sreq->warningTimePeriod <= 0)
        return refuse(187);  // "The action warning time is not valid"
    return 0;
}
