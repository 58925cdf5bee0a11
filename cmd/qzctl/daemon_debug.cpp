// hbddebug, hbdtime, nbddebug, nbdtime, schddebug, schdtime, grldebug and
// grltime.
#include "cmd/qzctl/daemon_debug.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/debug_req.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/host_select.h"
#include "cmd/support/column_print.h"
#include "cmd/support/jobid_list.h"
#include "base/runtime/str_util.h"
#include <strings.h>
#include <vector>

namespace {

// Turns the options of the debug, timing and diagnose sub-commands into requests to the batch
// daemons. daemonDebugCmd gathers level, log file, class bits and class names in a single
// debugReq, and sends it after the whole option loop has succeeded: once, or host by host through
// debugHosts. diagnoseCmd uses the same parse-then-send order, then chooses between a job request
// and a query-logging request. Operands are read from optind, so they are looked at after the
// options. A refused value or failed request returns -1 after its message; wrong usage returns -2
// and leaves the reporting to the caller.
const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// A log class word: the bit it sets (0: none) and the name it adds.
struct LogClass {
    const char *word;
    // Unsigned because LC_XDRVERSION uses the top bit, 0x80000000, which a signed 32-bit value
    // cannot hold as a positive number.
    unsigned bit;
    // May differ from the word: LC_RESOURCE sets 0x200000 and adds the name LC_LOADINDX.
    const char *name;
};

// Classes with a bit, in the order words are matched; a word may match more
// than one entry ("LC_MEMORY" adds both "LC_WTM" and "LC_MEMORY").
const LogClass kClasses[] = {
    {"LC_SCHED", 0x1, "LC_SCHED"},
    {"LC_EXEC", 0x2, "LC_EXEC"},
    {"LC_TRACE", 0x4, "LC_TRACE"},
    {"LC_COMM", 0x8, "LC_COMM"},
    {"LC_XDR", 0x10, "LC_XDR"},
    {"LC_CHKPNT", 0x20, "LC_CHKPNT"},
    {"LC_FILE", 0x80, "LC_FILE"},
    {"LC_AFS", 0x100, "LC_AFS"},
    {"LC_AUTH", 0x200, "LC_AUTH"},
    {"LC_HANG", 0x400, "LC_HANG"},
    {"LC_FARLINK", 0x800, "LC_FARLINK"},
    {"LC_SIGNAL", 0x1000, "LC_SIGNAL"},
    {"LC_DCE", 0x2000, "LC_DCE"},
    {"LC_WTM", 0x4000, "LC_WTM"},
    {"LC_MEMORY", 0x4000, "LC_WTM"},
    {"LC_SYS", 0x8000, "LC_SYS"},
    {"LC_JLIMIT", 0x10000, "LC_JLIMIT"},
    {"LC_FAIR", 0x20000, "LC_FAIR"},
    {"LC_PREEMPT", 0x40000, "LC_PREEMPT"},
    {"LC_PEND", 0x80000, "LC_PEND"},
    {"LC_XEVENTD", 0x100000, "LC_XEVENTD"},
    {"LC_LOADINDX", 0x200000, "LC_LOADINDX"},
    {"LC_RESOURCE", 0x200000, "LC_LOADINDX"},
    {"LC_JGRP", 0x400000, "LC_JGRP"},
    {"LC_JARRAY", 0x800000, "LC_JARRAY"},
    {"LC_MPI", 0x1000000, "LC_MPI"},
    {"LC_M_LOG", 0x4000000, "LC_M_LOG"},
    {"LC_RESREQ", 0x4000000, "LC_M_LOG"},
    {"LC_PERFM", 0x8000000, "LC_PERFM"},
    {"LC_EVLOG", 0x10000000, "LC_EVLOG"},
    {"LC_HPC", 0x20000000, "LC_HPC"},
    {"LC_SEATBRK", 0x40000000, "LC_SEATBRK"},
    {"LC_ADVRSV", 0x10000000, "LC_ADVRSV"},
    {"LC_MEMORY", 0x4000, "LC_MEMORY"},
    {"LC_XDRVERSION", 0x80000000u, "LC_XDRVERSION"},
};

// Second-level classes (no bit) every debug kind accepts.
const char *const kClasses2[] = {
    "LC2_SCHED",    "LC2_PEND",       "LC2_JLIMIT",    "LC2_FAIR",     "LC2_PREEMPT",     "LC2_EXEC",
    "LC2_TRACE",    "LC2_COMM",       "LC2_XDR",       "LC2_CHKPNT",   "LC2_FILE",        "LC2_AFS",
    "LC2_AUTH",     "LC2_HANG",       "LC2_FARLINK",   "LC2_SIGNAL",   "LC2_DCE",         "LC2_WTM",
    "LC2_MEMORY",   "LC2_SYS",        "LC2_XEVENTD",   "LC2_LOADINDX", "LC2_JGRP",        "LC2_JARRAY",
    "LC2_MPI",      "LC2_EKIO",       "LC2_M_LOG",     "LC2_PERFM",    "LC2_EVLOG",       "LC2_HPC",
    "LC2_SEATBRK",  "LC2_XDRVERSION", "LC2_ADVRSV",    "LC2_RESOURCE", "LC2_RESREQ",      "LC2_USER1",
    "LC2_USER2",    "LC2_LIVECONF",   "LC2_GUARANTEE", "LC2_PERFTIME", "LC2_FL_RESOURCE", "LC2_VC",
    "LC2_AFFINITY", "LC2_VQD_WV",     nullptr};
// Matched for nbddebug alone; under another kind these words count as unknown and are passed over.
const char *const kClasses2Nbd[] = {"LC2_CGROUP", "LC2_FANOUT", nullptr};
const char *const kClasses2Schd[] = {"LC2_SCHMOD_DEFAULT",
                                     "LC2_SCHMOD_FCFS",
                                     "LC2_SCHMOD_FAIRSHARE",
                                     "LC2_SCHMOD_LIMIT",
                                     "LC2_SCHMOD_PARALLEL",
                                     "LC2_SCHMOD_RESERVE",
                                     "LC2_SCHMOD_FL",
                                     "LC2_SCHMOD_PREEMPTION",
                                     "LC2_SCHMOD_ADVRSV",
                                     "LC2_SCHMOD_PS",
                                     "LC2_SCHMOD_APS",
                                     "LC2_SCHMOD_CPUSET",
                                     "LC2_VC",
                                     nullptr};
// Shared by hbddebug and grldebug, see ownClasses2.
const char *const kClasses2Hbd[] = {"LC2_G_FAIR", nullptr};

// Debug kinds accept -c and levels 0 to 3; timing kinds have no -c and take levels 1 to 5.
bool isDebugKind(int kind) {
    return kind == DEBUG_HBD_DEBUG || kind == DEBUG_NBD_DEBUG || kind == DEBUG_SCHD_DEBUG ||
           kind == DEBUG_GRL_DEBUG;
}
bool isTimingKind(int kind) {
    return kind == DEBUG_HBD_TIMING || kind == DEBUG_NBD_TIMING || kind == DEBUG_SCHD_TIMING ||
           kind == DEBUG_GRL_TIMING;
}

// The second-level list of `kind` beside the common one.
const char *const *ownClasses2(int kind) {
    // A null result means no list of its own, and addClasses treats it as an empty set.
    switch (kind) {
        case DEBUG_NBD_DEBUG:
            return kClasses2Nbd;
        case DEBUG_SCHD_DEBUG:
            return kClasses2Schd;
        case DEBUG_HBD_DEBUG:
        case DEBUG_GRL_DEBUG:
            return kClasses2Hbd;
        default:
            return nullptr;
    }
}

// Appends the name and a blank, so a filled list ends in a blank. The strict comparison keeps room
// for the closing null: with 10740 characters held, a 10-character name fits (10751), while one of
// 11 is dropped without a message. The class bit is set by the caller and stays set even then.
void addName(std::string *list, const char *name) {
    if (list->size() + strlen(name) + 1 < DEBUG_CLASS_LIST_SIZE) list->append(name).append(" ");
}

// Matches the blank-separated words of one -c value; false after the
// refusal when nothing at all was chosen so far.
bool addClasses(const char *value, int kind, unsigned *mask, std::string *list) {
    // The words are cut from a private writable copy, so the option text is left alone; a null
    // value counts as empty.
    std::string copy = value != nullptr ? value : "";
    char *cursor = copy.data();
    char *word;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        // The loop does not stop at the first match, because a word may have several entries:
        // LC_MEMORY sets 0x4000 twice, which changes nothing, and adds "LC_WTM LC_MEMORY ".
        for (const LogClass &c : kClasses) {
            if (strcmp(word, c.word) != 0) continue;
            *mask |= c.bit;
            addName(list, c.name);
        }
        // Second-level words add a name but no bit, so a request may carry a mask of 0 and still
        // name classes. A word found in neither table is skipped silently.
        for (const char *const *set : {static_cast<const char *const *>(kClasses2), ownClasses2(kind)}) {
            for (int i = 0; set != nullptr && set[i] != nullptr; i++)
                if (strcmp(word, set[i]) == 0) addName(list, set[i]);
        }
    }
    // Mask and list collect over repeated -c options, so this asks whether anything has been
    // chosen up to now. "NOPE LC_EXEC" passes with bit 0x2, and so does a later "-c NOPE"; a first
    // "-c NOPE" is refused.
    if (*mask == 0 && list->empty()) {
        fputs(msg(2572, "Command denied.Invalid class name\n"), stderr);
        return false;
    }
    return true;
}

// Stores the level after it has passed the checks for the kind. The digit test refuses signs and
// blanks. An empty value has no digit to fail on and becomes 0, which a debug kind accepts and a
// timing kind refuses.
bool setLevel(debugReq *req, const char *value, int kind) {
    for (const char *p = value; *p != '\0'; p++) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            fputs(msg(2573, "Command denied. Invalid level value\n"), stderr);
            return false;
        }
    }
    // Ten or more digits are not converted, which avoids overflow; 99 stands in and lies outside
    // both ranges. The length alone decides, so "0000000002" is refused too.
    long level = strlen(value) > 9 ? 99 : atol(value);
    if (isTimingKind(kind) && (level < 1 || level > 5)) {
        fputs(msg(2575, "Command denied. Valid timing level is [1-5]\n"), stderr);
        return false;
    }
    if (isDebugKind(kind) && level > 3) {
        fputs(msg(2574, "Command denied. Valid debug level is [0-3] \n"), stderr);
        return false;
    }
    req->level = static_cast<int32_t>(level);
    return true;
}

// Sends the request to each named host's batch daemon.
int debugHosts(int argc, char **argv, debugReq *req) {
    // The names come from the operands left after the options. `all` changes how hosts are skipped
    // below: a host the user did not name is passed over without a message.
    char **names = nullptr;
    int all = 0;
    int count = getNames(argc, argv, optind, &names, &all, "hostC");
    int numHosts = 0;
    hostInfoEnt *hosts = queryHostNames(names, count, all, 0, &numHosts);
    if (hosts == nullptr) {
        vqb_perror(nullptr);
        return -1;
    }
    int result = 0;
    for (int i = 0; i < numHosts; i++) {
        const hostInfoEnt &h = hosts[i];
        // Hosts marked to be skipped are dropped in either case, but a name containing "@" is
        // dropped only when all hosts were asked for; named explicitly, it is still tried.
        if ((h.attributes & HOST_ATTR_SKIP) || (all && strchr(h.host, '@') != nullptr)) continue;
        if (isLostAndFound(h.host)) {
            if (!all) fprintf(stderr, "%s.\n", msg(2568, "<lost_and_found> is not a real host, ignored"));
            continue;
        }
        fflush(stderr);
        // Unavailable is tested before unreachable, so a host with both states gets one message.
        // Neither state changes the result, which turns to -1 only when a request was made and
        // failed.
        if (h.status & HOST_STAT_UNAVAIL) {
            fprintf(stderr, msg(2578, "failed : VQD daemon (KIO) is unavailable on host %s\n"), h.host);
            continue;
        }
        if (h.status & HOST_STAT_UNREACH) {
            fprintf(stderr, msg(2579, "failed : Slave batch daemon (noded) is unreachable now on host %s\n"),
                    h.host);
            continue;
        }
        // A failure is reported and remembered, and the loop goes on, so one refusing host does
        // not keep the later ones from being set.
        if (vqb_debugReq(req, h.host) < 0) {
            char prefix[512];
            snprintf(prefix, sizeof prefix, msg(2580, "Operation denied by NBD on <%s>"), h.host);
            vqb_perror(prefix);
            result = -1;
        }
    }
    return result;
}

}  // namespace

bool setDebugLogFile(debugReq *req, const char *name) {
    // Refuses a name holding both separators; one kind alone is accepted, as in "logs/hbd" or
    // "logs\hbd".
    if (strchr(name, '/') != nullptr && strchr(name, '\\') != nullptr) {
        fputs(msg(2576, "Command denied. Invalid file name\n"), stderr);
        return false;
    }
    snprintf(req->logFileName, sizeof req->logFileName, "%.1023s", name);
    // The ending is judged on the stored text, not on the argument: a long name whose 1023rd
    // character is "/" is refused because the cut leaves it ending there. An empty name passes.
    size_t len = strlen(req->logFileName);
    if (len > 0 && (req->logFileName[len - 1] == '/' || req->logFileName[len - 1] == '\\')) {
        fputs(msg(2577, "Command denied. File name is needed after the path\n"), stderr);
        return false;
    }
    return true;
}

int daemonDebugCmd(int argc, char **argv, int kind) {
    if (!isDebugKind(kind) && !isTimingKind(kind)) return -2;
    // The leading "+" makes getopt stop at the first operand, which leaves host names in place for
    // debugHosts. A timing kind has no "c" here, so -c falls to the default case and gives -2.
    const char *letters = isDebugKind(kind) ? "+oc:l:f:" : "+ol:f:";
    // Zeroed, so an option that is not given sends level 0, options 0 and an empty log file name.
    debugReq req{};
    req.opCode = kind;
    unsigned mask = 0;
    std::string classes;
    bool classGiven = false;
    int result = 0;
    adminOpts o = adminOptsBegin(argc, argv);
    int c;
    // Stops at the first bad option, so one refusal is printed and later options are not applied.
    while (result == 0 && (c = getopt(o.argc, o.argv, letters)) != -1) {
        switch (c) {
            case 'c':
                classGiven = true;
                if (!addClasses(optarg, kind, &mask, &classes)) result = -1;
                break;
            case 'l':
                if (!setLevel(&req, optarg, kind)) result = -1;
                break;
            case 'f':
                if (!setDebugLogFile(&req, optarg)) result = -1;
                break;
            case 'o':
                req.options = 1;
                break;
            default:
                result = -2;
                break;
        }
    }
    // Runs before the result is looked at, so the parsing state is closed on success and failure
    // alike.
    adminOptsEnd(o);
    if (result != 0) return result;
    // The bits are carried over unchanged: 0x80000000 becomes a negative number in the signed
    // field.
    req.logClass = static_cast<int32_t>(mask);
    // Borrows the string's buffer, so `classes` must stay unchanged and alive until the request
    // has been sent. Null tells "no -c given" apart from a list.
    req.logClass2 = classGiven ? classes.data() : nullptr;

    if (kind == DEBUG_NBD_DEBUG || kind == DEBUG_NBD_TIMING) return debugHosts(argc, argv, &req);
    // A notice, not a refusal: the operands are ignored and the request still goes out.
    if ((kind == DEBUG_HBD_DEBUG || kind == DEBUG_HBD_TIMING) && optind < argc)
        fputs(msg(2581, "Host name does not need to be specified, set debug to the host which runs HBD\n"),
              stderr);
    if (vqb_debugReq(&req, nullptr) < 0) {
        if (kind == DEBUG_GRL_DEBUG || kind == DEBUG_GRL_TIMING)
            vqb_perror(msg(2601, "Operation denied by GRL"));
        else
            vqb_perror(msg(2582, "Operation denied by HBD"));
        return -1;
    }
    return 0;
}

namespace {

// Every blank-separated word of the -c value is "query" in any case.
bool onlyQuery(const char *value) {
    // A value without words gives false, so a blank -c is refused. "query QUERY" passes; "query
    // all" fails at its second word.
    std::string copy = value != nullptr ? value : "";
    char *cursor = copy.data();
    char *word;
    bool any = false;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        if (strcasecmp(word, "query") != 0) return false;
        any = true;
    }
    return any;
}

}  // namespace

int diagnoseCmd(int argc, char **argv, int) {
    if (optind >= argc) return -2;
    bool query = false;
    bool stop = false;
    int duration = 0;
    std::string file;
    bool haveFile = false;
    int result = 0;
    adminOpts o = adminOptsBegin(argc, argv);
    int c;
    while (result == 0 && (c = getopt(o.argc, o.argv, "+oc:f:d:")) != -1) {
        switch (c) {
            case 'c':
                if (!onlyQuery(optarg)) {
                    fputs(msg(2595, "Command denied. Diagnose category name not provided.\n"), stderr);
                    result = -1;
                }
                query = true;
                break;
            case 'd':
                // The result 2147483647 is reserved as the mark of a bad value, which is why the
                // message gives 2147483646 as the largest duration.
                duration = my_atoi(optarg, 2147483647, 0);
                if (duration == 2147483647) {
                    fprintf(stderr,
                            msg(2589,
                                "Command denied. Duration value is not valid. Specify a number between 1 and "
                                "%d.\n"),
                            2147483646);
                    result = -1;
                }
                break;
            case 'f':
                file = optarg;
                haveFile = true;
                if (!file.empty() && (file.back() == '/' || file.back() == '\\')) {
                    fputs(msg(2588, "Command denied. File name is needed after the path\n"), stderr);
                    result = -1;
                }
                break;
            case 'o':
                stop = true;
                break;
            default:
                break;  // reported by the parser, otherwise ignored
        }
    }
    adminOptsEnd(o);
    if (result != 0) return result;

    // Without -c query the operands are job identifiers. The values of -d, -f and -o go into the
    // query request alone and do not affect this branch.
    if (!query) {
        int64_t *ids = nullptr;
        int count = getSpecJobIds(argc, argv, &ids, nullptr, nullptr);
        if (count <= 0) return -2;
        diagnoseJobReq req{count, ids};
        if (vqb_diagnosejob(&req) < 0) {
            vqb_perror("vqb_diagnosejob");
            return -1;
        }
        fputs(msg(2594, "Job diagnostic turned on for job(s)\n"), stdout);
        fflush(stdout);
        return 0;
    }
    // The query form takes no operands, and stopping takes neither a duration nor a file. "-o -d
    // 0" passes, since 0 equals no duration given.
    if (optind < argc || (stop && (duration > 0 || haveFile))) return -2;
    diagnoseQueryReq req{haveFile ? strdup(file.c_str()) : nullptr, duration, stop ? DIAGNOSE_QUERY_STOP : 0};
    if (vqb_diagnoseQuery(&req) < 0) {
        vqb_perror("vqb_diagnoseQuery");
        return -1;
    }
    free(req.fileName);
    // Stop is tested first because its duration is 0 as well and would otherwise be reported as a
    // start. A start with duration 0 is announced without a time limit.
    if (stop)
        fputs(msg(2590, "Dynamic query diagnosis stopped.\n"), stdout);
    else if (duration == 0)
        fputs(msg(2592, "Dynamic query diagnosis started.\n"), stdout);
    else
        printf(msg(2591, "Dynamic query diagnosis started and will last %d minutes.\n"), duration);
    fflush(stdout);
    return 0;
}
