/*
 * Creates, binds and connects TCP sockets, and holds the small descriptor helpers the channel
 * table builds on. A client socket is made and bound first, then handed to a blocking or an
 * asynchronous connect, which takes the peer's address and returns the same descriptor. The port
 * range and its set of used ports live in chanTable_: a port taken here is marked there, and the
 * channel code clears the mark when a connect fails or the channel closes. Until _chanInit_ fills
 * that table, no range is in force and keep-alive is off.
 */
#include "grid/transport/chan_socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/wire/sockaddr_util.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/grid_log.h"

namespace {

const char *const kClientSock = "_chanClientSocket_()";
const char *const kConnect = "_chanConnect_()";

// Changes just the O_NONBLOCK bit and keeps the descriptor's other status flags, which is why they
// are read first.
int setBlocking(int sock, bool blocking) {
    int fl = fcntl(sock, F_GETFL, 0);
    if (fl < 0) return -1;
    fl = blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK);
    return fcntl(sock, F_SETFL, fl);
}

// Anything but AF_INET6 counts as IPv4, here and in wildcard, so the two agree; _chanClientSocket_
// refuses other families beforehand.
socklen_t familyLen(int family) {
    return family == AF_INET6 ? sizeof(struct sockaddr_in6) : sizeof(struct sockaddr_in);
}

// The wildcard address of the family with the port (host order, 0-65535).
void wildcard(struct sockaddr_storage *ss, int family, int port) {
    memset(ss, 0, sizeof(*ss));
    if (family == AF_INET6) {
        auto *s6 = reinterpret_cast<struct sockaddr_in6 *>(ss);
        s6->sin6_family = AF_INET6;
        s6->sin6_addr = in6addr_any;
        s6->sin6_port = htons(static_cast<uint16_t>(port));
    } else {
        auto *s4 = reinterpret_cast<struct sockaddr_in *>(ss);
        s4->sin_family = AF_INET;
        s4->sin_addr.s_addr = htonl(INADDR_ANY);
        s4->sin_port = htons(static_cast<uint16_t>(port));
    }
}

const int kLastPort = 65535;

// Binds the wildcard address with the port; false, with errno EINVAL for a
// number that is no port (0 lets the system choose).
bool bindPort(int sock, int family, int port) {
    // Without this check the 16-bit cast in wildcard would wrap the number: 70000 would bind port
    // 4464, and 65536 would become 0, a port of the system's choice.
    if (port < 0 || port > kLastPort) {
        errno = EINVAL;
        return false;
    }
    struct sockaddr_storage ss;
    wildcard(&ss, family, port);
    return bind(sock, reinterpret_cast<struct sockaddr *>(&ss), familyLen(family)) == 0;
}

// Binds a free port of the client range, marking it; false when none binds.
bool bindFromRange(int sock, int family) {
    chan_prm &prm = chanTable_.prm;
    // Caps the loop at the last real port, whatever the parameters hold.
    int high = prm.portHigh < kLastPort ? prm.portHigh : kLastPort;
    for (int p = prm.portLow; p <= high; p++) {
        // Skips ports this process has already marked without trying to bind them. With a range of
        // 5000-5002 and member 0 set, the first port tried is 5001, which becomes member 1. A port
        // that fails to bind, for instance because another process holds it, is passed over and
        // stays unmarked.
        if (testset(chanTable_.portSet, p - prm.portLow)) continue;
        if (bindPort(sock, family, p)) {
            addset(chanTable_.portSet, p - prm.portLow);
            return true;
        }
    }
    return false;
}

long elapsedMs(const struct timeval &start) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_usec - start.tv_usec) / 1000L;
}

}  // namespace

int _chanClientSocket_(int family, int port) {
    if (family != AF_INET && family != AF_INET6) return -1;
    int sock = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return -1;
    // Address reuse is wanted just for a port the caller names; a port from the range or from the
    // system is bound without it.
    if (port != 0) {
        int on = 1;
        if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
            close(sock);
            return -2;
        }
    }
    if (port == 0 && chanPortRangeOn_()) {
        if (bindFromRange(sock, family)) return sock;
        // With the range exhausted, the system picks a port. It is not marked in portSet, because
        // the set stands for ports of the range alone.
        if (!bindPort(sock, family, 0)) {
            vem_syslog(3, "%s: no available port number to be bound", kClientSock);
            close(sock);
            return -1;
        }
        // The port is read back merely for the message, so a failure to read it does not spoil the
        // bound socket.
        int chosen = sockfd_getport(sock);
        if (chosen >= 0)
            vem_syslog(4, "%s: failed to bind configured port range, binding to port %d", kClientSock,
                       chosen);
        return sock;
    }
    if (!bindPort(sock, family, port)) {
        perror("bind");
        close(sock);
        return -1;
    }
    return sock;
}

// With a time-out, the connect is started non-blocking and poll waits for its end. The failure
// returns on that path leave the socket non-blocking, which is harmless as the caller closes it.
int _chanConnect_(int sock, const struct sockaddr *peer, int timeoutMs) {
    socklen_t len = static_cast<socklen_t>(sockaddr_size(peer));
    if (timeoutMs == 0) {
        if (connect(sock, peer, len) < 0) {
            vem_syslog(7, "%s: connect failed(%m), socket=%d timeout_ms=%d", kConnect, sock, timeoutMs);
            return -1;
        }
        return sock;
    }
    setBlocking(sock, false);
    // A connect that completes at once, as a local one may, skips the wait and goes straight back
    // to blocking mode.
    if (connect(sock, peer, len) < 0) {
        if (errno != EINPROGRESS) {
            vem_syslog(7, "%s: connect failed(%m), socket=%d timeout_ms=%d", kConnect, sock, timeoutMs);
            return -1;
        }
        struct timeval start;
        gettimeofday(&start, nullptr);
        long remaining = timeoutMs;
        int rc;
        for (;;) {
            struct pollfd pfd = {sock, POLLOUT, 0};
            rc = poll(&pfd, 1, static_cast<int>(remaining));
            if (rc >= 0 || errno != EINTR) break;
            // A signal must not restart the full wait: with a time-out of 3000 ms and a signal
            // after 1200 ms, the next poll gets 1800.
            remaining = timeoutMs - elapsedMs(start);
            if (remaining <= 0) {
                vem_syslog(7, "%s: poll failed(%m), socket=%d timeout_ms=%d", kConnect, sock, timeoutMs);
                return -1;
            }
        }
        if (rc == 0) {
            vem_syslog(7, "%s: connect timeout, socket=%d timeout_ms=%d", kConnect, sock, timeoutMs);
            return -1;
        }
        if (rc < 0) {
            vem_syslog(7, "%s: poll failed(%m), socket=%d timeout_ms=%d", kConnect, sock, timeoutMs);
            return -1;
        }
        // Writability shows that the connect has ended, not that it succeeded; SO_ERROR tells
        // which, 0 meaning connected.
        int soErr = 0;
        socklen_t soLen = sizeof(soErr);
        if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &soErr, &soLen) < 0) {
            vem_syslog(7, "%s:getsockopt failed(%m)", kConnect);
            return -1;
        }
        if (soErr != 0) {
            vem_syslog(7, "%s:connect failed, getsockopt SO_ERROR=%d", kConnect, soErr);
            return -1;
        }
    }
    setBlocking(sock, true);
    return sock;
}

int _chanConnectAsync_(int sock, const struct sockaddr *peer) {
    setBlocking(sock, false);
    socklen_t len = static_cast<socklen_t>(sockaddr_size(peer));
    // Both an immediate connect and EINPROGRESS give the socket back, so the caller has to wait
    // for writability before it relies on the connection.
    if (connect(sock, peer, len) < 0 && errno != EINPROGRESS) {
        vem_syslog(7, "%s: connect failed(%m), socket=%d", "_chanConnectAsync_()", sock);
        return -1;
    }
    return sock;
}

int sockNoDelay(int sock) {
    int on = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) {
        vem_syslog(3, "setsockopt(TCP_NODELAY): %m");
        return -1;
    }
    return 0;
}

int sockfd_getport(int sock) {
    struct sockaddr_storage ss;
    socklen_t len = sizeof(ss);
    if (getsockname(sock, reinterpret_cast<struct sockaddr *>(&ss), &len) < 0) return -1;
    int port = sockaddr_getport(reinterpret_cast<struct sockaddr *>(&ss));
    // sockaddr_getport yields the port in network order, hence the swap; its negative failure
    // value must be caught before the cast to 16 bits.
    return port < 0 ? -1 : ntohs(static_cast<uint16_t>(port));
}

void sockfd_setkeepalive(int sock) {
    if (chanTable_.prm.keepAlive == 0) return;
    int on = 1;
    if (setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) < 0)
        vem_syslog(3, "%s: failed to enable TCP keep alive(%m)", "sockfd_setkeepalive()");
}

// An unreadable port prints as 0, and text longer than the buffer is cut, so who is terminated in
// either case.
void chanwho(const struct sockaddr *sa, char *who) {
    char addr[INET6_ADDRSTRLEN + 8];
    int port = sockaddr_getport(sa);
    port = port < 0 ? 0 : ntohs(static_cast<uint16_t>(port));
    const char *text = sockaddr_ntop_address(sa, addr, sizeof(addr), 0);
    snprintf(who, CHAN_WHO_LEN, "%d@%s", port, text != nullptr ? text : "<unknown>");
}

// EBADF from F_GETFD identifies an unused number without touching an open one: with 12 and 13
// open, the result is 14. A descriptor already at 12 or above moves as well, since its own number
// counts as taken. The caller must use the returned number from then on.
int dup2_(int fd) {
    if (fd < 0) return -1;
    for (int n = 12; n < chanTable_.prm.maxSock; n++) {
        if (fcntl(n, F_GETFD) < 0 && errno == EBADF) {
            if (dup2(fd, n) < 0) return -1;
            close(fd);
            return n;
        }
    }
    close(fd);
    errno = ENFILE;
    return -1;
}
