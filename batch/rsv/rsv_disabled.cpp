#include "batch/rsv/rsv_disabled.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/runtime/clock.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_instance.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"

namespace {

const int E_BAD_ARG = 35;
const int E_INTERNAL = 52;
const int E_NOMEM = 55;
const int E_BAD_DISABLE = 320;
const int E_DISABLED = 325;
const int E_PAST = 334;

void entering(const char *name) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: Entering...", name);
}

int fail(int err) {
    vqberrno = err;
    return -1;
}

struct tm today() {
    time_t now = vq_time_();
    struct tm t {};
    localtime_r(&now, &t);
    return t;
}

// The local calendar day of the date (month 0 to 11), normalised.
tmDay dayAt(int year, int month, int mday) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = mday;
    t.tm_isdst = 0;
    mktime(&t);
    return tmDay{t.tm_mday, t.tm_wday, t.tm_mon, t.tm_year + 1900};
}

int countColons(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == ':';
    return n;
}

// Reads one number of a day: the whole text an integer with `ok`.
bool intOf(const std::string &text, int *value) {
    if (!isint_(text.c_str())) return false;
    *value = atoi(text.c_str());
    return true;
}

void walkAllocs(RsvTimeTbl *tbl, RsvEnt *ent, RSV_SLOT_OP_T op) {
    for (int32_t i = 0; ent->alloc != nullptr && i < ent->numAlloc; i++) {
        ResPlannerList *list = RsvTimeTbl_getPlannerList(tbl, ent->alloc[i].hostName);
        if (list == nullptr) continue;
        ResPlannerList_walk(list, tbl, ent->alloc[i].hostName, ent->timeWindow, 1, op, ent->alloc[i].numSlots, 0,
                            ent);
    }
}

}  // namespace

int tmDay_isDayBefore(const tmDay *day, const tmDay *other) {
    if (day == nullptr || other == nullptr) return 0;
    tmDay before = dayAt(day->year, day->month, day->mday - 1);
    return before.mday == other->mday && before.month == other->month && before.year == other->year ? 1 : 0;
}

int Rsv_parseDisableDay(const char *text, tmDay *day, int fields, int rejectPast) {
    if (text == nullptr || day == nullptr || fields < 0 || fields > 2) return fail(E_BAD_DISABLE);
    struct tm now = today();
    std::string rest(text);
    int year = -1, month = -1, mday = 0;
    auto take = [&rest](std::string *part) {
        size_t colon = rest.find(':');
        *part = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    };
    std::string part;
    if (fields == 2) {
        take(&part);
        if (!intOf(part, &year) || year < 1900) return fail(E_BAD_DISABLE);
    }
    if (fields >= 1) {
        take(&part);
        if (!intOf(part, &month) || month <= 0) return fail(E_BAD_DISABLE);
    }
    if (!intOf(rest, &mday) || mday == 0) return fail(E_BAD_DISABLE);
    // Bounded before mktime so that no field can overflow it.
    if (mday < 0 || mday > 31 || month > 12) return fail(E_BAD_DISABLE);

    struct tm t {};
    t.tm_mday = mday;
    t.tm_mon = month > 0 ? month - 1 : now.tm_mon;
    t.tm_year = year > 0 ? year - 1900 : now.tm_year;
    t.tm_isdst = 0;
    if (mktime(&t) < 0) return fail(E_BAD_DISABLE);
    if (t.tm_mday != mday || (month > 0 && t.tm_mon != month - 1) || (year > 0 && t.tm_year != year - 1900))
        return fail(E_BAD_DISABLE);
    if (rejectPast && (t.tm_year < now.tm_year || (t.tm_year == now.tm_year && t.tm_mon < now.tm_mon) ||
                       (t.tm_year == now.tm_year && t.tm_mon == now.tm_mon && t.tm_mday < now.tm_mday)))
        return fail(E_PAST);
    *day = tmDay{t.tm_mday, t.tm_wday, t.tm_mon, t.tm_year + 1900};
    return 0;
}

RsvDisableDuration *createRsvDisableDuration(const char *text, int rejectPast) {
    entering("createRsvDisableDuration");
    if (text == nullptr) {
        vqberrno = E_BAD_ARG;
        return nullptr;
    }
    auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
    if (dd == nullptr) {
        vqberrno = E_NOMEM;
        return nullptr;
    }
    std::string first(text), last;
    size_t dash = first.find('-');
    if (dash == std::string::npos) {
        last = first;
    } else {
        last = first.substr(dash + 1);
        first.resize(dash);
    }
    int fields = countColons(first);
    if (fields != countColons(last)) {
        free(dd);
        vqberrno = E_BAD_DISABLE;
        return nullptr;
    }
    if (Rsv_parseDisableDay(first.c_str(), &dd->start, fields, rejectPast) != 0 ||
        Rsv_parseDisableDay(last.c_str(), &dd->end, fields, rejectPast) != 0) {
        free(dd);
        return nullptr;
    }
    if (tmDay_earlierThan(&dd->end, &dd->start, 0)) {
        free(dd);
        vqberrno = E_BAD_DISABLE;
        return nullptr;
    }
    return dd;
}

RsvDisableDuration *createNextDisableDuration(const RsvEnt *ent) {
    entering("createNextDisableDuration");
    if (ent == nullptr || !(ent->options & RSV_OPT_RECURRING) || ent->timeWindow == nullptr) {
        vqberrno = E_INTERNAL;
        return nullptr;
    }
    auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
    if (dd == nullptr) {
        vqberrno = E_NOMEM;
        return nullptr;
    }
    time_t begin = 0, end = 0;
    RsvEnt_getNextInstance(ent, 1, &begin, &end);
    tmDay_getDayFromTime(begin, &dd->start);
    if (countColons(ent->timeWindow) == 4)
        tmDay_getDayFromTime(end, &dd->end);
    else
        dd->end = dd->start;
    return dd;
}

int addDurationToDisabledList(RsvEnt *ent, RsvDisableDuration *dd) {
    if (ent == nullptr || dd == nullptr || !(ent->options & RSV_OPT_RECURRING)) return fail(E_INTERNAL);
    if (logclass & (LC_TRACE | LC_ADVRSV))
        vq_syslog(LOG_DEBUG, "%s: adding a disabled duration %d/%d/%d-%d/%d/%d to reservation %s",
                  "addDurationToDisabledList", dd->start.year, dd->start.month, dd->start.mday, dd->end.year,
                  dd->end.month, dd->end.mday, ent->rsvId ? ent->rsvId : "");
    if (ent->disabledDurations == nullptr) {
        ent->disabledDurations = listCreate("disabled durations");
        if (ent->disabledDurations == nullptr) return fail(E_NOMEM);
    }
    namedList *list = ent->disabledDurations;
    if (list->numEnts <= 0) {
        listInsertEntryAtBack(list, dd);
        return 0;
    }
    listEntry *e = list->forw;
    for (; e != list; e = e->forw) {
        auto *cur = static_cast<RsvDisableDuration *>(e);
        if (tmDay_earlierThan(&cur->start, &dd->start, 1) && tmDay_earlierThan(&dd->end, &cur->end, 1)) {
            free(dd);
            return fail(E_DISABLED);
        }
        if (tmDay_earlierThan(&dd->end, &cur->start, 0) && !tmDay_isDayBefore(&cur->start, &dd->end)) break;
    }
    // In front of the first duration it neither reaches nor touches, or at
    // the back; then it absorbs the predecessors it overlaps or touches.
    listInsertEntryBefore(list, e, dd);
    while (dd->back != list) {
        auto *prev = static_cast<RsvDisableDuration *>(dd->back);
        bool overlaps = tmDay_earlierThan(&dd->start, &prev->end, 1);
        if (!overlaps && !tmDay_isDayBefore(&dd->start, &prev->end)) break;
        if (tmDay_earlierThan(&dd->end, &prev->end, 0)) dd->end = prev->end;
        if (tmDay_earlierThan(&prev->start, &dd->start, 0)) dd->start = prev->start;
        listRemoveEntry(list, prev);
        free(prev);
    }
    return 0;
}

int RsvTimeTbl_addDurationToDisabledList(RsvTimeTbl *tbl, RsvEnt *ent, RsvDisableDuration *dd) {
    entering("RsvTimeTbl_addDurationToDisabledList");
    if (tbl == nullptr || ent == nullptr || dd == nullptr || !(ent->options & RSV_OPT_RECURRING))
        return fail(E_INTERNAL);
    walkAllocs(tbl, ent, Rsv_unbookSlot);
    int cc = addDurationToDisabledList(ent, dd);
    int err = vqberrno;
    walkAllocs(tbl, ent, Rsv_bookSlot);
    vqberrno = err;
    return cc;
}

void RsvTimeTbl_cleanDisabledDurations(RsvTimeTbl *tbl) {
    entering("RsvTimeTbl_cleanDisabledDurations");
    if (tbl == nullptr) {
        if (logclass & (LC_TRACE | LC_ADVRSV))
            vq_syslog(LOG_DEBUG, "%s: function called with NULL input", "RsvTimeTbl_cleanDisabledDurations");
        return;
    }
    struct tm now = today();
    tmDay cutoff = dayAt(now.tm_year + 1900, now.tm_mon, now.tm_mday - (now.tm_wday + 7));
    hashIter it;
    for (hashEnt *h = h_firstEnt_(&tbl->rsvTab, &it); h != nullptr; h = h_nextEnt_(&it)) {
        auto *ent = static_cast<RsvEnt *>(h->hData);
        namedList *list = ent != nullptr ? ent->disabledDurations : nullptr;
        if (list == nullptr || list->numEnts <= 0) continue;
        for (listEntry *e = list->forw; e != list;) {
            listEntry *next = e->forw;
            auto *dd = static_cast<RsvDisableDuration *>(e);
            if (tmDay_earlierThan(&dd->end, &cutoff, 0)) {
                listRemoveEntry(list, dd);
                free(dd);
            }
            e = next;
        }
        if (list->numEnts <= 0) {
            listDestroy(list, nullptr);
            ent->disabledDurations = nullptr;
        }
    }
}

int vqb_getdisableddates(const char *text, char **first, char **last, char **dates) {
    if (first == nullptr || last == nullptr || dates == nullptr) return fail(E_INTERNAL);
    *first = *last = *dates = nullptr;
    if (text == nullptr) return fail(E_BAD_ARG);
    RsvDisableDuration *dd = createRsvDisableDuration(text, 0);
    if (dd == nullptr) return -1;
    char *range = nullptr;
    setCalendarDayDuration(&dd->start, &dd->end, &range);
    int result = -1;
    if (range != nullptr) {
        std::string r(range), a, b;
        size_t dash = r.find('-');
        if (dash == std::string::npos) {
            a = b = r;
            result = 1;
        } else {
            a = r.substr(0, dash);
            b = r.substr(dash + 1);
            while (!a.empty() && a.back() == ' ') a.pop_back();
            b.erase(0, b.find_first_not_of(' ') == std::string::npos ? b.size() : b.find_first_not_of(' '));
            result = 2;
        }
        *first = strdup(a.c_str());
        *last = strdup(b.c_str());
        *dates = static_cast<char *>(calloc(512, 1));
        if (*first == nullptr || *last == nullptr || *dates == nullptr) {
            vqberrno = E_NOMEM;
            result = -1;
        } else {
            snprintf(*dates, 512, "%d:%d:%d-%d:%d:%d", dd->start.year, dd->start.month + 1, dd->start.mday,
                     dd->end.year, dd->end.month + 1, dd->end.mday);
        }
    }
    if (result < 0) {
        for (char **p : {first, last, dates}) {
            free(*p);
            *p = nullptr;
        }
    }
    free(range);
    free(dd);
    return result;
}
