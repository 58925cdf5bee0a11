#include "grid/svcctl/rsc_conn.h"

#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/env_file.h"
#include "base/wire/sockaddr_util.h"
#include "grid/kernel/vem_addr.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_conf.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_locate.h"
#include "grid/kernel/vem_request.h"
#include "grid/svcctl/rsc_errno.h"
#include "grid/svcctl/rsc_ops.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_socket.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/naming_cache.h"
#include "grid/transport/proxy_table.h"

int connTimeout = 5;
int readTimeout = 60;

namespace {

const char kServiceName[] = "RUK_SERVICE_CONTROLLER";
const int kAddrBuf = 256;

// The assignments handed to putenv live as long as the process.
char envHost[128];
char envPort[128];
// Whether this process found the address itself (and put it there).
bool addrFoundHere = false;

int failWith(int err) {
    rscerrno = err;
    return -1;
}

// The address from a location text "<name>=<host>:<port>"; false when it
// has no "=", no ":" after it, or a port of 0 or less.
bool parseLocation(const char *text, char *hostBuf, size_t hostSize, int *port) {
    const char *eq = strchr(text, '=');
    const char *colon = strchr(text, ':');
    if (eq == nullptr || colon == nullptr || colon < eq) return false;
    size_t hostLen = static_cast<size_t>(colon - (eq + 1));
    if (hostLen >= hostSize) return false;
    memcpy(hostBuf, eq + 1, hostLen);
    hostBuf[hostLen] = '\0';
    *port = atoi(colon + 1);
    return *port > 0;
}

int timeoutMs(int seconds) { return vem_timeoutMs(seconds); }

}  // namespace

int getRSCAddr(char **host, int *port, int force) {
    if (host == nullptr || port == nullptr) return failWith(RSCE_SYSTEM);
    // A process with raised rights does not take the address from its
    // invoker's environment: the administrator's logon would go there.
    bool trustEnv = addrFoundHere || rukconf_secure() == 0;
    *host = trustEnv ? getenv("RUK_SC_HOST") : nullptr;
    const char *portText = trustEnv ? getenv("RUK_SC_PORT") : nullptr;
    if (portText != nullptr) *port = atoi(portText);
    if (*host != nullptr && portText != nullptr && *port > 0 && force != 1) return 0;

    vem_openparams params = {nullptr, 0};
    vem_handle *kh = vem_open(&params);
    if (kh == nullptr) return failWith(RSCE_NO_MASTER);
    vem_clientinfo *infos = nullptr;
    int count = vem_locate(kh, kServiceName, &infos);
    vem_close(kh);
    char hostBuf[128];
    int found = 0;
    bool ok = count > 0 && infos != nullptr && infos[0].location != nullptr &&
              parseLocation(infos[0].location, hostBuf, sizeof(hostBuf), &found);
    vem_free_clientinfo_array(&infos, count);
    if (!ok) return failWith(RSCE_NO_SC);
    // An assignment that does not fit is never put in cut short.
    char hostAssign[sizeof(envHost)];
    char portAssign[sizeof(envPort)];
    int n1 = snprintf(hostAssign, sizeof(hostAssign), "%s=%s", "RUK_SC_HOST", hostBuf);
    int n2 = snprintf(portAssign, sizeof(portAssign), "%s=%d", "RUK_SC_PORT", found);
    if (n1 < 0 || n1 >= static_cast<int>(sizeof(hostAssign)) || n2 < 0 ||
        n2 >= static_cast<int>(sizeof(portAssign)))
        return failWith(RSCE_NO_SC);
    memcpy(envHost, hostAssign, sizeof(envHost));
    memcpy(envPort, portAssign, sizeof(envPort));
    putenv(envHost);
    putenv(envPort);
    addrFoundHere = true;
    *host = envHost + strlen("RUK_SC_HOST=");
    *port = found;
    return 0;
}

int getTimeoutConf(void) {
    const char *dir = rukconf_getenv("RUK_ENVDIR");
    if (dir == nullptr) dir = rukconf_getenv("RUK_CONFDIR");
    if (dir == nullptr) dir = "/etc";
    char path[1024];
    snprintf(path, sizeof(path), "%s/ruk.conf", dir);
    confParamEnt table[] = {
        {"RUK_CONNECT_TIMEOUT", nullptr}, {"RUK_READ_TIMEOUT", nullptr}, {nullptr, nullptr}};
    initrukenv(path, table);
    int v;
    connTimeout = table[0].paramValue != nullptr && (v = atoi(table[0].paramValue)) >= 0 ? v : 5;
    readTimeout = table[1].paramValue != nullptr && (v = atoi(table[1].paramValue)) >= 0 ? v : 60;
    _freeValues_(table);
    return 0;
}

namespace {

// Resolves host (or its proxy) into addr with the port; the host name the
// connection goes to is copied into connName. A socket of the address's
// family, or -1 (-2 when the name does not resolve).
int addressAndSocket(const char *host, int port, struct sockaddr *addr, char *connName, size_t nameSize) {
    char *proxyHost = nullptr;
    int proxyPort = 0;
    char *errText = nullptr;
    const char *connHost = host;
    int connPort = port;
    if (rukns_getProxy_(host, port, &proxyHost, &proxyPort, &errText) == 0) {
        if (proxyHost != nullptr && proxyHost[0] != '\0') {
            connHost = proxyHost;
            connPort = proxyPort;
        }
    }
    free(errText);
    snprintf(connName, nameSize, "%s", connHost);
    struct addrinfo *ai = vem_getAddrinfoByName(connHost);
    if (ai == nullptr || ai->ai_addr == nullptr || ai->ai_addrlen > static_cast<socklen_t>(kAddrBuf)) {
        rukns_freeaddrinfo(ai);
        return -2;
    }
    memset(addr, 0, kAddrBuf);
    memcpy(addr, ai->ai_addr, ai->ai_addrlen);
    int family = ai->ai_family;
    rukns_freeaddrinfo(ai);
    sockaddr_setport(addr, htons(static_cast<uint16_t>(connPort)));
    return _chanClientSocket_(family, 0);
}

rsc_handle *failOpen(rsc_handle *h, int err) {
    closeHandle(h);
    rscerrno = err;
    return nullptr;
}

}  // namespace

rsc_handle *openrsc(void) {
    getTimeoutConf();
    auto *h = static_cast<rsc_handle *>(calloc(1, sizeof(rsc_handle)));
    if (h == nullptr) {
        rscerrno = RSCE_NO_MEM;
        return nullptr;
    }
    h->sock = -1;
    char *host = nullptr;
    int port = 0;
    if (getRSCAddr(&host, &port, 0) < 0) {
        free(h);
        return nullptr;
    }
    alignas(struct sockaddr_storage) char addrBuf[kAddrBuf];
    auto *addr = reinterpret_cast<struct sockaddr *>(addrBuf);
    char connName[1024];
    int sock = addressAndSocket(host, port, addr, connName, sizeof(connName));
    if (sock == -2) return failOpen(h, RSCE_NO_SC);
    if (sock < 0) return failOpen(h, RSCE_SOCKET);
    h->sock = sock;

    char *secMode = vem_getconfparam("RUK_TRANSPORT_SECURITY", nullptr);
    h->transportSec = secMode != nullptr && strcasecmp(secMode, "SSL") == 0;
    free(secMode);
    if (h->transportSec) {
        h->tsParams = vem_getconfparam("RUK_CLIENT_TS_PARAMS", nullptr);
        if ((h->sslCtx = chanSSLinit(h->tsParams, 0)) == nullptr) {
            int e = vemerrno;
            return failOpen(h, e == VEME_NO_MEM     ? RSCE_NO_MEM
                               : e == VEME_SSL_CONF ? RSCE_SSL_CONF
                                                    : RSCE_SSL_API);
        }
    }

    if (_chanConnect_(h->sock, addr, timeoutMs(connTimeout)) < 0) {
        close(h->sock);
        h->sock = -1;
        if (getRSCAddr(&host, &port, 1) < 0) return failOpen(h, RSCE_NO_SC);
        sock = addressAndSocket(host, port, addr, connName, sizeof(connName));
        if (sock == -2) return failOpen(h, RSCE_NO_SC);
        if (sock < 0) return failOpen(h, RSCE_SOCKET);
        h->sock = sock;
        if (_chanConnect_(h->sock, addr, timeoutMs(connTimeout)) < 0) return failOpen(h, RSCE_NO_SC);
    }

    // A reply that stops in mid-message fails the call after the read
    // time-out instead of holding the caller.
    sockSetIoTimeout_(h->sock, timeoutMs(readTimeout));
    if (h->transportSec && chanSSLConnect(h->sslCtx, &h->ssl, h->tsParams, "ruksc", connName, h->sock,
                                          timeoutMs(readTimeout)) < 0) {
        int e = vemerrno;
        return failOpen(h, e == VEME_TIMEOUT    ? RSCE_TIMEOUT
                           : e == VEME_SSL_CERT ? RSCE_SSL_CERT
                           : e == VEME_SSL_CONF ? RSCE_SSL_CONF
                                                : RSCE_SSL_API);
    }
    return h;
}

namespace {

int readAll(rsc_handle *h, char *buf, int n) {
    return h->ssl != nullptr ? sslreadblock(h->ssl, buf, n) : readblock(h->sock, buf, n);
}

}  // namespace

int callrsc_helper(rsc_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp) {
    if (h == nullptr || hdr == nullptr || body == nullptr) return failWith(RSCE_BAD_ARGS);
    *body = nullptr;
    if (req != nullptr && reqLen > 0) {
        int n = h->ssl != nullptr ? sslwriteblock(h->ssl, req, reqLen) : writeblock(h->sock, req, reqLen);
        if (n != reqLen) return failWith(RSCE_SOCKET);
    }
    if (socktimer(h->sock, timeoutMs(readTimeout)) <= 0) return failWith(RSCE_TIMEOUT);
    char head[VEM_HEADER_LEN];
    if (readAll(h, head, VEM_HEADER_LEN) <= 0) return failWith(RSCE_SOCKET);
    XDR xdrs;
    xdrmem_create(&xdrs, head, VEM_HEADER_LEN, XDR_DECODE);
    bool_t ok = xdr_header(&xdrs, hdr);
    xdr_destroy(&xdrs);
    if (!ok) return failWith(RSCE_XDR);
    // A negative or absurd length is no controller's reply.
    if (hdr->length < 0 || hdr->length > VEM_MAX_BODY) return failWith(RSCE_BAD_PROTOCOL);
    if (hdr->length > 0) {
        char *buf = static_cast<char *>(malloc(static_cast<size_t>(hdr->length)));
        if (buf == nullptr) return failWith(RSCE_NO_MEM);
        if (readAll(h, buf, hdr->length) <= 0) {
            free(buf);
            return failWith(RSCE_SOCKET);
        }
        *body = buf;
    }
    if (hdr->opcode != expectedOp) {
        free(*body);
        *body = nullptr;
        return failWith(RSCE_SOCKET);
    }
    return 0;
}

int callrsc(const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp, rsc_handle **conn) {
    if (body != nullptr) *body = nullptr;
    rsc_handle *h = openrsc();
    if (h == nullptr) return -1;
    if (callrsc_helper(h, req, reqLen, hdr, body, expectedOp) < 0) {
        int e = rscerrno;
        closeHandle(h);
        rscerrno = e;
        return -1;
    }
    if (conn != nullptr)
        *conn = h;
    else
        closeHandle(h);
    return 0;
}

void closeHandle(rsc_handle *h) {
    if (h == nullptr) return;
    if (h->ssl != nullptr) chan_SSL_free(h->ssl);
    if (h->sslCtx != nullptr) chan_SSL_CTX_free(h->sslCtx);
    free(h->tsParams);
    if (h->secCtx != nullptr) sec_client_finalize(&h->secCtx);
    rscFreeCallbacks(h->callbacks);
    if (h->sock >= 0) close(h->sock);
    free(h);
}

int rsc_mutex_trylock(pthread_mutex_t *mutex) { return pthread_mutex_trylock(mutex); }

char *rscFrameRequest(int opcode, void *body, vemBodyCodec codec, int bodySize, int *len) {
    int err = 0;
    char *buf = vemFrame(opcode, body, codec, bodySize, len, &err);
    if (buf == nullptr) rscerrno = err == VEME_NO_MEM ? RSCE_NO_MEM : RSCE_XDR;
    return buf;
}
