#include "cmd/qzgrow/release_hosts.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "batch/core/batch_errno.h"
#include "cmd/qzgrow/resize_req.h"

namespace {

const int E_NOMEM = 55;
const int E_BAD_HOST_NAME = 238;
const int E_BAD_RELEASE_HOST = 358;
const int E_BAD_SLOTS = 362;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char *skipBlanks(const char *p) {
    while (isBlank(*p)) p++;
    return p;
}

bool addReleaseHost(jobResizeRelease *release, const char *name, size_t len, int slots) {
    int n = release->numHosts + 1;
    auto **hosts = static_cast<char **>(realloc(release->hosts, static_cast<size_t>(n) * sizeof(char *)));
    if (hosts == nullptr) return false;
    release->hosts = hosts;
    auto *counts = static_cast<int32_t *>(realloc(release->slots, static_cast<size_t>(n) * sizeof(int32_t)));
    if (counts == nullptr) return false;
    release->slots = counts;
    char *copy = strndup(name, len);
    if (copy == nullptr) return false;
    release->hosts[n - 1] = copy;
    release->slots[n - 1] = slots;
    release->numHosts = n;
    return true;
}

// One "[num*]hostname" entry at *p; advances *p behind the name.
bool parseReleaseHost(const char **p, jobResizeRelease *release) {
    vqberrno = E_BAD_RELEASE_HOST;
    const char *s = skipBlanks(*p);
    if (*s == '~') return false;
    int slots = 0;
    if (isdigit(static_cast<unsigned char>(*s))) {
        long long v = 0;
        while (isdigit(static_cast<unsigned char>(*s))) {
            if (v <= INT_MAX) v = v * 10 + (*s - '0');
            s++;
        }
        if (*s != '*') return false;
        if (v < 1 || v > INT_MAX) {
            vqberrno = E_BAD_SLOTS;
            return false;
        }
        slots = static_cast<int>(v);
        s++;
    }
    if (!isalpha(static_cast<unsigned char>(*s))) return false;
    const char *name = s;
    while (isalnum(static_cast<unsigned char>(*s)) || *s == '-' || *s == '_' || *s == '.') s++;
    if (*s != '\0' && !isBlank(*s)) return false;
    size_t len = static_cast<size_t>(s - name);
    if (len > RELEASE_HOST_NAME_MAX) {
        vqberrno = E_BAD_HOST_NAME;
        return false;
    }
    if (!addReleaseHost(release, name, len, slots)) {
        vqberrno = E_NOMEM;
        return false;
    }
    vqberrno = 0;
    *p = s;
    return true;
}

// One "~[num*]hostname" entry at *p.
bool parseExcludedHost(const char **p, jobResizeRelease *release) {
    const char *s = skipBlanks(*p);
    if (*s != '~') {
        vqberrno = E_BAD_RELEASE_HOST;
        return false;
    }
    s++;
    *p = s;
    return parseReleaseHost(p, release);
}

}  // namespace

int getReleaseHostsSlots(const char *spec, jobResizeRelease *release) {
    vqberrno = E_BAD_RELEASE_HOST;
    if (spec == nullptr || release == nullptr) return -1;
    const char *p = skipBlanks(spec);
    bool all = strncmp(p, "all", 3) == 0;
    if (all) {
        release->options |= RESIZE_RELEASE_ALL;
        p = skipBlanks(p + 3);
    }
    if (*p == '\0') {
        if (!all) return -1;
        vqberrno = 0;
        return 0;
    }
    while (*p != '\0') {
        if (!(all ? parseExcludedHost(&p, release) : parseReleaseHost(&p, release))) return -1;
        p = skipBlanks(p);
    }
    vqberrno = 0;
    return 0;
}
