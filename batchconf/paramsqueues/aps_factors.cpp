/*
 * Parses a queue's APS_PRIORITY value into an array of factors. parseAbsPriority sets up an
 * ApsParse with a working hash table, readSections walks the text and sends each [name, value]
 * pair through factorAllowed and storePair, and sanityCheck4Factors copies the entries that have a
 * weight into the array given to the queue. Pairs from different sections meet in one table entry
 * per factor name. A syntax error ends the parse, while a refused pair is only skipped.
 */
#include "batchconf/paramsqueues/aps_factors.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/parameter_info.h"
#include "batchconf/paramsqueues/queue_params.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

const char kFn[] = "parseAbsPriority";
// Marks a factor that has no WEIGHT yet: storePair puts it into new entries, and
// sanityCheck4Factors drops those that still hold it.
constexpr float kUnsetWeight = 2147483648.0f;
constexpr float kNearZero = 1e-08f;
const char *const kFactorNames[] = {"FS", "RSRC", "WORK", "JPRIORITY", "QPRIORITY", "MEM", "SWAP", "PROC"};
const char *const kKeywords[] = {"WEIGHT", "LIMIT", "GRACE_PERIOD"};
// The values index kKeywords and the seen array in readSections, so both orders have to stay the
// same.
enum { kWeight, kLimit, kGrace };

bool blank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }
void skipBlanks(char *&p) {
    while (blank(*p)) p++;
}

void freeFactorData(void *data) { freeApsFactor(static_cast<apsFactorInfo *>(data)); }

// State of one parse. parseAbsPriority sets up and frees the table; file and sect are never null,
// while fileName may be, which silences syntax().
struct ApsParse {
    queueInfoEnt *q;
    const char *fileName;  // null: syntax messages are not logged
    const char *file;
    const char *sect;
    int line;
    float bound;
    hashTable table;

    void syntax(int num, const char *text) const {
        if (fileName) vq_syslog(LOG_ERR, CONF_MSG(13, num, text), kFn, file, sect, line);
    }
};

// Checks a pair's factor name; false after a logged refusal.
bool factorAllowed(const ApsParse &a, const std::string &name) {
    // Names match exactly, case included. The FS test reads the queue's attributes, so the
    // fairshare bit has to be set before this value is parsed.
    bool known = false;
    for (const char *f : kFactorNames) known = known || name == f;
    if (!known) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 6207, "%s: File %s %s at line %d: Invalid factor value <%s>, ignored"), kFn,
                  a.file, a.sect, a.line, name.c_str());
    } else if (name == "JPRIORITY" && !(queueParamRecord_() && queueParamRecord_()->maxUserPriority >= 1)) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5486,
                "%s: File %s %s at line %d: APS factor JPRIORITY not permitted unless MAX_USER_PRIORITY is "
                "defined in vqb.params."),
            kFn, a.file, a.sect, a.line);
    } else if (name == "FS" && !(a.q->attributes & Q_ATTRIB_FAIRSHARE)) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5479,
                "%s: File %s %s at line %d: FAIRSHARE must be defined for this queue in order to use the FS "
                "factor in its APS_PRIORITY string. Ignoring FS factor."),
            kFn, a.file, a.sect, a.line);
    } else {
        return true;
    }
    vqberrno = 98;
    return false;
}

// Stores one pair's value; false when refused (logged, batch error 98) or
// memory ran out (*noMemory set).
bool storePair(ApsParse &a, int keyword, const std::string &name, const char *valueText, bool *noMemory) {
    float v = 0.0f;
    int grace = 0;
    char why[256] = "";
    if (keyword == kGrace) {
        grace = parseGracePeriod(valueText);
        if (grace == INT_MAX)
            snprintf(
                why, sizeof why,
                "The GRACE_PERIOD of an APS factor must be a positive integer, possibly followed by s/m/h.");
    } else {
        v = my_atof(valueText, 2147483648.0f, -2147483648.0f);
        // The range test is negated as a whole so that a NaN, for which the comparisons are false,
        // is refused too. Both ends are excluded: with a bound of 100, 99.5 passes and 100 does
        // not.
        if (keyword == kWeight && (v == 0.0f || !(v > -a.bound && v < a.bound)))
            snprintf(why, sizeof why,
                     "The WEIGHT of an APS factor must be non-zero and within the range %.2f to %.2f",
                     -static_cast<double>(a.bound), static_cast<double>(a.bound));
        else if (keyword == kLimit && !(v > 0.0f && v < a.bound))
            snprintf(why, sizeof why, "The LIMIT of an APS factor must be a positive value less than %.2f",
                     static_cast<double>(a.bound));
    }
    const char *kw = kKeywords[keyword];
    if (why[0]) {
        vqberrno = 98;
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 6201,
                           "%s: %s. Incorrect value <%s> given for %s of factor <%s>. Ignoring %s for this "
                           "factor."),
                  a.file, why, valueText, kw, name.c_str(), kw);
        return false;
    }
    // Catches values such as 1e-09, which are not 0 and lie inside the range. GRACE_PERIOD is left
    // out because v is still 0 there.
    if (keyword != kGrace && v > -kNearZero && v < kNearZero) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 6208,
                "%s: The WEIGHT and LIMIT of an APS factor may not be within %.2e of zero.  Ignoring value "
                "<%s> given for WEIGHT or LIMIT of factor <%s>."),
            a.file, static_cast<double>(kNearZero), valueText, name.c_str());
        return false;
    }
    int isNew = 0;
    hashEnt *ent = h_addEnt_(&a.table, name.c_str(), &isNew);
    if (!ent) {
        *noMemory = true;
        return false;
    }
    if (isNew) {
        auto *f = static_cast<apsFactorInfo *>(calloc(1, sizeof(apsFactorInfo)));
        if (f) f->name = strdup(name.c_str());
        if (!f || !f->name) {
            free(f);
            h_delEnt_(&a.table, ent);
            *noMemory = true;
            return false;
        }
        f->weight = kUnsetWeight;
        // The bound doubles as the default limit. A given limit has to be below it, so the test
        // further down can tell the two apart.
        f->limit = a.bound;
        f->gracePeriod = 0;
        ent->hData = f;
    }
    auto *f = static_cast<apsFactorInfo *>(ent->hData);
    // A field that differs from its default was set by an earlier pair. For [FS, 10] [FS, 20] in
    // WEIGHT the 10 stays and the second pair is refused.
    bool set = keyword == kWeight  ? f->weight != kUnsetWeight
               : keyword == kLimit ? f->limit != a.bound
                                   : f->gracePeriod != 0;
    if (set) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5499,
                "%s: Factor <%s> cannot be specified more than once in each of WEIGHT/LIMIT/GRACE_PERIOD. "
                "Only the first %s definition for this factor is used."),
            a.file, name.c_str(), kw);
        vqberrno = 98;
        return false;
    }
    if (keyword == kWeight)
        f->weight = v;
    else if (keyword == kLimit)
        f->limit = v;
    else
        f->gracePeriod = grace;
    return true;
}

// Ok only means that the syntax was sound; pairs may still have been refused. After Fail or
// NoMemory parseAbsPriority leaves the queue's factors alone.
enum class Step { Ok, Fail, NoMemory };

// Reads the sections of the value into the working table.
Step readSections(ApsParse &a, char *p) {
    bool seen[3] = {false, false, false};
    skipBlanks(p);
    while (*p) {
        char *word = getNextWord1_(&p);
        if (!word) {
            a.syntax(5457, "%s:File %s %s at line %d: WEIGHT, LIMIT or GRACE_PERIOD is missing");
            return Step::Fail;
        }
        int keyword = -1;
        for (int i = 0; i < 3; i++)
            if (strcmp(word, kKeywords[i]) == 0) keyword = i;
        if (keyword < 0) {
            a.syntax(5458, "%s:File %s %s at line %d: wrong KEYWORD");
            return Step::Fail;
        }
        // A second section of the same kind rejects the whole value, whereas a repeated factor
        // inside a section costs only that pair.
        if (seen[keyword]) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6200,
                    "%s: Only one instance of WEIGHT/LIMIT/GRACE_PERIOD is allowed in APS_PRIORITY line. "
                    "Ignoring APS_PRIORITY line."),
                a.file);
            return Step::Fail;
        }
        seen[keyword] = true;
        skipBlanks(p);
        if (*p != '[') {
            a.syntax(6205, "%s: File %s %s at line %d: '[' is missing");
            return Step::Fail;
        }
        p++;
        skipBlanks(p);
        // Each pass takes one pair or the closing bracket. In WEIGHT[[FS, 10] [MEM, 0.5]] the
        // first pass yields FS with 10, the second MEM with 0.5, and the third meets the last ]
        // and leaves. WEIGHT[] is accepted with no pairs, and text that ends after a pair without
        // that bracket fails with 5473.
        for (;;) {
            if (*p == ']') {
                p++;
                skipBlanks(p);
                break;
            }
            if (*p != '[') {
                a.syntax(5473, "%s: File %s %s at line %d: '[' or ']' is missing. Ignoring APS_PRIORITY");
                return Step::Fail;
            }
            p++;
            skipBlanks(p);
            // The name runs to a comma or blank, so [FS 10] gives FS and then fails with 5475 for
            // want of the comma.
            char *start = p;
            while (*p && *p != ',' && !blank(*p)) p++;
            std::string name(start, p);
            if (name.empty()) {
                a.syntax(6206, "%s: File %s %s at line %d: No factor name specified");
                return Step::Fail;
            }
            skipBlanks(p);
            if (*p != ',') {
                a.syntax(5475, "%s: File %s %s at line %d: ','is missing");
                return Step::Fail;
            }
            p++;
            skipBlanks(p);
            char *close = strchr(p, ']');
            if (!close) {
                a.syntax(5411, "%s: File %s %s at line %d: ']' is missing");
                return Step::Fail;
            }
            *close = '\0';
            // The bracket is now a terminator, so valueText is a string inside the caller's
            // buffer, and p has to be moved past it to go on.
            char *valueText = p;
            p = close + 1;
            bool noMemory = false;
            // A refused pair has already been logged, so the result is dropped and only lack of
            // memory stops the loop.
            if (factorAllowed(a, name)) storePair(a, keyword, name, valueText, &noMemory);
            if (noMemory) return Step::NoMemory;
            skipBlanks(p);
        }
    }
    return Step::Ok;
}

}  // namespace

// Meant for a factor allocated on its own, like those in the table. The elements of a
// sanityCheck4Factors array share one block, so their names are freed one by one and then the
// array.
void freeApsFactor(apsFactorInfo *factor) {
    if (!factor) return;
    free(factor->name);
    free(factor);
}

// INT_MAX stands for failure. 30m gives 1800, 2 gives 7200 and 45s gives 45, but "30 m" is refused
// because the unit has to follow the digits directly.
int parseGracePeriod(const char *text) {
    if (!text) return INT_MAX;
    const char *p = text;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    std::string digits(text, p);
    char unit = 'h';
    if (*p == 's' || *p == 'm' || *p == 'h') unit = *p++;
    while (*p && blank(*p)) p++;
    if (*p) return INT_MAX;
    int n = my_atoi(digits.c_str(), INT_MAX, 0);
    if (n == INT_MAX) return INT_MAX;
    // The limits keep the products within an int: 596522 * 3600 is 2147479200 and 35791393 * 60 is
    // 2147483580, both below INT_MAX, 2147483647.
    if (unit == 'h') return n <= 596522 ? n * 3600 : INT_MAX;
    if (unit == 'm') return n <= 35791393 ? n * 60 : INT_MAX;
    return n;
}

apsFactorInfo *sanityCheck4Factors(hashTable *factors, int *count, const char *fn, const char *fileName,
                                   int *lineNum, const char *section) {
    if (count) *count = 0;
    if (!factors || !count) return nullptr;
    // Entries are only collected during the walk and deleted afterwards, so that the iterator
    // never stands on a removed entry.
    std::vector<hashEnt *> dropped;
    std::vector<apsFactorInfo *> kept;
    hashIter iter;
    for (hashEnt *e = h_firstEnt_(factors, &iter); e; e = h_nextEnt_(&iter)) {
        auto *f = static_cast<apsFactorInfo *>(e->hData);
        if (!f) continue;
        if (f->weight == kUnsetWeight) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 5504,
                         "%s: File %s %s at line %d: There is no WEIGHT Factor defined for the resource %s; "
                         "Ignoring."),
                "sanityCheck4Factors", fileName ? fileName : "", section ? section : "",
                lineNum ? *lineNum : 0, f->name);
            dropped.push_back(e);
        } else {
            kept.push_back(f);
        }
    }
    (void)fn;
    for (hashEnt *e : dropped) {
        freeApsFactor(static_cast<apsFactorInfo *>(e->hData));
        e->hData = nullptr;
        h_delEnt_(factors, e);
    }
    if (kept.empty()) return nullptr;
    auto *out = static_cast<apsFactorInfo *>(calloc(kept.size(), sizeof(apsFactorInfo)));
    if (!out) return nullptr;
    for (size_t i = 0; i < kept.size(); i++) {
        out[i] = *kept[i];
        // The struct copy shares the table's name pointer; without a string of its own, the array
        // and the table would both free it.
        out[i].name = strdup(kept[i]->name);
        if (!out[i].name) {
            for (size_t j = 0; j < i; j++) free(out[j].name);
            free(out);
            return nullptr;
        }
    }
    *count = static_cast<int>(kept.size());
    return out;
}

int parseAbsPriority(queueInfoEnt *q, char *value, const char *fileName, int *lineNum, const char *section) {
    if (!q || !value) return -1;
    ApsParse a{q,
               fileName,
               fileName ? fileName : "",
               section ? section : "",
               lineNum ? *lineNum : 0,
               queueApsBound_(),
               {}};
    h_initTab_(&a.table, 37);
    if (!a.table.slotPtr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", 16);
        vqberrno = 55;
        return -1;
    }
    Step s = readSections(a, value);
    int result = -1;
    if (s == Step::NoMemory) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(sizeof(apsFactorInfo)));
        vqberrno = 55;
    } else if (s == Step::Ok) {
        int count = 0;
        apsFactorInfo *factors = sanityCheck4Factors(&a.table, &count, kFn, fileName, lineNum, section);
        // The old array is freed only once the text has parsed without a syntax error. When no
        // factor was kept, the queue ends with null and 0, not with its old factors.
        if (q->apsFactors) {
            for (int i = 0; i < q->numApsFactors; i++) free(q->apsFactors[i].name);
            free(q->apsFactors);
        }
        q->apsFactors = factors;
        q->numApsFactors = count;
        if (!factors) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5474, "%s: File %s %s at line %d: No valid APS factor is defined. Ignored"), kFn,
                a.file, a.sect, a.line);
        } else {
            result = 0;
        }
    }
    // Releases the working factors on success and failure alike; the queue's array holds its own
    // copies.
    h_freeTab_(&a.table, freeFactorData);
    return result;
}
