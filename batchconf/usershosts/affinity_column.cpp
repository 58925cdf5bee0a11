/*
 * Reads the AFFINITY value word by word, decides which one specifier it holds and returns the text
 * to keep. The words of a CPU_LIST are first joined into one list, which the list checker then
 * tests without storing numbers; the same checker expands a list into an array when it is given
 * outputs. An error ends the word loop and is logged once at the end, where the result becomes an
 * empty string and the base error is set.
 */
#include "batchconf/usershosts/affinity_column.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"

namespace {

const int VQE_CONF_WARNING = 68;

enum ColumnError { E_NONE, E_FORMAT, E_RANGE, E_REPEATED, E_KEYWORD };

// Reads a decimal number at *p into *value (capped above the largest
// processor number so that it cannot overflow); false when no digit is there.
bool readNumber(const char **p, unsigned long *value) {
    if (!isdigit(static_cast<unsigned char>(**p))) return false;
    unsigned long v = 0;
    while (isdigit(static_cast<unsigned char>(**p))) {
        // Digits past the cap are still consumed but no longer counted in: 9999999 stops at 99999,
        // which is above 65535 and so still gives the range error, and reading goes on at the
        // first character after the number.
        if (v <= AFFINITY_CPU_MAX) v = v * 10 + static_cast<unsigned long>(**p - '0');
        (*p)++;
    }
    *value = v;
    return true;
}

bool isSep(char c) { return c == ',' || c == '-'; }

}  // namespace

int validateCpulist(const char *text, int *count, unsigned short **list) {
    if (text == nullptr) return -1;
    if (text[0] == '\0') return 0;
    const bool outputs = count != nullptr && list != nullptr;
    size_t room = 16, used = 0;
    unsigned short *cpus = nullptr;
    if (outputs) {
        *list = nullptr;
        cpus = static_cast<unsigned short *>(calloc(room, sizeof(unsigned short)));
        if (cpus == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "validateCpulist", "calloc");
            return -1;
        }
    }
    // Error exits from here on go through this, so the partial array is freed; without outputs the
    // pointer is null and free does nothing.
    auto fail = [&](int code) {
        free(cpus);
        return code;
    };
    // Looking at the whole text first makes a foreign character win over a range error: 70000,x
    // gives -1, not -2.
    for (const char *c = text; *c; c++) {
        if (!isdigit(static_cast<unsigned char>(*c)) && !isSep(*c)) return fail(-1);
    }
    if (isSep(text[0])) return fail(-1);

    const char *p = text;
    for (;;) {
        unsigned long first, second;
        if (!readNumber(&p, &first)) return fail(-1);
        // Refuses two separators in a row, as in 1,,2 or 1--2.
        if (isSep(*p) && isSep(p[1])) return fail(-1);
        second = first;
        if (*p == '-') {
            p++;
            if (!readNumber(&p, &second)) return fail(-1);
            // A range has just two ends: after 1-2 another dash, as in 1-2-3, is refused.
            if (*p != ',' && *p != '\0') return fail(-1);
        }
        // The order is checked before the limit, so 70000-5 gives -1 while 5-70000 gives -2.
        if (second < first) return fail(-1);
        if (first > AFFINITY_CPU_MAX || second > AFFINITY_CPU_MAX) return fail(-2);
        if (outputs) {
            // The counter is wider than the stored type, so a range ending at 65535 still
            // terminates; an unsigned short would wrap to 0.
            for (unsigned long cpu = first; cpu <= second; cpu++) {
                if (used == room) {
                    // The new pointer stays apart until it is known to be good, because after a
                    // failed realloc the old array still has to be freed by fail.
                    auto *bigger = static_cast<unsigned short *>(realloc(cpus, room * 2 * sizeof(unsigned short)));
                    if (bigger == nullptr) {
                        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "validateCpulist",
                                  "realloc");
                        return fail(-1);
                    }
                    cpus = bigger;
                    room *= 2;
                }
                cpus[used++] = static_cast<unsigned short>(cpu);
            }
        }
        if (*p == '\0') break;
        p++;  // the comma; an item must follow it
        if (*p == '\0') return fail(-1);
    }
    if (outputs) {
        *count = static_cast<int>(used);
        *list = cpus;
    }
    return 0;
}

char *validateAffinityColumn(const char *value, const char *fileName, int lineNum, const char *sectionName) {
    if (value == nullptr) return nullptr;
    // Words are taken from a copy, so value stays whole for the messages below.
    std::string copy(value);
    char *cursor = copy.data();
    bool sawY = false, sawN = false, sawList = false;
    std::string cpuList;
    std::string badWord;
    ColumnError err = E_NONE;

    while (err == E_NONE) {
        char *word = getNextWord_(&cursor);
        if (word == nullptr) break;
        if (strcasecmp(word, "Y") == 0) {
            if (sawY) err = E_REPEATED;
            sawY = true;
        } else if (strcasecmp(word, "N") == 0) {
            if (sawN) err = E_REPEATED;
            sawN = true;
        } else if (strncmp(word, "CPU_LIST=\"", 10) == 0) {
            if (sawList) {
                err = E_REPEATED;
                break;
            }
            sawList = true;
            std::string part(word + 10);
            bool closed = false;
            if (!part.empty() && part.back() == '"') {
                part.pop_back();
                closed = true;
            }
            cpuList = part;
            // Collects further words until one ends in a quote: 1, and 3-5" are joined to 1,3-5.
            // Running out of words first means the quote was not closed.
            while (!closed) {
                char *next = getNextWord_(&cursor);
                if (next == nullptr) {
                    err = E_FORMAT;
                    break;
                }
                std::string piece(next);
                if (!piece.empty() && piece.back() == '"') {
                    piece.pop_back();
                    closed = true;
                }
                // Two numbers separated only by blanks.
                if (!cpuList.empty() && isdigit(static_cast<unsigned char>(cpuList.back())) && !piece.empty() &&
                    isdigit(static_cast<unsigned char>(piece[0]))) {
                    // Joining these would turn 1 3 into the valid number 13.
                    err = E_FORMAT;
                    break;
                }
                cpuList += piece;
            }
            if (err != E_NONE) break;
            int rc = validateCpulist(cpuList.c_str(), nullptr, nullptr);
            if (rc == -1) err = E_FORMAT;
            if (rc == -2) err = E_RANGE;
        } else {
            err = E_KEYWORD;
            badWord = word;
        }
    }
    // Repeats of one specifier were caught in the loop; this catches different ones together, such
    // as Y N.
    if (err == E_NONE && (sawY + sawN + sawList) > 1) err = E_REPEATED;

    const char *file = fileName ? fileName : "";
    const char *section = sectionName ? sectionName : "";
    switch (err) {
        case E_NONE:
            return strdup(sawY ? "all" : sawList ? cpuList.c_str() : "");
        case E_FORMAT:
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 6300,
                                    "File %s section %s at line %d: CPU_LIST format is incorrect in AFFINITY column "
                                    "<%s>. Ignored."),
                      file, section, lineNum, value);
            break;
        case E_RANGE:
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 6301,
                                    "File %s section %s at line %d: error in AFFINITY column <%s>. The CPU list must "
                                    "be between 0 and %d. Ignored."),
                      file, section, lineNum, value, AFFINITY_CPU_MAX);
            break;
        case E_REPEATED:
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 6302,
                                    "File %s section %s at line %d: error in AFFINITY column <%s>. Multiple specifiers "
                                    "are not valid for AFFINITY. Ignored."),
                      file, section, lineNum, value);
            break;
        case E_KEYWORD:
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 13, 6303,
                                    "File %s section %s at line %d: error in AFFINITY column <%s>. Incorrect keyword "
                                    "<%s> for AFFINITY. Ignored."),
                      file, section, lineNum, value, badWord.c_str());
            break;
    }
    // Reached by the four error cases, as the good one returned above; the empty string is
    // allocated so that the caller owns the result either way.
    vqerrno = VQE_CONF_WARNING;
    return strdup("");
}
