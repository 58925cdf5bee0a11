// The administration shell of qzctl: sub-command table, dispatcher, aliases,
// usage and help, word splitting, option scanner and yes/no question.
#include "cmd/qzctl/admin_shell.h"

#include "cmd/support/version.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/vq_errno.h"
#include "cmd/qzctl/daemon_debug.h"
#include "cmd/qzctl/event_hist.h"
#include "cmd/qzctl/perfmon_cmd.h"
#include "cmd/qzctl/policy_cmd.h"
#include "cmd/qzctl/queue_host_ctl.h"
#include "cmd/qzctl/reconfig_cmd.h"
#include "cmd/qzctl/show_cmd.h"
#include "cmd/qzctl/startup_cmd.h"
#include "cmd/support/stdout_check.h"

// Runs qzctl's sub-commands: adminCmdIndex turns the word before optind into a row number, and
// that number indexes both this table and kRows, which holds the handler, so a row added here
// needs its partner at the same position there. doAdminCmd works on a word vector, such as the one
// parseAndDo cuts from a line, while adminAliasCmd starts from the program's own name. The global
// optind is the shared state: the dispatcher, the handlers and both option scanners read or move
// it. A handler's -2 makes doAdminCmd print the row's usage text.
const adminCmdTab adminCmdTable = {
    // names
    {"reconfig", "ckconfig", "qopen", "qclose", "qact", "qinact", "qhist", "hopen", "hclose", "hrestart",
     "hshutdown", "hstartup", "hhist", "hbdhist", "hist", "hbddebug", "hbdtime", "hbdrestart", "nbddebug",
     "nbdtime", "help", "?", "quit", "schddebug", "schdtime", "diagnose", "hghostadd", "hghostdel", "perfmon",
     "showconf", "perflog", "showstatus", "grlckconfig", "grlrestart", "grldebug", "grltime", nullptr},
    // catalogue numbers (set 8); hbdrestart and schddebug share 3122
    {3101, 3102, 3103, 3104, 3105, 3106, 3107, 3108, 3109, 3110, 3111, 3112, 3113, 3114, 3115, 3116, 3117, 3122,
     3118, 3119, 3120, 3120, 3121, 3122, 3123, 3124, 3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132, 3133, 3134,
     0},
    // descriptions
    {"Reconfigure the system",
     "Check configuration files",
     "Open VQD queues",
     "Close VQD queues",
     "Activate VQD queues",
     "Inactivate VQD queues",
     "Display the history of VQD queues",
     "Open hosts",
     "Close hosts",
     "Restart slave batch daemon on hosts",
     "Shut down slave batch daemon on hosts",
     "Start up slave batch daemon on hosts",
     "Display the history of hosts",
     "Display the history of the master batch daemon",
     "Display the history of queues, hosts and hubd",
     "Debug master batch daemon",
     "Timing master batch daemon",
     "Restart a new hubd",
     "Debug slave batch daemon",
     "Timing slave batch daemon",
     "Get help on commands",
     "Get help on commands",
     "Quit",
     "Debug scheduler daemon",
     "Timing scheduler daemon",
     "Diagnose pending jobs and query requests",
     "Add dynamic host(s) into a host group",
     "Delete dynamic host(s) from a host group",
     "Monitor performance metrics of a batch system",
     "Display all configured parameters and their values set in vqd.conf or ruk.conf for hubd and noded",
     "Performance metrics logging of the master batch daemon",
     "Display current overview of VQD hubd runtime information",
     "Check configuration files for gruled",
     "Restart a new gruled",
     "Debug global policy daemon",
     "Timing global policy daemon",
     nullptr},
    // handler arguments (reconfig, ckconfig, hbdrestart and hstartup get a
    // fixed value from the dispatcher instead)
    {0, 0, 1, 2, 3, 4, 1, 1, 2, 3, 4, 0, 2, 3, 4, 1, 2, 0, 3, 4, 0, 0, 0, 9, 10, 0, 1, 2, 5, 0, 0, 0, 0, 0, 13, 14},
    // usage texts
    {"[-v] [-f]",
     "[-v]",
     "[-C comment] [ queue_name ... | all ]",
     "[-C comment] [ queue_name ... | all ]",
     "[-C comment] [ queue_name ... | all ]",
     "[-C comment] [ queue_name ... | all ]",
     "[-t time0,time1] [-f logfile_name] [ queue_name ...]",
     "[-C comment] [ host_name ... | host_group ... | all ]",
     "[-C comment] [ host_name ... | host_group ... | all ]",
     "[-f] [ host_name ... | all ]",
     "[-f] [ host_name ... | all ]",
     "[-f] [ host_name ... | all ]",
     "[-t time0,time1] [-f logfile_name] [ host_name ...]",
     "[-t time0,time1] [-f logfile_name]",
     "[-t time0,time1] [-f logfile_name]",
     "[-c class_name] [-l debug_level] [-f logfile_name] [-o]",
     "[-l timing_level] [-f logfile_name] [-o]",
     "[-C comment] [-v] [-f] [-p]",
     "[-c class_name] [-l debug_level] [-f logfile_name] [-o] [ host_name ...]",
     "[-l timing_level] [-f logfile_name] [-o] [ host_name ...]",
     "[ command ...]",
     "[ command ...]",
     "",
     "[-c class_name] [-l debug_level] [-f logfile_name] [-o]",
     "[-l timing_level] [-f logfile_name] [-o]",
     "<pend jobid> ... | -c query [[-f logfile_name] [-d duration] | [-o]]",
     "[-C comment] hostgroup_name host_names",
     "[-f] [-C comment] hostgroup_name host_names",
     "start [sample_period ] | setperiod sample_period | stop | view",
     "hbd | nbd [ host_name ... | all ]",
     "[-t sample_period] [-d duration] [-f logfile_name] [-o]",
     "",
     "[-v]",
     "[-v] [-f]",
     "[-c class_name] [-l debug_level] [-f logfile_name] [-o]",
     "[-l timing_level] [-f logfile_name] [-o]",
     nullptr},
};

// The same names stand in rows 32 to 35 of the table. They are matched by text, so renaming one
// there but not here would make it appear in the help list.
const char *const internalCmds[] = {"grlckconfig", "grlrestart", "grldebug", "grltime", nullptr};

namespace {

// Rows the dispatcher treats specially.
constexpr int kRowHelp = 20;
// These numbers are positions in adminCmdTable.names, counted from 0. A row inserted above them
// shifts them, and runRow would then answer the wrong word with help or quit.
constexpr int kRowHelpQ = 21;
constexpr int kRowQuit = 22;
constexpr int kRowQopen = 2;
constexpr int kRowHrestart = 9;

// What a row's job is, for the check of standard output at the program's
// end: printing (a failed write makes the status 255), a change the daemons
// have made (the status stands), or printing only when the first word after
// the name is "view".
enum RowJob { kPrints, kChanges, kPrintsView };

// Hands `fixedArg` instead of the table's argument when it is not -1.
struct AdminRow {
    // Null makes runRow clear its known flag, and the caller prints the invalid command message.
    // Help, ? and quit are null too, but runRow answers them before it looks here.
    adminHandler fn;
    // With -1 the code comes from adminCmdTable.args: qclose, row 3, gets 2. With a fixed value
    // that entry is ignored: hstartup, row 11, gets 11 although the table holds 0.
    int fixedArg;
    bool backupHook;  // call vq_CC_bkConfig after status 0
    RowJob job;
};

// How each row is run. Rows whose handlers this build does not have are null
// and answer as an unknown sub-command does.
const AdminRow kRows[ADMIN_NCMDS] = {
    {qzreload, RECONF_MODE_RECONFIG, true, kChanges},  // reconfig
    {qzreload, RECONF_MODE_CHECK, false, kPrints},     // ckconfig
    {qzqctl, -1, false, kChanges},                     // qopen
    {qzqctl, -1, false, kChanges},                     // qclose
    {qzqctl, -1, false, kChanges},                     // qact
    {qzqctl, -1, false, kChanges},                     // qinact
    {sysHist, -1, false, kPrints},                     // qhist
    {qzhctl, -1, false, kChanges},                     // hopen
    {qzhctl, -1, false, kChanges},                     // hclose
    {qzhctl, -1, true, kChanges},                      // hrestart
    {qzhctl, -1, false, kChanges},                     // hshutdown
    {startup, 11, true, kChanges},                     // hstartup
    {sysHist, -1, false, kPrints},                     // hhist
    {sysHist, -1, false, kPrints},                     // hbdhist
    {sysHist, -1, false, kPrints},                     // hist
    {daemonDebugCmd, -1, false, kChanges},             // hbddebug
    {daemonDebugCmd, -1, false, kChanges},             // hbdtime
    {qzreload, RECONF_MODE_RESTART, true, kChanges},   // hbdrestart
    {daemonDebugCmd, -1, false, kChanges},             // nbddebug
    {daemonDebugCmd, -1, false, kChanges},             // nbdtime
    {nullptr, -1, false, kPrints},                     // help (cmdHelp)
    {nullptr, -1, false, kPrints},                     // ? (cmdHelp)
    {nullptr, -1, false, kPrints},                     // quit
    {daemonDebugCmd, -1, false, kChanges},             // schddebug
    {daemonDebugCmd, -1, false, kChanges},             // schdtime
    {diagnoseCmd, -1, false, kChanges},                // diagnose
    {qzhghostctrl, -1, false, kChanges},               // hghostadd
    {qzhghostctrl, -1, false, kChanges},               // hghostdel
    {perfmonCmd, -1, false, kPrintsView},              // perfmon
    {showconfCmd, -1, false, kPrints},                 // showconf
    {perflogCmd, -1, false, kChanges},                 // perflog
    {showstatusCmd, -1, false, kPrints},               // showstatus
    {policyCkconfigCmd, -1, false, kPrints},           // grlckconfig
    {policyRestartCmd, -1, false, kChanges},           // grlrestart
    {daemonDebugCmd, -1, false, kChanges},             // grldebug
    {daemonDebugCmd, -1, false, kChanges},             // grltime
};

// myGetOpt splits its option list at ':', so no matched name can begin with it and callers can
// tell an error from an option.
const char kErrorMarker[] = ":";

// Several results serve as printf formats, so a catalogue text must keep the conversions of the
// default passed in.
const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

const char *usageWord() { return msg(COMMON_NL_SETN, 5000, "Usage"); }

// A fixed set instead of isspace, so neither the locale nor a negative char value affects the
// splitting. The newline is included, so the line end of an input line counts as white space.
bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The prompt mode's word table: ADMIN_MAX_WORDS words and the null end.
char *g_words[ADMIN_MAX_WORDS + 1];

// Runs the handler of `row` with the argument the dispatcher hands it.
// *known is cleared for a row without a handler in this build.
int runRow(int row, int argc, char **argv, bool *known) {
    *known = true;
    if (row == kRowHelp || row == kRowHelpQ) {
        cmdHelp(argc, argv, adminCmdTable.names, adminCmdDescs(), adminCmdTable.usages);
        return 0;
    }
    if (row == kRowQuit) exit(0);
    const AdminRow &r = kRows[row];
    // A handler may return -1 as well, so the separate flag is what tells a missing handler from a
    // failed one.
    if (r.fn == nullptr) {
        *known = false;
        return -1;
    }
    int arg = r.fixedArg != -1 ? r.fixedArg : adminCmdTable.args[row];
    return r.fn(argc, argv, arg);
}

void invalidInPrompt(const char *name) {
    fprintf(stderr, msg(ADMIN_NL_SETN, 2554, "Invalid command <%s>. Try help\n"), name);
}

// Option scan of an alias name with the system parser; -V prints the banner,
// any other option the alias usage "Usage<usageLine>" and ends with 255.
void aliasOptions(int argc, char **argv, const char *usageLine) {
    int c;
    // The leading + stops the scan at the first word that is not an option, so optind ends on the
    // first operand. An unlisted letter comes back as '?' and gets the usage, as -h does.
    while ((c = getopt(argc, argv, "+hV")) != -1) {
        if (c == 'V') adminPrintVersion(argv[0]);
        fprintf(stderr, "%s%s", usageWord(), usageLine);
        exit(255);
    }
}

}  // namespace

const char *const *adminCmdDescs(void) {
    // The catalogue routine takes writable pointers; it never writes through
    // them and hands the defaults back outside catalogue mode.
    const char **got = _i18n_msgArray_get(vq_catd, ADMIN_NL_SETN, adminCmdTable.msgIds,
                                          const_cast<const char **>(adminCmdTable.descs));
    return got != nullptr ? got : adminCmdTable.descs;
}

// The row is looked up once and kept, because the handler may move optind, after which argv[optind
// - 1] no longer names the sub-command.
int doAdminCmd(int argc, char **argv) {
    // optind equal to argc is allowed: the name is then the last word and the handler has no
    // arguments.
    if (optind < 1 || optind > argc || argv == nullptr) return -1;
    const char *name = argv[optind - 1];
    int row = adminCmdIndex(name, adminCmdTable.names);
    if (row < 0) {
        invalidInPrompt(name);
        return -1;
    }
    bool known = true;
    int status = runRow(row, argc, argv, &known);
    stdoutCheckNote();
    if (!known) {
        invalidInPrompt(name);
        fflush(stderr);
        return -1;
    }
    if (status == 0 && kRows[row].backupHook) vq_CC_bkConfig();
    if (status == -2) oneCmdUsage(row, adminCmdTable.names, adminCmdTable.usages);
    fflush(stderr);
    return status;
}

// Must be asked while optind still stands just after the sub-command name, so before the handler
// runs.
bool adminCmdPrints(int argc, char **argv) {
    if (optind < 1 || optind > argc || argv == nullptr) return true;
    int row = adminCmdIndex(argv[optind - 1], adminCmdTable.names);
    if (row < 0) return true;
    switch (kRows[row].job) {
        case kChanges:
            return false;
        case kPrintsView:
            // For example, perfmon view counts as printing, while perfmon stop and a bare perfmon
            // do not.
            return optind < argc && strcmp(argv[optind], "view") == 0;
        default:
            return true;
    }
}

// Each alias branch either ends the program itself or leaves a row number for the shared code at
// the bottom. The alias word may stand anywhere in argv[0], so a call through a path works like
// one by bare name.
void adminAliasCmd(int argc, char **argv) {
    if (argv == nullptr || argv[0] == nullptr) return;
    const char *prog = argv[0];
    int row = -1;
    int status = -1;
    // Every alias asks the daemons for a change.
    if (strstr(prog, "qzrenew") != nullptr) {
        // Set before the option scan, because the scan may already end the program.
        stdoutCheckPrints(false);
        aliasOptions(argc, argv, ": qzrenew [-h] [-V] [host_name ...]\n");
        row = kRowHrestart;
    } else if (strstr(prog, "qzreload") != nullptr) {
        stdoutCheckPrints(false);
        static const char usageLine[] = ": qzreload [-h] [-V]\n ";
        aliasOptions(argc, argv, usageLine);
        // Called directly and not through a row, so that a usage error is answered with the
        // alias's own line.
        status = qzreload(argc, argv, RECONF_MODE_RESTART);
        if (status == -2) fprintf(stderr, "%s%s", usageWord(), usageLine);
        // exit passes on the low eight bits, so -1 reaches the parent process as 255 and -2 as
        // 254.
        exit(status);
    } else if (strstr(prog, "qzqctl") != nullptr) {
        stdoutCheckPrints(false);
        int op = 0;
        int c;
        while ((c = getopt(argc, argv, "+Vhedai")) != -1) {
            int chosen = 0;
            switch (c) {
            case 'V':
                // Neither this call nor the one under default returns, so no break is needed and
                // chosen is 1 to 4 after the switch.
                adminPrintVersion(argv[0]);
            case 'e': chosen = 1; break;
            case 'd': chosen = 2; break;
            case 'a': chosen = 3; break;
            case 'i': chosen = 4; break;
            default:
                qzqctlUsage(nullptr);
            }
            // A second operation letter is refused even when it repeats the first: -e -e fails
            // like -e -d or the joined -ed.
            if (op != 0)
                qzqctlUsage(msg(ADMIN_NL_SETN, 2561,
                                "Command syntax error: more than one of -e, -d, -a or -i are specified"));
            op = chosen;
        }
        if (op == 0)
            qzqctlUsage(msg(ADMIN_NL_SETN, 2560, "Command syntax error: one of -e, -d, -a or -i must be specified"));
        if (optind >= argc)
            qzqctlUsage(msg(ADMIN_NL_SETN, 2559, "Command syntax error: queue name must be provided"));
        // For example, -d gives op 2 and row 2 + 2 - 1 = 3, qclose; -i gives op 4 and row 5,
        // qinact. This relies on the four queue rows staying adjacent and in this order.
        row = kRowQopen + op - 1;
    } else {
        return;
    }
    // Host and queue control run through their rows; a row whose handler
    // this build lacks answers as an unknown sub-command.
    bool known = true;
    // optind is still where the option scan left it, so the handler starts at the first host or
    // queue name.
    status = runRow(row, argc, argv, &known);
    if (!known) invalidInPrompt(adminCmdTable.names[row]);
    fflush(stderr);
    exit(status);
}

void qzqctlUsage(const char *text) {
    if (text != nullptr) fprintf(stderr, "%s.\n", text);
    fprintf(stderr, "%s: qzqctl [-h] [-V] -e|-d|-a|-i queue_name ...\n", usageWord());
    exit(255);
}

// Null characters are written over the separators, so the words point into the caller's buffer,
// which must be writable and stay alive while fn runs. The line hclose "a b" c gives three words:
// hclose, a b and c.
void parseAndDo(char *line, int (*fn)(int argc, char **argv)) {
    if (line == nullptr || fn == nullptr) return;
    int n = 0;
    char *p = line;
    // The bound leaves the last element of g_words for the null end; text after the hundredth word
    // is not looked at.
    while (n < ADMIN_MAX_WORDS) {
        while (*p != '\0' && isBlankChar(*p)) p++;
        bool quoted = false;
        if (*p == '"') {
            p++;
            quoted = true;
        }
        if (*p == '\0') break;
        char *start = p;
        // An empty pair of quotes gives a word of length 0, since start then points at the closing
        // quote that is overwritten below.
        if (quoted) {
            while (*p != '\0' && *p != '"') p++;
            if (*p == '\0') {
                vq_perror(msg(ADMIN_OPT_NL_SETN, 100, "Syntax Error of line parameter! \n"));
                exit(255);
            }
        } else {
            while (*p != '\0' && !isBlankChar(*p) && *p != '"') p++;
        }
        // The test keeps p on the line's end mark; stepping past it would make the next round read
        // beyond the text.
        if (*p != '\0') *p++ = '\0';
        g_words[n++] = start;
    }
    if (n == 0) return;
    g_words[n] = nullptr;
    // Puts the first word just before optind, where doAdminCmd looks for the sub-command name.
    optind = 1;
    fn(n, g_words);
}

int adminCmdIndex(const char *name, const char *const *names) {
    if (name == nullptr || names == nullptr) return -1;
    // Replaced before the search, so help accepts the short form too: help q describes quit.
    if (strcmp(name, "q") == 0) name = "quit";
    for (int i = 0; names[i] != nullptr; i++)
        if (strcmp(names[i], name) == 0) return i;
    return -1;
}

void cmdsUsage(const char *prog, const char *const *names, const char *const *descs) {
    fputs("\n", stderr);
    fputs(usageWord(), stderr);
    fprintf(stderr, ": %s [-h] [-V] [command] [command_options] [command_args]\n\n", prog != nullptr ? prog : "");
    fputs(msg(ADMIN_OPT_NL_SETN, 102, "    where 'command' is:\n\n"), stderr);
    for (int i = 0; names != nullptr && names[i] != nullptr; i++) {
        if (isInternalCommand(names[i])) continue;
        fprintf(stderr, "    %-12.12s%s\n", names[i], descs != nullptr && descs[i] != nullptr ? descs[i] : "");
    }
    exit(255);
}

void oneCmdUsage(int idx, const char *const *names, const char *const *usages) {
    if (idx < 0 || idx >= ADMIN_NCMDS || names == nullptr || usages == nullptr) return;
    fputs(usageWord(), stderr);
    fprintf(stderr, ":    %-12.12s%s\n", names[idx], usages[idx] != nullptr ? usages[idx] : "");
    fflush(stderr);
}

int cmdHelp(int argc, char **argv, const char *const *names, const char *const *descs,
            const char *const *usages) {
    if (optind >= argc || argv == nullptr || argv[optind] == nullptr) {
        fprintf(stderr, "\n%s\n\n", msg(ADMIN_OPT_NL_SETN, 104, "Commands are : "));
        int printed = 0;
        for (int i = 0; names[i] != nullptr; i++) {
            if (isInternalCommand(names[i])) continue;
            fprintf(stderr, "%-12.12s", names[i]);
            // Counts printed names and not rows, so hidden rows leave no gaps: 32 visible names
            // give five full lines and one of two.
            if (++printed % 6 == 0) fputs("\n", stderr);
        }
        fprintf(stderr, "\n\n%s\n\n", msg(ADMIN_OPT_NL_SETN, 105, "Try help command... to get details. "));
        fflush(stderr);
        return 0;
    }
    // A bad word is reported and skipped, so the words after it are still explained and the result
    // stays 0.
    for (; optind < argc && argv[optind] != nullptr; optind++) {
        int row = adminCmdIndex(argv[optind], names);
        if (row < 0) {
            fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 107, "Invalid command <%s>\n\n"), argv[optind]);
            continue;
        }
        oneCmdUsage(row, names, usages);
        fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 106, "Function: %s\n\n"), descs[row] != nullptr ? descs[row] : "");
    }
    fflush(stderr);
    return 0;
}

// The whole word after the dash is compared with whole names; letters are not bundled, so -vf is
// looked up as the name vf. optind and optarg are the globals that getopt uses as well.
char *myGetOpt(int argc, char **argv, const char *opts) {
    optarg = nullptr;
    if (argv == nullptr || optind < 0 || optind >= argc || argv[optind] == nullptr || argv[optind][0] != '-')
        return nullptr;
    char *word = argv[optind];
    if (word[1] == '-') {
        optind++;
        return nullptr;
    }
    static char dashName[] = "-";
    char *cand = word[1] != '\0' ? word + 1 : dashName;
    const char *prog = argv[0] != nullptr ? argv[0] : "";

    // The option names in a working copy of at most 255 characters.
    char work[256];
    // A copy is needed because the loop overwrites each separator with a null character, and the
    // caller's list is constant.
    snprintf(work, sizeof work, "%s", opts != nullptr ? opts : "");
    char *name = work;
    for (char *p = work; *p != '\0'; p++) {
        if (*p != '|' && *p != ':') continue;
        char term = *p;
        *p = '\0';
        // With the list C:v| and the words -C why, the name C matches with term ':', optarg
        // becomes why and optind moves by 2. With -v the term is '|' and optind moves by 1.
        if (strcmp(name, cand) == 0) {
            if (term == '|') {
                optind++;
                return cand;
            }
            if (optind + 1 >= argc || argv[optind + 1] == nullptr) {
                fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 108, "%s: option requires an argument -- %s\n"), prog, cand);
                return const_cast<char *>(kErrorMarker);
            }
            optarg = argv[optind + 1];
            optind += 2;
            return cand;
        }
        name = p + 1;
    }
    fprintf(stderr, msg(ADMIN_OPT_NL_SETN, 109, "%s: illegal option -- %s\n"), prog, cand);
    return const_cast<char *>(kErrorMarker);
}

int getConfirm(const char *question) {
    char line[ADMIN_LINE_SIZE];
    for (;;) {
        fputs(question != nullptr ? question : "", stdout);
        // The question may lack a newline, and without the flush it could stay in the buffer while
        // fgets waits.
        fflush(stdout);
        if (fgets(line, sizeof line, stdin) == nullptr) return 0;
        const char *p = line;
        while (*p == ' ') p++;
        char c = *p;
        if (c != 'y' && c != 'Y' && c != 'n' && c != 'N') continue;
        // Only a single letter counts: y and a newline is accepted, while yes fails on its e and
        // the question is asked again.
        if (p[1] != '\0' && p[1] != '\n') continue;
        return c == 'y' || c == 'Y' ? 1 : 0;
    }
}

int isInternalCommand(const char *name) {
    if (name == nullptr) return 0;
    for (int i = 0; internalCmds[i] != nullptr; i++)
        if (strcmp(internalCmds[i], name) == 0) return 1;
    return 0;
}

void adminPrintVersion(const char *argv0) { cmdPrintVersion(argv0 != nullptr ? argv0 : "qzctl"); }

// For the words qzctl hbddebug -l 2 with optind 2, base is 1, argc becomes 3 and the shifted
// argv[0] is hbddebug.
adminOpts adminOptsBegin(int argc, char **argv) {
    adminOpts o{optind - 1, 0, argv};
    if (o.base < 0) o.base = 0;
    o.argc = argc - o.base;
    o.argv = argv + o.base;
    optind = 0;  // glibc: a fresh scan, from word 1
    return o;
}

// Needs a getopt call before it, since adminOptsBegin leaves optind at 0, and must run just once.
// With base 1, optind 3 in the shifted vector becomes 4 in the handler's.
void adminOptsEnd(const adminOpts &opts) { optind += opts.base; }

// The cut comes first, so a newline beyond character 511 is dropped and is no error. A null value
// gives an empty comment and true.
bool takeComment(const char *value, std::string *comment) {
    comment->assign(value != nullptr ? value : "");
    if (comment->size() > ADMIN_COMMENT_MAX) comment->resize(ADMIN_COMMENT_MAX);
    return comment->find('\n') == std::string::npos;
}
