// Network requirement and allocation texts; see batch/core/network_req.h.
#include "batch/core/network_req.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

namespace {

// Batch error numbers of the requirement parser.
constexpr int kBadSyntax = 584;
constexpr int kBadType = 585;
constexpr int kBadProtocol = 586;
// Given whichever key comes first: mode=IP after a stated instance, or an instance while the mode
// is IP.
constexpr int kInstanceWithIp = 587;
constexpr int kBadUsage = 588;
constexpr int kBadInstance = 589;
constexpr int kCountRange = 591;
constexpr int kBadMode = 592;
// Given by mode=IP when the usage is already dedicated, and by usage=dedicated when the mode is
// already IP.
constexpr int kDedicatedWithIp = 593;
constexpr int kCountNotInt = 613;

// Longest part of a token that is looked at.
constexpr size_t kTokenMax = 767;
// Room of the printed requirement.
constexpr size_t kReqTextSize = 512;
// Largest protocol count of one item.
constexpr int kMaxProtocolCount = 128;

// Result buffers of the two AsString routines. Each call overwrites its own buffer, so a caller
// that needs two texts at once must copy the first.
struct NetworkTextState {
    char reqText[kReqTextSize];
    std::string allocText;
};
NetworkTextState gState;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\n' || c == '\r' || c == '\f'; }

// The text without white space at either end.
std::string strip(const std::string &s) {
    // Works on the half-open range from b to e; for an all-blank text both meet and the result is
    // empty.
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isBlank(s[b])) b++;
    while (e > b && isBlank(s[e - 1])) e--;
    return s.substr(b, e - b);
}

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// One protocol item, already stripped, appended to `out`. 0 or an error.
int addProtocolItem(const std::string &item, std::string *out, int *total) {
    std::string name = item;
    int count = 1;
    // The item must not be empty, since back() is undefined on an empty string;
    // parseNetworkProtocols rejects empty items before calling.
    if (item.back() == ')') {
        const size_t open = item.rfind('(');
        if (open == std::string::npos) return kBadProtocol;
        name = strip(item.substr(0, open));
        // The length leaves out both parentheses: in "mpi(2)" open is 3 and the size 6, so one
        // character from position 4 is taken.
        const std::string num = strip(item.substr(open + 1, item.size() - open - 2));
        if (name.empty()) return kBadProtocol;
        // Tested before atoi so that a text that is no integer gets its own error instead of the
        // range error.
        if (!isint_(num.c_str())) return kCountNotInt;
        count = atoi(num.c_str());
        if (count < 1 || count > kMaxProtocolCount) return kCountRange;
    }
    for (char c : name)
        if (isBlank(c)) return kBadProtocol;
    if (!out->empty()) *out += ',';
    *out += name;
    // The count is written only where the item had one: "mpi( 2 ) , lapi" becomes "mpi(2),lapi"
    // with a total of 3.
    if (item.back() == ')') *out += "(" + std::to_string(count) + ")";
    *total += count;
    return 0;
}

// Applies one "key=value" token to the record. 0 or an error.
int applyToken(const std::string &key, const std::string &value, networkReq *req, bool *typeStated,
               bool *instanceStated) {
    if (same(key, "type")) {
        // A stated type also takes back the "none printed" mark, and typeStated keeps
        // parseRequirement from applying its default.
        req->options &= ~NETWORK_NO_TYPE;
        *typeStated = true;
        if (same(value, "sn_all"))
            req->options |= NETWORK_TYPE_SN_ALL;
        else if (same(value, "sn_single"))
            req->options &= ~NETWORK_TYPE_SN_ALL;
        else
            return kBadType;
        return 0;
    }
    if (same(key, "protocol")) {
        char *list = nullptr;
        int total = 0;
        // Parsed into locals first, so a bad value leaves the list of an earlier protocol key in
        // the record for the caller to release.
        const int rc = parseNetworkProtocols(value.c_str(), &list, &total);
        if (rc != 0) return rc;
        // A repeated protocol key replaces the earlier list and total; they are not added up.
        free(req->protocols);
        req->protocols = list;
        req->protocolCount = total;
        return 0;
    }
    if (same(key, "mode")) {
        if (same(value, "US")) {
            req->options |= NETWORK_MODE_US;
        } else if (same(value, "IP")) {
            // The flag is needed because the record always holds an instance, 1 by default, and
            // only a stated one conflicts with IP.
            if (*instanceStated) return kInstanceWithIp;
            // Looks at the usage as set by the tokens so far, so
            // "usage=dedicated:usage=shared:mode=IP" is accepted.
            if (!(req->options & NETWORK_USAGE_SHARED)) return kDedicatedWithIp;
            req->options &= ~NETWORK_MODE_US;
        } else {
            return kBadMode;
        }
        return 0;
    }
    if (same(key, "usage")) {
        if (same(value, "shared")) {
            req->options |= NETWORK_USAGE_SHARED;
        } else if (same(value, "dedicated")) {
            req->options &= ~NETWORK_USAGE_SHARED;
            if (!(req->options & NETWORK_MODE_US)) return kDedicatedWithIp;
        } else {
            return kBadUsage;
        }
        return 0;
    }
    if (same(key, "instance")) {
        const int n = my_atoi(value.c_str(), 2147483647, 0);
        // 2147483647 is taken as the sign of a refused value. This test precedes the mode test, so
        // a bad number in IP mode reports the instance error.
        if (n == 2147483647) return kBadInstance;
        if (!(req->options & NETWORK_MODE_US)) return kInstanceWithIp;
        req->instance = n;
        *instanceStated = true;
        return 0;
    }
    return kBadSyntax;
}

// Applies the tokens from left to right on top of the defaults already in the record, then fills
// in what depends on all of them. The first error stops it.
int parseRequirement(const char *text, networkReq *req) {
    bool typeStated = false;
    bool instanceStated = false;
    const char *p = text;
    while (true) {
        const char *end = strchr(p, ':');
        const size_t len = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        // Empty tokens are skipped, so doubled, leading or trailing colons do no harm and an empty
        // text leaves the defaults.
        if (len > 0) {
            // Only the token is cut; the next one is still found from end, past the part left out.
            const std::string token(p, len < kTokenMax ? len : kTokenMax);
            // The first "=" separates key and value; later ones belong to the value.
            const size_t eq = token.find('=');
            if (eq == std::string::npos) return kBadSyntax;
            const std::string key = strip(token.substr(0, eq));
            const std::string value = strip(token.substr(eq + 1));
            if (key.empty() || value.empty()) return kBadSyntax;
            const int rc = applyToken(key, value, req, &typeStated, &instanceStated);
            if (rc != 0) return rc;
        }
        if (end == nullptr) break;
        p = end + 1;
    }
    // Decided after the loop because the default type depends on the final mode: US gets sn_all,
    // IP gets no type at all.
    if (!typeStated) {
        if (req->options & NETWORK_MODE_US) {
            req->options |= NETWORK_TYPE_SN_ALL;
            req->options &= ~NETWORK_NO_TYPE;
        } else {
            req->options &= ~NETWORK_TYPE_SN_ALL;
            req->options |= NETWORK_NO_TYPE;
        }
    }
    if (req->protocols == nullptr) {
        // An allocated copy, not the literal, because freeNetworkReq and a later protocol key free
        // the list.
        req->protocols = strdup("mpi");
        if (req->protocols == nullptr) return VQBE_NO_MEM;
        req->protocolCount = 1;
    }
    return 0;
}

}  // namespace

int getNetworkReqFromString(const char *text, networkReq *req) {
    if (text == nullptr || req == nullptr) return VQBE_BAD_ARG;
    // With these defaults an empty text prints as
    // "type=sn_all:protocol=mpi:mode=US:usage=shared:instance=1".
    req->options = NETWORK_TYPE_SN_ALL | NETWORK_MODE_US | NETWORK_USAGE_SHARED;
    req->instance = 1;
    req->protocolCount = 0;
    // Must be null before parsing, since applyToken frees the list it replaces and the error path
    // frees what is there.
    req->protocols = nullptr;
    const int rc = parseRequirement(text, req);
    if (rc != 0) freeNetworkReq(req);
    return rc;
}

// The two results are written only once the whole list has been accepted, except that *list
// becomes null when its allocation fails.
int parseNetworkProtocols(const char *value, char **list, int *total) {
    if (value == nullptr || list == nullptr || total == nullptr) return VQBE_BAD_ARG;
    if (*value == '\0') return kBadProtocol;
    std::string out;
    int sum = 0;
    const char *p = value;
    while (true) {
        while (*p != '\0' && isBlank(*p)) p++;
        // Reached after a trailing comma, so "mpi," is accepted as "mpi", while "mpi,,lapi" gives
        // an empty item and is refused.
        if (*p == '\0') break;
        const char *end = strchr(p, ',');
        const size_t len = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        const std::string item = strip(std::string(p, len));
        if (item.empty()) return kBadProtocol;
        const int rc = addProtocolItem(item, &out, &sum);
        if (rc != 0) return rc;
        if (end == nullptr) break;
        p = end + 1;
    }
    // Each accepted item adds at least 1, so a sum of 0 means the text held only blanks.
    if (sum == 0) return kBadProtocol;
    *list = strdup(out.c_str());
    if (*list == nullptr) return VQBE_NO_MEM;
    *total = sum;
    return 0;
}

char *getNetworkReqAsString(const networkReq *req) {
    char *buf = gState.reqText;
    buf[0] = '\0';
    if (req == nullptr || req->instance == -1) return buf;
    const char *type = (req->options & NETWORK_TYPE_SN_ALL) ? "sn_all" : "sn_single";
    const char *protocols = req->protocols != nullptr ? req->protocols : "";
    const char *mode = (req->options & NETWORK_MODE_US) ? "US" : "IP";
    const char *usage = (req->options & NETWORK_USAGE_SHARED) ? "shared" : "dedicated";
    // snprintf counts the terminator in this size, so at most 510 characters are printed and a
    // longer text is cut.
    const size_t room = kReqTextSize - 1;
    // The instance is printed for US only, because the parser refuses an instance in IP mode. An
    // IP requirement without a stated type prints none, so parsing the text again sets the same
    // options.
    if (req->options & NETWORK_MODE_US)
        snprintf(buf, room, "type=%s:protocol=%s:mode=%s:usage=%s:instance=%d", type, protocols, mode, usage,
                 req->instance);
    else if (req->options & NETWORK_NO_TYPE)
        snprintf(buf, room, "protocol=%s:mode=%s:usage=%s", protocols, mode, usage);
    else
        snprintf(buf, room, "type=%s:protocol=%s:mode=%s:usage=%s", type, protocols, mode, usage);
    return buf;
}

void freeNetworkReq(networkReq *req) {
    if (req == nullptr || req->protocols == nullptr) return;
    free(req->protocols);
    req->protocols = nullptr;
}

int copyNetworkReq(networkReq *dst, const networkReq *src) {
    if (dst == nullptr || src == nullptr) return -1;
    // Copied before any field is written, so a failure leaves the destination as it was. Its
    // previous list is overwritten, not freed; the caller releases it beforehand.
    char *list = putstr_(src->protocols);
    if (list == nullptr) return -1;
    dst->options = src->options;
    dst->instance = src->instance;
    dst->protocolCount = src->protocolCount;
    dst->protocols = list;
    return 0;
}

// For "2:net1,4:net2,8" the part before the first colon gives 2 entries. The first has id "net1"
// and 4 windows, since atoi stops at the next colon, and the second has "net2" and 8.
int getNetworkAllocFromString(char *text, int *count, networkAlloc **allocs) {
    if (text == nullptr || count == nullptr || allocs == nullptr) return -1;
    *count = 0;
    *allocs = nullptr;
    if (*text == '\0') return 0;
    const char *colon = strchr(text, ':');
    if (colon == nullptr) return -1;
    const int n = atoi(std::string(text, static_cast<size_t>(colon - text)).c_str());
    if (n <= 0) return -1;
    // Every entry needs its ",": a count the text cannot hold is refused
    // before the array is made.
    size_t commas = 0;
    for (const char *c = colon; *c != '\0'; c++) commas += *c == ',' ? 1 : 0;
    if (static_cast<size_t>(n) > commas) return -1;
    auto *arr = static_cast<networkAlloc *>(calloc(static_cast<size_t>(n), sizeof(networkAlloc)));
    if (arr == nullptr) return -1;
    const char *p = colon + 1;
    for (int i = 0; i < n; i++) {
        // p is null once the text has no further colon, which makes a missing entry fail here.
        const char *comma = p != nullptr ? strchr(p, ',') : nullptr;
        if (comma == nullptr) {
            // The array came from calloc, so ids not yet filled are null and free ignores them.
            freeNetworkAlloc(n, arr);
            return -1;
        }
        arr[i].networkId = strndup(p, static_cast<size_t>(comma - p));
        if (arr[i].networkId == nullptr) {
            freeNetworkAlloc(n, arr);
            return -1;
        }
        arr[i].windows = atoi(comma + 1);
        const char *next = strchr(comma + 1, ':');
        // Moves past the colon to the next id; text after the n-th entry is not looked at.
        p = next != nullptr ? next + 1 : nullptr;
    }
    *count = n;
    *allocs = arr;
    return 0;
}

char *getNetworkAllocAsString(int count, const networkAlloc *allocs) {
    std::string &out = gState.allocText;
    out.clear();
    // The count is tested before the array, so a count of 0 with a null array gives the empty text
    // and not null.
    if (count <= 0) return out.data();
    if (allocs == nullptr) return nullptr;
    out = std::to_string(count);
    for (int i = 0; i < count; i++) {
        out += ':';
        // A missing id still gets a placeholder, so every entry keeps its "id,windows" shape.
        out += allocs[i].networkId != nullptr ? allocs[i].networkId : "(null)";
        out += ',';
        out += std::to_string(allocs[i].windows);
    }
    return out.data();
}

networkAlloc *copyNetworkAlloc(int count, const networkAlloc *allocs) {
    if (count <= 0 || allocs == nullptr) return nullptr;
    auto *copy = static_cast<networkAlloc *>(calloc(static_cast<size_t>(count), sizeof(networkAlloc)));
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "copyNetworkAlloc",
                  "malloc");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        copy[i].windows = allocs[i].windows;
        // A missing id stays null in the copy because calloc zeroed it.
        if (allocs[i].networkId == nullptr) continue;
        copy[i].networkId = strdup(allocs[i].networkId);
        if (copy[i].networkId == nullptr) {
            freeNetworkAlloc(count, copy);
            return nullptr;
        }
    }
    return copy;
}

// The count must be the one the array was made with, as it bounds the ids that are freed. Partly
// filled arrays are fine as long as the unused ids are null.
void freeNetworkAlloc(int count, networkAlloc *allocs) {
    if (count <= 0 || allocs == nullptr) return;
    for (int i = 0; i < count; i++) {
        free(allocs[i].networkId);
        allocs[i].networkId = nullptr;
    }
    free(allocs);
}
