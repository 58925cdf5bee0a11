#include "base/hosts/hosts_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/file_replace.h"
#include "base/runtime/log.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/str_util.h"

namespace {

// Size of the word reader's area.
const size_t kWordArea = 2048;
// Largest number a range value may hold, so that the next value still fits.
const long long kMaxRangeValue = 2147483646LL;
// Longest host name kept (the name buffers hold it and a terminator).
const size_t kMaxName = NS_RANGE_NAME_SIZE - 1;
// Room for the hosts-file path; a longer path names no file.
const size_t kHostsPathArea = 1024;
const int kRegHostsTableSize = 5120;

struct HostsFileModule {
    char wordArea[kWordArea] = {};  // my_getNextWordSet's result
};

HostsFileModule hf;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Items of text separated by any character of seps, empty items skipped.
std::vector<std::string> splitSkipEmpty(const std::string &text, const char *seps) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && strchr(seps, text[i]) != nullptr) ++i;
        size_t start = i;
        while (i < text.size() && strchr(seps, text[i]) == nullptr) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Value of the leading digits, saturated above kMaxRangeValue.
long long leadingNumber(const char *s) {
    long long v = 0;
    for (; isDigit(*s); ++s) {
        v = v * 10 + (*s - '0');
        if (v > kMaxRangeValue) v = kMaxRangeValue + 1;
    }
    return v;
}

// A valid range pattern, parsed: each element is an interval of values,
// numbers or letter codes.
struct RangePattern {
    std::string prefix;
    bool letters = false;
    std::vector<std::pair<long long, long long>> elems;
};

// Validates a pattern and, when it is valid, parses it. Trace lines go
// through the instance's hook.
bool parseRange(nsState *st, const char *pattern, RangePattern *out) {
    static const char *const me = "checkRangeSyntax";
    if (pattern == nullptr || *pattern == '\0') return false;
    std::string text(pattern);
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    size_t open = text.find('[', begin);
    if (open == std::string::npos) {
        nsTracef(st, LOG_DEBUG, "%s: %s does not contain [, skip the syntax check.", me, pattern);
        return false;
    }
    if (open == begin) {
        nsTracef(st, LOG_ERR, "%s: %s does not contain a name", me, pattern);
        return false;
    }
    size_t firstClose = text.find(']', begin);
    size_t last = text.size();
    while (last > begin && isSpace(text[last - 1])) --last;
    if ((firstClose != std::string::npos && firstClose < open) || last == 0 ||
        text[last - 1] != ']' || last - 1 < open) {
        nsTracef(st, LOG_ERR, "%s: [] do not match in %s", me, pattern);
        return false;
    }
    size_t close = last - 1;
    RangePattern rp;
    rp.prefix = text.substr(begin, open - begin);
    bool sawNumber = false;
    bool sawLetter = false;
    for (const std::string &item : splitSkipEmpty(text.substr(open + 1, close - open - 1), ",")) {
        std::vector<std::string> parts;
        if (item.find('-') != std::string::npos) {
            parts = splitSkipEmpty(item, "-");
            if (parts.size() != 2) return false;
        } else {
            parts.push_back(item);
        }
        long long values[2] = {0, 0};
        for (size_t i = 0; i < parts.size(); ++i) {
            std::vector<char> field(parts[i].begin(), parts[i].end());
            field.push_back('\0');
            int kind = chkRangeField(st, field.data());
            if (kind < 0) return false;
            const char *v = field.data();
            while (isSpace(*v)) ++v;
            if (kind == 0) {
                sawNumber = true;
                values[i] = leadingNumber(v);
            } else {
                sawLetter = true;
                values[i] = static_cast<unsigned char>(*v);
            }
            if (sawNumber && sawLetter) {
                nsTracef(st, LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", me,
                         pattern);
                return false;
            }
        }
        long long low = values[0];
        // A range end of 0, or one below its start, ends no range.
        long long high = parts.size() == 2 && values[1] != 0 && values[1] >= low ? values[1] : low;
        rp.elems.emplace_back(low, high);
    }
    rp.letters = sawLetter;
    if (out != nullptr) *out = std::move(rp);
    return true;
}

// The suffix of a name after the prefix, as a value of the pattern's kind;
// false when the name does not begin with the prefix or its suffix is of the
// other kind.
bool suffixValue(const RangePattern &rp, const char *name, long long *value) {
    while (isSpace(*name)) ++name;
    size_t n = strlen(name);
    if (n <= rp.prefix.size() || strncmp(name, rp.prefix.c_str(), rp.prefix.size()) != 0) {
        return false;
    }
    const char *suffix = name + rp.prefix.size();
    if (isDigit(*suffix)) {
        if (rp.letters) return false;
        *value = leadingNumber(suffix);
        return true;
    }
    if (!rp.letters || !isLetter(static_cast<unsigned char>(*suffix))) return false;
    *value = static_cast<unsigned char>(*suffix);
    return true;
}

bool rangeContains(const RangePattern &rp, size_t below, long long v, size_t *at) {
    for (size_t k = 0; k < below; ++k) {
        if (rp.elems[k].first <= v && v <= rp.elems[k].second) {
            if (at != nullptr) *at = k;
            return true;
        }
    }
    return false;
}

bool rangeMember(nsState *st, const char *host, const char *pattern) {
    if (host == nullptr || *host == '\0') return false;
    RangePattern rp;
    if (!parseRange(st, pattern, &rp)) return false;
    long long v = 0;
    if (!suffixValue(rp, host, &v)) return false;
    if (rp.letters && !isLetter(static_cast<int>(v))) return false;
    return rangeContains(rp, rp.elems.size(), v, nullptr);
}

// Writes prefix and value into buf; false when it does not fit.
bool writeName(char *buf, const RangePattern &rp, long long v) {
    std::string name = rp.prefix;
    if (rp.letters) {
        name.push_back(static_cast<char>(v));
    } else {
        name += std::to_string(v);
    }
    if (name.size() > kMaxName) return false;
    memcpy(buf, name.c_str(), name.size() + 1);
    return true;
}

// The value following v in the pattern's order, a value repeated by a later
// element counting only where it first occurs. Every step moves the candidate
// upward, so the search ends.
bool nextValue(const RangePattern &rp, long long v, long long *next) {
    size_t i = 0;
    if (!rangeContains(rp, rp.elems.size(), v, &i)) return false;
    size_t j = i;
    long long x = v + 1;
    while (j < rp.elems.size()) {
        if (x > rp.elems[j].second) {
            if (++j < rp.elems.size()) x = rp.elems[j].first;
            continue;
        }
        if (rp.letters && !isLetter(static_cast<int>(x))) {
            ++x;
            continue;
        }
        size_t k = 0;
        if (rangeContains(rp, j, x, &k)) {
            x = rp.elems[k].second + 1;
            continue;
        }
        *next = x;
        return true;
    }
    return false;
}

char *rangeNext(nsState *st, char *buf, const char *pattern) {
    if (buf == nullptr || pattern == nullptr || *pattern == '\0') return nullptr;
    RangePattern rp;
    if (!parseRange(st, pattern, &rp)) {
        if (*buf != '\0') return nullptr;
        size_t n = strnlen(pattern, kMaxName);
        memcpy(buf, pattern, n);
        buf[n] = '\0';
        return buf;
    }
    if (rp.elems.empty()) return nullptr;
    if (*buf == '\0') {
        // Every value of a valid pattern is a number or a letter itself.
        return writeName(buf, rp, rp.elems[0].first) ? buf : nullptr;
    }
    long long v = 0;
    long long next = 0;
    if (!suffixValue(rp, buf, &v) || !nextValue(rp, v, &next)) return nullptr;
    return writeName(buf, rp, next) ? buf : nullptr;
}

// Path of the instance's hosts file, or false when none can be named.
bool hostsFilePath(const nsState *st, std::string *path) {
    if (st->configDir == nullptr || st->configDir[0] == '\0') return false;
    *path = std::string(st->configDir) + "/hosts";
    return path->size() < kHostsPathArea;
}

struct FileCloser {
    void operator()(FILE *fp) const {
        if (fp != nullptr) fclose(fp);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// One line of the hosts file, split.
struct HostsLine {
    char text[NS_HOSTS_LINE_MAX + 1];
    char *addr = nullptr;
    char *names[NS_HOSTS_MAX_NAMES];
    int nNames = 0;
    int readErr = 0;  // errno of a failed read, else 0
    bool read(FILE *fp) {
        int got = readHostsFileLine(fp, text, &addr, names, NS_HOSTS_MAX_NAMES, &nNames);
        if (got < 0) readErr = errno != 0 ? errno : EIO;
        return got == 1;
    }
    // Logs a failed read of the file; true when one failed.
    bool failed(nsState *st, const char *me, const char *path) const {
        if (readErr == 0) return false;
        nsLogf(st, LOG_ERR, "%s: %s(%s) failed, %s.", me, "read", path, strerror(readErr));
        return true;
    }
};

// A new address record of the address and its family, without a canonical
// name; null when memory runs out (logged).
struct addrinfo *newRecord(nsState *st, const char *me, const struct sockaddr *sa) {
    int len = sockaddr_size(sa);
    if (len <= 0) return nullptr;
    auto *ai = static_cast<struct addrinfo *>(calloc(1, sizeof(struct addrinfo)));
    auto *addr = static_cast<struct sockaddr *>(malloc(static_cast<size_t>(len)));
    if (ai == nullptr || addr == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "calloc", strerror(errno));
        free(ai);
        free(addr);
        return nullptr;
    }
    memcpy(addr, sa, static_cast<size_t>(len));
    ai->ai_family = sa->sa_family;
    ai->ai_addrlen = static_cast<socklen_t>(len);
    ai->ai_addr = addr;
    return ai;
}

// Text of an address for the log lines, or the fall-back.
std::string addrText(const struct sockaddr *sa, int withPort, const char *fallback) {
    char text[128];
    if (sa == nullptr ||
        sockaddr_ntop_address(sa, text, sizeof(text), withPort) ==
            nullptr) {
        return fallback;
    }
    return text;
}

bool listHasAddr(const struct addrinfo *ai, const struct sockaddr *sa) {
    for (; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_addr != nullptr &&
            sockaddr_cmpaddr(ai->ai_addr, sa) == 0) {
            return true;
        }
    }
    return false;
}

// The entries of the name-cache keys one load of the hosts file touches,
// indexed so that the entries equal to a name by equalHost_ are found without
// walking the key's entries. Names are folded as strncasecmp folds them
// (tolower, byte by byte) and cut into labels at each '.'; a tree of labels
// per key holds each entry at the node of its whole name. The entries equal
// to a name are then those at the nodes along the name's path (names that
// are a leading run of its labels) and those below its own node (names it is
// a leading run of). Entries are kept by their position in the key's array,
// which only grows while the file loads.
class KeyEntryIndex {
public:
    // The positions, in increasing order, of the slot's entries that may equal
    // the name (every one that does; the caller confirms with equalHost_).
    // Throws std::bad_alloc.
    void matches(const nameCacheSlot *slot, const char *name, std::vector<int> *out) {
        int node = sync(slot);
        out->clear();
        const char *p = name;
        for (;;) {
            const char *dot = strchr(p, '.');
            size_t len = dot != nullptr ? size_t(dot - p) : strlen(p);
            node = child(node, p, len, false);
            if (node < 0) break;
            const std::vector<int> &here = nodes_[size_t(node)].here;
            out->insert(out->end(), here.begin(), here.end());
            if (dot == nullptr) {
                below(node, out);
                break;
            }
            p = dot + 1;
        }
        std::sort(out->begin(), out->end());
    }

private:
    struct Node {
        std::vector<int> here;      // positions of the entries of this whole name
        std::vector<int> children;  // nodes one label further
    };
    struct SlotIndex {
        int root = -1;
        int indexed = 0;  // the slot's entries before this one are in the tree
    };

    // Brings the index of the key up to the slot's entries; the key's root.
    int sync(const nameCacheSlot *slot) {
        SlotIndex &si = slots_[slot];
        if (si.root < 0) si.root = newNode();
        for (; si.indexed < slot->count; ++si.indexed) {
            const nameCacheEnt *ent = slot->array[si.indexed];
            if (ent != nullptr) add(si.root, ent->hostName, si.indexed);
        }
        return si.root;
    }
    int newNode() {
        nodes_.emplace_back();
        return int(nodes_.size() - 1);
    }
    // The node one label (folded) below parent; -1 when there is none and
    // make is false.
    int child(int parent, const char *label, size_t len, bool make) {
        std::string &key = keyArea_;
        key.assign(reinterpret_cast<const char *>(&parent), sizeof parent);
        for (size_t i = 0; i < len; ++i)
            key.push_back(static_cast<char>(tolower(static_cast<unsigned char>(label[i]))));
        auto it = edges_.find(key);
        if (it != edges_.end()) return it->second;
        if (!make) return -1;
        int node = newNode();
        edges_.emplace(key, node);
        nodes_[size_t(parent)].children.push_back(node);
        return node;
    }
    void add(int root, const char *name, int position) {
        int node = root;
        const char *p = name;
        for (;;) {
            const char *dot = strchr(p, '.');
            size_t len = dot != nullptr ? size_t(dot - p) : strlen(p);
            node = child(node, p, len, true);
            if (dot == nullptr) break;
            p = dot + 1;
        }
        nodes_[size_t(node)].here.push_back(position);
    }
    // Appends the entries of every node below the node.
    void below(int node, std::vector<int> *out) {
        std::vector<int> &todo = todoArea_;
        todo.assign(nodes_[size_t(node)].children.begin(), nodes_[size_t(node)].children.end());
        while (!todo.empty()) {
            int n = todo.back();
            todo.pop_back();
            const Node &nd = nodes_[size_t(n)];
            out->insert(out->end(), nd.here.begin(), nd.here.end());
            todo.insert(todo.end(), nd.children.begin(), nd.children.end());
        }
    }

    std::vector<Node> nodes_;
    std::unordered_map<std::string, int> edges_;  // parent node and folded label -> node
    std::unordered_map<const nameCacheSlot *, SlotIndex> slots_;
    std::string keyArea_;
    std::vector<int> todoArea_;
};

// What one load of the hosts file into the name cache carries from name to
// name.
struct NameCacheLoad {
    // Names the range fields of the file may still add: a range stands for
    // many hosts, and a few lines of them must not exhaust the process.
    long rangeNamesLeft = NS_RANGE_LOAD_MAX;
    bool budgetLogged = false;
    KeyEntryIndex index;
    bool indexed = true;  // false once memory ran out for the index: keys are walked
    std::vector<int> found;
};

// The name's record added to an entry equal to it, unless the entry holds the
// address already.
void addToEqual(nsState *st, const char *me, nameCacheEnt *ent, const char *official,
                const struct sockaddr *sa) {
    if (listHasAddr(ent->ai, sa)) return;
    struct addrinfo *rec = newRecord(st, me, sa);
    if (rec != nullptr) insertCacheEntry(st, ent, rec, official);
}

// Adds one name of a hosts-file line to the name cache.
void loadName(nsState *st, NameCacheLoad &load, const char *name, const char *official,
              const struct sockaddr *sa) {
    static const char *const me = "makeNameCacheFromVQDHostFile";
    char shortName[NS_HOSTNAME_AREA];
    nsShortName(name, shortName);
    std::unique_ptr<char, decltype(&free)> key(unifyOfficialName(st, shortName), &free);
    if (!key) return;
    int isNew = 0;
    hashEnt *slotEnt = h_addEnt_(&st->nameCache, key.get(), &isNew);
    if (slotEnt == nullptr) {
        nsLogf(st, LOG_ERR, "%s: %s() failed.", me, "h_addEnt_");
        return;
    }
    auto *slot = static_cast<nameCacheSlot *>(slotEnt->hData);
    if (slot == nullptr) {
        slot = static_cast<nameCacheSlot *>(calloc(1, sizeof(nameCacheSlot)));
        if (slot == nullptr) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s.", me, "calloc", strerror(errno));
            h_rmEnt_(&st->nameCache, slotEnt);
            return;
        }
        slotEnt->hData = slot;
    }
    if (load.indexed) {
        try {
            load.index.matches(slot, name, &load.found);
        } catch (const std::bad_alloc &) {
            load.indexed = false;
        }
    }
    bool exact = false;
    if (load.indexed) {
        for (int i : load.found) {
            nameCacheEnt *ent = slot->array[i];
            if (ent == nullptr || !equalHost_(ent->hostName, name)) continue;
            if (strcmp(ent->hostName, name) == 0) exact = true;
            addToEqual(st, me, ent, official, sa);
        }
    } else {
        for (int i = 0; i < slot->count; ++i) {
            nameCacheEnt *ent = slot->array[i];
            if (ent == nullptr) continue;
            if (strcmp(ent->hostName, name) == 0) exact = true;
            if (equalHost_(ent->hostName, name)) addToEqual(st, me, ent, official, sa);
        }
    }
    if (exact) return;
    nameCacheEnt *ent = nsAppendNameCacheEnt(st, slot, name, me);
    if (ent == nullptr) return;
    struct addrinfo *rec = newRecord(st, me, sa);
    if (rec != nullptr) insertCacheEntry(st, ent, rec, official);
}

// Adds the names one field of a line stands for: a plain name, or the names
// of a range while the load's budget lasts.
void loadField(nsState *st, NameCacheLoad &load, const char *field, char *official, bool first,
               const struct sockaddr *sa, const char *path) {
    char name[NS_RANGE_NAME_SIZE] = "";
    while (rangeNext(st, name, field) != nullptr) {
        // A valid range never stands for its own text (its names hold no
        // '['): only an ordinary name gives itself.
        if (strcmp(name, field) != 0) {
            if (load.rangeNamesLeft <= 0) {
                if (!load.budgetLogged) {
                    load.budgetLogged = true;
                    nsLogf(st, LOG_WARNING,
                           "%s: the host ranges of %s stand for more than %d names; the names beyond are not loaded.",
                           "makeNameCacheFromVQDHostFile", path, NS_RANGE_LOAD_MAX);
                }
                return;
            }
            --load.rangeNamesLeft;
        }
        if (first) memcpy(official, name, strlen(name) + 1);
        if (official[0] == '\0') return;
        loadName(st, load, name, official, sa);
    }
}

// Registered-hosts table of the instance, made when needed.
hashTable *regTable(nsState *st) {
    initRegHostHashTable(st);
    return &st->regHosts.regHostsCacheFileMap;
}

}  // namespace

// ---- Range grammar ----

int chkRangeField(nsState *st, char *field) {
    static const char *const me = "chkRangeField";
    if (field == nullptr) {
        nsTracef(st, LOG_ERR, "%s: range min/max Field cannot be NULL", me);
        return -1;
    }
    size_t n = strlen(field);
    while (n > 0 && isSpace(field[n - 1])) field[--n] = '\0';
    const char *v = field;
    while (isSpace(*v)) ++v;
    if (*v == '\0') {
        nsTracef(st, LOG_ERR, "%s: range min/max Field cannot be NULL", me);
        return -1;
    }
    bool digit = false;
    for (const char *p = v; *p != '\0'; ++p) {
        if (isLetter(static_cast<unsigned char>(*p))) {
            if (digit) {
                nsTracef(st, LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", me,
                         v);
                return -1;
            }
            if (p[1] != '\0') {
                nsTracef(st, LOG_ERR, "%s: Alphabetical field can only be one letter", me);
                return -1;
            }
            return 1;
        }
        if (isDigit(*p)) {
            digit = true;
            continue;
        }
        // A number may end in one other character, which is not part of it.
        if (p[1] != '\0' || !digit) {
            nsTracef(st, LOG_ERR,
                     "%s: %s contains illegal range specification, no white spaces between "
                     "values is allowed",
                     me, v);
            return -1;
        }
        break;
    }
    // A number too large to count past is not a value.
    if (leadingNumber(v) > kMaxRangeValue) return -1;
    return 0;
}

int chkRangeField(char *field) { return chkRangeField(nsDefaultState_(), field); }

int checkRangeSyntax(nsState *st, const char *pattern) {
    return parseRange(st, pattern, nullptr) ? 1 : 0;
}

int checkRangeSyntax(const char *pattern) { return checkRangeSyntax(nsDefaultState_(), pattern); }

int nodeInAlphaNumericRange(const char *host, const char *pattern) {
    return rangeMember(nsDefaultState_(), host, pattern) ? 1 : 0;
}

char *nextAlphaNumericRange(char *buf, const char *pattern) {
    return rangeNext(nsDefaultState_(), buf, pattern);
}

char *my_getNextWordSet(const char **cursor, const char *separators) {
    if (cursor == nullptr || *cursor == nullptr) return nullptr;
    const char *p = *cursor;
    while (charInSet(*p, separators)) ++p;
    size_t n = 0;
    while (p[n] != '\0' && !charInSet(p[n], separators) && n < kWordArea - 1) ++n;
    *cursor = p + n;
    if (n == 0) return nullptr;
    memcpy(hf.wordArea, p, n);
    hf.wordArea[n] = '\0';
    return hf.wordArea;
}

// ---- The hosts file ----

int readHostsFileLine(FILE *fp, char *line, char **addr, char **names, int maxNames,
                      int *nNames) {
    if (fp == nullptr || line == nullptr) return 0;
    // A byte-order mark at the file's start is no part of the first line, as
    // for the line reader (the name cache's).
    if (skipStreamMark_(fp) != 0) return -1;
    for (;;) {
        size_t n = 0;
        int c = 0;
        int firstDropped = EOF;
        bool any = false;
        while ((c = getc(fp)) != EOF) {
            any = true;
            if (c == '\n') break;
            // The rest of an over-long line is dropped, not read as a line.
            if (n < NS_HOSTS_LINE_MAX) {
                line[n++] = static_cast<char>(c);
            } else if (firstDropped == EOF) {
                firstDropped = c;
            }
        }
        // A failed read ends nothing: the line it cut is not handed out.
        if (c == EOF && ferror(fp)) return -1;
        if (!any) return 0;
        line[n] = '\0';
        char *hash = static_cast<char *>(memchr(line, '#', n));
        if (hash != nullptr) {
            *hash = '\0';
        } else if (firstDropped != EOF && !isSpace(static_cast<char>(firstDropped)) && firstDropped != '#' &&
                   strnlen(line, n) == n) {
            // A word the cut goes through is only the start of a name: it
            // names no host.
            while (n > 0 && !isSpace(line[n - 1])) line[--n] = '\0';
        }
        // Fields at every white-space byte, as the line reader splits them:
        // a file with CRLF line ends gives no name ending in a carriage
        // return.
        int count = 0;
        char *first = nullptr;
        char *p = line;
        for (;;) {
            while (isSpace(*p)) *p++ = '\0';
            if (*p == '\0') break;
            if (first == nullptr) {
                first = p;
            } else if (count < maxNames) {
                names[count++] = p;
            }
            while (*p != '\0' && !isSpace(*p)) ++p;
        }
        if (first == nullptr) {
            if (c == EOF) return 0;
            continue;
        }
        if (addr != nullptr) *addr = first;
        if (nNames != nullptr) *nNames = count;
        return 1;
    }
}

struct addrinfo *getAiFromVQDHostFileByName(nsState *st, const char *host) {
    static const char *const me = "getAiFromVQDHostFileByName";
    nsTracef(st, LOG_DEBUG, "%s: entering... for <%s>", me, host != nullptr ? host : "");
    std::string path;
    if (host == nullptr || *host == '\0' || !hostsFilePath(st, &path)) return nullptr;
    FilePtr fp(osFopenRegular_(path.c_str()));
    if (!fp) {
        nsTracef(st, LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return nullptr;
    }
    struct addrinfo *head = nullptr;
    struct addrinfo **tail = &head;
    auto line = std::make_unique<HostsLine>();
    while (line->read(fp.get())) {
        bool named = false;
        for (int i = 0; i < line->nNames && !named; ++i) {
            named = equalHost_(line->names[i], host) || rangeMember(st, host, line->names[i]);
        }
        if (!named) continue;
        struct sockaddr_storage ss;
        memset(&ss, 0, sizeof(ss));
        if (sockaddr_pton(reinterpret_cast<struct sockaddr *>(&ss), line->addr) != 0) {
            nsTracef(st, LOG_ERR, "%s: sockaddr_pton() failed for <%s>", me, line->addr);
            continue;
        }
        char canon[NS_RANGE_NAME_SIZE] = "";
        if (rangeNext(st, canon, line->names[0]) == nullptr) {
            nsLogf(st, LOG_ERR, "%s: nextAlphaNumericRange() failed", me);
            continue;
        }
        struct addrinfo *rec = newRecord(st, me, reinterpret_cast<struct sockaddr *>(&ss));
        if (rec == nullptr) continue;
        rec->ai_canonname = strdup(canon);
        if (rec->ai_canonname == nullptr) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "strdup", strerror(errno));
            ns_freeaddrinfo(rec);
            continue;
        }
        *tail = rec;
        tail = &rec->ai_next;
    }
    if (line->failed(st, me, path.c_str())) {
        ns_freeaddrinfo(head);
        return nullptr;
    }
    // The first record whose canonical name is the host itself leads.
    struct addrinfo **link = &head;
    for (; *link != nullptr; link = &(*link)->ai_next) {
        if (equalHost_((*link)->ai_canonname, host)) break;
    }
    if (*link != nullptr && *link != head) {
        struct addrinfo *rec = *link;
        *link = rec->ai_next;
        rec->ai_next = head;
        head = rec;
    }
    return head;
}

struct addrinfo *getAiFromVQDHostFileByName(const char *host) {
    return getAiFromVQDHostFileByName(nsDefaultState_(), host);
}

int getNiFromVQDHostFileBySockaddr(nsState *st, const struct sockaddr *sa, char *buf, int size) {
    static const char *const me = "getNiFromVQDHostFileBySockaddr";
    nsTracef(st, LOG_DEBUG, "%s: entering... for <%s>", me, addrText(sa, 1, "unknown").c_str());
    std::string path;
    if (sa == nullptr || (sa->sa_family != AF_INET && sa->sa_family != AF_INET6) ||
        buf == nullptr || size <= 0 || !hostsFilePath(st, &path)) {
        return -1;
    }
    FilePtr fp(osFopenRegular_(path.c_str()));
    if (!fp) {
        nsTracef(st, LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return -1;
    }
    auto line = std::make_unique<HostsLine>();
    while (line->read(fp.get())) {
        struct sockaddr_storage ss;
        memset(&ss, 0, sizeof(ss));
        if (sockaddr_pton(reinterpret_cast<struct sockaddr *>(&ss), line->addr) != 0) {
            nsLogf(st, LOG_INFO, "%s: sockaddr_pton() failed", me);
            continue;
        }
        if (sockaddr_cmpaddr2(reinterpret_cast<struct sockaddr *>(&ss),
                              sa) != 0) {
            continue;
        }
        if (line->nNames == 0) {
            nsLogf(st, LOG_ERR, "%s: %s() failed, %s", me, "strtok", strerror(errno));
            continue;
        }
        char name[NS_RANGE_NAME_SIZE] = "";
        if (rangeNext(st, name, line->names[0]) == nullptr) {
            nsLogf(st, LOG_ERR, "%s: nextAlphaNumericRange() failed", me);
            continue;
        }
        mystrncpy(buf, name, size);
        return 0;
    }
    line->failed(st, me, path.c_str());
    return -1;
}

int getNiFromVQDHostFileBySockaddr(const struct sockaddr *sa, char *buf, int size) {
    return getNiFromVQDHostFileBySockaddr(nsDefaultState_(), sa, buf, size);
}

namespace {

void loadHostsFile(nsState *st) {
    static const char *const me = "makeNameCacheFromVQDHostFile";
    std::string path;
    if (st->vqdHostCacheDisable || st->hostsFileLoaded || !hostsFilePath(st, &path)) return;
    FilePtr fp(osFopenRegular_(path.c_str()));
    if (!fp) {
        nsTracef(st, LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return;
    }
    if (initializeHostCache(st) != 0) return;
    bool cut = false;
    try {
        auto load = std::make_unique<NameCacheLoad>();
        auto line = std::make_unique<HostsLine>();
        while (line->read(fp.get())) {
            struct sockaddr_storage ss;
            memset(&ss, 0, sizeof(ss));
            auto *sa = reinterpret_cast<struct sockaddr *>(&ss);
            if (sockaddr_pton(sa, line->addr) != 0) {
                nsTracef(st, LOG_INFO, "%s: %s() failed.", me, "sockaddr_pton");
                continue;
            }
            char official[NS_RANGE_NAME_SIZE] = "";
            for (int i = 0; i < line->nNames; ++i) {
                loadField(st, *load, line->names[i], official, i == 0, sa, path.c_str());
                if (official[0] == '\0') break;
            }
        }
        // A file read in part is read again by the next call (loading merges).
        cut = line->failed(st, me, path.c_str());
    } catch (const std::bad_alloc &) {
        // As a failed read: what was loaded stays, the next call loads again.
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s.", me, "calloc", strerror(ENOMEM));
        cut = true;
    }
    // Every list of the cache in preferred order.
    hashIter iter;
    for (hashEnt *e = h_firstEnt_(&st->nameCache, &iter); e != nullptr; e = h_nextEnt_(&iter)) {
        auto *slot = static_cast<nameCacheSlot *>(e->hData);
        if (slot == nullptr) continue;
        for (int i = 0; i < slot->count; ++i) {
            if (slot->array[i] != nullptr && slot->array[i]->ai != nullptr) {
                nsOrderAddrinfo(st, &slot->array[i]->ai);
            }
        }
    }
    if (!cut) st->hostsFileLoaded = 1;
}

}  // namespace

void makeNameCacheFromVQDHostFile(nsState *st) {
    static const char *const me = "makeNameCacheFromVQDHostFile";
    nsTracef(st, LOG_DEBUG, "%s: Entering...", me);
    try {
        loadHostsFile(st);
    } catch (const std::bad_alloc &) {
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s.", me, "calloc", strerror(ENOMEM));
    }
}

void makeNameCacheFromVQDHostFile(void) { makeNameCacheFromVQDHostFile(nsDefaultState_()); }

void insertCacheEntry(nsState *st, nameCacheEnt *ent, struct addrinfo *ai,
                      const char *officialName) {
    static const char *const me = "insertCacheEntry";
    if (st == nullptr || ent == nullptr || ai == nullptr || officialName == nullptr) return;
    if (ent->ai != nullptr) {
        struct addrinfo *last = ent->ai;
        while (last->ai_next != nullptr) last = last->ai_next;
        last->ai_next = ai;
    } else {
        free(ai->ai_canonname);
        ai->ai_canonname = unifyOfficialName(st, officialName);
        ent->ai = ai;
    }
    ent->lastErr = 0;
    ent->fromHostsFile = 1;
    int bits = getHostAttrib(st, ai->ai_canonname, st->vqdHostCachePttl);
    if (bits == -1) {
        ent->hostAttrib = 0;
        ent->attribRefreshTime = 0;
    } else {
        ent->hostAttrib = bits;
        ent->attribRefreshTime = vq_time_();
    }
    nsTracef(st, LOG_DEBUG, "%s: addrss %s is inserted into namecache  for host %s", me,
             addrText(ai->ai_addr, 1, "<unknown>").c_str(), ent->hostName);
}

// ---- Registered-hosts cache ----

const char *getRegHostsCacheFilePath(nsState *st) {
    nsRegHostsState *rh = &st->regHosts;
    if (rh->havePath) return rh->path;
    std::string path;
    struct stat sb;
    if (st->sharedDir != nullptr && st->sharedDir[0] != '\0' && st->clusterName != nullptr &&
        st->clusterName[0] != '\0' && stat(st->sharedDir, &sb) == 0) {
        path = std::string(st->sharedDir) + "/" + st->clusterName + "/ruk/reghostscache";
    } else if (st->configDir != nullptr && st->configDir[0] != '\0') {
        path = std::string(st->configDir) + "/../reghostscache";
    } else {
        return nullptr;
    }
    // A path that does not fit names no file.
    if (path.size() >= sizeof(rh->path)) return nullptr;
    memcpy(rh->path, path.c_str(), path.size() + 1);
    rh->havePath = 1;
    return rh->path;
}

const char *getRegHostsCacheFilePath(void) { return getRegHostsCacheFilePath(nsDefaultState_()); }

void initRegHostHashTable(nsState *st) {
    if (st->regHosts.tableMade) return;
    h_initTab_(&st->regHosts.regHostsCacheFileMap, kRegHostsTableSize);
    st->regHosts.tableMade = 1;
}

void initRegHostHashTable(void) { initRegHostHashTable(nsDefaultState_()); }

void freeRegHostHashTable(nsState *st) {
    if (!st->regHosts.tableMade) return;
    h_freeTab_(&st->regHosts.regHostsCacheFileMap, nullptr);
    st->regHosts.regHostsCacheFileMap = hashTable{};
    st->regHosts.tableMade = 0;
}

void loadRegHostsCacheFile(nsState *st, const char *path) {
    static const char *const me = "loadRegHostsCacheFile";
    initRegHostHashTable(st);
    if (path == nullptr) return;
    FilePtr fp(osFopenRegular_(path));
    if (!fp) {
        nsTracef(st, LOG_DEBUG, "%s: %s(%s) failed, %s.", me, "fopen", path, strerror(errno));
        return;
    }
    auto line = std::make_unique<HostsLine>();
    while (line->read(fp.get())) {
        if (line->nNames == 0) {
            nsTracef(st, LOG_DEBUG, "%s: Bad record at line for host <%s>, ignored", me,
                     line->addr);
            continue;
        }
        updateRegHostsCacheFileMapItem(st, line->addr, line->names[0]);
    }
    line->failed(st, me, path);
}

void loadRegHostsCacheFile(const char *path) { loadRegHostsCacheFile(nsDefaultState_(), path); }

void updateRegHostsCacheFileMapItem(nsState *st, const char *host, const char *addr) {
    if (host == nullptr || addr == nullptr) return;
    hashTable *tab = regTable(st);
    int isNew = 0;
    hashEnt *e = h_addEnt_(tab, host, &isNew);
    if (e == nullptr) return;
    auto *old = static_cast<char *>(e->hData);
    if (old != nullptr && strcmp(old, addr) == 0) return;
    char *copy = strdup(addr);
    if (copy == nullptr) {
        if (old == nullptr) h_rmEnt_(tab, e);
        return;
    }
    free(old);
    e->hData = copy;
}

void updateRegHostsCacheFileMapItem(const char *host, const char *addr) {
    updateRegHostsCacheFileMapItem(nsDefaultState_(), host, addr);
}

int setLastModifiedTime4RegHostsCache(nsState *st, const char *path) {
    static const char *const me = "setLastModifiedTime4RegHostsCache";
    struct stat sb;
    if (path == nullptr || stat(path, &sb) != 0) return 0;
    if (sb.st_mtime <= st->regHosts.modifiedTime4RegHostsCache) return 0;
    st->regHosts.modifiedTime4RegHostsCache = sb.st_mtime;
    loadRegHostsCacheFile(st, path);
    char when[64] = "";
    time_t t = sb.st_mtime;
    if (ctime_r(&t, when) != nullptr) when[strcspn(when, "\n")] = '\0';
    nsTracef(st, LOG_DEBUG, "%s: File <%s> is updated at <%s>", me, path, when);
    return 1;
}

int setLastModifiedTime4RegHostsCache(const char *path) {
    return setLastModifiedTime4RegHostsCache(nsDefaultState_(), path);
}

int dumpRegHostsCacheFile(nsState *st) {
    static const char *const me = "dumpRegHostsCacheFile";
    const char *path = getRegHostsCacheFilePath(st);
    if (path == nullptr) return -1;
    // Readers never see a partial file: the new contents replace it whole.
    const char *step = "fopen";
    int rc = replaceFile(
        path,
        [st](FILE *fp) {
            if (!st->regHosts.tableMade) return true;
            hashIter iter;
            for (hashEnt *e = h_firstEnt_(&st->regHosts.regHostsCacheFileMap, &iter); e != nullptr;
                 e = h_nextEnt_(&iter)) {
                if (e->hData == nullptr) continue;
                if (fprintf(fp, "%s\t%s\n", e->keyname, static_cast<char *>(e->hData)) < 0)
                    return false;
            }
            return true;
        },
        &step);
    if (rc < 0) {
        nsTracef(st, LOG_DEBUG, "%s: %s(%s) failed, %s.", me, step, path, strerror(errno));
        return -1;
    }
    return 0;
}

int dumpRegHostsCacheFile(void) { return dumpRegHostsCacheFile(nsDefaultState_()); }

int getNiFromRegHostsCacheFileBySockaddr(nsState *st, const struct sockaddr *sa, char *buf,
                                         int size) {
    static const char *const me = "getNiFromRegHostsCacheFileBySockaddr";
    nsTracef(st, LOG_DEBUG, "%s: entering... for <%s>", me, addrText(sa, 1, "unknown").c_str());
    if (sa == nullptr || (sa->sa_family != AF_INET && sa->sa_family != AF_INET6) ||
        buf == nullptr || size <= 0) {
        return -1;
    }
    char text[46];
    if (sockaddr_ntop_address(sa, text, sizeof(text), 0) ==
        nullptr) {
        nsLogf(st, LOG_INFO, "%s: sockaddr_pton() failed", me);
        return -1;
    }
    if (!st->regHosts.tableMade) return -1;
    hashIter iter;
    for (hashEnt *e = h_firstEnt_(&st->regHosts.regHostsCacheFileMap, &iter); e != nullptr;
         e = h_nextEnt_(&iter)) {
        if (e->hData != nullptr && strcmp(static_cast<char *>(e->hData), text) == 0) {
            mystrncpy(buf, e->keyname, size);
            return 0;
        }
    }
    return -1;
}

int getNiFromRegHostsCacheFileBySockaddr(const struct sockaddr *sa, char *buf, int size) {
    return getNiFromRegHostsCacheFileBySockaddr(nsDefaultState_(), sa, buf, size);
}

int ns_setP4RegHostsCache(nsState *st, const char *clusterName) {
    free(st->clusterName);
    st->clusterName = clusterName != nullptr ? strdup(clusterName) : nullptr;
    return setLastModifiedTime4RegHostsCache(st, getRegHostsCacheFilePath(st));
}

int ns_setP4RegHostsCache(const char *clusterName) {
    return ns_setP4RegHostsCache(nsDefaultState_(), clusterName);
}
