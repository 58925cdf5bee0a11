#include "batch/rsv/rsv_state.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/file_replace.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "batch/core/batch_errno.h"
#include "batch/rsv/rsv_disabled.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_table.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_NOMEM = 55;
const char *const kNewByString = "RsvEnt_newByString";
// How a blank-free field of a state line is written when it is empty, so
// that the field is still there on reading. No name, identifier, window,
// host or user can be two double quotes.
const char *const kEmptyWord = "\"\"";
// The years a state line's calendar day may name.
const int32_t kYearMin = 1900;
const int32_t kYearMax = 9999;

void entering(const char *name) {
    if (logclass & (LC_ADVRSV | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering...", name);
}

// Reads the fields of a state line: blank-separated words and decimal
// numbers, each bounded.
struct Cursor {
    const char *p;

    void blanks() {
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
    }
    // A word of 1 to max characters; the word "" stands for the empty
    // text (see appendWord).
    bool word(std::string *out, size_t max) {
        blanks();
        const char *s = p;
        while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) p++;
        size_t n = static_cast<size_t>(p - s);
        if (n == 0 || n > max) return false;
        out->assign(s, n);
        if (*out == kEmptyWord) out->clear();
        return true;
    }
    // A decimal number with an optional sign within [lo, hi].
    bool number(int64_t *out, int64_t lo, int64_t hi) {
        blanks();
        const char *s = p;
        bool neg = false;
        if (*s == '+' || *s == '-') neg = *s++ == '-';
        if (!isdigit(static_cast<unsigned char>(*s))) return false;
        int64_t v = 0;
        for (; isdigit(static_cast<unsigned char>(*s)); s++) {
            if (__builtin_mul_overflow(v, int64_t{10}, &v) || __builtin_add_overflow(v, *s - '0', &v)) return false;
        }
        if (neg) v = -v;
        if (v < lo || v > hi) return false;
        p = s;
        *out = v;
        return true;
    }
    bool int32(int32_t *out) {
        int64_t v = 0;
        if (!number(&v, INT32_MIN, INT32_MAX)) return false;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool int64(int64_t *out) { return number(out, INT64_MIN + 1, INT64_MAX); }
};

void formatError(int msg, const char *rest) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, msg, "%s: the reservation string <%s> has the wrong format"),
              kNewByString, rest);
}

RsvEnt *discard(RsvEnt *ent) {
    RsvEnt_destroy(ent);
    free(ent);
    return nullptr;
}

char *replaceText(char *old, const std::string &text) {
    free(old);
    return RsvMod_dup(text.c_str());
}

// Appends a blank-free field: the empty text as kEmptyWord. False for a
// text holding white space, which would split the field or end the line.
bool appendWord(std::string *s, const char *text, size_t max) {
    if (text == nullptr || text[0] == '\0') {
        *s += kEmptyWord;
        return true;
    }
    size_t n = strnlen(text, max);
    for (size_t i = 0; i < n; i++)
        if (isspace(static_cast<unsigned char>(text[i]))) return false;
    s->append(text, n);
    return true;
}

// A calendar day as a state line may hold it.
bool dayInRange(const tmDay &d) {
    return d.mday >= 1 && d.mday <= 31 && d.wday >= 0 && d.wday <= 6 && d.month >= 0 && d.month <= 11 &&
           d.year >= kYearMin && d.year <= kYearMax;
}

void appendDay(std::string *s, const tmDay &d) {
    for (int32_t v : {d.mday, d.wday, d.month, d.year}) {
        *s += ' ';
        *s += std::to_string(v);
    }
}

// Reads the disabled durations and the active-since value of a current
// line; false (logged) on a format error.
bool readTail(Cursor *c, RsvEnt *ent) {
    int32_t count = 0;
    if (!c->int32(&count)) {
        formatError(6113, c->p);
        return false;
    }
    if (count > 0) {
        ent->disabledDurations = listCreate("disabledDurations");
        if (ent->disabledDurations == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kNewByString, "listCreate");
            return false;
        }
    }
    for (int32_t i = 0; i < count; i++) {
        const char *from = c->p;
        int32_t v[8];
        for (int32_t &x : v) {
            if (!c->int32(&x)) {
                formatError(6113, c->p);
                return false;
            }
        }
        auto *dd = static_cast<RsvDisableDuration *>(calloc(1, sizeof(RsvDisableDuration)));
        if (dd == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kNewByString, "calloc");
            return false;
        }
        dd->start = tmDay{v[0], v[1], v[2], v[3]};
        dd->end = tmDay{v[4], v[5], v[6], v[7]};
        if (!dayInRange(dd->start) || !dayInRange(dd->end)) {
            free(dd);
            formatError(6113, from);
            return false;
        }
        if (listInsertEntryAtBack(ent->disabledDurations, dd) != 0) {
            free(dd);
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kNewByString,
                      "listInsertEntryAtBack");
            return false;
        }
    }
    int64_t since = 0;
    if (!c->int64(&since)) {
        formatError(6113, c->p);
        return false;
    }
    ent->activeSince = static_cast<time_t>(since);
    return true;
}

void writeCounter(const char *name, int value, void *arg) {
    auto *out = static_cast<std::string *>(arg);
    *out += name;
    *out += ' ';
    *out += std::to_string(value);
    *out += " \n ";
}

}  // namespace

char *RsvEnt_ToString(const RsvEnt *ent) {
    entering("RsvEnt_ToString");
    if (ent == nullptr) return nullptr;
    auto text = [](const char *s) { return s != nullptr ? s : ""; };
    // Every field stays one field and the line one line: a blank-free field
    // holding white space is not written (the reservation is left out of the
    // file, as when its text cannot be made); a line end in the description
    // (refused by every request, but a line of an older file may hold a
    // carriage return) is written as a blank, so that the reservation is
    // kept whole.
    auto refuse = [ent]() -> char * {
        vq_syslog(LOG_ERR, "%s: reservation <%s> holds a text that cannot be written on one line; not saved",
                  "RsvEnt_ToString", ent->rsvId != nullptr ? ent->rsvId : "");
        return nullptr;
    };
    std::string s;
    const size_t any = static_cast<size_t>(-1);
    if (!appendWord(&s, ent->version, any)) return refuse();
    // Times are written whole, so they stay right beyond 2038.
    s += ' ' + std::to_string(static_cast<long long>(ent->creationTime));
    s += ' ' + std::to_string(ent->options);
    for (const char *field : {ent->rsvId, ent->name, ent->timeWindow}) {
        s += ' ';
        if (!appendWord(&s, field, any)) return refuse();
    }
    s += ' ' + std::to_string(ent->numAlloc);
    s += ' ' + std::to_string(ent->uid);
    for (int32_t i = 0; ent->alloc != nullptr && i < ent->numAlloc; i++) {
        s += ' ';
        if (!appendWord(&s, ent->alloc[i].hostName, any)) return refuse();
        s += ' ' + std::to_string(ent->alloc[i].numSlots);
    }
    s += ' ';
    if (!appendWord(&s, ent->creator, sizeof ent->creator)) return refuse();
    s += " \"";
    for (const char *d = text(ent->description); *d != '\0'; d++) {
        if (*d == '\n' || *d == '\r') {
            s += ' ';
            continue;
        }
        if (*d == '"') s += '"';
        s += *d;
    }
    s += '"';
    const namedList *list = ent->disabledDurations;
    int count = list != nullptr && list->numEnts > 0 ? list->numEnts : 0;
    s += ' ' + std::to_string(count);
    if (count > 0) {
        for (listEntry *e = list->forw; e != list; e = e->forw) {
            const auto *dd = static_cast<const RsvDisableDuration *>(e);
            appendDay(&s, dd->start);
            appendDay(&s, dd->end);
        }
    }
    s += ' ' + std::to_string(ent->activeSince > 0 ? static_cast<long long>(ent->activeSince) : 0LL);

    long long size = static_cast<long long>(s.size()) + 1;
    auto *out = static_cast<char *>(RsvMod_calloc(size, 1, "RsvEnt_ToString"));
    if (out == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6107, "%s: failed to allocate memory (<%d> bytes) for sbuf"),
                  "RsvEnt_ToString", static_cast<int>(size > INT_MAX ? INT_MAX : size));
        return nullptr;
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

RsvEnt *RsvEnt_newByString(const char *line) {
    entering(kNewByString);
    RsvEnt *ent = RsvEnt_new(0, "", "");
    if (ent == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kNewByString, "calloc");
        vqberrno = E_NOMEM;
        return nullptr;
    }
    if (line == nullptr) return discard(ent);

    // The head: eight fields, or seven in the oldest form (no user id).
    std::string version, rsvId, name, window;
    int64_t created = 0;
    int32_t options = 0, numAlloc = 0, uid = 0;
    Cursor c{line};
    int fields = 0;
    if (c.word(&version, RSVSTATE_VERSION_MAX) && ++fields && c.int64(&created) && ++fields &&
        c.int32(&options) && ++fields && c.word(&rsvId, RSVSTATE_NAME_MAX) && ++fields &&
        c.word(&name, RSVSTATE_NAME_MAX) && ++fields && c.word(&window, RSVSTATE_WINDOW_MAX) && ++fields &&
        c.int32(&numAlloc) && ++fields && c.int32(&uid)) {
        fields = 8;
    }
    if (fields == 7) {
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 37, 6116, "%s: the reservation string <%s> has the old format"),
                  kNewByString, line);
        uid = 0;
        // Back to just after the seventh field.
        c = Cursor{line};
        std::string skip;
        int64_t n = 0;
        c.word(&skip, RSVSTATE_VERSION_MAX);
        c.int64(&n);
        c.int64(&n);
        c.word(&skip, RSVSTATE_NAME_MAX);
        c.word(&skip, RSVSTATE_NAME_MAX);
        c.word(&skip, RSVSTATE_WINDOW_MAX);
        c.int64(&n);
    } else if (fields != 8) {
        formatError(6111, line);
        return discard(ent);
    }
    ent->creationTime = static_cast<time_t>(created);
    ent->options = options;
    ent->uid = uid;
    ent->rsvId = replaceText(ent->rsvId, rsvId);
    ent->name = replaceText(ent->name, name);
    ent->timeWindow = replaceText(ent->timeWindow, window);
    if (ent->rsvId == nullptr || ent->name == nullptr || ent->timeWindow == nullptr) return discard(ent);
    ent->duration = RsvTimeWindow_getDuration(ent->timeWindow);
    const double ver = strtod(version.c_str(), nullptr);

    // Every pair takes at least three characters of the line.
    if (numAlloc < 0 || static_cast<size_t>(numAlloc) > strlen(c.p) / 3 + 1) {
        formatError(6112, c.p);
        return discard(ent);
    }
    if (numAlloc > 0) {
        ent->alloc = ResAlloc_new(numAlloc);
        if (ent->alloc == nullptr) return discard(ent);
        ent->numAlloc = numAlloc;
    }
    const RsvMod *mod = RsvMod_get();
    for (int32_t i = 0; i < numAlloc; i++) {
        std::string host;
        int32_t slots = 0;
        if (!c.word(&host, RSVSTATE_NAME_MAX) || !c.int32(&slots)) {
            formatError(6112, c.p);
            return discard(ent);
        }
        char *official = mod->getHostName != nullptr ? mod->getHostName(host.c_str()) : nullptr;
        ent->alloc[i].hostName = official != nullptr ? official : RsvMod_dup(host.c_str());
        ent->alloc[i].numSlots = slots;
        if (ent->alloc[i].hostName == nullptr) return discard(ent);
    }

    if (ver > 5.0) {
        std::string creator;
        if (!c.word(&creator, RSVENT_CREATOR_LEN - 1)) {
            formatError(6113, c.p);
            return discard(ent);
        }
        memcpy(ent->creator, creator.c_str(), creator.size() + 1);
    }
    if (ver > 7.02) {
        std::string desc(strlen(c.p) + 1, '\0');
        int used = stripQStr(c.p, desc.data());
        if (used < 0) {
            vq_syslog(LOG_WARNING,
                      _i18n_msg_get(vq_catd, 37, 6117,
                                    "%s: missing data for reservation <%s>, initializing the reservation with the "
                                    "available data"),
                      kNewByString, ent->rsvId);
            return ent;
        }
        ent->description = RsvMod_dup(desc.c_str());
        if (ent->description == nullptr) return discard(ent);
        c.p += used;
        if (!readTail(&c, ent)) return discard(ent);
    }
    return ent;
}

void RsvTimeTbl_logStat(RsvTimeTbl *tbl) {
    entering("RsvTimeTbl_logStat");
    if (tbl == nullptr || tbl->stateFile == nullptr || tbl->stateFile[0] == '\0') return;
    auto write = [tbl](FILE *fp) {
        hashIter it;
        for (hashEnt *e = h_firstEnt_(&tbl->rsvTab, &it); e != nullptr; e = h_nextEnt_(&it)) {
            auto *ent = static_cast<RsvEnt *>(e->hData);
            if (ent == nullptr || ent->rsvId == nullptr || strchr(ent->rsvId, '@') != nullptr) continue;
            char *text = RsvEnt_ToString(ent);
            if (text == nullptr) continue;
            bool ok = fputs(text, fp) >= 0 && fputc('\n', fp) != EOF;
            free(text);
            if (!ok) return false;
        }
        return true;
    };
    if (replaceFile(tbl->stateFile, write) != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6105, "%s: failed to open %s for writing"),
                  "RsvTimeTbl_logStat", tbl->stateFile);
        return;
    }
    RsvTimeTbl_logId(tbl);
}

void RsvTimeTbl_logId(RsvTimeTbl *tbl) {
    if (tbl == nullptr) return;
    const char *path = tbl->idFile != nullptr ? tbl->idFile : "";
    if (path[0] == '\0') {
        // A state path without '.' names no identifier file.
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6114, "%s: failed to open %s for writing"), "RsvTimeTbl_logId",
                  path);
        return;
    }
    std::string records;
    int n = RsvId_forEachCounter(writeCounter, &records);
    std::string text = std::string(RSVENT_VERSION) + "\n" + std::to_string(n < 0 ? 0 : n) + "\n" + records;
    auto write = [&text](FILE *fp) { return fwrite(text.data(), 1, text.size(), fp) == text.size(); };
    if (replaceFile(tbl->idFile, write) != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6114, "%s: failed to open %s for writing"),
                  "RsvTimeTbl_logId", tbl->idFile);
    }
}

namespace {

// One line of at most `max` characters, without its line feed. 1 for a
// line, 0 at the end of the file, -1 on a read error; *tooLong is set (and
// the rest of the line passed over) for a longer line.
int readLine(FILE *fp, std::string *line, bool *tooLong, size_t max) {
    line->clear();
    *tooLong = false;
    int ch;
    bool any = false;
    while ((ch = getc(fp)) != EOF) {
        any = true;
        if (ch == '\n') return 1;
        if (line->size() < max)
            line->push_back(static_cast<char>(ch));
        else
            *tooLong = true;
    }
    if (ferror(fp)) return -1;
    return any ? 1 : 0;
}

// A stored one-time window may end in a week no planner shows: the entry
// is kept whole and booked up to the last week planners are kept for.
void warnBeyondPlanners(const RsvEnt *ent) {
    if ((ent->options & RSV_OPT_RECURRING) != 0 || !RsvTimeWindow_endsBeyondPlanners(ent->timeWindow)) return;
    vq_syslog(LOG_WARNING, "%s: reservation <%s> ends beyond the weeks planners are kept for; booked up to them",
              "RsvTimeTbl_readStat", ent->rsvId != nullptr ? ent->rsvId : "");
}

int readIdLine(FILE *fp, std::string *line, bool *tooLong) { return readLine(fp, line, tooLong, RSVIDS_LINE_MAX); }

}  // namespace

void initRsvIdTbl(const char *path) {
    RsvId_initCounters();
    if (path == nullptr || path[0] == '\0') return;
    FILE *fp = osFopenRegular_(path);
    if (fp == nullptr) {
        if (logclass & LC_RESOURCE)
            vq_syslog(LOG_DEBUG, "%s: failed to open <%s> for reading: %s", "initRsvIdTbl", path, strerror(errno));
        return;
    }
    std::string line;
    bool tooLong = false;
    int cc = readIdLine(fp, &line, &tooLong);
    if (cc > 0) cc = readIdLine(fp, &line, &tooLong);
    int records = cc > 0 ? atoi(line.c_str()) : 0;
    for (int lineNo = 3, i = 0; cc > 0 && i < records; i++, lineNo++) {
        cc = readIdLine(fp, &line, &tooLong);
        if (cc <= 0) break;
        Cursor c{line.c_str()};
        std::string name;
        int32_t value = 0;
        if (!tooLong && c.word(&name, RSVIDS_LINE_MAX) && c.int32(&value)) {
            RsvId_setCounter(name.c_str(), value);
        } else {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 37, 6115, "%s: failed to convert line %d <%s>, skip the line"),
                      "initRsvIdTbl", lineNo, line.c_str());
        }
    }
    if (cc < 0) vq_syslog(LOG_ERR, "%s: failed to read <%s>: %s", "initRsvIdTbl", path, strerror(errno));
    fclose(fp);
}

int RsvTimeTbl_readStat(RsvTimeTbl *tbl) {
    entering("RsvTimeTbl_readStat");
    if (tbl == nullptr) return -1;
    initRsvIdTbl(tbl->idFile);
    if (tbl->stateFile == nullptr || tbl->stateFile[0] == '\0') return 0;
    FILE *fp = osFopenRegular_(tbl->stateFile);
    if (fp == nullptr) {
        if (errno == ENOENT) return 0;
        vq_syslog(LOG_ERR, "%s: failed to open <%s> for reading: %s", "RsvTimeTbl_readStat", tbl->stateFile,
                  strerror(errno));
        return -1;
    }
    std::string line;
    bool tooLong = false;
    int skipped = 0, lineNo = 0, got;
    while ((got = readLine(fp, &line, &tooLong, RSVSTATE_LINE_MAX)) > 0) {
        lineNo++;
        if (line.empty()) continue;
        RsvEnt *ent = tooLong ? nullptr : RsvEnt_newByString(line.c_str());
        if (ent == nullptr) {
            vq_syslog(LOG_ERR, "%s: line %d of <%s> cannot be read; the reservation is skipped",
                      "RsvTimeTbl_readStat", lineNo, tbl->stateFile);
            skipped++;
            continue;
        }
        warnBeyondPlanners(ent);
        RsvTimeTbl_restoreEntry(tbl, ent);
        // An entry the table did not take (no allocation, or an identifier
        // already there) stays ours.
        if (RsvTimeTbl_getEntry(tbl, ent->rsvId) != ent) {
            RsvEnt_destroy(ent);
            free(ent);
        }
    }
    int cc = skipped;
    if (got < 0) {
        vq_syslog(LOG_ERR, "%s: failed to read <%s>: %s", "RsvTimeTbl_readStat", tbl->stateFile, strerror(errno));
        cc = -1;
    }
    fclose(fp);
    return cc;
}
