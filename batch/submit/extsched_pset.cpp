/*
 * Locates a keyword's section in an option string and parses the PSET one into cell count,
 * processors per cell and cell list. psetSyntaxCheck drives the work: it fetches the section as a
 * heap copy, has it parsed into a local record and fills the caller's record only once everything,
 * including the copy of the cell list, has succeeded. The parser relies on that record starting
 * zeroed, because 0 means "not given" in its tests for repeated and conflicting items. The message
 * function writes to a static buffer that its next call overwrites.
 */
#include "batch/submit/extsched_pset.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "batch/submit/extsched_words.h"

using extsched_::clamp32;
using extsched_::readDigits;
using extsched_::sameWord;
using extsched_::split;
using extsched_::strip;

namespace {

char errText[512];

const char *getExtParam(const confParamEnt *params, const char *name) {
    // The table ends at an entry with a null name, and a null table counts as empty. The first
    // matching name decides, even when its value is null.
    for (const confParamEnt *e = params; e != nullptr && e->paramName != nullptr; e++)
        if (strcmp(e->paramName, name) == 0) return e->paramValue;
    return nullptr;
}

// One cell number: decimal, octal after 0, hexadecimal after 0x.
bool parseCellId(const std::string &s, long *id) {
    if (s.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char *end = nullptr;
    const long v = strtol(s.c_str(), &end, 0);
    // The whole text must be used up: "010" reads as 8, while "12x" stops at the 'x' and fails.
    if (*end != '\0' || errno == ERANGE) return false;
    *id = v;
    return true;
}

// Checks each cell or range and returns the list as it was written, not a normalised form. An
// empty value is accepted and recorded through the flag alone.
int checkPsetCellList(const std::string &value, psetExtSchedOpt *r, std::string *list) {
    if (value.empty()) {
        r->psetFlags |= PSET_CELL_LIST_EMPTY;
        return 1;
    }
    int code = 1;
    for (const std::string &raw : split(value, ',')) {
        const std::string part = strip(raw);
        if (part.empty()) continue;
        const size_t dash = part.find('-');
        long a = 0, b = 0;
        // The text before the first '-' may not be empty, so "-5" gives -10. In "3--1" the second
        // number reads as -1 and gives -11.
        if (!parseCellId(strip(part.substr(0, dash)), &a)) return -10;
        if (a < 0 || a > 127) return -11;
        if (dash == std::string::npos) continue;
        if (!parseCellId(strip(part.substr(dash + 1)), &b)) return -10;
        if (b < 0 || b > 127) return -11;
        // A reversed range is only noted and the scan goes on, so an out-of-range cell further
        // along takes precedence: "5-3" gives -10, but "5-3,200" gives -11.
        if (b < a) code = -10;
    }
    *list = value;
    return code;
}

int parsePsetOptions(const std::string &section, psetExtSchedOpt *r, std::string *list, bool *hasList,
                     const confParamEnt *params) {
    long long maxPtile = 64;
    const char *lim = getExtParam(params, "VQB_PSET_MAXPTILE");
    // Text that does not start with a number reads as 0 and so leaves the limit at 64.
    if (lim != nullptr && strtoll(lim, nullptr, 10) >= 1) maxPtile = strtoll(lim, nullptr, 10);
    const std::string text = strip(section);
    if (text.empty()) return 1;
    for (const std::string &raw : split(text, ';')) {
        const std::string item = strip(raw);
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = strip(item.substr(0, eq));
        const bool known = sameWord(key, "CELLS") || sameWord(key, "PTILE") || sameWord(key, "CELL_LIST");
        // The name is tested before the '=': "FOO" gives -8, a bare "CELLS" gives -9.
        if (!known) return -8;
        if (eq == std::string::npos) return -9;
        const std::string value = strip(item.substr(eq + 1));
        int64_t n = 0;
        if (sameWord(key, "CELLS") || sameWord(key, "PTILE")) {
            const bool cells = sameWord(key, "CELLS");
            // mine refers to the field of the key at hand, so writing it updates the record; other
            // is just a copy for the conflict test.
            int32_t &mine = cells ? r->psetCells : r->psetPtile;
            const int32_t other = cells ? r->psetPtile : r->psetCells;
            // An earlier empty value left -1 here, so "CELLS=;CELLS=4" is refused as a repeat too.
            if (mine != 0) return -4;
            if (value.empty()) {
                mine = -1;
            } else {
                // Zero is refused, which keeps 0 free to mean "not given". The upper limit applies
                // to PTILE alone.
                if (!readDigits(value, &n) || n <= 0 || (!cells && n > maxPtile)) return cells ? -6 : -7;
                mine = clamp32(n);
            }
            // The two conflict only when both carry a number: "CELLS=4;PTILE=2" gives -5, while
            // "CELLS=4;PTILE=" passes with psetPtile at -1.
            if (mine != -1 && other != 0 && other != -1) return -5;
        } else {
            // A non-empty list sets hasList and an empty one sets the flag, so both are needed to
            // spot a repeat.
            if (*hasList || (r->psetFlags & PSET_CELL_LIST_EMPTY)) return -4;
            std::string got;
            const int cc = checkPsetCellList(value, r, &got);
            if (cc < 0) return cc;
            if (!value.empty()) {
                *list = got;
                *hasList = true;
            }
        }
    }
    return 1;
}

}  // namespace

int getExtSection(const char *options, const char *keyword, char **section) {
    if (section == nullptr) return -3;
    try {
        const std::string s(options != nullptr ? options : "");
        const std::string key(keyword);
        size_t from = 0;
        for (;;) {
            const size_t at = s.find(key, from);
            if (at == std::string::npos) return 0;
            if (extsched_::sectionStarts(s, at)) {
                const size_t open = at + key.size();
                // Brackets are not nested here: "PSET[a[1]b]" yields "a[1".
                const size_t close = s.find(']', open);
                if (close == std::string::npos) return -2;
                char *copy = strdup(s.substr(open, close - open).c_str());
                if (copy == nullptr) return -1;
                *section = copy;
                return 1;
            }
            const size_t close = s.find(']', at);
            if (close == std::string::npos) return -100;
            // The search resumes after the ']' of the glued occurrence, so nothing inside its
            // brackets can match. In "XPSET[a];PSET[b]" position 1 is rejected, the ']' at 7 is
            // skipped and the match at 9 yields "b".
            from = close + 1;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int getPsetSection(const char *options, char **section) { return getExtSection(options, "PSET[", section); }

int psetSyntaxCheck(const char *options, psetExtSchedOpt *out, confParamEnt *params) {
    if (options == nullptr) return 0;
    char *section = nullptr;
    int cc = getPsetSection(options, &section);
    if (cc != 1) return cc;
    std::unique_ptr<char, decltype(&free)> hold(section, &free);
    try {
        psetExtSchedOpt r{};
        std::string list;
        bool hasList = false;
        cc = parsePsetOptions(section, &r, &list, &hasList, params);
        if (cc != 1 || out == nullptr) return cc;
        char *copy = nullptr;
        // Copied before *out is touched, so running out of memory leaves the caller's record
        // unchanged.
        if (hasList && (copy = strdup(list.c_str())) == nullptr) return -1;
        *out = r;
        out->psetCellList = copy;
        return 1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

char *psetStrError(int code) {
    struct Text {
        int code, msg;
        const char *text;
    } static const texts[] = {
        {-1, 5751, "Failed to allocate memory"},
        {-2, 5752, "Syntax error, square brackets are mismatched in the PSET external scheduler option"},
        {-3, 5754, "Incorrect function parameters"},
        {-4, 5755, "Syntax error, you can specify only one PSET external scheduler option"},
        {-5, 5756, "Syntax error, you cannot specify both CELLS and PTILE in the PSET external scheduler option"},
        {-6, 5757, "Syntax error, value of PSET CELLS is not correct"},
        {-7, 5758, "Syntax error, value of PSET PTILE is not correct"},
        {-8, 5759, "Syntax error, unknown PSET option"},
        {-9, 5760, "Syntax error, incorrect PSET option format"},
        {-10, 5761, "Syntax error, value of PSET CELL_LIST is not correct"},
        {-11, 5762, "Syntax error, cell id in PSET CELL_LIST must be between 0 and %d"},
        {-100, 5753, "External scheduler options syntax error"},
    };
    // Each message below is used as a format with 127 as its argument. Of the default texts only
    // the one for -11 prints it, and it has to agree with the limit in checkPsetCellList.
    errText[0] = '\0';
    for (const Text &t : texts)
        if (t.code == code) snprintf(errText, sizeof errText, _i18n_msg_get(vq_catd, 37, t.msg, t.text), 127);
    return errText;
}
