// The option parser of the submit, modify and restart commands.
#include "batch/submit/sub_options.h"

#include <strings.h>

#include <cctype>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/asked_hosts.h"
#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/network_req.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/exception_table.h"
#include "batch/submit/be_times.h"
#include "batch/submit/esift_methods.h"
#include "batch/submit/resreq_checks.h"
#include "batch/submit/extsched_check.h"
#include "batch/submit/resreq_sections.h"
#include "batch/submit/sub_help.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/warning_values.h"

// Turns the words of a submit, modify or restart command line into fields and option bits of one
// submit request. setOption_ takes option names from my_getopt one at a time, dispatch hands each
// to its handler, and finalChecks then tests the combinations that may come in either order.
// Handlers share a ParseCtx that lives for one call, while the -f records, optionFlag,
// optionFileName and pFile live on in the process. A non-zero result ends the loop and leaves what
// was stored before it in the request. Many text fields keep the optarg pointer itself, so the
// argument strings must outlive the request.
const char *const SUB_TMPL_SUBMIT =
    "help|Ep:E:T:vc_tmpln|vc_tmpl:vc_mtype:vc_vmactionn|vc_vmaction:vc_chkpntvm:ar|app:a:wa:wt:w:fid:f:k:R:"
    "mig:m:Jd:J:"
    "Lp:L:ul|u:is:i:outdir:oo:o:extsched:ext:network:eo:e:Zs|ns:n:q:Q:b:tty|t:sla:sp:s:clusters:cwd:c:v:pack:"
    "p:We:W:F:"
    "D:S:C:M:U:P:p|ISp|ISs|Ip|Is|IS|IX|I|rnc:rn|r|H|XF|x|N|B|h|V|G:K|g:jsdl_strict:jsdl:";
// Names whose handlers read a value end in a colon, those without one in a bar. The modify command
// adds reset forms, the option's name plus "n", such as "qn" beside "q", which isReset recognizes.
// An option added here needs a row in one of the tables below or a branch in dispatch, or it ends
// as a usage error.
const char *const SUB_TMPL_MODIFY =
    "h|V|O|xn|x|rncn|rnc:rn|r|Bn|B|Nn|N|Epn|Ep:En|E:vc_tmpln|vc_tmpl:vc_mtype:vc_vmactionn|vc_vmaction:vc_"
    "chkpntvm:"
    "arn|ar|apsn|aps:appn|app:a:wan|wa:wtn|wt:wn|w:fn|f:kn|k:Rn|R:mign|mig:mn|m:Jdn|Jd:Jn|J:isn|is:in|i:en|i:"
    "extsched:"
    "ext:eo:en|e:qn|q:Qn|Q:bn|b:tn|t:slan|sla:Lpn|Lp:spn|sp:sn|s:clustersn|clusters:networkn|network:cwdn|"
    "cwd:cn|c:"
    "Wen|We+:Wep:We:Wn|W:Fn|F:Dn|D:Sn|S:Cn|C:Mn|M:pn|p:Tn|T:outdirn|outdir:oo:on|o:nn|n:uln|ul|un|u:Pn|P:Ln|"
    "L:Gn|G:"
    "Un|U:XFn|XF|Xn|X:Zsn|Zs:Z:gn|g:vn|v:";
// Here -f has no value: xferOption takes it as the request to force the restart, not as a file
// transfer.
const char *const SUB_TMPL_RESTART = "E:w:B|f|x|N|h|m:q:b:t:c:W:F:D:S:C:M:V|G:a:g:";

int optionFlag = 0;
// Room for 39 characters and the terminator; optionFile checks the length before it copies.
char optionFileName[40];
// The argument of -pack. It also bars -a on the same command line: esiftOption refuses once this
// is set, and dispatch refuses -pack once -a has been stored, so either order is caught.
char *pFile = nullptr;
// Just the value 1 makes -is and -Zs refuse with a message.
int disableSpoolDir = 0;

namespace {

// Which of the two change bits in options2 an option raises: MARK_P the one for pending jobs,
// MARK_R the one for running jobs, MARK_NONE neither.
enum Mark { MARK_NONE, MARK_P, MARK_R };

constexpr int kBadWarningTime = 187;    // "The action warning time is not valid"
constexpr int kBadWarningAction = 224;  // "The warning action (signal) is not valid"

// What one call has seen so far.
struct ParseCtx {
    submit *req;
    // One mask for each option word, in the order options, options2, options3, options4. A masked
    // option whose bit is missing here is skipped silently and counts as success.
    uint32_t mask[4];
    // Null, or pointing to null, means messages go to standard error. Otherwise the buffer must
    // hold MY_GETOPT_MSG_SIZE bytes.
    char **errMsg;
    bool modify;
    bool restart;
    int argc = 0;
    char **argv = nullptr;
    // Together with nBlock this limits a call to one option out of -K and the -I family.
    int nInteractive = 0;
    int nBlock = 0;
    int nJsdl = 0;
    // Counted while parsing and acted on in finalChecks, because the outcome depends on -r, -K, -J
    // and -I options that may still follow.
    int nXF = 0;
    int nWe = 0;
    // Set when this call stores an output file. With errSet it limits the same-name test in
    // outputOption to a pair given in one call.
    bool outSet = false;
    bool errSet = false;
    // Set by the second -R; finalChecks then folds in the last string and builds the merged one.
    bool merging = false;
    bool compound = false;
    bool phased = false;
    char *warningAction = nullptr;  // the -wa text this parse allocated
    // Set up and released by setOption_ on success and failure alike, so handlers can return early
    // without cleaning it.
    resReqMerge merge;
};

// Callers often pass the result on as a printf format, so a catalogue text must keep the same
// conversions in the same order as the text given here.
const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

bool sink(const ParseCtx &c) { return c.errMsg != nullptr && *c.errMsg != nullptr; }

// A message of the parser: into the sink when there is one, else on
// standard error.
void say(const ParseCtx &c, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void say(const ParseCtx &c, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // A later message overwrites an earlier one in the buffer, and longer text is cut to fit
    // MY_GETOPT_MSG_SIZE with its terminator.
    if (sink(c))
        vsnprintf(*c.errMsg, MY_GETOPT_MSG_SIZE, fmt, ap);
    else
        vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// The index is the one used by ParseCtx::mask and by the word column of the tables. It is not
// range checked, so it must be 0 to 3.
uint32_t *word(submit *r, int w) {
    uint32_t *words[4] = {&r->options, &r->options2, &r->options3, &r->options4};
    return words[w];
}
// The reset words mirror the option words: the same index and bit that mean "set" there mean "back
// to the default" here.
uint32_t *delWord(submit *r, int w) {
    uint32_t *words[4] = {&r->delOptions, &r->delOptions2, &r->delOptions3, &r->delOptions4};
    return words[w];
}

// Handlers call this before their mask and value checks, so the change bit stays set even when the
// option is then skipped or refused.
void setMark(ParseCtx &c, Mark m) {
    if (m == MARK_P) c.req->options2 |= SUB2_PENDING_JOB_CHANGE;
    if (m == MARK_R) c.req->options2 |= SUB2_RUNNING_JOB_CHANGE;
}

// Raises the usage exception with the option bits gathered so far and the message buffer. The -1
// lets a handler end with "return usage(c)".
int usage(ParseCtx &c) {
    vqbBadArgs args{c.req->options, c.errMsg};
    vqb_throw("VQB_BAD_QZPOSTARGS", &args);
    return -1;
}

// Reset form of an option with a bit: 0 when recorded, -1 after message 406.
int resetBit(ParseCtx &c, int w, uint32_t bit) {
    // The bit argument may hold several bits, as for -vc_tmpln; one of them being set is enough to
    // refuse. Repeating the reset form is harmless, since it does not set the option word.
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
    // The request field that receives the optarg pointer. Null marks -X, which appends to a list
    // instead.
    char *submit::*field;
    size_t maxLen;  // longest accepted length; 0: no check
    // Number in message set 13. The text must hold a single %s, which receives the argument.
    int msgNum;
    const char *msg;
};

// Names are compared whole, so the order of rows does not matter. A length limit is inclusive: an
// -sla value of 59 characters passes and one of 60 is refused.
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
    {"cwd", MARK_P, 2, SUB3_CWD, true, &submit::cwd, 4094, 454,
     "%s: current working directory name too long"},
    {"outdir", MARK_P, 3, SUB4_OUTDIR, true, &submit::outdir, 4094, 470,
     "%s: output directory name too long"},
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

// Of these, -ul and -ar obey the allow mask; the others set their bit whatever the mask says.
const FlagOpt flagOpts[] = {
    {"B", MARK_P, 0, SUB_NOTIFY_BEGIN, false},
    {"N", MARK_P, 0, SUB_NOTIFY_END, false},
    {"x", MARK_P, 0, SUB_EXCLUSIVE, false},
    {"H", MARK_NONE, 1, SUB_HOLD, false},
    {"ul", MARK_P, 2, SUB3_USER_SHELL_LIMITS, true},
    {"ar", MARK_P, 2, SUB3_AUTO_RESIZABLE, true},
    {"tty", MARK_NONE, 2, SUB3_INTERACTIVE_TTY, false},
};

struct InterOpt {
    const char *name;
    uint32_t bits1;
    uint32_t bits3;
};

// The variants add up: "p" adds a pseudo-terminal bit, "s" that bit and the shell bit, and the
// capital S the ssh bit in options3. So -ISs sets three bits in options and one in options3, while
// -IX sets one and two.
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
    // For "Epn", base "Ep" leaves "n" and matches, while base "E" leaves "pn" and does not.
    // Outside modify mode the result is false, which keeps the submit command's own -rn from being
    // read as the reset of -r.
    return c.modify && strncmp(name, base, n) == 0 && strcmp(name + n, "n") == 0;
}

// Guards options that make no sense inside a pack file. Callers must stop on a negative result,
// because the message has been given by then.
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
        // A masked-off option still counts as handled, with result 0, so dispatch does not go on
        // and report it as unknown.
        if (o.masked && !allowed(c, o.word, o.bit)) return 1;
        if (o.field == nullptr) {  // -X
            if (addExcept(c.req, optarg, c.errMsg) < 0) {
                *rc = -1;
                return 1;
            }
            c.req->options |= SUB_EXCEPTION;
            return 1;
        }
        // Bit values repeat across the option words: a bit is always named
        // with its word.
        if (o.word == 2 && o.bit == SUB3_JOB_REQUEUE) c.req->options3 |= SUB3_JOB_REQUEUE;
        // The check comes before the store, so a value that is too long leaves the field as it
        // was.
        if (o.maxLen != 0 && strlen(optarg) > o.maxLen) {
            say(c, M(13, o.msgNum, o.msg), optarg);
            *rc = -1;
            return 1;
        }
        // The pointer is stored, not the text; overwriting the argument later would change the
        // request.
        c.req->*o.field = optarg;
        *word(c.req, o.word) |= o.bit;
        // Naming a job group withdraws the mark that the default group is in use.
        if (o.word == 1 && o.bit == SUB2_JOB_GROUP) c.req->options3 &= ~SUB3_DEFAULT_JOB_GROUP;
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
        // A reset ignores the allow mask; the mask applies to setting the bit.
        if (reset)
            *rc = resetBit(c, o.word, o.bit);
        else if (!o.masked || allowed(c, o.word, o.bit))
            *word(c.req, o.word) |= o.bit;
        return 1;
    }
    return 0;
}

// Serves -b and -t. The field itself holds the state: 0 is not given, -2 is reset to the default,
// and other values are the time. The request must therefore come in with 0 here.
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
    // The first value wins. A repeated option is ignored without being parsed, and so is a value
    // after the reset form, since -2 is not 0 either.
    if (*field != 0) return 0;
    // Keeps the text as typed for the messages, because the parser is handed the writable
    // argument.
    std::string copy(optarg);
    int rc = gettimeforTodayNew(optarg, field);
    if (rc >= 0) return 0;
    // This result means the time lies too far ahead; the message shows the last second that a
    // signed 32-bit time can hold.
    if (rc == -2) {
        const time_t last = 2147483647;
        say(c, M(13, 460, "%s: Time specified must be earlier than %s"), copy.c_str(),
            i18n_ctime(vq_catd, 2, &last));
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
    // Tested before the mask, so a name with quotes is refused even where the option would be
    // skipped.
    if (strpbrk(optarg, "'\"") != nullptr) {
        say(c, M(13, 452, "%s: Project names cannot contain single quotes ('), or double quotes (\")"),
            optarg);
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

// Serves -sp and -mig, told apart by the first letter. The two differ in word, bit, range and
// mask: -sp is skipped when masked off, while -mig does not look at the mask.
int numberOption(ParseCtx &c, const char *name, bool reset) {
    setMark(c, MARK_P);
    const bool prio = name[0] == 's';
    const int w = prio ? 1 : 2;
    const uint32_t bit = prio ? SUB2_JOB_PRIORITY : SUB3_MIG;
    if (reset) return resetBit(c, w, bit);
    if (prio && !allowed(c, w, bit)) return 0;
    if (prio) {
        // isint_ runs first because atoi would read "5x" as 5. Zero is refused, as a priority
        // starts at 1.
        if (!isint_(optarg) || atoi(optarg) <= 0) {
            say(c, M(13, 494, "%s: Illegal job priority"), optarg);
            return -1;
        }
        c.req->userPriority = atoi(optarg);
    } else {
        // Minutes become seconds in 64 bits so that the range test sees the true product. 35791394
        // minutes give 2147483640 and pass; 35791395 give 2147483700 and are refused. Text that is
        // no integer becomes -1 and fails the same test, while 0 is accepted.
        long long v = isint_(optarg) ? atoll(optarg) * 60 : -1;
        if (v < 0 || v > 2147483647LL) {
            say(c,
                M(13, 456,
                  "%s: Incorrect migration threshold value. Specify a number greater than or equal to zero "
                  "(0)"),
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
    // A second option of this group is a usage error, even when it repeats the first.
    if (c.nInteractive + c.nBlock > 0) return usage(c);
    if (strcmp(name, "K") == 0) {
        ++c.nBlock;
        c.req->options2 |= SUB2_QZPOST_BLOCK;
        return 0;
    }
    for (const InterOpt &o : interOpts) {
        if (strcmp(name, o.name) != 0) continue;
        // Only the presence of DISPLAY is tested, and only for -IX; its value is not looked at.
        if (strcmp(name, "IX") == 0 && getenv("DISPLAY") == nullptr) {
            say(c, "%s",
                M(13, 465,
                  "You cannot submit an interactive X-window job without setting the DISPLAY environment "
                  "variable. "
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

// In modify mode -rn is the reset form of -r. Elsewhere it is an option of its own with its own
// bit, and the two exclude each other.
int rerunOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_R);
    const bool never = strcmp(name, "rn") == 0;
    if (c.modify) {
        if (never) return resetBit(c, 0, SUB_RERUNNABLE);
        c.req->options |= SUB_RERUNNABLE;
        return 0;
    }
    // Each option looks for the other's bit, so the conflict is found in either order.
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
    // With no error number set there is no text to show, and the caller's return code alone
    // reports the failure.
    if (vqberrno <= 0) return;
    if (sink(c))
        say(c, "%s", vqb_sysmsg());
    else
        sub_perror(nullptr);
}

// Checks one -R string and makes it the request's current one. When several are given, the
// previous string is folded by section into c.merge. With A, B and C, A is folded when B arrives,
// B when C arrives, and C in finalChecks, which also builds the merged string.
int resReqOption(ParseCtx &c, bool reset) {
    if (reset) return resetBit(c, 0, SUB_RES_REQ);
    // These two flags stay set once one string is compound or phased, so that the repeat check
    // below judges the whole series and not just the newest string.
    if (!c.compound) c.compound = chkCompoundResReq(optarg) != 0;
    if (!c.phased) c.phased = isPhasedResReq(optarg) != 0;
    if (!allowed(c, 0, SUB_RES_REQ)) return 0;
    if (c.req->resReq != nullptr) {
        c.merging = true;
        if (!chkRepeatedResReq(1, c.compound, c.phased, c.errMsg)) return -1;
        int rc = sortBySections(c.req->resReq, &c.merge);
        if (rc != 0) {
            resReqError(c);
            return rc;
        }
        // The request owns this string on the heap, so a resReq present before parsing must come
        // from malloc as well. It is cleared at once so that no freed pointer remains if a later
        // step fails.
        free(c.req->resReq);
        c.req->resReq = nullptr;
    }
    c.req->resReq = replaceDashwithTypeEqualAny(optarg);
    char *sections[RESREQ_NSECTIONS];
    int32_t counts[RESREQ_NSECTIONS] = {};
    // A null string from the rewrite counts as a failed parse, which keeps the section parser from
    // being handed null.
    int rc = c.req->resReq == nullptr ? -1 : parseResReqSections(c.req->resReq, sections, counts);
    if (rc != 0) {
        vqberrno = VQBE_BAD_RESREQ;
        resReqError(c);
        return rc;
    }
    // The comma test is off unless the parameter is set to "y" in either case.
    const char *reject = vqbParams[BP_VQB_QZPOST_REJECT_COMMA].paramValue;
    if (reject != nullptr && strcasecmp(reject, "y") == 0 &&
        strchr(sections[RESREQ_SELECT], ',') != nullptr) {
        say(c, "%s",
            M(13, 466,
              "Syntax error in resource requirements. Commas are not supported in the select statement"));
        return -1;
    }
    // Copies, because the trimming below writes in place and the parsed sections should stay as
    // they are. A section that is a single blank skips its check.
    std::string order = sections[RESREQ_ORDER], rusage = sections[RESREQ_RUSAGE];
    if (order != " ") {
        trimString(order.data());
        if (!chkOrderExclamation(order.c_str(), nullptr)) {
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
    // Error 46 is let through, and the host count decides instead: with no host left the result is
    // a usage error.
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

// Checks the -a text, then stores it in one of two places: inside a pack file with the request
// itself, otherwise process-wide through setEsiftAdditonal.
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
    // Jobs of a pack file may differ in their arguments, so here the text is tied to the one
    // request.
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
        // Zero means that -n has not been given, so a value already present conflicts with the
        // reset form.
        if (r->numProcessors != 0) {
            say(c, "%s", M(13, 413, "You cannot modify and set default at the same time"));
            return -1;
        }
        r->numProcessors = r->maxNumProcessors = SUB_PROCS_RESET;
        return 0;
    }
    // The first -n wins; a later one, or one after the reset form, is ignored unparsed.
    if (r->numProcessors != 0) return 0;
    // Both bounds start at this value, and a bound that still holds it after parsing counts as not
    // given. It is positive, so a missing bound passes the test for positive numbers below.
    const int absent = 2147483647;
    int lo = absent, hi = absent;
    char *cursor = optarg;
    if (getValPair(&cursor, &lo, &hi) != 0) {
        say(c, "%s", M(13, 414, "Bad argument for option -n"));
        return -1;
    }
    if (lo <= 0 || hi <= 0) {
        say(c, "%s", M(13, 415, "The number of processors must be a positive integer"));
        return -1;
    }
    // A lower bound of 4 alone gives 4 and 4, bounds 2 and 8 give 2 and 8, and an upper bound of 8
    // alone gives 1 and 8.
    if (lo != absent) r->numProcessors = r->maxNumProcessors = lo;
    if (hi != absent) {
        r->maxNumProcessors = hi;
        if (lo == absent) r->numProcessors = 1;
    }
    if (r->numProcessors > r->maxNumProcessors) {
        say(c, "%s", M(13, 416, "Bad argument for option -n"));
        return -1;
    }
    return 0;
}

// Compares in float, where the product cannot overflow as an int would. 2147483647 rounds up to
// 2147483648 there, so the result stays below that. With unit 60, a value of 35791394 passes and
// 35791395 does not, which matches what fits in 32 bits after the multiplication.
int isLimitInRange(int value, int unit) {
    return static_cast<float>(value) * static_cast<float>(unit) < static_cast<float>(2147483647) ? 1 : 0;
}

// The limit options: their entry, mark and messages.
struct LimitOpt {
    const char *name;
    // Position in the request's rLimits. The row that runEstimate builds for -We has -1, as that
    // value is kept in a field of its own.
    int index;
    Mark mark;
    int badNum;  // plain limits: not a number or not positive; time limits: bad description
    const char *bad;
    int posNum;  // time limits: not positive
    const char *pos;
    int bigNum;
    // Null switches off the size check for a plain limit.
    const char *big;
};

// -c and -W take [hours:]minutes with an optional host; the other rows take a plain number. A new
// time limit must also be added to the test in limitOption that selects the time form.
const LimitOpt limitOpts[] = {
    {"c", VQ_RLIMIT_CPU, MARK_R, 421, "%s: Bad CPULIMIT specification", 423,
     "%s: CPULIMIT value should be a positive integer", 424, "%s: CPULIMIT value is too big"},
    {"W", VQ_RLIMIT_RUN, MARK_R, 428, "%s: Bad RUNLIMIT specification", 430,
     "%s: RUNLIMIT value should be a positive integer", 431, "%s: RUNLIMIT value is too big"},
    {"F", VQ_RLIMIT_FSIZE, MARK_P, 432, "%s: FILELIMIT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"D", VQ_RLIMIT_DATA, MARK_P, 433, "%s: DATALIMIT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"S", VQ_RLIMIT_STACK, MARK_P, 434, "%s: STACKLIMIT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"C", VQ_RLIMIT_CORE, MARK_P, 435, "%s: CORELIMIT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"M", VQ_RLIMIT_RSS, MARK_R, 436, "%s: MEMLIMT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"v", VQ_RLIMIT_SWAP, MARK_R, 439, "%s: SWAPLIMIT value should be a positive integer", 0, nullptr, 0,
     nullptr},
    {"p", VQ_RLIMIT_PROCESS, MARK_P, 438, "%s: PROCESSLIMIT value should be a positive integer", 0, nullptr,
     437, "%s: PROCESSLIMIT value is too big\n"},
    {"T", VQ_RLIMIT_THREAD, MARK_P, 451, "%s: THREADLIMIT value should be a positive integer\n", 0, nullptr,
     450, "%s: THREADLIMIT value is too big\n"},
};

// A whole decimal number of 0 or more, within 32 bits.
bool wholeNumber(const char *text, int *value) {
    if (text == nullptr || *text == '\0') return false;
    // Digits are checked one by one because signs and leading blanks, as in "+5" or " 5", would
    // get past atoi.
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    if (!isint_(text)) return false;
    *value = atoi(text);
    return true;
}

// The host list after a slash of -c, -W and -We. 0, or -1 after
// message 420.
int takeHostSpec(ParseCtx &c, char *arg, bool cutEmpty) {
    char *slash = strchr(arg, '/');
    if (slash == nullptr) return 0;
    // A slash with nothing behind it: -c cuts it off, so "10/" reads as 10. For -W it stays, and
    // the number check then refuses the text.
    if (slash[1] == '\0') {
        if (cutEmpty) *slash = '\0';
        return 0;
    }
    submit *r = c.req;
    r->options |= SUB_HOST_SPEC;
    // -c, -W and -We share one host. Naming the same host twice is fine, and a different one is
    // refused whichever option gave the first.
    if (r->hostSpec != nullptr && strcmp(r->hostSpec, slash + 1) != 0) {
        say(c, M(13, 420, "More than one host_spec is specified: <%s> and <%s>"), r->hostSpec, slash + 1);
        return -1;
    }
    // Points into the argument, just behind the slash. The slash itself becomes the terminator,
    // which leaves the number part for the caller to parse.
    r->hostSpec = slash + 1;
    *slash = '\0';
    return 0;
}

// [hours:]minutes of a time limit as minutes. 0, or -1 after the message.
int runMinutes(ParseCtx &c, const std::string &copy, const LimitOpt &o, int *minutes) {
    char *colon = strchr(optarg, ':');
    // Splits the argument in place, which is why the caller passes a copy of the full text for the
    // messages.
    if (colon != nullptr) *colon = '\0';
    int first = 0, second = 0;
    if (!wholeNumber(optarg, &first) || (colon != nullptr && !wholeNumber(colon + 1, &second))) {
        say(c, M(13, o.badNum, o.bad), copy.c_str());
        return -1;
    }
    // "2:30" gives 2 * 60 + 30 = 150 minutes. The part after the colon is not held to 59, so
    // "1:90" gives 150 too. The sum is formed in 64 bits so that many hours cannot wrap around
    // before the range test.
    long long value = colon != nullptr ? static_cast<long long>(first) * 60 + second : first;
    const char *minutesText = colon != nullptr ? colon + 1 : optarg;
    if (value < 0 || value > 2147483647LL) {
        say(c, M(13, o.posNum, o.pos), copy.c_str());
        return -1;
    }
    // Callers multiply the result by 60 in an int; this check is what keeps that product within
    // range.
    if (!isLimitInRange(static_cast<int>(value), 60)) {
        say(c, M(13, o.bigNum, o.big), o.index >= 0 ? minutesText : copy.c_str());
        return -1;
    }
    *minutes = static_cast<int>(value);
    return 0;
}

int limitOption(ParseCtx &c, const LimitOpt &o, bool reset) {
    setMark(c, o.mark);
    // The entry carries its own state: -1 is not given, -2 is reset, other values are the limit.
    // The request must come in with -1 here, or the option would be ignored as a repeat.
    int32_t &entry = c.req->rLimits[o.index];
    if (reset) {
        if (entry != -1 && entry != -2) {
            fprintf(stderr, "%s", M(13, 406, "You cannot modify and set default at the same  time"));
            return -1;
        }
        entry = -2;
        return 0;
    }
    // The first value wins, and a repeated limit is neither parsed nor checked.
    if (entry != -1) return 0;
    if (o.index == VQ_RLIMIT_CPU || o.index == VQ_RLIMIT_RUN) {
        std::string copy(optarg);
        if (takeHostSpec(c, optarg, o.index == VQ_RLIMIT_CPU) < 0) return -1;
        int minutes = 0;
        if (runMinutes(c, copy, o, &minutes) < 0) return -1;
        // Time limits are stored in seconds: "10/hostA" leaves "10" after the host is taken, and
        // 600 goes into the entry.
        entry = minutes * 60;
        return 0;
    }
    int value = 0;
    bool number = isint_(optarg) != 0;
    if (number) value = atoi(optarg);
    // Zero is accepted for the core limit alone, where it is a meaningful setting: no core file.
    if (!number || value < 0 || (value == 0 && o.index != VQ_RLIMIT_CORE)) {
        say(c, M(13, o.badNum, o.bad), optarg);
        return -1;
    }
    if (o.big != nullptr && !isLimitInRange(value, 1)) {
        say(c, M(13, o.bigNum, o.big), optarg);
        return -1;
    }
    entry = value;
    return 0;
}

// The estimated run time (-We, -We+, -Wep).
int runEstimate(ParseCtx &c, const char *name, int *seen) {
    setMark(c, MARK_R);
    submit *r = c.req;
    if (strcmp(name, "Wen") == 0 && c.modify) return resetBit(c, 2, SUB3_RUNTIME_ESTIMATION);
    r->options3 |= SUB3_RUNTIME_ESTIMATION;
    // The three forms write the same field, so a modify command may use just one of them. The
    // counter moves in modify mode only.
    if (c.modify && (*seen)++ > 0) {
        say(c, "%s", M(13, 457, "You must use only one of -We, -We+, or -Wep to modify estimated run time"));
        return -1;
    }
    const bool acc = strcmp(name, "We+") == 0, perc = strcmp(name, "Wep") == 0;
    if (acc) r->options3 |= SUB3_RUNTIME_ESTIMATION_ACC;
    if (perc) r->options3 |= SUB3_RUNTIME_ESTIMATION_PERC;
    std::string copy(optarg);
    char *slash = strchr(optarg, '/');
    // A host belongs to the plain -We form; the relative forms refuse it. A bare trailing slash is
    // left in place and fails the number check further down.
    if (slash != nullptr && slash[1] != '\0') {
        if (acc || perc) {
            say(c,
                M(13, 458,
                  "%s: Host specification is not allowed for -We+ or -Wep. Execution host specification will "
                  "be "
                  "used"),
                copy.c_str());
            return -1;
        }
        if (takeHostSpec(c, optarg, false) < 0) return -1;
    }
    if (!perc) {
        // Lends runMinutes the messages of -We. The index of -1 also makes it show the full
        // argument when the value is too big.
        static const LimitOpt we = {"We",
                                    -1,
                                    MARK_R,
                                    421,
                                    "%s: Bad RUNTIME specification",
                                    422,
                                    "%s: RUNTIME value should be a positive integer",
                                    423,
                                    "%s: RUNTIME value is too big"};
        int minutes = 0;
        if (runMinutes(c, copy, we, &minutes) < 0) return -1;
        r->runtimeEstimation = minutes * 60;
        return 0;
    }
    // From here on the argument is a percentage with up to two decimals, cut at the point into
    // whole part and hundredths.
    char *point = strchr(optarg, '.');
    if (point != nullptr) *point = '\0';
    // A percent sign gets its own hint, whichever part it was found in; other bad characters get
    // the general message.
    auto badPart = [&](const char *part) {
        if (strchr(part, '%') != nullptr)
            say(c, M(13, 462, "%s: Do not include the '%%' symbol when running qzamend -Wep"), copy.c_str());
        else
            say(c, M(13, 461, "%s: Bad percentage specification"), copy.c_str());
        return -1;
    };
    int whole = 0, hundredths = 0;
    if (!wholeNumber(optarg, &whole)) return badPart(optarg);
    if (point != nullptr) {
        const char *frac = point + 1;
        if (strlen(frac) > 2) {
            say(c, M(13, 463, "%s: More than 2 digits after the decimal point"), copy.c_str());
            return -1;
        }
        if (!wholeNumber(frac, &hundredths)) return badPart(frac);
        // A single decimal digit means tenths: "12.5" gives 50 hundredths. "12.05" also reads as
        // the number 5, but its leading zero keeps it at 5.
        if (hundredths <= 9 && frac[0] != '0') hundredths *= 10;
    }
    if ((whole == 0 && hundredths == 0) || whole > 100 || (whole == 100 && hundredths > 0)) {
        say(c,
            M(13, 459,
              "%s: Completion percentage must be a value greater than 0 and less than or equal to 100"),
            copy.c_str());
        return -1;
    }
    // The whole percentage goes into the top byte and the hundredths into the low bits: 12.5 is
    // stored as 12 * 16777216 + 50 = 201326642. A whole part of at most 100 keeps the result
    // positive in 32 bits.
    r->runtimeEstimation =
        static_cast<int32_t>((static_cast<uint32_t>(whole) << 24) | static_cast<uint32_t>(hundredths));
    return 0;
}

const char *const spoolDisabled = "The SPOOL_DIR Feature is disabled";

int exclusive(ParseCtx &c, const char *names) {
    say(c, M(13, 444, "%s options are exclusive"), names);
    return -1;
}

int fileNameTooLong(ParseCtx &c, int num) {
    say(c, M(13, num, "%s: File name too long"), optarg);
    return -1;
}

// Serves -i, -is and their reset forms. Both store the name in inFile, so the bit that is set
// tells whether the file is spooled.
int inputOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_P);
    submit *r = c.req;
    if (strncmp(name, "is", 2) == 0) {
        if (disableSpoolDir == 1) {
            say(c, "%s", spoolDisabled);
            return -1;
        }
        // The plain and the spooled form exclude each other even as resets: -is after -in is
        // refused, since the reset word is tested as well.
        if ((r->options & SUB_IN_FILE) || (r->delOptions & SUB_IN_FILE)) return exclusive(c, "is|i");
        if (strcmp(name, "isn") == 0) return resetBit(c, 1, SUB2_IN_FILE_SPOOL);
        if (!allowed(c, 1, SUB2_IN_FILE_SPOOL)) return 0;
        if (strlen(optarg) > 4095) return fileNameTooLong(c, 409);
        r->inFile = optarg;
        r->options2 |= SUB2_IN_FILE_SPOOL;
        return 0;
    }
    if ((r->options2 & SUB2_IN_FILE_SPOOL) || (r->delOptions2 & SUB2_IN_FILE_SPOOL))
        return exclusive(c, "is|i");
    if (strcmp(name, "in") == 0) return resetBit(c, 0, SUB_IN_FILE);
    if (!allowed(c, 0, SUB_IN_FILE)) return 0;
    if (strlen(optarg) > 4095) return fileNameTooLong(c, 409);
    r->inFile = optarg;
    r->options |= SUB_IN_FILE;
    return 0;
}

// The library's own empty error file name: the job's error output then goes
// to its output file.
char emptyErrFile[1] = "";

int outputOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_R);
    submit *r = c.req;
    const bool out = name[0] == 'o';
    if (strcmp(name, "on") == 0 || strcmp(name, "en") == 0)
        return resetBit(c, 0, out ? SUB_OUT_FILE : SUB_ERR_FILE);
    if (!allowed(c, 0, out ? SUB_OUT_FILE : SUB_ERR_FILE)) return 0;
    if (strlen(optarg) > 4095) return fileNameTooLong(c, out ? 410 : 412);
    if (out) {
        r->outFile = optarg;
        r->options |= SUB_OUT_FILE;
        // Cleared first so that the last option decides: -o after -oo takes the overwrite bit away
        // again.
        r->options2 &= ~SUB2_OUT_FILE_OVERWRITE;
        if (strcasecmp(name, "oo") == 0) r->options2 |= SUB2_OUT_FILE_OVERWRITE;
        c.outSet = true;
    } else {
        r->errFile = optarg;
        r->options |= SUB_ERR_FILE;
        r->options2 &= ~SUB2_ERR_FILE_OVERWRITE;
        c.errSet = true;
    }
    // Runs after either option is stored, so the order of -o and -e does not matter. The names are
    // compared as text, and "a" and "./a" count as different files.
    if (c.outSet && c.errSet && r->outFile != nullptr && r->errFile != nullptr &&
        strcmp(r->outFile, r->errFile) == 0) {
        r->options &= ~SUB_ERR_FILE;
        r->errFile = emptyErrFile;
    }
    if (!out && strcasecmp(name, "eo") == 0) r->options2 |= SUB2_ERR_FILE_OVERWRITE;
    return 0;
}

// Serves -Z, which replaces the command of a job, and -Zs with its reset, which concerns the
// spooled command file.
int commandOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_P);
    submit *r = c.req;
    if (strncmp(name, "Zs", 2) != 0) {
        if ((r->options2 & SUB2_JOB_CMD_SPOOL) || (r->delOptions2 & SUB2_JOB_CMD_SPOOL))
            return exclusive(c, "Zsn|Zs|Z");
        if (strlen(optarg) >= 4096) return fileNameTooLong(c, 409);
        r->newCommand = optarg;
        r->options2 |= SUB2_NEW_COMMAND;
        return 0;
    }
    if (disableSpoolDir == 1) {
        say(c, "%s", spoolDisabled);
        return -1;
    }
    if (r->options2 & SUB2_NEW_COMMAND) return exclusive(c, "Zsn|Zs|Z");
    if (strcmp(name, "Zsn") == 0) return resetBit(c, 1, SUB2_JOB_CMD_SPOOL);
    if (!allowed(c, 1, SUB2_JOB_CMD_SPOOL)) return 0;
    // On submit -Zs has no value and just sets its bit. In modify mode it also carries the new
    // command, and the bit set here makes a further -Z form other than -Z itself be refused as
    // exclusive.
    if (c.modify && optarg != nullptr) {
        if (strlen(optarg) >= 4096) return fileNameTooLong(c, 409);
        r->newCommand = optarg;
        r->options2 |= SUB2_NEW_COMMAND;
    }
    r->options2 |= SUB2_JOB_CMD_SPOOL;
    return 0;
}

// The process-wide transfer records that -f fills.
struct XferArray {
    xferFile *recs = nullptr;
    // Number of records allocated. How many are in use is counted by nxf in the request.
    int size = 0;
};
XferArray xfers;

}  // namespace

// Lets go of the array without freeing it. Code that frees a request's xf must call this, or the
// next -f would write into freed memory. A pointer to some other array changes nothing.
void forgetXferArray_(const xferFile *recs) {
    if (recs != nullptr && xfers.recs == recs) xfers = XferArray{};
}

namespace {

int xferNoMem(ParseCtx &c, const char *call) {
    if (sink(c)) {
        vqberrno = VQBE_NO_MEM;
        say(c, M(33, 4, "%s: %s() failed, %s."), "parseXF", call, vqb_sysmsg());
    } else {
        sub_perror(M(13, 484, "Unable to allocate memory for -f option"));
    }
    return -1;
}

int badXferOp(ParseCtx &c, const char *op, const char *arg) {
    say(c, M(13, 487, "Invalid file operation \"%s\" specification in -f \"%s\""), op, arg);
    return -1;
}

int badXferLocal(ParseCtx &c, const char *arg) {
    say(c, M(13, 485, "Invalid local file specification in -f \"%s\""), arg);
    return -1;
}

}  // namespace

// Adds one transfer record from text of the form "local operator remote". The argument is left
// unchanged, and a failure leaves nxf as it was.
int parseXF(submit *req, const char *arg, char **errMsg) {
    // Only the request and the message buffer are filled in; the helpers called from here read
    // nothing else of the context.
    ParseCtx c;
    c.req = req;
    c.errMsg = errMsg;
    // A pack file describes several requests, so the first -f of each gets a fresh array and the
    // previous array stays with its request. Outside pack mode one array is kept and reused.
    if (xfers.recs == nullptr || (packMode && req->nxf == 0)) {
        xfers.recs = static_cast<xferFile *>(calloc(10, sizeof(xferFile)));
        if (xfers.recs == nullptr) return xferNoMem(c, "malloc");
        xfers.size = 10;
    }
    req->xf = xfers.recs;
    // Two-character operators must come before the single ones, because a search for "<" would
    // also hit the first half of "<<".
    static const struct {
        const char *op;
        int code;
    } ops[] = {{"<<", 10}, {"><", 3}, {"<>", 3}, {">>", 0}, {"<", 2}, {">", 1}};
    const char *at = nullptr;
    const char *op = "";
    int code = 0;
    for (const auto &o : ops) {
        at = strstr(arg, o.op);
        if (at != nullptr) {
            op = o.op;
            code = o.code;
            break;
        }
    }
    // An operator whose code is 0 is refused here just like a missing one, and the message names
    // it.
    if (at == nullptr || code == 0) return badXferOp(c, op, arg);
    std::string local(arg, at), remote(at + strlen(op));
    if (local.size() > 4095 || remote.size() > 4095) return badXferOp(c, op, arg);
    if (local.find('>') != std::string::npos || remote.find_first_of("<>") != std::string::npos)
        return badXferOp(c, op, arg);
    if (local.empty()) return badXferLocal(c, arg);
    // Blanks must surround the operator: "a > b" is accepted, "a> b" and "a >b" are not.
    if (local.back() != ' ') return badXferOp(c, op, arg);
    trimString(local.data());
    // trimString works on the C string and leaves the length kept by std::string alone; without
    // this the empty test and the copy below would use the old length.
    local.resize(strlen(local.c_str()));
    if (local.empty()) return badXferLocal(c, arg);
    if (!remote.empty() && remote[0] != ' ') return badXferOp(c, op, arg);
    trimString(remote.data());
    remote.resize(strlen(remote.c_str()));
    // With nothing after the operator the remote file gets the local name, so "a >" stands for "a
    // > a".
    if (remote.empty()) remote = local;
    if (req->nxf >= xfers.size) {
        auto *grown = static_cast<xferFile *>(myrealloc(xfers.recs, sizeof(xferFile) * (xfers.size + 10)));
        if (grown == nullptr) return xferNoMem(c, "myrealloc");
        // The new slots must be zero, because the names found in a slot are freed before it is
        // filled.
        memset(grown + xfers.size, 0, sizeof(xferFile) * 10);
        // The array may have moved, so both the shared pointer and the request's own must be
        // updated.
        xfers.recs = grown;
        xfers.size += 10;
        req->xf = grown;
    }
    xferFile &rec = req->xf[req->nxf];
    // Both copies are made before the old names are freed, so running out of memory leaves the
    // record intact.
    char *subFn = strdup(local.c_str()), *execFn = strdup(remote.c_str());
    if (subFn == nullptr || execFn == nullptr) {
        free(subFn);
        free(execFn);
        sub_perror(M(13, 485, "Unable to allocate memory"));
        return -1;
    }
    // The slot may still hold names from an earlier parse that used the same array; in a fresh
    // slot they are null, which free accepts.
    free(rec.subFn);
    free(rec.execFn);
    rec.subFn = subFn;
    rec.execFn = execFn;
    rec.options = code;
    ++req->nxf;
    return 0;
}

namespace {

int xferOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_P);
    if (strcmp(name, "fn") == 0 && c.modify) return resetBit(c, 0, SUB_OTHER_FILES);
    // Restart has no transfer option: its -f takes no value, so this must come before optarg is
    // used.
    if (c.restart) {
        c.req->options |= SUB_RESTART_FORCE;
        return 0;
    }
    if (!allowed(c, 0, SUB_OTHER_FILES)) return 0;
    if (parseXF(c.req, optarg, c.errMsg) < 0) return -1;
    c.req->options |= SUB_OTHER_FILES;
    return 0;
}

// A checkpoint period in minutes as seconds; false when it is no whole
// number or below one second.
bool periodSeconds(const char *text, int *seconds) {
    int minutes = 0;
    if (!wholeNumber(text, &minutes) || static_cast<long long>(minutes) * 60 < 1 ||
        static_cast<long long>(minutes) * 60 > 2147483647LL)
        return false;
    *seconds = minutes * 60;
    return true;
}

// Reads "dir [init=minutes] [minutes] [method=name]", the words after the directory in free order
// and at most once each. "/ckpt init=5 10 method=abc" stores an initial period of 300 seconds, a
// period of 600 seconds and the directory "/ckpt".
int checkpointOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_P);
    submit *r = c.req;
    if (strcmp(name, "kn") == 0 && c.modify) {
        // One reset form covers both the directory and the period, so either of them being set is
        // a conflict.
        if (r->options & (SUB_CHKPNT_PERIOD | SUB_CHKPNT_DIR)) {
            fprintf(stderr, "%s", M(13, 406, "You cannot modify and set default at the same time"));
            return -1;
        }
        r->delOptions |= SUB_CHKPNT_PERIOD | SUB_CHKPNT_DIR;
        return 0;
    }
    if (!allowed(c, 0, SUB_CHKPNT_DIR)) return 0;
    // Finds the end of the first word. The blank behind it becomes the terminator, and optarg then
    // holds the directory alone.
    char *p = optarg;
    while (*p == ' ') ++p;
    while (*p != '\0' && *p != ' ') ++p;
    bool period = false, method = false, init = false;
    if (*p == ' ') {
        *p++ = '\0';
        for (;;) {
            while (*p == ' ') ++p;
            if (*p == '\0') break;
            char *w = p;
            char *end = strchr(w, ' ');
            if (isdigit(static_cast<unsigned char>(*w))) {
                if (period) {
                    say(c, M(13, 408, "%s: Bad checkpoint period value"), w);
                    return -1;
                }
                // Ends the word before it is checked, so that the number does not run on into the
                // words after it.
                if (end != nullptr) *end = '\0';
                int sec = 0;
                if (!periodSeconds(w, &sec)) {
                    say(c, M(13, 408, "%s: Bad checkpoint period value"), w);
                    return -1;
                }
                period = true;
                r->chkpntPeriod = sec;
                r->options |= SUB_CHKPNT_PERIOD;
            } else if (strncmp(w, "method=", 7) == 0) {
                static const char *const bad =
                    "%s: Syntax error. Correct syntax is method=name of your checkpoint method";
                if (method) {
                    say(c, M(13, 445, bad), w);
                    return -1;
                }
                if (end != nullptr) *end = '\0';
                if (w[7] == '\0') {
                    say(c, M(13, 445, bad), w);
                    return -1;
                }
                method = true;
                // The method travels in the environment of this process, not in the request.
                putEnv("VQB_ESNAP_METHOD", w + 7);
            } else if (strncmp(w, "init=", 5) == 0) {
                static const char *const bad =
                    "%s: Incorrect initial checkpoint period value. Specify a positive integer";
                if (init) {
                    say(c, M(13, 448, bad), w);
                    return -1;
                }
                if (end != nullptr) *end = '\0';
                if (w[5] == '\0') {
                    say(c,
                        M(13, 449,
                          "%s: Syntax error. Specify a positive integer for initial checkpoint period: "
                          "init=<minutes>"),
                        w);
                    return -1;
                }
                int sec = 0;
                if (!periodSeconds(w + 5, &sec)) {
                    say(c, M(13, 448, bad), w + 5);
                    return -1;
                }
                init = true;
                r->initChkpntPeriod = sec;
                r->options3 |= SUB3_INIT_CHKPNT_PERIOD;
            } else {
                say(c,
                    M(13, 446,
                      "%s: Syntax error. Correct syntax is qzpost -k \"chkpnt_dir "
                      "[init=<initial_checkpoint_period>] [<checkpoint_period>] "
                      "[method=<checkpoint_method>]\""),
                    w);
                return -1;
            }
            if (end == nullptr) break;
            p = end + 1;
        }
    }
    // Stored last, so a bad word leaves the directory unset, though a period read before it may
    // already be in the request.
    r->chkpntDir = optarg;
    r->options |= SUB_CHKPNT_DIR;
    return 0;
}

int optionFile(ParseCtx &c) {
    // A modify request already carries SUB_MODIFY in this word, so there -O just marks the change
    // as a one-time one. The file name is read when the word is still zero.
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

int clustersOption(ParseCtx &c, bool reset) {
    if (reset) return resetBit(c, 3, FL_SUB_CLUSTERS);
    if (!allowed(c, 3, FL_SUB_CLUSTERS)) return 0;
    c.req->options4 |= FL_SUB_CLUSTERS;
    char **clusters = nullptr;
    int n = 0;
    if (getAskedClusters_(optarg, &clusters, &n) < 0) {
        vqberrno = VQBE_VQDLIB;
        say(c, "%s", vq_sysmsg());
        return -1;
    }
    if (n == 0) return usage(c);
    c.req->askedClusters = clusters;
    c.req->numAskedClusters = n;
    return 0;
}

int networkOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_P);
    if (reset) return resetBit(c, 3, SUB4_NETWORK);
    if (!allowed(c, 3, SUB4_NETWORK)) return 0;
    // The text is parsed just to check it. The result is thrown away, whether or not it was valid,
    // and the request keeps the string.
    networkReq scratch{};
    int err = getNetworkReqFromString(optarg, &scratch);
    freeNetworkReq(&scratch);
    if (err != 0) {
        vqberrno = err;
        sub_perror(nullptr);
        return -1;
    }
    c.req->options4 |= SUB4_NETWORK;
    c.req->network = optarg;
    return 0;
}

int vcOption(ParseCtx &c, const char *name) {
    setMark(c, MARK_P);
    submit *r = c.req;
    if (strcmp(name, "vc_tmpln") == 0 && c.modify)
        return resetBit(c, 3, SUB4_VC_TEMPLATE | SUB4_VC_TEMPLATE_NONE);
    if (strcmp(name, "vc_vmactionn") == 0 && c.modify) return resetBit(c, 3, SUB4_VC_PREEMPTACTION_VM);
    if (strncmp(name, "vc_tmpl", 7) == 0) {
        if (optarg != nullptr && allowed(c, 3, SUB4_VC_TEMPLATE_NONE)) {
            // Words are cut from a copy, so that the full text is still there to be stored as the
            // template list.
            std::string words(optarg);
            char *cursor = words.data();
            int n = 0;
            bool allNone = true;
            for (char *w; (w = getNextWord2_(&cursor)) != nullptr; ++n)
                if (strcasecmp(w, "none") != 0) allNone = false;
            // "none" counts if it is the whole list: "none none" sets the bit, while "none tmplA"
            // is kept as ordinary template names.
            if (n > 0 && allNone) r->options4 |= SUB4_VC_TEMPLATE_NONE;
        }
        // Once the "none" bit is set, no template list is stored, not even from a later option of
        // this kind.
        if (!(r->options4 & SUB4_VC_TEMPLATE_NONE) && allowed(c, 3, SUB4_VC_TEMPLATE)) {
            r->options4 |= SUB4_VC_TEMPLATE;
            r->vcTmpls = optarg;
        }
        return 0;
    }
    if (strcmp(name, "vc_mtype") == 0) {
        static const struct {
            const char *word;
            uint32_t bit;
        } types[] = {{"vm", SUB4_VC_MTYPE_VM}, {"pm", SUB4_VC_MTYPE_PM}, {"any", SUB4_VC_MTYPE_ANY}};
        for (const auto &t : types)
            if (optarg != nullptr && strcasecmp(optarg, t.word) == 0) {
                r->options4 |= t.bit;
                return 0;
            }
        fprintf(stderr, M(13, 5560, "%s: Incorrect machine type. Specify vm or pm or any"),
                optarg != nullptr ? optarg : "");
        return -1;
    }
    if (strncmp(name, "vc_vmaction", 11) == 0) {
        if (!allowed(c, 3, SUB4_VC_PREEMPTACTION_VM)) return 0;
        r->options4 |= SUB4_VC_PREEMPTACTION_VM;
        r->vcVmActions = optarg;
        return 0;
    }
    if (strcmp(name, "vc_chkpntvm") == 0) {
        if (!allowed(c, 3, SUB4_VC_CHKPNTVM)) return 0;
        r->options4 |= SUB4_VC_CHKPNTVM;
        add_pair2submit_ext(&r->submitExt, 1010, optarg);
        return 0;
    }
    return usage(c);
}

int extschedOption(ParseCtx &c) {
    setMark(c, MARK_R);
    // -ext and -extsched share this field, and the first one given wins.
    if (c.req->extsched != nullptr) return 0;
    if (!extSyntaxChk(optarg)) {
        if (sink(c)) {
            say(c, "%s", M(13, 1554, "Extsched option syntax error"));
        } else {
            fprintf(stderr, "%s\n", extStrError());
            fprintf(stderr, "%s", M(13, 1554, "Extsched option syntax error"));
        }
        return -1;
    }
    c.req->extsched = optarg;
    c.req->options2 |= SUB_EXTSCHED_PARAM;
    return 0;
}

// -wa: the warning action's bit is set before its signal is checked.
int warningActionOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_R);
    if (reset) return resetBit(c, 1, SUB_JOB_WARNING_ACTION);
    c.req->options2 |= SUB_JOB_WARNING_ACTION;
    if (getSigVal(optarg) < 0) {
        vqberrno = kBadWarningAction;
        say(c, "%s: %s", optarg, vqb_sysmsg());
        return -1;
    }
    char *action = parseWarningAction(optarg);
    if (action == nullptr) {
        say(c, "%s", M(13, 464, "Memory allocation failed"));
        return -1;
    }
    // A second -wa replaces the text the first one allocated.
    if (c.warningAction != nullptr && c.req->warningAction == c.warningAction) free(c.warningAction);
    // The pointer is remembered so that a repeated -wa frees text made by this parse and leaves
    // one that was already in the request alone.
    c.req->warningAction = c.warningAction = action;
    return 0;
}

// -wt: the period is stored before it is checked, its bit only after.
int warningTimeOption(ParseCtx &c, bool reset) {
    setMark(c, MARK_R);
    if (reset) return resetBit(c, 1, SUB_JOB_ACTION_WARNING_TIME);
    c.req->warningTimePeriod = parseWarningPeriod(optarg);
    if (c.req->warningTimePeriod <= 0) {
        vqberrno = kBadWarningTime;
        say(c, "%s: %s", optarg, vqb_sysmsg());
        return -1;
    }
    c.req->options2 |= SUB_JOB_ACTION_WARNING_TIME;
    return 0;
}

// -help [option]: the topic is the word after -help on the command line
// ("q" or "-q" both name -q). Ends the process with status 0 once the help
// is printed; an unknown topic is a usage error.
int helpOption(ParseCtx &c) {
    if (packRefused(c, "help") < 0) return -1;
    std::string topic;
    // The topic is taken from the third word of the command line, which suits -help as the first
    // option.
    if (c.argc >= 3 && c.argv != nullptr && c.argv[2] != nullptr) {
        topic = c.argv[2];
        const size_t start = topic.find_first_not_of(' ');
        if (start != std::string::npos && topic[start] != '-') topic.insert(start, "-");
    }
    // A result of 0 means that the topic was not found in the table.
    if (vqbPrintCommandHelpMsg(topic.empty() ? nullptr : topic.c_str(), qzpost_help) == 0) return usage(c);
    exit(0);
}

// The order of the tests matters. The tables and whole-name tests come first; the tests on the
// first letters, for I, vc_, i, Z and We, take what is left. A new name that starts like one of
// these must be handled before them.
int dispatch(ParseCtx &c, const char *name) {
    int rc = 0;
    if (strcmp(name, ":") == 0) return usage(c);
    if (textOption(c, name, &rc) || flagOption(c, name, &rc)) return rc;
    if (strcmp(name, "P") == 0 || isReset(c, name, "P")) return projectOption(c, name[1] == 'n');
    // The last letter tells the reset form apart, which works because neither "sp" nor "mig" ends
    // in "n".
    if (strcmp(name, "sp") == 0 || isReset(c, name, "sp") || strcmp(name, "mig") == 0 ||
        isReset(c, name, "mig"))
        return numberOption(c, name, name[strlen(name) - 1] == 'n');
    if (strcmp(name, "s") == 0 || isReset(c, name, "s")) return signalOption(c, name[1] == 'n');
    if (strcmp(name, "b") == 0 || isReset(c, name, "b"))
        return timeOption(c, &c.req->beginTime, name[1] == 'n');
    if (strcmp(name, "t") == 0 || isReset(c, name, "t"))
        return timeOption(c, &c.req->termTime, name[1] == 'n');
    if (strcmp(name, "wa") == 0 || isReset(c, name, "wa")) return warningActionOption(c, name[2] == 'n');
    if (strcmp(name, "wt") == 0 || isReset(c, name, "wt")) return warningTimeOption(c, name[2] == 'n');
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
    if (strcmp(name, "help") == 0) return helpOption(c);
    if (strcmp(name, "V") == 0) {
        if (packRefused(c, name) < 0) return -1;
        // The version check expects a command line, so it is given a small one of its own instead
        // of the user's.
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
        // One counter for both spellings, so -jsdl and -jsdl_strict cannot be combined either.
        if (c.nJsdl++ > 0) return usage(c);
        if (packRefused(c, name) < 0) return -1;
        c.req->jsdlFlag = strcmp(name, "jsdl_strict") == 0 ? 0 : 1;
        c.req->jsdlFile = optarg;
        return 0;
    }
    if (strcmp(name, "R") == 0 || isReset(c, name, "R")) return resReqOption(c, name[1] == 'n');
    if (strcmp(name, "m") == 0 || isReset(c, name, "m")) return hostsOption(c, name[1] == 'n');
    if (strcmp(name, "a") == 0) return esiftOption(c);
    if (strcmp(name, "clusters") == 0 || isReset(c, name, "clusters"))
        return clustersOption(c, name[8] == 'n');
    if (strcmp(name, "network") == 0 || isReset(c, name, "network")) return networkOption(c, name[7] == 'n');
    if (strncmp(name, "vc_", 3) == 0) return vcOption(c, name);
    if (strcmp(name, "ext") == 0 || strcmp(name, "extsched") == 0) return extschedOption(c);
    // -ns is handled like -n. It is not a reset form, so the reset test compares with "nn" instead
    // of looking at one letter.
    if (strcmp(name, "n") == 0 || strcmp(name, "ns") == 0 || isReset(c, name, "n"))
        return processorsOption(c, strcmp(name, "nn") == 0);
    if (strcmp(name, "f") == 0 || strcmp(name, "fn") == 0) return xferOption(c, name);
    if (strcmp(name, "k") == 0 || strcmp(name, "kn") == 0) return checkpointOption(c, name);
    if (name[0] == 'i') return inputOption(c, name);
    if (strcmp(name, "o") == 0 || strcmp(name, "oo") == 0 || strcmp(name, "on") == 0 ||
        strcmp(name, "e") == 0 || strcmp(name, "eo") == 0 || strcmp(name, "en") == 0)
        return outputOption(c, name);
    if (name[0] == 'Z') return commandOption(c, name);
    for (const LimitOpt &o : limitOpts)
        if (strcmp(name, o.name) == 0 || isReset(c, name, o.name)) return limitOption(c, o, name[1] == 'n');
    // Comes after the limit table, whose "W" row is matched as a whole name and so leaves the -We
    // forms for this test.
    if (strncmp(name, "We", 2) == 0) return runEstimate(c, name, &c.nWe);
    return usage(c);
}

// The checks after the last option.
int finalChecks(ParseCtx &c) {
    submit *r = c.req;
    // Repeats the limit of projectOption for a name that was put into the request by other means
    // than -P.
    if (r->projectName != nullptr && strlen(r->projectName) > 59) {
        say(c, M(13, 425, "%s:  project name too long"), r->projectName);
        return -1;
    }
    if (c.merging) {
        // The last -R string is still unfolded at this point, because resReqOption folds a string
        // only when the next one arrives.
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
    // A bracket in the job name marks a job array.
    const bool array =
        (r->options & SUB_JOB_NAME) && r->jobName != nullptr && strchr(r->jobName, '[') != nullptr;
    if ((r->options & SUB_INTERACTIVE) && array) {
        say(c, "%s", M(13, 440, "Interactive job not supported for job arrays"));
        return -1;
    }
    if ((r->options2 & SUB2_QZPOST_BLOCK) && array) {
        say(c, "%s", M(13, 441, "Job array doesn't support -K option"));
        return -1;
    }
    if (c.nXF > 0) {
        // The first conflict found is the one reported, so the order of the tests decides which
        // message the user sees.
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
        // With an -I option the forwarding is an addition to an interactive job. Alone, -XF makes
        // the job interactive itself and sets a different bit. This must follow the array check
        // above, which tests the interactive bit and would otherwise give its own message.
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

// Parses into a request that the caller has prepared: SUB_MODIFY or SUB_RESTART set if they apply,
// limits at -1, times and processor counts at 0. Returns 0, or the non-zero code of the first
// failing option or check; the request may then be partly filled. Arguments may be cut up in place
// on the way.
int setOption_(int argc, char **argv, const char *tmpl, submit *req, uint32_t allowMask, uint32_t allowMask2,
               uint32_t allowMask3, uint32_t allowMask4, char **errMsg) {
    ParseCtx c;
    c.req = req;
    c.mask[0] = allowMask;
    c.mask[1] = allowMask2;
    c.mask[2] = allowMask3;
    c.mask[3] = allowMask4;
    c.errMsg = errMsg;
    // The mode is read once, before the first option, so bits set during parsing do not change how
    // later options are understood.
    c.modify = (req->options & SUB_MODIFY) != 0;
    c.restart = (req->options & SUB_RESTART) != 0;
    c.argc = argc;
    c.argv = argv;
    // Must come before the loop, as the merge is released at the end even when no -R was seen.
    initResReqMerge(&c.merge);
    int rc = 0;
    for (;;) {
        char *name = my_getopt(argc, argv, tmpl, errMsg);
        if (name == nullptr) break;
        rc = dispatch(c, name);
        if (rc != 0) break;
    }
    // The cross checks rely on fully parsed options, so they are left out after a failure.
    if (rc == 0) rc = finalChecks(c);
    freeResReqMerge(&c.merge);
    return rc;
}
