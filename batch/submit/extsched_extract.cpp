/*
 * Cuts the text between a keyword's brackets out of an option string and words the result codes of
 * that work and of the SLURM parser. One extractor counts nested brackets and hands over a heap
 * copy; the other first requires the brackets of the whole string to pair, stops at the first ']'
 * and answers from a static buffer. Both leave it to sectionStarts to decide whether an occurrence
 * of the keyword counts. Results held in the static buffers must be used before the next call.
 */
#include "batch/submit/extsched_extract.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/twobyte.h"
#include "batch/submit/extsched_words.h"

using extsched_::sectionStarts;

namespace {

char strErrorBuf[512];
char optionsBuf[512];

struct CodeText {
    int code;
    // Message number within set 37; text is passed along with it as the default.
    int msg;
    const char *text;
};

const CodeText codeTexts[] = {
    {-1, 7005, "External scheduler options syntax error"},
    {-2, 7000, "Failed to allocate memory"},
    {-3, 7001, "Incorrect function parameters"},
    {-4, 7002, "Syntax error, square brackets are mismatched"},
    {-5, 7003, "Syntax error, same external scheduler option keyword is specified more than once"},
    {-6, 7004, "Syntax error, external scheduler option does not follow \"keyword=value\" format"},
    {-51, 7006, "Syntax error, unknown SLURM option"},
    {-52, 7007, "Syntax error, duplicated SLURM options specified"},
    {-53, 7008, "Syntax error, incorrect SLURM option for NODES"},
    {-54, 7009, "Syntax error, incorrect SLURM option for MINCPUS"},
    {-55, 7010, "Syntax error, incorrect SLURM option for MEM"},
    {-56, 7011, "Syntax error, incorrect SLURM option for TMP"},
    {-57, 7012, "Syntax error, incorrect SLURM option for CONSTRAINT"},
    {-58, 7013, "Syntax error, incorrect SLURM option for NODELIST"},
    {-59, 7014, "Syntax error, incorrect SLURM option for EXCLUDE"},
    {-60, 7015, "Syntax error, incorrect SLURM option for CONTIGUOUS"},
};

// Position of the first counting section start of `keyword`, or npos.
size_t findSection(const std::string &s, const std::string &start) {
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(start, from);
        if (at == std::string::npos || sectionStarts(s, at)) return at;
        // A glued occurrence is stepped over by one character, so a later one can still count: for
        // "SLURM[" in "XSLURM[a];SLURM[b]", position 1 is rejected and position 10 is returned.
        from = at + 1;
    }
}

}  // namespace

int extractExtschedOptions(char **section, const char *keyword, const char *options) {
    if (options == nullptr) return 0;
    if (keyword == nullptr || section == nullptr) return -3;
    try {
        const std::string s(options);
        const std::string start = std::string(keyword) + "[";
        const size_t at = findSection(s, start);
        if (at == std::string::npos) return 0;
        const size_t from = at + start.size();
        // Starts at 1 because the opening bracket is part of start. In "SLURM[nodelist=n[1-3]]"
        // the depth goes to 2 at the inner '[', back to 1 at the first ']' and to 0 at the last,
        // so the copy is "nodelist=n[1-3]".
        int depth = 1;
        size_t i = from;
        for (; i < s.size(); i++) {
            if (s[i] == '[') depth++;
            if (s[i] == ']' && --depth == 0) break;
        }
        // The string ran out before the section's own ']' was reached.
        if (depth != 0) return -4;
        char *copy = strdup(s.substr(from, i - from).c_str());
        if (copy == nullptr) return -2;
        *section = copy;
        return 1;
    } catch (const std::bad_alloc &) {
        return -2;
    }
}

char *getExtSchedOptions(const char *options, const char *keyword) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s:Entering ...", "getExtSchedOptions");
    // The shortest string that can match is the keyword plus "[]", hence the 2.
    if (options == nullptr || keyword == nullptr || keyword[0] == '\0' ||
        strlen(options) < strlen(keyword) + 2)
        return nullptr;
    try {
        const std::string s(options);
        // The early return on a negative depth catches "][", where the counts of both brackets
        // agree but their order does not.
        int depth = 0;
        for (char c : s) {
            if (c == '[') depth++;
            if (c == ']' && --depth < 0) return nullptr;
        }
        if (depth != 0) return nullptr;
        const std::string start = std::string(keyword) + "[";
        const size_t at = s.find(start);
        if (at == std::string::npos || !sectionStarts(s, at)) {
            if (logclass & LC_TRACE)
                vq_syslog(LOG_DEBUG, "%s: No option string for integration %s  was found", "getExtSchedOptions",
                          keyword);
            return nullptr;
        }
        // Points into s, so the text has to be copied to optionsBuf before s is destroyed.
        const char *text = s.c_str() + at + start.size();
        const char *end = twc_strchr(text, ']');
        if (end == nullptr) {
            if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: square brackets do not match.", "getExtSchedOptions");
            return nullptr;
        }
        // The precision ends the text just before ']'; the buffer size cuts it to 511 bytes.
        snprintf(optionsBuf, sizeof optionsBuf, "%.*s", static_cast<int>(end - text), text);
        if (logclass & LC_TRACE)
            vq_syslog(LOG_DEBUG, "%s:The integration %s option string is %s", "getExtSchedOptions", keyword,
                      optionsBuf);
        return optionsBuf;
    } catch (const std::bad_alloc &) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "getExtSchedOptions", "putStr");
        return nullptr;
    }
}

char *extschedStrError(int code) {
    // Codes in the table are unique, so at most one row overwrites this. The message is printed
    // through "%s", which keeps a '%' in it plain text.
    strErrorBuf[0] = '\0';
    for (const CodeText &t : codeTexts)
        if (t.code == code) snprintf(strErrorBuf, sizeof strErrorBuf, "%s", _i18n_msg_get(vq_catd, 37, t.msg, t.text));
    return strErrorBuf;
}
