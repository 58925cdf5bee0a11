#include "grid/transport/naming_cache.h"

#include <pthread.h>

namespace {

nsState gGrid;

// The grid instance judges its name entries in dynamic-address mode by the
// address cache's test.
struct GridRules {
    GridRules() { gGrid.dhcpNameRuleOfAddr = 1; }
} gGridRules;
pthread_mutex_t gNamingLock = PTHREAD_MUTEX_INITIALIZER;

// Holds the naming lock for one operation.
class NamingLock {
public:
    NamingLock() { pthread_mutex_lock(&gNamingLock); }
    ~NamingLock() { pthread_mutex_unlock(&gNamingLock); }
    NamingLock(const NamingLock &) = delete;
    NamingLock &operator=(const NamingLock &) = delete;
};

// Texts of the settings record that the shared service reads as "empty".
const char *orNull(const char *text) { return text != nullptr && text[0] != '\0' ? text : nullptr; }

}  // namespace

int rukns_init_(rukns_settings *s) {
    NamingLock lock;
    if (s == nullptr) return 0;
    nsInitParams p = {};
    p.configDir = orNull(s->confDir);
    p.hostCachePttl = orNull(s->hostCachePttl);
    p.hostCacheNttl = orNull(s->hostCacheNttl);
    p.hostCacheDisable = s->hostCacheDisable;
    p.dhcpEnv = s->dhcpEnv;
    p.stripDomain = orNull(s->stripDomain);
    p.preferIPv6 = s->preferIPv6;
    p.preferredIPMask = orNull(s->preferredIPMask);
    p.logFunc = s->logFunc;
    p.logClass = s->logClass;
    p.sharedDir = nullptr;  // the grid instance has no registered-hosts cache
    p.regHostCache = nullptr;
    ns_init_(&gGrid, &p);
    gGrid.daemonlogmsg = nullptr;  // a dropped mask leaves no notice here
    return 0;
}

struct addrinfo *rukns_getAddrinfoByName_(const char *name) {
    NamingLock lock;
    return ns_getAddrinfoByNameEx_(&gGrid, name, 0);
}

struct addrinfo *rukns_getAddrinfoBySockaddr_(const struct sockaddr *sa) {
    NamingLock lock;
    return ns_getAddrinfoBySockaddr_(&gGrid, sa);
}

void rukns_freeaddrinfo(struct addrinfo *ai) {
    NamingLock lock;
    ns_freeaddrinfo(ai);
}

char *rukns_getHostNameByName_(const char *name, char *buf, int size) {
    NamingLock lock;
    return ns_getHostNameByName_(&gGrid, name, buf, size);
}

char *rukns_getHostNameBySockaddr_(const struct sockaddr *sa, char *buf, int size) {
    NamingLock lock;
    return ns_getHostNameBySockaddr_(&gGrid, sa, buf, size);
}

int rukns_isValidHost_(const char *name) {
    NamingLock lock;
    return ns_isValidHost_(&gGrid, name);
}

struct addrinfo *rukns_refreshEntryByName_(const char *name) {
    NamingLock lock;
    return ns_refreshEntryByName_(&gGrid, name);
}

struct addrinfo *rukns_refreshEntryBySockaddr_(const struct sockaddr *sa) {
    NamingLock lock;
    return ns_refreshEntryBySockaddr_(&gGrid, sa);
}

struct addrinfo *rukns_setHostEntry_(struct addrinfo *ai) {
    NamingLock lock;
    return ns_setHostEntry_(&gGrid, ai);
}

struct addrinfo *rukns_gethostbyport_(const struct sockaddr *sa, const nsPeerPort *portRec,
                                      int wellKnownPort) {
    NamingLock lock;
    return ns_gethostbyport_(&gGrid, sa, portRec, wellKnownPort);
}

int rukns_getLastEAI_(void) {
    NamingLock lock;
    return ns_getLastEAI_(&gGrid);
}

char *rukns_getDupOfStripDomain_(void) {
    NamingLock lock;
    return ns_getDupOfStripDomain_(&gGrid);
}

void rukns_updateCache(void) {
    NamingLock lock;
    ns_updateCache(&gGrid);
}

void rukns_logIPv6Options(void) {
    NamingLock lock;
    ns_logIPv6Options(&gGrid);
}

void rukns_setLogClass(int logClass) {
    NamingLock lock;
    ns_setLogClass(&gGrid, logClass);
}

void rukns_setNSLookupTimeout(int seconds) {
    NamingLock lock;
    int ms = seconds < 0 ? -1 : (seconds > 0x7fffffff / 1000 ? 0x7fffffff : seconds * 1000);
    ns_setNSLookupTimeout(&gGrid, ms);
}

void rukns_setSyslogFuncPointer(void (*fn)(int level, const char *msg)) {
    NamingLock lock;
    ns_setSyslogFuncPointer(&gGrid, fn);
}

void rukns_setVirtualCluster_(int mode, const char *virtHostName) {
    NamingLock lock;
    ns_setVirtualCluster_(&gGrid, mode, virtHostName);
}

void rukns_setGetHostAttribFuncPointer_(int (*fn)(const char *host, int ttl)) {
    NamingLock lock;
    ns_setGetHostAttribFuncPointer_(&gGrid, fn);
}
