#include "batch/submit/submit_retry.h"

#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/submit_entry.h"

namespace {

const struct {
    const char *name;
    int num;
} kClasses[] = {{"BAD_XDR", 1}, {"MSG_SYS", 2}, {"TIMEOUT", 12}, {"INTERNAL", 83}};

bool debugOn() { return (logclass & (LC_EXEC | LC_TRACE)) != 0; }

bool isCount(const std::string &w) { return !w.empty() && isint_(w.c_str()) && atoi(w.c_str()) >= 0; }

// Next word: outside a class list words end at "[" and blank; inside (and
// for the count) also at "]".
bool nextWord(const char *&p, bool inList, std::string *word) {
    const char *ends = inList ? "[] \t" : "[ \t";
    while (*p && strchr(inList ? "[] \t" : "[ \t", *p)) p++;
    if (*p == '\0') return false;
    const char *b = p;
    while (*p && !strchr(ends, *p)) p++;
    word->assign(b, p - b);
    return true;
}

int64_t attempt(submit *req, submitReply *reply) {
    const bool cache = useCachedMasterName() != 0;
    if (cache) _cacheMasterName();
    const int64_t cc = vqb_submit2(req, reply);
    if (cache) clearCachedMasterName();
    return cc;
}

}  // namespace

int useCachedMasterName(void) {
    const char *v = vqbParams[BP_VQD_CACHE_MASTER_NAME].paramValue;
    return (v != nullptr && strcasecmp(v, "N") == 0) ? 0 : 1;
}

const char *retryErrorTypeName(int err) {
    static char buf[16];
    for (const auto &c : kClasses)
        if (c.num == err) return c.name;
    snprintf(buf, sizeof buf, "%d", err);
    return buf;
}

int isValidRetryErrorType(const char *word) {
    if (word == nullptr) return 0;
    for (const auto &c : kClasses)
        if (strcmp(word, c.name) == 0) return 1;
    if (strcmp(word, "ALL") == 0) return 1;
    if (isint_(word)) {
        const int n = atoi(word);
        return n >= 1 && n <= SUBRETRY_ALL;
    }
    return 0;
}

int isRetryErrorType(const char *types, int err) {
    if (types == nullptr || err == 0) return 0;
    const char *p = types;
    std::string w;
    while (nextWord(p, true, &w)) {
        const int n = atoi(w.c_str());
        if (n == err || n == SUBRETRY_ALL) {
            if (debugOn())
                vq_syslog(LOG_DEBUG, "%s: Error type <%s> is defined in VQB_QZPOST_ERR_RETRY.",
                          "isRetryErrorType", retryErrorTypeName(err));
            return 1;
        }
    }
    vq_syslog(LOG_ERR,
              _i18n_msg_get(vq_catd, 13, 469, "%s: Error type <%s> is not defined in VQB_QZPOST_ERR_RETRY."),
              "isRetryErrorType", retryErrorTypeName(err));
    return 0;
}

int getRetryTimesAndTypes(char **types) {
    *types = nullptr;
    const char *setting = vqbParams[BP_VQB_QZPOST_ERR_RETRY].paramValue;
    if (setting == nullptr) return 0;
    const size_t slen = strlen(setting);
    char *list = static_cast<char *>(calloc(1, slen + 1));
    if (list == nullptr) {
        vqberrno = VQBE_NO_MEM;
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "getRetryTimesAndTypes",
                  "malloc");
        return -1;
    }
    std::string listText, display;
    int count = 0, taken = 0;
    bool all = false;
    const char *p = setting;
    std::string w;
    bool inList = false;
    auto takeCount = [&]() -> bool {
        // The word after RETRY_CNT: a count, or read in its place.
        if (!nextWord(p, true, &w)) return false;
        if (isCount(w)) {
            count = atoi(w.c_str());
            w.clear();
        }
        return true;
    };
    while (nextWord(p, inList, &w)) {
        for (;;) {
            if (w == "RETRY_CNT") {
                if (!takeCount()) goto done;
                if (w.empty()) break;
                continue;  // the word read in the count's place
            }
            if (w == "ERR_TYPE") {
                inList = true;
                break;
            }
            if (inList && isValidRetryErrorType(w.c_str())) {
                int num = 0;
                const char *name = nullptr;
                for (const auto &c : kClasses)
                    if (w == c.name) num = c.num, name = c.name;
                if (w == "ALL") num = SUBRETRY_ALL, name = "ALL";
                if (name == nullptr) num = atoi(w.c_str());
                if (num == SUBRETRY_ALL) all = true;
                if (!listText.empty()) listText += ' ';
                listText += std::to_string(num);
                if (!display.empty()) display += ' ';
                display += name != nullptr && strcmp(name, "ALL") != 0
                               ? std::string(name) + ":" + std::to_string(num)
                               : (name != nullptr ? std::string(name) : w);
                taken++;
            }
            break;
        }
    }
done:
    if (taken > 0) {
        if (count == 0) {
            vq_syslog(
                LOG_WARNING,
                "%s: The format for RETRY_CNT is not valid. The default value (%d) will be used instead.",
                "getRetryTimesAndTypes", SUBRETRY_DEFAULT);
            count = SUBRETRY_DEFAULT;
        } else if (count > SUBRETRY_MAX) {
            vq_syslog(
                LOG_WARNING,
                "%s: The configured number of retries in VQB_QZPOST_ERR_RETRY exceeds the maximum value. The "
                "maximum value (%d) will be used instead.",
                "getRetryTimesAndTypes", SUBRETRY_MAX);
            count = SUBRETRY_MAX;
        }
    }
    if (all) {
        listText = std::to_string(SUBRETRY_ALL);
        if (debugOn()) vq_syslog(LOG_DEBUG, "%s: Type ALL is enabled", "getRetryTimesAndTypes");
    }
    snprintf(list, slen + 1, "%s", listText.c_str());
    *types = list;
    if (taken == 0) {
        vq_syslog(LOG_WARNING, "%s: No valid error type defined in VQB_QZPOST_ERR_RETRY <%s>.",
                  "getRetryTimesAndTypes", setting);
        return 0;
    }
    if (debugOn())
        vq_syslog(LOG_DEBUG,
                  "%s: VQB_QZPOST_ERR_RETRY is defined as <%s>, retry times is <%d>, retry type (and error "
                  "number) is "
                  "<%s>.",
                  "getRetryTimesAndTypes", setting, count, display.c_str());
    return count;
}

int64_t vqb_submit_withretry(submit *req, submitReply *reply) {
    static const char *fname = "vqb_submit_withretry()";
    int64_t cc = attempt(req, reply);
    if (cc >= 0) return cc;
    char *types = nullptr;
    int k = getRetryTimesAndTypes(&types);
    if (k < 0) {
        free(types);
        return -1;
    }
    const char *v = getenv("VQB_QZPOST_XDR_RETRY");
    if (v == nullptr && k == 0) {
        free(types);
        return cc;
    }
    const bool xdrOverride = v != nullptr && isint_(v) && atoi(v) >= 0;
    if (xdrOverride && vqerrno == 1 && !isRetryErrorType(types, 1)) {
        k = atoi(v);
        if (k < 1) k = SUBRETRY_DEFAULT;
        if (k > SUBRETRY_MAX) {
            vq_syslog(
                LOG_WARNING,
                "%s: The configured number of retries in VQB_QZPOST_XDR_RETRY exceeds the maximum value. The "
                "maximum value (%d) will be used instead.",
                fname, SUBRETRY_MAX);
            k = SUBRETRY_MAX;
        }
        if (debugOn())
            vq_syslog(LOG_DEBUG, "%s: VQB_QZPOST_XDR_RETRY is defined and retry time is changed to <%d>.",
                      fname, k);
    }
    const int total = k;
    int left = k;
    auto retryWanted = [&]() {
        return (xdrOverride && vqerrno == 1) || isRetryErrorType(types, vqerrno) == 1;
    };
    if (left > 0 && retryWanted()) {
        for (;;) {
            if (debugOn())
                vq_syslog(LOG_DEBUG,
                          "%s: Encountered the error <%s>. Your request will be submitted again in 3 seconds "
                          "unless it "
                          "has reached its retry limit. Retries/Total: <%d/%d>.",
                          fname, retryErrorTypeName(vqerrno), total - left, total);
            millisleep_(3000);
            left--;
            cc = attempt(req, reply);
            if (cc >= 0 || left < 1 || !retryWanted()) break;
        }
    }
    free(types);
    return cc;
}
