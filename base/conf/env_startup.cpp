// Environment start-up: see env_startup.h.
#include "base/conf/env_startup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/wire/sockaddr_util.h"
#include "base/runtime/str_util.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/units.h"
#include "base/runtime/vq_errno.h"

char *stripDomains_ = nullptr;
ipMaskList *rukPreferredIPMaskList = nullptr;

namespace {

struct StartupState {
    int vqdenvset = 0;      // the environment files were read into genParams_
    int ipv6 = 0;           // the IPv6-support switch
    int rukOperationMode = 0;
    char *tmpDir = nullptr;  // getTempDir_'s choice, kept for the process
};

StartupState st;

// Pairs of the batch layer alone, as (RUK_ position, VQD_ position): the VQD_
// value wins. Ended by (-1, -1).
const int vqdPairs[][2] = {
    {GP_RUK_CLUSTER_ID, GP_VQD_CLUSTER_ID},
    {GP_RUK_DEBUG_KIO, GP_VQD_DEBUG_KIO},
    {GP_RUK_DHCP_ENV, GP_VQD_DHCP_ENV},
    {GP_RUK_DUALSTACK_PREFER_IPV6, GP_VQD_DUALSTACK_PREFER_IPV6},
    {GP_RUK_GETCONF_MAX, GP_VQD_GETCONF_MAX},
    {GP_RUK_GET_CONF, GP_VQD_GET_CONF},
    {GP_RUK_HOST_CACHE_DISABLE, GP_VQD_HOST_CACHE_DISABLE},
    {GP_RUK_HOST_CACHE_NTTL, GP_VQD_HOST_CACHE_NTTL},
    {GP_RUK_HOST_CACHE_PTTL, GP_VQD_HOST_CACHE_PTTL},
    {GP_RUK_KIO_CONNTIMEOUT, GP_VQD_API_CONNTIMEOUT},
    {GP_RUK_KIO_RECVTIMEOUT, GP_VQD_API_RECVTIMEOUT},
    {GP_RUK_MASTER_LIST, GP_VQD_MASTER_LIST},
    {GP_RUK_PREFERRED_IP_MASK, GP_VQD_HOST_NET_FILTER},
    {GP_RUK_RSH, GP_VQD_RSH},
    {GP_RUK_TIME_KIO, GP_VQD_TIME_KIO},
    {GP_RUK_KIO_DEBUG, GP_VQD_KIO_DEBUG},
    {GP_RUK_KIO_PORT, GP_VQD_KIO_PORT},
    {GP_RUK_STRIP_DOMAIN, GP_VQD_STRIP_DOMAIN},
    {GP_RUK_CONFDIR, GP_VQD_RUK_ENVDIR},
    {GP_RUK_LOG_MASK, GP_VQD_LOG_MASK},
    {GP_RUK_LOGDIR, GP_VQD_LOGDIR},
    {GP_RUK_SERVERDIR, GP_VQD_SERVERDIR},
    {GP_RUK_TMPDIR, GP_VQD_TMPDIR},
    {GP_RUK_VQD_CONFDIR, GP_VQD_CONFDIR},
    {GP_RUK_ENABLE_SUPPORT_IPV6, GP_VQD_ENABLE_SUPPORT_IPV6},
    {GP_RUK_LOGDIR_USE_WIN_REG, GP_VQD_LOGDIR_USE_WIN_REG},
    {GP_RUK_TMPDIR_USE_WIN_REG, GP_VQD_TMPDIR_USE_WIN_REG},
    {-1, -1},
};

// Pairs of the grid layer, as (VQD_ position, RUK_ position), in the order
// they are made to agree: the RUK_ value wins.
const int rukPairs[][2] = {
    {GP_VQD_KIO_DEBUG, GP_RUK_KIO_DEBUG},
    {GP_VQD_STRIP_DOMAIN, GP_RUK_STRIP_DOMAIN},
    {GP_VQD_KIO_PORT, GP_RUK_KIO_PORT},
    {GP_VQD_MASTER_LIST, GP_RUK_MASTER_LIST},
    {GP_VQD_API_CONNTIMEOUT, GP_RUK_KIO_CONNTIMEOUT},
    {GP_VQD_API_RECVTIMEOUT, GP_RUK_KIO_RECVTIMEOUT},
    {GP_VQD_CLUSTER_ID, GP_RUK_CLUSTER_ID},
    {GP_VQD_GET_CONF, GP_RUK_GET_CONF},
    {GP_VQD_GETCONF_MAX, GP_RUK_GETCONF_MAX},
    {GP_VQD_DEBUG_KIO, GP_RUK_DEBUG_KIO},
    {GP_VQD_TIME_KIO, GP_RUK_TIME_KIO},
    {GP_VQD_HOST_CACHE_DISABLE, GP_RUK_HOST_CACHE_DISABLE},
    {GP_VQD_RSH, GP_RUK_RSH},
    {GP_VQD_DUALSTACK_PREFER_IPV6, GP_RUK_DUALSTACK_PREFER_IPV6},
    {GP_VQD_HOST_CACHE_PTTL, GP_RUK_HOST_CACHE_PTTL},
    {GP_VQD_HOST_CACHE_NTTL, GP_RUK_HOST_CACHE_NTTL},
    {GP_VQD_DHCP_ENV, GP_RUK_DHCP_ENV},
    {GP_VQD_HOST_NET_FILTER, GP_RUK_PREFERRED_IP_MASK},
    {GP_VQD_ENABLE_SUPPORT_IPV6, GP_RUK_ENABLE_SUPPORT_IPV6},
};

// The grid layer keeps its own log directory, log mask and temporary
// directory; the VQD_ value fills them only where the RUK_ key is unset or
// empty.
const int rukFillPairs[][2] = {
    {GP_VQD_LOGDIR, GP_RUK_LOGDIR},
    {GP_VQD_LOG_MASK, GP_RUK_LOG_MASK},
    {GP_VQD_TMPDIR, GP_RUK_TMPDIR},
};

char *&gp(int pos) { return genParams_[pos].paramValue; }

bool isDirectory(const char *path) {
    struct stat sb;
    return path != nullptr && stat(path, &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool isSet(const char *s) { return s != nullptr && s[0] != '\0'; }

// Hands the name service's finished lines to the main log unchanged.
void nsLogHook(int level, const char *msg) {
    if (msg != nullptr) vq_syslog(level, "%s", msg);
}

// RUK_STARTUP_USERS of the grid layer also admits the batch layer's start-up
// users.
int mergeStartupUsers(void) {
    char *&ruk = sudoParams_[SP_RUK_STARTUP_USERS].paramValue;
    const char *vqd = sudoParams_[SP_VQD_STARTUP_USERS].paramValue;
    if (vqd == nullptr) return 0;
    std::string merged = ruk ? std::string(ruk) + " " + vqd : std::string(vqd);
    char *copy = putstr_(merged.c_str());
    if (copy == nullptr) {
        vqerrno = 23;
        return -1;
    }
    free(ruk);
    ruk = copy;
    return 0;
}

// The configuration directory of the name service: with the grid layer
// enabled RUK_CONFDIR when it holds a hosts file, else VQD_CONFDIR.
const char *nameServiceConfDir(void) {
    if (!rukEnabled) return gp(GP_VQD_CONFDIR);
    const char *rukDir = gp(GP_RUK_CONFDIR);
    struct stat sb;
    if (isSet(rukDir) && stat((std::string(rukDir) + "/hosts").c_str(), &sb) == 0) return rukDir;
    vq_syslog(LOG_NOTICE, "initenv_: could not find a hosts file in RUK_CONFDIR, using VQD_CONFDIR.");
    return gp(GP_VQD_CONFDIR);
}

// Turns every double quote of the text into a blank.
void quotesToBlanks(char *s) {
    for (; s != nullptr && *s != '\0'; s++)
        if (*s == '"') *s = ' ';
}

}  // namespace

int replaceVqdByRuk(char **first, char **second) {
    if (first == nullptr || second == nullptr) return -1;
    if (*second != nullptr) {
        char *copy = putstr_(*second);
        if (copy == nullptr) {
            vqerrno = 23;
            return -1;
        }
        free(*first);
        *first = copy;
    } else if (*first != nullptr) {
        char *copy = putstr_(*first);
        if (copy == nullptr) {
            vqerrno = 23;
            return -1;
        }
        *second = copy;
    }
    return 0;
}

int convertToRukParams(void) {
    int rc = mergeStartupUsers();
    for (const auto &p : rukPairs)
        if (replaceVqdByRuk(&gp(p[0]), &gp(p[1])) < 0) rc = -1;
    for (const auto &p : rukFillPairs) {
        if (isSet(gp(p[1])) || gp(p[0]) == nullptr) continue;
        char *copy = putstr_(gp(p[0]));
        if (copy == nullptr) {
            vqerrno = 23;
            rc = -1;
            continue;
        }
        free(gp(p[1]));
        gp(p[1]) = copy;
    }
    return rc;
}

int convertAllToVqdParams(void) {
    int rc = 0;
    for (int i = 0; vqdPairs[i][0] != -1; i++)
        if (replaceVqdByRuk(&gp(vqdPairs[i][0]), &gp(vqdPairs[i][1])) < 0) rc = -1;
    return rc;
}

char *getTempDir_(void) {
    if (st.tmpDir != nullptr) return st.tmpDir;
    const char *dir = "/tmp";
    if (isDirectory(gp(GP_VQD_TMPDIR)))
        dir = gp(GP_VQD_TMPDIR);
    else if (isDirectory(osInvokerEnv_("TMPDIR")))
        dir = osInvokerEnv_("TMPDIR");
    st.tmpDir = putstr_(dir);
    return st.tmpDir;
}

int setRukOperationMode(int mode) {
    st.rukOperationMode = mode;
    return mode;
}

int getRukOperationMode(void) { return st.rukOperationMode; }

void setEnableSupport4IPv6(const char *value) {
    st.ipv6 = value != nullptr && (value[0] == 'y' || value[0] == 'Y');
    controlSupport4IPv6(st.ipv6);
}

int isEnableSupport4IPv6(void) { return st.ipv6; }

int initenv_(confParamEnt *callerTable, const char *directory) {
    if (osInit_() < 0) return -1;

    if (st.vqdenvset) {
        if (callerTable == nullptr) return 0;
        setInitenvMode(1);
        if (readconfenv_(nullptr, callerTable, directory) < 0) return -1;
        return doEnvParams_(callerTable) < 0 ? -1 : 0;
    }

    setInitenvMode(1);
    if (readconfenv_(genParams_, callerTable, directory) < 0) return -1;
    if (doEnvParams_(genParams_) < 0) return -1;
    st.vqdenvset = 1;
    const bool callerFailed = doEnvParams_(callerTable) < 0;

    if (isRukMode()) {
        if (gp(GP_RUK_CONFDIR) == nullptr || gp(GP_RUK_SERVERDIR) == nullptr) {
            vqerrno = 114;
            return -1;
        }
    } else if (gp(GP_VQD_CONFDIR) == nullptr || gp(GP_VQD_SERVERDIR) == nullptr) {
        vqerrno = 25;
        return -1;
    }

    // Sudoers problems show in vqerrno only; they never stop the start-up.
    const std::string sudoers =
        std::string(vqSysConfDir_) + (rukEnabled ? "/ruk.sudoers" : "/vqd.sudoers");
    readconfenv_(sudoParams_, nullptr, sudoers.c_str());

    if (rukEnabled)
        convertToRukParams();
    else
        convertAllToVqdParams();

    if (gp(GP_VQD_KRB_SERVICE) == nullptr) gp(GP_VQD_KRB_SERVICE) = putstr_("vqdd");
    if (gp(GP_VQD_KRB_SRVTAB_FILE) == nullptr) gp(GP_VQD_KRB_SRVTAB_FILE) = putstr_("/etc/krb-srvtab");

    quotesToBlanks(gp(GP_VQD_SERVER_HOSTS));
    quotesToBlanks(gp(GP_VQD_MASTER_LIST));

    if (twc_init_ip_mask_list(gp(GP_RUK_PREFERRED_IP_MASK), &rukPreferredIPMaskList) < 0) {
        vqerrno = 23;
        return -1;
    }

    vqTmpDir_ = getTempDir_();

    if (gp(GP_VQD_SHIFT_JIS_INPUT) != nullptr && strcasecmp(gp(GP_VQD_SHIFT_JIS_INPUT), "y") == 0)
        twc_set_shift_jis(1);

    setEnableSupport4IPv6(gp(GP_RUK_ENABLE_SUPPORT_IPV6));

    nsInitParams ns;
    memset(&ns, 0, sizeof(ns));
    ns.configDir = nameServiceConfDir();
    ns.hostCachePttl = gp(GP_RUK_HOST_CACHE_PTTL);
    ns.hostCacheNttl = gp(GP_RUK_HOST_CACHE_NTTL);
    ns.hostCacheDisable = gp(GP_RUK_HOST_CACHE_DISABLE);
    ns.dhcpEnv = gp(GP_RUK_DHCP_ENV);
    ns.stripDomain = gp(GP_RUK_STRIP_DOMAIN);
    ns.preferIPv6 = st.ipv6 ? gp(GP_RUK_DUALSTACK_PREFER_IPV6) : nullptr;
    ns.preferredIPMask = gp(GP_RUK_PREFERRED_IP_MASK);
    ns.logFunc = nsLogHook;
    ns.logClass = logclass;
    ns.sharedDir = gp(GP_VQB_SHAREDIR);
    ns.regHostCache = gp(GP_VQD_REG_HOSTCACHE);
    ns_init_(&ns);

    free(stripDomains_);
    stripDomains_ = ns_getDupOfStripDomain_();

    getUnifiedUnit(gp(GP_VQD_UNIT_FOR_LIMITS));

    if (callerFailed) {
        vqerrno = 23;
        return -1;
    }
    vqerrno = 0;
    return 0;
}
