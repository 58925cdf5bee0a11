/*
 * Parses RMS options, from an RMS[...] section or from the whole option string, into a record and
 * words a refusal for later reading. rmsSyntaxCheck supplies a zeroed record that it discards
 * afterwards, since it wants only the result code; parseRmsOptions chooses the text, and scan
 * walks its items and fills the record. Limits for the numbers come from the parameter table, with
 * built-in defaults. The message lives in one static buffer shared by these calls, so it must be
 * read before the next check.
 */
#include "batch/submit/extsched_rms.h"

#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/submit/extsched_words.h"

using extsched_::isWhite;
using extsched_::setText;
using extsched_::split;

namespace {

char errText[512];

// The decimal reading of the first entry named `name` with a non-empty
// value.
bool getRmsParam(const char *name, const confParamEnt *params, long long *value) {
    // The table pointer itself is not tested; parseRmsOptions has refused a null one before scan
    // gets here.
    for (const confParamEnt *e = params; e->paramName != nullptr; e++)
        if (strcmp(e->paramName, name) == 0 && e->paramValue != nullptr && e->paramValue[0] != '\0') {
            *value = strtoll(e->paramValue, nullptr, 10);
            return true;
        }
    return false;
}

long long limit(const char *name, const confParamEnt *params, long long dflt) {
    long long v = 0;
    // A configured value below 1 counts as unset and gives way to the default.
    return getRmsParam(name, params, &v) && v >= 1 ? v : dflt;
}

// 1 accepted (an empty text leaves *out), -1 no text, -2 not a number, -3
// out of range.
int parseRmsNumber(const char *text, long long lo, long long hi, long long *out) {
    if (text == nullptr) return -1;
    if (text[0] == '\0') return 1;
    errno = 0;
    char *end = nullptr;
    // Base 0 accepts "0x10" as 16 and "010" as 8.
    const long long v = strtoll(text, &end, 0);
    if (end == text || errno == ERANGE) return -2;
    // White space may follow the number, anything else may not: "4 " is read as 4, "4k" gives -2.
    for (const char *p = end; *p != '\0'; p++)
        if (!isWhite(*p)) return -2;
    if (v < lo || v > hi) return -3;
    *out = v;
    return 1;
}

// Fills opt as it goes, so a refused text leaves the items before the refusal stored. Keys are
// matched in exact case. A repeated rails, railmask, ptile, nodes or base is no error; the later
// value replaces the earlier one.
int scan(const std::string &text, bool bracketed, rmsExtSchedOpt *opt, const confParamEnt *params,
         bool *sawScheme) {
    const long long maxRails = limit("VQB_RMS_MAXNUMRAILS", params, 32);
    const long long maxPtile = limit("VQB_RMS_MAXPTILE", params, 32);
    const long long maxNodes = limit("VQB_RMS_MAXNUMNODES", params, 1024);
    int schemes = 0;
    bool rails = false, railmask = false, ptile = false, nodes = false;
    for (const std::string &raw : split(text, ';')) {
        if (raw.empty()) continue;
        size_t b = 0;
        while (b < raw.size() && isWhite(raw[b])) b++;
        const std::string item = raw.substr(b);
        const size_t eq = item.find('=');
        std::string key = item;
        // Stays null when the item has no '=', which parseRmsNumber reports as -1 and scan turns
        // into the key's syntax code. "rails" is therefore a syntax error, while "rails=" is
        // accepted.
        const char *value = nullptr;
        if (eq != std::string::npos) {
            key = item.substr(0, eq);
            while (!key.empty() && isWhite(key.back())) key.pop_back();
            value = item.c_str() + eq + 1;
        }
        long long n = 0;
        int cc = 0;
        // A scheme keyword is judged by its name alone; text after an '=' is not looked at.
        if (key == "ALPHASC_MCONT" || key == "RMS_MCONT" || key == "RMS_SLOAD" || key == "RMS_SNODE") {
            opt->rmsScheme = key == "RMS_SLOAD" ? 1 : key == "RMS_SNODE" ? 2 : 3;
            // Counts occurrences, not different schemes, so "RMS_SNODE;RMS_SNODE" is refused at
            // the end as well.
            schemes++;
            *sawScheme = true;
        } else if (key == "rails") {
            rails = true;
            opt->rmsRailsKind = 1;
            // Starting from the stored number makes an accepted empty value write it back
            // unchanged: "rails=" sets the kind but leaves rmsRails as it was.
            n = opt->rmsRails;
            cc = parseRmsNumber(value, 1, maxRails, &n);
            if (cc == 1) opt->rmsRails = static_cast<int32_t>(n);
            if (cc < 0) return cc == -1 ? RMS_ERR_RAILS_SYNTAX : RMS_ERR_BAD_RAILS;
        } else if (key == "railmask") {
            railmask = true;
            opt->rmsRailsKind = 2;
            n = opt->rmsRails;
            // The bounds span the whole type, so only unreadable or overflowing text is refused.
            cc = parseRmsNumber(value, INT64_MIN, INT64_MAX, &n);
            // Only the low 32 bits are kept: 0x100000003 is stored as 3.
            if (cc == 1) opt->rmsRails = static_cast<int32_t>(static_cast<uint32_t>(n & 0xffffffffLL));
            if (cc < 0) return cc == -1 ? RMS_ERR_RAILMASK_SYNTAX : RMS_ERR_BAD_RAILMASK;
        } else if (key == "ptile" || key == "nodes") {
            const bool isPtile = key == "ptile";
            (isPtile ? ptile : nodes) = true;
            // Both keys share rmsSize, and the kind tells which one it belongs to. Giving both is
            // refused only after the loop.
            opt->rmsSizeKind = isPtile ? 1 : 2;
            n = opt->rmsSize;
            cc = parseRmsNumber(value, 1, isPtile ? maxPtile : maxNodes, &n);
            if (cc == 1) opt->rmsSize = static_cast<int32_t>(n);
            if (cc < 0)
                return isPtile ? (cc == -1 ? RMS_ERR_PTILE_SYNTAX : RMS_ERR_BAD_PTILE)
                               : (cc == -1 ? RMS_ERR_NODES_SYNTAX : RMS_ERR_BAD_NODES);
        } else if (key == "base") {
            // Cleared first, so a refused base does not leave the mark of an earlier one behind.
            opt->rmsHasBase = 0;
            if (value == nullptr) return RMS_ERR_BASE_SYNTAX;
            // The field holds 255 characters and the terminating null; longer text is refused, not
            // cut.
            if (strlen(value) >= sizeof opt->rmsBase) return RMS_ERR_BASE_TOO_LONG;
            opt->rmsHasBase = 1;
            snprintf(opt->rmsBase, sizeof opt->rmsBase, "%s", value);
        } else if (bracketed) {
            // Inside RMS[...] an unknown key is an error. Without the section the string may carry
            // items for others, so they are passed over.
            return RMS_ERR_BAD_ITEM;
        } else if (logclass & LC_TRACE) {
            vq_syslog(LOG_DEBUG2, "%s: ignore syntax check for <%s>", "parseRmsOptions", key.c_str());
        }
    }
    // Conflicts are judged after all items have been read, so a bad value is reported first:
    // "rails=0;railmask=1" gives RMS_ERR_BAD_RAILS.
    if (schemes > 1) return RMS_ERR_SCHEMES;
    if (rails && railmask) return RMS_ERR_RAILS_AND_RAILMASK;
    if (ptile && nodes) return RMS_ERR_NODES_AND_PTILE;
    return 1;
}

}  // namespace

int parseRmsOptions(const char *options, rmsExtSchedOpt *opt, confParamEnt *params) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", "parseRmsOptions");
    if (opt == nullptr) return RMS_ERR_NO_MEM;
    if (params == nullptr) return RMS_ERR_NO_TABLE;
    // Emptied before the null test, so that a string without options does not leave the previous
    // refusal's text standing.
    errText[0] = '\0';
    if (options == nullptr) return 0;
    try {
        const std::string s(options);
        const size_t at = s.find("RMS[");
        const bool bracketed = at != std::string::npos && extsched_::sectionStarts(s, at);
        std::string text = s;
        if (bracketed) {
            // Skips the four characters of "RMS[".
            size_t from = at + 4;
            while (from < s.size() && isWhite(s[from])) from++;
            if (from == s.size()) return RMS_ERR_BRACKETS;
            const size_t close = s.find(']', from);
            if (close == std::string::npos) return RMS_ERR_BRACKETS;
            text = s.substr(from, close - from);
            // "RMS[]" is accepted and stores nothing.
            if (text.empty()) return 1;
        }
        bool sawScheme = false;
        const int cc = scan(text, bracketed, opt, params, &sawScheme);
        // Without a section or a scheme keyword the string is not meant for RMS, so even a refusal
        // is dropped: "nodes=0" gives 0, while "RMS_SNODE;nodes=0" gives -4. With 0 the record may
        // still have been written to.
        return !bracketed && !sawScheme ? 0 : cc;
    } catch (const std::bad_alloc &) {
        return RMS_ERR_NO_MEM;
    }
}

int rmsSyntaxCheck(const char *options, confParamEnt *params) {
    const char *fn = "rmsSyntaxCheck";
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", fn);
    // calloc zeroes the record, which makes its kind fields start as "none".
    auto *opt = static_cast<rmsExtSchedOpt *>(calloc(1, sizeof(rmsExtSchedOpt)));
    if (opt == nullptr) {
        setText(errText, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), fn, "calloc");
        return RMS_ERR_NO_MEM;
    }
    const int cc = parseRmsOptions(options, opt, params);
    free(opt);
    if (cc == 1 && (logclass & LC_TRACE)) vq_syslog(LOG_DEBUG, "%s, RMS -extsched/-ext syntax check ok", fn);
    if (cc == 0 && (logclass & LC_TRACE))
        vq_syslog(LOG_DEBUG, "%s, No RMS external scheduling options defined.", fn);
    struct Text {
        int code, msg;
        const char *text;
    } static const texts[] = {
        {-1, 6060, "%s: Illegal external scheduling option enclosed in RMS[]."},
        {-2, 6063, "%s: Cannot use both nodes and ptile options in -extsched/-ext."},
        {-3, 6062, "%s: Railmask and rails are exclusive to each other in -extsched/-ext."},
        {-4, 6058, "%s: invalid value for nodes."},
        {-5, 6056, "%s: invalid value for ptile."},
        {-6, 6052, "%s: invalid value for rails."},
        {-7, 6054, "%s: invalid value for railmask."},
        {-8, 6057, "%s: invalid syntax of nodes."},
        {-9, 6055, "%s: invalid syntax of ptile."},
        {-10, 6051, "%s: invalid syntax of rails."},
        {-11, 6053, "%s: invalid syntax of railmask."},
        {-12, 6059, "%s: invalid syntax of base."},
        {-13, 6064, "%s: RMS base value is too long."},
        {-14, 6061, " %s: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {-20, 5004, "%s: Unable to read from file vqd.conf."},
        {-22, 6050, "%s: syntax error, square brackets are mis-matched in the RMS external scheduler section."},
    };
    // Handled apart from the table because its format takes three strings where the rows take one.
    if (cc == RMS_ERR_NO_MEM) {
        setText(errText, "%s: %s() failed, %s.", fn, "putstr_", strerror(ENOMEM));
        return cc;
    }
    // Results 0 and 1 match no row, so the text stays empty as parseRmsOptions left it.
    for (const Text &t : texts)
        if (t.code == cc) {
            // The catalogue text carries one %s: the routine's name.
            const char *fmt = _i18n_msg_get(vq_catd, 37, t.msg, t.text);
            setText(errText, fmt, fn);
        }
    return cc;
}

char *getRmsErrStr(void) { return errText; }
