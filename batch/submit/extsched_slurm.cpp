/*
 * Checks the SLURM[...] section of an option string and, on request, returns its values in a
 * record with heap strings. The section is first cut out with nested brackets kept whole, then
 * split into key=value items whose results gather in a local record. Only when all items are
 * accepted are the strings duplicated and the caller's record written, so a refusal leaves that
 * record untouched. The strings in a filled record belong to the caller.
 */
#include "batch/submit/extsched_slurm.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/submit/extsched_extract.h"
#include "batch/submit/extsched_words.h"

using extsched_::clamp32;
using extsched_::readDigits;
using extsched_::sameWord;
using extsched_::split;
using extsched_::strip;

namespace {

// Stored when constraint, nodelist or exclude is given with an empty value, which keeps that apart
// from not given at all.
const char disabled[] = "EXTSCH_OPTION_DISABLE";

// The parse's own record: strings held as optional texts.
struct Parsed {
    // Zero means not given and -1 given empty; the repeat tests in parseSection rest on 0 being
    // the start value.
    int32_t minNodes = 0, maxNodes = 0, mincpus = 0, mem = 0, tmp = 0, contiguous = 0;
    std::optional<std::string> constraint, nodelist, exclude;
};

bool number(const std::string &value, int32_t *field) {
    const std::string v = strip(value);
    if (v.empty()) {
        *field = -1;
        return true;
    }
    int64_t n;
    if (!readDigits(v, &n)) return false;
    *field = clamp32(n);
    return true;
}

// A non-empty "a" or "a-b" with b not below a; empty only when allowed.
bool range(const std::string &value, int32_t *lo, int32_t *hi, bool emptyOk) {
    // A single number sets *lo and leaves *hi alone: "nodes=2" gives 2 and 0, "nodes=2-4" gives 2
    // and 4, and "nodes=" gives -1 for both.
    const std::string v = strip(value);
    if (v.empty()) {
        if (!emptyOk) return false;
        *lo = *hi = -1;
        return true;
    }
    int64_t a, b;
    const size_t dash = v.find('-');
    if (dash == std::string::npos) {
        if (!readDigits(v, &a)) return false;
        *lo = clamp32(a);
        return true;
    }
    // The order is compared on the 64-bit values; after clamp32 two numbers beyond the 32-bit
    // limit would look equal and a reversed range would pass.
    if (!readDigits(strip(v.substr(0, dash)), &a) || !readDigits(strip(v.substr(dash + 1)), &b) || b < a)
        return false;
    *lo = clamp32(a);
    *hi = clamp32(b);
    return true;
}

bool nameChars(const std::string &s) {
    if (s.empty()) return false;
    // Explicit ASCII ranges keep the result independent of the locale.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
            return false;
    return true;
}

// White space around the name is dropped, but a blank within it is refused by nameChars.
bool name(const std::string &s) { return nameChars(strip(s)); }

bool hostName(const std::string &s) {
    const std::string v = strip(s);
    // nameChars refuses empty text, so v[0] is read only when there is a first character. A
    // leading digit or '-' is refused: "1node" fails, "node1" passes.
    return nameChars(v) && ((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z') || v[0] == '_');
}

// Only the verdict matters here; the numbers read are dropped. Empty brackets are refused.
bool bracketRange(const std::string &s) {
    int32_t lo = 0, hi = 0;
    return range(s, &lo, &hi, false);
}

// Accepts names joined by '|' or '&' and stores the stripped text as written.
bool constraint(const std::string &value, std::optional<std::string> *field) {
    const std::string v = strip(value);
    if (v.empty()) {
        *field = disabled;
        return true;
    }
    size_t from = 0;
    for (;;) {
        const size_t op = v.find_first_of("|&", from);
        const std::string piece = v.substr(from, op == std::string::npos ? std::string::npos : op - from);
        if (op == std::string::npos) {
            // Only the last piece may be empty: "a&b|" passes, while "&a" and "a||b" fail on an
            // empty piece before an operator.
            if (!piece.empty() && !name(piece)) return false;
            break;
        }
        if (!name(piece)) return false;
        from = op + 1;
    }
    *field = v;
    return true;
}

bool nodeList(const std::string &value, std::optional<std::string> *field) {
    const std::string v = strip(value);
    if (v.empty()) {
        *field = disabled;
        return true;
    }
    // Splitting at ',' also cuts through brackets, so this remembers an open one from word to
    // word. "n[1-3,5],m" arrives as "n[1-3", "5]" and "m": the first opens, the second closes, and
    // the third is checked as a host name.
    bool inside = false;
    for (const std::string &raw : split(v, ',')) {
        const std::string word = strip(raw);
        if (word.empty()) continue;
        const size_t open = word.find('[');
        if (open != std::string::npos) {
            // A second '[' before the first is closed is refused.
            if (inside) return false;
            if (!hostName(word.substr(0, open))) return false;
            std::string rest = word.substr(open + 1);
            inside = true;
            const size_t close = rest.find(']');
            if (close != std::string::npos) {
                inside = false;
                // Nothing may follow the ']' in the same word: "n[1]x" is refused.
                if (close + 1 != rest.size()) return false;
                rest.resize(close);
            }
            if (!bracketRange(rest)) return false;
        } else if (inside) {
            std::string rest = word;
            const size_t close = rest.find(']');
            if (close != std::string::npos) {
                inside = false;
                rest.resize(close);
            }
            if (!bracketRange(rest)) return false;
        } else {
            if (word.find(']') != std::string::npos || !hostName(word)) return false;
        }
    }
    *field = v;
    return true;
}

int parseSection(const std::string &section, Parsed *p) {
    const std::string text = strip(section);
    if (text.empty()) return 1;
    for (const std::string &raw : split(text, ';')) {
        const std::string word = strip(raw);
        if (word.empty()) continue;
        const size_t eq = word.find('=');
        // Tested before the key is looked at: "foo" gives -6, "foo=1" gives -51.
        if (eq == std::string::npos) return -6;
        const std::string key = strip(word.substr(0, eq));
        const std::string value = strip(word.substr(eq + 1));
        if (sameWord(key, "nodes")) {
            // Both ends are tested, because a range with a minimum of 0 leaves minNodes looking
            // unset.
            if (p->minNodes != 0 || p->maxNodes != 0) return -52;
            if (!range(value, &p->minNodes, &p->maxNodes, true)) return -53;
        } else if (sameWord(key, "mincpus")) {
            if (p->mincpus != 0) return -52;
            if (!number(value, &p->mincpus)) return -54;
        } else if (sameWord(key, "mem")) {
            if (p->mem != 0) return -52;
            if (!number(value, &p->mem)) return -55;
        } else if (sameWord(key, "tmp")) {
            if (p->tmp != 0) return -52;
            if (!number(value, &p->tmp)) return -56;
        } else if (sameWord(key, "constraint")) {
            if (p->constraint || !constraint(value, &p->constraint)) return -57;
        } else if (sameWord(key, "nodelist")) {
            if (p->nodelist) return -52;
            if (!nodeList(value, &p->nodelist)) return -58;
        } else if (sameWord(key, "exclude")) {
            if (p->exclude) return -52;
            if (!nodeList(value, &p->exclude)) return -59;
        } else if (sameWord(key, "contiguous")) {
            if (p->contiguous != 0) return -52;
            const std::string v = strip(value);
            // "no" and an empty value are stored as -1, not 0, so that a second contiguous is
            // still noticed as a repeat.
            if (sameWord(v, "yes"))
                p->contiguous = 1;
            else if (v.empty() || sameWord(v, "no"))
                p->contiguous = -1;
            else
                return -60;
        } else {
            return -51;
        }
    }
    return 1;
}

// A null result means either no value or no memory; *failed tells them apart. It is only ever set,
// so one flag can serve several calls.
char *heapCopy(const std::optional<std::string> &s, bool *failed) {
    if (!s) return nullptr;
    char *c = strdup(s->c_str());
    if (c == nullptr) *failed = true;
    return c;
}

}  // namespace

int slurmSyntaxCheck(const char *options, slurmExtOpts *out) {
    if (logclass & (LC_TRACE | LC_HPC)) vq_syslog(LOG_DEBUG, "%s: entering ...", "slurmSyntaxCheck");
    if (options == nullptr) return 0;
    char *section = nullptr;
    const int found = extractExtschedOptions(&section, "SLURM", options);
    // No section was handed over in these cases, so there is nothing to free.
    if (found <= 0) return found;
    std::unique_ptr<char, decltype(&free)> hold(section, &free);
    try {
        Parsed p;
        const int cc = parseSection(section, &p);
        // Without out this is a pure check and no string is duplicated.
        if (cc != 1 || out == nullptr) return cc;
        bool failed = false;
        // The values are matched by position, so their order must follow the fields of
        // slurmExtOpts.
        slurmExtOpts r{p.minNodes, p.maxNodes, p.mincpus, p.mem, p.tmp,
                       heapCopy(p.constraint, &failed), heapCopy(p.nodelist, &failed),
                       heapCopy(p.exclude, &failed), p.contiguous};
        // Any of the three copies may have failed; free ignores null, so all are released without
        // asking which.
        if (failed) {
            free(r.constraint);
            free(r.nodelist);
            free(r.exclude);
            return -2;
        }
        *out = r;
        return 1;
    } catch (const std::bad_alloc &) {
        return -2;
    }
}

// Releases the record as well as its strings, so opts must itself come from malloc or its kin, not
// from the stack.
void freeSlurmExtOptions(slurmExtOpts *opts) {
    if (opts == nullptr) return;
    free(opts->constraint);
    free(opts->nodelist);
    free(opts->exclude);
    free(opts);
}
