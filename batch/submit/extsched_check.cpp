#include "batch/submit/extsched_check.h"

#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/env_file.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/twobyte.h"
#include "batch/submit/extsched_cpuset.h"
#include "batch/submit/extsched_cray.h"
#include "batch/submit/extsched_extract.h"
#include "batch/submit/extsched_pset.h"
#include "batch/submit/extsched_rms.h"
#include "batch/submit/extsched_slurm.h"
#include "batch/submit/extsched_words.h"

using extsched_::isWhite;
using extsched_::setText;

namespace {

char errText_[512];
char *remembered_ = nullptr;  // the value extOptHandle met; points into the caller's arguments

const char *M(int num, const char *text) { return _i18n_msg_get(vq_catd, 37, num, text); }

bool isExtArg(const char *a) { return strncmp(a, "-ext", 4) == 0; }

// The five settings, freed whatever the outcome.
struct Settings {
    confParamEnt table[6] = {{"VQD_ENABLE_EXTSCHEDULER", nullptr},
                             {"VQB_RMS_MAXNUMRAILS", nullptr},
                             {"VQB_RMS_MAXPTILE", nullptr},
                             {"VQB_RMS_MAXNUMNODES", nullptr},
                             {"VQB_PSET_MAXPTILE", nullptr},
                             {nullptr, nullptr}};
    ~Settings() {
        for (confParamEnt &e : table) free(e.paramValue);
    }
};

// Runs the six checkers; false with the refusing checker's text.
bool runCheckers(char *text, confParamEnt *params) {
    cpusetExtSchedOpt *cpuset = createCpusetExtSchedOptObj();
    if (cpuset == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "extSyntaxChk",
                  "createCpusetExtSchedOptObj()");
        return false;
    }
    int cc = cpusetSyntaxCheck(text, cpuset);
    freeCpusetExtSchedOptObj(cpuset);
    const char *why = nullptr;
    if (cc < 0)
        why = cpusetStrError();
    else if ((cc = rmsSyntaxCheck(text, params)) < 0)
        why = getRmsErrStr();
    else if ((cc = psetSyntaxCheck(text, nullptr, params)) < 0)
        why = psetStrError(cc);
    else if ((cc = slurmSyntaxCheck(text, nullptr)) < 0)
        why = extschedStrError(cc);
    else if ((cc = crayX1SyntaxCheck(text, nullptr, params)) < 0)
        why = crayX1StrError(cc);
    else if ((cc = craylinuxSyntaxCheck(text, nullptr, params)) < 0)
        why = craylinuxStrError(cc);
    if (why == nullptr) return true;
    setText(errText_, "%s", why);
    return false;
}

}  // namespace

char *extStrError(void) { return errText_; }

int chkBrackets(const char *text, char open, char close) {
    if (text == nullptr || text[0] == '\0') return 1;
    int depth = 0;
    for (const char *p = text; *p != '\0' && depth >= 0; p++) {
        if (*p == open) depth++;
        if (*p == close) depth--;
    }
    if (depth == 0) return 1;
    setText(errText_, M(5009, "%s: \"%c\" and \"%c\" are not properly matched in \"%s\"."), "chkBrackets", open,
            close, text);
    return 0;
}

void removeQuotes(char *text) {
    if (text == nullptr || text[0] == '\0') return;
    char *first = twc_strchr(text, '"');
    if (first == nullptr) return;
    for (const char *p = text; p < first; p++)
        if (!isWhite(*p)) return;
    char *last = twc_strrchr(text, '"');
    if (last != nullptr && last != first) {
        const char *p = last + 1;
        while (*p != '\0' && isWhite(*p)) p++;
        if (*p == '\0') *last = '\0';
    }
    memmove(text, first + 1, strlen(first + 1) + 1);
}

int extSyntaxChk(char *text) {
    const char *fn = "extSyntaxChk";
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", fn);
    errText_[0] = '\0';
    if (text != nullptr && strlen(text) > EXTSCHED_MAXLEN) {
        setText(errText_, M(5005, "%s: extsched option is too long."), fn);
        return 0;
    }
    Settings s;
    if (vq_readconfenv(s.table, osInvokerEnv_("VQD_ENVDIR")) < 0) {
        setText(errText_, M(5004, "%s: Unable to open file vqd.conf."), fn);
        return 0;
    }
    const char *on = s.table[0].paramValue;
    if (on == nullptr || (strcasecmp(on, "y") != 0 && strcasecmp(on, "yes") != 0)) {
        setText(errText_, M(5008, "     %s: VQD_ENABLE_EXTSCHEDULER not enabled in vqd.conf."), fn);
        return 0;
    }
    if (!chkBrackets(text, '[', ']')) return 0;
    removeQuotes(text);
    return runCheckers(text, s.table) ? 1 : 0;
}

int extOptHandle(int *argc, char **argv, char **scriptOpt) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", "extOptHandle");
    if (*scriptOpt != nullptr) {
        for (int i = 1; i <= *argc - 2; i++)
            if (isExtArg(argv[i])) {
                fprintf(stderr, "%s.\n",
                        M(5015, "\"-extsched\" options are defined both in command line and script file. "
                                "\"-extsched\" options in the script file will be ignored"));
                return 0;
            }
        return 0;
    }
    for (int i = 1; i < *argc - 1;) {
        if (!isExtArg(argv[i])) {
            i++;
            continue;
        }
        if (remembered_ != nullptr) {
            fprintf(stderr, ". %s.\n", M(1552, "The -extsched/-ext option was used more than once. Job not submitted"));
            return -1;
        }
        int consumed = 1;
        char *value;
        if (strcmp(argv[i], "-extsched") == 0 || strcmp(argv[i], "-ext") == 0) {
            value = argv[i + 1];
            consumed = 2;
            if (value[0] == '-') {
                fprintf(stderr, ". %s.\n",
                        M(1553, "-extsched/-ext: Missing external scheduling definition. Job not submitted."));
                return -1;
            }
        } else {
            value = argv[i] + (strncmp(argv[i], "-extsched", 9) == 0 ? 9 : 4);
        }
        remembered_ = value;
        if (!extSyntaxChk(value)) {
            fprintf(stderr, "%s\n", extStrError());
            fprintf(stderr, "%s", M(1554, "Extsched option syntax error"));
            return -1;
        }
        memmove(&argv[i], &argv[i + consumed], sizeof(char *) * static_cast<size_t>(*argc - i - consumed + 1));
        *argc -= consumed;
    }
    *scriptOpt = remembered_;
    return 0;
}
