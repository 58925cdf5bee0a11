/*
 * Builds the weekly slot planners of reserved hosts and prints those of the chosen ones.
 * buildWeeklyPlanners must run first: it fills g_state with the host names, the table and the
 * one-time bookings, and puts host limits into the records of plannerSelection().
 * printWeeklyPlanners then walks the reserved hosts, prints each chosen one and deletes it from
 * the selection, so the names left over are those without reservations. The RsvEnt objects borrow
 * identifiers and host names from the query entries, which therefore have to stay allocated until
 * printing is done.
 */
#include "cmd/qzbook/weekly_planners.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/conf/calendar_date.h"
#include "base/runtime/named_list.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_NOMEM = 55;
const int kUnlimited = 2147483647;

// One host's share of a one-time reservation, and the packed Sundays of the
// first and last week it touches.
struct OneTimeBooking {
    // Not owned here; printDatedWeeks reads its time window again for each week. The packed
    // Sundays must sort in date order, since that function compares them with <= and <.
    const RsvEnt *ent;
    int32_t slots;
    int firstSunday, lastSunday;
};

// Recurring reservations are booked into the table (the undated planner of
// each host); one-time ones are kept per host and booked week by week as
// the weeks are printed, so that only one dated planner lives at a time
// whatever the windows.
struct PlannerState {
    hashTable reserved{};  // every host of every reservation; no data
    RsvTimeTbl *table = nullptr;
    std::map<std::string, std::vector<OneTimeBooking>> oneTime;  // by host
};

PlannerState g_state;

[[noreturn]] void outOfMemory(const char *caller, long long bytes) {
    fprintf(stderr, "%s: failed to allocate %d bytes of memory...exiting\n", caller ? caller : "",
            static_cast<int>(bytes));
    exit(255);
}

// A size of 0 becomes 1, because malloc(0) may return null and that would be taken for lack of
// memory. A caller gets a valid block or the program ends.
void *allocMem(int size, const char *caller) {
    void *p = malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (p == nullptr) outOfMemory(caller, size);
    return p;
}

void *callocMem(int count, int size, const char *caller) {
    void *p = calloc(count > 0 ? static_cast<size_t>(count) : 1, size > 0 ? static_cast<size_t>(size) : 1);
    if (p == nullptr) outOfMemory(caller, static_cast<long long>(count) * size);
    return p;
}

char *dupString(const char *text) {
    if (text == nullptr) text = "";
    char *p = strdup(text);
    if (p == nullptr) {
        fprintf(stderr, "qzbook: failed to duplicate a string of %d bytes of memory...exiting\n",
                static_cast<int>(strlen(text)));
        exit(255);
    }
    return p;
}

// Reads the next blank-ended word at *p; false when none is left.
bool nextWord(const char **p, std::string *word, bool *endedByBlank) {
    // Works on a local pointer, so *p and *word stay as they were when only blanks are left. On
    // success *p stops on the blank after the word, and the next call skips it.
    const char *s = *p;
    while (*s == ' ') s++;
    if (*s == '\0') return false;
    const char *start = s;
    while (*s != '\0' && *s != ' ') s++;
    word->assign(start, static_cast<size_t>(s - start));
    *endedByBlank = *s == ' ';
    *p = s;
    return true;
}

void printPlanner(const ResPlanner *planner, int rowsWithReservationsOnly) {
    const tmDay *w = planner->week;
    if (w[0].year != 0)
        printf("Week: %d/%d/%d - %d/%d/%d\n", w[0].month + 1, w[0].mday, w[0].year, w[1].month + 1, w[1].mday,
               w[1].year);
    else
        printf("Weekly Planner\n");
    printf("Hour:Min\tSun\tMon\tTue\tWed\tThu\tFri\tSat\n");
    printf("%s\n", std::string(70, '-').c_str());
    for (int i = 0; i < RSV_INTERVALS; i++) {
        bool any = false;
        for (int d = 0; d < RSV_DAYS; d++) any = any || planner->slots[d][i] != 0;
        if (rowsWithReservationsOnly && !any) continue;
        // Each row is ten minutes, six to the hour: i = 57 gives 57 / 6 = 9 and 57 % 6 * 10 = 30,
        // so 9:30.
        printf("%d:%02d\t\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", i / 6, i % 6 * 10, planner->slots[0][i],
               planner->slots[1][i], planner->slots[2][i], planner->slots[3][i], planner->slots[4][i],
               planner->slots[5][i], planner->slots[6][i]);
    }
    printf("\n");
}

// Prints the host's dated weeks, one planner at a time, in the order the
// weeks are first met going through its reservations in query order (the
// order in which a table would have made their planners). False when the
// host has none.
bool printDatedWeeks(const char *host, const std::vector<OneTimeBooking> &bookings, int rowsWithReservationsOnly) {
    // The vector keeps the order of first meeting and the set drops repeats. With one booking over
    // weeks 3 to 4 and a later one over weeks 2 to 3, the output order is 3, 4, 2.
    std::vector<int> weeks;
    std::unordered_set<int> seen;
    for (const OneTimeBooking &b : bookings)
        for (int s = b.firstSunday; s <= b.lastSunday; s = nextDays(s, 7))
            if (seen.insert(s).second) weeks.push_back(s);
    for (int sunday : weeks) {
        tmDay week[2];
        Rsv_getWeekOfSunday(sunday, week);
        ResPlanner *planner = ResPlanner_new(host, week);
        // Recurring reservations go into each dated week first and the one-time ones are added to
        // the same planner, so a printed week shows both.
        ResPlanner_bookRecurring(planner, g_state.table, host);
        for (const OneTimeBooking &b : bookings) {
            if (sunday < b.firstSunday || sunday > b.lastSunday) continue;
            // The window is cut to this week, as a booking over several weeks is applied once in
            // each of them. The text belongs to this loop and is freed right after use.
            char *part = RsvTimeWindow_toWeekWindow(week, b.ent->timeWindow);
            ResPlanner_applyWindow(planner, part, Rsv_bookSlot, b.slots, b.ent);
            free(part);
        }
        printPlanner(planner, rowsWithReservationsOnly);
        ResPlanner_free(planner);
    }
    return !weeks.empty();
}

}  // namespace

PlannerSelection &plannerSelection(void) {
    static PlannerSelection selection;
    return selection;
}

// Takes four blank-separated words, as in "Wed Mar 5 2031". The first is not compared with the
// date; the weekday comes from mktime. On failure the result is -1, and *day may already have been
// cleared.
int parseDisabledDate(const char *text, tmDay *day) {
    if (text == nullptr || day == nullptr) return -1;
    static const char *const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    *day = tmDay{};
    struct tm t {};
    std::string words[4];
    const char *p = text;
    for (int i = 0; i < 4; i++) {
        bool blank = false;
        if (!nextWord(&p, &words[i], &blank)) return -1;
        if (i < 3 && !blank) return -1;
    }
    for (int m = 0; m < 12; m++)
        if (words[1] == months[m]) t.tm_mon = m;
    long mday = strtol(words[2].c_str(), nullptr, 10);
    long year = strtol(words[3].c_str(), nullptr, 10);
    if (mday < -100000 || mday > 100000 || year < 1 || year > 100000) return -1;
    t.tm_mday = static_cast<int>(mday);
    t.tm_year = static_cast<int>(year) - 1900;
    t.tm_isdst = 0;
    // mktime normalizes the fields, so "Apr 31" becomes 1 May, and fills in the weekday. The test
    // turns away dates before the epoch as well as failures.
    if (mktime(&t) < 0) return -1;
    day->mday = t.tm_mday;
    day->wday = t.tm_wday;
    day->month = t.tm_mon;
    day->year = t.tm_year + 1900;
    return 0;
}

// A text without a dash is a single day, used as both start and end. Blanks around the dash are
// skipped by nextWord. The caller owns the result, and null stands for a missing or unreadable
// text or no memory.
RsvDisableDuration *newDisabledDuration(const char *text) {
    if (text == nullptr) return nullptr;
    std::string copy(text);
    size_t dash = copy.find('-');
    std::string start = dash == std::string::npos ? copy : copy.substr(0, dash);
    std::string end = dash == std::string::npos ? copy : copy.substr(dash + 1);
    auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
    if (dd == nullptr) return nullptr;
    if (parseDisabledDate(start.c_str(), &dd->start) != 0 || parseDisabledDate(end.c_str(), &dd->end) != 0) {
        free(dd);
        return nullptr;
    }
    return dd;
}

void buildWeeklyPlanners(int count, rsvInfoEnt *entries) {
    PlannerSelection &sel = plannerSelection();
    h_initTab_(&g_state.reserved, 37);
    RsvMod mod{};
    mod.allocMem = allocMem;
    mod.callocMem = callocMem;
    mod.dupString = dupString;
    RsvMod_init(&mod);
    g_state.table = RsvTimeTbl_new(nullptr);
    if (g_state.table == nullptr) outOfMemory("RsvTimeTbl_new", sizeof(RsvTimeTbl));

    for (int r = 0; r < count && entries != nullptr; r++) {
        rsvInfoEnt &info = entries[r];
        RsvEnt *ent = RsvEnt_new(info.options, info.name, info.timeWindow);
        if (ent == nullptr) outOfMemory("RsvEnt_new", sizeof(RsvEnt));
        ent->rsvId = info.rsvId;
        int numHosts = info.rsvHosts != nullptr && info.numRsvHosts > 0 ? info.numRsvHosts : 0;
        ent->numAlloc = numHosts;
        ent->alloc =
            numHosts > 0
                ? static_cast<ResAlloc *>(callocMem(numHosts, sizeof(ResAlloc), "buildWeeklyPlanners"))
                : nullptr;
        for (int h = 0; h < numHosts; h++) {
            const hostRsvInfoEnt &host = info.rsvHosts[h];
            const char *name = host.host != nullptr ? host.host : "";
            h_addEnt_(&g_state.reserved, name, nullptr);
            ent->alloc[h].hostName = const_cast<char *>(name);
            ent->alloc[h].numSlots = host.numRsvProcs;
            // With "all", each host met is entered in the selection, so printing needs the same
            // lookup in both cases. Such an entry may have no record yet, hence the null test
            // below.
            hashEnt *chosen =
                sel.allHosts ? h_addEnt_(&sel.selected, name, nullptr) : h_getEnt_(&sel.selected, name);
            // An unselected host is left only after its alloc entry is filled, because the booking
            // loop further down reads the entries of all hosts.
            if (chosen == nullptr) continue;
            auto *rec = static_cast<rsvHostRec *>(chosen->hData);
            if (rec == nullptr) {
                rec = static_cast<rsvHostRec *>(calloc(1, sizeof(rsvHostRec)));
                if (rec == nullptr) {
                    vqberrno = E_NOMEM;
                    vqb_perror("");
                    exit(255);
                }
                chosen->hData = rec;
            }
            rec->hostCpus = host.hostCpus;
            rec->hostMaxJobs = host.hostMaxJobs;
        }
        if (info.disabledDurations != nullptr && info.disabledDurations[0] != nullptr) {
            ent->disabledDurations = listCreate("disabledDurations");
            if (ent->disabledDurations == nullptr) outOfMemory("listCreate", sizeof(namedList));
            for (char **text = info.disabledDurations; *text != nullptr; text++) {
                if (RsvDisableDuration *dd = newDisabledDuration(*text))
                    listInsertEntryAtBack(ent->disabledDurations, dd);
            }
        }
        // Recurring entries go to the table alone. Kept in oneTime as well, they would be booked
        // twice in a dated week, once by ResPlanner_bookRecurring and once as bookings.
        if (ent->options & RSV_OPT_RECURRING) {
            RsvTimeTbl_restoreEntry(g_state.table, ent);
            continue;
        }
        // Entered unbooked: the table holds every reservation of the run.
        int isNew = 0;
        if (hashEnt *held = h_addEnt_(&g_state.table->rsvTab, ent->rsvId, &isNew); held != nullptr && isNew)
            held->hData = ent;
        int first = 0, last = 0;
        if (!RsvTimeWindow_getWeekRange(ent->timeWindow, &first, &last)) continue;
        for (int h = 0; h < numHosts; h++)
            g_state.oneTime[ent->alloc[h].hostName].push_back({ent, ent->alloc[h].numSlots, first, last});
    }
}

void printWeeklyPlanners(int rowsWithReservationsOnly) {
    PlannerSelection &sel = plannerSelection();
    hashIter it;
    for (hashEnt *h = h_firstEnt_(&g_state.reserved, &it); g_state.table != nullptr && h != nullptr;
         h = h_nextEnt_(&it)) {
        ResPlannerList *list = RsvTimeTbl_getPlannerList(g_state.table, h->keyname);
        hashEnt *chosen = h_getEnt_(&sel.selected, h->keyname);
        if (chosen == nullptr) continue;
        const auto *rec = static_cast<const rsvHostRec *>(chosen->hData);
        int maxJobs = rec != nullptr ? rec->hostMaxJobs : 0;
        if (maxJobs == 0)
            printf("\nHOST: %s\n", h->keyname);
        else if (maxJobs == kUnlimited)
            printf("\nHOST: %s (MXJ = INFINITE)\n", h->keyname);
        else
            printf("\nHOST: %s (MXJ = %d)\n", h->keyname, maxJobs);
        // Dated weeks already contain the recurring bookings, so the undated planner taken from
        // list->forw is printed only for a host without dated weeks.
        if (list != nullptr) {
            auto found = g_state.oneTime.find(h->keyname);
            if (found == g_state.oneTime.end() || !printDatedWeeks(h->keyname, found->second, rowsWithReservationsOnly))
                printPlanner(static_cast<const ResPlanner *>(list->forw), rowsWithReservationsOnly);
        }
        // Removed once printed, so that the selection ends up holding the hosts without
        // reservations. The loop walks another table, so the deletion does not disturb it.
        h_delEnt_(&sel.selected, chosen);
    }
    if (!h_TabEmpty_(&sel.selected)) {
        printf("\nNo reservations use hosts: ");
        for (hashEnt *h = h_firstEnt_(&sel.selected, &it); h != nullptr; h = h_nextEnt_(&it))
            printf("%s ", h->keyname);
    }
    printf("\n");
}
