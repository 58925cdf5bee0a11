#include "batch/submit/job_file.h"

#include <syslog.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/admin_hosts.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/user_info.h"

extern char **environ;

namespace {

// Entries never written: the batch system's own variables and the user's
// identity; "VQB_SUB_" leaves out every name with that beginning.
const char *const kExcluded[] = {
    "VQB_JOBID=",
    "VQB_HOSTS=",
    "VQB_QUEUE=",
    "VQB_JOBNAME=",
    "VQB_TRAPSIGS=",
    "VQB_JOBFILENAME=",
    "VQB_RESTART=",
    "VQB_EXIT_PRE_ABORT=",
    "VQB_EXIT_REQUEUE=",
    "VQ_JOBPID=",
    "VQB_INTERACTIVE=",
    "VQB_ACCT_MAP=",
    "VQB_JOB_STARTER=",
    "VQB_EVENT_ATTRIB=",
    "VQD_VERSION=",
    "VQB_SUB_",
    "VQB_JOBGROUP=",
    "VQB_INTERACTIVE_SSH=",
    "VQB_XJOB_SSH=",
    "VQB_INTERACTIVE_TTY=",
    "VIRTUAL_HOSTNAME=",
    "HOME=",
    "PWD=",
    "USER=",
};

bool traceOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

bool excluded(const char *entry, bool interactive) {
    for (const char *x : kExcluded)
        if (strncmp(entry, x, strlen(x)) == 0) return true;
    if (!interactive && (strncmp(entry, "TERMCAP=", 8) == 0 || strncmp(entry, "TERM=", 5) == 0)) return true;
    return false;
}

bool isShellName(const std::string &name) {
    if (name.empty() || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The value between single quotes, each quote inside written as '\''.
void appendQuoted(std::string &out, const char *value) {
    out += '\'';
    for (const char *p = value; *p; p++) {
        if (*p == '\'')
            out += "'\\''";
        else
            out += *p;
    }
    out += '\'';
}

}  // namespace

int appendEData(lenData *jf, const lenData *ed) {
    const int edLen = (ed != nullptr && ed->len > 0 && ed->data != nullptr) ? ed->len : 0;
    std::string tail = "# VQBATCH: edata\n" + std::to_string(edLen) + "\n";
    const size_t textLen = jf->data != nullptr ? strlen(jf->data) : 0;
    const size_t total = textLen + tail.size() + 1 + static_cast<size_t>(edLen);
    char *nb = static_cast<char *>(realloc(jf->data, total));
    if (nb == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    memcpy(nb + textLen, tail.c_str(), tail.size() + 1);
    if (edLen > 0) memcpy(nb + textLen + tail.size() + 1, ed->data, static_cast<size_t>(edLen));
    jf->data = nb;
    jf->len = static_cast<int32_t>(total);
    return 0;
}

int createJobInfoFile(const submit *req, lenData *jf) {
    if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "createJobInfoFile");
    jf->len = 0;
    jf->data = nullptr;
    std::string text;
    text.reserve(4096);
    text += "#! /bin/sh\n\n";
    if (userInfo_.acctMap != nullptr) {
        text += "VQB_ACCT_MAP=";
        appendQuoted(text, userInfo_.acctMap);
        text += "; export VQB_ACCT_MAP\n";
        free(userInfo_.acctMap);
        userInfo_.acctMap = nullptr;
    }
    text += "VQD_VERSION='" + std::to_string(JOBFILE_VQD_VERSION) + "'; export VQD_VERSION\n";

    const bool interactive = (req->options & SUB_INTERACTIVE) != 0;
    int numEnv = 0;
    for (char **e = environ; e != nullptr && *e != nullptr; e++) {
        const char *entry = *e;
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: environment variable <%s>", "createJobInfoFile", entry);
        if (excluded(entry, interactive)) continue;
        std::string copy(entry);
        if (strncmp(entry, "DISPLAY=", 8) == 0) copy = chDisplay_(copy.data());
        std::string name, value;
        const size_t eq = copy.find('=');
        if (eq == std::string::npos) {
            if (traceOn())
                vq_syslog(LOG_DEBUG, "%s: environment variable <%s> doesn't have '='", "createJobInfoFile",
                          entry);
            name = copy;
        } else {
            name = copy.substr(0, eq);
            value = copy.substr(eq + 1);
        }
        // The shell ends the script at an export of a name it cannot take.
        if (!isShellName(name)) {
            if (traceOn())
                vq_syslog(LOG_DEBUG, "%s: environment variable <%s> is not a shell name; not written",
                          "createJobInfoFile", name.c_str());
            continue;
        }
        text += name + "=";
        appendQuoted(text, value.c_str());
        text += "; export " + name + "\n";
        numEnv++;
        if (traceOn())
            vq_syslog(LOG_DEBUG, "%s:length=%d, size=%d, jf->len=%d, numEnv=%d", "createJobInfoFile",
                      static_cast<int>(text.size()), static_cast<int>(text.capacity()),
                      static_cast<int>(text.size()), numEnv);
    }
    text += "$VQB_TRAPSIGS\n$VQB_RCP1\n$VQB_RCP2\n$VQB_RCP3\n";
    text += "# VQBATCH: User input\n";
    if (req->command != nullptr) text += req->command;
    text += "\nExitStat=$?\nwait\n# VQBATCH: End user input\ntrue\n";
    text += "exit `expr $? \"|\" $ExitStat`\n";

    jf->data = static_cast<char *>(malloc(text.size() + 1));
    if (jf->data == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    memcpy(jf->data, text.c_str(), text.size() + 1);
    if (appendEData(jf, &userInfo_.eData) != 0) {
        free(jf->data);
        jf->data = nullptr;
        jf->len = 0;
        return -1;
    }
    return 0;
}
