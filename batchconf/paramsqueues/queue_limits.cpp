/*
 * Parses the limit settings of a queue section into its queue record, logging refused values and
 * setting vqberrno. For CPULIMIT and RUNLIMIT, parseCpuAndRunLimit reads the words through
 * readTimeLimit and readLimitWord as seconds, lowers defaults that exceed their maximum, looks for
 * a CPU factor through a chain of host specs and then scales the limits by it. INT_MAX in a limit
 * field means that no limit is set. The process and host limits are independent parsers that touch
 * the record only after the whole value has been accepted. The fastest host is cached in two
 * globals, and the factor lookups return pointers to static cells, so this code is not reentrant.
 */
#include "batchconf/paramsqueues/queue_limits.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/parameter_info.h"
#include "batchconf/paramsqueues/queue_params.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/hosts_reader.h"

// Points at the name inside the hosts table instead of owning a copy, so it must not be freed and
// is valid only as long as that host entry.
char *maxHName = nullptr;
float maxFactor = 0.0f;

namespace {

// This is 2 to the power 31. A float cannot hold 2147483647 exactly, so results are compared with
// this bound using >=, and whatever lies below it can be cast to int32_t.
constexpr float kIntMaxFloat = 2147483648.0f;

// Message context for one call. The strings are borrowed, and the line number is copied when the
// struct is built.
struct Where {
    const char *fn;
    const char *file;
    int line;
};

// Null arguments become "" or 0 so that the %s and %d of the messages always have something to
// print.
Where where(const char *fn, const char *fileName, const int *lineNum) {
    return {fn ? fn : "", fileName ? fileName : "", lineNum ? *lineNum : 0};
}

// Hours or minutes of a limit word: 0 to 35791394, else 2147483647 after 5386.
int limitPart(const char *text, const char *keyword, const Where &w) {
    // The upper limit of 35791394 minutes is 2147483640 seconds, so multiplying an accepted value
    // by 60 still fits an int32.
    int v = my_atoi(text, LIMIT_MINUTES_MAX + 1, -1);
    if (v == INT_MAX) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5386,
                     "%s: File %s in section Queue at line %d: Value <%s> of %s is not an integer between 0 "
                     "and %d; ignored."),
            w.fn, w.file, w.line, text, keyword, LIMIT_MINUTES_MAX);
        vqberrno = 98;
    }
    return v;
}

// The rest of a value behind its second word, blanks skipped.
const char *restAfter(const char *cursor) {
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r' || *cursor == '\v' ||
           *cursor == '\f')
        cursor++;
    return cursor;
}

struct LimitKeyword {
    const char *name;
    int index;   // entry of limits and defLimits
    int keyPos;  // key-list entry behind the load indices
};

const LimitKeyword kTimeLimits[] = {{"CPULIMIT", 0, 6}, {"RUNLIMIT", 9, 12}};

// A value is either "maximum" or "default maximum": "60" sets only limits, while "30 60" puts 1800
// in defLimits and 3600 in limits. The caller passes the same held for both keywords, so a host
// spec found in CPULIMIT also governs RUNLIMIT.
void readTimeLimit(const LimitKeyword &k, const char *value, queueInfoEnt *q, char **held, const Where &w,
                   const char *fileName, int *lineNum) {
    if (!value || !value[0]) return;
    std::string text(value);
    char *cursor = text.data();
    char *word = getNextWord_(&cursor);
    if (!word) return;
    // The words are copied because readLimitWord cuts its argument at '/' and ':'.
    std::string first(word);
    char *secondWord = getNextWord_(&cursor);
    std::string second(secondWord ? secondWord : "");
    char *spec = nullptr;
    int limit = -1;
    // The first spec found moves into held, which then owns it; a later one, which can only be
    // equal to it, is freed.
    auto takeSpec = [&] {
        if (spec && !*held)
            *held = spec;
        else
            free(spec);
        // Without this reset the next readLimitWord call, which frees the spec it is given, would
        // release the string that held now owns.
        spec = nullptr;
    };
    std::string *maxWord = &first;
    if (secondWord) {
        readLimitWord(first.data(), &limit, &spec, *held, k.name, q, fileName, lineNum, w.fn);
        // A refused word leaves limit at -1, and the record keeps the value it had. Zero is
        // accepted and stored.
        if (limit >= 0) q->defLimits[k.index] = limit;
        takeSpec();
        maxWord = &second;
    }
    readLimitWord(maxWord->data(), &limit, &spec, *held, k.name, q, fileName, lineNum, w.fn);
    if (limit >= 0) q->limits[k.index] = limit;
    takeSpec();
    const char *rest = restAfter(cursor);
    // Surplus words are only reported; the two limits read before them stay in force.
    if (secondWord && *rest) {
        if (k.index == 0)
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5464,
                               "%s: File %s in section Queue ending at line %d: CPULIMIT for queue has extra "
                               "parameters: %s; These parameters will be ignored."),
                      w.fn, w.file, w.line, rest);
        else
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5464,
                               "%s: File %s in section Queue ending at line %d: RUNLIMIT for queue has extra "
                               "parameters: %s; These parameters will be ignored."),
                      w.fn, w.file, w.line, rest);
        vqberrno = 98;
    }
}

// Scales one limit by the factor; a result that does not fit an int32 is
// refused with the message of that limit.
void normalise(int32_t *limit, float factor, int msgNum, const char *msgText, const Where &w) {
    // Zero and unset limits are left alone, so scaling cannot turn them into real ones.
    if (*limit <= 0 || *limit == INT_MAX) return;
    float r = static_cast<float>(*limit) * factor;
    // Rounds to the nearest second but never down to zero: 5 seconds at factor 0.5 give 2.5, then
    // 3.0 after the addition, and so 3, while 1 second at 0.3 becomes 1. A limit of 1200000000 at
    // factor 2 passes the bound and ends up unset.
    r = r < 1.0f ? 1.0f : r + 0.5f;
    if (r >= kIntMaxFloat) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, msgNum, msgText), w.fn, w.file, w.line, *limit / 60,
                  static_cast<double>(factor), LIMIT_MINUTES_MAX);
        *limit = INT_MAX;
        vqberrno = 98;
        return;
    }
    *limit = static_cast<int32_t>(r);
}

// The fastest batch host of the hosts reader's table, kept in the cache; a
// table without a host of positive factor gives none.
bool fastestHost() {
    // The table is scanned only while the cache is empty. The strict comparison keeps the earliest
    // host when several share the highest factor.
    if (!maxHName && maxFactor <= 0.0f) {
        for (int i = 0; i < hostsReader_.numofhosts; i++) {
            hostInfoEnt *h = hostsReader_.hostList ? hostsReader_.hostList[i] : nullptr;
            if (h && h->host && h->cpuFactor > maxFactor) {
                maxHName = h->host;
                maxFactor = h->cpuFactor;
            }
        }
    }
    return maxHName && maxFactor > 0.0f;
}

}  // namespace

// Reads "minutes" or "hours:minutes", either with an optional "/spec": "1:30/hostA" gives 5400
// seconds and the spec "hostA". The result is -1 only for null arguments; a refused number also
// returns 0, so callers must test *limit. The spec is handed over even when the number is refused,
// and the caller owns it. The word is modified in place.
int readLimitWord(char *word, int *limit, char **hostSpec, const char *heldSpec, const char *keyword,
                  queueInfoEnt *, const char *fileName, int *lineNum, const char *fn) {
    if (!word || !limit || !hostSpec) return -1;
    Where w = where(fn, fileName, lineNum);
    const char *key = keyword ? keyword : "";
    *limit = -1;
    // The incoming pointer must therefore be null or a heap string that nobody else owns.
    free(*hostSpec);
    *hostSpec = nullptr;
    // The spec is split off before the colon is searched for, so a ':' inside the spec is not
    // taken for the hour separator.
    if (char *slash = strchr(word, '/')) {
        *slash = '\0';
        *hostSpec = putstr_(slash + 1);
        // An equal spec is no conflict and is passed on; a different one loses to the spec already
        // held.
        if (*hostSpec && heldSpec && strcmp(*hostSpec, heldSpec) != 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5382,
                         "%s: File %s in section Queue at line %d: host_spec for %s is multiply defined; "
                         "ignoring <%s> and retaining last host_spec <%s>"),
                w.fn, w.file, w.line, key, *hostSpec, heldSpec);
            vqberrno = 98;
            free(*hostSpec);
            *hostSpec = nullptr;
        }
    }
    char *colon = strchr(word, ':');
    if (colon) *colon = '\0';
    int first = limitPart(word, key, w);
    if (first == INT_MAX) return 0;
    if (!colon) {
        *limit = first * 60;
        return 0;
    }
    // Minutes may exceed 59 next to hours, so "1:90" is 150 minutes.
    int minutes = limitPart(colon + 1, key, w);
    if (minutes == INT_MAX) return 0;
    // Hours and minutes together must still fit an int32 count of seconds.
    if (first > (LIMIT_MINUTES_MAX - minutes) / 60) {
        // The preceding test divides instead of multiplying, so it cannot overflow itself:
        // "596523:14" is exactly 35791394 minutes and passes, while "596523:15" lands here. The
        // text is rebuilt because the colon was overwritten.
        std::string shown = std::string(word) + ":" + (colon + 1);
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5386,
                     "%s: File %s in section Queue at line %d: Value <%s> of %s is not an integer between 0 "
                     "and %d; ignored."),
            w.fn, w.file, w.line, shown.c_str(), key, LIMIT_MINUTES_MAX);
        vqberrno = 98;
        return 0;
    }
    *limit = (first * 60 + minutes) * 60;
    return 0;
}

// Returns the address of a static cell holding a copy of the factor. The next successful call
// overwrites it, so the value must be used or copied before then.
float *findModelFactor(const char *name, vqInfo *info) {
    static float cell;
    if (!name || !info) return nullptr;
    // The count is capped at KIO_MAX_MODELS, so a larger nModels does not drive the loop past that
    // many entries.
    int n = info->nModels < KIO_MAX_MODELS ? info->nModels : KIO_MAX_MODELS;
    for (int i = 0; i < n; i++)
        if (strcmp(info->hostModels[i], name) == 0) {
            cell = info->cpuFactors[i];
            return &cell;
        }
    return nullptr;
}

float *findHostFactor(const char *name) {
    static float cell;
    if (!name || !hostsReader_.hostList || hostsReader_.numofhosts <= 0) return nullptr;
    char official[1025];
    // The hosts table is searched by the resolved name, so a name that resolves to a listed host
    // also matches.
    if (!ns_getHostNameByName_(name, official, sizeof official)) return nullptr;
    hostInfoEnt *h = findHost(official);
    if (!h) return nullptr;
    cell = h->cpuFactor;
    return &cell;
}

// Resolves a spec to a factor, trying it as a host model first and as a host name second. Nothing
// happens if a factor is already set or options is 0. On failure the spec is freed and set to
// null, which lets the caller move on to its next candidate.
void chkHostSpec(char **hostSpec, float **factor, int kind, const char *fileName, int *lineNum,
                 const char *fn, vqInfo *info, int options) {
    if (!hostSpec || !*hostSpec || !factor || *factor || options == 0) return;
    float *found = findModelFactor(*hostSpec, info);
    if (!found) found = findHostFactor(*hostSpec);
    if (found) {
        *factor = found;
        return;
    }
    Where w = where(fn, fileName, lineNum);
    parameterInfo *param = queueParamRecord_();
    // Kind 1 marks a spec that came from the parameter record. Its default is dropped there as
    // well, so later queues do not try it and report it again. The message must come first because
    // it prints that string.
    if (kind == 1) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5383,
                           "%s: File %s in section Queue end at line %d: Invalid DEFAULT_HOST_SPEC <%s>; "
                           "ignored"),
                  w.fn, w.file, w.line, param && param->defaultHostSpec ? param->defaultHostSpec : *hostSpec);
        if (param) {
            free(param->defaultHostSpec);
            param->defaultHostSpec = nullptr;
        }
    } else {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5384,
                           "%s: File %s in section Queue end at line %d: Invalid host_spec <%s>; ignored"),
                  w.fn, w.file, w.line, *hostSpec);
    }
    vqberrno = 98;
    free(*hostSpec);
    *hostSpec = nullptr;
}

// Bad settings are reported through the log and vqberrno, not through the result, which is 1 on
// every path. Option bit 0x4 allows the fallback specs and the scaling, 0x1 together with 0x4
// allows the fastest host, and 0x8 returns before the limits are scaled or cleared.
int parseCpuAndRunLimit(confKeyEnt *keyList, queueInfoEnt *q, const char *fileName, int *lineNum,
                        const char *fn, vqInfo *info, int options) {
    if (!q) return 1;
    Where w = where(fn, fileName, lineNum);
    // The limit keywords follow the load indices in the key list, so their positions shift by this
    // count.
    int numIndx = info ? info->countB : 0;
    int numKeys = 0;
    while (keyList && keyList[numKeys].key) numKeys++;
    char *spec = nullptr;
    for (const LimitKeyword &k : kTimeLimits) {
        int pos = numIndx + k.keyPos;
        // The range check skips a keyword whose position lies outside the given list.
        if (pos >= 0 && pos < numKeys) readTimeLimit(k, keyList[pos].val, q, &spec, w, fileName, lineNum);
    }
    // Runs before scaling, while both values are plain seconds: "90 60" gives a default of 5400
    // and a maximum of 3600, so the default becomes 3600.
    for (const LimitKeyword &k : kTimeLimits) {
        int32_t &def = q->defLimits[k.index];
        int32_t max = q->limits[k.index];
        if (def == INT_MAX || max == INT_MAX || max >= def) continue;
        if (k.index == 0)
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5111,
                         "%s: File %s in section Queue at line %d: The default CPULIMIT %d should not be "
                         "greater than the max CPULIMIT %d; ignoring the default CPULIMIT and using max "
                         "CPULIMIT also as default CPULIMIT"),
                w.fn, w.file, w.line, def, max);
        else
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5110,
                         "%s: File %s in section Queue at line %d: The default RUNLIMIT %d should not be "
                         "greater than the max RUNLIMIT %d; ignoring the default RUNLIMIT and using max "
                         "RUNLIMIT also as default RUNLIMIT"),
                w.fn, w.file, w.line, def, max);
        def = max;
        vqberrno = 98;
    }

    float *factor = nullptr;
    // From here candidates are tried in order until one yields a factor: the spec from the limits,
    // the queue's default, the parameter default and finally the fastest host.
    chkHostSpec(&spec, &factor, 0, fileName, lineNum, fn, info, options);
    if (!factor && (options & 0x4) && q->defaultHostSpec && q->defaultHostSpec[0]) {
        free(spec);
        // A copy is needed because chkHostSpec frees a spec it cannot resolve, and the queue keeps
        // its own default.
        spec = putstr_(q->defaultHostSpec);
        chkHostSpec(&spec, &factor, 0, fileName, lineNum, fn, info, options);
    }
    parameterInfo *param = queueParamRecord_();
    if (!factor && (options & 0x4) && param && param->defaultHostSpec && param->defaultHostSpec[0]) {
        free(spec);
        // On failure chkHostSpec frees both this string and the parameter's default, so sharing
        // one pointer would free it twice.
        spec = putstr_(param->defaultHostSpec);
        chkHostSpec(&spec, &factor, 1, fileName, lineNum, fn, info, options);
    }
    if (!factor && (options & 0x4) && (options & 0x1) && !spec && fastestHost()) {
        spec = putstr_(maxHName);
        factor = &maxFactor;
    }
    if (spec) {
        free(q->hostSpec);
        q->hostSpec = putstr_(spec);
        if (!q->hostSpec) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "parseCpuAndRunLimit", "malloc",
                      static_cast<int>(strlen(spec) + 1));
            vqberrno = 55;
            // Dropping the factor sends this case through the same clearing of limits as an
            // unresolved spec.
            factor = nullptr;
        }
        free(spec);
    }

    if (options & 0x8) return 1;
    if (!factor) {
        // Without a factor the parsed limits cannot be scaled, so all four are unset.
        q->limits[0] = q->defLimits[0] = q->limits[9] = q->defLimits[9] = INT_MAX;
        return 1;
    }
    if (options & 0x4) {
        float f = *factor;
        normalise(
            &q->limits[0], f, 5109,
            "%s: File %s in section Queue at line %d: The max CPULIMIT(%d) multiplied by CPUFACTOR(%.1f) "
            "cannot exceed %d; ignored",
            w);
        normalise(
            &q->defLimits[0], f, 5108,
            "%s: File %s in section Queue at line %d: The default CPULIMIT(%d) multiplied by CPUFACTOR(%.1f) "
            "cannot exceed %d; ignored",
            w);
        normalise(
            &q->limits[9], f, 5107,
            "%s: File %s in section Queue at line %d: The max RUNLIMIT(%d) multiplied by CPUFACTOR(%.1f) "
            "cannot exceed %d; ignored",
            w);
        normalise(
            &q->defLimits[9], f, 5106,
            "%s: File %s in section Queue at line %d: The default RUNLIMIT(%d) multiplied by CPUFACTOR(%.1f) "
            "cannot exceed %d; ignored",
            w);
    }
    return 1;
}

// Gives -1 for a null value, 0 for a null queue or a refused value, and 1 otherwise. Text from '#'
// on is cut off in the caller's buffer. A value with no words also gives 1 and changes nothing.
int parseProcLimit(char *value, queueInfoEnt *q, const char *fileName, int *lineNum, const char *fn) {
    if (!value) return -1;
    if (!q) return 0;
    Where w = where(fn, fileName, lineNum);
    if (char *hash = strchr(value, '#')) *hash = '\0';
    char *cursor = value;
    int nums[3];
    int n = 0;
    while (char *word = getNextWord_(&cursor)) {
        // Tested before the store, so a fourth word cannot write past nums.
        if (n == 3) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5371,
                         "%s: File %s in section Queue ending at line %d: PROCLIMIT has too many parameters; "
                         "ignored. PROCLIMIT=[minimum [default]] maximum"),
                w.fn, w.file, w.line);
            return 0;
        }
        nums[n] = my_atoi(word, INT_MAX, 0);
        if (nums[n] == INT_MAX) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5302,
                         "%s: File %s in section Queue ending at line %d: PROCLIMIT value <%s> is not a "
                         "positive integer; ignored"),
                w.fn, w.file, w.line, word);
            return 0;
        }
        n++;
    }
    if (n == 1) {
        // "8" means a maximum of 8 with minimum and default 1; "2 8" makes 2 both minimum and
        // default; "2 4 8" sets all three.
        q->procLimit = nums[0];
        q->minProcLimit = q->defProcLimit = 1;
    } else if (n == 2) {
        if (nums[0] > nums[1]) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5370,
                    "%s: File %s in section Queue ending at line %d: PROCLIMIT values <%d %d> are not "
                    "valid; ignored. PROCLIMIT values must satisfy the following condition: 1 <= minimum "
                    "<= maximum"),
                w.fn, w.file, w.line, nums[0], nums[1]);
            return 0;
        }
        q->minProcLimit = q->defProcLimit = nums[0];
        q->procLimit = nums[1];
    } else if (n == 3) {
        if (nums[0] > nums[1] || nums[1] > nums[2]) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5374,
                    "%s: File %s in section Queue ending at line %d: PROCLIMIT value <%d %d %d> is not "
                    "valid; ignored. PROCLIMIT values must satisfy the following condition: 1 <= minimum "
                    "<= default <= maximum"),
                w.fn, w.file, w.line, nums[0], nums[1], nums[2]);
            return 0;
        }
        q->minProcLimit = nums[0];
        q->defProcLimit = nums[1];
        q->procLimit = nums[2];
    }
    return 1;
}

// Differs from parseProcLimit in that null and empty values both give 0, so 1 means that a limit
// was really stored.
int parseHostLimitPerJob(char *value, queueInfoEnt *q, const char *fileName, int *lineNum, const char *fn) {
    if (!value || !q) return 0;
    Where w = where(fn, fileName, lineNum);
    if (char *hash = strchr(value, '#')) *hash = '\0';
    char *cursor = value;
    char *word = getNextWord_(&cursor);
    if (!word) return 0;
    int limit = my_atoi(word, INT_MAX, 0);
    if (limit == INT_MAX) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5302,
                     "%s: File %s in section Queue ending at line %d: HOSTLIMIT_PER_JOB value <%s> is out of "
                     "range of [1-2147483646]; ignored"),
            w.fn, w.file, w.line, word);
        return 0;
    }
    // The second word is looked for before the store, so "4 8" leaves the old limit in place,
    // while "4 # note" is accepted as 4.
    if (getNextWord_(&cursor)) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5371,
                           "%s: File %s in section Queue ending at line %d: HOSTLIMIT_PER_JOB has too many "
                           "parameters; ignored. HOSTLIMIT_PER_JOB = maximum"),
                  w.fn, w.file, w.line);
        return 0;
    }
    q->hostLimitPerJob = limit;
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG3, "%s: HOSTLIMIT_PER_JOB <%d> in queue <%s> is effective", w.file, limit,
                  q->name ? q->name : "");
    return 1;
}
