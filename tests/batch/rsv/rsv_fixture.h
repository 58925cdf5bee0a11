// Shared fixture of the reservation module tests: a fixed clock, a host
// program's hook table over a small in-memory host list, and entry helpers.
// Every test executable runs under TZ=UTC (tests/support/main).
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/runtime/clock.h"
#include "batch/rsv/rsv_disabled.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_table.h"

namespace rsvtest {

// Monday 1 January 2024 00:00 UTC, and helpers for days of that month.
const time_t kJan1 = 1704067200;
inline time_t jan(int day, int hour = 0, int minute = 0) {
    return kJan1 + (day - 1) * 86400 + hour * 3600 + minute * 60;
}
// Wednesday 10 January 2024 10:00.
const time_t kWed10 = jan(10, 10);

inline time_t &clockValue() {
    static time_t t = kWed10;
    return t;
}
inline time_t fixedClock() { return clockValue(); }
inline void setClock(time_t t) {
    clockValue() = t;
    vq_setTimeSource_(fixedClock);
}

// The host program: hosts by name, and the identifier maximum.
inline std::map<std::string, RsvHostView> &hosts() {
    static std::map<std::string, RsvHostView> h;
    return h;
}
inline int &maxIds() {
    static int m = 0;
    return m;
}
inline const RsvHostView *getHost(const char *name) {
    auto it = hosts().find(name);
    return it == hosts().end() ? nullptr : &it->second;
}
// Official names: a known host's own name.
inline char *getHostName(const char *name) { return getHost(name) != nullptr ? strdup(name) : nullptr; }
// The host program's jobs by identifier.
inline std::map<int64_t, RsvJobView> &jobs() {
    static std::map<int64_t, RsvJobView> j;
    return j;
}
inline RsvJobView *getJob(int64_t id) {
    auto it = jobs().find(id);
    return it == jobs().end() ? nullptr : &it->second;
}
// The host program's table of reservation names, and how often it was asked for.
inline hashTable &nameTable() {
    static hashTable t{};
    if (t.slotPtr == nullptr) h_initTab_(&t, 37);
    return t;
}
inline int &nameTableCalls() {
    static int n = 0;
    return n;
}
inline hashTable *getNameTable() {
    nameTableCalls()++;
    return &nameTable();
}
inline int getMaxRsvIds() { return maxIds(); }

inline void *callocHook(int count, int size, const char *) {
    return calloc(count ? count : 1, size ? size : 1);
}
inline char *dupHook(const char *text) { return strdup(text ? text : ""); }

// Installs the hooks: allocation, copies, hosts and the maximum.
inline void installHooks() {
    RsvMod mod{};
    mod.callocMem = callocHook;
    mod.dupString = dupHook;
    mod.getHost = getHost;
    mod.getMaxRsvIds = getMaxRsvIds;
    RsvMod_init(&mod);
}
// Every hook of a daemon: also jobs, official names and the name table.
inline void installDaemonHooks() {
    RsvMod mod{};
    mod.callocMem = callocHook;
    mod.dupString = dupHook;
    mod.getJob = getJob;
    mod.getHost = getHost;
    mod.getHostName = getHostName;
    mod.getNameTable = getNameTable;
    mod.getMaxRsvIds = getMaxRsvIds;
    RsvMod_init(&mod);
}

// Local time of a calendar day, by the zone's own rules.
inline time_t localTime(int y, int m, int d, int hour = 0, int minute = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return mktime(&t);
}

inline tmDay day(int y, int m, int d) {
    tmDay t{};
    t.year = y;
    t.month = m - 1;
    t.mday = d;
    struct tm x {};
    x.tm_year = y - 1900;
    x.tm_mon = m - 1;
    x.tm_mday = d;
    mktime(&x);
    t.wday = x.tm_wday;
    return t;
}

// Appends the duration [from, to] to the entry's disabled list.
inline void disable(RsvEnt *ent, tmDay from, tmDay to) {
    if (ent->disabledDurations == nullptr) ent->disabledDurations = listCreate("disabled durations");
    auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
    dd->start = from;
    dd->end = to;
    listInsertEntryAtBack(ent->disabledDurations, dd);
}

// A new entry with identifier `id` holding `slots` on each named host.
inline RsvEnt *entry(const char *id, int options, const char *window,
                     std::initializer_list<const char *> onHosts, int slots, const char *name = "alice") {
    RsvEnt *ent = RsvEnt_new(options, name, window);
    ent->rsvId = strdup(id);
    ent->numAlloc = static_cast<int32_t>(onHosts.size());
    ent->alloc = ResAlloc_new(ent->numAlloc);
    int i = 0;
    for (const char *h : onHosts) {
        ent->alloc[i].hostName = strdup(h);
        ent->alloc[i].numSlots = slots;
        i++;
    }
    return ent;
}

inline void freeEntry(void *e) {
    RsvEnt_destroy(static_cast<RsvEnt *>(e));
    free(e);
}
inline void freePlannerList(void *l) {
    listDestroy(static_cast<namedList *>(l), [](void *p) { ResPlanner_free(static_cast<ResPlanner *>(p)); });
}
// Releases a table with its entries and planners (the module itself never
// drops a whole table).
inline void freeTable(RsvTimeTbl *tbl) {
    h_freeTab_(&tbl->rsvTab, freeEntry);
    h_freeTab_(&tbl->plannerTab, freePlannerList);
    h_freeRefTab_(&tbl->plannerIdx);
    free(tbl->stateFile);
    free(tbl->idFile);
    free(tbl);
}

}  // namespace rsvtest
