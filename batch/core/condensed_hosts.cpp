#include "batch/core/condensed_hosts.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"

namespace {

// Widest index the grammar takes, in characters.
const int kMaxIndexWidth = 9;

// Character classes and states of the pattern recogniser.
enum CharClass { C_COMMA, C_DASH, C_OPEN, C_CLOSE, C_DIGIT, C_OTHER, C_END };
enum State { S_START, S_NAME, S_OPEN, S_START_IDX, S_COMMA, S_DASH, S_END_IDX, S_CLOSE, S_ACCEPT, S_FAIL };

const State kNext[8][7] = {
    // comma     dash      [        ]          digit        other    end
    {S_NAME, S_NAME, S_OPEN, S_FAIL, S_NAME, S_NAME, S_FAIL},                   // start
    {S_NAME, S_NAME, S_OPEN, S_FAIL, S_NAME, S_NAME, S_ACCEPT},                 // name text
    {S_FAIL, S_FAIL, S_FAIL, S_FAIL, S_START_IDX, S_FAIL, S_FAIL},              // after [
    {S_COMMA, S_DASH, S_FAIL, S_CLOSE, S_START_IDX, S_FAIL, S_FAIL},            // start index
    {S_FAIL, S_FAIL, S_FAIL, S_FAIL, S_START_IDX, S_FAIL, S_FAIL},              // after comma
    {S_FAIL, S_FAIL, S_FAIL, S_FAIL, S_END_IDX, S_FAIL, S_FAIL},                // after dash
    {S_COMMA, S_FAIL, S_FAIL, S_CLOSE, S_END_IDX, S_FAIL, S_FAIL},              // end index
    {S_CLOSE, S_CLOSE, S_FAIL, S_FAIL, S_CLOSE, S_CLOSE, S_ACCEPT},             // after ]
};

// Error of a failing transition on a character other than the end, by state.
const int kFailError[8] = {CONDHOST_E_SPEC,  CONDHOST_E_SPEC,  CONDHOST_E_NO_INDEX, CONDHOST_E_NOT_INT,
                           CONDHOST_E_COMMA, CONDHOST_E_NO_END, CONDHOST_E_NOT_INT, CONDHOST_E_SPEC};

CharClass classOf(char c) {
    switch (c) {
        case ',': return C_COMMA;
        case '-': return C_DASH;
        case '[': return C_OPEN;
        case ']': return C_CLOSE;
        case '\0': return C_END;
        default: return (c >= '0' && c <= '9') ? C_DIGIT : C_OTHER;
    }
}

// One index as written: its value, leading zeros and significant digits.
struct Index {
    long long value = 0;
    int zeros = 0;
    int digits = 0;
    bool present = false;

    void add(char c) {
        present = true;
        if (value == 0 && c == '0') {
            zeros++;
        } else {
            digits++;
            if (digits <= kMaxIndexWidth + 1) value = value * 10 + (c - '0');
        }
    }
    int width() const { return zeros + digits; }
    // A zero-valued index counts its last zero as a significant digit.
    void adjustZero() {
        if (value == 0 && digits == 0 && zeros > 0) {
            zeros--;
            digits = 1;
        }
    }
};

// Judges a closed element; 0, or the error number. Adds its names to *total.
int judgeElement(Index &start, Index &end, long long *total) {
    if (start.width() > kMaxIndexWidth || end.width() > kMaxIndexWidth) return CONDHOST_E_DIGITS;
    if (!end.present) {
        *total += 1;
    } else {
        if (start.width() > end.width()) return CONDHOST_E_WIDTH;
        if (start.value > end.value) return CONDHOST_E_ORDER;
        *total += end.value - start.value + 1;
    }
    Index s = start, e = end;
    s.adjustZero();
    e.adjustZero();
    if (end.present && s.zeros < e.zeros) return CONDHOST_E_ZEROS;
    start = Index();
    end = Index();
    return 0;
}

// The process-wide array of the plain forms.
char **g_names = nullptr;
int g_count = 0;

void freeNames(char ***names, int *count) {
    if (*names != nullptr) {
        for (int i = 0; i < *count; i++) free((*names)[i]);
        free(*names);
    }
    *names = nullptr;
    *count = 0;
}

// Grows the array by `more` entries; false when memory runs out.
bool grow(char ***names, int count, long long more) {
    long long want = static_cast<long long>(count) + more;
    if (want > INT_MAX || static_cast<unsigned long long>(want) > SIZE_MAX / sizeof(char *)) return false;
    auto **bigger = static_cast<char **>(realloc(*names, static_cast<size_t>(want) * sizeof(char *)));
    if (bigger == nullptr) return false;
    *names = bigger;
    return true;
}

// Reads one index at *p (digits only) into `idx`, advancing *p.
void readIndex(const char **p, Index &idx) {
    while (**p >= '0' && **p <= '9') {
        idx.add(**p);
        (*p)++;
    }
}

// One element of a bracket list as the expansion writes it: the names
// prefix + zeros + the value printed `width` wide + suffix, for every value
// from `first` to `last`.
struct Element {
    std::string zeros;
    int width = 0;
    long long first = 0, last = 0;
    long long count() const { return last - first + 1; }
};

// Calls `each(element)` for the elements of a bracketed pattern in order,
// until it returns false; false then. `prefix` and `suffix` are the text
// around the brackets.
template <typename F>
bool forEachElement(const char *open, const char *close, F each) {
    const char *p = open + 1;
    while (p < close) {
        Index start, end;
        readIndex(&p, start);
        if (*p == '-') {
            p++;
            readIndex(&p, end);
            if (*p == ',') p++;
        } else if (*p == ',') {
            p++;
        }
        if (!end.present) end = start;
        if (!start.present) break;  // not a checked pattern: nothing more to expand
        start.adjustZero();
        end.adjustZero();
        Element e;
        e.zeros.assign(static_cast<size_t>(end.zeros), '0');
        e.width = start.width() - end.zeros;
        e.first = start.value;
        e.last = end.value;
        if (e.count() < 1) continue;
        if (!each(e)) return false;
    }
    return true;
}

std::string elementName(const std::string &prefix, const Element &e, long long v, const char *suffix) {
    char number[16];
    snprintf(number, sizeof(number), "%0*lld", e.width, v);
    return prefix + e.zeros + number + suffix;
}

// The brackets of a pattern, or false for a plain name.
bool bracketsOf(const char *pattern, const char **open, const char **close) {
    *open = twc_strchr(pattern, '[');
    *close = twc_strchr(pattern, ']');
    return *open != nullptr && *close != nullptr && *close > *open;
}

// Appends the pattern's names; false (everything freed, batch error 55) when
// memory runs out.
bool expandInto(const char *pattern, int *count, char ***names) {
    const char *open = nullptr, *close = nullptr;
    if (!bracketsOf(pattern, &open, &close)) {
        char *copy = strdup(pattern);
        if (copy == nullptr || !grow(names, *count, 1)) {
            free(copy);
            freeNames(names, count);
            vqberrno = CONDHOST_E_NOMEM;
            return false;
        }
        (*names)[(*count)++] = copy;
        return true;
    }
    const std::string prefix(pattern, open - pattern);
    const bool done = forEachElement(open, close, [&](const Element &e) {
        if (!grow(names, *count, e.count())) return false;
        for (long long v = e.first; v <= e.last; v++) {
            char *copy = strdup(elementName(prefix, e, v, close + 1).c_str());
            if (copy == nullptr) return false;
            (*names)[(*count)++] = copy;
        }
        return true;
    });
    if (!done) {
        freeNames(names, count);
        vqberrno = CONDHOST_E_NOMEM;
        return false;
    }
    return true;
}

}  // namespace

int checkHostPattern(const char *pattern, int *error) {
    int dummy = 0;
    if (error == nullptr) error = &dummy;
    if (pattern == nullptr) {
        *error = CONDHOST_E_SPEC;
        return -1;
    }
    State state = S_START;
    bool brackets = false;
    bool pendingJudge = false;
    long long total = 0;
    Index start, end;
    for (const char *p = pattern;; p++) {
        char c = *p;
        if (pendingJudge) {
            pendingJudge = false;
            int err = judgeElement(start, end, &total);
            if (err != 0) {
                *error = err;
                return -1;
            }
        }
        CharClass cls = classOf(c);
        State next = kNext[state][cls];
        if (next == S_FAIL) {
            *error = cls == C_END ? CONDHOST_E_SPEC : kFailError[state];
            return -1;
        }
        if (next == S_START_IDX) start.add(c);
        if (next == S_END_IDX) end.add(c);
        if (next == S_OPEN) brackets = true;
        if (next == S_COMMA || (next == S_CLOSE && state != S_CLOSE)) pendingJudge = true;
        state = next;
        if (state == S_ACCEPT) break;
    }
    if (!brackets) return 1;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

char **expandCondensedHostName(const char *pattern, int *count) {
    if (*count == 0) {
        // The previous array belongs to its caller.
        g_names = nullptr;
        g_count = 0;
    }
    g_count = *count;
    if (!expandInto(pattern, &g_count, &g_names)) {
        *count = 0;
        return nullptr;
    }
    *count = g_count;
    return g_names;
}

char **expandCondensedHosts(const char *pattern, int *count, int maximum, int *error) {
    int n = checkHostPattern(pattern, error);
    if (n < 0) return nullptr;
    if (static_cast<long long>(*count) + n > maximum) {
        // The caller abandons the sequence: release what it gathered.
        if (*count > 0) {
            g_count = *count;
            freeNames(&g_names, &g_count);
        }
        *error = CONDHOST_E_TOO_MANY;
        *count = 0;
        return nullptr;
    }
    char **names = expandCondensedHostName(pattern, count);
    if (names == nullptr) *error = vqberrno;
    return names;
}

char *condensedHostAt(const char *pattern, int index) {
    if (pattern == nullptr || index < 0) return nullptr;
    const char *open = nullptr, *close = nullptr;
    if (!bracketsOf(pattern, &open, &close)) return index == 0 ? strdup(pattern) : nullptr;
    const std::string prefix(pattern, open - pattern);
    long long left = index;
    std::string found;
    forEachElement(open, close, [&](const Element &e) {
        if (left >= e.count()) {
            left -= e.count();
            return true;
        }
        found = elementName(prefix, e, e.first + left, close + 1);
        return false;
    });
    return found.empty() ? nullptr : strdup(found.c_str());
}

void expandCondensedHostName_r(const char *pattern, int *count, char ***names) {
    expandInto(pattern, count, names);
}

int expandCondensedHosts_r(const char *pattern, int *count, int maximum, int *error, char ***names) {
    int n = checkHostPattern(pattern, error);
    if (n < 0) return -1;
    if (static_cast<long long>(*count) + n > maximum) {
        freeNames(names, count);
        *error = CONDHOST_E_TOO_MANY;
        return -1;
    }
    expandCondensedHostName_r(pattern, count, names);
    if (*names == nullptr) {
        *error = vqberrno;
        return -1;
    }
    return 0;
}
