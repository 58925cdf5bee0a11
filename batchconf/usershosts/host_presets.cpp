/*
 * Keeps, in the single process-wide object g, deep copies of the default host and of the type and
 * model presets, along with a job limit and an exit rate. While a Host section is read,
 * readColumns and hostLines::line put values in. Later calls get copies back, so no caller ever
 * holds a pointer into the tables. Two functions, one for ptile values and one for thresholds,
 * dispatch on an action code to the helpers above them. Nothing here locks g, so calls from
 * several threads have to be serialised outside.
 */
#include "batchconf/usershosts/host_presets.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/value_check.h"
#include "batchconf/usershosts/host_record.h"

namespace {

const int E_NOMEM = 55;
// 2 to the power 31, which a float holds exactly, so a stored copy still compares equal to it.
const float kUnsetFloat = 2147483648.0f;
const float kNotSetMarker = -2.0f;   // a float the update record does not set
const float kResetMarker = -3.0f;    // a threshold the update record resets
const int kNotSetInt = -2;

// The vectors hold plain structs with raw pointers: erasing or clearing an element releases
// nothing by itself. Code that removes an entry must free its name, and its host record if it has
// one, first.
struct PresetState {
    hostInfoEnt *defaultHost = nullptr;
    // Becomes 1 when a job limit is set; setting only the exit rate leaves it at 0.
    int defSet = 0;
    int defJobLimit = INT_MAX;
    float defExitRate = kUnsetFloat;
    std::vector<ptileEnt> types;
    std::vector<ptileEnt> models;
    std::vector<thresholdEnt> thresholds;
    // The tables own their texts and records: released with the process.
    ~PresetState() {
        for (ptileEnt &e : types) free(e.name);
        for (ptileEnt &e : models) free(e.name);
        for (thresholdEnt &e : thresholds) {
            free(e.name);
            freeHostInfo(&e.host);
        }
        if (defaultHost != nullptr) {
            freeHostInfo(defaultHost);
            free(defaultHost);
        }
    }
};

PresetState g;

void logMallocSize(const char *fname, size_t size) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), fname, "malloc",
              static_cast<int>(size));
}

// freeHostInfo releases what the record points to but not the record, hence the separate free.
void forgetDefaultHost() {
    if (g.defaultHost != nullptr) {
        freeHostInfo(g.defaultHost);
        free(g.defaultHost);
        g.defaultHost = nullptr;
    }
}

// Excludes INT_MAX because readColumns passes that on for an MXJ value it has reported as invalid;
// such a line then leaves no preset.
bool validPtile(int value) { return value >= 1 && value <= INT_MAX - 1; }

// With both flags set the type table is chosen, whereas ptileCount looks at the model flag first.
// Null means neither flag was given.
std::vector<ptileEnt> *ptileTable(int flags) {
    if (flags & PTILE_HOST_TYPE) return &g.types;
    if (flags & PTILE_HOST_MODEL) return &g.models;
    return nullptr;
}

int ptileCount(int flags) {
    return static_cast<int>((flags & PTILE_HOST_MODEL) ? g.models.size() : g.types.size());
}

void clearPtiles(std::vector<ptileEnt> &table) {
    for (ptileEnt &e : table) free(e.name);
    table.clear();
}

// Appends a preset, or replaces the value of the entry of the same name, so
// that re-reading a file does not fill the table.
void addPtile(std::vector<ptileEnt> &table, size_t capacity, const char *name, int value) {
    for (ptileEnt &e : table) {
        if (strcmp(e.name, name) == 0) {
            e.value = value;
            return;
        }
    }
    // Tested after the search, so a full table still accepts a new value for a name it already
    // holds.
    if (table.size() >= capacity) {
        vq_syslog(LOG_ERR, "%s: too many presets; <%s> ignored", "handlePredefinedPtile", name);
        return;
    }
    char *copy = strdup(name);
    if (copy == nullptr) {
        logMallocSize("handlePredefinedPtile", strlen(name) + 1);
        vqberrno = E_NOMEM;
        return;
    }
    table.push_back({copy, value});
}

void clearThresholds() {
    for (thresholdEnt &e : g.thresholds) {
        free(e.name);
        freeHostInfo(&e.host);
    }
    g.thresholds.clear();
}

// Copies name and record into `out`; false (batch error 55) on failure.
bool copyThreshold(thresholdEnt *out, const char *name, const hostInfoEnt *host) {
    const char *fname = "predefinedThresholdTypeModel";
    out->name = strdup(name);
    if (out->name == nullptr) {
        logMallocSize(fname, strlen(name) + 1);
        vqberrno = E_NOMEM;
        return false;
    }
    initHostInfo(&out->host);
    if (copyHostInfo(&out->host, host) < 0) {
        logMallocSize(fname, sizeof(hostInfoEnt));
        // A failed copyHostInfo leaves the record owning nothing, so only the name has to go.
        free(out->name);
        out->name = nullptr;
        vqberrno = E_NOMEM;
        return false;
    }
    return true;
}

int addThreshold(thresholdEnt *entry) {
    // A preset of the same name is replaced, so that re-reading a file does
    // not fill the table; look-ups keep finding the newest values.
    for (size_t i = 0; i < g.thresholds.size(); i++) {
        if (strcmp(g.thresholds[i].name, entry->name) == 0) {
            thresholdEnt fresh;
            // Copied before the old preset is freed, so running out of memory leaves the old one
            // in place.
            if (!copyThreshold(&fresh, entry->name, &entry->host)) return -1;
            free(g.thresholds[i].name);
            freeHostInfo(&g.thresholds[i].host);
            // Moves the name to the end, where THRESHOLD_GET starts looking: with A, B, C stored,
            // adding A again gives B, C, A. Indices returned earlier may no longer fit.
            g.thresholds.erase(g.thresholds.begin() + static_cast<long>(i));
            g.thresholds.push_back(fresh);
            return 0;
        }
    }
    // Leaves vqberrno as it was. hostLines::line gives up only when -1 comes with batch error 55,
    // so a full table alone does not end the section.
    if (g.thresholds.size() >= THRESHOLD_PRESET_MAX) {
        vq_syslog(LOG_ERR, "%s: too many presets; <%s> ignored", "predefinedThresholdTypeModel", entry->name);
        return -1;
    }
    thresholdEnt fresh;
    if (!copyThreshold(&fresh, entry->name, &entry->host)) return -1;
    g.thresholds.push_back(fresh);
    return 0;
}

// For a known name, copies the values the update sets into the stored preset, which keeps its
// position. For an unknown name, the markers in the caller's own record are rewritten before it is
// added, so the caller sees its record changed.
void mergeThreshold(thresholdEnt *entry) {
    hostInfoEnt &u = entry->host;
    for (thresholdEnt &e : g.thresholds) {
        if (strcmp(e.name, entry->name) != 0) continue;
        hostInfoEnt &s = e.host;
        if (u.maxJobs != kNotSetInt) s.maxJobs = u.maxJobs;
        if (u.userJobLimit != kNotSetInt) s.userJobLimit = u.userJobLimit;
        if (!my_isfloateq(u.maxJobExitRate, kNotSetMarker)) s.maxJobExitRate = u.maxJobExitRate;
        // The two records may differ in length; the smaller count keeps both arrays in range. An
        // update with 3 indices against 11 stored ones touches only 0 to 2.
        int n = u.numLoadIndices < s.numLoadIndices ? u.numLoadIndices : s.numLoadIndices;
        for (int i = 0; i < n; i++) {
            if (u.loadSched != nullptr && s.loadSched != nullptr && !my_isfloateq(u.loadSched[i], kNotSetMarker) &&
                !my_isfloateq(u.loadSched[i], kResetMarker)) {
                s.loadSched[i] = u.loadSched[i];
            }
            if (u.loadStop != nullptr && s.loadStop != nullptr && !my_isfloateq(u.loadStop[i], kNotSetMarker) &&
                !my_isfloateq(u.loadStop[i], kResetMarker)) {
                s.loadStop[i] = u.loadStop[i];
            }
        }
        return;
    }
    // No stored values exist to fall back on, so the markers must become real unset values, or -2
    // would be stored as a limit.
    if (u.maxJobs == kNotSetInt) u.maxJobs = INT_MAX;
    if (u.userJobLimit == kNotSetInt) u.userJobLimit = INT_MAX;
    if (my_isfloateq(u.maxJobExitRate, kNotSetMarker)) u.maxJobExitRate = kUnsetFloat;
    for (int i = 0; i < u.numLoadIndices; i++) {
        // Handles both arrays at one index: -2.0 becomes 2147483648 and -3.0 becomes -2147483648.
        // An absent array gives a null pointer and is skipped.
        for (float *v : {u.loadSched ? &u.loadSched[i] : nullptr, u.loadStop ? &u.loadStop[i] : nullptr}) {
            if (v == nullptr) continue;
            if (my_isfloateq(*v, kNotSetMarker)) *v = kUnsetFloat;
            else if (my_isfloateq(*v, kResetMarker)) *v = -kUnsetFloat;
        }
    }
    addThreshold(entry);
}

}  // namespace

int assignHostDefaultValue(hostInfoEnt *host, int store) {
    const char *fname = "assignHostDefaultValue";
    if (store != 0) {
        if (host == nullptr) {
            forgetDefaultHost();
            return 0;
        }
        auto *copy = static_cast<hostInfoEnt *>(malloc(sizeof(hostInfoEnt)));
        if (copy == nullptr) {
            logMallocSize(fname, sizeof(hostInfoEnt));
            vqberrno = E_NOMEM;
            return -1;
        }
        initHostInfo(copy);
        if (copyHostInfo(copy, host) < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), fname, "copyHostInfo");
            // The failed copy owns nothing, so freeing the block is enough. The previous default
            // host is dropped too, unlike after a failed malloc above, which keeps it.
            free(copy);
            forgetDefaultHost();
            return -1;
        }
        forgetDefaultHost();
        g.defaultHost = copy;
        return 0;
    }
    // Not logged, since this is also the answer to a plain question: hostLines::line passes null
    // to learn whether a default host is already stored.
    if (g.defaultHost == nullptr) return -1;
    if (host == nullptr) return 0;
    // The pointers in `host` are overwritten, not freed, so it should own nothing beforehand;
    // afterwards the caller releases it with freeHostInfo.
    if (copyHostInfo(host, g.defaultHost) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), fname, "copyHostInfo");
        forgetDefaultHost();
        return -1;
    }
    return 0;
}

// Resets only the limit and the rate; the stored default host and the preset tables stay.
void initDefHost(void) {
    g.defSet = 0;
    g.defJobLimit = INT_MAX;
    g.defExitRate = kUnsetFloat;
}

int defHostIsSet(void) { return g.defSet; }

void setUJLtoDefHost(int limit) {
    g.defSet = 1;
    g.defJobLimit = limit;
}

// A "default" line without JL/U still counts as set, because readColumns passes on the unset
// limit: the result is then INT_MAX, not -1.
int getUJLfromDefHost(void) { return g.defSet == 1 ? g.defJobLimit : -1; }

void setMaxJERtoDefHost(float rate) { g.defExitRate = rate; }

float getMaxJERfromDefHost(void) { return g.defExitRate; }

int handlePredefinedPtile(ptileEnt *entry, int action, int flags) {
    switch (action) {
        case PTILE_ADD:
            if (entry != nullptr && entry->name != nullptr && validPtile(entry->value)) {
                if (flags & PTILE_HOST_TYPE) {
                    addPtile(g.types, PTILE_TYPE_MAX, entry->name, entry->value);
                } else if (flags & PTILE_HOST_MODEL) {
                    addPtile(g.models, PTILE_MODEL_MAX, entry->name, entry->value);
                }
            }
            // The same count comes back whether the entry was added, replaced or refused, so it
            // does not tell success.
            return ptileCount(flags);
        case PTILE_GET: {
            std::vector<ptileEnt> *table = ptileTable(flags);
            if (entry == nullptr || table == nullptr || table->empty()) return 0;
            auto *copy = static_cast<ptileEnt *>(calloc(table->size(), sizeof(ptileEnt)));
            if (copy == nullptr) return 0;
            for (size_t i = 0; i < table->size(); i++) {
                copy[i].value = (*table)[i].value;
                copy[i].name = strdup((*table)[i].name);
                if (copy[i].name == nullptr) {
                    // Entry i has no name yet, so only the names before it are freed.
                    for (size_t j = 0; j < i; j++) free(copy[j].name);
                    free(copy);
                    return 0;
                }
            }
            // The caller receives the array through the entry's name field.
            entry->name = reinterpret_cast<char *>(copy);
            return static_cast<int>(table->size());
        }
        case PTILE_CLEAR:
            // Two separate tests, so both flags together empty both tables.
            if (flags & PTILE_HOST_TYPE) clearPtiles(g.types);
            if (flags & PTILE_HOST_MODEL) clearPtiles(g.models);
            return ptileCount(flags);
        case PTILE_UPDATE: {
            std::vector<ptileEnt> *table = ptileTable(flags);
            if (entry == nullptr || entry->name == nullptr || table == nullptr) return ptileCount(flags);
            for (size_t i = 0; i < table->size(); i++) {
                if (strcmp((*table)[i].name, entry->name) != 0) continue;
                if (validPtile(entry->value)) {
                    (*table)[i].value = entry->value;
                } else {
                    // A value such as 0 or INT_MAX removes the preset. Stopping at the first match
                    // is enough, as addPtile keeps names unique.
                    free((*table)[i].name);
                    table->erase(table->begin() + static_cast<long>(i));
                }
                return ptileCount(flags);
            }
            // ADD checks the value again, so an unknown name with an invalid value adds nothing.
            return handlePredefinedPtile(entry, PTILE_ADD, flags);
        }
        default:
            vq_syslog(LOG_DEBUG, "%s:Bad action(%d), ignored.", "handlePredefinedPtile", action);
            return 0;
    }
}

// name1 and name2 matter only to THRESHOLD_GET; the other actions ignore them.
int predefinedThresholdTypeModel(thresholdEnt *entry, int action, const char *name1, const char *name2) {
    switch (action) {
        case THRESHOLD_ADD:
            if (entry == nullptr || entry->name == nullptr) return 0;
            return addThreshold(entry);
        case THRESHOLD_GET:
            if (entry == nullptr || g.thresholds.empty() || (name1 == nullptr && name2 == nullptr)) return -1;
            // Position decides, not the order of the arguments: if name1 matches index 0 and name2
            // index 1, the preset at 1 is returned.
            for (int i = static_cast<int>(g.thresholds.size()) - 1; i >= 0; i--) {
                const char *name = g.thresholds[static_cast<size_t>(i)].name;
                if ((name1 != nullptr && strcmp(name, name1) == 0) || (name2 != nullptr && strcmp(name, name2) == 0)) {
                    if (!copyThreshold(entry, name, &g.thresholds[static_cast<size_t>(i)].host)) return -1;
                    return i;
                }
            }
            return -1;
        case THRESHOLD_CLEAR:
            clearThresholds();
            return 0;
        case THRESHOLD_MERGE:
            // The outcome of the merge is not passed on: 0 comes back even when a new preset could
            // not be added.
            if (entry != nullptr && entry->name != nullptr) mergeThreshold(entry);
            return 0;
        case THRESHOLD_COUNT:
            return static_cast<int>(g.thresholds.size());
        default:
            vq_syslog(LOG_DEBUG, "%s:Bad action(%d), ignored.", "predefinedThresholdTypeModel", action);
            return -1;
    }
}
