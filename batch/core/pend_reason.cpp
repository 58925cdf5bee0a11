// Pending and suspending reason texts; see batch/core/pend_reason.h.
#include "batch/core/pend_reason.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/cleanup_registry.h"

namespace {

// Packed reason numbers are turned into readable lines, and suspension bit masks into a single
// text. A pending entry holds the code in its low 16 bits and a host number in the high 16, with
// host 0 meaning the whole job. vqb_pendreason works on a copy of the entries and sends each to
// jobLine or hostLine, which both get the wording from reasonText; hostLine also folds later
// entries with the same code into its line. vqb_suspreason tests its bits in a fixed order and
// returns the first match. Results lie in the shared gState buffers, so the next call overwrites
// them.
constexpr int kNlSet = 13;

// Shared by all routines here. Line is refilled for each reason, so its text must be used before
// the next one is built; unknown is separate so that a failed lookup does not disturb it. Susp is
// separate from result, so building a pending text leaves an earlier suspension text intact.
struct PendReasonState {
    std::vector<int> copy;  // the caller's entries, consumed as host lines join
    std::string result;
    char line[PENDREASON_LINE_LEN] = "";  // the text of one reason
    char unknown[PENDREASON_LINE_LEN] = "";
    std::string susp;
};
PendReasonState gState;

const char *msg(int num, const char *def) { return _i18n_msg_get(vq_catd, kNlSet, num, def); }

// Guards the debug messages, so their arguments are not worked out when none of these log classes
// is on.
bool debugOn() { return (logclass & (LC_SCHED | LC_EXEC | LC_TRACE)) != 0; }

// In the order of the rows of kLoadTexts: an offset from 0 to 10 picks the same load index in both
// tables, so they must change together.
const char *const kBuiltinNames[] = {"r15s", "r1m", "r15m", "ut",  "pg", "io",
                                     "ls",   "it",  "tmp",  "swp", "mem"};

// Texts of the built-in load indices for bases 2001, 2301, 2601 and 7101.
const char *const kLoadTexts[11][4] = {
    {"The 15s effective CPU queue length (r15s) is beyond threshold",
     "Queue requirements for reserving resource (r15s) not satisfied ",
     "Job requirements for reserving resource (r15s) not satisfied",
     "Job requirements for threshold of resource (r15s) not satisfied"},
    {"The 1 min effective CPU queue length (r1m) is beyond threshold",
     "Queue requirements for reserving resource (r1m) not satisfied ",
     "Job requirements for reserving resource (r1m) not satisfied",
     "Job requirements for threshold of resource (r1m) not satisfied"},
    {"The 15 min effective CPU queue length (r15m) is beyond threshold",
     "Queue requirements for reserving resource (r15m) not satisfied ",
     "Job requirements for reserving resource (r15m) not satisfied",
     "Job requirements for threshold of resource (r15m) not satisfied"},
    {"The CPU utilization (ut) is beyond threshold",
     "Queue requirements for reserving resource (ut) not satisfied ",
     "Job requirements for reserving resource (ut) not satisfied",
     "Job requirements for threshold of resource (ut) not satisfied"},
    {"The paging rate (pg) is beyond threshold",
     "Queue requirements for reserving resource (pg) not satisfied",
     "Job requirements for reserving resource (pg) not satisfied",
     "Job requirements for threshold of resource (pg) not satisfied"},
    {"The disk IO rate (io) is beyond threshold",
     "Queue requirements for reserving resource (io) not satisfied",
     "Job requirements for reserving resource (io) not satisfied",
     "Job requirements for threshold of resource (io) not satisfied"},
    {"There are too many login users (ls)", "Queue requirements for reserving resource (ls) not satisfied",
     "Job requirements for reserving resource (ls) not satisfied",
     "Job requirements for threshold of resource (ls) not satisfied"},
    {"The idle time (it) is not long enough", "Queue requirements for reserving resource (it) not satisfied",
     "Job requirements for reserving resource (it) not satisfied",
     "Job requirements for threshold of resource (it) not satisfied"},
    {"The available /tmp space (tmp) is low", "Queue requirements for reserving resource (tmp) not satisfied",
     "Job requirements for reserving resource (tmp) not satisfied",
     "Job requirements for threshold of resource (tmp) not satisfied"},
    {"The available swap space (swp) is low", "Queue requirements for reserving resource (swp) not satisfied",
     "Job requirements for reserving resource (swp) not satisfied",
     "Job requirements for threshold of resource (swp) not satisfied"},
    {"The available memory (mem) is low", "Queue requirements for reserving resource (mem) not satisfied",
     "Job requirements for reserving resource (mem) not satisfied",
     "Job requirements for threshold of resource (mem) not satisfied"},
};

// Limit texts of the limit bases, "%s" the resource name.
const char *limitFormat(int base) {
    // Null tells the callers that the base is no limit base; loadIndexReasonText then prints
    // nothing for a built-in offset and extLoadIndexReasonText nothing at all.
    switch (base) {
        case 3201:
            return "Resource (%s) limit defined on user or user group has been reached";
        case 3501:
            return "Resource (%s) limit defined on queue has been reached";
        case 3801:
            return "Resource (%s) limit defined on project has been reached";
        case 4101:
            return "Resource (%s) limit defined cluster-wide has been reached";
        case 4401:
            return "Resource (%s) limit defined on host(s) and/or host group has been reached";
        case 6400:
            return "Resource (%s) limit defined on license project has been reached";
        default:
            return nullptr;
    }
}

// Wording for indices outside the built-in eleven, with "%s" for the name taken from the load
// index log. Limit bases share their wording with the built-in resources through limitFormat.
const char *externalFormat(int base) {
    switch (base) {
        case 2001:
            return "External load index (%s) is beyond threshold";
        case 2301:
            return "Queue requirements for reserving resource (%s) not satisfied";
        case 2601:
            return "Job's requirements for reserving resource (%s) not satisfied";
        case 6000:
            return "Resource (%s) reserved for SLA guarantees, or not enough resources available";
        case 7101:
            return "Job requirements for threshold of resource (%s) not satisfied";
        default:
            return limitFormat(base);
    }
}

// The column of kLoadTexts for a base, or -1 when the base has no texts there.
int loadColumn(int base) {
    switch (base) {
        case 2001:
            return 0;
        case 2301:
            return 1;
        case 2601:
            return 2;
        case 7101:
            return 3;
        default:
            return -1;
    }
}

// Which kind of text a code gives on a line.
enum class Src { LoadIndex, JobsLimit, Custom, Table };
// Base and offset have a meaning only for Src::LoadIndex; the other kinds carry 0 and work from
// the code itself.
struct Rule {
    Src src;
    int base;
    int offset;
};

// Maps a code to the family that words it. Families share one base number, so several code ranges
// can lead to the same texts, and the offset tells which resource is meant.
Rule ruleOf(int c, bool hostLine) {
    struct Range {
        // The offset is the code minus shift. A base range such as 2001..2300 gives offsets
        // 0..299, and its second range 10001..11000 goes on at 300: code 10006 gives 10006 - 9701
        // = 305 with base 2001.
        int lo, hi, base, shift;
        bool tableOnHost;
    };
    static const Range ranges[] = {
        {2001, 2300, 2001, 2001, false},    {2301, 2600, 2301, 2301, false},
        {2601, 2900, 2601, 2601, false},    {3201, 3500, 3201, 3201, false},
        {3501, 3800, 3501, 3501, false},    {3801, 4100, 3801, 3801, false},
        {4101, 4400, 4101, 4101, false},    {4401, 4700, 4401, 4401, false},
        {4801, 4899, 4401, 4401, true},     {6000, 6299, 6000, 6000, true},
        {6400, 6699, 6400, 6400, true},     {10001, 11000, 2001, 9701, false},
        {12001, 13000, 2601, 11701, false}, {13001, 14000, 3201, 12701, false},
        {14001, 15000, 3501, 13701, false}, {15001, 16000, 3801, 14701, false},
        {16001, 17000, 4101, 15701, false}, {17001, 18000, 4401, 16701, false},
        {18001, 19000, 6000, 17701, false}, {19001, 20000, 6400, 18701, false},
        {7101, 7400, 7101, 7101, false},    {9001, 10000, 7101, 8701, false},
    };
    if (c >= 4701 && c <= 4706) return {Src::JobsLimit, 0, 0};
    if (c >= 20001 && c <= 25000) return {Src::Custom, 0, 0};
    for (const Range &r : ranges) {
        if (c < r.lo || c > r.hi) continue;
        // These ranges are worded by offset on a job line only; on a host line their text comes
        // from the reason table.
        if (hostLine && r.tableOnHost) return {Src::Table, 0, 0};
        return {Src::LoadIndex, r.base, c - r.shift};
    }
    // Codes outside the ranges also go to the table, where an unlisted one ends in the "unknown"
    // text.
    return {Src::Table, 0, 0};
}

// The text of code c; *fromTable tells whether it came from the table.
const char *reasonText(int c, bool hostLine, loadIndexLog *ld, bool *fromTable) {
    // Cleared first because the load index, limit and custom texts are all built in this buffer.
    // The returned pointer may lead here, into the table or to the unknown buffer, so callers copy
    // the text before the next reason.
    gState.line[0] = '\0';
    *fromTable = false;
    Rule r = ruleOf(c, hostLine);
    const char *text = gState.line;
    switch (r.src) {
        case Src::LoadIndex:
            loadIndexReasonText(r.offset, r.base, &text, ld);
            break;
        case Src::JobsLimit:
            jobsLimitReasonText(c, &text);
            break;
        case Src::Custom:
            // The two calls differ only in the catalogue number; the code itself is printed into
            // the text.
            snprintf(gState.line, sizeof gState.line,
                     hostLine ? msg(541, "Customized pending reason number %d")
                              : msg(540, "Customized pending reason number %d"),
                     c);
            break;
        case Src::Table:
            *fromTable = true;
            text = lookupReasonText(pendReasonTable, nullptr, c);
            break;
    }
    return text;
}

// The name of host h of the local list, or its number when it lies outside.
std::string localHost(const jobInfoHead *head, int h) {
    // Host numbers count from 1 while the array starts at 0. With 3 hosts, number 3 reads
    // hostNames[2] and number 7 is printed as "7".
    if (h >= 1 && h <= head->numHosts && head->hostNames[h - 1] != nullptr) return head->hostNames[h - 1];
    return std::to_string(h);
}

// Writes one line for the entry at i and for all later entries with the same code. The caller must
// pass a non-zero code, and the head it chose has already been checked for the arrays used here.
void hostLine(int i, loadIndexLog *ld, const jobInfoHead *head, int cluster) {
    std::vector<int> &e = gState.copy;
    const int code = e[i] & 0xffff;
    // The mask removes the sign bits that the shift brings in for host numbers of 32768 and above.
    // Entry 198609 is 3 * 65536 + 2001, so host 3 with code 2001.
    const int h = (e[i] >> 16) & 0xffff;
    const bool local = head != nullptr && cluster < 0;
    const bool remote = head != nullptr && cluster >= 0;
    const int remoteCount = remote ? head->listSizes[cluster] : 0;
    std::string hosts;
    int nHosts = 1, nRemote = 0;
    // Adds the name for a number within the remote cluster's list; a number outside it is only
    // counted and reported as a total at the end of the line.
    auto addRemote = [&](int hn) {
        if (hn > remoteCount || hn < 1) {
            nRemote++;
            return;
        }
        const char *name = head->listEntries[cluster][hn - 1];
        if (!hosts.empty()) hosts += ", ";
        hosts += name != nullptr ? name : "";
    };
    if (local) hosts = localHost(head, h);
    if (remote) addRemote(h);
    if (debugOn())
        vq_syslog(LOG_DEBUG2, "%s: hostId=%d, reason=%d reasonTb[%d]=%d", "vqb_pendreason", h, code, i, e[i]);
    // Hosts are added in the order of the entries, not sorted. Earlier entries need no look, since
    // one with this code would already have consumed the entry at i.
    for (size_t j = static_cast<size_t>(i) + 1; j < e.size(); j++) {
        if (e[j] == 0 || (e[j] & 0xffff) != code) continue;
        const int hj = (e[j] >> 16) & 0xffff;
        if (debugOn())
            vq_syslog(LOG_DEBUG2, "%s: j=%d, hostIdJ=%d", "vqb_pendreason", static_cast<int>(j), hj);
        // Marks the entry as used, so the main loop skips it; without this each further host would
        // get a line of its own again.
        e[j] = 0;
        nHosts++;
        if (local) (hosts += ", ") += localHost(head, hj);
        if (remote) addRemote(hj);
    }
    // With a remote list of 5 hosts and the numbers 2, 7 and 9 the line ends in the name of host 2
    // followed by ", 2 remoteHost".
    if (remote && nRemote > 0)
        hosts = hosts.empty() ? std::to_string(nRemote) + " remoteHost"
                              : hosts + ", " + std::to_string(nRemote) + " remoteHost";
    bool fromTable = false;
    std::string text = reasonText(code, true, ld, &fromTable);
    // The limit bases leave the text empty for the offsets 1 to 7, which have no wording; the line
    // then names the bare code.
    if (text.empty()) {
        char buf[PENDREASON_LINE_LEN];
        snprintf(buf, sizeof buf, msg(542, "Unknown suspending reason code <%d>"), code);
        text = buf;
    }
    std::string &out = gState.result;
    // With a host list the hosts are named; without one only their number is known.
    if (local || remote) {
        out += " " + text + ": " + hosts + ";\n";
    } else if (nHosts == 1) {
        out += " " + text + ": 1 host;\n";
    } else {
        out += " " + text + ": " + std::to_string(nHosts) + " hosts;\n";
    }
}

// A line for the whole job, without hosts. Entries are not folded here, so a code given twice
// prints twice.
void jobLine(int code, loadIndexLog *ld) {
    bool fromTable = false;
    const char *text = reasonText(code, false, ld, &fromTable);
    // Only table texts get the leading blank; the others start at the beginning of the line.
    if (fromTable) gState.result += " ";
    gState.result += text;
    gState.result += ";\n";
}

// The index must lie in 0..10, which the caller checks. The "%s" at the front takes the caller's
// prefix.
const char *hostLoadText(int idx) {
    static const char *const texts[11] = {"%s 15-second CPU run queue length (r15s)\n",
                                          "%s 1-minute CPU run queue length (r1m)\n",
                                          "%s 15-minute CPU run queue length (r15m)\n",
                                          "%s 1-minute CPU utilization (ut)\n",
                                          "%s Paging rate (pg)\n",
                                          "%s Disk IO rate (io)\n",
                                          "%s Number of login sessions (ls)\n",
                                          "%s Idle time (it)\n",
                                          "%s Available /tmp space (tmp)\n",
                                          "%s Available swap space (swp)\n",
                                          "%s Available memory (mem)\n"};
    // Catalogue numbers by load index. They do not rise evenly, for example 519 for pg and 518 for
    // io, so they must be kept in step with texts by position.
    static const int nums[11] = {514, 515, 516, 517, 519, 518, 524, 520, 523, 522, 521};
    return msg(nums[idx], texts[idx]);
}

// Fills a format that holds a single "%s". The buffer has twice the line length to leave room for
// both the prefix and the text; anything longer is cut.
std::string formatted(const char *fmt, const char *arg) {
    char buf[PENDREASON_LINE_LEN * 2];
    snprintf(buf, sizeof buf, fmt, arg);
    return buf;
}

}  // namespace

const char *lookupReasonText(const pendReasonRow *table, const int *catNums, int code) {
    // The table ends at the row with a null text, and the first row with the code wins. A null
    // table goes straight to the unknown text. With catNums, which runs parallel to the rows, the
    // text is looked up in the catalogue.
    for (int i = 0; table != nullptr && table[i].text != nullptr; i++)
        if (table[i].code == code) return catNums != nullptr ? msg(catNums[i], table[i].text) : table[i].text;
    snprintf(gState.unknown, sizeof gState.unknown, msg(764, "Unknown pending reason code <%d>"), code);
    return gState.unknown;
}

// The buffer must hold PENDREASON_LINE_LEN characters, since that is the size given to snprintf
// whatever the caller passes.
void extLoadIndexReasonText(char *buf, int index, int base, loadIndexLog *ld) {
    buf[0] = '\0';
    // Without a name for the index one general text is used, whatever the base is.
    if (ld == nullptr || ld->name == nullptr || index < 0 || index >= ld->nIdx) {
        snprintf(buf, PENDREASON_LINE_LEN, "%s", "External load index is beyond threshold");
        return;
    }
    // An unknown base leaves the buffer empty.
    const char *fmt = externalFormat(base);
    if (fmt != nullptr)
        snprintf(buf, PENDREASON_LINE_LEN, fmt, ld->name[index] != nullptr ? ld->name[index] : "");
}

// The offset decides the wording: 0 to 10 are built-in resources, 300 to 304 JOBS limits, 400 to
// 403 FWD_SLOTS limits, and everything else is an external index. Code 4803 on a job line arrives
// as offset 402 and gives the FWD_SLOTS text for the project. The result points into the shared
// line buffer.
void loadIndexReasonText(int offset, int base, const char **text, loadIndexLog *ld) {
    static const char *const jobsTexts[5] = {"JOBS limit defined for the user or user group has been reached",
                                             "JOBS limit defined for the queue has been reached",
                                             "JOBS limit defined for the project has been reached",
                                             "JOBS limit defined cluster-wide has been reached",
                                             "JOBS limit defined on host or host group has been reached"};
    static const char *const fwdTexts[4] = {
        "FWD_SLOTS limit defined for the queue has been reached",
        "FWD_SLOTS limit defined for the user or user group has been reached",
        "FWD_SLOTS limit defined for the project has been reached",
        "FWD_SLOTS limit defined for remote cluster has been reached"};
    char *line = gState.line;
    line[0] = '\0';
    *text = line;
    if (offset >= 0 && offset <= 10) {
        const int col = loadColumn(base);
        const char *limit = limitFormat(base);
        if (col >= 0) {
            snprintf(line, PENDREASON_LINE_LEN, "%s", kLoadTexts[offset][col]);
        } else if (limit != nullptr && (offset == 0 || offset >= 8)) {
            snprintf(line, PENDREASON_LINE_LEN, limit, offset == 0 ? "slot" : kBuiltinNames[offset]);
        }
    } else if (offset >= 300 && offset <= 304) {
        snprintf(line, PENDREASON_LINE_LEN, "%s", jobsTexts[offset - 300]);
    } else if (offset >= 400 && offset <= 403) {
        snprintf(line, PENDREASON_LINE_LEN, "%s", fwdTexts[offset - 400]);
    } else {
        extLoadIndexReasonText(line, offset, base, ld);
    }
}

void jobsLimitReasonText(int code, const char **text) {
    static const char *const texts[6] = {"JOBS limit defined for the user or user group has been reached",
                                         "JOBS limit defined for the queue has been reached",
                                         "JOBS limit defined for the project has been reached",
                                         "JOBS limit defined cluster-wide has been reached",
                                         "JOBS limit defined on host or host group has been reached",
                                         "JOBS limit defined for the license project has been reached"};
    gState.line[0] = '\0';
    // A code outside the range leaves the text empty; 4703 picks texts[2], the project limit.
    if (code >= 4701 && code <= 4706) snprintf(gState.line, sizeof gState.line, "%s", texts[code - 4701]);
    *text = gState.line;
}

char *vqb_pendreason(int numReasons, int *reasons, jobInfoHead *jobHead, loadIndexLog *loadIndices,
                     int clusterIndex) {
    if (debugOn()) vq_syslog(LOG_DEBUG1, "%s: numReasons=%d", "vqb_pendreason", numReasons);
    // Cleared before the arguments are checked, so a bad call returns an empty text and neither
    // null nor the previous result.
    gState.result.clear();
    if (numReasons <= 0 || reasons == nullptr) {
        vqberrno = 35;
        return gState.result.data();
    }
    register4cleanup(free4pendreason, "vqb_pendreason");
    // A copy, because hostLine sets used entries to 0 and the caller's array must stay as it is.
    gState.copy.assign(reasons, reasons + numReasons);
    // The host list in use: the local one, a remote cluster's, or none.
    jobInfoHead *head = nullptr;
    // Head and cluster are set only when the list they lead to can be used: a negative
    // clusterIndex asks for the local hosts, 0 or more for a remote cluster's. If a check fails
    // both stay unset and host lines give just a number of hosts.
    int cluster = -1;
    if (jobHead != nullptr && clusterIndex < 0 && jobHead->numHosts > 0 && jobHead->hostNames != nullptr) {
        head = jobHead;
    } else if (jobHead != nullptr && clusterIndex >= 0 && clusterIndex < jobHead->numNamedLists &&
               jobHead->listSizes != nullptr && jobHead->listEntries != nullptr &&
               jobHead->listSizes[clusterIndex] > 0 && jobHead->listEntries[clusterIndex] != nullptr) {
        head = jobHead;
        cluster = clusterIndex;
    }
    for (size_t i = 0; i < gState.copy.size(); i++) {
        const int e = gState.copy[i];
        const int code = e & 0xffff;
        // Skips the entries that hostLine has already folded into an earlier line, those without a
        // code, and code 1014, which prints nothing.
        if (e == 0 || code == 0 || code == 1014) continue;
        if (((e >> 16) & 0xffff) == 0) {
            jobLine(code, loadIndices);
        } else {
            hostLine(static_cast<int>(i), loadIndices, head, cluster);
        }
    }
    return gState.result.data();
}

// Several bits may be set at once but one text is returned, so the order of the tests is the order
// of precedence. Moving a test changes which reason a user sees.
char *vqb_suspreason(int reasons, int subreasons, loadIndexLog *loadIndices) {
    std::string &out = gState.susp;
    out.clear();
    if (debugOn())
        vq_syslog(LOG_DEBUG1, "%s: reasons=%x, subreasons=%d", "vqb_suspreason",
                  static_cast<unsigned>(reasons), subreasons);
    struct Bit {
        int bit, num;
        const char *text;
    };
    // Searched from the top: reasons 0x4002 reports the suspension by the user, since 0x2 stands
    // before 0x4000.
    static const Bit first[] = {
        {0x400000, 535, "The job was preempted by the Seat Broker;\n"},
        {0x2, 500, " Job was suspended by user;\n"},
        {0x4000, 501, " Job was suspended by an administrator or root;\n"},
        {0x8, 502, " The run windows of the queue are closed;\n"},
    };
    for (const Bit &b : first)
        if (reasons & b.bit) return (out = msg(b.num, b.text)).data();
    // With one of the two reservation bits set this text is passed over, so that the more exact
    // reservation texts further down can be reached.
    if ((reasons & 0x80) && !(reasons & 0x100000) && !(reasons & 0x1000000))
        return (out = msg(503, " Job was preempted by a higher priority job;\n")).data();
    // Again searched in order, so the position in the table counts and not the value of the bit.
    static const Bit second[] = {
        {0x100, 504, " Job limit of the host/user has been reached;\n"},
        {0x10, 505, " The system needs to re-allocate CPU by job priority;\n"},
        {0x20, 506, " The execution host is locked by VQD administrator now;\n"},
        {0x80000, 531, " The execution host is locked by master KIO now;\n"},
        {0x1, 507, " Waiting for rescheduling after being resumed by the administrator or the user;\n"},
        {0x200, 508, " STOP_COND is true with current host load;\n"},
        {0x400, 509, " RESUME_COND is false with current host load;\n"},
    };
    for (const Bit &b : second)
        if (reasons & b.bit) return (out = msg(b.num, b.text)).data();
    // When 0x200000 is set as well, the subreason holds a pending entry that says more, and the
    // test for that bit below words it.
    if ((reasons & 0x8000) && !(reasons & 0x200000))
        return (out = msg(510, " Job's requirements for resource reservation not satisfied;\n")).data();
    if (reasons & 0x800)
        return (out = msg(511, " Job was suspended due to paging rate (pg) and the host is not idle yet\n"))
            .data();
    if (reasons & 0x2000)
        return (out = msg(512, " Load information on execution host(s) is unavailable\n")).data();
    // The subreason is a load index here. Value 4 fills the paging rate text with the prefix;
    // values outside 0..10 are external indices and are worded as base 2001, beyond threshold.
    if (reasons & 0x40) {
        const char *prefix = msg(513, " Host load exceeded threshold: ");
        if (subreasons >= 0 && subreasons <= 10)
            return (out = formatted(hostLoadText(subreasons), prefix)).data();
        // A local buffer of the full line length, as extLoadIndexReasonText requires.
        char ext[PENDREASON_LINE_LEN];
        extLoadIndexReasonText(ext, subreasons, 2001, loadIndices);
        return (out = std::string(prefix) + "  " + ext + "\n").data();
    }
    // The subreason is a bit mask of limits, again with the first match in table order: 0x28
    // reports THREADLIMIT, because 0x20 is listed before 0x8.
    if (reasons & 0x20000) {
        static const Bit limits[] = {
            {0x1, 525, " RUNLIMIT was reached;\n"},     {0x2, 526, " DEADLINE was reached;\n"},
            {0x4, 527, " PROCESSLIMIT was reached;\n"}, {0x20, 534, " THREADLIMIT was reached;\n"},
            {0x8, 529, " CPULIMIT was reached;\n"},     {0x10, 530, " MEMLIMIT was reached;\n"},
            {0x40, 536, " SWAPLIMIT was reached;\n"},
        };
        for (const Bit &b : limits)
            if (subreasons & b.bit) return (out = msg(b.num, b.text)).data();
        // No known limit bit is set; out was cleared at the start, so the text is empty.
        return out.data();
    }
    if (reasons & 0x100000)
        return (out = msg(532, " Job was suspended to yield slots to an advance reservation\n")).data();
    if (reasons & 0x200000) {
        // The subreason is a packed entry like those of vqb_pendreason. The text returned lies in
        // that routine's buffer and not in susp, so the next vqb_pendreason call replaces it. No
        // job head is passed, so an entry with a host prints "1 host".
        int entry = subreasons;
        return vqb_pendreason(1, &entry, nullptr, loadIndices, 0);
    }
    if (reasons & 0x800000) {
        static const char *const gates[15] = {
            " Cray X1 job 'posted', account ID does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', attribute does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', blocked by one or more gates;\n",
            " Cray X1 job 'posted', application is in the process of being restarted and it is under the "
            "control of CPR;\n",
            " Cray X1 job 'posted', depth does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', GID does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', no GASID is available;\n",
            " Cray X1 job 'posted', hard label does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', limit exceeded in regions or domains;\n",
            " Cray X1 job 'posted', memory size does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', soft label does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', size gate (width times depth larger than gate allows);\n",
            " Cray X1 job 'posted', time limit does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', UID does not match those allowed by the gate;\n",
            " Cray X1 job 'posted', width does not match those allowed by the gate;\n"};
        // Bit i goes with message 1036 + i and the lowest set bit wins: subreasons 0x6 stops at i
        // = 1 and gives message 1037. With none of the 15 bits set the text for an unknown reason
        // follows.
        for (int i = 0; i < 15; i++)
            if (subreasons & (1 << i)) return (out = msg(1036 + i, gates[i])).data();
        return (out = msg(1051, " Cray X1 job 'posted', unknown reason;\n")).data();
    }
    if (reasons & 0x1000000)
        return (out = msg(1080, " Job was suspended when its advance reservation expired or was deleted;\n"))
            .data();
    // Reached when no test above matched; the whole mask is printed as a decimal number.
    char buf[PENDREASON_LINE_LEN];
    snprintf(buf, sizeof buf, msg(528, " Unknown pending reason code: %d\n"), reasons);
    return (out = buf).data();
}

// The handler that vqb_pendreason registers. Swapping with empty temporaries gives the memory
// back, which clear() need not do. A text returned by vqb_pendreason is invalid afterwards, while
// the suspension text is left alone.
int free4pendreason(void) {
    std::vector<int>().swap(gState.copy);
    std::string().swap(gState.result);
    return 0;
}
