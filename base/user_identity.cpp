#include "base/user_identity.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/env_file.h"
#include "base/twobyte.h"
#include "base/vq_errno.h"

namespace {

// The domain test looks at no more than this much of a user name.
const size_t kDomainTestLen = 79;

// Maps a product user name to the operating-system login name: a name
// without a domain part is the login itself; "DOMAIN\user" gives "user" when
// DOMAIN is a configured user domain and the whole name otherwise. 0, or the
// vqerrno value of the failure (29 for a domain part while no user domain is
// configured, 3 when the login does not fit the buffer).
int mapToOSUserName(const char *name, char *buf, size_t size) {
    buf[0] = '\0';
    const char *copy = name;
    if (twc_strchr(name, '\\') != nullptr) {
        if (genParams_[GP_VQD_USER_DOMAIN].paramValue == nullptr) return 29;
        if (isUsrInUsrDomain_(name)) copy = twc_strchr(name, '\\') + 1;
    }
    size_t len = strlen(copy);
    if (len + 1 > size) return 3;
    memcpy(buf, copy, len + 1);
    return 0;
}

}  // namespace

struct passwd *getpwnamEnforceRetry(const char *login) {
    struct passwd *pw = getpwnam(login);
    if (pw == nullptr) pw = getpwnam(login);
    return pw;
}

struct passwd *getpwvqduser_(const char *name) {
    char login[VQD_USER_NAMELEN];
    if (name == nullptr || mapToOSUserName(name, login, sizeof(login)) != 0) {
        vqerrno = 83;
        return nullptr;
    }
    struct passwd *pw = getpwnamEnforceRetry(login);
    if (pw == nullptr) vqerrno = 29;
    return pw;
}

int domainInUsrDomain_(const char *domain) {
    const char *configured = genParams_[GP_VQD_USER_DOMAIN].paramValue;
    if (domain == nullptr || configured == nullptr) return 0;
    std::string list(configured);
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of(": ", pos);
        if (end == std::string::npos) end = list.size();
        if (end > pos && strcasecmp(list.substr(pos, end - pos).c_str(), domain) == 0) return 1;
        pos = end + 1;
    }
    return 0;
}

int isUsrInUsrDomain_(const char *name) {
    if (name == nullptr) return 0;
    char buf[kDomainTestLen + 1] = {};
    strncpy(buf, name, kDomainTestLen);
    char *start = buf;
    while (*start == '\\') ++start;
    char *sep = twc_strchr(start, '\\');
    if (sep != nullptr) *sep = '\0';
    return domainInUsrDomain_(start);
}

char *stripDomainFromUsrName(char *name) {
    if (name == nullptr) return nullptr;
    char *sep = twc_strchr(name, '\\');
    if (sep != nullptr && isUsrInUsrDomain_(name)) return sep + 1;
    return name;
}
