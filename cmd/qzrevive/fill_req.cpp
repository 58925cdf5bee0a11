#include "cmd/qzrevive/fill_req.h"

#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/str_util.h"
#include "batch/core/job_id.h"
#include "batch/submit/extsched_check.h"
#include "batch/submit/opt_file.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/sub_usage.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/copy_command.h"
#include "cmd/qzrevive/job_ext_msg.h"
#include "cmd/qzrevive/job_script.h"
#include "cmd/qzrevive/jsdl_submit.h"
#include "cmd/qzrevive/sub_front.h"
#include "cmd/support/jobid_list.h"

char *commandBuf = nullptr;
int noCommand = 1;

namespace {

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

const char *envValue(int pos) { return subEnvParams[pos].paramValue; }

bool isY(const char *v) { return v != nullptr && strcasecmp(v, "y") == 0; }

// Standard input is a regular file read from its start: a script from a
// file rather than from a terminal or a pipe.
bool scriptFromFile() {
    struct stat st;
    return fstat(0, &st) == 0 && S_ISREG(st.st_mode) && lseek(0, 0, SEEK_CUR) == 0;
}

// What the front end knows of the job script while it builds the record.
struct ScriptState {
    int argc = 0;
    char **argv = nullptr;
};

int readScript(ScriptState &s) { return parseScript(stdin, &s.argc, &s.argv, 5, nullptr); }

// Converts the JSDL file; a command it produced replaces commandBuf. 1 when
// it produced one, 0 when not, -1 on failure.
int convertJsdl(submit *req) {
    if (vqb_jsdl2submit(req, SUB_TMPL_SUBMIT) != 0) return -1;
    if (req->command == nullptr || req->command[0] == '\0') return 0;
    char *copy = strdup(req->command);
    if (copy == nullptr) return -1;
    free(commandBuf);
    commandBuf = copy;
    noCommand = 0;
    return 1;
}

// The positional arguments of a restart or a modification: the checkpoint
// directory or job, or the directory and the job id joined by a slash.
int restartOrModifyTarget(int argc, char **argv, submit *req, int mode) {
    const int n = argc - optind;
    std::string target;
    if (n == 1) {
        target = argv[optind];
    } else if (n == 2) {
        int64_t jobId = 0;
        if (getOneJobId(argv[optind + 1], &jobId, 0) < 0) return -1;
        target = std::string(argv[optind]) + "/" + vqb_jobidinstr(jobId);
    } else {
        subUsage_(req->options, nullptr);
        return -1;
    }
    // Heap texts of any length: checkpoint directories can be long.
    req->command = strdup(target.c_str());
    if (req->command == nullptr) {
        fprintf(stderr, M(33, 1, "%s: %s() failed."), "fillReq", "malloc");
        return -1;
    }
    if (mode == SUB_MODE_RESTART) {
        req->chkpntDir = strdup(target.c_str());
        if (req->chkpntDir == nullptr) {
            fprintf(stderr, M(33, 1, "%s: %s() failed."), "fillReq", "malloc");
            return -1;
        }
        req->options |= SUB_CHKPNT_DIR;
    }
    return 0;
}

// The job command of a new job: from the command line, a JSDL file or a job
// script. 1 when a pack file supplies the commands instead, -1 on failure,
// else 0.
int newJobCommand(int argc, char **argv, submit *req, std::vector<char *> &sunhpc, ScriptState &script) {
    bool jsdlDone = false;
    const bool jsdl = req->jsdlFile != nullptr;
    if (!sunhpc.empty()) {
        noCommand = 0;
        if (!CopyCommand(sunhpc.data(), static_cast<int>(sunhpc.size()) - 1)) return -1;
    } else if (optind < argc) {
        if (pFile != nullptr) {
            subUsage_(req->options, packMode ? &errMsg : nullptr);
            return -1;
        }
        noCommand = 0;
        if (!CopyCommand(argv + optind, argc - optind)) return -1;
    } else if (packMode) {
        if (errMsg != nullptr)
            snprintf(errMsg, MY_GETOPT_MSG_SIZE, "%s", M(8, 1560, "No command is specified"));
        return -1;
    } else if (isatty(0)) {
        if (jsdl) {
            const int produced = convertJsdl(req);
            if (produced < 0) return -1;
            jsdlDone = true;
            if (produced == 0 && readScript(script) < 0) return -1;
        } else {
            if (pFile != nullptr) return 1;
            if (readScript(script) < 0) return -1;
        }
    } else if (pFile != nullptr) {
        struct stat st;
        if (fstat(0, &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode))) {
            fputs(M(8, 1594, "Job script is not supported when option -pack is specified"), stderr);
            return -1;
        }
        return 1;
    } else {
        if (readScript(script) < 0) return -1;
    }
    if (jsdl && !jsdlDone) {
        const int produced = convertJsdl(req);
        if (produced < 0) return -1;
        if (produced == 0 && commandBuf[0] == '\0' && readScript(script) < 0) return -1;
    }
    // The command without its leading white space, in place.
    size_t lead = 0;
    while (isspace(static_cast<unsigned char>(commandBuf[lead]))) lead++;
    memmove(commandBuf, commandBuf + lead, strlen(commandBuf + lead) + 1);
    req->command = commandBuf;
    return 0;
}

// The -pack file named inside a job script, the command a script must give,
// and -Zs against embedded options.
int scriptChecks(submit *req, const ScriptState &script, const char *packBefore, bool fromFile) {
    if (pFile != packBefore) {
        fputs(M(8, 1585, "Option -pack is not supported in job script"), stderr);
        return -1;
    }
    if (noCommand) {
        fputs(fromFile ? M(8, 1559, "No command is specified in the script file")
                       : M(8, 1560, "No command is specified"),
              stderr);
        return -1;
    }
    if (script.argc > 1 && (req->options2 & SUB2_JOB_CMD_SPOOL)) {
        fputs(M(8, 1562, "-Zs is not supported for embeded job command"), stderr);
        return -1;
    }
    return 0;
}

// Default external-scheduler options of the site, when the command gave none.
void defaultExtsched(submit *req) {
    // The table's own copy: the check strips its enclosing quotes in place.
    char *value = subEnvParams[SE_VQD_DEFAULT_EXTSCHED].paramValue;
    if ((req->options2 & SUB_EXTSCHED_PARAM) || value == nullptr) return;
    if (extSyntaxChk(value)) {
        req->extsched = value;
        req->options2 |= SUB_EXTSCHED_PARAM;
        return;
    }
    if (!packMode) {
        fprintf(stderr, "%s\n", extStrError());
        fprintf(stderr, "%s\n", M(8, 1555, "VQD_DEFAULT_EXTSCHED syntax error, ignore the option ..."));
    }
}

// Settings of a new job taken from vqd.conf and passed on to the job.
void submitModeSettings() {
    if (isY(envValue(SE_VQD_DISABLE_SPOOL_DIR))) disableSpoolDir = 1;
    for (int pos : {SE_VQB_ESNAP_METHOD, SE_VQB_ESNAP_METHOD_DIR, SE_VQB_ESNAP_KEEP_OUTPUT}) {
        const char *name = subEnvParams[pos].paramName;
        if (getenv(name) == nullptr && envValue(pos) != nullptr) putEnv(name, envValue(pos));
    }
    if (envValue(SE_VQD_RSH) != nullptr) putEnv("VQB_ESNAP_RSH_CMD", envValue(SE_VQD_RSH));
    if (isY(envValue(SE_VQB_MUTE_ESIFT))) muteEsift = 1;
}

const char *const kSections[] = {"order[", "rusage[", "filter[", "span[", "same["};

}  // namespace

int fillReq(int argc, char **argv, int mode, submit *req) {
    initSubmit(req);
    disableSpoolDir = 0;
    if (logclass & (LC_SCHED | LC_EXEC | LC_TRACE))
        vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "fillReq");
    const char *tmpl = SUB_TMPL_SUBMIT;
    if (mode == SUB_MODE_RESTART) {
        req->options = SUB_RESTART;
        tmpl = SUB_TMPL_RESTART;
    } else if (mode == SUB_MODE_MODIFY) {
        req->options = SUB_MODIFY;
        tmpl = SUB_TMPL_MODIFY;
    }
    free(commandBuf);
    commandBuf = static_cast<char *>(calloc(1, 1));
    if (commandBuf == nullptr) {
        vq_syslog(LOG_ERR, M(33, 1, "%s: %s() failed."), "fillReq", "calloc");
        return -1;
    }

    // Everything from "-sunhpc" on is the job command.
    std::vector<char *> sunhpc;
    if (mode == SUB_MODE_SUBMIT) {
        for (int i = 1; i < argc; i++) {
            if (strcmp(argv[i], "-sunhpc") != 0) continue;
            sunhpc.assign(argv + i, argv + argc);
            sunhpc.push_back(nullptr);
            argv[i] = nullptr;
            argc = i;
            break;
        }
    }
    if (mode == SUB_MODE_MODIFY) {
        for (int i = 1; i < argc; i++) {
            if (strncmp(argv[i], "-tty", 4) != 0) continue;
            fprintf(stderr, M(8, 1583, "%s: illegal option -- %s\n"), argv[0], argv[i] + 1);
            subUsage_(req->options, nullptr);
            return -1;
        }
    }

    const char *project = getenv("VQB_DEFAULTPROJECT");
    if (project != nullptr) {
        req->projectName = const_cast<char *>(project);
        req->options |= SUB_PROJECT_NAME;
    }
    const char *group = getenv("VQB_DEFAULT_JOBGROUP");
    if (mode == SUB_MODE_SUBMIT && group != nullptr && group[0] != '\0') {
        req->jobGroup = const_cast<char *>(group);
        req->options3 |= SUB3_DEFAULT_JOB_GROUP;
        req->options2 |= SUB2_JOB_GROUP;
    }

    if (mode == SUB_MODE_MODIFY) {
        for (int i = 1; i + 1 < argc; i++) {
            if (strcmp(argv[i], "-k") != 0) continue;
            const char *value = argv[i + 1];
            while (*value == ' ') value++;
            const char *method = strstr(value, "method=");
            if (method != nullptr && method != value) {
                fprintf(stderr, "%s %s\n", M(8, 1580, "Checkpoint method cannot be changed with qzamend:"),
                        value);
                return -1;
            }
            break;
        }
    }
    if (mode == SUB_MODE_SUBMIT) submitModeSettings();

    optind = 1;
    // Any failure of the parser counts, including the own results of a
    // failed resource requirement split.
    if (setOption_(argc, argv, tmpl, req, ~0u, ~0u, ~0u, ~0u, packMode ? &errMsg : nullptr) != 0) return -1;

    if (mode != SUB_MODE_SUBMIT && (req->options3 & (SUB3_XFJOB | SUB3_XFJOB_EXCLUSIVE))) {
        fprintf(stderr, M(8, 1578, "%s: illegal option -- XF or XFn.\n"), argv[0]);
        subUsage_(req->options, nullptr);
        return -1;
    }
    if (mode == SUB_MODE_SUBMIT && (req->options & SUB_INTERACTIVE) && (req->options & SUB_PTY))
        putEnv((req->options & SUB_PTY_SHELL) ? "VQB_SHMODE" : "VQB_USEPTY", "y");
    const bool fromFile = scriptFromFile();

    ScriptState script;
    if (mode != SUB_MODE_SUBMIT) {
        if (restartOrModifyTarget(argc, argv, req, mode) < 0) return -1;
    } else {
        const int rc = newJobCommand(argc, argv, req, sunhpc, script);
        if (rc != 0) return rc;
        const char *packBefore = pFile;
        if (script.argc > 1) {
            optind = 1;
            if (setOption_(script.argc, script.argv, tmpl, req, ~req->options, ~req->options2, ~req->options3,
                           ~req->options4, nullptr) != 0)
                return -1;
        }
        if (scriptChecks(req, script, packBefore, fromFile) < 0) return -1;
    }

    defaultExtsched(req);
    if (optionFlag) {
        if (parseOptFile_(optionFileName, req, nullptr) == nullptr) return -1;
        optionFlag = 0;
    }
    if (mode == SUB_MODE_SUBMIT && addSecurityLabel(req) != 0) {
        fputs(M(8, 1581, "Set job mac label failed."), stderr);
        return -1;
    }
    adjustCpusetProcs(req, req->extsched, mode, mode == SUB_MODE_MODIFY ? argv[argc - 1] : nullptr);
    return 1;
}

int addSecurityLabel(submit *req) {
    const char *label = getenv("VQD_JOB_SECURITY_LABEL");
    if (label == nullptr) return 0;
    while (isspace(static_cast<unsigned char>(*label))) label++;
    if (*label == '\0') return 0;

    std::string out;
    const std::string rr = req->resReq != nullptr ? req->resReq : "";
    const size_t select = rr.find("select[");
    if (req->resReq == nullptr) {
        out = label;
    } else if (select != std::string::npos) {
        const size_t body = select + strlen("select[");
        const size_t close = rr.find(']', body);
        // Without its closing bracket the label has no place to go.
        if (close == std::string::npos) return -1;
        out = std::string(label) + " && (select[" + rr.substr(body, close - body) + "]) " +
              rr.substr(0, select) + " " + rr.substr(close + 1);
    } else {
        size_t first = std::string::npos;
        for (const char *s : kSections) first = std::min(first, rr.find(s));
        if (first == 0) {
            out = std::string(label) + " " + rr;
        } else {
            const std::string expr = first == std::string::npos ? rr : rr.substr(0, first - 1);
            const std::string rest = first == std::string::npos ? "" : rr.substr(first);
            out = std::string(label) + " && (" + expr + ") " + rest;
        }
    }
    char *text = strdup(out.c_str());
    if (text == nullptr) return -1;
    free(req->resReq);
    req->resReq = text;
    req->options |= SUB_RES_REQ;
    return 0;
}

int roundToNodeSize(int n, int size) {
    if (size <= 0) return n;
    if (n <= size) return size;
    const long long rounded = (static_cast<long long>(n) + size - 1) / size * size;
    return rounded > 0x7fffffff ? n : static_cast<int>(rounded);
}

void adjustCpusetProcs(submit *req, const char *extsched, int mode, const char *jobIdText) {
    if (mode != SUB_MODE_SUBMIT && mode != SUB_MODE_MODIFY) return;
    if (mode == SUB_MODE_MODIFY && req->numProcessors == 0) return;
    const char *sizeText = envValue(SE_VQB_IRIX_NODESIZE);
    const int size = sizeText != nullptr ? atoi(sizeText) : 0;
    if (size < 1) return;

    static const char kMandatory[] = "CPUSET_MEMORY_MANDATORY";
    bool mandatory = false;
    if (extsched != nullptr) {
        mandatory = strstr(extsched, kMandatory) != nullptr;
    } else if (mode == SUB_MODE_SUBMIT) {
        const char *def = envValue(SE_VQD_DEFAULT_EXTSCHED);
        mandatory = def != nullptr && strstr(def, kMandatory) != nullptr;
    } else if (jobIdText != nullptr) {
        jobExternalMsgReq msgReq{};
        jobExternalMsgReply msgReply{};
        const char *bracket = strchr(jobIdText, '[');
        const int64_t index = bracket != nullptr ? atoi(bracket + 1) : 0;
        msgReq.jobId = (index << 32) | static_cast<uint32_t>(atoi(jobIdText));
        msgReq.msgIdx = 1;
        msgReq.options = EXT_MSG_READ;
        if (vqb_readjobmsg(&msgReq, &msgReply) >= 0 && msgReply.desc != nullptr)
            mandatory = strstr(msgReply.desc, kMandatory) != nullptr;
        free(msgReply.desc);
        free(msgReply.userName);
        // The texts the call supplied belong to the request.
        free(msgReq.desc);
        free(msgReq.jobName);
        free(msgReq.userName);
    }
    if (!mandatory) return;

    const int procs = roundToNodeSize(req->numProcessors, size);
    if (procs != req->numProcessors) {
        req->numProcessors = procs;
        fprintf(stderr, M(8, 1575, "Number of processors changed to %d.\n"), procs);
    }
    const int maxProcs = roundToNodeSize(req->maxNumProcessors, size);
    if (maxProcs != req->maxNumProcessors) {
        req->maxNumProcessors = maxProcs;
        fprintf(stderr, M(8, 1576, "Maximum number of processors changed to %d.\n"), maxProcs);
    }
}
