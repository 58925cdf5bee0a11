#include "base/conf/master_list.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/conf/host_net_filter.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/proc_util.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

int vqctlCalled = 0;

namespace {

const int kDefaultVxTimeout = 5;
const char kNonPrivMsg[] = "%s: VQD will use non-privileged ports to communicate";
const char kPrivMsg[] = "%s: VQD will use privileged ports to communicate";

struct MasterListState {
    bool built = false;
    char **candidates = nullptr;  // owned names; a freed place is null
    int count = 0;
    int thisHostIsCandidate = 0;
    uint16_t kioPort = 0;         // network byte order
    int nonPrivPorts = -1;        // -1 until decided
    int enforcePPort = 0;
};

MasterListState ml;

char *&param(int pos) { return genParams_[pos].paramValue; }

// The configured master list of the active layer.
char *&masterListValue() { return param(rukEnabled ? GP_RUK_MASTER_LIST : GP_VQD_MASTER_LIST); }

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

void quotesToBlanks(char *text) {
    for (char *c = text; *c != '\0'; ++c)
        if (*c == '"') *c = ' ';
}

void freeCandidates(char **list, int n) {
    if (list == nullptr) return;
    for (int i = 0; i < n; ++i) free(list[i]);
    free(list);
}

// Replaces a parameter value by a copy of text; false (old value kept, vqerrno
// 23) when the copy cannot be made.
bool replaceParam(int pos, const char *text) {
    char *copy = putstr_(text);
    if (copy == nullptr) return false;
    free(param(pos));
    param(pos) = copy;
    return true;
}

bool equalsIgnoreCase(const char *value, const char *want) {
    return value != nullptr && strcasecmp(value, want) == 0;
}

}  // namespace

int initMasterList_(void) {
    char *&source = masterListValue();
    if (ml.built) return 0;
    if (source == nullptr) {
        ml.thisHostIsCandidate = 1;
        return 0;
    }
    quotesToBlanks(source);
    const std::vector<std::string> words = splitWords(source);
    if (words.empty()) {
        vqerrno = 10;
        return -1;
    }
    auto **list = static_cast<char **>(calloc(words.size(), sizeof(char *)));
    if (list == nullptr) {
        vqerrno = 23;
        return -1;
    }
    int n = 0;
    for (const std::string &word : words) {
        if (equalHost_(word.c_str(), "localhost")) {
            vqerrno = 15;
            continue;
        }
        struct addrinfo *ai = ns_getAddrinfoByName_(word.c_str());
        const char *official = ai != nullptr ? ai->ai_canonname : nullptr;
        bool skip = official == nullptr;
        for (int i = 0; !skip && i < n; ++i)
            if (strcasecmp(list[i], official) == 0) skip = true;
        if (skip) {
            ns_freeaddrinfo(ai);
            vqerrno = 15;
            continue;
        }
        list[n] = strdup(official);
        ns_freeaddrinfo(ai);
        if (list[n] == nullptr) {
            freeCandidates(list, n);
            vqerrno = 23;
            return -1;
        }
        ++n;
    }
    if (n == 0) {
        free(list);
        vqerrno = 10;
        return -1;
    }
    const char *myName = vq_getmyhostname2();
    if (myName == nullptr) {
        freeCandidates(list, n);
        vqerrno = 10;
        return -1;
    }
    ml.candidates = list;
    ml.count = n;
    ml.built = true;
    ml.thisHostIsCandidate = isAMasterCandidate(myName);
    return 0;
}

int isAMasterCandidate(const char *host) { return getMasterCandidateNoByName_(host) >= 0 ? 1 : 0; }

int getMasterCandidateNoByName_(const char *host) {
    if (host == nullptr) return -1;
    for (int i = 0; i < ml.count; ++i)
        if (ml.candidates[i] != nullptr && equalHost_(ml.candidates[i], host)) return i;
    return -1;
}

char *getMasterCandidateNameByNo_(int index) {
    if (index < 0 || index >= ml.count) return nullptr;
    return ml.candidates[index];
}

int getNumMasterCandidates_(void) { return ml.count; }

int getIsMasterCandidate_(void) { return ml.thisHostIsCandidate; }

int freeupMasterCandidate_(int index) {
    if (index >= 0 && index < ml.count) {
        free(ml.candidates[index]);
        ml.candidates[index] = nullptr;
    }
    return index;
}

int isFirstMaster(const char *host) {
    char *source = masterListValue();
    if (source == nullptr || host == nullptr) return 0;
    quotesToBlanks(source);
    const std::vector<std::string> words = splitWords(source);
    if (words.empty()) return 0;
    return equalHost_(host, words.front().c_str());
}

uint16_t getKioPort(void) {
    if (rukEnabled)
        replaceVqdByRuk(&param(GP_VQD_KIO_PORT), &param(GP_RUK_KIO_PORT));
    else
        replaceVqdByRuk(&param(GP_RUK_KIO_PORT), &param(GP_VQD_KIO_PORT));
    const char *value = param(GP_RUK_KIO_PORT);
    if (ml.kioPort == 0 && value != nullptr) {
        // A number outside the 16-bit port range would wrap to another port:
        // such a value counts as no port at all.
        char *end = nullptr;
        long port = strtol(value, &end, 10);
        if (end != value && port > 0 && port <= 65535) ml.kioPort = htons(static_cast<uint16_t>(port));
    }
    return ml.kioPort;
}

char *setGenParamsKioPort(const char *text) {
    if (text == nullptr) return nullptr;
    if (!replaceParam(GP_RUK_KIO_PORT, text)) return nullptr;
    return param(GP_RUK_KIO_PORT);
}

void setVqctlUsed(void) { vqctlCalled = 1; }

int overrideNonPriPortsSetting(void) { return vqctlCalled && vq_getRealUid_() == 0 ? 1 : 0; }

void setEnforcePPort(void) { ml.enforcePPort = 1; }

int enforcePPort(void) { return ml.enforcePPort && vq_getRealUid_() == 0 ? 1 : 0; }

int nonPrivilegedPorts(void) {
    if (ml.nonPrivPorts >= 0) return ml.nonPrivPorts;
    static const char fname[] = "nonPrivilegedPorts()";
    ml.nonPrivPorts = 1;
    if (equalsIgnoreCase(param(GP_RUK_SIMPLIFIED_WEM), "Y")) {
        if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, kNonPrivMsg, fname);
        return ml.nonPrivPorts;
    }
    const char *setting = param(GP_VQD_NON_PRIVILEGED_PORTS);
    if (setting == nullptr) return ml.nonPrivPorts;
    if (equalsIgnoreCase(setting, "Y")) {
        if (logclass & LC_COMM) vq_syslog(LOG_DEBUG, kNonPrivMsg, fname);
    } else if (equalsIgnoreCase(setting, "N")) {
        ml.nonPrivPorts = 0;
        if (logclass & LC_COMM) vq_syslog(LOG_DEBUG, kPrivMsg, fname);
    } else {
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 23, 5701, "%s: VQD_NON_PRIVILEGED_PORTS has invalid value."),
                  fname);
    }
    return ml.nonPrivPorts;
}

int getVQDHPCExtensions_(const char *text) {
    struct Keyword {
        const char *name;
        int bit;
    };
    static const Keyword keywords[] = {
        {"SHORT_PIDLIST", HPC_EXT_SHORT_PIDLIST},
        {"SHORT_EVENTFILE", HPC_EXT_SHORT_EVENTFILE},
        {"TV_SGIPJM", HPC_EXT_TV_SGIPJM},
        {"CUMULATIVE_RUSAGE", HPC_EXT_CUMULATIVE_RUSAGE},
        {"DISP_RES_USAGE_LIMITS", HPC_EXT_DISP_RES_USAGE_LIMITS},
        {"RESERVE_BY_STARTTIME", HPC_EXT_RESERVE_BY_STARTTIME},
        {"QZFORCE_WITH_TOPOLOGY", HPC_EXT_QZFORCE_WITH_TOPOLOGY},
        {"VQB_TQE_AUTHENTICATION", HPC_EXT_VQB_TQE_AUTHENTICATION},
        {"VQB_TQE_ALLOCATION", HPC_EXT_VQB_TQE_ALLOCATION},
        {"TASK_SWAPLIMIT", HPC_EXT_TASK_SWAPLIMIT},
        {"TASK_MEMLIMIT", HPC_EXT_TASK_MEMLIMIT},
        {"SCH_SERIAL_JOB_SAME", HPC_EXT_SCH_SERIAL_JOB_SAME},
        {"VQB_HCLOSE_BY_JEX", HPC_EXT_VQB_HCLOSE_BY_JEX},
        {"PJM_REQUEUE_SELECT_TIMEOUT", HPC_EXT_PJM_REQUEUE_SELECT_TIMEOUT},
        {"PJM_JEX_PING_ENH", HPC_EXT_PJM_JEX_PING_ENH},
    };
    int mask = HPC_EXT_HOST_RUSAGE;
    if (text == nullptr) return mask;
    for (const std::string &word : splitWords(text)) {
        if (strcasecmp(word.c_str(), "NO_HOST_RUSAGE") == 0) {
            mask &= ~HPC_EXT_HOST_RUSAGE;
            continue;
        }
        for (const Keyword &k : keywords)
            if (strcasecmp(word.c_str(), k.name) == 0) mask |= k.bit;
    }
    return mask;
}

int logBadVqdHostNetFIlters(const char *fname, const char *text) {
    const vqdHostNetFilter &f = vqdHostNetFilter_;
    if (f.numBadComponents <= 0)
        return 0;
    if (fname == nullptr)
        fname = "logBadVqdHostNetFIlters";
    if (text != nullptr)
        vq_syslog(LOG_WARNING, "%s: %s", fname, text);
    for (int i = 0; i < f.numBadComponents; ++i) {
        const char *c = f.badComponents != nullptr ? f.badComponents[i] : nullptr;
        vq_syslog(LOG_WARNING,
                  _i18n_msg_get(vq_catd, 23, 5700, "%s: a component of VQD_HOST_NET_FILTER has an incorrect format, <%s>"),
                  fname, c != nullptr ? c : "NULL");
    }
    return f.numBadComponents;
}

void resetGenParamsStrictCheck(const char *text) {
    if (text != nullptr) replaceParam(GP_VQD_STRICT_CHECKING, text);
}

char *getVXConfDir(void) { return param(GP_VQD_VC_CONFDIR); }

char *getVX_ivzTopDir(void) { return param(GP_VQD_HVMGR_INSTALL_DIR); }

int isVXEnabled(void) { return getVXConfDir() != nullptr || getVX_ivzTopDir() != nullptr ? 1 : 0; }

int get_VX_timeout(void) {
    const char *value = param(GP_VQD_VC_TIMEOUT);
    if (value != nullptr && isint_(value)) {
        int t = atoi(value);
        if (t >= 0) return t;
    }
    return kDefaultVxTimeout;
}

void resetMasterList_(void) {
    freeCandidates(ml.candidates, ml.count);
    ml = MasterListState();
    vqctlCalled = 0;
}
