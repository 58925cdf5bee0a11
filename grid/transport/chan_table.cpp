/*
 * Builds the pool of channel records and moves records through their life: taken off `inactive`,
 * given a socket by listening, accepting or opening, put on `active`, and emptied by a close. A
 * record taken for a socket that then fails goes straight back to `inactive`. A close leaves the
 * record on `active` in state CHAN_DORMANT, and the poll loop does the move back. _chanInit_ has
 * to run first, since the other calls draw on the lists and parameters it sets up. Client ports
 * marked in portSet during an open stay marked until the connect fails or the channel closes.
 */
#include "grid/transport/chan_table.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/wire/sockaddr_util.h"
#include "grid/transport/chan_auth.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/sec_context.h"

chanTableState chanTable_ = {};

namespace {

const int kListenBacklog = 1024;

// The abort also stops the process in builds where NDEBUG removes the assert.
void die(bool ok) {
    assert(ok);
    if (!ok) abort();
}

char *dupOrNull(const char *s) {
    if (s == nullptr) return nullptr;
    char *c = strdup(s);
    die(c != nullptr);
    return c;
}

void setNonBlocking(int sock) {
    int fl = fcntl(sock, F_GETFL, 0);
    if (fl >= 0) fcntl(sock, F_SETFL, fl | O_NONBLOCK);
}

// Empties the queue but keeps its list head, which belongs to the record and serves the next
// channel that uses it.
void freeBuffers(list_t *q) {
    if (q == nullptr) return;
    list_t *e;
    while ((e = listpop(q)) != nullptr) {
        // The cast works because forw and back are the first members of chan_buf, laid out like a
        // list_t; chan_entry relies on the same order.
        auto *b = reinterpret_cast<chan_buf *>(e);
        free(b->data);
        free(b);
    }
}

// A free record, taken off `inactive`, or null.
chan_entry *takeRecord() {
    if (chanTable_.inactive == nullptr) return nullptr;
    return reinterpret_cast<chan_entry *>(listdeque(chanTable_.inactive));
}

void giveBack(chan_entry *c) { listpush(chanTable_.inactive, reinterpret_cast<list_t *>(c)); }

void activate(chan_entry *c) { listenque(chanTable_.active, reinterpret_cast<list_t *>(c)); }

// Sets up what outlasts a close: the five list heads and the callback table, whose entry with id 0
// ends it. The rest of the record starts as zeros from calloc. Both -1 values mean "none", since 0
// is a valid descriptor.
void makeRecord(chan_entry *c) {
    c->sock = -1;
    c->port = -1;
    c->recv = listmake("recv");
    c->send = listmake("send");
    c->chunk = listmake("chunk");
    c->auth_recv = listmake("auth_recv");
    c->auth_send = listmake("auth_send");
    c->callbacks[0] = {1, channelcallback, nullptr};
    c->callbacks[1] = {2, channelcallback, nullptr};
    c->callbacks[2] = {0, nullptr, nullptr};
}

// Shared steps of the two open calls up to the socket; null when they fail
// (the record is back on `inactive`).
chan_entry *openCommon(const struct sockaddr *peer, const char *who, int *sockOut) {
    // The record is taken before the socket is made, so a full table refuses the open without
    // using up a descriptor.
    chan_entry *c = takeRecord();
    if (c == nullptr) {
        vem_syslog(3, "%s: maxsock %d reached, refusing open socket", who, chanTable_.prm.maxSock);
        return nullptr;
    }
    int sock = _chanClientSocket_(peer->sa_family, 0);
    if (sock < 0) {
        vem_syslog(3, "%s: failed to create client socket, %m", who);
        giveBack(c);
        return nullptr;
    }
    *sockOut = sock;
    return c;
}

// Releases a client port the socket took from the range (it never became a channel).
void releasePort(int sock) {
    // Has to run before the socket is closed, because the port is read from the socket itself. A
    // port below the range, or -1 when it cannot be read, fails the comparison and leaves the set
    // alone.
    if (!chanPortRangeOn_()) return;
    int port = sockfd_getport(sock);
    int m = port - chanTable_.prm.portLow;
    if (port >= chanTable_.prm.portLow && testset(chanTable_.portSet, m)) rmset(chanTable_.portSet, m);
}

void fillPeer(chan_entry *c, const struct sockaddr *peer) {
    memset(c->peer, 0, sizeof(c->peer));
    int len = sockaddr_size(peer);
    // An address of unknown size or one too large for the field is left as zeros; the who text is
    // still written.
    if (len > 0 && static_cast<size_t>(len) <= sizeof(c->peer))
        memcpy(c->peer, peer, static_cast<size_t>(len));
    chanwho(peer, c->who);
}

}  // namespace

// Tests the set as well as the two ends, so a caller that gets 1 may use portSet without a null
// check.
int chanPortRangeOn_(void) {
    return chanTable_.prm.portLow != 0 && chanTable_.prm.portHigh != 0 && chanTable_.portSet != nullptr ? 1
                                                                                                        : 0;
}

int _chanInit_(chan_prm *prm) {
    struct rlimit rl;
    // The soft limit is raised to the hard one before sysconf is asked below, because the pool,
    // the map and the poll array are sized by that answer. If raising fails, the old limit simply
    // gives smaller tables.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    // This copies the caller's string pointers too; the loop at the end replaces them with copies
    // of the table's own for the entries in use.
    chanTable_.prm = *prm;
    chanTable_.inactive = listmake("inactive");
    chanTable_.active = listmake("active");
    long openMax = sysconf(_SC_OPEN_MAX);
    // At least 13, so that one record remains after 12 are subtracted. An unlimited value,
    // reported as -1, also ends up at 13. A limit of 1024 gives 1012 records.
    if (openMax < 13) openMax = 13;
    if (openMax > 0x7fffffff) openMax = 0x7fffffff;
    chanTable_.prm.maxSock = static_cast<int>(openMax - 12);
    for (int i = 0; i < chanTable_.prm.maxSock; i++) {
        auto *c = static_cast<chan_entry *>(calloc(1, sizeof(chan_entry)));
        die(c != nullptr);
        makeRecord(c);
        listpush(chanTable_.inactive, reinterpret_cast<list_t *>(c));
    }
    // Sized by the full limit and not by maxSock, because the map is indexed by descriptor: with a
    // limit of 1024, descriptors up to 1023 need a slot although there are just 1012 records.
    chanTable_.mapSize = static_cast<int>(openMax);
    chanTable_.map = static_cast<chan_entry **>(calloc(static_cast<size_t>(openMax), sizeof(chan_entry *)));
    die(chanTable_.map != nullptr);
    chanTable_.nsocks = static_cast<int>(openMax);
    chanTable_.socks =
        static_cast<struct pollfd *>(calloc(static_cast<size_t>(openMax), sizeof(struct pollfd)));
    die(chanTable_.socks != nullptr);
    // Only ports 1-65535 exist: the range is cut to them, and a range with
    // no port left is not in force.
    chan_prm &range = chanTable_.prm;
    if (range.portLow != 0 && range.portHigh != 0) {
        if (range.portLow < 1) range.portLow = 1;
        if (range.portHigh > 65535) range.portHigh = 65535;
        if (range.portLow > range.portHigh) range.portLow = range.portHigh = 0;
    }
    // One block per 256 ports begun: the range 1000-1600 gives 600 / 256 + 1 = 3, and its last
    // member, 600, falls in the third block.
    chanTable_.portSet =
        range.portLow != 0 && range.portHigh != 0 ? newset((range.portHigh - range.portLow) / 256 + 1) : nullptr;
    // Clamped to 0-10 so that neither array of entries is overrun.
    int n = prm->nAuth < 0 ? 0 : (prm->nAuth > CHAN_MAX_AUTH ? CHAN_MAX_AUTH : prm->nAuth);
    chanTable_.prm.nAuth = n;
    for (int i = 0; i < n; i++) {
        const chan_auth_ent &src = prm->authEnt[i];
        chan_auth_ent &dst = chanTable_.prm.authEnt[i];
        dst.pluginName = dupOrNull(src.pluginName);
        dst.principal = dupOrNull(src.principal);
        dst.principal2 = dupOrNull(src.principal2);
        dst.pluginParam = dupOrNull(src.pluginParam);
        // Nothing is registered yet; the names are set afterwards, so a value from the caller must
        // not be carried over.
        dst.registeredName = nullptr;
    }
    return chanAuthInitEntries_();
}

// Tries the ports in order, and for each port the addresses getaddrinfo offers, until one binds.
// The code returned on failure is that of the latest attempt that got as far as options or bind:
// if port 7000 fails to bind and 7001 fails on its options, the result is -2.
int _chanServerSocket2(int first, int last, chan_entry **out) {
    if (last == 0) last = first;
    int code = -1;
    int sock = -1;
    for (int p = first; p <= last && sock < 0; p++) {
        char service[16];
        snprintf(service, sizeof(service), "%d", p);
        struct addrinfo hints;
        memset(&hints, 0, sizeof(hints));
        // With a null host name, AI_PASSIVE yields the wildcard address, so the listener accepts
        // on all interfaces.
        hints.ai_flags = AI_PASSIVE;
        hints.ai_family = ipv6enabled() == 1 ? AF_INET6 : AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        struct addrinfo *res = nullptr;
        if (getaddrinfo(nullptr, service, &hints, &res) != 0) continue;
        for (struct addrinfo *ai = res; ai != nullptr; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
            int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
            if (s < 0) continue;
            int on = 1;
            bool ok = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0;
            // Set before listen, since on Linux accepted connections inherit the listener's buffer
            // size.
            int b1 = chanTable_.prm.sockBufSize;
            int b2 = chanTable_.prm.sockBufSize2;
            if (ok && b1 > 0) ok = setsockopt(s, SOL_SOCKET, SO_SNDBUF, &b1, sizeof(b1)) == 0;
            if (ok && b2 > 0) ok = setsockopt(s, SOL_SOCKET, SO_SNDBUF, &b2, sizeof(b2)) == 0;
            if (!ok) {
                close(s);
                code = -2;
                continue;
            }
            if (bind(s, ai->ai_addr, ai->ai_addrlen) == 0) {
                sock = s;
                // Leaves just the address loop, so the list is still freed below; the outer loop
                // then ends because sock is set.
                break;
            }
            close(s);
            code = -1;
        }
        freeaddrinfo(res);
    }
    if (sock < 0) return code;
    if (listen(sock, kListenBacklog) < 0) {
        close(sock);
        return -3;
    }
    chan_entry *c = takeRecord();
    if (c == nullptr) {
        // No listening socket is handed out without a record.
        close(sock);
        return -3;
    }
    c->sock = sock;
    c->state = CHAN_CONNECTED;
    c->isConn = 0;
    // A listener's port never comes from the client range, and -1 keeps _chanClose_ from clearing
    // a mark in portSet.
    c->port = -1;
    activate(c);
    if (out != nullptr) *out = c;
    return sock;
}

int _chanServerSocket_(int first, int last) { return _chanServerSocket2(first, last, nullptr); }

chan_entry *_chanAccept_(chan_entry *listener) {
    chan_entry *c = takeRecord();
    if (c == nullptr) {
        // The connection is accepted and closed at once. Left pending, it would keep the listener
        // readable and the poll loop would wake for it again and again.
        int s = accept4(listener->sock, nullptr, nullptr, SOCK_CLOEXEC);
        if (s >= 0) close(s);
        errno = ENFILE;
        return nullptr;
    }
    memset(c->peer, 0, sizeof(c->peer));
    socklen_t len = sizeof(c->peer);
    // The peer address is written straight into the record, which is why the record is taken
    // before the accept.
    int s = accept4(listener->sock, reinterpret_cast<struct sockaddr *>(c->peer), &len, SOCK_CLOEXEC);
    if (s < 0) {
        // Keeps the reason of the failed accept for the caller, whatever the steps in between do
        // to errno.
        int saved = errno;
        giveBack(c);
        errno = saved;
        return nullptr;
    }
    sockfd_setkeepalive(s);
    chanwho(reinterpret_cast<struct sockaddr *>(c->peer), c->who);
    if (chanTable_.prm.debug != 0) vem_syslog(6, "%s: ctrl accepted %s", "_chanAccept_()", c->who);
    c->secType = listener->secType;
    c->sock = s;
    // Non-blocking before any handshake step: a peer that connects and says
    // nothing cannot hold up the poll thread.
    setNonBlocking(s);
    if (c->secType == 1) {
        // On a TLS listener the ssl field holds the context, on the accepted channel the
        // connection made from it; isConn tells _chanClose_ which of the two to free.
        SSL *ssl = listener->ssl != nullptr ? SSL_new(static_cast<SSL_CTX *>(listener->ssl)) : nullptr;
        if (ssl == nullptr || SSL_set_fd(ssl, s) != 1) {
            if (ssl != nullptr) SSL_free(ssl);
            close(s);
            // The record goes back as a free one should be: no socket and no TLS type, or its next
            // user would inherit them.
            c->sock = -1;
            c->secType = 0;
            giveBack(c);
            errno = ENOMEM;
            return nullptr;
        }
        c->ssl = ssl;
        c->sslState = 1;  // the handshake runs as the poll loop drives it
    }
    c->state = CHAN_CONNECTED;
    c->isConn = 1;
    c->port = -1;
    // The listener's flag passes to each connection it accepts, which then starts in the
    // authentication state instead of CHAN_CONNECTED.
    if ((listener->flags & CHAN_FLAG_AUTH_SERVER) != 0) {
        c->flags |= CHAN_FLAG_AUTH_SERVER;
        c->authStarted = 0;
        c->state = CHAN_AUTH_SERVER;
    }
    activate(c);
    return c;
}

int hasMoreAccept4Chan(chan_entry *listener) {
    if (listener == nullptr || listener->sock < 0) return 0;
    struct pollfd pfd = {listener->sock, POLLIN, 0};
    // A zero time-out makes this a pure query. It lets a caller drain the pending connections
    // without blocking in accept4, as _chanServerSocket2 leaves the listener in blocking mode.
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0 ? 1 : 0;
}

namespace {

// The two open calls: a blocking connect within the time-out, or an
// asynchronous one that the poll loop finishes by the deadline.
chan_entry *openChannel(const struct sockaddr *peer, int timeoutMs, chanConnectCb cb, bool async) {
    if (peer == nullptr) return nullptr;
    const char *who = async ? "_chanOpenAsync_()" : "_chanOpen_()";
    int sock = -1;
    chan_entry *c = openCommon(peer, who, &sock);
    if (c == nullptr) return nullptr;
    int rc = async ? _chanConnectAsync_(sock, peer) : _chanConnect_(sock, peer, timeoutMs);
    if (rc < 0) {
        char text[CHAN_WHO_LEN];
        chanwho(peer, text);
        vem_syslog(7, "%s: failed to connect to peer %s %m", who, text);
        // The port is released first, while the socket can still report it. The record never
        // reached `active`, so it can go straight back to `inactive`.
        releasePort(sock);
        close(sock);
        giveBack(c);
        return nullptr;
    }
    c->sock = sock;
    c->isConn = 1;
    c->state = async ? CHAN_CONNECTING : CHAN_CONNECTED;
    c->secType = 0;
    // Remembered here so that _chanClose_ can clear the mark without asking the socket. It may
    // also be a port the system chose when the range was full; that one has no mark to clear.
    c->port = chanPortRangeOn_() ? sockfd_getport(sock) : -1;
    if (async) {
        c->connectCb = cb;
        // Reset first, because the record may carry the deadline of an earlier channel; tv_sec 0
        // means wait without limit.
        c->deadline.tv_sec = 0;
        c->deadline.tv_usec = 0;
        if (timeoutMs != 0) {
            gettimeofday(&c->deadline, nullptr);
            c->deadline.tv_sec += timeoutMs / 1000;
            c->deadline.tv_usec += (timeoutMs % 1000) * 1000L;
            // Carries a full second over: 2500 ms added to a time ending in .700000 gives 2 more
            // seconds and 1200000 microseconds, which becomes 3 seconds and 200000.
            if (c->deadline.tv_usec >= 1000000) {
                c->deadline.tv_sec += 1;
                c->deadline.tv_usec -= 1000000;
            }
        }
    } else {
        // _chanConnect_ leaves the socket blocking, but the poll loop serves all channels on one
        // thread and must not wait on one of them.
        setNonBlocking(sock);
    }
    fillPeer(c, peer);
    // Keep-alive of an asynchronous connect waits for its end (connectNotify).
    if (!async) sockfd_setkeepalive(sock);
    activate(c);
    return c;
}

}  // namespace

chan_entry *_chanOpen_(const struct sockaddr *peer, int timeoutMs) {
    return openChannel(peer, timeoutMs, nullptr, false);
}

chan_entry *_chanOpenAsync_(const struct sockaddr *peer, int timeoutMs, chanConnectCb cb) {
    return openChannel(peer, timeoutMs, cb, true);
}

// The callback sees the channel as CHAN_CONNECTED in both cases and learns the outcome from ok.
// After a failure the state becomes CHAN_DORMANT whatever the callback did. After a success it is
// not touched again, so a callback that closes the channel leaves it dormant.
void connectNotify(chan_entry *c, int ok) {
    c->state = CHAN_CONNECTED;
    if (ok != 0) sockfd_setkeepalive(c->sock);
    if (c->connectCb != nullptr) c->connectCb(c, ok);
    if (ok == 0) c->state = CHAN_DORMANT;
}

// Resets the record for reuse but does not unlink it, so it can be called while `active` is being
// walked. Queue heads and callbacks stay. A second call finds empty queues, null pointers, port -1
// and socket -1, and so releases nothing twice.
void _chanClose_(chan_entry *c) {
    if (c == nullptr) return;
    memset(c->peer, 0, sizeof(c->peer));
    freeBuffers(c->send);
    freeBuffers(c->recv);
    freeBuffers(c->chunk);
    if ((c->flags & (CHAN_FLAG_AUTH_CLIENT | CHAN_FLAG_AUTH_SERVER)) != 0) {
        freeBuffers(c->auth_send);
        freeBuffers(c->auth_recv);
        if (c->secCtx != nullptr) {
            // The flags choose the finalizer that matches the side which made the context, so they
            // may not be cleared before this point.
            if ((c->flags & CHAN_FLAG_AUTH_CLIENT) != 0)
                sec_client_finalize(&c->secCtx);
            else
                sec_server_finalize(&c->secCtx);
        }
        c->secCtx = nullptr;
        c->authPlugin = nullptr;
        free(c->remoteUser);
        c->remoteUser = nullptr;
    }
    c->ready = 0;
    c->state = CHAN_DORMANT;
    // Depends on isConn still telling a connection from a listener. The TLS object is freed before
    // its descriptor is closed below.
    if (c->secType == 1) {
        c->secType = 0;
        if (c->ssl != nullptr) {
            if (c->isConn)
                SSL_free(static_cast<SSL *>(c->ssl));
            else
                SSL_CTX_free(static_cast<SSL_CTX *>(c->ssl));
        }
        c->ssl = nullptr;
        free(c->sslParam);
        c->sslParam = nullptr;
    }
    // A port of -1 fails the first comparison, as portLow is at least 1 while a range is in force.
    // The mark is cleared so that bindFromRange can offer the port again.
    if (chanPortRangeOn_() && c->port >= chanTable_.prm.portLow &&
        testset(chanTable_.portSet, c->port - chanTable_.prm.portLow))
        rmset(chanTable_.portSet, c->port - chanTable_.prm.portLow);
    if (c->sock >= 0) close(c->sock);
    c->sock = -1;
    c->flags = 0;
    c->port = -1;
}

int chanSecurityType(const chan_entry *c) { return c != nullptr ? c->secType : 0; }

int chanNoDelay(chan_entry *c) { return c != nullptr ? sockNoDelay(c->sock) : -1; }
