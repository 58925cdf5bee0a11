// Opening and closing of kernel client handles: master fail-over with the
// master cache and the failed-connection marker files.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/wire/sockaddr_util.h"
#include "grid/kernel/vem_addr.h"
#include "grid/kernel/vem_backup.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_logon.h"
#include "grid/kernel/vem_register.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/transport/chan_socket.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/log_alloc.h"
#include "grid/transport/naming_cache.h"
#include "grid/transport/proxy_table.h"
#include "grid/transport/text_scan.h"
#include "grid/transport/thread_prims.h"

namespace {

const int kPathLen = 1024;
const int kAddrBuf = 256;
const int kBackupBuckets = 17;

// Master cache: "<master list>:<port>" -> the host that last answered.
hashtab_t *masterhostCache = nullptr;
pthread_mutex_t vemopen_mutex;
int vemopeninit = 0;

struct CacheLock {
    bool locked;
    CacheLock() : locked(vem_threadsafe(&vemopeninit, &vemopen_mutex) != 0) {
        if (locked) vem_mutex_lock(&vemopen_mutex);
    }
    ~CacheLock() {
        if (locked) vem_mutex_unlock(&vemopen_mutex);
    }
};

std::string cacheKey(const vem_libconf_t *conf) {
    return std::string(conf->masterList) + ":" + std::to_string(conf->port);
}

// The remembered master for the key (a heap copy), or null. false when the
// cache cannot be created.
bool cachedMaster(const std::string &key, char **host) {
    CacheLock lock;
    *host = nullptr;
    if (masterhostCache == nullptr && (masterhostCache = hashmake(11)) == nullptr) return false;
    auto *h = static_cast<const char *>(hashlookup(masterhostCache, key.c_str()));
    if (h != nullptr) *host = strdup(h);
    return true;
}

void rememberMaster(const std::string &key, const char *host) {
    CacheLock lock;
    if (masterhostCache == nullptr) return;
    char *copy = strdup(host);
    if (copy == nullptr) return;
    free(hashrm(masterhostCache, key.c_str()));
    hashinstall(masterhostCache, key.c_str(), copy);
}

// The next master to try: unmarked hosts in list order, then the marked ones
// (deferred) in list order; null when none is left.
const char *getNextHost(int port, char **cursor, std::string &word, link_t *deferred, int *fromDeferred) {
    *fromDeferred = 0;
    while (_getNextWord_r(cursor, word.data(), word.size()) != nullptr) {
        if (!hostConnFailed(port, word.c_str())) return word.c_str();
        char *copy = strdup(word.c_str());
        if (copy != nullptr && enqueueLink(deferred, copy) != 0) free(copy);
    }
    auto *oldest = static_cast<char *>(popLink(deferred));
    if (oldest == nullptr) return nullptr;
    snprintf(word.data(), word.size(), "%s", oldest);
    free(oldest);
    *fromDeferred = 1;
    return word.c_str();
}

void freeDeferred(link_t *deferred) {
    if (deferred == nullptr) return;
    while (void *p = popLink(deferred)) free(p);
    finLink(deferred);
}

// Connects to host (or its proxy) at the configured port. 1 connected,
// 0 refused or unresolvable (*resolved tells which), -1 no socket.
int connectHost(vem_handle *h, const char *host, bool *resolved) {
    char *proxyHost = nullptr;
    int proxyPort = 0;
    char *errText = nullptr;
    const char *connHost = host;
    int connPort = h->conf->port;
    if (rukns_getProxy_(host, h->conf->port, &proxyHost, &proxyPort, &errText) == 0 && proxyHost != nullptr &&
        proxyHost[0] != '\0') {
        connHost = proxyHost;
        connPort = proxyPort;
    }
    free(errText);
    struct addrinfo *ai = vem_getAddrinfoByName(connHost);
    *resolved = ai != nullptr && ai->ai_addr != nullptr && ai->ai_addrlen <= static_cast<socklen_t>(kAddrBuf);
    if (!*resolved) {
        rukns_freeaddrinfo(ai);
        return 0;
    }
    int sock = _chanClientSocket_(ai->ai_family, 0);
    if (sock < 0) {
        rukns_freeaddrinfo(ai);
        return -1;
    }
    memset(h->peerAddr, 0, kAddrBuf);
    memcpy(h->peerAddr, ai->ai_addr, ai->ai_addrlen);
    rukns_freeaddrinfo(ai);
    sockaddr_setport(h->peerAddr, htons(static_cast<uint16_t>(connPort)));
    if (_chanConnect_(sock, h->peerAddr, vem_timeoutMs(h->conf->connTimeout)) < 0) {
        close(sock);
        return 0;
    }
    h->sock = sock;
    return 1;
}

vem_handle *failOpen(vem_handle *h, int err) {
    vem_free_handle(h);
    vemerrno = err;
    return nullptr;
}

vem_recoverdata *newRecoverData() {
    auto *r = static_cast<vem_recoverdata *>(log_calloc(1, sizeof(vem_recoverdata), "vem_open2"));
    if (r == nullptr) return nullptr;
    r->allocBackup = hashmake(kBackupBuckets);
    r->containerBackup = hashmake(kBackupBuckets);
    r->hostBackup = hashmake(kBackupBuckets);
    return r;
}

void wipeFree(char *secret) {
    if (secret == nullptr) return;
    explicit_bzero(secret, strlen(secret));
    free(secret);
}

void freeRecoverData(vem_recoverdata *r) {
    if (r == nullptr) return;
    hashfree(r->allocBackup, freeAllocationRecover);
    hashfree(r->containerBackup, freeContainerRecover);
    hashfree(r->hostBackup, freeHostRecover);
    wipeFree(r->userName);
    wipeFree(r->password);
    free(r);
}

}  // namespace

bool getConnPath(int port, const char *host, char *path) {
    std::string shortName;
    for (const char *p = host; *p != '\0' && *p != '.' && shortName.size() < 1024; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Only name characters reach the path: no separator or dot-dot.
        shortName.push_back(isalnum(c) || c == '-' || c == '_' ? static_cast<char>(tolower(c)) : '_');
    }
    int n = snprintf(path, kPathLen, "%s/RUKCONN_%s_%d_%d", "/tmp", shortName.c_str(), port,
                     static_cast<int>(getuid()));
    return n > 0 && n < kPathLen;
}

bool hostConnFailed(int port, const char *host) {
    char path[kPathLen];
    struct stat st;
    if (!getConnPath(port, host, path) || lstat(path, &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_uid == getuid();
}

void setHostConnStatus(int port, const char *host, int success) {
    char path[kPathLen];
    if (!getConnPath(port, host, path)) return;
    struct stat st;
    if (success) {
        if (lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) unlink(path);
        return;
    }
    // Whatever another user planted at the path (a FIFO, a device, a file of
    // theirs) is neither waited on nor written: the open does not block, no
    // byte is written, and an existing file is closed as it was.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

vem_handle *vem_open2(vem_libconf_t *conf) {
    if (conf == nullptr || conf->masterList == nullptr) {
        vem_free_libconf(conf);
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    auto *h = static_cast<vem_handle *>(calloc(1, sizeof(vem_handle)));
    if (h == nullptr) {
        vem_free_libconf(conf);
        vemerrno = VEME_NO_MEM;
        return nullptr;
    }
    h->sock = -1;
    h->conf = conf;
    h->transportSec = conf->transportSec;
    h->peerAddr = static_cast<struct sockaddr *>(calloc(1, kAddrBuf));
    if (h->peerAddr == nullptr) return failOpen(h, VEME_NO_MEM);
    if (h->transportSec) {
        if (conf->tsParams != nullptr && (h->tsParams = strdup(conf->tsParams)) == nullptr)
            return failOpen(h, VEME_NO_MEM);
        if ((h->sslCtx = chanSSLinit(h->tsParams, 0)) == nullptr) return failOpen(h, vemerrno);
    }

    std::string key = cacheKey(conf);
    char *cached = nullptr;
    if (!cachedMaster(key, &cached)) return failOpen(h, VEME_NO_MEM);
    std::string list(conf->masterList);
    std::string word(list.size() + 1, '\0');
    char *cursor = list.data();
    link_t *deferred = initLink();
    if (deferred == nullptr) {
        free(cached);
        return failOpen(h, VEME_NO_MEM);
    }
    int err = 0;
    for (;;) {
        const char *host;
        int fromDeferred = 0;
        bool isCached = cached != nullptr;
        if (isCached)
            host = cached;
        else if ((host = getNextHost(conf->port, &cursor, word, deferred, &fromDeferred)) == nullptr)
            break;
        bool resolved = false;
        int rc = connectHost(h, host, &resolved);
        if (rc < 0) {
            err = VEME_SOCKET;
            break;
        }
        if (rc > 0) {
            if (fromDeferred) setHostConnStatus(conf->port, host, 1);
            if (!isCached) rememberMaster(key, host);
            break;
        }
        if (resolved) setHostConnStatus(conf->port, host, 0);
        if (isCached) {
            free(cached);
            cached = nullptr;
        }
    }
    free(cached);
    freeDeferred(deferred);
    if (err != 0) return failOpen(h, err);
    if (h->sock < 0) return failOpen(h, VEME_NO_CLUSTER);

    if ((h->messages = initLink()) == nullptr) return failOpen(h, VEME_NO_MEM);
    sockNoDelay(h->sock);
    // A reply that stops in mid-message fails the call after the read
    // time-out instead of holding the caller.
    sockSetIoTimeout_(h->sock, vem_timeoutMs(conf->readTimeout));
    if (h->transportSec && chanSSLConnect(h->sslCtx, &h->ssl, h->tsParams, "corekd", conf->masterList,
                                          h->sock, vem_timeoutMs(conf->readTimeout)) != 0)
        return failOpen(h, vemerrno);
    vem_mutex_create(&h->mutex);
    h->mutexCreated = 1;
    h->threadStarted = 0;
    h->closing = 0;
    h->recover = newRecoverData();
    if (h->recover == nullptr || h->recover->allocBackup == nullptr ||
        h->recover->containerBackup == nullptr || h->recover->hostBackup == nullptr)
        return failOpen(h, VEME_NO_MEM);
    return h;
}

vem_handle *vem_open(const vem_openparams *params) {
    vem_libconf_t *conf = vem_libconf(params != nullptr ? params->confPath : nullptr);
    if (conf == nullptr) return nullptr;
    vem_handle *h = vem_open2(conf);
    if (h == nullptr) return nullptr;
    h->openParams = static_cast<vem_openparams *>(calloc(1, sizeof(vem_openparams)));
    if (h->openParams == nullptr) return failOpen(h, VEME_NO_MEM);
    if (params != nullptr) {
        h->openParams->reserved = params->reserved;
        if (params->confPath != nullptr && (h->openParams->confPath = strdup(params->confPath)) == nullptr)
            return failOpen(h, VEME_NO_MEM);
    }
    return h;
}

vem_handle *vem_openbyname(int count, const vem_libconf_t *confs) {
    if (count < 1 || confs == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        const vem_libconf_t &e = confs[i];
        if (e.masterList == nullptr || e.port < 1) {
            vemerrno = VEME_BAD_ARGS;
            return nullptr;
        }
        auto *conf = static_cast<vem_libconf_t *>(calloc(1, sizeof(vem_libconf_t)));
        if (conf == nullptr || (conf->masterList = strdup(e.masterList)) == nullptr ||
            (e.extra != nullptr && (conf->extra = strdup(e.extra)) == nullptr)) {
            vem_free_libconf(conf);
            vemerrno = VEME_NO_MEM;
            return nullptr;
        }
        conf->port = e.port;
        conf->connTimeout = e.connTimeout < 1 ? 5 : e.connTimeout;
        conf->readTimeout = e.readTimeout < 1 ? 60 : e.readTimeout;
        if (vem_header_version >= 0x10200) {
            conf->transportSec = e.transportSec;
            if (e.tsParams != nullptr && (conf->tsParams = strdup(e.tsParams)) == nullptr) {
                vem_free_libconf(conf);
                vemerrno = VEME_NO_MEM;
                return nullptr;
            }
        }
        vem_handle *h = vem_open2(conf);
        if (h != nullptr) return h;
    }
    return nullptr;
}

void vem_close(vem_handle *h) {
    if (h == nullptr) return;
    vem_logoff(h);
    vem_mutex_lock(&h->mutex);
    h->closing = 1;
    vem_mutex_unlock(&h->mutex);
    if (h->threadStarted) vem_thread_join(h->thread, nullptr);
    h->threadStarted = 0;
    vem_free_handle(h);
}

void vem_free_handle(vem_handle *h) {
    if (h == nullptr) return;
    if (h->ssl != nullptr) chan_SSL_free(h->ssl);
    if (h->sslCtx != nullptr) chan_SSL_CTX_free(h->sslCtx);
    free(h->tsParams);
    if (h->sock >= 0) close(h->sock);
    free(h->peerAddr);
    if (h->openParams != nullptr) {
        free(h->openParams->confPath);
        free(h->openParams);
    }
    vem_free_libconf(h->conf);
    if (h->messages != nullptr) {
        while (auto *m = static_cast<vem_message *>(popLink(h->messages))) vem_free_message(m);
        finLink(h->messages);
    }
    freeRecoverData(h->recover);
    vem_free_registerreq(h->registration);
    if (h->threadKeyCreated) vem_tls_destroy(&h->threadKey);
    if (h->mutexCreated) vem_mutex_destroy(&h->mutex);
    if (h->secCtx != nullptr) sec_client_finalize(&h->secCtx);
    free(h);
}

int vem_usetls(vem_handle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (h->threadKeyCreated) return 0;
    if (vem_tls_init(&h->threadKey) != 0) {
        vemerrno = VEME_TLS_KEY;
        return -1;
    }
    h->threadKeyCreated = 1;
    return 0;
}

void vem_freeMasterCache(void) {
    CacheLock lock;
    if (masterhostCache == nullptr) return;
    hashfree(masterhostCache, nullptr);
    masterhostCache = nullptr;
}

int rukns_getProxy_wrapper(const char *host, int port, char **proxyHost, int *proxyPort, char **errText) {
    return rukns_getProxy_(host, port, proxyHost, proxyPort, errText);
}

void rukns_getProxyLastError_wrapper(char **errText) { rukns_getProxyLastError_(errText); }
