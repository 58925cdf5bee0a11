// Privileged socket pool and the library's descriptors.
#include "base/hosts/sock_pool.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "base/hosts/kio_call.h"
#include "base/hosts/kio_slots.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/channel.h"
#include "base/wire/conn_table.h"
#include "base/wire/socket_io.h"

// The remote execution client's interactive I/O connection, when that
// client is linked in.
extern int cli_tios_fd[2] __attribute__((weak));

int totsockets_ = 0;
int currentsocket_ = SOCK_POOL_BASE;
char rootuid_ = 0;

namespace {

constexpr int kMaxPool = 256;
constexpr int kDefaultPool = 15;

int (*socketMaker)(int, int) = CreateSock_;

void commDebug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void commDebug(const char *fmt, ...) {
    if (!(logclass & LC_COMM)) return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    vq_syslog(LOG_DEBUG, "%s", buf);
}

}  // namespace

void vq_setPoolSocketMaker_(int (*fn)(int family, int type)) { socketMaker = fn ? fn : CreateSock_; }

int opensocks_(int n) {
    static const char fname[] = "opensocks_";
    totsockets_ = (n >= 1 && n <= kMaxPool) ? n : kDefaultPool;
    commDebug("%s: try to allocate num <%d> of socks", fname, n);
    int i = 0;
    for (; i < totsockets_; ++i) {
        int target = SOCK_POOL_BASE + i;
        int s = socketMaker(getMyAddressFamily(), SOCK_STREAM);
        if (s < 0) {
            commDebug("%s: CreateSock_ failed, iter:<%d> %s", fname, i, strerror(errno));
            break;
        }
        if (s != target) {
            if (dup2(s, target) < 0) {
                commDebug("%s: dup2() failed, old:<%d>, new<%d>, iter:<%d>  %s", fname, s, target, i,
                          strerror(errno));
                close(s);
                vqerrno = 7;
                break;
            }
            close(s);
        }
        fcntl(target, F_SETFD, FD_CLOEXEC);
    }
    totsockets_ = i;
    if (i == 0) return -1;
    currentsocket_ = SOCK_POOL_BASE;
    commDebug("%s: returning num=<%d>", fname, totsockets_);
    return totsockets_;
}

int vq_fdbusy(int fd) {
    for (int slot : {PRIMARY, MASTER, UNBOUND})
        if (kiochans_[slot] >= 0 && chanSock_(kiochans_[slot]) == fd) return 1;
    if (&cli_tios_fd != nullptr && cli_tios_fd[0] == fd) return 1;
    if (conn_table.slotPtr != nullptr) {
        hashIter it;
        for (hashEnt *e = h_firstEnt_(&conn_table, &it); e; e = h_nextEnt_(&it)) {
            auto *d = static_cast<connHostData *>(e->hData);
            if (d && (d->sock == fd || d->aux == fd)) return 1;
        }
    }
    return rootuid_ && currentsocket_ <= fd && fd < totsockets_ + SOCK_POOL_BASE ? 1 : 0;
}
