// Server channels and accepted connections.
#include "base/wire/chan_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/channel.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"

namespace {

// vqerrno values set here.
const int VQE_SOCK = 7;
const int VQE_NOMEM = 23;
const int VQE_NOCHAN = 81;
const int VQE_INTERNAL = 83;

// Null stands for a missing table or an id outside 0..getChanMaxSize_()-1. A closed slot still
// gives a pointer, so callers test its socket or state themselves.
chanEntry *entry(int chfd) {
    chanEntry *table = nullptr;
    if (chanData_(&table) < 0 || table == nullptr || chfd < 0 || chfd >= getChanMaxSize_()) return nullptr;
    return &table[chfd];
}

// The slot is not claimed yet: findAFreeChannel goes by the socket field, so a caller that fails
// before storing a descriptor has nothing to give back.
int takeSlot() {
    int id = findAFreeChannel();
    if (id < 0) vqerrno = VQE_NOCHAN;
    return id;
}

// Passes rc through so each failing step keeps its own return number; fd -1 means there is nothing
// to close.
int sockFail(int fd, int rc) {
    if (fd >= 0) close(fd);
    vqerrno = VQE_SOCK;
    return rc;
}

void setReuse(int fd, int options) {
    if (options & CHOPT_REUSEADDR) {
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
}

// Storing the descriptor is what claims the slot. A datagram server is CH_LISTENING too, not
// CH_CONNECTED, so its sends go out through sendto() with an explicit peer.
int storeServer(int id, int fd, int type, int familyFlag) {
    chanEntry *e = entry(id);
    e->socket = fd;
    e->state = CH_LISTENING;
    e->type = type == SOCK_DGRAM ? CHTYPE_DGRAM : CHTYPE_LISTENER;
    e->familyFlag = type == SOCK_DGRAM ? familyFlag : 0;
    e->events = 0;
    return id;
}

// The first free descriptor reservation for fd: index i with fds[i] == -1
// and descriptor fd + 32 + i not open; -1 when none.
int reserveFor(int fd) {
    int *fds = chanAcceptFds_();
    int n = getChanMaxSize_();
    for (int i = 0; fds && i < n; ++i) {
        if (fds[i] != -1) continue;
        int target = fd + 32 + i;
        // dup2() would silently close a descriptor already open at the target, so the number is
        // probed first. With fd 9 and index 1 the target is 9 + 32 + 1 = 42; EBADF means that 42
        // is unused.
        if (fcntl(target, F_GETFL) == -1 && errno == EBADF) {
            fds[i] = target;
            return i;
        }
    }
    return -1;
}

int accept4Chan(int chfd, struct sockaddr *from, socklen_t fromLen, bool relocate) {
    // Must be set before a reservation exists, because chanClose_ searches the reservations only
    // when this flag is on.
    if (relocate) chanSetAcceptDup_();
    chanEntry *e = entry(chfd);
    if (e == nullptr || e->socket < 0 || e->type != CHTYPE_LISTENER) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    socklen_t len = fromLen;
    int fd = accept4(e->socket, from, from ? &len : nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        vqerrno = VQE_SOCK;
        return -1;
    }
    int slot = -1;
    // Without a free reservation slot stays -1 and the connection simply keeps the number
    // accept4() gave it.
    if (relocate && (slot = reserveFor(fd)) >= 0) {
        int *fds = chanAcceptFds_();
        if (dup2(fd, fds[slot]) >= 0) {
            close(fd);
            fd = fds[slot];
        } else {
            fds[slot] = -1;
            slot = -1;
        }
    }
    int id = chanOpenSock_(fd, CHOPT_NONBLOCK);
    if (id < 0) {
        // chanOpenSock_ leaves the descriptor open on its first failures.
        if (fcntl(fd, F_GETFL) != -1) close(fd);
        // No channel exists whose close would release the reservation, so it is given back here.
        if (slot >= 0) chanAcceptFds_()[slot] = -1;
        return -1;
    }
    return id;
}

}  // namespace

int chanServSocket_(int type, int port, int backlog, int options) {
    int id = takeSlot();
    if (id < 0) return -1;
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return sockFail(-1, -1);
    setReuse(fd, options);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    sin.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin) < 0) return sockFail(fd, -2);
    // A backlog of 0 skips listen(), which is what a datagram socket needs.
    if (backlog >= 1 && listen(fd, backlog) < 0) return sockFail(fd, -3);
    return storeServer(id, fd, type, 0);
}

int chanServSocketExt_(int type, int port, int backlog, int options) {
    int id = takeSlot();
    if (id < 0) return -1;
    struct addrinfo hints {};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = ipv6enabled() == 1 ? AF_INET6 : AF_INET;
    hints.ai_socktype = type;
    struct addrinfo *res = nullptr;
    std::string service = std::to_string(port);
    int rc = getaddrinfo(nullptr, service.c_str(), &hints, &res);
    if (rc != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), "chanServSocketExt_",
                  "getaddrinfo", gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    int family = AF_INET;
    // The first address that can be bound wins. A failed bind resets fd to -1, so after the loop
    // fd alone tells whether an address was found.
    for (struct addrinfo *ai = res; ai; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        setReuse(fd, options);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            family = ai->ai_family;
            break;
        }
        close(fd);
        fd = -1;
        vqerrno = VQE_SOCK;
    }
    freeaddrinfo(res);
    if (fd < 0) return sockFail(-1, -1);
    if (backlog >= 1 && listen(fd, backlog) < 0) return sockFail(fd, -3);
    return storeServer(id, fd, type, family == AF_INET6 ? 1 : 0);
}

// Only registers the descriptor: binding and listening are the caller's work, and on failure the
// socket stays open.
int chanAddServSocket_(int sock, int type, int familyFlag) {
    if (sock < 0) return -1;
    int id = takeSlot();
    if (id < 0) return -1;
    return storeServer(id, sock, type, familyFlag);
}

int chanAccept_(int chfd, struct sockaddr_in *from) {
    return accept4Chan(chfd, reinterpret_cast<struct sockaddr *>(from), sizeof(struct sockaddr_in), false);
}

int chanAccept2_(int chfd, struct sockaddr_in *from) {
    return accept4Chan(chfd, reinterpret_cast<struct sockaddr *>(from), sizeof(struct sockaddr_in), true);
}

int chanAcceptExt_(int chfd, struct sockaddr *from) { return accept4Chan(chfd, from, 256, false); }

int chanAccept2Ext_(int chfd, struct sockaddr *from) { return accept4Chan(chfd, from, 256, true); }

int chanOpenSock_(int fd, int options) {
    int id = takeSlot();
    if (id < 0) return -1;
    if ((options & CHOPT_NONBLOCK) && io_nonblock_(fd) < 0) {
        vqerrno = VQE_SOCK;
        return -1;
    }
    // From here the slot is in use, so the queue failure below has to close the descriptor and set
    // socket back to -1 to free the slot again.
    chanEntry *e = entry(id);
    e->socket = fd;
    e->type = CHTYPE_STREAM;
    e->state = CH_CONNECTED;
    e->events = 0;
    if (options & CHOPT_NOQUEUES) return id;
    e->send = newBuf();
    e->recv = newBuf();
    if (e->send == nullptr || e->recv == nullptr) {
        close(fd);
        free(e->send);
        free(e->recv);
        e->send = e->recv = nullptr;
        e->socket = -1;
        e->state = CH_UNCONNECTED;
        e->events = 0;
        vqerrno = VQE_NOMEM;
        return -1;
    }
    return id;
}

// An already inactive channel is left alone; a second call would otherwise overwrite prestate with
// CH_INACTIVE and chanActivate_ could not restore the real state.
void chanInactivate_(int chfd) {
    chanEntry *e = entry(chfd);
    if (e == nullptr || e->state == CH_INACTIVE) return;
    e->prestate = e->state;
    e->state = CH_INACTIVE;
}

void chanActivate_(int chfd) {
    chanEntry *e = entry(chfd);
    if (e == nullptr || e->state != CH_INACTIVE) return;
    e->state = e->prestate;
}
