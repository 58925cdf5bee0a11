#include "batch/submit/pack_submit.h"

#include <signal.h>
#include <strings.h>
#include <syslog.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/msg_header.h"
#include "base/wire/xdr_usage.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"
#include "batch/core/network_req.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/filter_changes.h"
#include "batch/submit/job_file.h"
#include "batch/submit/req_build.h"
#include "batch/submit/req_digest.h"
#include "batch/submit/req_size.h"
#include "batch/submit/spool_copy.h"
#include "batch/submit/spool_file.h"
#include "batch/submit/submit_entry.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/user_info.h"
#include "batch/submit/be_times.h"
#include "batch/core/job_id.h"
#include "batch/core/condensed_hosts.h"

int32_t *req2line = nullptr;
char **err4Reqs = nullptr;

namespace {

char emptyText[1] = "";

// What lives across pack calls: the authentication block (filled by the
// first job that needs it) and the once-per-process group export.
struct PackProcess {
    vqdAuth auth{};
    bool authFilled = false;
    bool groupExported = false;
};
PackProcess proc_;

// Per call: each job's error number (0 prepared) and kept bad index, and the
// pack's length, for the send's report.
struct PackCall {
    std::vector<int> errors;
    std::vector<int> badIndexes;
    int numJobs = 0;
};
PackCall call_;

bool debugOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }
bool isYes(const char *v) { return v != nullptr && strcasecmp(v, "y") == 0; }
bool tgtWanted() {
    return isYes(vqbParams[BP_VQB_KRB_TGT_FWD].paramValue) || isYes(vqbParams[BP_VQD_FORWARD_USER_TGT].paramValue);
}

const char *M13(int num, const char *text) { return _i18n_msg_get(vq_catd, 13, num, text); }

const char *verdict() {
    return getenv("QZPOST_CHK_RESREQ") != nullptr ? M13(1586, "Job cannot be submitted")
                                                   : M13(1551, "Job not submitted");
}

void releaseAuthData(vqdAuth *auth) {
    if (auth->kind == VQD_AUTH_DATA || auth->kind == VQD_AUTH_IDGATE || auth->kind == VQD_AUTH_TICKET) {
        free(auth->k.authToken.data);
        auth->k.authToken.data = nullptr;
    }
}

// The line number at a pack position (0 without the front end's tables).
int lineAt(int pos) { return req2line != nullptr ? req2line[pos] : 0; }

// The front end's error text at a pack position, or null.
const char *frontEndError(int pos) {
    if (req2line == nullptr || err4Reqs == nullptr || req2line[pos] == 0) return nullptr;
    return err4Reqs[pos];
}

void printLineNo(FILE *out, int pos) {
    if (lineAt(pos) != 0) fprintf(out, "Line#%d ", lineAt(pos));
}

void printFrontEndError(int pos) {
    printLineNo(stderr, pos);
    fprintf(stderr, "%s. %s.\n", frontEndError(pos), verdict());
}

void stripNewLines(submit *req) {
    for (char *f : {req->resReq, req->dependCond, req->preExecCmd, req->mailUser, req->timeEvent, req->jobName,
                    req->queue, req->inFile, req->outFile, req->errFile, req->chkpntDir, req->projectName,
                    req->userGroup, req->rsvId, req->jobGroup, req->sla, req->extsched, req->warningAction,
                    req->licenseProject, req->app, req->cwd, req->postExecCmd, req->requeueEValues,
                    req->notifyCmd})
        if (f != nullptr) subNewLine_(f);
    for (int i = 0; req->askedHosts != nullptr && i < req->numAskedHosts; i++)
        if (req->askedHosts[i] != nullptr) subNewLine_(req->askedHosts[i]);
}

void envDefault(submit *req, uint32_t bit, char **field, const char *var) {
    const char *v = getenv(var);
    if ((req->options & bit) == 0 && v != nullptr && v[0] != '\0') {
        *field = const_cast<char *>(v);
        req->options |= bit;
    }
}

// One job's prepared request and what it holds.
struct Prepared {
    submitReq *sreq = nullptr;
    lenData jobFile{0, nullptr};
    char spool[SUBMIT_SPOOL_BUF] = "";
    bool tgt = false;
};

void releasePrepared(Prepared &p, bool submitted) {
    if (!submitted) {
        for (const char *path : {p.spool, p.spool + SUBMIT_SPOOL_HALF}) {
            if (path[0] == '\0') continue;
            char *host = getSpoolHostBySpoolFile(path);
            if (host != nullptr) chUserRemoveSpoolFile(host, path);
            free(host);
        }
    }
    free(p.jobFile.data);
    p.jobFile = lenData{0, nullptr};
    submitReq *s = p.sreq;
    if (s == nullptr) return;
    if (s->options3 & SUB3_JOB_REQUEUE) releaseReqRequeue(s);
    freeAFSTokens_(&s->afsTokens);
    freeNetworkReq(&s->network);
    free(s->cwd);
    free(s->subcwd);
    free(s->resReq);
    free(s->command);
    if (p.tgt) free(s->userTgt.data);
    free(s);
    p.sreq = nullptr;
}

// Prepares job i; false when memory ran out and the pack must end unsent.
// A refusal leaves the job's error number in call_.errors[i].
bool prepareJob(submit *req, Prepared &p, int i, char *homeBuf) {
    const char *fn = "vqb_submit_pack()";
    auto refuse = [&](const char *what, bool withErrno = false) {
        if (withErrno)
            vq_syslog(LOG_DEBUG, "%s: %s failed, vqberrno=%d vqerrno=%d errno=%d", fn, what, vqberrno, vqerrno,
                      errno);
        else
            vq_syslog(LOG_DEBUG, "%s: %s failed, vqberrno=%d vqerrno=%d", fn, what, vqberrno, vqerrno);
        // A step that names no error of its own still refuses the job.
        call_.errors[i] = vqberrno != 0 ? vqberrno : VQBE_BAD_ARG;
        return true;
    };
    if ((req->options & SUB_INTERACTIVE) || (req->options2 & SUB2_QZPOST_BLOCK)) {
        call_.errors[i] = VQBE_BAD_ARG;
        return true;
    }
    p.sreq = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    if (p.sreq == nullptr) {
        vqberrno = call_.errors[i] = VQBE_NO_MEM;
        return false;
    }
    submitReq *s = p.sreq;
    stripNewLines(req);
    envDefault(req, SUB_USER_GROUP, &req->userGroup, "VQB_DEFAULT_USERGROUP");
    envDefault(req, SUB_RES_REQ, &req->resReq, "VQB_DEFAULT_RESREQ");
    if (getenv("QZPOST_CHK_RESREQ") != nullptr) req->options3 |= SUB3_QZPOST_CHK_RESREQ;
    envDefault(req, SUB_QUEUE, &req->queue, "VQB_DEFAULTQUEUE");
    s->cwd = static_cast<char *>(calloc(1, USERINFO_CWD_LEN));
    if (s->cwd == nullptr) {
        vqberrno = call_.errors[i] = VQBE_NO_MEM;
        return false;
    }
    if (!proc_.groupExported) {
        exportUnixGroup_(fn);
        proc_.groupExported = true;
    }
    if (enableMesift == 1) makeCleanToRunEsift();
    if (getUserInfo(s, req) != 0) return refuse("getUserInfo()");
    envDefault(req, SUB_QUEUE, &req->queue, "VQB_DEFAULTQUEUE");
    if (enableMesift == 1) modifyJobInformation(req);
    submitReply reply{};
    if (getCommonParams(req, s, &reply) != 0) {
        if (vqberrno == 23) call_.badIndexes[i] = reply.rejectIndex;
        return refuse("getCommonParams()");
    }
    exportIdgateAuxPass_();
    if (!proc_.authFilled) {
        lenData tokens{0, nullptr};  // no AFS tokens travel: the request's list stays empty
        if (authTicketTokens_(&proc_.auth, &tokens, nullptr) != 0) return refuse("authTicketTokens_()");
        proc_.authFilled = true;
    }
    setArm4ParentEnv(req->correlator);
    s->subHomeDir = homeBuf;
    s->resReq = static_cast<char *>(calloc(1, SUBMIT_RESREQ_BUF));
    s->command = static_cast<char *>(calloc(1, SUBMIT_COMMAND_BUF));
    if (s->resReq == nullptr || s->command == nullptr) {
        vqberrno = call_.errors[i] = VQBE_NO_MEM;
        return false;
    }
    if (getOtherParams(req, s, &reply, &proc_.auth, p.spool) != 0) return refuse("getOtherParams()", true);
    if ((s->options2 & SUB2_NO_JOB_FILE) == 0) {
        if (createJobInfoFile(req, &p.jobFile) != 0) {
            vq_syslog(LOG_DEBUG, "%s: createJobInfoFile() failed, vqberrno=%d", fn, vqberrno);
            call_.errors[i] = vqberrno != 0 ? vqberrno : VQBE_BAD_ARG;
            return true;
        }
        s->jobFileData = p.jobFile;
    }
    s->userTgt = lenData{0, nullptr};
    if (tgtWanted()) {
        p.tgt = true;
        getUserTGT(&s->userTgt);
    }
    return true;
}

const char *const limitNames[12] = {"CPULIMIT", "FILELIMIT", "DATALIMIT", "STACKLIMIT", "CORELIMIT",  "MEMLIMIT",
                                    "",         "",          "",          "RUNLIMIT",   "PROCESSLIMIT", "THREADLIMIT"};

// The asked host at `index` of the expansion of the last asked name.
void perrorAskedHost(const submit *req, int index) {
    char **names = nullptr;
    int count = 0;
    for (int h = 0; req->askedHosts != nullptr && h < req->numAskedHosts; h++) {
        for (int k = 0; k < count; k++) free(names[k]);
        free(names);
        names = nullptr;
        count = 0;
        if (req->askedHosts[h] == nullptr) continue;
        int error = 0;
        if (expandCondensedHosts_r(req->askedHosts[h], &count, INT_MAX, &error, &names) != 0) {
            names = nullptr;
            count = 0;
        }
    }
    sub_perror(index >= 0 && index < count ? names[index] : nullptr);
    for (int k = 0; k < count; k++) free(names[k]);
    free(names);
}

}  // namespace

void packSubPerror(const submit *req, const submitHbdReply *e) {
    const char *text = e->errorText != nullptr ? e->errorText : "";
    const int idx = e->rejectIndex;
    switch (vqberrno) {
        case 1:
        case 126:
        case 136:
            sub_perror(e->jobId != 0 ? req->command : text[0] != '\0' ? text : req->jobName);
            return;
        case 6: sub_perror(req->dependCond); return;
        case 7:
        case 18:
        case 20:
        case 22:
        case 399:
        case 400:
        case 598: sub_perror((req->options & SUB_QUEUE) ? req->queue : e->queue); return;
        case 23:
        case 29:
            if (req->askedHosts != nullptr)
                perrorAskedHost(req, idx);
            else
                sub_perror(nullptr);
            return;
        case 39:
        case 256: sub_perror(idx >= 0 && idx < 12 ? limitNames[idx] : nullptr); return;
        case 75:
        case 121:
        case 122:
        case 123:
        case 229: sub_perror(text); return;
        case 77: sub_perror(req->timeEvent); return;
        case 95:
            if (req->resReq != nullptr && strlen(req->resReq) >= 512)
                fprintf(stderr, "Resource requirement string is over maximum length(%d)", 511);
            else
                sub_perror(nullptr);
            return;
        case 115: sub_perror(req->hostSpec); return;
        case 200: sub_perror(req->rsvId); return;
        case 252: sub_perror(req->app); return;
        case 267:
        case 268:
        case 269: sub_perror(text[0] != '\0' ? text : nullptr); return;
        case 328:
        case 329:
            if (text[0] != '\0')
                fprintf(stderr, "%s", text);
            else
                sub_perror(nullptr);
            return;
        case 384: fprintf(stderr, "%s", text); return;
        default:
            if (vqberrno >= 341 && vqberrno <= 349) {
                const bool known = req->askedHosts != nullptr && idx >= 0 && idx < req->numAskedHosts;
                sub_perror(known ? req->askedHosts[idx] : nullptr);
                return;
            }
            sub_perror(nullptr);
    }
}

void packSubNotice(const submit *req, int64_t jobId, const submitHbdReply *e) {
    FILE *out = getenv("QZPOST_STDERR") != nullptr ? stderr : stdout;
    const char *q = e->queue != nullptr ? e->queue : "";
    if (req->options & (SUB_QUEUE | SUB_RESTART))
        fprintf(out, M13(400, "Job <%s> is submitted to queue <%s>.\n"), vqb_jobid2str(jobId), q);
    else
        fprintf(out, M13(401, "Job <%s> is submitted to default queue <%s>.\n"), vqb_jobid2str(jobId), q);
    fflush(stdout);
    prtBETime_(req);
    fflush(stderr);
}

void setEsiftAdditonal4PackJob(submit *req, const char *text) {
    if (req != nullptr) add_pair2submit_ext(&req->submitExt, SUBEXT_ESIFT_ADDITIONAL, text);
}

void freePackSubmitReply(packSubmitReply *reply, int numJobs) {
    if (reply == nullptr) return;
    for (int j = 0; reply->replies != nullptr && j < numJobs; j++) {
        submitReply *r = reply->replies[j];
        if (r == nullptr) continue;
        free(r->queue);
        free(r->errorText);
        free(r);
    }
    free(reply->replies);
    free(reply->errors);
    reply->replies = nullptr;
    reply->errors = nullptr;
    reply->numReplies = 0;
}

int send_pack_batch(submit **jobs, submitReq **reqs, int n, packSubmitReply *reply, vqdAuth *auth,
                    int *submittedFlags, int *submitted, int *notSubmitted) {
    const char *fn = "send_pack_batch";
    vqberrno = VQBE_BAD_ARG;
    if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", fn);
    int nSub = -1, nNot = -1;
    auto counts = [&](int result) {
        if (submitted != nullptr) *submitted = nSub;
        if (notSubmitted != nullptr) *notSubmitted = nNot;
        return result;
    };
    std::vector<char *> saved(static_cast<size_t>(n), nullptr);
    std::vector<bool> digested(static_cast<size_t>(n), false);
    auto restore = [&]() {
        for (int j = 0; j < n; j++)
            if (digested[j]) {
                free(reqs[j]->extsched);
                reqs[j]->extsched = saved[j];
                digested[j] = false;
            }
    };

    // Which jobs go, and the room their request needs.
    std::vector<submitReq *> going;
    long long size = 0;
    for (int j = 0; j < n; j++) {
        if (reqs[j] == nullptr || call_.errors[j] != 0) continue;
        if (vqbCommIntegrityCheck == 1) {
            if (addSubmitReqDigest(reqs[j], auth, &saved[j]) != 0) {
                call_.errors[j] = vqberrno;
                vqberrno = VQBE_BAD_ARG;
                if (skipErrorLine == 0) {
                    n = j + 1;
                    break;
                }
                continue;
            }
            digested[j] = true;
        }
        going.push_back(reqs[j]);
        size += static_cast<long long>(xdrSubReqSize(reqs[j])) + xdrIdVarStrSubSize(reqs[j]) + 4;
    }

    vqberrno = 0;
    packSubmitHbdReply answer{};
    bool decoded = false;
    if (!going.empty()) {
        size += 4 + xdr_vqdAuthSize(auth) + getVqdHeaderLen();
        char *buf = size <= INT_MAX ? static_cast<char *>(calloc(1, static_cast<size_t>(size))) : nullptr;
        if (buf == nullptr) {
            if (logclass & LC_EXEC)
                vq_syslog(LOG_DEBUG, "%s: request_buf malloc (%d) failed: %m", fn, static_cast<int>(size));
            restore();
            vqberrno = VQBE_NO_MEM;
            return counts(-1);
        }
        std::vector<char *> subcwds;
        for (submitReq *r : going) {
            subcwds.push_back(r->subcwd);
            if (r->subcwd == nullptr) r->subcwd = emptyText;
        }
        packSubmitReq pack{static_cast<int32_t>(going.size()), going.data()};
        XDR xdrs;
        xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
        VQDHeader hdr;
        initVQDHeader_(&hdr);
        hdr.opCode = 134;  // pack submission
        const int encoded = xdr_encodeMsg(&xdrs, &pack, &hdr, xdrElemCodecOf<xdr_packSubmitReq>, 0, auth);
        const int reqLen = static_cast<int>(XDR_GETPOS(&xdrs));
        xdr_destroy(&xdrs);
        for (size_t k = 0; k < going.size(); k++) going[k]->subcwd = subcwds[k];
        restore();
        if (!encoded) {
            free(buf);
            vqberrno = VQBE_XDR;
            return counts(-1);
        }
        char *replyBuf = nullptr;
        const int cc = callmaster(nullptr, buf, reqLen, &replyBuf, &hdr, nullptr, 0, nullptr);
        free(buf);
        if (cc < 0) {
            if (debugOn()) vq_syslog(LOG_DEBUG, "%s: callmaster() failed; cc=%d", fn, cc);
        } else {
            vqberrno = hdr.opCode;
            if (cc > 0 && replyBuf != nullptr) {
                XDR in;
                xdrmem_create(&in, replyBuf, static_cast<u_int>(cc), XDR_DECODE);
                decoded = xdr_packSubmitHbdReply(&in, &answer, &hdr);
                xdr_destroy(&in);
                if (!decoded) vqberrno = VQBE_XDR;
            }
            if (decoded && answer.numReplies < static_cast<int>(going.size())) skipErrorLine = 0;
        }
        free(replyBuf);
    }
    auto releaseAnswer = [&]() {
        if (!decoded) return;
        XDR x;
        xdrmem_create(&x, nullptr, 0, XDR_FREE);
        xdr_packSubmitHbdReply(&x, &answer, nullptr);
        xdr_destroy(&x);
    };
    // The pack did not get through: nothing is reported, vqberrno tells why.
    if (vqberrno != 0) {
        releaseAnswer();
        return counts(-1);
    }

    nSub = nNot = 0;
    const int slots = call_.numJobs > 0 ? call_.numJobs : 1;
    if (reply != nullptr) {
        reply->numReplies = 0;
        reply->errors = static_cast<int32_t *>(calloc(static_cast<size_t>(slots), sizeof(int32_t)));
        reply->replies = static_cast<submitReply **>(calloc(static_cast<size_t>(slots), sizeof(submitReply *)));
        if (reply->errors == nullptr || reply->replies == nullptr) {
            free(reply->errors);
            free(reply->replies);
            reply->errors = nullptr;
            reply->replies = nullptr;
            releaseAnswer();
            vqberrno = VQBE_NO_MEM;
            return counts(-1);
        }
    }
    const bool chkResReq = getenv("QZPOST_CHK_RESREQ") != nullptr;
    int pos = 0, next = 0;
    for (int j = 0; j < n;) {
        vqberrno = 0;
        if (frontEndError(pos) != nullptr) {
            if (reply == nullptr) printFrontEndError(pos);
            nNot++;
            pos++;
            continue;
        }
        if (call_.errors[j] != 0) {
            const int err = call_.errors[j];
            const int kept = err == 23 ? call_.badIndexes[j] : 0;
            if (reply != nullptr) {
                reply->numReplies++;
                reply->errors[j] = err;
                if (err == 23) {
                    auto *r = static_cast<submitReply *>(calloc(1, sizeof(submitReply)));
                    if (r != nullptr) r->rejectIndex = kept;
                    reply->replies[j] = r;
                }
            } else {
                vqberrno = err;
                printLineNo(stderr, pos);
                submitHbdReply blank{0, emptyText, kept, emptyText};
                packSubPerror(jobs[j], &blank);
                fprintf(stderr, ". %s.\n", verdict());
            }
            nNot++;
        } else {
            if (!decoded || next >= answer.numReplies) {
                // The master answered for fewer jobs than it was sent: the
                // rest are not known to be submitted.
                skipErrorLine = 0;
                nNot += n - j;
                break;
            }
            const submitHbdReply &e = answer.replies[next];
            const int code = answer.errorCodes[next];
            next++;
            if (reply != nullptr) {
                auto *r = static_cast<submitReply *>(calloc(1, sizeof(submitReply)));
                if (r != nullptr) {
                    r->jobId = e.jobId;
                    r->rejectIndex = e.rejectIndex;
                    r->queue = strdup(e.queue != nullptr ? e.queue : "");
                    r->errorText = strdup(e.errorText != nullptr ? e.errorText : "");
                }
                reply->replies[j] = r;
                reply->numReplies++;
                reply->errors[j] = code;
                if (code == 0) submittedFlags[j] = 1;
                if (code == 0 || (code == 328 && chkResReq))
                    nSub++;
                else
                    nNot++;
            } else if (code != 0) {
                vqberrno = code;
                printLineNo(stderr, pos);
                packSubPerror(jobs[j], &e);
                if (chkResReq && code == 328) {
                    fputs(".\n", stderr);
                    nSub++;
                } else {
                    fprintf(stderr, ". %s.\n", verdict());
                    nNot++;
                }
            } else {
                if (getenv("QZPOST_QUIET") == nullptr) {
                    printLineNo(getenv("QZPOST_STDERR") != nullptr ? stderr : stdout, pos);
                    packSubNotice(jobs[j], e.jobId, &e);
                }
                submittedFlags[j] = 1;
                nSub++;
            }
        }
        j++;
        pos++;
    }
    vqberrno = 0;
    // Refused lines after the last job; without skipping, at most one.
    while (frontEndError(pos) != nullptr && (skipErrorLine == 1 || nNot == 0)) {
        if (reply == nullptr) printFrontEndError(pos);
        nNot++;
        pos++;
    }
    releaseAnswer();
    return counts(nNot > 0 ? -1 : 1);
}

int vqb_submit_pack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted) {
    const char *fn = "vqb_submit_pack()";
    if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", fn);
    if (isYes(vqbParams[BP_VQB_IDGATE_EACH_SUBPACK].paramValue)) proc_.authFilled = false;
    vqberrno = VQBE_BAD_ARG;
    if (submitted != nullptr) *submitted = -1;
    if (notSubmitted != nullptr) *notSubmitted = -1;
    if (!proc_.authFilled) {
        releaseAuthData(&proc_.auth);
        proc_.auth = vqdAuth{};
        if (checkSuccessExitValuesEnv_() != 0) return -1;
    }
    if (pack == nullptr || pack->numJobs < 0 || (pack->numJobs > 0 && pack->jobs == nullptr)) return -1;
    int numJobs = 0;
    while (numJobs < pack->numJobs && pack->jobs[numJobs] != nullptr) numJobs++;

    std::vector<Prepared> prepared;
    std::vector<submitReq *> reqs;
    std::vector<int> flags;
    try {
        prepared.resize(static_cast<size_t>(numJobs));
        reqs.assign(static_cast<size_t>(numJobs), nullptr);
        flags.assign(static_cast<size_t>(numJobs), 0);
        call_.errors.assign(static_cast<size_t>(numJobs), 0);
        call_.badIndexes.assign(static_cast<size_t>(numJobs), 0);
    } catch (const std::bad_alloc &) {
        vqberrno = VQBE_NO_MEM;
        return 0;
    }
    call_.numJobs = numJobs;
    char homeBuf[SUBMIT_HOMEDIR_BUF] = "";

    int handled = 0;
    bool outOfMemory = false;
    for (int i = 0; i < numJobs; i++) {
        handled = i + 1;
        if (!prepareJob(pack->jobs[i], prepared[i], i, homeBuf)) {
            outOfMemory = true;
            break;
        }
        reqs[i] = prepared[i].sreq;
        if (call_.errors[i] != 0 && skipErrorLine == 0) break;
    }
    int result = 0;
    if (!outOfMemory)
        result = send_pack_batch(pack->jobs, reqs.data(), handled, reply, &proc_.auth, flags.data(), submitted,
                                 notSubmitted);
    for (int i = handled - 1; i >= 0; i--) releasePrepared(prepared[i], flags[i] != 0);
    clearModifyFileVars();
    call_ = PackCall{};
    return result;
}

int vqb_submitPack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted) {
    const int oldMode = packMode;
    if (packMode == 0) packMode = 1;
    int cc;
    {
        SigchldDefault chld;
        cc = vqb_submit_pack(pack, reply, submitted, notSubmitted);
    }
    packMode = oldMode;
    return cc;
}
