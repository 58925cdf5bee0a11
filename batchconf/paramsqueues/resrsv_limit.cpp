/*
 * Turns a queue's text of bracketed resource limits into a checked, normalised copy. A first pass
 * over the untouched value judges the brackets alone and can refuse the whole of it; only then are
 * the groups read one after another from a private copy, whose '=' and ',' are blanked so that
 * words can be taken from it. A faulty group is normally logged and dropped while reading goes on
 * with the next, and what was accepted is joined into the new string. Logged refusals go through
 * one helper, which also sets batch error 98.
 */
#include "batchconf/paramsqueues/resrsv_limit.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

const char kFn[] = "parseResRsvLimit";
// Doubles as the mark for a refused number: it is given to my_atof as the upper bound, and a
// result equal to it is treated as no valid value.
constexpr float kUpper = 2147483648.0f;
// Slightly below zero, so that a limit of 0 lies inside the bounds handed to my_atof.
constexpr float kLower = -0.001f;
constexpr int kNotConsumable = 0x100;

bool blank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// A string literal, so that it joins the text after it at compile time. Its conversions take the
// function name, file, line and value in that order, which log() supplies ahead of the message's
// own arguments.
#define RSV_HEAD "%s: File %s in section Queue ending at line %d: RESRSV_LIMIT <%s>"

struct RsvParse {
    const char *file;
    int line;
    const char *value;

    // Logs a message whose text starts with RSV_HEAD; batch error 98.
    template <typename... Args>
    void log(int num, const char *text, Args... args) const {
        vq_syslog(LOG_ERR, CONF_MSG(13, num, text), kFn, file, line, value, args...);
        vqberrno = 98;
    }
};

// The bracket check over the whole value: true when it may be read.
bool bracketsValid(const RsvParse &r) {
    const char *p = r.value;
    while (blank(*p)) p++;
    if (*p != '[') {
        r.log(5397, RSV_HEAD ", resources must be in square brackets; ignoring RESRSV_LIMIT.");
        return false;
    }
    // The first '[' is already counted here. seen tells whether something other than blanks came
    // since the last bracket, inside a group or behind it.
    int open = 1, close = 0;
    char last = '[';
    bool seen = false;
    for (p++; *p; p++) {
        // Text outside the brackets: in "[mem=1] swp=2" the 's' sets seen and the next character
        // gets here.
        if (open == close && seen) {
            r.log(5397, RSV_HEAD ", resources must be in square brackets; ignoring RESRSV_LIMIT.");
            return false;
        }
        if (*p == '[' || *p == ']') {
            if (last == ']' && *p == '[' && seen) {
                r.log(5397, RSV_HEAD ", resources must be in square brackets; ignoring RESRSV_LIMIT.");
                return false;
            }
            // Two equal brackets with no other bracket between them mean nesting or a doubled
            // close, as in "[[mem=1]" or "[mem=1]]". A ']' with only blanks before it closes an
            // empty group.
            if (*p == last || (*p == ']' && !seen)) {
                r.log(5394,
                      RSV_HEAD " syntax error. Expecting '[res={min,} max] ...'; ignoring RESRSV_LIMIT.");
                return false;
            }
            last = *p;
            seen = false;
            (*p == '[' ? open : close)++;
        } else if (!blank(*p)) {
            seen = true;
        }
    }
    // Reached with one '[' too many, as in "[mem=5"; an extra ']' was refused above.
    if (open != close) {
        r.log(5399, RSV_HEAD " has mismatched square brackets; ignoring RESRSV_LIMIT.");
        return false;
    }
    return true;
}

// Gives the first entry of exactly that name, as a pointer into the cluster's own table. Without
// info or a table nothing is found, so a group is then refused as not recognized.
const resItem *findResource(const vqInfo *info, const char *name) {
    for (int i = 0; info && info->resTable && i < info->nRes; i++)
        if (strcmp(info->resTable[i].name, name) == 0) return &info->resTable[i];
    return nullptr;
}

struct Limit {
    std::string name, min, max;
};

std::string cut(const char *text) { return std::string(text).substr(0, RESRSV_TEXT_MAX); }

// Reads the group starting at '[' under *cursor. Returns false when the
// groups end; an accepted group is appended to `out`.
bool readGroup(const RsvParse &r, const vqInfo *info, char **cursor, std::vector<Limit> &out,
               std::set<std::string> &names) {
    char *cur = *cursor;
    while (blank(*cur)) cur++;
    if (*cur != '[') return false;
    char *rb = strchr(cur, ']');
    if (!rb) {
        r.log(5361, RSV_HEAD " has mismatched square brackets; ignoring resources.");
        return false;
    }
    // The search covers the rest of the value, not just this group. No '=' anywhere ahead means
    // that no later group can be right either, so the reading stops.
    char *eq = strchr(cur, '=');
    if (!eq) {
        r.log(5365, RSV_HEAD " missing '=' near <%s>; ignoring the resource.", cur);
        return false;
    }
    *cursor = rb + 1;
    // Copied before the blanking below, so that messages show the group as written. The cursor is
    // already past the group, so a refusal that returns true goes on with the next one.
    std::string group(cur, rb + 1);
    // The '=' belongs to a later group: in "[mem] [swp=5]" only "[mem]" is dropped.
    if (eq > rb) {
        r.log(5368, RSV_HEAD " missing '=' near <%s>; ignoring the resource.", group.c_str());
        return true;
    }
    *eq = ' ';
    // With '=' and then ',' blanked, "[swp=10,50]" reads as the words "swp", "10" and "50]".
    char *c = cur + 1;
    char *word = getNextWord_(&c);
    std::string name(word ? word : "");
    const resItem *res = findResource(info, name.c_str());
    if (!res) {
        r.log(5378, RSV_HEAD ", resource <%s> not recognized; ignoring the resource <%s>.", name.c_str(),
              name.c_str());
        return true;
    }
    if (res->flags & kNotConsumable) {
        r.log(5381,
              RSV_HEAD ", non-consumable resource <%s> cannot be specified; ignoring the resource <%s>.",
              name.c_str(), name.c_str());
        return true;
    }
    std::string minText;
    float minValue = 0.0f;
    bool hasMin = false;
    char *comma = strchr(eq, ',');
    if (comma && comma < rb) {
        *comma = ' ';
        // A comma with only blanks before it counts as no minimum: "[mem=,50]" comes out as
        // "[mem=50]".
        for (char *b = eq + 1; b < comma; b++)
            if (!blank(*b)) hasMin = true;
        if (hasMin) {
            char *m = getNextWord_(&c);
            if (!m) {
                r.log(5342, RSV_HEAD ", no minimum value specified in <%s>; ignoring the resource <%s>.",
                      group.c_str(), name.c_str());
                return true;
            }
            minText = m;
            minValue = my_atof(m, kUpper, kLower);
            if (minValue == kUpper) {
                r.log(5348,
                      RSV_HEAD
                      ", minimum value <%s> is not a float number between 0.0 and %4.1f; ignoring the "
                      "resource <%s>.",
                      minText.c_str(), static_cast<double>(kUpper), name.c_str());
                return true;
            }
        }
    }
    char *m = getNextWord_(&c);
    // In "[mem=10,]" the next word is the bracket itself.
    if (!m || m[0] == ']') {
        r.log(5352, RSV_HEAD ", no maximum value specified in <%s>; ignoring the resource <%s>.",
              group.c_str(), name.c_str());
        return true;
    }
    std::string maxText(m);
    size_t close = maxText.find(']');
    // The ']' may stand apart from the maximum, as in "[mem=100 ]". Another word before it, as in
    // "[mem=100 200]", is a second maximum.
    if (close == std::string::npos) {
        while (blank(*c)) c++;
        if (*c != ']') {
            r.log(5358,
                  RSV_HEAD
                  ", duplicate maximum value specified for resource <%s>; ignoring the resource <%s>.",
                  name.c_str(), name.c_str());
            return true;
        }
    } else if (close + 1 < maxText.size()) {
        // The word ran on behind the ']', as in "[mem=1][swp=2]". One character of the excess is
        // shown, and the second group is still read on its own.
        std::string near = group + maxText[close + 1];
        r.log(5358, RSV_HEAD ", missing space between ']' and '[' near <%s>; ignoring the resource <%s>.",
              near.c_str(), name.c_str());
        return true;
    } else {
        maxText.resize(close);
    }
    float maxValue = my_atof(maxText.c_str(), kUpper, kLower);
    if (maxValue == kUpper) {
        r.log(5359,
              RSV_HEAD
              ", maximum value <%s> is not a float number between 0.0 and %4.1f; ignoring the resource <%s>.",
              maxText.c_str(), static_cast<double>(kUpper), name.c_str());
        return true;
    }
    if (hasMin && minValue > maxValue) {
        r.log(5345,
              RSV_HEAD
              ", minimum value <%s> cannot be larger than maximum value <%s>; ignoring the resource <%s>.",
              minText.c_str(), maxText.c_str(), name.c_str());
        return true;
    }
    // Done last, so that only an accepted group claims the name: after a refused "[mem=]" a later
    // "[mem=5]" still counts.
    if (!names.insert(name).second) {
        r.log(5385,
              RSV_HEAD
              ", resource name <%s> cannot be specified more than once; ignoring after first appearance.",
              name.c_str());
        return true;
    }
    out.push_back({cut(name.c_str()), cut(minText.c_str()), cut(maxText.c_str())});
    return true;
}

}  // namespace

int parseResRsvLimit(const char *value, const char *fileName, int *lineNum, vqInfo *info, char **result) {
    if (!value || !value[0] || !result) return 0;
    *result = nullptr;
    RsvParse r{fileName ? fileName : "", lineNum ? *lineNum : 0, value};
    if (!bracketsValid(r)) return 0;
    std::string copy(value);
    char *cursor = copy.data();
    std::vector<Limit> limits;
    std::set<std::string> names;
    // No more groups and a fault that stops the reading end the loop alike; groups accepted before
    // are kept.
    while (readGroup(r, info, &cursor, limits, names)) {}
    if (limits.empty()) {
        r.log(5398, RSV_HEAD " has no valid resource defined; ignoring RESRSV_LIMIT.");
        return 0;
    }
    // Blanks inside a group vanish here: "[ swp = 10 , 50 ]" becomes "[swp=10,50]".
    std::string text;
    for (const Limit &l : limits) {
        if (!text.empty()) text += ' ';
        text += "[" + l.name + "=" + (l.min.empty() ? "" : l.min + ",") + l.max + "]";
    }
    *result = strdup(text.c_str());
    if (!*result) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(text.size() + 1));
        vqberrno = 55;
        return -1;
    }
    return static_cast<int>(limits.size());
}
