/*
 * Splits resource requirement strings into their keyword sections and folds several strings into
 * one. parseResReqSections cuts a copy of one string in a shared static buffer, sortBySections
 * folds the pieces into the heap texts of a resReqMerge, and mergeSections writes these back as a
 * single string; getMergedResReq runs the whole chain for two strings. A merge must go through
 * initResReqMerge before its first string and freeResReqMerge after its last. Pieces handed out by
 * the parser stay valid until the next parse or reset, so calls must not overlap.
 */
#include "batch/submit/resreq_sections.h"

#include <syslog.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"

// The RESREQ_ constants index this table, so its order must match them; it is also the order in
// which mergeSections writes the sections.
const char *const resReqKeywords[RESREQ_NSECTIONS] = {"select", "order", "rusage", "filter",
                                                      "span",   "same",  "cu",     "affinity"};

namespace {

// The splitter's buffer: grown to each string, never shrunk.
struct SplitState {
    char *buf = nullptr;
    size_t size = 0;
};
SplitState split;

// Stands for an absent section. The parser recognises it by address, which tells it apart from a
// section that is present but empty.
char emptyText[1] = "";

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlankChar(s[b])) b++;
    while (e > b && isBlankChar(s[e - 1])) e--;
    return s.substr(b, e - b);
}

// A second text for one of the other sections makes sortBySections fail, even when that text is
// blank.
bool foldable(int i) {
    return i == RESREQ_SELECT || i == RESREQ_ORDER || i == RESREQ_RUSAGE || i == RESREQ_SAME;
}

// counts and firstMerge keep their values, so a merge dropped after an error needs initResReqMerge
// before it is used again.
void dropSections(resReqMerge *m) {
    for (char *&s : m->sections) {
        free(s);
        s = nullptr;
    }
    m->rusageAlternatives.clear();
}

// Adds the rusage text t to the alternatives.
void addAlternatives(std::vector<std::string> &alts, const std::string &t) {
    // m is the number of alternatives in t, one more than the "||" separators found.
    size_t m = 1;
    for (size_t p = t.find("||"); p != std::string::npos; p = t.find("||", p + 2)) m++;
    const size_t n = alts.size();
    if (n > 0 && m == 1) {
        const bool tBlank = isFakeResString(t.c_str());
        // A single new text is appended to each alternative: {"a", "b"} with "c" becomes {"a,c",
        // "b,c"}. A blank side keeps its place, so only the comma marks it.
        for (std::string &e : alts) {
            e = isFakeResString(e.c_str()) ? std::string(",") : e + ",";
            if (!tBlank) e += t;
        }
        return;
    }
    std::vector<std::string> parts;
    if (m == 1) {
        parts.push_back(trimmed(t));
    } else {
        size_t i = 0;
        // A run of bars is skipped as one separator, yet m parts are always produced: "a||||b"
        // counts as 3 and gives "a", "b" and an empty part.
        while (parts.size() < m) {
            size_t j = t.find('|', i);
            if (j == std::string::npos) j = t.size();
            if (i <= t.size())
                parts.push_back(trimmed(t.substr(std::min(i, t.size()), j - std::min(i, t.size()))));
            else
                parts.push_back("");
            i = j;
            while (i < t.size() && t[i] == '|') i++;
            if (j == t.size()) i = t.size() + 1;
        }
    }
    for (std::string &p : parts)
        if (p.empty()) p = " ";
    if (n == 0) {
        alts = parts;
        return;
    }
    // Each old alternative is paired with each new one, the old index running fastest: {"a", "b"}
    // with "c||d" gives "a,c", "b,c", "a,d", "b,d".
    std::vector<std::string> out(n * m);
    for (size_t j = 0; j < m; j++) {
        const bool pBlank = isFakeResString(parts[j].c_str());
        for (size_t k = 0; k < n; k++) {
            const bool eBlank = isFakeResString(alts[k].c_str());
            std::string &o = out[k + n * j];
            if (eBlank && pBlank)
                o = ",";
            else if (eBlank)
                o = "," + parts[j];
            else if (pBlank)
                o = alts[k] + ",";
            else
                o = alts[k] + "," + parts[j];
        }
    }
    alts = std::move(out);
}

}  // namespace

// firstMerge is -1 while nothing is stored, 1 while the stored text is still unfolded and 0 after
// folding. Pointers are overwritten without being freed, so a merge that holds texts must be
// released first.
void initResReqMerge(resReqMerge *m) {
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        m->sections[i] = nullptr;
        m->firstMerge[i] = -1;
        m->counts[i] = 0;
    }
    m->rusageAlternatives.clear();
}

void freeResReqMerge(resReqMerge *m) {
    if (m != nullptr) dropSections(m);
}

int isFakeResString(const char *text) {
    if (text == nullptr) return 1;
    for (; *text; text++)
        if (!isBlankChar(*text)) return 0;
    return 1;
}

// Returns 0, -1 for a null string or a missing "]", or -5 when memory runs out. The counts are
// added to, not reset, so they build up over several strings; a failed call leaves them alone.
int parseResReqSections(const char *str, char *sections[RESREQ_NSECTIONS], int32_t counts[RESREQ_NSECTIONS]) {
    if (str == nullptr) return -1;
    const size_t len = strlen(str);
    if (split.size < len + 1) {
        char *nb = static_cast<char *>(realloc(split.buf, len + 1));
        // The old buffer and its size remain valid when realloc fails.
        if (nb == nullptr) return -5;
        split.buf = nb;
        split.size = len + 1;
    }
    char *buf = split.buf;
    memcpy(buf, str, len + 1);

    char *start[RESREQ_NSECTIONS];
    // Every section is located before any is cut, since the NULs written below would hide the rest
    // of the string from strstr.
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        start[i] = nullptr;
        const size_t kl = strlen(resReqKeywords[i]);
        for (char *p = strstr(buf, resReqKeywords[i]); p != nullptr; p = strstr(p + 1, resReqKeywords[i])) {
            // A keyword counts only with "[" directly behind it, so the word "order" within an
            // expression is passed over.
            if (p[kl] == '[') {
                start[i] = p;
                break;
            }
        }
    }
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        sections[i] = emptyText;
        if (start[i] == nullptr) continue;
        char *text = start[i] + strlen(resReqKeywords[i]) + 1;
        *start[i] = '\0';
        char *end = strchr(text, ']');
        if (end == nullptr) return -1;
        *end = '\0';
        sections[i] = text;
    }
    // Without "select[", the text before the first section is the selection: "mem>10 order[ut]"
    // gives "mem>10". Its count is not raised.
    if (start[RESREQ_SELECT] == nullptr) sections[RESREQ_SELECT] = buf;
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        char *s = sections[i];
        if (s == emptyText) continue;
        size_t n = strlen(s);
        while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
        if (start[i] != nullptr) {
            // An empty section becomes one space, because sortBySections skips texts that start
            // with a NUL and would lose it. This is a literal and must not be written to.
            if (n == 0) sections[i] = const_cast<char *>(" ");
            counts[i]++;
        }
    }
    return 0;
}

// Call once per string, in order. Any failure drops everything gathered so far and sets vqberrno,
// so no half-folded merge remains.
int sortBySections(const char *str, resReqMerge *m) {
    if (m == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    char *texts[RESREQ_NSECTIONS];
    const int cc = parseResReqSections(str, texts, m->counts);
    if (cc != 0) {
        dropSections(m);
        vqberrno = VQBE_BAD_RESREQ;
        return cc;
    }
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        if (m->counts[i] > 1 && (m->sections[i] == nullptr || m->sections[i][0] == '\0')) {
            free(m->sections[i]);
            m->sections[i] = strdup(" ");
            if (m->sections[i] == nullptr) goto nomem;
        }
    }
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        const char *t = texts[i];
        if (t[0] == '\0') continue;
        std::string folded;
        if (m->sections[i] == nullptr) {
            folded = t;
            m->firstMerge[i] = 1;
        } else if (!foldable(i)) {
            fprintf(
                stderr, "%s\n",
                _i18n_msg_get(vq_catd, 13, 442,
                              "Syntax Error: Multiple -R resource requirement strings are not supported on "
                              "\"span\", \"cu\" and \"affinity\" sections. Specify multiple -R resource "
                              "requirement strings only on order, same, rusage, and select sections."));
            dropSections(m);
            vqberrno = VQBE_BAD_RESREQ;
            return -1;
        } else if (isFakeResString(t)) {
            continue;
        } else if (isFakeResString(m->sections[i])) {
            // The stored text was blank, so the new one replaces it; firstMerge stays 1 and the
            // next fold still treats it as unfolded.
            folded = t;
        } else {
            folded = m->sections[i];
            // Runs once per section, at its first real fold. The brackets hold the first selection
            // together: "a||b" with "c" becomes "(a||b)&&(c)", and a later "d" just adds "&&(d)".
            if (m->firstMerge[i] == 1) {
                if (i == RESREQ_SELECT) folded = "(" + folded + ")";
                if (i == RESREQ_RUSAGE) {
                    m->rusageAlternatives.clear();
                    addAlternatives(m->rusageAlternatives, folded);
                }
                m->firstMerge[i] = 0;
            }
            switch (i) {
                case RESREQ_SELECT:
                    folded += std::string("&&(") + t + ")";
                    break;
                case RESREQ_SAME:
                    folded += std::string(":") + t;
                    break;
                case RESREQ_ORDER:
                    // The "!" belongs at the front of the whole order text, once: "ut" with "!mem"
                    // becomes "!ut:mem".
                    if (t[0] == '!') {
                        t++;
                        if (folded[0] != '!') folded = "!" + folded;
                    }
                    folded += std::string(":") + t;
                    break;
                default: {  // rusage
                    addAlternatives(m->rusageAlternatives, t);
                    // The text is rebuilt from the alternatives, since a new text goes into each
                    // of them: "mem=1||mem=2" with "swp=3" becomes "mem=1,swp=3||mem=2,swp=3".
                    folded.clear();
                    for (size_t k = 0; k < m->rusageAlternatives.size(); k++) {
                        if (k > 0) folded += "||";
                        folded += m->rusageAlternatives[k];
                    }
                }
            }
        }
        char *copy = strdup(folded.c_str());
        if (copy == nullptr) goto nomem;
        // Freed only once the copy exists, so the merge never points at released memory.
        free(m->sections[i]);
        m->sections[i] = copy;
    }
    for (char *s : m->sections) {
        if (s == nullptr) continue;
        const std::string t = trimmed(s);
        // Trimming never lengthens a text, so it fits back into its own allocation. A lone space
        // ends up as the empty text, which mergeSections writes as "[]".
        memcpy(s, t.c_str(), t.size() + 1);
    }
    return 0;

nomem:
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "sortBySections()", "malloc");
    dropSections(m);
    vqberrno = VQBE_NO_MEM;
    return -1;
}

// Every section is written with its keyword and a leading space, so a bare "mem>10" comes back as
// " select[mem>10]". A merge with no sections gives an empty string, not null.
char *mergeSections(const resReqMerge *m) {
    std::string out;
    for (int i = 0; i < RESREQ_NSECTIONS; i++) {
        if (m->sections[i] != nullptr)
            out += std::string(" ") + resReqKeywords[i] + "[" + m->sections[i] + "]";
        else if (m->counts[i] > 0)
            out += std::string(" ") + resReqKeywords[i] + "[]";
    }
    char *res = strdup(out.c_str());
    if (res == nullptr) {
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG, "%s: reqSect realloc (%d) failed: %m", "mergeSections()",
                      static_cast<int>(out.size() + 1));
        vqberrno = VQBE_NO_MEM;
    }
    return res;
}

// A single string is copied unparsed, so its syntax is not checked. "select[a] order[ut]" with
// "select[b] order[mem]" gives " select[(a)&&(b)] order[ut:mem]". The caller frees the result;
// null means both were null or the merge failed.
char *getMergedResReq(const char *first, const char *second) {
    if (first == nullptr && second == nullptr) return nullptr;
    if (first == nullptr || second == nullptr) return strdup(first != nullptr ? first : second);
    resReqMerge m;
    initResReqMerge(&m);
    char *res = nullptr;
    if (sortBySections(first, &m) == 0 && sortBySections(second, &m) == 0) res = mergeSections(&m);
    freeResReqMerge(&m);
    return res;
}

// Pieces from an earlier parse become invalid here. The parser may be used again, because the zero
// size makes it allocate a new buffer.
void resetResReqSections_(void) {
    free(split.buf);
    split.buf = nullptr;
    split.size = 0;
}
