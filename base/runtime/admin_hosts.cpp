// Administrators, host types and command paths: see admin_hosts.h.
#include "base/runtime/admin_hosts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/wire/auth_block.h"
#include "base/hosts/cluster_info.h"
#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/wire/user_identity.h"

namespace {

constexpr int kMsgSet = 33;
// Work buffers of isMasterCrossPlatform: a host name of at most 255
// characters, host type names of at most 39.
constexpr size_t kMasterNameSize = 256;
constexpr size_t kHostTypeSize = 40;
constexpr size_t kLowestDirSize = 4096;
constexpr size_t kDisplaySize = 266;
constexpr size_t kDisplayPrefixLen = 8;  // "DISPLAY="

struct AdminHostsState {
    int nAdmins = 0;
    char **admins = nullptr;   // nAdmins names, each from putstr_
    int crossPlatform = -1;    // -1 until isMasterCrossPlatform succeeded
    char lowestDir[kLowestDirSize] = {};
    char display[kDisplaySize] = {};
};

AdminHostsState st;

void freeAdmins() {
    for (int i = 0; i < st.nAdmins; i++) free(st.admins[i]);
    free(st.admins);
    st.admins = nullptr;
    st.nAdmins = 0;
}

bool hasText(const char *s) { return s != nullptr && s[0] != '\0'; }

// Copies src into a buffer of size bytes; false when it does not fit whole.
bool copyBounded(char *dst, size_t size, const char *src) {
    const size_t n = strnlen(src, size);
    if (n >= size) return false;
    memcpy(dst, src, n + 1);
    return true;
}

bool isNT(const char *type) { return strncasecmp(type, "NT", 2) == 0; }

void logCallFailed(const char *call) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kMsgSet, 3, "%s: %s() failed. %M."),
              "isMasterCrossPlatform()", call);
}

bool isCmdDelimiter(char c) {
    return c == ';' || c == ' ' || c == '&' || c == '>' || c == '<' || c == '|' || c == '\t' ||
           c == '\n';
}

void freeTokens(char **tokens, int n) {
    for (int i = 0; i < n; i++) free(tokens[i]);
    free(tokens);
}

}  // namespace

void getVQDAdmins_(void) {
    clusterInfo *cl = vq_clusterinfo(nullptr, nullptr, nullptr, 0, 0);
    if (cl == nullptr) return;

    freeAdmins();
    if (cl->nAdmins <= 0 || cl->admins == nullptr) return;

    char **names = static_cast<char **>(calloc(static_cast<size_t>(cl->nAdmins), sizeof(char *)));
    if (names == nullptr) return;
    for (int i = 0; i < cl->nAdmins; i++) {
        names[i] = putstr_(cl->admins[i]);
        if (names[i] == nullptr) {
            freeTokens(names, i);
            return;
        }
    }
    st.admins = names;
    st.nAdmins = cl->nAdmins;
}

int isVQDAdmin_(const char *name) {
    if (name == nullptr) return 0;
    const bool strip = hasText(genParams_[GP_VQD_USER_DOMAIN].paramValue);
    // stripDomainFromUsrName only points into its argument.
    const char *wanted = strip ? stripDomainFromUsrName(const_cast<char *>(name)) : name;
    for (int i = 0; i < st.nAdmins; i++) {
        const char *entry = strip ? stripDomainFromUsrName(st.admins[i]) : st.admins[i];
        if (entry != nullptr && strcmp(wanted, entry) == 0) return 1;
    }
    return 0;
}

int isVQDAdmin(const vqdAuth *auth) {
    if (auth == nullptr) return 0;
    if (auth->uid == 0) return 1;
    getVQDAdmins_();
    // The block's name field need not be terminated when a caller filled it.
    char name[VQD_AUTH_NAMELEN + 1];
    const size_t n = strnlen(auth->userName, VQD_AUTH_NAMELEN);
    memcpy(name, auth->userName, n);
    name[n] = '\0';
    return isVQDAdmin_(name);
}

int isMasterCrossPlatform(void) {
    if (st.crossPlatform == 0 || st.crossPlatform == 1) return st.crossPlatform;

    char master[kMasterNameSize];
    const char *m = vq_getmastername();
    if (m == nullptr || !copyBounded(master, sizeof(master), m)) {
        logCallFailed("vq_getmastername");
        return 0;
    }

    // Only the first two characters of a type decide, so a longer type name
    // is cut to the buffer.
    char masterType[kHostTypeSize];
    char localType[kHostTypeSize];
    const char *t = vq_gethosttype(master);
    if (t == nullptr) {
        logCallFailed("vq_gethosttype");
        return 0;
    }
    snprintf(masterType, sizeof(masterType), "%s", t);
    t = vq_gethosttype(nullptr);
    if (t == nullptr) {
        logCallFailed("vq_gethosttype");
        return 0;
    }
    snprintf(localType, sizeof(localType), "%s", t);

    st.crossPlatform = isNT(masterType) != isNT(localType) ? 1 : 0;
    return st.crossPlatform;
}

int isAllowCross(const char *value) {
    return value != nullptr && strcasecmp(value, "NO") == 0 ? 0 : 1;
}

char *getCmdPathName_(const char *line, int *len) {
    int dummy;
    if (len == nullptr) len = &dummy;
    *len = 0;
    if (line == nullptr) return nullptr;

    const char *p = line;
    while (*p == ' ' || *p == '\t' || *p == '\n') p++;

    const char *start;
    const char *end;
    if (*p == '\'' || *p == '"') {
        start = p + 1;
        end = twc_strchr(start, *p);
        if (end == nullptr) end = start + strlen(start);
    } else {
        start = p;
        end = p;
        while (*end != '\0' && !isCmdDelimiter(*end)) end++;
    }
    *len = static_cast<int>(end - start);
    return const_cast<char *>(start);
}

int replace1stCmd_(const char *line, const char *other, char *buf, int size) {
    if (line == nullptr || other == nullptr || buf == nullptr || size <= 0) return -1;

    int otherLen;
    int lineLen;
    const char *otherWord = getCmdPathName_(other, &otherLen);
    const char *lineWord = getCmdPathName_(line, &lineLen);
    const size_t total = strlen(line);
    if (static_cast<long long>(total) + otherLen - lineLen >= size) return -1;

    const size_t before = static_cast<size_t>(lineWord - line);
    const char *after = lineWord + lineLen;
    char *out = buf;
    memcpy(out, line, before);
    out += before;
    memcpy(out, otherWord, static_cast<size_t>(otherLen));
    out += otherLen;
    memcpy(out, after, strlen(after) + 1);
    return 0;
}

int parseString2Tokens(const char *text, int extra, char ***array, int *count) {
    static const char fname[] = "parseString2Tokens()";
    if (logclass & LC_TRACE) {
        vq_syslog(LOG_DEBUG, "%s: Entering...", fname);
        vq_syslog(LOG_DEBUG, "%s: string=%s extra=%d", fname, text ? text : "(null)", extra);
    }
    if (text == nullptr || array == nullptr || count == nullptr) return -1;

    char **tokens = nullptr;
    int n = 0;
    const char *p = text;
    for (;;) {
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
        if (*p == '\0') break;

        const char *start;
        const char *end;
        if (*p == '\'') {
            start = p + 1;
            end = strchr(start, '\'');
            if (end == nullptr) {
                if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: Unmatched '", fname);
                freeTokens(tokens, n);
                return -2;
            }
            p = end + 1;
        } else {
            start = p;
            end = p;
            while (*end != '\0' && *end != ' ' && *end != '\'') end++;
            p = end;
        }

        char **grown = static_cast<char **>(realloc(tokens, (static_cast<size_t>(n) + 1) * sizeof(char *)));
        if (grown == nullptr) {
            freeTokens(tokens, n);
            return -2;
        }
        tokens = grown;
        tokens[n] = strndup(start, static_cast<size_t>(end - start));
        if (tokens[n] == nullptr) {
            freeTokens(tokens, n);
            return -2;
        }
        n++;
    }
    if (n == 0) return -2;

    if (extra > 0) {
        char **grown = static_cast<char **>(
            realloc(tokens, (static_cast<size_t>(n) + static_cast<size_t>(extra)) * sizeof(char *)));
        if (grown == nullptr) {
            freeTokens(tokens, n);
            return -2;
        }
        tokens = grown;
        for (int i = 0; i < extra; i++) tokens[n + i] = nullptr;
    }
    *array = tokens;
    *count = n;
    return n;
}

char *getLowestDir_(const char *path) {
    if (path == nullptr) return nullptr;
    const char *slash = twc_strrchr(path, '/');
    const char *backslash = twc_strrchr(path, '\\');
    const char *sep = slash;
    if (backslash != nullptr && (sep == nullptr || backslash > sep)) sep = backslash;
    if (sep == nullptr || sep == path) return nullptr;

    const size_t n = static_cast<size_t>(sep - path);
    if (n >= sizeof(st.lowestDir)) return nullptr;
    memcpy(st.lowestDir, path, n);
    st.lowestDir[n] = '\0';
    return st.lowestDir;
}

char *chDisplay_(char *entry) {
    if (entry == nullptr || strncmp(entry, "DISPLAY=", kDisplayPrefixLen) != 0) return entry;

    const char *rest = entry + kDisplayPrefixLen;
    if (strncmp(rest, "unix:", 5) == 0)
        rest += 4;
    else if (strncmp(rest, "localhost:", 10) == 0)
        rest += 9;
    if (*rest != ':') return entry;

    const char *host = vq_getmyhostname2();
    if (host == nullptr) return entry;

    const int n = snprintf(st.display, sizeof(st.display), "%s=%s%s", "DISPLAY", host, rest);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(st.display)) return entry;
    return st.display;
}

void resetAdminHosts_(void) {
    freeAdmins();
    st.crossPlatform = -1;
    st.lowestDir[0] = '\0';
    st.display[0] = '\0';
}
