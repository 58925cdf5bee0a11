#include "batch/submit/submit_entry.h"

#include <grp.h>
#include <signal.h>
#include <strings.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_usage.h"
#include "batch/core/batch_errno.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/arm_correlator.h"
#include "batch/submit/filter_changes.h"
#include "batch/submit/req_build.h"
#include "batch/submit/resreq_sections.h"
#include "batch/submit/restart_submit.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/submit_retry.h"
#include "batch/submit/submit_send.h"
#include "batch/submit/user_info.h"
#include "base/conf/bracket_words.h"

namespace {

bool debugOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

bool isYes(const char *v) { return v != nullptr && strcasecmp(v, "y") == 0; }

void stripNewLines(submit *req) {
    for (char *f :
         {req->resReq,        req->dependCond,  req->preExecCmd,     req->mailUser,       req->timeEvent,
          req->jobName,       req->queue,       req->inFile,         req->outFile,        req->errFile,
          req->chkpntDir,     req->projectName, req->userGroup,      req->rsvId,          req->jobGroup,
          req->sla,           req->extsched,    req->warningAction,  req->licenseProject, req->app,
          req->cwd,           req->postExecCmd, req->requeueEValues, req->network,        req->notifyCmd,
          req->jobDescription})
        if (f != nullptr) subNewLine_(f);
    for (int i = 0; req->askedHosts != nullptr && i < req->numAskedHosts; i++)
        if (req->askedHosts[i] != nullptr) subNewLine_(req->askedHosts[i]);
    for (int i = 0; req->askedClusters != nullptr && i < req->numAskedClusters; i++)
        if (req->askedClusters[i] != nullptr) subNewLine_(req->askedClusters[i]);
}

// A default from the environment for a field the caller left unset.
const char *envDefault(submit *req, uint32_t bit, char **field, const char *var) {
    const char *v = getenv(var);
    if ((req->options & bit) == 0 && v != nullptr && v[0] != '\0') {
        *field = const_cast<char *>(v);
        req->options |= bit;
    }
    return v;
}

// Everything the worker holds for one attempt.
struct Attempt {
    submitReq sreq{};
    vqdAuth auth{};
    char cwd[USERINFO_CWD_LEN] = "";
    bool tgtWanted = false;

    ~Attempt() {
        freeAFSTokens_(&sreq.afsTokens);
        free(sreq.subcwd);
        sreq.subcwd = nullptr;
        freeNetworkReq(&sreq.network);
        if (auth.kind == VQD_AUTH_DATA || auth.kind == VQD_AUTH_IDGATE || auth.kind == VQD_AUTH_TICKET) {
            free(auth.k.authToken.data);
            auth.k.authToken.data = nullptr;
        }
        if (tgtWanted) free(sreq.userTgt.data);
        clearModifyFileVars();
    }
};

}  // namespace

void exportUnixGroup_(const char *caller) {
    struct group *g = getgrgid(getgid());
    if (g == nullptr) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: group id %d, does not have an name in the unix group file",
                      caller, static_cast<int>(getgid()));
        return;
    }
    // The group a privileged run reports is its real one, never a claim of
    // the invoker's environment.
    const char *ug = osInvokerEnv_("VQB_UNIXGROUP");
    const std::string name = ug != nullptr ? ug : g->gr_name;
    if (putEnv("VQB_UNIXGROUP_INT", name.c_str()) != 0 && debugOn())
        vq_syslog(LOG_DEBUG, "%s: group <%s>, cannot be set in the environment.", caller,
                  name.c_str());
}

void exportIdgateAuxPass_() {
    // In a privileged run the authentication program is never told otherwise
    // by the invoker's environment.
    if (osInvokerEnv_("VQD_IDGATE_AUX_PASS") == nullptr) putEnv("VQD_IDGATE_AUX_PASS", "yes");
}

int checkSuccessExitValues(const char *value) {
    std::string copy(value);
    char *cursor = copy.data();
    std::set<int> seen;
    int words = 0;
    char *w;
    while ((w = a_getNextWord_(&cursor)) != nullptr) {
        words++;
        const int n = isint_(w) ? atoi(w) : -1;
        if (n < 0 || n > 255) {
            fprintf(stderr, "%s: ", w);
            vqberrno = 296;  // "VQB_SUCCESS_EXIT_VALUES value should be an integer between 0-255"
            return -1;
        }
        if (!seen.insert(n).second) {
            fprintf(stderr, "%s: ", w);
            vqberrno = 297;  // "VQB_SUCCESS_EXIT_VALUES value is repeated"
            return -1;
        }
    }
    if (words == 0) {
        fprintf(stderr, "%s: ", value);
        vqberrno = 298;  // "VQB_SUCCESS_EXIT_VALUES has no valid values"
        return -1;
    }
    return 0;
}

int checkSuccessExitValuesEnv_(void) {
    const char *sev = getenv("VQB_SUCCESS_EXIT_VALUES");
    if (sev == nullptr) return 0;
    if (strlen(sev) > 511) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 13, 455, "%s: VQB_SUCCESS_EXIT_VALUES is too long"), sev);
        return -1;
    }
    return checkSuccessExitValues(sev);
}

void setArm4ParentEnv(const armCorrelator *corr) {
    if (corr == nullptr) return;
    char *text = nullptr;
    if (armBase64EncodeCorrelator(corr, &text) > 0) {
        putEnv("VQD_ARM4_PARENT", text);
        free(text);
    }
}

int64_t vqb_submit(submit *req, submitReply *reply) {
    if (req == nullptr || reply == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if ((req->options & SUB_RES_REQ) && req->resReq != nullptr &&
        isYes(vqbParams[BP_VQB_QZPOST_REJECT_COMMA].paramValue)) {
        char *sections[RESREQ_NSECTIONS];
        int32_t counts[RESREQ_NSECTIONS] = {};
        const int cc = parseResReqSections(req->resReq, sections, counts);
        if (cc != 0) {
            vqberrno = VQBE_BAD_RESREQ;
            return cc;
        }
        if (strchr(sections[RESREQ_SELECT], ',') != nullptr) {
            vqberrno = VQBE_BAD_RESREQ;
            return -1;
        }
    }
    SigchldDefault chld;
    return vqb_submit_withretry(req, reply);
}

int64_t vqb_submit2(submit *req, submitReply *reply) {
    if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "vqb_submit()");
    modifyFileSet_ = modifyEnvFileSet_ = 0;
    vqberrno = VQBE_BAD_ARG;
    Attempt at;

    stripNewLines(req);
    envDefault(req, SUB_USER_GROUP, &req->userGroup, "VQB_DEFAULT_USERGROUP");
    envDefault(req, SUB_RES_REQ, &req->resReq, "VQB_DEFAULT_RESREQ");
    const char *defQueue = nullptr;
    if ((req->options & SUB_RESTART) == 0) {
        defQueue = getenv("VQB_DEFAULTQUEUE");
        if (defQueue != nullptr && defQueue[0] == '\0') defQueue = nullptr;
        envDefault(req, SUB_QUEUE, &req->queue, "VQB_DEFAULTQUEUE");
    }
    if (getenv("QZPOST_CHK_RESREQ") != nullptr) req->options3 |= SUB3_QZPOST_CHK_RESREQ;

    if (getCommonParams(req, &at.sreq, reply) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: getCommonParams() failed, vqberrno=%d vqerrno=%d", "vqb_submit()",
                      vqberrno, vqerrno);
        return -1;
    }
    at.sreq.cwd = at.cwd;
    exportUnixGroup_("vqb_submit()");
    makeCleanToRunEsift();
    if (getUserInfo(&at.sreq, req) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: getUserInfo() failed, vqberrno=%d vqerrno=%d", "vqb_submit()", vqberrno,
                      vqerrno);
        return -1;
    }
    if ((req->options & SUB_QUEUE) == 0 && defQueue != nullptr) {
        req->queue = const_cast<char *>(defQueue);
        req->options |= SUB_QUEUE;
    }
    modifyJobInformation(req);
    if (getCommonParams(req, &at.sreq, reply) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: getCommonParams() failed, vqberrno=%d vqerrno=%d", "vqb_submit()",
                      vqberrno, vqerrno);
        return -1;
    }

    exportIdgateAuxPass_();
    const char *stderrParam = vqbParams[BP_VQD_INTERACTIVE_STDERR].paramValue;
    if (stderrParam != nullptr) {
        const char *val =
            strcasecmp(stderrParam, "y") == 0 ? "y" : (strcasecmp(stderrParam, "n") == 0 ? "n" : nullptr);
        if (val != nullptr && putEnv("VQD_INTERACTIVE_STDERR", val) != 0)
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), "vqb_submit()",
                      "putenv", "VQD_INTERACTIVE_STDERR");
    }
    if (checkSuccessExitValuesEnv_() != 0) return -1;
    lenData tokens{0, nullptr};  // no AFS tokens travel: the request's list stays empty
    if (authTicketTokens_(&at.auth, &tokens, nullptr) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: authTicketTokens_() failed, vqberrno=%d vqerrno=%d", "vqb_submit()",
                      vqberrno, vqerrno);
        return -1;
    }
    at.sreq.userTgt = lenData{0, nullptr};
    if (isYes(vqbParams[BP_VQB_KRB_TGT_FWD].paramValue) ||
        isYes(vqbParams[BP_VQD_FORWARD_USER_TGT].paramValue)) {
        at.tgtWanted = true;
        getUserTGT(&at.sreq.userTgt);
    }
    const char *ntries = getenv("VQB_NTRIES");
    int tries = ntries != nullptr ? std::max(1, atoi(ntries)) : -1;  // -1: unlimited
    setArm4ParentEnv(req->correlator);
    const bool restart = (at.sreq.options & SUB_RESTART) != 0;
    if (restart) {
        free(at.sreq.subcwd);
        at.sreq.subcwd = nullptr;
    }

    int64_t cc;
    for (;;) {
        if (tries > 0) tries--;
        cc = restart ? subRestart(req, &at.sreq, reply, &at.auth) : subJob(req, &at.sreq, reply, &at.auth);
        if (cc >= 0 || vqberrno != 229 || tries == 0) break;  // 229: "Pending job threshold reached"
        // The master's advice is the wait in seconds; never below 0.
        const int wait = reply->rejectIndex > 0 ? reply->rejectIndex : 0;
        if (getenv("QZPOST_QUIET_INFO") == nullptr) {
            sub_perror(reply->errorText);
            fprintf(stderr, _i18n_msg_get(vq_catd, 13, 453, ". Retrying in %d seconds...\n"), wait);
        }
        millisleep_(wait * 1000);
    }
    return cc;
}
