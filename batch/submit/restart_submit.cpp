#include "batch/submit/restart_submit.h"

#include <dirent.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/invoker_rights.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/submit/filter_changes.h"
#include "batch/submit/job_file.h"
#include "batch/submit/req_build.h"
#include "batch/submit/shell_limits.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/submit_send.h"

int getChkDir(const char *path, char *buf) {
    if (path == nullptr || buf == nullptr) return -1;
    const char *slash = strrchr(path, '/');
    std::string dir;
    if (slash != nullptr && islongint_(slash + 1)) {
        dir = path;
    } else {
        DIR *d = opendir(path);
        if (d == nullptr) return -1;
        std::string last;
        // "." and ".." come anywhere in a listing and never name a job.
        for (struct dirent *e; (e = readdir(d)) != nullptr;)
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) last = e->d_name;
        closedir(d);
        if (!islongint_(last.c_str())) return -1;
        dir = std::string(path) + "/" + last;
    }
    // A path that does not fit is refused rather than cut.
    if (dir.size() >= CHK_DIR_BUFSIZE) return -1;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return 0;
}

std::string restartJobName(const char *loggedName, uint32_t options, const char *chkpntDir) {
    std::string name = loggedName != nullptr ? loggedName : "";
    size_t bracket = name.find('[');
    if ((options & SUB_JOB_NAME) && bracket != std::string::npos && chkpntDir != nullptr &&
        strchr(chkpntDir, '/') != nullptr && name.find('-', bracket) != std::string::npos) {
        name.resize(bracket);
        const char *last = strrchr(chkpntDir, '/') + 1;
        if (islongint_(last)) {
            int64_t id = atoi64_(last);
            int index = id == -1 ? 0 : static_cast<int>((static_cast<uint64_t>(id) >> 32) & 0x7fffffff);
            name += "[" + std::to_string(index) + "]";
        }
    }
    size_t first = name.find('/');
    if (first != std::string::npos && name.find('/', first + 1) == std::string::npos)
        name = name.substr(first + 1);
    return name;
}

namespace {

bool debugOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

// The empty text of a field the merge clears.
char kEmpty[1] = "";

// Bounds of the texts the child hands over: a text's length with its
// terminator must stay below its bound.
constexpr size_t kPath = 4096;
constexpr size_t kShort = 60;
constexpr size_t kResReq = 512;
constexpr size_t kHome = 256;
constexpr size_t kExtValue = 4097;  // values up to 4095 characters

// What the parent merges: the numbers and option words of the logged
// submission, as one block (both ends are this program).
struct LoggedFixed {
    uint32_t options, options2, options3, options4;
    int32_t numProcessors, maxNumProcessors, userPriority, chkpntPeriod, initChkpntPeriod, migThreshold,
        umask, sigValue, runtimeEstimation, warningTimePeriod, nxf, numPairs;
    char queue[EVENT_QUEUE_LEN];
};

// The logged submission as the parent holds it.
struct Logged {
    LoggedFixed f{};
    std::string resReq, cwd, inFile, errFile, outFile, chkpntDir, inFileSpool, commandSpool, jobSpoolDir,
        subHomeDir, jobFile, jobName, command;
    std::vector<xFile> xf;
    std::vector<std::string> xfNames;  // subFn and execFn of each entry
    std::string mailUser, projectName, loginShell, schedHostType, warningAction, licenseProject, app,
        jobGroup, requeueEValues, notifyCmd, postExecCmd, jobDescription, subcwd, outdir;
    std::vector<std::pair<int32_t, std::string>> pairs;
    int32_t jobPGid = 0;
    std::string execHost;
    bool extMsg = false;
    std::string extsched;
};

// The child's end of the exchange; the first failure ends it.
struct Out {
    int fd;
    bool ok = true;
    void raw(const void *p, size_t n) {
        if (ok && !writeAll(p, n)) ok = false;
    }
    void num(int32_t v) { raw(&v, sizeof v); }
    // A text of at most bound - 1 characters; a longer one ends the exchange.
    void text(const char *s, size_t bound) {
        if (s == nullptr) s = "";
        size_t len = strlen(s) + 1;
        if (len >= bound) ok = false;
        num(static_cast<int32_t>(len));
        raw(s, len);
    }
    bool writeAll(const void *p, size_t n) {
        const char *c = static_cast<const char *>(p);
        while (n > 0) {
            ssize_t w = write(fd, c, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            c += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
};

// The parent's end: every read delivers exactly what was announced.
struct In {
    int fd;
    bool ok = true;
    void raw(void *p, size_t n) {
        char *c = static_cast<char *>(p);
        while (ok && n > 0) {
            ssize_t r = read(fd, c, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0)
                ok = false;
            else {
                c += r;
                n -= static_cast<size_t>(r);
            }
        }
    }
    int32_t num() {
        int32_t v = 0;
        raw(&v, sizeof v);
        return v;
    }
    void text(std::string *s, size_t bound) {
        int32_t len = num();
        if (!ok || len < 1 || static_cast<size_t>(len) >= bound) {
            ok = false;
            return;
        }
        s->assign(static_cast<size_t>(len), '\0');
        raw(s->data(), static_cast<size_t>(len));
        s->resize(strnlen(s->c_str(), static_cast<size_t>(len)));
    }
};

bool extSchedEnabled() {
    confParamEnt table[] = {{"VQD_ENABLE_EXTSCHEDULER", nullptr}, {nullptr, nullptr}};
    vq_readconfenv(table, osInvokerEnv_("VQD_ENVDIR"));
    const char *v = table[0].paramValue;
    const bool on = v != nullptr && (strcasecmp(v, "y") == 0 || strcasecmp(v, "yes") == 0);
    free(table[0].paramValue);
    return on;
}

// The status block: failed flag, errno, vqerrno, vqberrno.
void sendStatus(Out *out, int failed) {
    const int32_t st[4] = {failed, errno, vqerrno, vqberrno};
    out->raw(st, sizeof st);
}

// Sends the logged submission (stream items 4 to 9).
void sendJobNew(Out *o, const jobNewLog &b) {
    LoggedFixed f{};
    f.options = static_cast<uint32_t>(b.options);
    f.options2 = static_cast<uint32_t>(b.options2);
    f.options3 = static_cast<uint32_t>(b.options3);
    f.options4 = static_cast<uint32_t>(b.options4);
    f.numProcessors = b.numProcessors;
    f.maxNumProcessors = b.maxNumProcessors;
    f.userPriority = b.userPriority;
    f.chkpntPeriod = b.chkpntPeriod;
    f.initChkpntPeriod = b.initChkpntPeriod;
    f.migThreshold = b.migThreshold;
    f.umask = b.umask;
    f.sigValue = b.sigValue;
    f.runtimeEstimation = b.runtimeEstimation;
    f.warningTimePeriod = b.warningTimePeriod;
    f.nxf = (f.options & SUB_OTHER_FILES) && b.nxf > 0 && b.xf != nullptr ? b.nxf : 0;
    f.numPairs = b.submitExt != nullptr ? b.submitExt->count : 0;
    memcpy(f.queue, b.queue, sizeof f.queue);
    o->raw(&f, sizeof f);
    o->text(b.resReq, kResReq);
    for (const char *s :
         {b.cwd, b.inFile, b.errFile, b.outFile, b.chkpntDir, b.inFileSpool, b.commandSpool, b.jobSpoolDir})
        o->text(s, kPath);
    o->text(b.subHomeDir, kHome);
    o->text(b.jobFile, kHome);
    o->text(b.jobName, kPath);
    o->text(b.command, kPath);
    for (int i = 0; i < f.nxf; i++) {
        o->num(b.xf[i].options);
        o->text(b.xf[i].subFn, kPath);
        o->text(b.xf[i].execFn, kPath);
    }
    if (f.options & SUB_MAIL_USER) o->text(b.mailUser, kShort);
    if (f.options & SUB_PROJECT_NAME) o->text(b.projectName, kShort);
    if (f.options & SUB_LOGIN_SHELL) o->text(b.loginShell, kShort);
    o->text(b.schedHostType, kShort);
    if (f.options2 & SUB_JOB_WARNING_ACTION) o->text(b.warningAction, kPath);
    if (f.options2 & SUB2_LICENSE_PROJECT) o->text(b.licenseProject, kShort);
    if (f.options3 & SUB3_APP) o->text(b.app, kShort);
    if (f.options2 & SUB2_JOB_GROUP) o->text(b.jobGroup, kResReq);
    if (f.options3 & SUB3_JOB_REQUEUE) o->text(b.requeueEValues, kResReq);
    if (f.options3 & SUB3_RESIZE_NOTIFY_CMD) o->text(b.notifyCmd, kPath);
    if (f.options3 & SUB3_POST_EXEC) o->text(b.postExecCmd, kPath);
    if (f.options3 & SUB_JOB_DESCRIPTION) o->text(b.jobDescription, kPath);
    o->text(b.subcwd, kPath);
    o->text(b.outdir, kPath);
    for (int i = 0; i < f.numPairs; i++) {
        o->num(b.submitExt->keys[i]);
        o->text(b.submitExt->values[i], kExtValue);
    }
}

void recvJobNew(In *in, Logged *l) {
    in->raw(&l->f, sizeof l->f);
    const LoggedFixed &f = l->f;
    if (!in->ok || f.nxf < 0 || f.numPairs < 0) {
        in->ok = false;
        return;
    }
    in->text(&l->resReq, kResReq);
    for (std::string *s : {&l->cwd, &l->inFile, &l->errFile, &l->outFile, &l->chkpntDir, &l->inFileSpool,
                           &l->commandSpool, &l->jobSpoolDir})
        in->text(s, kPath);
    in->text(&l->subHomeDir, kHome);
    in->text(&l->jobFile, kHome);
    in->text(&l->jobName, kPath);
    in->text(&l->command, kPath);
    l->xfNames.reserve(2 * static_cast<size_t>(f.nxf));
    for (int i = 0; in->ok && i < f.nxf; i++) {
        l->xf.push_back(xFile{nullptr, nullptr, in->num()});
        l->xfNames.emplace_back();
        in->text(&l->xfNames.back(), kPath);
        l->xfNames.emplace_back();
        in->text(&l->xfNames.back(), kPath);
    }
    if (f.options & SUB_MAIL_USER) in->text(&l->mailUser, kShort);
    if (f.options & SUB_PROJECT_NAME) in->text(&l->projectName, kShort);
    if (f.options & SUB_LOGIN_SHELL) in->text(&l->loginShell, kShort);
    in->text(&l->schedHostType, kShort);
    if (f.options2 & SUB_JOB_WARNING_ACTION) in->text(&l->warningAction, kPath);
    if (f.options2 & SUB2_LICENSE_PROJECT) in->text(&l->licenseProject, kShort);
    if (f.options3 & SUB3_APP) in->text(&l->app, kShort);
    if (f.options2 & SUB2_JOB_GROUP) in->text(&l->jobGroup, kResReq);
    if (f.options3 & SUB3_JOB_REQUEUE) in->text(&l->requeueEValues, kResReq);
    if (f.options3 & SUB3_RESIZE_NOTIFY_CMD) in->text(&l->notifyCmd, kPath);
    if (f.options3 & SUB3_POST_EXEC) in->text(&l->postExecCmd, kPath);
    if (f.options3 & SUB_JOB_DESCRIPTION) in->text(&l->jobDescription, kPath);
    in->text(&l->subcwd, kPath);
    in->text(&l->outdir, kPath);
    for (int i = 0; in->ok && i < f.numPairs; i++) {
        int32_t key = in->num();
        l->pairs.emplace_back(key, std::string());
        in->text(&l->pairs.back().second, kExtValue);
    }
}

// The child: reads the checkpoint log with the user's own rights and hands
// it over. Never returns.
[[noreturn]] void child(int fd, const char *path, bool extSched) {
    Out out{fd};
    struct linger lg {
        1, 5
    };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    char dir[CHK_DIR_BUFSIZE] = {};
    auto report = [&](int err) {
        vqberrno = err;
        sendStatus(&out, 1);
        close(fd);
        _exit(out.ok ? 0 : 255);
    };
    if (osDropToInvoker_() != 0) {
        out.raw(dir, sizeof dir);
        report(VQBE_BAD_USER);
    }
    const bool resolved = getChkDir(path, dir) == 0;
    if (!resolved) memset(dir, 0, sizeof dir);
    out.raw(dir, sizeof dir);
    if (!out.ok) _exit(255);
    if (!resolved) report(VQBE_NO_CHKLOG);
    const std::string logPath = std::string(dir) + "/chklog";
    if (debugOn())
        vq_syslog(LOG_DEBUG1, "%s: Child tries to open chklog file <%s>", "subRestart", logPath.c_str());
    FILE *fp = osFopenRegular_(logPath.c_str());
    if (fp == nullptr) report(errno == EACCES ? VQBE_PERMISSION : VQBE_NO_CHKLOG);
    int line = 0;
    eventRec *rec = vqb_geteventrec(fp, &line);
    if (rec == nullptr || rec->type != EVENT_JOB_NEW) {
        fclose(fp);
        report(VQBE_NO_CHKLOG);
    }
    if (debugOn()) vq_syslog(LOG_DEBUG1, "%s: Child got job log from chklog file", "subRestart");
    sendStatus(&out, 0);
    sendJobNew(&out, rec->eventLog.jobNewLog);
    rec = out.ok ? vqb_geteventrec(fp, &line) : nullptr;
    if (rec == nullptr || rec->type != EVENT_JOB_START || rec->eventLog.jobStartLog.numExHosts < 1) {
        out.ok = false;
    } else {
        out.num(rec->eventLog.jobStartLog.jobPGid);
        out.text(rec->eventLog.jobStartLog.execHosts[0], kHome);
    }
    if (out.ok && extSched) {
        rec = vqb_geteventrec(fp, &line);
        const bool msg = rec != nullptr && rec->type == EVENT_JOB_EXT_MSG;
        out.num(msg ? 1 : 0);
        if (msg) out.text(rec->eventLog.jobExternalMsgLog.desc, kPath);
    }
    if (debugOn())
        vq_syslog(out.ok ? LOG_DEBUG1 : LOG_DEBUG, "%s: Child %s in sending messages to parent", "subRestart",
                  out.ok ? "succeeded" : "failed");
    fclose(fp);
    close(fd);
    _exit(out.ok ? 0 : 255);
}

// A merge check that fails: the checkpoint log does not give a request.
bool tooLong(const std::string &s, size_t max) { return s.size() > max; }

// Merges the logged submission into the request. False when a check fails.
bool merge(const submit *req, submitReq *sreq, Logged *l, const char *dir, bool extSched) {
    const LoggedFixed &f = l->f;
    auto copyBits = [](auto *word, uint32_t logged, uint32_t bits) {
        *word = static_cast<std::remove_pointer_t<decltype(word)>>((static_cast<uint32_t>(*word) & ~bits) |
                                                                   (logged & bits));
    };
    auto setBits = [](auto *word, uint32_t bits) {
        *word = static_cast<std::remove_pointer_t<decltype(word)>>(static_cast<uint32_t>(*word) | bits);
    };
    if (tooLong(l->jobName, 4095)) return false;
    l->jobName = restartJobName(l->jobName.c_str(), f.options, req->chkpntDir);
    sreq->jobName = l->jobName.data();
    copyBits(&sreq->options, f.options, SUB_JOB_NAME);
    if ((req->options & SUB_QUEUE) == 0) {
        if (strlen(f.queue) > 58) return false;
        sreq->queue = const_cast<char *>(f.queue);
        setBits(&sreq->options, SUB_QUEUE);
    }
    if (f.options2 & SUB2_LICENSE_PROJECT) {
        if (tooLong(l->licenseProject, 58)) return false;
        sreq->licenseProject = l->licenseProject.data();
        setBits(&sreq->options2, SUB2_LICENSE_PROJECT);
    }
    if (f.options3 & SUB3_APP) {
        if (tooLong(l->app, 58)) return false;
        sreq->app = l->app.data();
        setBits(&sreq->options3, SUB3_APP);
    }
    if (tooLong(l->resReq, 510)) return false;
    sreq->resReq = l->resReq.data();
    copyBits(&sreq->options, f.options, SUB_RES_REQ);
    if (f.numProcessors < 0 || f.maxNumProcessors < 0) return false;
    sreq->numProcessors = f.numProcessors;
    sreq->maxNumProcessors = f.maxNumProcessors;
    sreq->inFile = l->inFile.data();
    sreq->outFile = l->outFile.data();
    sreq->errFile = l->errFile.data();
    copyBits(&sreq->options, f.options, SUB_IN_FILE | SUB_OUT_FILE | SUB_ERR_FILE);
    copyBits(&sreq->options2, f.options2, SUB2_OUT_FILE_OVERWRITE | SUB2_ERR_FILE_OVERWRITE);
    sreq->inFileSpool = l->inFileSpool.data();
    sreq->commandSpool = l->commandSpool.data();
    copyBits(&sreq->options2, f.options2, SUB2_IN_FILE_SPOOL | SUB2_JOB_CMD_SPOOL);
    sreq->command = l->command.data();
    if (f.userPriority > 0) sreq->userPriority = f.userPriority;
    sreq->chkpntPeriod = f.chkpntPeriod;
    copyBits(&sreq->options, f.options, SUB_CHKPNT_PERIOD);
    sreq->chkpntDir = const_cast<char *>(dir);
    setBits(&sreq->options, SUB_CHKPNT_DIR);
    sreq->initChkpntPeriod = f.initChkpntPeriod;
    sreq->migThreshold = f.migThreshold;
    copyBits(&sreq->options3, f.options3, SUB3_INIT_CHKPNT_PERIOD | SUB3_MIG);
    sreq->jobFile = l->jobFile.data();
    sreq->umask = f.umask;
    sreq->subHomeDir = l->subHomeDir.data();
    sreq->cwd = l->cwd.data();
    copyBits(&sreq->options3, f.options3, SUB3_CWD);
    sreq->sigValue = 0;
    if (f.options & SUB_WINDOW_SIG) {
        int sig = sig_encode(f.sigValue);
        if (sig < 0 || sig > 31) return false;
        sreq->sigValue = sig;
    }
    struct Cond {
        uint32_t word, bit;
        std::string *value;
        char **field;
    };
    for (const Cond &c : {Cond{f.options, SUB_MAIL_USER, &l->mailUser, &sreq->mailUser},
                          Cond{f.options, SUB_PROJECT_NAME, &l->projectName, &sreq->projectName},
                          Cond{f.options, SUB_LOGIN_SHELL, &l->loginShell, &sreq->loginShell}}) {
        *c.field = c.word & c.bit ? c.value->data() : kEmpty;
        if (c.word & c.bit) setBits(&sreq->options, c.bit);
    }
    if ((sreq->options2 & SUB2_JOB_GROUP) == 0) {
        sreq->jobGroup = f.options2 & SUB2_JOB_GROUP ? l->jobGroup.data() : kEmpty;
        if (f.options2 & SUB2_JOB_GROUP) setBits(&sreq->options2, SUB2_JOB_GROUP);
    }
    sreq->options3 &= ~static_cast<int32_t>(SUB3_DEFAULT_JOB_GROUP);
    releaseReqRequeue(sreq);
    if (f.options3 & SUB3_JOB_REQUEUE) {
        // A refused text leaves nothing in the request; the release at the
        // end of the call then finds the request's own empty text.
        if (setReqRequeueEValues(sreq, l->requeueEValues.c_str()) != 0) {
            releaseReqRequeue(sreq);
            return false;
        }
        setBits(&sreq->options3, SUB3_JOB_REQUEUE);
    }
    copyBits(&sreq->options3, f.options3, SUB3_AUTO_RESIZABLE);
    copyBits(&sreq->options, f.options, SUB_RERUNNABLE);
    copyBits(&sreq->options2, f.options2, SUB_HOLD);
    sreq->notifyCmd = f.options3 & SUB3_RESIZE_NOTIFY_CMD ? l->notifyCmd.data() : kEmpty;
    if (f.options3 & SUB3_RESIZE_NOTIFY_CMD) setBits(&sreq->options3, SUB3_RESIZE_NOTIFY_CMD);
    if (f.options3 & SUB3_POST_EXEC) sreq->postExecCmd = l->postExecCmd.data();
    sreq->nxf = 0;
    sreq->xf = nullptr;
    if ((f.options & SUB_OTHER_FILES) && !l->xf.empty()) {
        for (size_t i = 0; i < l->xf.size(); i++) {
            l->xf[i].subFn = l->xfNames[2 * i].data();
            l->xf[i].execFn = l->xfNames[2 * i + 1].data();
        }
        sreq->nxf = static_cast<int32_t>(l->xf.size());
        sreq->xf = l->xf.data();
        setBits(&sreq->options, SUB_OTHER_FILES);
    }
    sreq->schedHostType = l->schedHostType.data();
    if (f.options3 & SUB3_RUNTIME_ESTIMATION) {
        sreq->runtimeEstimation = f.runtimeEstimation;
        setBits(&sreq->options3, SUB3_RUNTIME_ESTIMATION);
        setBits(&sreq->options2, SUB2_RUNNING_JOB_CHANGE);
    }
    if (f.options3 & SUB3_XFJOB) {
        setBits(&sreq->options, SUB_INTERACTIVE);
        setBits(&sreq->options3, SUB3_XFJOB);
    } else if (f.options3 & SUB3_XFJOB_EXCLUSIVE) {
        setBits(&sreq->options, SUB_INTERACTIVE);
        setBits(&sreq->options3, SUB3_XFJOB_EXCLUSIVE);
    }
    if ((req->options3 & SUB_JOB_DESCRIPTION) == 0) {
        sreq->jobDescription = f.options3 & SUB_JOB_DESCRIPTION ? l->jobDescription.data() : kEmpty;
        if (f.options3 & SUB_JOB_DESCRIPTION) setBits(&sreq->options3, SUB_JOB_DESCRIPTION);
    }
    // The caller's own text stays the caller's: the request is put back as
    // it came, and only this copy is released then.
    if (!l->subcwd.empty()) {
        sreq->subcwd = strdup(l->subcwd.c_str());
        if (sreq->subcwd == nullptr) return false;
    }
    if ((f.options4 & SUB4_OUTDIR) && !l->outdir.empty()) {
        sreq->outdir = l->outdir.data();
        setBits(&sreq->options4, SUB4_OUTDIR);
    }
    if (f.options2 & SUB_JOB_WARNING_ACTION) {
        sreq->warningAction = l->warningAction.data();
        setBits(&sreq->options2, SUB_JOB_WARNING_ACTION);
    }
    if (f.options2 & SUB_JOB_ACTION_WARNING_TIME) {
        sreq->warningTimePeriod = f.warningTimePeriod;
        setBits(&sreq->options2, SUB_JOB_ACTION_WARNING_TIME);
    }
    sreq->submitExt = nullptr;
    for (const auto &p : l->pairs) add_pair2submit_ext(&sreq->submitExt, p.first, p.second.c_str());
    sreq->restartPid = l->jobPGid;
    sreq->fromHost = l->execHost.data();
    if (extSched) {
        if (l->extMsg) {
            sreq->extsched = l->extsched.data();
            setBits(&sreq->options2, SUB_EXTSCHED_PARAM);
        } else {
            sreq->extsched = kEmpty;
            sreq->options2 &= ~static_cast<int32_t>(SUB_EXTSCHED_PARAM);
        }
    }
    return true;
}

}  // namespace

int64_t subRestart(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth) {
    if (req == nullptr || sreq == nullptr || reply == nullptr || auth == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    const bool extSched = extSchedEnabled();
    if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "subRestart");
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    makeCleanToRunEsift();
    // Nothing on the restart road reads the filter's modification files:
    // they go when the call ends, whatever its result.
    struct ModifyFilesGone {
        ~ModifyFilesGone() { clearModifyFileVars(); }
    } modifyFilesGone;
    const pid_t pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (pid == 0) {
        close(sv[0]);
        child(sv[1], req->chkpntDir != nullptr ? req->chkpntDir : "", extSched);
    }
    close(sv[1]);

    // The request is put back as it came once the call is over: its texts
    // point into this call's buffers while it is sent.
    const submitReq saved = *sreq;
    Logged logged;
    char dir[CHK_DIR_BUFSIZE] = {};
    In in{sv[0]};
    in.raw(dir, sizeof dir);
    dir[sizeof dir - 1] = '\0';
    int32_t status[4] = {};
    in.raw(status, sizeof status);
    bool childFailed = in.ok && status[0] == 1;
    bool mergeFailed = false;
    if (in.ok && !childFailed) {
        recvJobNew(&in, &logged);
        logged.jobPGid = in.num();
        in.text(&logged.execHost, kHome);
        if (extSched) {
            logged.extMsg = in.num() == 1;
            if (logged.extMsg) in.text(&logged.extsched, kPath);
        }
        if (in.ok && debugOn()) vq_syslog(LOG_DEBUG1, "%s: Parent got the job log from child", "subRestart");
        mergeFailed = in.ok && !merge(req, sreq, &logged, dir, extSched);
    }
    close(sv[0]);
    int waited;
    while ((waited = waitpid(pid, nullptr, 0)) < 0 && errno == EINTR) {}

    int64_t cc = -1;
    const int keptErrno = errno;
    if (!in.ok || childFailed || mergeFailed) {
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: Parent failed in receiving messages from child", "subRestart");
        if (childFailed) {
            errno = status[1];
            vqerrno = status[2];
            vqberrno = status[3];
        } else {
            vqberrno = mergeFailed ? VQBE_NO_CHKLOG : VQBE_SYS_CALL;
            errno = keptErrno;
        }
        if (waited < 0) vqberrno = VQBE_SYS_CALL;
    } else if (waited < 0) {
        vqberrno = VQBE_SYS_CALL;
    } else {
        lenData jf{0, nullptr};
        if (createJobInfoFile(req, &jf) == 0) {
            sreq->jobFileData = jf;
            cc = send_batch(sreq, nullptr, reply, auth);
            if (cc > 0 && getenv("QZPOST_QUIET") == nullptr) printSubmitMsg(req, cc, reply);
        }
        free(jf.data);
    }
    releaseReqRequeue(sreq);
    freeSubmitExt(&sreq->submitExt);
    if (sreq->subcwd != saved.subcwd) free(sreq->subcwd);
    *sreq = saved;
    return cc;
}
