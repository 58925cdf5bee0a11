#include "batch/submit/submit_send.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/runtime/invoker_rights.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/msg_header.h"
#include "base/wire/socket_io.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/core/master_route.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/be_times.h"
#include "batch/submit/job_file.h"
#include "batch/submit/req_build.h"
#include "batch/submit/req_digest.h"
#include "batch/submit/req_size.h"
#include "batch/submit/spool_copy.h"
#include "batch/submit/spool_file.h"
#include "batch/submit/submit_rec.h"

char tiosPath[4096];
char *tiosArgv[5];

namespace {

char emptyText[1] = "";

bool debugOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

// Removes the spooled file at `path` after a refusal; a failure is named on
// standard error.
void removeSpooled(const char *path) {
    if (path[0] == '\0') return;
    char *host = getSpoolHostBySpoolFile(path);
    if (host == nullptr || chUserRemoveSpoolFile(host, path) != 0) {
        fprintf(stderr,
                _i18n_msg_get(
                    vq_catd, 13, 442,
                    "Submission failed, and the spooled file <%s> can not be removed on host <%s>, please "
                    "manually remove it"),
                path, host != nullptr ? host : "");
        fputc('\n', stderr);
    }
    free(host);
}

}  // namespace

int createTiosSock(submitReq *sreq) {
    unsigned short low = 0, high = 0;
    const char *range = vqbParams[BP_VQD_TIOS_PORT_RANGE].paramValue;
    if (range != nullptr) parseTiosPortRange(range, &low, &high);
    const int s = createSock2PortRange(AF_INET, low, high);
    if (s < 0) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    struct sockaddr_in sin;
    socklen_t len = sizeof sin;
    if (getsockname(s, reinterpret_cast<struct sockaddr *>(&sin), &len) < 0) {
        close(s);
        vqberrno = VQBE_VQDLIB;
        vqerrno = 7;  // "A socket operation has failed"
        return -1;
    }
    sreq->tiosPort = ntohs(sin.sin_port);
    return s;
}

void execTios(const submitReq *sreq, int sock, int64_t jobId) {
    if (osDropToInvoker_() != 0) _exit(255);
    confParamEnt table[] = {{"VQD_SERVERDIR", nullptr}, {nullptr, nullptr}};
    if (initenv_(table, nullptr) < 0) {
        vq_perror("initenv tios");
        _exit(255);
    }
    if (sreq->options2 & SUB2_QZPOST_BLOCK) putEnv("QZPOST_BLOCK", vqb_jobidinstr(jobId));
    putEnv("VQB_JOBID", vqb_jobidinstr(jobId));
    const std::string die = std::string("qzcancel ") + vqb_jobidinstr(jobId);
    putEnv("VQD_TIOS_DIE_CMD", die.c_str());
    snprintf(tiosPath, sizeof tiosPath, "%s/tios", table[0].paramValue != nullptr ? table[0].paramValue : "");
    static char dashN[] = "-N";
    static char sockText[16];
    static char mode[2];
    snprintf(sockText, sizeof sockText, "%d", sock);
    mode[0] = (sreq->options & SUB_PTY) ? ((sreq->options & SUB_PTY_SHELL) ? '2' : '1') : '0';
    mode[1] = '\0';
    tiosArgv[0] = tiosPath;
    tiosArgv[1] = dashN;
    tiosArgv[2] = sockText;
    tiosArgv[3] = mode;
    tiosArgv[4] = nullptr;
    execv(tiosPath, tiosArgv);
    perror(tiosPath);
    _exit(255);
}

void printSubmitMsg(const submit *req, int64_t jobId, const submitReply *reply) {
    FILE *out = getenv("QZPOST_STDERR") != nullptr ? stderr : stdout;
    const char *q = reply->queue != nullptr ? reply->queue : "";
    if (req->options & (SUB_QUEUE | SUB_RESTART))
        fprintf(out, _i18n_msg_get(vq_catd, 13, 400, "Job <%s> is submitted to queue <%s>.\n"),
                vqb_jobid2str(jobId), q);
    else
        fprintf(out, _i18n_msg_get(vq_catd, 13, 401, "Job <%s> is submitted to default queue <%s>.\n"),
                vqb_jobid2str(jobId), q);
    fflush(out);
    prtBETime_(req);
    if (req->options3 & (SUB3_XFJOB | SUB3_XFJOB_EXCLUSIVE))
        fputs(_i18n_msg_get(vq_catd, 13, 412, "<<ssh X11 forwarding job>>\n"), stderr);
    if (req->options2 & SUB2_QZPOST_BLOCK)
        fputs(_i18n_msg_get(vq_catd, 13, 402, "<<Waiting for dispatch ...>>\n"), stderr);
    if (req->options & SUB_INTERACTIVE)
        fputs(_i18n_msg_get(vq_catd, 13, 402, "<<Waiting for dispatch ...>>\n"), stderr);
    fflush(stderr);
}

int64_t send_batch(submitReq *sreq, void *unused, submitReply *reply, vqdAuth *auth) {
    (void)unused;
    if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "send_batch");
    char *savedExtsched = sreq->extsched;
    bool digested = false;
    if (vqbCommIntegrityCheck == 1) {
        if (addSubmitReqDigest(sreq, auth, &savedExtsched) != 0) return -1;
        digested = true;
    }
    auto restoreExtsched = [&]() {
        if (digested) {
            free(sreq->extsched);
            sreq->extsched = savedExtsched;
            digested = false;
        }
    };

    const long long size = static_cast<long long>(xdrSubReqSize(sreq)) + xdrIdVarStrSubSize(sreq) +
                           xdr_vqdAuthSize(auth) + getVqdHeaderLen();
    char *buf = size <= INT_MAX ? static_cast<char *>(calloc(1, static_cast<size_t>(size))) : nullptr;
    if (buf == nullptr) {
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG, "%s: request_buf malloc (%d) failed: %m", "send_batch",
                      static_cast<int>(size));
        restoreExtsched();
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = 1;  // job submission
    char *subcwd = sreq->subcwd;
    if (subcwd == nullptr) sreq->subcwd = emptyText;
    const int encoded = xdr_encodeMsg(&xdrs, sreq, &hdr, xdrElemCodecOf<xdr_submitReq>, 0, auth);
    const int reqLen = static_cast<int>(XDR_GETPOS(&xdrs));
    xdr_destroy(&xdrs);
    sreq->subcwd = subcwd;
    restoreExtsched();
    if (!encoded) {
        free(buf);
        vqberrno = VQBE_XDR;
        return -1;
    }
    char *replyBuf = nullptr;
    const int cc = callmaster(nullptr, buf, reqLen, &replyBuf, &hdr, nullptr, 0, nullptr);
    free(buf);
    if (cc < 0) {
        if (debugOn()) vq_syslog(LOG_DEBUG, "%s: callmaster() failed; cc=%d", "send_batch", cc);
        free(replyBuf);
        return -1;
    }
    // The master answered: whatever base error an earlier step of the
    // attempt left is no transport failure, and the answer is never resent.
    vqerrno = 0;
    vqberrno = hdr.opCode;
    if (cc == 0 || replyBuf == nullptr) {
        free(replyBuf);
        reply->jobId = 0;
        reply->rejectIndex = 0;
        reply->queue = emptyText;
        reply->errorText = emptyText;
        return -1;
    }
    submitHbdReply decoded{};
    XDR in;
    xdrmem_create(&in, replyBuf, static_cast<u_int>(cc), XDR_DECODE);
    const bool ok = xdr_submitHbdReply(&in, &decoded, &hdr);
    xdr_destroy(&in);
    free(replyBuf);
    if (!ok) {
        vqberrno = VQBE_XDR;
        return -1;
    }
    reply->jobId = decoded.jobId;
    reply->rejectIndex = decoded.rejectIndex;
    reply->queue = decoded.queue;
    reply->errorText = decoded.errorText;
    if (vqberrno != 0) return -1;
    if (decoded.jobId == 0) {
        vqberrno = VQBE_PROTOCOL;
        return 0;
    }
    vq_syslog(LOG_DEBUG1,
              (sreq->options & SUB_RESTART) ? "%s: hbd says job <%s> has been restarted"
                                            : "%s: hbd says job <%s> has been submitted",
              "send_batch", vqb_jobid2str(decoded.jobId));
    return decoded.jobId;
}

int64_t subJob(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth) {
    lenData jf{0, nullptr};
    char spoolBuf[SUBMIT_SPOOL_BUF];
    spoolBuf[0] = '\0';
    spoolBuf[SUBMIT_SPOOL_HALF] = '\0';
    char homeBuf[SUBMIT_HOMEDIR_BUF] = "";
    char resReqBuf[SUBMIT_RESREQ_BUF] = "";
    char commandBuf[SUBMIT_COMMAND_BUF] = "";
    sreq->subHomeDir = homeBuf;
    sreq->resReq = resReqBuf;
    sreq->command = commandBuf;
    const bool noJobFile = (req->options2 & SUB2_NO_JOB_FILE) != 0;
    int tiosSock = -1;
    int64_t cc = -1;

    auto finish = [&](int64_t result) {
        free(jf.data);
        releaseReqRequeue(sreq);
        sreq->subHomeDir = sreq->resReq = sreq->command = nullptr;
        if (tiosSock >= 0) close(tiosSock);
        return result;
    };

    if (getOtherParams(req, sreq, reply, auth, spoolBuf) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: getOtherParams() failed, vqberrno=%d vqerrno=%d errno=%d", "subJob()",
                      vqberrno, vqerrno, errno);
        return finish(-1);
    }
    if (!noJobFile && createJobInfoFile(req, &jf) != 0) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: createJobInfoFile() failed, vqberrno=%d", "subJob()", vqberrno);
        return finish(-1);
    }
    if (sreq->options & SUB_INTERACTIVE) {
        if (!isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO)) sreq->options &= ~static_cast<uint32_t>(SUB_PTY);
        if (sreq->options3 & SUB3_INTERACTIVE_SSH) putEnv("VQB_INTERACTIVE_SSH", "Y");
        if (sreq->options3 & (SUB3_XFJOB | SUB3_XFJOB_EXCLUSIVE)) putEnv("VQB_XFJOB", "Y");
        if (sreq->options3 & SUB3_XFJOB_EXCLUSIVE) putEnv("VQB_XFJOB_EXCLUSIVE", "Y");
    }
    if ((sreq->options & SUB_INTERACTIVE) || (sreq->options2 & SUB2_QZPOST_BLOCK)) {
        tiosSock = createTiosSock(sreq);
        if (tiosSock < 0) {
            if (debugOn())
                vq_syslog(LOG_DEBUG, "%s: createTiosSock() failed, vqberrno=%d vqerrno=%d", "subJob()",
                          vqberrno, vqerrno);
            return finish(-1);
        }
    }
    sreq->jobFileData = jf;
    cc = send_batch(sreq, nullptr, reply, auth);
    if (!noJobFile) {
        free(jf.data);
        jf = lenData{0, nullptr};
    }
    sreq->jobFileData = lenData{0, emptyText};

    if (cc > 0) {
        if (sreq->options & SUB_INTERACTIVE) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            sigprocmask(SIG_BLOCK, &set, nullptr);
        }
        if (getenv("QZPOST_QUIET") == nullptr) printSubmitMsg(req, cc, reply);
        if (sreq->options & SUB_INTERACTIVE) {
            const char *fdText = getenv("JOBID_FD");
            if (fdText != nullptr) {
                const int fd = atoi(fdText);
                int64_t id = cc;
                int32_t answer = 0;
                const bool ok = write(fd, &id, sizeof id) == static_cast<ssize_t>(sizeof id) &&
                                read(fd, &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
                close(fd);
                if (!ok) return finish(cc);
            }
            execTios(sreq, tiosSock, cc);
        }
        if (sreq->options2 & SUB2_QZPOST_BLOCK) execTios(sreq, tiosSock, cc);
    } else if (cc < 0) {
        removeSpooled(spoolBuf);
        removeSpooled(spoolBuf + SUBMIT_SPOOL_HALF);
    }
    return finish(cc);
}
