// Feeds arbitrary bytes, as a peer that has not authenticated can send them,
// to a channel accepted by an authenticating listener: the token receive
// step and the server's exchange step run until the peer's bytes are used up.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "grid/transport/chan_auth.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/chan_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        chan_prm prm = {};
        _chanInit_(&prm);
        chanMaxBody_ = 1 << 20;
        ready = true;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    size_t sent = 0;
    while (sent < size) {
        ssize_t w = write(sv[1], data + sent, size - sent);
        if (w <= 0) break;
        sent += static_cast<size_t>(w);
    }
    shutdown(sv[1], SHUT_WR);
    auto *c = reinterpret_cast<chan_entry *>(listdeque(chanTable_.inactive));
    c->sock = sv[0];
    c->isConn = 1;
    c->state = CHAN_AUTH_SERVER;
    c->flags = CHAN_FLAG_AUTH_SERVER;
    c->authStarted = 0;
    for (int i = 0; i < 100000 && c->ready != CHAN_ERROR && c->state == CHAN_AUTH_SERVER; i++) {
        _doread_(c);
        if (c->state == CHAN_AUTH_SERVER) doServerAuthentication(c);
    }
    _chanClose_(c);
    c->ready = 0;
    listpush(chanTable_.inactive, reinterpret_cast<list_t *>(c));
    close(sv[1]);
    return 0;
}
