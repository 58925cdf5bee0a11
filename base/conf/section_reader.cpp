#include "base/conf/section_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <pwd.h>
#include <string>
#include <strings.h>

#include "base/conf/conf_msg.h"
#include "base/conf/include_file.h"
#include "base/conf/line_reader.h"
#include "base/runtime/byte_scan.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/user_identity.h"

namespace {

// The first word of a line (a copy) and the rest after it.
struct Split {
    std::string word;
    char *rest = nullptr;
    bool has = false;
};

Split firstWord(char *line) {
    Split s;
    s.rest = line;
    char *w = getNextWord_(&s.rest);
    if (w != nullptr) {
        s.word = w;
        s.has = true;
    }
    return s;
}

bool wordIs(const Split &s, const char *word) { return s.has && strcasecmp(s.word.c_str(), word) == 0; }

// The second word of a line whose first word was split off, or "" (has false).
Split secondWord(char *rest) { return firstWord(rest); }

void confWarning() { putEnv("VQD_CONF_WARNING", "y"); }

const char *orEmpty(const char *s) { return s != nullptr ? s : ""; }

}  // namespace

char *getBeginLine(FILE *fp, int *lineNum) {
    char *line;
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr) {
        Split s = firstWord(line);
        if (wordIs(s, "begin")) return s.rest;
    }
    return nullptr;
}

char *getBeginLineWarning(FILE *fp, int *lineNum, const char *fileName) {
    char *line;
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr) {
        Split s = firstWord(line);
        if (wordIs(s, "begin")) return s.rest;
        if (s.has && s.word[0] != '#')
            vq_syslog(LOG_WARNING,
                      confMsg(23, 5501, "%s: line %d at file %s: section begin expected, ignore line."),
                      "getBeginLineWarning", *lineNum, orEmpty(fileName));
    }
    return nullptr;
}

char *getBeginLineFilterInclude(FILE *fp, int *lineNum, int *beginSeen, const char *fileName,
                                int includedFile, int *includeErr) {
    char *line;
    while ((line = getNextLineC_(fp, lineNum, 0)) != nullptr) {
        Split s = firstWord(line);
        if (wordIs(s, "#include")) {
            if (includedFile == 1) {
                vq_syslog(
                    LOG_ERR,
                    confMsg(23, 5508,
                            "%s: %s around line %d: Cannot use #include syntax in a file that is already "
                            "included in configuration. #include line ignored."),
                    "getBeginLineFilterInclude()", orEmpty(fileName), *lineNum);
            } else if (beginSeen != nullptr && *beginSeen == 1) {
                vq_syslog(
                    LOG_ERR,
                    confMsg(23, 5509,
                            "%s: %s around line %d: All configuration #include lines must come before any "
                            "sections in the configuration file. #include line ignored."),
                    "getBeginLineFilterInclude()", orEmpty(fileName), *lineNum);
            } else {
                return line;
            }
            if (includeErr != nullptr) *includeErr = 1;
            continue;
        }
        char *joined = spliceLine(line, fp, lineNum);
        s = firstWord(joined);
        if (wordIs(s, "begin")) {
            if (beginSeen != nullptr) *beginSeen = 1;
            return s.rest;
        }
    }
    return nullptr;
}

int isSectionEnd(char *line, const char *fileName, int *lineNum, const char *sectionName) {
    if (line == nullptr) return 0;
    // Most lines of a section are value lines: a first word not starting
    // "end" settles it without splitting the line.
    const char *p = line;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // "end" in any case: the C locale folds only A-Z.
    if ((p[0] | 0x20) != 'e' || (p[1] | 0x20) != 'n' || (p[2] | 0x20) != 'd') return 0;
    Split s = firstWord(line);
    if (!wordIs(s, "end")) return 0;
    Split name = secondWord(s.rest);
    const int n = lineNum != nullptr ? *lineNum : 0;
    if (!name.has) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5400,
                          "%s(%d): section %s ended without section name. Section should end with 'End %s'. "
                          "Missing section name ignored, creating %s"),
                  orEmpty(fileName), n, sectionName, sectionName, sectionName);
        confWarning();
    } else if (strcasecmp(name.word.c_str(), sectionName) != 0) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5401,
                    "%s(%d): section %s ended with wrong section name, %s. Section should end with 'End %s'. "
                    "Incorrect section name ignored, creating %s."),
            orEmpty(fileName), n, sectionName, name.word.c_str(), sectionName, sectionName);
        confWarning();
    }
    return 1;
}

namespace {

// The common End test of the two section skips; true when the line ended
// the section.
bool skipEnds(char *line, const char *fileName, int lineNum, const char *sectionName, int noName,
              int wrongName) {
    Split s = firstWord(line);
    if (!wordIs(s, "end")) return false;
    Split name = secondWord(s.rest);
    if (!name.has)
        vq_syslog(LOG_ERR, confMsg(23, noName, "%s(%d): Section ended without section name, ignored"),
                  orEmpty(fileName), lineNum);
    else if (strcasecmp(name.word.c_str(), sectionName) != 0)
        vq_syslog(LOG_ERR,
                  confMsg(23, wrongName, "%s(%d): Section %s ended with wrong section name: %s, ignored"),
                  orEmpty(fileName), lineNum, sectionName, name.word.c_str());
    return true;
}

}  // namespace

void doSkipSection(FILE *fp, int *lineNum, const char *fileName, const char *sectionName) {
    char *line;
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr)
        if (skipEnds(line, fileName, *lineNum, sectionName, 5407, 5408)) return;
    logPrematureEOF_("doSkipSection", orEmpty(fileName), *lineNum, sectionName);
}

void doSkipSection_conf(confHandle *handle, int *lineNum, const char *fileName, const char *sectionName) {
    if (handle == nullptr) return;
    char *line;
    while ((line = getNextLineC_conf(handle, lineNum, 1)) != nullptr)
        if (skipEnds(line, fileName, *lineNum, sectionName, 5419, 5420)) return;
    logPrematureEOF_("doSkipSection_conf", orEmpty(fileName), *lineNum, sectionName);
}

int checkSectionIntegrity(FILE *fp, int *lineNum, char **name) {
    if (fp == nullptr || lineNum == nullptr || name == nullptr) return 1;
    std::string open;
    bool isOpen = false;
    char *line;
    auto fail = [name](const std::string &section) {
        *name = strdup(section.c_str());
        return 0;
    };
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr) {
        Split s = firstWord(line);
        if (wordIs(s, "begin")) {
            if (isOpen) return fail(open);
            Split sec = secondWord(s.rest);
            if (sec.has) {
                open = sec.word;
                isOpen = true;
            }
        } else if (wordIs(s, "end")) {
            Split sec = secondWord(s.rest);
            if (!sec.has) continue;
            if (!isOpen) return fail(sec.word);
            if (strcasecmp(sec.word.c_str(), open.c_str()) != 0) return fail(sec.word);
            isOpen = false;
        }
    }
    if (isOpen) return fail(open);
    return 1;
}

int keyMatch(confKeyEnt *keyList, const char *line, int requireAll) {
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) k->position = -1;
    std::string copy = orEmpty(line);
    char *cursor = copy.data();
    char *word;
    for (int col = 0; (word = getNextWord_(&cursor)) != nullptr; ++col) {
        confKeyEnt *hit = nullptr;
        for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
            if (strcasecmp(k->key, word) == 0) {
                hit = k;
                break;
            }
        }
        if (hit == nullptr || hit->position != -1) return 0;
        hit->position = col;
    }
    if (requireAll)
        for (confKeyEnt *k = keyList; k->key != nullptr; ++k)
            if (k->position == -1) return 0;
    return 1;
}

char *getNextValue(char **cursor) { return getNextValueQ_(cursor, '(', ')'); }

void freekeyval(confKeyEnt *keyList) {
    if (keyList == nullptr) return;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
        free(k->val);
        k->val = nullptr;
    }
}

void freeKeyList(confKeyEnt *keyList) {
    if (keyList == nullptr) return;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
        if (k->position != -1) {
            free(k->val);
            k->val = nullptr;
        }
    }
}

namespace {

// Cuts the values of a value line, held in copy, for the title's columns,
// handing each to put(key, value) in line order (put may append to the
// copy); false when a value has no column, a parenthesis does not close or
// a column has no value.
template <typename Put>
bool cutValues(confKeyEnt *keyList, std::string &copy, Put put) {
    // The key of each of the first columns (the first key having the
    // column's position), found in one pass; further columns are looked for
    // when they come.
    constexpr int kNoted = 32;
    confKeyEnt *byColumn[kNoted] = {};
    int columns = 0;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
        if (k->position == -1) continue;
        ++columns;
        if (k->position >= 0 && k->position < kNoted && byColumn[k->position] == nullptr) byColumn[k->position] = k;
    }
    int count = 0;
    size_t at = 0;  // the cursor, as an offset: the copy may move
    for (;;) {
        char *cursor = copy.data() + at;
        char *value = getNextValueInPlace_(&cursor);
        at = static_cast<size_t>(cursor - copy.data());
        if (value == nullptr) break;
        confKeyEnt *hit = count < kNoted ? byColumn[count] : nullptr;
        for (confKeyEnt *k = keyList; hit == nullptr && count >= kNoted && k->key != nullptr; ++k)
            if (k->position == count) hit = k;
        if (hit == nullptr) return false;
        put(hit, strcmp(value, "-") == 0 ? "" : value);
        ++count;
    }
    // A value whose parentheses do not close is no value: the line fails.
    return vqerrno != 68 && count == columns;
}

}  // namespace

int mapValues(confKeyEnt *keyList, const char *line) {
    freekeyval(keyList);
    // The values are cut out of a copy of the line; the copy's room is kept
    // for the next line of the section.
    static std::string copy;
    copy.assign(orEmpty(line));
    bool ok = cutValues(keyList, copy, [](confKeyEnt *key, const char *value) { key->val = strdup(value); });
    if (ok) return 0;
    freekeyval(keyList);
    return -1;
}

namespace {

// The longest word getNextValueInPlace_ leaves in place (a longer one goes to
// getNextWord_, which refuses it past 4095 characters).
constexpr size_t kPlainWordMax = 4094;

// Room the text keeps past the line: the blank map reads the line sixteen
// bytes at a time, each read starting at or before the line's NUL.
constexpr size_t kTextPad = 16;

// The blanks of the 64 bytes of the text from `at` (at most the line's
// length `len`), bit i for byte at + i; the NUL and every byte past it count
// as blanks, so a word always ends within the line's bits.
inline __attribute__((always_inline)) uint64_t blankBits(const char *text, size_t at, size_t len) {
    const size_t left = len - at;
    uint64_t bits = byteScan::spaces16(text + at);
    if (left >= 16) bits |= uint64_t{byteScan::spaces16(text + at + 16)} << 16;
    if (left >= 32) bits |= uint64_t{byteScan::spaces16(text + at + 32)} << 32;
    if (left >= 48) bits |= uint64_t{byteScan::spaces16(text + at + 48)} << 48;
    // The line holds no NUL of its own: from its end on, everything is blank.
    if (len - at < 64) bits |= ~uint64_t{0} << (len - at);
    return bits;
}

enum plainCut { PLAIN_FAILED, PLAIN_DONE, PLAIN_NOT };

// Columns noted in a store; a key placed further is looked for when its
// column comes.
constexpr int kMappedColumns = 1024;

// Notes the columns of the key list in the store unless they are noted
// already, and sets every value NULL.
void noteColumns(confKeyEnt *keyList, confLineValues &store) {
    // In locals: the stores to the values may alias the store's members.
    bool same = store.list == keyList;
    const size_t noted = store.positions.size();
    const int *at = store.positions.data();
    size_t i = 0;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k, ++i) {
        k->val = nullptr;
        same = same && i < noted && at[i] == k->position;
    }
    if (same && i == noted) return;
    store.list = keyList;
    store.positions.clear();
    store.byColumn.clear();
    store.columns = 0;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
        store.positions.push_back(k->position);
        if (k->position == -1) continue;
        ++store.columns;
        if (k->position < 0 || k->position >= kMappedColumns) continue;
        size_t column = static_cast<size_t>(k->position);
        if (column >= store.byColumn.size()) store.byColumn.resize(column + 1, nullptr);
        if (store.byColumn[column] == nullptr) store.byColumn[column] = k;
    }
}

// The common value line, every value a plain word: the words are cut where
// they are in the text (the line of `len` bytes, its NUL and the padding),
// as getNextValueInPlace_ cuts them, and the keys pointed at them.
// PLAIN_NOT, with the text and the keys to be set again, at the first value
// in parentheses or too long to stay in place: the general cut reads such
// lines. The words are found on a map of the blanks, 64 bytes of the line
// at a time: a word starts at a byte that is no blank after one that is (or
// the line's start), and ends at the first blank after it.
plainCut cutPlainValues(confKeyEnt *keyList, confLineValues &store, bool noted, size_t len) {
    if (!noted) noteColumns(keyList, store);
    // In locals: the stores to the values may alias the store's members.
    char *text = store.text.data();
    confKeyEnt *const *byColumn = store.byColumn.data();
    const size_t mapped = store.byColumn.size();
    size_t count = 0;
    // Points the next column's key at the word [start, end); false when no
    // column is left for it.
    auto put = [&](size_t start, size_t end) {
        confKeyEnt *hit = count < mapped ? byColumn[count] : nullptr;
        if (hit == nullptr) [[unlikely]] {
            for (confKeyEnt *k = keyList; count >= kMappedColumns && k->key != nullptr; ++k) {
                if (k->position == static_cast<int>(count)) {
                    hit = k;
                    break;
                }
            }
            if (hit == nullptr) return false;
        }
        text[end] = '\0';
        // "-" is an empty value: the NUL after it.
        hit->val = end - start == 1 && text[start] == '-' ? text + end : text + start;
        ++count;
        return true;
    };
    bool failed = false;
    if (len < 64) {
        // The common short line: one map, its words each from a start to
        // the next end.
        const uint64_t blanks = blankBits(text, 0, len);
        uint64_t starts = ~blanks & ((blanks << 1) | 1);
        uint64_t ends = blanks & (~blanks << 1);
        while (starts != 0) {
            const size_t start = static_cast<unsigned>(__builtin_ctzll(starts));
            const size_t end = static_cast<unsigned>(__builtin_ctzll(ends));
            starts &= starts - 1;
            ends &= ends - 1;
            if (text[start] == '(') return PLAIN_NOT;
            if (!put(start, end)) {
                failed = true;
                break;
            }
        }
    }
    size_t start = 0;
    bool open = false;    // the word at `start` goes on past the block before
    uint64_t before = 1;  // whether the byte before the block is a blank
    for (size_t block = 0; len >= 64; block += 64) {
        const uint64_t blanks = blankBits(text, block, len);
        uint64_t starts = ~blanks & ((blanks << 1) | before);
        uint64_t ends = blanks & ((~blanks << 1) | (before ^ 1));
        before = blanks >> 63;
        if (open && ends != 0) {
            const size_t end = block + static_cast<size_t>(__builtin_ctzll(ends));
            ends &= ends - 1;
            open = false;
            if (end - start > kPlainWordMax) return PLAIN_NOT;
            if (!put(start, end)) {
                failed = true;
                break;
            }
        }
        // The other words begin in the block, each ending at the next end
        // in it unless it is the block's last and goes on.
        while (starts != 0) {
            start = block + static_cast<size_t>(__builtin_ctzll(starts));
            starts &= starts - 1;
            if (text[start] == '(') return PLAIN_NOT;
            if (ends == 0) {
                open = true;
                break;
            }
            const size_t end = block + static_cast<size_t>(__builtin_ctzll(ends));
            ends &= ends - 1;
            if (!put(start, end)) {
                failed = true;
                break;
            }
        }
        // The byte at len is a blank: no word is open past the line's block.
        if (failed || len - block < 64) break;
    }
    // As the word readers leave it after a plain word or the line's end.
    vqerrno = 0;
    if (!failed && count == static_cast<size_t>(store.columns)) return PLAIN_DONE;
    dropKeyValues_(keyList);
    return PLAIN_FAILED;
}

}  // namespace

namespace {

// Makes the text's room for a line of `len` bytes; false, vqerrno 23, when
// memory ran out.
[[gnu::noinline]] bool roomForLine(std::string &text, size_t len) {
    try {
        text.resize(len + kTextPad);
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return false;
    }
    return true;
}

// mapInto's general cut, for a line whose values are not all plain words.
[[gnu::noinline]] int mapGeneral(confKeyEnt *keyList, const char *line, confLineValues *store) {
    std::string &text = store->text;
    try {
        dropKeyValues_(keyList);
        text.assign(orEmpty(line));
        text.push_back('\0');
        size_t lineEnd = text.size();
        store->at.clear();
        bool ok = cutValues(keyList, text, [store, &text, lineEnd](confKeyEnt *key, const char *value) {
            const char *base = text.data();
            std::less<const char *> before;
            if (!before(value, base) && before(value, base + lineEnd)) {
                store->at.push_back({key, static_cast<size_t>(value - base)});
            } else {
                store->at.push_back({key, text.size()});
                text.append(value, strlen(value) + 1);
            }
        });
        if (!ok) return -1;
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return -1;
    }
    // The text moves as it grows: the values are pointed at once it is whole.
    for (const auto &[key, at] : store->at) key->val = text.data() + at;
    return 0;
}

// mapValuesInto_, with the key list's columns taken as noted in the store
// when `noted` (mapValuesAgain_).
int mapInto(confKeyEnt *keyList, const char *line, confLineValues *store, bool noted) {
    std::string &text = store->text;
    // The line with its NUL, which ends its last word, and the padding its
    // map reads; plain words stay in place, other values are added after
    // it. The text keeps the room of the longest line so far (what lies
    // past the line's NUL is read but never taken).
    const char *from = orEmpty(line);
    const size_t len = strlen(from);
    if (text.size() < len + kTextPad && !roomForLine(text, len)) return -1;
    memcpy(text.data(), from, len);
    text[len] = '\0';
    switch (cutPlainValues(keyList, *store, noted, len)) {
        case PLAIN_DONE: return 0;
        case PLAIN_FAILED: return -1;
        case PLAIN_NOT: break;
    }
    return mapGeneral(keyList, line, store);
}

}  // namespace

int mapValuesInto_(confKeyEnt *keyList, const char *line, confLineValues *store) {
    return mapInto(keyList, line, store, false);
}

int mapValuesAgain_(confKeyEnt *keyList, const char *line, confLineValues *store) {
    return mapInto(keyList, line, store, store->list == keyList);
}

void dropKeyValues_(confKeyEnt *keyList) {
    if (keyList == nullptr) return;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) k->val = nullptr;
}

int LiC_checkKeywords(const confKeyEnt *keyList, const char *key) {
    if (keyList == nullptr || key == nullptr) return -1;
    for (int i = 0; keyList[i].key != nullptr; ++i)
        if (strcasecmp(keyList[i].key, key) == 0) return i;
    return -1;
}

int putValue(confKeyEnt *keyList, const char *key, const char *value) {
    int i = LiC_checkKeywords(keyList, key);
    if (i < 0) return -1;
    free(keyList[i].val);
    keyList[i].val = strdup(strcmp(orEmpty(value), "-") == 0 ? "" : orEmpty(value));
    return 0;
}

int splitKeyLine_(const char *line, std::string *key, std::string *value) {
    std::string text = line != nullptr ? line : "";
    char *cursor = text.data();
    char *w = getNextWord_(&cursor);
    *key = w != nullptr ? w : "";
    size_t cut = key->find('=');
    if (cut != std::string::npos) key->resize(cut);
    value->clear();
    size_t eq = text.find('=');
    if (eq == std::string::npos) return 1;
    size_t v = text.find_first_not_of(' ', eq + 1);
    if (v == std::string::npos) return 2;
    *value = text.substr(v);
    if ((*value)[0] == '(') {
        value->erase(0, 1);
        size_t close = value->rfind(')');
        if (close != std::string::npos) value->resize(close);
    }
    return 0;
}

int endHvalues_(confKeyEnt *keyList, int requireAll, const char *fn, const char *file, int lineNum,
                const char *sectionName, int set, int num) {
    if (!requireAll) return 0;
    bool missing = false;
    for (confKeyEnt *k = keyList; k->key != nullptr; ++k) {
        if (k->val == nullptr) {
            vq_syslog(
                LOG_ERR,
                confMsg(set, num,
                        "%s: %s(%d): required keyword %s is missing in section %s, ignoring the section"),
                fn, file, lineNum, k->key, sectionName);
            missing = true;
        }
    }
    if (!missing) return 0;
    freekeyval(keyList);
    return -1;
}

int readHvalues(confKeyEnt *keyList, char *line, FILE *fp, const char *fileName, int *lineNum, int requireAll,
                const char *sectionName) {
    const char *fn = "readHvalues";
    const char *file = orEmpty(fileName);
    while (line != nullptr) {
        std::string key, value;
        int form = splitKeyLine_(line, &key, &value);
        if (form == 1) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5402, "%s: %s(%d): missing '=' after keyword %s, section %s ignoring the line"),
                fn, file, *lineNum, key.c_str(), sectionName);
            confWarning();
        } else if (form == 2) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5403, "%s: %s(%d): null value after keyword %s, section %s ignoring the line"),
                fn, file, *lineNum, key.c_str(), sectionName);
            confWarning();
        } else if (putValue(keyList, key.c_str(), value.c_str()) < 0) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5404, "%s: %s(%d): bad keyword %s in section %s, ignoring the line"), fn,
                      file, *lineNum, key.c_str(), sectionName);
            confWarning();
        }
        line = getNextLineC_(fp, lineNum, 1);
        if (line == nullptr) {
            logPrematureEOF_(fn, file, *lineNum, sectionName);
            return -1;
        }
        if (isSectionEnd(line, fileName, lineNum, sectionName))
            return endHvalues_(keyList, requireAll, fn, file, *lineNum, sectionName, 23, 5405);
    }
    return -1;
}

int isInlist(char **names, const char *name, int count) {
    if (names == nullptr || name == nullptr) return 0;
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr && strcmp(names[i], name) == 0) return 1;
    return 0;
}

void freeAdmins_(admins *list) {
    for (int i = 0; i < list->nAdmins; ++i) free(list->adminNames[i]);
    free(list->adminNames);
    free(list->adminIds);
    free(list->adminGIds);
    list->adminNames = nullptr;
    list->adminIds = nullptr;
    list->adminGIds = nullptr;
    list->nAdmins = 0;
}

int putInLists(const char *userName, admins *list, int *capacity, const char *context) {
    struct passwd *pw = getpwvqduser_(userName);
    if (pw == nullptr && (logclass & LC_TRACE))
        vq_syslog(LOG_DEBUG, confMsg(23, 5410, "%s: <%s> is not a valid user on this host"), "putInLists",
                  userName);
    if (isInlist(list->adminNames, userName, list->nAdmins)) {
        vq_syslog(LOG_WARNING, confMsg(23, 5411, "%s: Duplicate user name <%s> %s; ignored"), "putInLists",
                  userName, orEmpty(context));
        return 0;
    }
    char *copy = strdup(userName);
    if (copy == nullptr || list->nAdmins >= *capacity) {
        free(copy);
        logAllocFailed_("putInLists", "malloc");
        freeAdmins_(list);
        vqerrno = 23;
        return -1;
    }
    list->adminIds[list->nAdmins] = pw != nullptr ? static_cast<int>(pw->pw_uid) : -1;
    list->adminGIds[list->nAdmins] = pw != nullptr ? static_cast<int>(pw->pw_gid) : -1;
    list->adminNames[list->nAdmins] = copy;
    list->nAdmins++;
    if (list->nAdmins >= *capacity) {
        if (*capacity > 0x3fffffff / 2) {
            logAllocFailed_("putInLists", "realloc");
            freeAdmins_(list);
            vqerrno = 23;
            return -1;
        }
        size_t room = static_cast<size_t>(*capacity) * 2;
        auto *ids = static_cast<int *>(realloc(list->adminIds, room * sizeof(int)));
        if (ids != nullptr) list->adminIds = ids;
        auto *gids = static_cast<int *>(realloc(list->adminGIds, room * sizeof(int)));
        if (gids != nullptr) list->adminGIds = gids;
        auto **names = static_cast<char **>(realloc(list->adminNames, room * sizeof(char *)));
        if (names != nullptr) list->adminNames = names;
        if (ids == nullptr || gids == nullptr || names == nullptr) {
            logAllocFailed_("putInLists", "realloc");
            freeAdmins_(list);
            vqerrno = 23;
            return -1;
        }
        *capacity = static_cast<int>(room);
    }
    return 0;
}

char *getBeginLine_conf(confHandle *handle, int *lineNum) {
    if (handle == nullptr) return nullptr;
    char *line;
    while ((line = getNextLineC_conf(handle, lineNum, 1)) != nullptr) {
        Split s = firstWord(line);
        if (wordIs(s, "begin")) return s.rest;
        vq_syslog(LOG_ERR,
                  confMsg(23, 5421, "Line %d file %s <%s%s> is incorrect, expect 'Begin' keyword, ignored."),
                  lineNum != nullptr ? *lineNum : 0, orEmpty(confFileName_(handle)), s.word.c_str(), s.rest);
    }
    return nullptr;
}
