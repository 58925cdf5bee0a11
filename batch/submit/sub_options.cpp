// The option parser of the submit, modify and restart commands.
#include "batch/submit/sub_options.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/asked_hosts.h"
#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/exception_table.h"
#include "batch/submit/be_times.h"
#include "batch/submit/esift_methods.h"
#include "batch/submit/resreq_sections.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"

extern char *optarg;

const char *const SUB_TMPL_SUBMIT =
    "help|Ep:E:T:vc_tmpln|vc_tmpl:vc_mtype:vc_vmactionn|vc_vmaction:vc_chkpntvm:ar|app:a:wa:wt:w:fid:f:k:R:mig:m:Jd:J:"
    "Lp:L:ul|u:is:i:outdir:oo:o:extsched:ext:network:eo:e:Zs|ns:n:q:Q:b:tty|t:sla:sp:s:clusters:cwd:c:v:pack:p:We:W:F:"
    "D:S:C:M:U:P:p|ISp|ISs|Ip|Is|IS|IX|I|rnc:rn|r|H|XF|x|N|B|h|V|G:K|g:jsdl_strict:jsdl:";
const char *const SUB_TMPL_MODIFY =
    "h|V|O|xn|x|rncn|rnc:rn|r|Bn|B|Nn|N|Epn|Ep:En|E:vc_tmpln|vc_tmpl:vc_mtype:vc_vmactionn|vc_vmaction:vc_chkpntvm:"
    "arn|ar|apsn|aps:appn|app:a:wan|wa:wtn|wt:wn|w:fn|f:kn|k:Rn|R:mign|mig:mn|m:Jdn|Jd:Jn|J:isn|is:in|i:en|i:extsched:"
    "ext:eo:en|e:qn|q:Qn|Q:bn|b:tn|t:slan|sla:Lpn|Lp:spn|sp:sn|s:clustersn|clusters:networkn|network:cwdn|cwd:cn|c:"
    "Wen|We+:Wep:We:Wn|W:Fn|F:Dn|D:Sn|S:Cn|C:Mn|M:pn|p:Tn|T:outdirn|outdir:oo:on|o:nn|n:uln|ul|un|u:Pn|P:Ln|L:Gn|G:"
    "Un|U:XFn|XF|Xn|X:Zsn|Zs:Z:gn|g:vn|v:";
const char *const SUB_TMPL_RESTART = "E:w:B|f|x|N|h|m:q:b:t:c:W:F:D:S:C:M:V|G:a:g:";

int optionFlag = 0;
char optionFileName[40];
char *pFile = nullptr;

namespace {

enum Mark { MARK_NONE, MARK_P, MARK_R };

// What one call has seen so far.
struct ParseCtx {
    submit *req;
    uint32_t mask[4];
    char **errMsg;
    bool modify;
    bool restart;
    int nInteractive = 0;
    int nBlock = 0;
    int nJsdl = 0;
    int nXF = 0;
    bool merging = false;
    bool compound = false;
    bool phased = false;
    resReqMerge merge;
};

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

bool sink(const ParseCtx &c) { return c.errMsg != nullptr && *c.errMsg != nullptr; }

// A message of the parser: into the sink when there is one, else on
// standard error.
void say(const ParseCtx &c, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void say(const ParseCtx &c, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (sink(c))
        vsnprintf(*c.errMsg, MY_GETOPT_MSG_SIZE, fmt, ap);
    else
        vfprintf(stderr, fmt, ap);
    va_end(ap);
}

uint32_t *word(submit *r, int w) {
    uint32_t *words[4] = {&r->options, &r->options2, &r->options3, &r->options4};
    return words[w];
}
uint32_t *delWord(submit *r, int w) {
    uint32_t *words[4] = {&r->delOptions, &r->delOptions2, &r->delOptions3, &r->delOptions4};
    return words[w];
}

void setMark(ParseCtx &c, Mark m) {
    if (m == MARK_P) c.req->options2 |= SUB2_PENDING_JOB_CHANGE;
    if (m == MARK_R) c.req->options2 |= SUB2_RUNNING_JOB_CHANGE;
}

int usage(ParseCtx &c) {
    vqbBadArgs args{c.req->options, c.errMsg};
    vqb_throw("VQB_BAD_QZPOSTARGS", &args);
    return -1;
}

// Reset form of an option with a bit: 0 when recorded, -1 after message 406.
int resetBit(ParseCtx &c, int w, uint32_t bit) {
    if (*word(c.req, w) & bit) {
        fprintf(stderr, "%s", M(13, 406, "You cannot modify and set default at the same time"));
        return -1;
    }
    *delWord(c.req, w) |= bit;
    return 0;
}

bool allowed(const ParseCtx &c, int w, uint32_t bit) { return (c.mask[w] & bit) != 0; }

// Options that store their argument in one text field.
struct TextOpt {
    const char *name;
    Mark mark;
    int word;
    uint32_t bit;
    bool masked;
    char *submit::*field;
    size_t maxLen;  // longest accepted length; 0: no check
    int msgNum;
    const char *msg;
};

const TextOpt textOpts[] = {
    {"q", MARK_P, 0, SUB_QUEUE, true, &submit::queue, 0, 0, nullptr},
    {"J", MARK_P, 0, SUB_JOB_NAME, true, &submit::jobName, 0, 0, nullptr},
    {"Jd", MARK_R, 2, SUB_JOB_DESCRIPTION, false, &submit::jobDescription, 0, 0, nullptr},
    {"G", MARK_P, 0, SUB_USER_GROUP, true, &submit::userGroup, 511, 426, "%s:  user group name too long"},
    {"g", MARK_NONE, 1, SUB2_JOB_GROUP, true, &submit::jobGroup, 511, 427, "%s:  job group name too long"},
    {"u", MARK_P, 0, SUB_MAIL_USER, true, &submit::mailUser, 255, 411, "%s: Mail destination name too long"},
    {"L", MARK_P, 0, SUB_LOGIN_SHELL, false, &submit::loginShell, 0, 0, nullptr},
    {"Lp", MARK_P, 1, SUB2_LICENSE_PROJECT, false, &submit::licenseProject, 2047, 551,
     "%s: licenseProject is too long"},
    {"U", MARK_P, 1, SUB2_USE_RSV, true, &submit::rsvId, 0, 0, nullptr},
    {"sla", MARK_P, 1, SUB2_SLA, true, &submit::sla, 59, 427, "%s:  SLA name too long"},
    {"app", MARK_P, 2, SUB3_APP, true, &submit::app, 60, 429, "%s: Application profile name too long"},
    {"aps", MARK_P, 2, SUB3_ABSOLUTE_PRIORITY, true, &submit::apsString, 0, 0, nullptr},
    {"Q", MARK_P, 2, SUB3_JOB_REQUEUE, false, &submit::requeueEValues, 511, 459,
     "%s: Requeue exit values are too long"},
    {"rnc", MARK_R, 2, SUB3_RESIZE_NOTIFY_CMD, true, &submit::notifyCmd, 4095, 460,
     "%s: Notification command is too long"},
    {"cwd", MARK_P, 2, SUB3_CWD, true, &submit::cwd, 4094, 454, "%s: current working directory name too long"},
    {"outdir", MARK_P, 3, SUB4_OUTDIR, true, &submit::outdir, 4094, 470, "%s: output directory name too long"},
    {"E", MARK_P, 0, SUB_PRE_EXEC, true, &submit::preExecCmd, 0, 0, nullptr},
    {"Ep", MARK_P, 2, SUB3_POST_EXEC, true, &submit::postExecCmd, 0, 0, nullptr},
    {"w", MARK_P, 0, SUB_DEPEND_COND, true, &submit::dependCond, 0, 0, nullptr},
    {"X", MARK_P, 0, SUB_EXCEPTION, true, nullptr, 0, 0, nullptr},  // grows exceptList
};

// Options that set bits and carry no value.
struct FlagOpt {
    const char *name;
    Mark mark;
    int word;
    uint32_t bit;
    bool masked;
};

const FlagOpt flagOpts[] = {
    {"B", MARK_P, 0, SUB_NOTIFY_BEGIN, false},        {"N", MARK_P, 0, SUB_NOTIFY_END, false},
    {"x", MARK_P, 0, SUB_EXCLUSIVE, false},           {"H", MARK_NONE, 1, SUB_HOLD, false},
    {"ul", MARK_P, 2, SUB3_USER_SHELL_LIMITS, true},  {"ar", MARK_P, 2, SUB3_AUTO_RESIZABLE, true},
    {"tty", MARK_NONE, 2, SUB3_INTERACTIVE_TTY, false},
};

struct InterOpt {
    const char *name;
    uint32_t bits1;
    uint32_t bits3;
};

const InterOpt interOpts[] = {
    {"I", SUB_INTERACTIVE, 0},
    {"Ip", SUB_INTERACTIVE | SUB_PTY, 0},
    {"Is", SUB_INTERACTIVE | SUB_PTY | SUB_PTY_SHELL, 0},
    {"IS", SUB_INTERACTIVE, SUB3_INTERACTIVE_SSH},
    {"ISp", SUB_INTERACTIVE | SUB_PTY, SUB3_INTERACTIVE_SSH},
    {"ISs", SUB_INTERACTIVE | SUB_PTY | SUB_PTY_SHELL, SUB3_INTERACTIVE_SSH},
    {"IX", SUB_INTERACTIVE, SUB3_INTERACTIVE_SSH | SUB3_XJOB_SSH},
};

// 1 when `name` is `base` followed by "n" in modify mode.
bool isReset(const ParseCtx &c, const char *name, const char *base) {
    size_t n = strlen(base);
    return c.modify && strncmp(name, base, n) == 0 && strcmp(name + n, "n") == 0;
}

int packRefused(ParseCtx &c, const char *name) {
    if (!packMode) return 0;
    say(c, M(13, 467, "Option -%s is not supported in -pack job submission file"), name);
    return -1;
}

// 1 handled (rc in *rc), 0 not this table's.
int textOption(ParseCtx &c, const char *name, int *rc) {
    for (const TextOpt &o : textOpts) {
        bool reset = isReset(c, name, o.name);
        if (!reset && strcmp(name, o.name) != 0) continue;
        setMark(c, o.mark);
        if (reset) {
            *rc = resetBit(c, o.word, o.bit);
            return 1;
        }
        *rc = 0;
        if (o.masked && !allowed(c, o.word, o.bit)) return 1;
        if (o.field == nullptr) {  // -X
            if (addExcept(c.req, optarg, c.errMsg) < 0) {
                *rc = -1;
                return 1;
            }
            c.req->options |= SUB_EXCEPTION;
            return 1;
        }
        if (o.bit == SUB3_JOB_REQUEUE) c.req->options3 |= SUB3_JOB_REQUEUE;
        if (o.maxLen != 0 && strlen(optarg) > o.maxLen) {
            say(c, M(13, o.msgNum, o.msg), optarg);
            *rc = -1;
            return 1;
        }
        c.req->*o.field = optarg;
        *word(c.req, o.word) |= o.bit;
        if (o.bit == SUB2_JOB_GROUP && o.word == 1) c.req->options3 &= ~SUB3_DEFAULT_JOB_GROUP;
        return 1;
    }
    return 0;
}

int flagOption(ParseCtx &c, const char *name, int *rc) {
    for (const FlagOpt &o : flagOpts) {
        bool reset = isReset(c, name, o.name);
        if (!reset && strcmp(name, o.name) != 0) continue;
        setMark(c, o.mark);
        *rc = 0;
        if (reset)
            *rc = resetBit(c, o.word, o.bit);
        else if (!o.masked || allowed(c, o.word, o.bit))
            *word(c.req, o.word) |= o.bit;
        return 1;
    }
    return 0;
}

int timeOption(ParseCtx &c, time_t *field, bool reset) {
    setMark(c, MARK_P);
    if (reset) {
        if (*field != 0 && *field != -2) {
            say(c, "%s", M(13, 417, "You cannot modify and set default at the same time"));
            return -1;
        }
        *field = -2;
        return 0;
    }
    if (*field != 0) return 0;
    std::string copy(optarg);
    int rc = gettimeforTodayNew(optarg, field);
    if (rc >= 0) return 0;
    if (rc == -2) {
        say(c, M(13, 460, "%s: Time specified must be earlier than %s"), copy.c_str(), "Tue Jan 19 03:14:07 2038");
        return -1;
    }
    vqberrno = VQBE_BAD_TIME;
    if (sink(c))
        say(c, "%s: %s", copy.c_str(), vqb_sysmsg());
    else
        sub_perror(copy.c_str());
    return -1;
}

int projectOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_P);
    if (reset) return resetBit(c, 0, SUB_PROJECT_NAME);
    if (strpbrk(optarg, "'\"") != nullptr) {
        say(c, M(13, 452, "%s: Project names cannot contain single quotes ('), or double quotes (\")"), optarg);
        return -1;
    }
    if (!allowed(c, 0, SUB_PROJECT_NAME)) return 0;
    if (strlen(optarg) > 59) {
        say(c, M(13, 425, "%s:  project name too long"), optarg);
        return -1;
    }
    c.req->projectName = optarg;
    c.req->options |= SUB_PROJECT_NAME;
    return 0;
}

int numberOption(ParseCtx &c, const char *name, bool reset) {
    setMark(c, MARK_P);
    const bool prio = name[0] == 's';
    const int w = prio ? 1 : 2;
    const uint32_t bit = prio ? SUB2_JOB_PRIORITY : SUB3_MIG;
    if (reset) return resetBit(c, w, bit);
    if (prio && !allowed(c, w, bit)) return 0;
    if (prio) {
        if (!isint_(optarg) || atoi(optarg) <= 0) {
            say(c, M(13, 494, "%s: Illegal job priority"), optarg);
            return -1;
        }
        c.req->userPriority = atoi(optarg);
    } else {
        long long v = isint_(optarg) ? atoll(optarg) * 60 : -1;
        if (v < 0 || v > 2147483647LL) {
            say(c,
                M(13, 456,
                  "%s: Incorrect migration threshold value. Specify a number greater than or equal to zero (0)"),
                optarg);
            return -1;
        }
        c.req->migThreshold = static_cast<int32_t>(v);
    }
    *word(c.req, w) |= bit;
    return 0;
}

int signalOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_P);
    if (reset) return resetBit(c, 0, SUB_WINDOW_SIG);
    if (!allowed(c, 0, SUB_WINDOW_SIG)) return 0;
    int sig = getSigVal(optarg);
    if (sig < 0) {
        say(c, M(13, 419, "%s: Illegal signal value"), optarg);
        return -1;
    }
    c.req->sigValue = sig;
    c.req->options |= SUB_WINDOW_SIG;
    return 0;
}

int interactiveOption(ParseCtx &c, const char *name) {
    if (packRefused(c, name) < 0) return -1;
    if (c.nInteractive + c.nBlock > 0) return usage(c);
    if (strcmp(name, "K") == 0) {
        ++c.nBlock;
        c.req->options2 |= SUB2_QZPOST_BLOCK;
        return 0;
    }
    for (const InterOpt &o : interOpts) {
        if (strcmp(name, o.name) != 0) continue;
        if (strcmp(name, "IX") == 0 && getenv("DISPLAY") == nullptr) {
            say(c, "%s",
                M(13, 465,
                  "You cannot submit an interactive X-window job without setting the DISPLAY environment variable. "
                  "\nDefine DISPLAY in your environment before submitting interactive X-window job"));
            return -1;
        }
        c.req->options |= o.bits1;
        c.req->options3 |= o.bits3;
        ++c.nInteractive;
        return 0;
    }
    return usage(c);
}

int rerunOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_R);
    const bool never = strcmp(name, "rn") == 0;
    if (c.modify) {
        if (never) return resetBit(c, 0, SUB_RERUNNABLE);
        c.req->options |= SUB_RERUNNABLE;
        return 0;
    }
    if ((never && (c.req->options & SUB_RERUNNABLE)) || (!never && (c.req->options3 & SUB3_NOT_RERUNNABLE))) {
        say(c, "%s", M(13, 407, "You cannot set a job to be rerunnable and not-rerunnable at the same time"));
        return -1;
    }
    if (never)
        c.req->options3 |= SUB3_NOT_RERUNNABLE;
    else
        c.req->options |= SUB_RERUNNABLE;
    return 0;
}

// Reports a failed split or fold of a resource requirement.
void resReqError(ParseCtx &c) {
    if (vqberrno <= 0) return;
    if (sink(c))
        say(c, "%s", vqb_sysmsg());
    else
        sub_perror(nullptr);
}

int hasSlotsKeyword(const char *text) {
    for (const char *p = strstr(text, "slots"); p != nullptr; p = strstr(p + 1, "slots")) {
        char after = p[5];
        bool endOk = after == '\0' || after == '=' || strchr(" \t\n\v\f\r", after) != nullptr;
        bool startOk = p == text || strchr(" \t\n\v\f\r:|,", p[-1]) != nullptr;
        if (endOk && startOk) return 1;
    }
    return 0;
}

int chkOrderExclamation(const char *text) {
    const char *bang = strchr(text, '!');
    return bang == nullptr || (bang == text && strchr(text + 1, '!') == nullptr) ? 1 : 0;
}

int resReqOption(ParseCtx &c, bool reset) {
    if (reset) return resetBit(c, 0, SUB_RES_REQ);
    if (!c.compound) c.compound = strchr(optarg, '{') != nullptr && strchr(optarg, '}') != nullptr;
    if (!c.phased) {
        const char *r = strstr(optarg, "rusage");
        const char *close = r != nullptr ? strchr(r, ']') : nullptr;
        c.phased = close != nullptr && memchr(r, '(', static_cast<size_t>(close - r)) != nullptr;
    }
    if (!allowed(c, 0, SUB_RES_REQ)) return 0;
    if (c.req->resReq != nullptr) {
        c.merging = true;
        if (c.compound || c.phased) {
            say(c, "%s",
                M(13, 465,
                  c.compound ? "Compound and alternative resource requirement cannot work with multiple -R options"
                             : "Multi-phase resource requirement cannot work with multiple -R options"));
            return -1;
        }
        int rc = sortBySections(c.req->resReq, &c.merge);
        if (rc != 0) {
            resReqError(c);
            return rc;
        }
        free(c.req->resReq);
        c.req->resReq = nullptr;
    }
    trimString(optarg);
    std::string text = optarg[0] == '\0' ? "select[]" : strcmp(optarg, "-") == 0 ? "type == any" : optarg;
    c.req->resReq = strdup(text.c_str());
    char *sections[RESREQ_NSECTIONS];
    int32_t counts[RESREQ_NSECTIONS] = {};
    int rc = c.req->resReq == nullptr ? -1 : parseResReqSections(c.req->resReq, sections, counts);
    if (rc != 0) {
        vqberrno = VQBE_BAD_RESREQ;
        resReqError(c);
        return rc;
    }
    const char *reject = vqbParams[BP_VQB_QZPOST_REJECT_COMMA].paramValue;
    if (reject != nullptr && strcasecmp(reject, "y") == 0 && strchr(sections[RESREQ_SELECT], ',') != nullptr) {
        say(c, "%s",
            M(13, 466, "Syntax error in resource requirements. Commas are not supported in the select statement"));
        return -1;
    }
    std::string order = sections[RESREQ_ORDER], rusage = sections[RESREQ_RUSAGE];
    if (order != " ") {
        trimString(order.data());
        if (!chkOrderExclamation(order.c_str())) {
            say(c, "%s",
                M(33, 5949, "Specify \"!\" at the start of the order[] section for resource requirement"));
            return -1;
        }
    }
    if (rusage != " ") {
        trimString(rusage.data());
        if (hasSlotsKeyword(rusage.c_str())) {
            say(c, "%s",
                M(33, 5950,
                  "Specify the batch built-in resource \"slots\" in the select[] or order[] section of the "
                  "resource requirement"));
            return -1;
        }
    }
    c.req->options |= SUB_RES_REQ;
    return 0;
}

int hostsOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_P);
    if (reset) return resetBit(c, 0, SUB_HOSTS);
    if (!allowed(c, 0, SUB_HOSTS)) return 0;
    c.req->options |= SUB_HOSTS;
    char **hosts = nullptr;
    int n = 0;
    if (getAskedHosts_(optarg, &hosts, &n, nullptr, 0) < 0 && vqerrno != 46) {
        vqberrno = VQBE_VQDLIB;
        say(c, "%s", vq_sysmsg());
        return -1;
    }
    if (n == 0) return usage(c);
    c.req->askedHosts = hosts;
    c.req->numAskedHosts = n;
    return 0;
}

int esiftOption(ParseCtx &c) {
    switch (parseEsiftNameAndArgs(optarg, nullptr)) {
    case ESIFT_OK:
        break;
    case ESIFT_PAREN_MISMATCH:
        say(c, M(13, 471, "%s: Parentheses specifying esift arguments do not match"), optarg);
        return -1;
    case ESIFT_PAREN_MISUSE:
        say(c, M(13, 472, "%s: Incorrect use of esift argument parentheses"), optarg);
        return -1;
    case ESIFT_TOO_MANY_ARGS:
        say(c, M(13, 473, "%s: The number of esift arguments exceeds %d"), optarg, ESIFT_MAX_ARGS);
        return -1;
    case ESIFT_ARG_TOO_LONG:
        say(c, M(13, 474, "%s: Esift argument exceeds %d characters"), optarg, ESIFT_MAX_ARG_LEN);
        return -1;
    default:
        return -1;
    }
    if (packMode) {
        add_pair2submit_ext(&c.req->submitExt, SUBEXT_ESIFT_ADDITIONAL, optarg);
        return 0;
    }
    if (pFile != nullptr) return usage(c);
    setEsiftAdditonal(optarg);
    return 0;
}

int processorsOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_P);
    submit *r = c.req;
    if (reset) {
        r->numProcessors = r->maxNumProcessors = SUB_PROCS_RESET;
        return 0;
    }
    if (r->numProcessors != 0) return 0;
    int lo = 0, hi = 0;
    char *cursor = optarg;
    if (getValPair(&cursor, &lo, &hi) != 0) {
        say(c, "%s", M(13, 403, "Bad argument for option -n"));
        return -1;
    }
    if (lo == 0 && hi == 0) {  // no number on either side
        say(c, "%s", M(13, 403, "Bad argument for option -n"));
        return -1;
    }
    if (lo <= 0 || hi <= 0) {
        say(c, "%s", M(13, 404, "The number of processors must be a positive integer"));
        return -1;
    }
    if (lo == 2147483647 || lo > hi) {
        if (lo == 2147483647) lo = 1;
        if (lo > hi) {
            say(c, "%s", M(13, 403, "Bad argument for option -n"));
            return -1;
        }
    }
    r->numProcessors = lo;
    r->maxNumProcessors = hi;
    return 0;
}

int restartForce(ParseCtx &c) {
    c.req->options |= SUB_RESTART_FORCE;
    return 0;
}

int optionFile(ParseCtx &c) {
    if (c.req->options != 0) {
        c.req->options |= SUB_MODIFY_ONCE;
        return 0;
    }
    if (optarg == nullptr || strlen(optarg) >= sizeof optionFileName) {
        say(c, "%s: %s", optarg != nullptr ? optarg : "", "option file name too long");
        return -1;
    }
    optionFlag = 1;
    strcpy(optionFileName, optarg);
    return 0;
}

int dispatch(ParseCtx &c, const char *name) {
    int rc = 0;
    if (strcmp(name, ":") == 0) return usage(c);
    if (textOption(c, name, &rc) || flagOption(c, name, &rc)) return rc;
    if (strcmp(name, "P") == 0 || isReset(c, name, "P")) return projectOption(c, name[1] == 'n');
    if (strcmp(name, "sp") == 0 || isReset(c, name, "sp") || strcmp(name, "mig") == 0 || isReset(c, name, "mig"))
        return numberOption(c, name, name[strlen(name) - 1] == 'n');
    if (strcmp(name, "s") == 0 || isReset(c, name, "s")) return signalOption(c, name[1] == 'n');
    if (strcmp(name, "b") == 0 || isReset(c, name, "b")) return timeOption(c, &c.req->beginTime, name[1] == 'n');
    if (strcmp(name, "t") == 0 || isReset(c, name, "t")) return timeOption(c, &c.req->termTime, name[1] == 'n');
    if (strcmp(name, "fid") == 0) {
        c.req->fid = optarg;
        return 0;
    }
    if (strcmp(name, "r") == 0 || strcmp(name, "rn") == 0) return rerunOption(c, name);
    if (name[0] == 'I' || strcmp(name, "K") == 0) return interactiveOption(c, name);
    if (strcmp(name, "XF") == 0 || strcmp(name, "XFn") == 0) {
        if (packRefused(c, name) < 0) return -1;
        ++c.nXF;
        return 0;
    }
    if (strcmp(name, "h") == 0) return packRefused(c, name) < 0 ? -1 : usage(c);
    if (strcmp(name, "V") == 0) {
        if (packRefused(c, name) < 0) return -1;
        char *argv[] = {const_cast<char *>("qzpost"), const_cast<char *>("-V"), nullptr};
        vq_checkOptionV(2, argv);
        return 0;
    }
    if (strcmp(name, "O") == 0) return optionFile(c);
    if (strcmp(name, "pack") == 0) {
        if (packRefused(c, name) < 0) return -1;
        if (esiftAdditional != nullptr) return usage(c);
        pFile = optarg;
        return 0;
    }
    if (strcmp(name, "jsdl") == 0 || strcmp(name, "jsdl_strict") == 0) {
        if (c.nJsdl++ > 0) return usage(c);
        if (packRefused(c, name) < 0) return -1;
        c.req->jsdlFlag = strcmp(name, "jsdl_strict") == 0 ? 0 : 1;
        c.req->jsdlFile = optarg;
        return 0;
    }
    if (strcmp(name, "R") == 0 || isReset(c, name, "R")) return resReqOption(c, name[1] == 'n');
    if (strcmp(name, "m") == 0 || isReset(c, name, "m")) return hostsOption(c, name[1] == 'n');
    if (strcmp(name, "a") == 0) return esiftOption(c);
    if (strcmp(name, "n") == 0 || strcmp(name, "ns") == 0 || isReset(c, name, "n"))
        return processorsOption(c, strcmp(name, "nn") == 0);
    if (strcmp(name, "f") == 0 && c.restart) return restartForce(c);
    return usage(c);
}

// The checks after the last option.
int finalChecks(ParseCtx &c) {
    submit *r = c.req;
    if (r->projectName != nullptr && strlen(r->projectName) > 59) {
        say(c, M(13, 425, "%s:  project name too long"), r->projectName);
        return -1;
    }
    if (c.merging) {
        int rc = sortBySections(r->resReq, &c.merge);
        if (rc != 0) {
            resReqError(c);
            return rc;
        }
        char *merged = mergeSections(&c.merge);
        if (merged == nullptr) return -1;
        free(r->resReq);
        r->resReq = merged;
    }
    const bool array = (r->options & SUB_JOB_NAME) && r->jobName != nullptr && strchr(r->jobName, '[') != nullptr;
    if ((r->options & SUB_INTERACTIVE) && array) {
        say(c, "%s", M(13, 440, "Interactive job not supported for job arrays"));
        return -1;
    }
    if ((r->options2 & SUB2_QZPOST_BLOCK) && array) {
        say(c, "%s", M(13, 441, "Job array doesn't support -K option"));
        return -1;
    }
    if (c.nXF > 0) {
        const char *refusal = nullptr;
        if (r->options & SUB_RERUNNABLE)
            refusal = M(13, 450, "ssh X11 forwarding job cannot be rerunnable");
        else if (r->options3 & SUB3_XJOB_SSH)
            refusal = M(13, 444, "ssh X11 forwarding job does not support -IX option");
        else if (r->options2 & SUB2_QZPOST_BLOCK)
            refusal = M(13, 442, "ssh X11 forwarding job does not support -K option");
        else if (r->jobName != nullptr && strchr(r->jobName, '[') != nullptr)
            refusal = M(13, 443, "ssh X11 forwarding does not work with job arrays");
        if (refusal != nullptr) {
            say(c, "%s", refusal);
            return -1;
        }
        if (r->options & SUB_INTERACTIVE) {
            r->options3 |= SUB3_XFJOB;
        } else {
            r->options |= SUB_INTERACTIVE;
            r->options3 |= SUB3_XFJOB_EXCLUSIVE;
        }
    }
    return 0;
}

}  // namespace

int setOption_(int argc, char **argv, const char *tmpl, submit *req, uint32_t allowMask, uint32_t allowMask2,
               uint32_t allowMask3, uint32_t allowMask4, char **errMsg) {
    ParseCtx c;
    c.req = req;
    c.mask[0] = allowMask;
    c.mask[1] = allowMask2;
    c.mask[2] = allowMask3;
    c.mask[3] = allowMask4;
    c.errMsg = errMsg;
    c.modify = (req->options & SUB_MODIFY) != 0;
    c.restart = (req->options & SUB_RESTART) != 0;
    initResReqMerge(&c.merge);
    int rc = 0;
    for (;;) {
        char *name = my_getopt(argc, argv, tmpl, errMsg);
        if (name == nullptr) break;
        rc = dispatch(c, name);
        if (rc != 0) break;
    }
    if (rc == 0) rc = finalChecks(c);
    freeResReqMerge(&c.merge);
    return rc;
}
