/*
 * Turns query results into the text of the reservation and policy lists on standard output. Both
 * list forms give a reservation one row with its summed counts and first host, then one row for
 * each further host. The short form prints at fixed widths and cuts long values, while the wide
 * form walks the entries twice, first to measure and then to print, so the width sums of the two
 * passes must agree. Time windows of both forms come from formatTimeWindow, whose result lives in
 * the shared g_window until the next call.
 */
#include "cmd/qzbook/rsv_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "cmd/support/column_print.h"

namespace {

// The titles stand over the fixed widths of the row formats in printRsvList: TYPE starts at column
// 13, after 11 identifier characters and two blanks.
const char *kHeader = "RSVID        TYPE      USER       NCPUS          RSV_HOSTS     TIME_WINDOW\n";

// Job status bits of the job lists.
const int JOB_PEND = 0x01;
const int JOB_PSUSP = 0x02;
const int JOB_RUN = 0x04;
const int JOB_SSUSP = 0x08;
const int JOB_USUSP = 0x10;
const int JOB_DONE = 0x20;
const int JOB_EXIT = 0x40;

// State of an active reservation.
const int RSV_ACTIVE = 4;

std::string g_window;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

const char *typeText(int options) {
    if (options & RSV_OPT_SYSTEM) return "sys";
    if (options & RSV_OPT_GROUP) return "group";
    return "user";
}

bool isRemoteRsv(const rsvInfoEnt &e) { return e.rsvId != nullptr && strchr(e.rsvId, '@') != nullptr; }

const char *text(const char *s) { return s != nullptr ? s : ""; }

// Printed width of a number, counting a minus sign: 0 gives 1, 128 gives 3.
int digits(long long v) { return static_cast<int>(std::to_string(v).size()); }

// The host a reservation lists first, or an empty one for a reservation
// without hosts (the master always sends one; nothing is read past the array).
const hostRsvInfoEnt &hostAt(const rsvInfoEnt &e, int i) {
    static const hostRsvInfoEnt none = {const_cast<char *>(""), 0, 0, 0, 0, 0};
    return (e.rsvHosts != nullptr && i < e.numRsvHosts) ? e.rsvHosts[i] : none;
}

void totals(const rsvInfoEnt &e, long long *used, long long *reserved) {
    *used = *reserved = 0;
    for (int i = 0; i < e.numRsvHosts && e.rsvHosts != nullptr; i++) {
        *used += e.rsvHosts[i].numUsedProcs;
        *reserved += e.rsvHosts[i].numRsvProcs;
    }
}

void printJobLists(const rsvInfoEnt &e) {
    std::vector<int64_t> finished, pending, running, suspended;
    for (int j = 0; j < e.numRsvJobs && e.jobIds != nullptr && e.jobStatus != nullptr; j++) {
        int st = e.jobStatus[j];
        // The first matching test decides, so a status with several bits lands in one group:
        // pending wins over running, running over finished, finished over suspended. A status with
        // none of these bits is not listed.
        if (st & JOB_PEND) {
            pending.push_back(e.jobIds[j]);
        } else if (st & JOB_RUN) {
            running.push_back(e.jobIds[j]);
        } else if (st & (JOB_DONE | JOB_EXIT)) {
            finished.push_back(e.jobIds[j]);
        } else if (st & (JOB_PSUSP | JOB_SSUSP | JOB_USUSP)) {
            suspended.push_back(e.jobIds[j]);
        }
    }
    const struct {
        const char *title;
        const std::vector<int64_t> &ids;
    } groups[] = {{"FINISHED Jobs:", finished}, {"PEND Jobs:", pending}, {"RUN  Jobs:", running},
                  {"SUSP Jobs:", suspended}};
    for (const auto &g : groups) {
        if (g.ids.empty()) continue;
        fputs(g.title, stdout);
        for (int64_t id : g.ids) printJobId(id);
        fputs("\n", stdout);
    }
}

// Prints the lines under a long-form row. A remote reservation gets no status and no next period;
// disabled dates and the next period also need a recurring one.
void printLongDetails(const rsvInfoEnt &e) {
    bool remote = isRemoteRsv(e);
    bool recurring = (e.options & RSV_OPT_RECURRING) != 0;
    if (!remote) {
        fputs(msg(8, 5501, "Reservation Status: "), stdout);
        fputs(e.state == RSV_ACTIVE ? msg(33, 1011, "Active") : msg(33, 2611, "Inactive"), stdout);
        printf("\n");
    }
    if (e.description != nullptr && e.description[0] != '\0') {
        printf("%s: ", msg(33, 1610, "Description"));
        printf("%s\n", e.description);
    }
    // The array has no count: a null pointer ends it, so its first element is tested before the
    // title is printed.
    if (recurring && e.disabledDurations != nullptr && e.disabledDurations[0] != nullptr) {
        fputs(msg(8, 5502, "Reservation disabled for these dates:\n"), stdout);
        for (char **d = e.disabledDurations; *d != nullptr; d++) printf("\t%s\n", *d);
    }
    if (recurring && !remote && e.nextInstance != nullptr && e.nextInstance[0] != '\0') {
        fputs(msg(8, 5503, "Next Active Period:\n"), stdout);
        printf("\t%s\n", e.nextInstance);
    }
    if (e.creator != nullptr && e.creator[0] != '\0') {
        fputs(msg(8, 5504, "Creator: "), stdout);
        printf("%s", e.creator);
        printf("\n");
    }
    // A system reservation stops here; the type line, the job lists and the closing blank line
    // belong to user and group reservations.
    if (e.options & RSV_OPT_SYSTEM) return;
    fputs((e.options & RSV_OPT_OPEN) ? "Reservation Type: OPEN\n" : "Reservation Type: CLOSED\n", stdout);
    if (e.numRsvJobs > 0) printJobLists(e);
    printf("\n");
}

// The host piece of a wide row: name, ':' and the counts sized to the
// RSV_HOSTS column.
void printWideHost(const rsvInfoEnt &e, const hostRsvInfoEnt &h, int hostsWidth) {
    const char *name = text(h.host);
    int len = static_cast<int>(strlen(name));
    printf("%s:", name);
    if (isRemoteRsv(e)) {
        prtWord(1, "-", 0);
        prtWord(1, "/", 0);
        prtWord(hostsWidth - len - 4, prtValue(0, h.numRsvProcs), 0);
    } else {
        int d = digits(h.numUsedProcs);
        prtWord(d, prtValue(0, h.numUsedProcs), 0);
        prtWord(1, "/", 0);
        // The reserved count takes what is left of the column: with a width of 20, a 5-character
        // name and 2 used digits it gets 20 - 5 - 2 - 3 = 10. The measuring pass allowed for name,
        // both digit counts and 5 more, so this field is at least two wider than the reserved
        // digits.
        prtWord(hostsWidth - len - d - 3, prtValue(0, h.numRsvProcs), 0);
    }
}

}  // namespace

// A recurring window is shown as received with " *" added. A one-time window is two epoch second
// counts joined by '-', converted to local time. Parts are not zero-padded, so 9:00 to 17:30 on 5
// March of the current year gives "3/5/9/0-3/5/17/30".
const char *formatTimeWindow(const char *window, int recurring) {
    const char *w = text(window);
    if (recurring) {
        g_window = std::string(w) + " *";
        return g_window.c_str();
    }
    std::string all(w);
    size_t dash = all.find('-');
    time_t begin = static_cast<time_t>(strtoll(all.substr(0, dash).c_str(), nullptr, 10));
    time_t end = dash == std::string::npos ? 0 : static_cast<time_t>(strtoll(all.c_str() + dash + 1, nullptr, 10));
    time_t now = time(nullptr);
    struct tm b{}, e{}, n{};
    localtime_r(&begin, &b);
    localtime_r(&end, &e);
    localtime_r(&now, &n);
    char left[64], right[64];
    // The year is dropped only when begin, end and the present all fall in the same year. A window
    // from December into January shows it on both sides, as in 2031/12/31/22/0-2032/1/1/2/0.
    if (b.tm_year == e.tm_year && e.tm_year == n.tm_year) {
        snprintf(left, sizeof left, "%d/%d/%d/%d", b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min);
        snprintf(right, sizeof right, "%d/%d/%d/%d", e.tm_mon + 1, e.tm_mday, e.tm_hour, e.tm_min);
    } else {
        snprintf(left, sizeof left, "%d/%d/%d/%d/%d", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min);
        snprintf(right, sizeof right, "%d/%d/%d/%d/%d", e.tm_year + 1900, e.tm_mon + 1, e.tm_mday, e.tm_hour,
                 e.tm_min);
    }
    g_window = std::string(left) + "-" + right;
    return g_window.c_str();
}

void printJobId(int64_t jobId) {
    // The low 32 bits are the job number and the next 31 bits the array index, so 12884901989,
    // which is 3 * 2^32 + 101, prints as " 101[3]".
    int number = static_cast<int>(jobId & 0xffffffff);
    int index = static_cast<int>((jobId >> 32) & 0x7fffffff);
    // An identifier of -1 has all bits set, so its index would come out as 2147483647; this test
    // makes it print as plain " -1".
    if (jobId != -1 && index != 0) {
        printf(" %d[%d]", number, index);
    } else {
        printf(" %d", number);
    }
}

void printRsvList(int count, const rsvInfoEnt *entries, int longForm) {
    if (count == 0) {
        printf("No reservation found\n");
        return;
    }
    for (int r = 0; r < count; r++) {
        const rsvInfoEnt &e = entries[r];
        // One header serves the whole short list; the long form repeats it, since detail lines
        // separate the rows.
        if (r == 0 || longForm) printf("%s", kHeader);
        long long used, reserved;
        totals(e, &used, &reserved);
        const hostRsvInfoEnt &first = hostAt(e, 0);
        std::string window = formatTimeWindow(e.timeWindow, (e.options & RSV_OPT_RECURRING) != 0);
        bool remote = isRemoteRsv(e);
        if (remote) {
            printf("%-11.11s  %-5.5s %8.8s       -/%-5lld  %11.11s:-/%d    %-36.36s\n", text(e.rsvId),
                   typeText(e.options), text(e.name), reserved, text(first.host), first.numRsvProcs, window.c_str());
        } else {
            printf("%-11.11s  %-5.5s %8.8s   %5lld/%-5lld  %11.11s:%-d/%d    %-36.36s\n", text(e.rsvId),
                   typeText(e.options), text(e.name), used, reserved, text(first.host), first.numUsedProcs,
                   first.numRsvProcs, window.c_str());
        }
        // Further hosts end at column 54, under the first one: 11 + 2 + 5 + 1 + 8 + 3 + 5 + 1 + 5
        // + 2 + 11 = 54. The colons line up unless a count in the row above needs more than five
        // digits.
        for (int h = 1; h < e.numRsvHosts && e.rsvHosts != nullptr; h++) {
            const hostRsvInfoEnt &host = e.rsvHosts[h];
            if (remote) {
                printf("%54.54s:-/%d\n", text(host.host), host.numRsvProcs);
            } else {
                printf("%54.54s:%-d/%d\n", text(host.host), host.numUsedProcs, host.numRsvProcs);
            }
        }
        if (longForm) printLongDetails(e);
    }
}

void printRsvWide(int count, const rsvInfoEnt *entries) {
    if (count == 0) {
        printf("No reservation found\n");
        return;
    }
    // Column widths, only ever widened (they persist like the program's).
    static int wId = 5, wType = 5, wUser = 4, wCpus = 5, wHosts = 9, wWindow = 11;
    auto widen = [](int &w, long long want) {
        if (want > w) w = static_cast<int>(want);
    };
    for (int r = 0; r < count; r++) {
        const rsvInfoEnt &e = entries[r];
        widen(wId, static_cast<long long>(strlen(text(e.rsvId))));
        widen(wUser, static_cast<long long>(strlen(text(e.name))));
        long long s = 0, t = 0;
        for (int h = 0; h < e.numRsvHosts && e.rsvHosts != nullptr; h++) {
            const hostRsvInfoEnt &host = e.rsvHosts[h];
            s += host.numUsedProcs;
            t += host.numRsvProcs;
            long long len = static_cast<long long>(strlen(text(host.host)));
            if (isRemoteRsv(e)) {
                widen(wCpus, digits(t) + 4);
                widen(wHosts, len + digits(host.numRsvProcs) + 5);
            } else {
                // With counts that are not negative the running sums never shrink, so the last
                // host sets the width. Totals of 128 used and 1024 reserved ask for 3 + 4 + 4 =
                // 11, and the print pass then leaves 11 - 3 - 3 = 5 for the reserved count.
                widen(wCpus, digits(s) + digits(t) + 4);
                widen(wHosts, len + digits(host.numUsedProcs) + digits(host.numRsvProcs) + 5);
            }
        }
        widen(wWindow, static_cast<long long>(strlen(formatTimeWindow(e.timeWindow, (e.options & RSV_OPT_RECURRING) != 0))));
    }
    // The titles fit because the widths start at the title lengths; TYPE starts at 5, the length
    // of "group".
    prtWord(wId, "RSVID", 0);
    prtWord(wType, "TYPE", 0);
    prtWord(wUser, "USER", 0);
    prtWord(wCpus, "NCPUS", 0);
    prtWord(wHosts, "RSV_HOSTS", 0);
    prtWord(wWindow, "TIME_WINDOW", 0);
    printf("\n");
    for (int r = 0; r < count; r++) {
        const rsvInfoEnt &e = entries[r];
        long long used, reserved;
        totals(e, &used, &reserved);
        prtWord(wId, text(e.rsvId), 0);
        prtWord(wType, typeText(e.options), 0);
        prtWord(wUser, text(e.name), 0);
        if (isRemoteRsv(e)) {
            prtWord(1, "-", 0);
            prtWord(1, "/", 0);
            prtWord(wCpus - 4, prtValue(0, static_cast<int>(reserved)), 0);
        } else {
            int d = digits(used);
            prtWord(d, prtValue(0, static_cast<int>(used)), 0);
            prtWord(1, "/", 0);
            prtWord(wCpus - d - 3, prtValue(0, static_cast<int>(reserved)), 0);
        }
        printWideHost(e, hostAt(e, 0), wHosts);
        prtWord(wWindow, formatTimeWindow(e.timeWindow, (e.options & RSV_OPT_RECURRING) != 0), 0);
        printf("\n");
        for (int h = 1; h < e.numRsvHosts && e.rsvHosts != nullptr; h++) {
            // Empty fields move a further host under the RSV_HOSTS column. Its row ends there,
            // without a window.
            prtWord(wId, "", 0);
            prtWord(wType, "", 0);
            prtWord(wUser, "", 0);
            prtWord(wCpus, "", 0);
            printWideHost(e, e.rsvHosts[h], wHosts);
            printf("\n");
        }
    }
}

void printRsvPolicies(int count, const rsvPolicyInfoEnt *policies) {
    if (count == 0) {
        printf("No reservation policy configured\n");
        return;
    }
    for (int i = 0; i < count; i++) {
        printf("Policy Name: %s\n", text(policies[i].name));
        printf("Users: %s\n", text(policies[i].users));
        printf("Hosts: %s\n", text(policies[i].hosts));
        printf("Time Window: %s\n\n", text(policies[i].timeWindow));
    }
}
