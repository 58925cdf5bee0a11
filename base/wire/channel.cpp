/*
 * Keeps the process-wide table of channels and carries a channel from a free slot through bind and
 * connect to its close. An open takes a slot from findAFreeChannel, stores a socket in it and
 * moves its state on; the slot counts as free whenever its socket is -1. Connected stream opens
 * also get two circular queues, which chanClose_ frees with the socket. The table, the accept
 * reservations and the port walks live in one unlocked structure, and chanInit_ has to run before
 * a slot can be taken. Failures are reported through vqerrno or cherrno, depending on the call.
 */
#include "base/wire/channel.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/wire/chan_io.h"
#include "base/runtime/i18n.h"
#include "base/hosts/kio_slots.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/std_fds.h"
#include "base/conf/master_list.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/runtime/vq_errno.h"

// One past the highest slot handed out so far. Scans over the table stop here; closing a channel
// does not lower it, so free slots may lie below it.
int chanIndex = 0;
int cherrno = 0;

namespace {

// vqerrno values set here.
const int VQE_MSG = 2;
const int VQE_KIODOWN = 5;
const int VQE_SOCK = 7;
const int VQE_TIMEOUT = 12;
const int VQE_NOMEM = 23;
const int VQE_CONNECT = 70;
const int VQE_SELECT = 71;
const int VQE_NOCHAN = 81;
const int VQE_BADCHAN = 82;
const int VQE_INTERNAL = 83;

// cherrno values set here.
const int CHE_OPEN = 3;
const int CHE_NOADDR = 4;
const int CHE_NOCHAN = 5;
const int CHE_BADSOCK = 9;

const long kDefaultSlots = 256;
const long kMaxSlots = 65535;
const int kPrivHigh = 1023;
const int kPrivLow = 512;
const int kPrivTries = 512;
const int kAddrBuf = 256;
const int kAddrText = 64;

// One walk of descending privileged ports.
struct PrivPortCounter {
    // The next port to try, meaningful only once used is true.
    uint16_t port = 0;
    bool used = false;
};

struct ChannelState {
    // chanRealloc_ may move this array, so entry pointers and references must not be kept across
    // that call.
    chanEntry *channels = nullptr;
    int chanMaxSize = 0;
    int *fds = nullptr;  // descriptor reservations of relocating accepts, one per slot
    int acceptdup = 0;   // set by the first relocating accept
    PrivPortCounter priv;     // chanClientSocket_
    PrivPortCounter privExt;  // chanClientSocketExt_
    // Replaces sysconf() as the source of the table size when set; chanCleanup_ leaves it in
    // place.
    long (*openMax)(void) = nullptr;
};

ChannelState ch;

// True when at least one of the given class bits is on, so LC_TRACE | LC_COMM logs for either
// class.
bool logOn(int bits) { return (logclass & bits) != 0; }

// Checks the range only: a closed slot passes, so callers must still look at its socket, type or
// state.
bool validId(int chfd) { return ch.channels != nullptr && chfd >= 0 && chfd < ch.chanMaxSize; }

// Brings the descriptor limit into 1..65535: 1024 stays 1024, -1 (no limit known) becomes 256 and
// 1000000 becomes 65535. The upper bound keeps channel ids inside the 65536 bits of a vqFdSet.
long slotLimit() {
    long limit = ch.openMax != nullptr ? ch.openMax() : sysconf(_SC_OPEN_MAX);
    if (limit < 0) limit = kDefaultSlots;
    if (limit > kMaxSlots) limit = kMaxSlots;
    if (limit < 1) limit = 1;
    return limit;
}

// Walks the ring from the first real node until it is back at the sentinel, taking next before the
// node is freed. The sentinel goes last because the loop compares against it. A null queue is
// accepted, as channels without queues have none.
void freeQueue(chanBuf *sentinel) {
    if (sentinel == nullptr) return;
    chanBuf *b = sentinel->next;
    while (b != nullptr && b != sentinel) {
        chanBuf *next = b->next;
        free(b->data);
        free(b);
        b = next;
    }
    free(sentinel);
}

// A slot whose open failed: no socket, CH_UNCONNECTED, no queues.
void failOpenSlot(chanEntry &e) {
    // The state becomes CH_UNCONNECTED rather than CH_FREE, but with socket -1 the slot can be
    // handed out again by findAFreeChannel.
    if (e.socket >= 0) close(e.socket);
    freeQueue(e.send);
    freeQueue(e.recv);
    e.send = nullptr;
    e.recv = nullptr;
    e.socket = -1;
    e.state = CH_UNCONNECTED;
    e.events = 0;
}

// Gives a connected channel both queue sentinels. false (nothing left
// allocated) when memory runs out.
bool makeQueues(chanEntry &e) {
    // Only missing sentinels are made. On failure a plain free() is enough for a fresh sentinel,
    // since it has no data and links only to itself.
    if (e.send == nullptr) e.send = newBuf();
    if (e.recv == nullptr) e.recv = newBuf();
    if (e.send != nullptr && e.recv != nullptr) return true;
    free(e.send);
    free(e.recv);
    e.send = nullptr;
    e.recv = nullptr;
    return false;
}

// socket() that does not keep descriptors 0, 1 or 2 (-1 when it failed).
int clientSocketOffStd(int family, int type, int protocol) {
    int s = socket(family, type | SOCK_CLOEXEC, protocol);
    return s < 0 ? -1 : fdAboveStd_(s);
}

// For example 1500 ms gives 1 second and 500000 microseconds.
void timeoutToTv(int ms, struct timeval *tv) {
    tv->tv_sec = ms / 1000;
    tv->tv_usec = (ms % 1000) * 1000;
}

// Peer text of the family-independent calls: address and port, or "<unknown>".
const char *peerText(const struct sockaddr *sa, char *buf, int size, int withPort) {
    if (sockaddr_ntop_address(sa, buf, size, withPort) == nullptr) return "<unknown>";
    return buf;
}

// The shared body of chanClientSocket_ and chanClientSocketExt_.
int clientSocket(const char *fname, int family, int type, int protocol, bool priv, PrivPortCounter &pc) {
    // Nothing has to be undone if the socket cannot be made: the slot still has socket -1. Once
    // the descriptor is stored, failures go through chanClose_, which closes it and frees the
    // slot.
    int chfd = findAFreeChannel();
    if (chfd < 0) {
        vqerrno = VQE_NOCHAN;
        return -1;
    }
    chanEntry &e = ch.channels[chfd];
    e.type = type == SOCK_STREAM ? CHTYPE_STREAM : CHTYPE_DGRAM;

    int s = clientSocketOffStd(family, type, protocol);
    if (s < 0) {
        vqerrno = VQE_SOCK;
        return -1;
    }
    e.socket = s;
    e.state = CH_UNCONNECTED;
    e.events = 0;

    // Large enough for either family; the length given to bind() is then the real size for the
    // family, not the size of the union.
    union {
        struct sockaddr sa;
        struct sockaddr_in in4;
        struct sockaddr_storage ss;
    } local;
    memset(&local, 0, sizeof(local));
    local.ss.ss_family = static_cast<sa_family_t>(family);
    sockaddr_setaddrspecial(&local.sa, SOCKADDR_WILDCARD);
    socklen_t len = static_cast<socklen_t>(sockaddr_size(&local.sa));

    int tries = 0;
    // A privileged bind tries at most 512 ports, exactly the range 1023 down to 512. An ordinary
    // bind asks for port 0, where the system picks the port, and either succeeds or gives up on
    // the first pass.
    for (; tries < kPrivTries; ++tries) {
        uint16_t port = 0;
        if (priv) {
            // The walk continues where the last call stopped, so successive sockets start at
            // different ports. The first call uses 1023 and leaves 1022; after 512 is used the
            // counter holds 511, and the next round wraps to 1023.
            if (!pc.used || pc.port < kPrivLow) pc.port = kPrivHigh;
            pc.used = true;
            port = pc.port--;
        }
        sockaddr_setport(&local.sa, htons(port));
        if (bind(s, &local.sa, len) == 0) break;
        // Only a port that is taken or not available is worth another try; another error would
        // come back for the next port too. The log line comes before chanClose_ so that %m still
        // shows the error of bind().
        if (!priv || (errno != EADDRINUSE && errno != EADDRNOTAVAIL)) {
            if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: bind failed, %m", fname);
            chanClose_(chfd);
            vqerrno = VQE_SOCK;
            return -1;
        }
    }
    if (tries == kPrivTries) {
        chanClose_(chfd);
        vqerrno = VQE_SOCK;
        return -1;
    }
    // Sets the flag on the descriptor finally kept, whichever one fdAboveStd_ returned.
    fcntl(s, F_SETFD, FD_CLOEXEC);
    return chfd;
}

// Stream connect of chanConnect_ / chanConnectExt_ in whole seconds; a
// time-out under one second is one second (never none); 0 or a negative
// time-out is no limit of ours (the system's own limit holds).
int connectStream(int chfd, const struct sockaddr *peer, socklen_t len, int timeoutMs) {
    chanEntry &e = ch.channels[chfd];
    // Fractions are dropped: 2999 ms waits 2 seconds, 300 ms is raised to 1. Passing 0 on for 300
    // ms would mean no limit at all.
    int seconds = timeoutMs > 0 ? std::max(1, timeoutMs / 1000) : 0;
    if (b_connect_(e.socket, peer, len, seconds) < 0) {
        vqerrno = errno == ETIMEDOUT ? VQE_TIMEOUT : VQE_CONNECT;
        return -1;
    }
    e.state = CH_CONNECTED;
    return 0;
}

int connectChan(int chfd, const struct sockaddr *peer, socklen_t len, int timeoutMs) {
    chanEntry &e = ch.channels[chfd];
    // connect() on a datagram socket only fixes the peer and does not wait for an answer, so the
    // time-out plays no part. The CH_CONNECTED state makes sendDgram use send() from then on.
    if (e.type == CHTYPE_DGRAM) {
        if (connect(e.socket, peer, len) < 0) {
            vqerrno = VQE_CONNECT;
            return -1;
        }
        e.state = CH_CONNECTED;
        return 0;
    }
    return connectStream(chfd, peer, len, timeoutMs);
}

// Steps 5 and 6 of the opens on the slot's socket. Returns 1 connected at
// once, 0 in progress, -1 failed (slot left without socket; cherrno or
// vqerrno set). `variant` picks the failure texts.
enum OpenVariant { OPEN_V4, OPEN_EXT, OPEN2_EXT };

int startConnect(int chfd, const struct sockaddr *peer, socklen_t len, OpenVariant variant) {
    chanEntry &e = ch.channels[chfd];
    // Must come before connect(), or the call would block until the peer answers and EINPROGRESS
    // would never be seen.
    if (io_nonblock_(e.socket) < 0) {
        failOpenSlot(e);
        cherrno = CHE_OPEN;
        return -1;
    }
    int cc = connect(e.socket, peer, len);
    if (cc == 0) {
        e.state = CH_CONNECTED;
        // Queues are made here only for a connect that finishes at once; one still in progress
        // returns below without them.
        if (!makeQueues(e)) {
            failOpenSlot(e);
            vqerrno = VQE_NOMEM;
            return -1;
        }
        return 1;
    }
    if (errno == EINPROGRESS) {
        e.state = CH_CONNECTING;
        return 0;
    }
    // Saved at once, because the catalogue lookup and the logging that follow may change errno.
    int err = errno;
    static const struct {
        int num1;
        const char *text1;
        int num2;
        const char *text2;
    } texts[] = {
        {5002, "chanOpen: connect() failed, cc=%d, errno=%d", 5003, "chanOpen: connect() failed, laddr=%s, addr=%s"},
        {5002, "chanOpenExt_: connect() failed, cc=%d, errno=%d", 5003,
         "chanOpen: connect() failed, laddr=%s, addr=%s"},
        {5004, "chanOpen2Ext_: connect() failed, cc=%d, errno=%d", 5005,
         "chanOpen2Ext_: connect() failed, laddr=%s, peer=%s"},
    };
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, texts[variant].num1, texts[variant].text1), cc, err);
    union {
        struct sockaddr sa;
        struct sockaddr_in in4;
        char raw[kAddrBuf];
    } laddr;
    memset(&laddr, 0, sizeof(laddr));
    socklen_t llen = sizeof(laddr);
    // The local address must be read while the socket is still open, so failOpenSlot comes after
    // the logging.
    if (getsockname(e.socket, &laddr.sa, &llen) == 0) {
        char lbuf[kAddrText];
        char pbuf[kAddrText];
        const char *ltext;
        const char *ptext;
        if (variant == OPEN_V4) {
            snprintf(lbuf, sizeof(lbuf), "%s", sockAdd2Str_(&laddr.in4));
            snprintf(pbuf, sizeof(pbuf), "%s", sockAdd2Str_(reinterpret_cast<const struct sockaddr_in *>(peer)));
            ltext = lbuf;
            ptext = pbuf;
        } else {
            ltext = peerText(&laddr.sa, lbuf, 46, 0);
            ptext = peerText(peer, pbuf, 46, 0);
        }
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, texts[variant].num2, texts[variant].text2), ltext, ptext);
    }
    failOpenSlot(e);
    cherrno = CHE_OPEN;
    return -1;
}

// The shared body of chanOpen_ and chanOpenExt_ once the peer is built.
int openChan(const struct sockaddr *peer, int options, OpenVariant variant) {
    int chfd = findAFreeChannel();
    if (chfd < 0) {
        cherrno = CHE_NOCHAN;
        return -1;
    }
    chanEntry &e = ch.channels[chfd];
    e.type = CHTYPE_STREAM;

    // The option is a process-wide setting read while the socket is made, so the old value is put
    // back right after CreateSock_, before the result is tested, and a failure does not leave it
    // changed.
    int old = setVqdChanSockOpt_((options & CHOPT_PRIVPORT) ? 3 : 1);
    int s = CreateSock_(peer->sa_family, SOCK_STREAM);
    setVqdChanSockOpt_(old);
    if (s < 0) {
        cherrno = CHE_OPEN;
        return -1;
    }
    e.socket = s;
    e.events = 0;
    int rc = startConnect(chfd, peer, static_cast<socklen_t>(sockaddr_size(peer)), variant);
    return rc < 0 ? -1 : chfd;
}

// The sender line of the receives.
void logDgramSender(bool ext, const struct sockaddr *from) {
    if (from == nullptr) return;
    char buf[kAddrText];
    if (ext) {
        vq_syslog(LOG_DEBUG, "chanRcvDgramExt_: datagram comes from <%s>", peerText(from, buf, 46, 1));
    } else {
        const auto *in4 = reinterpret_cast<const struct sockaddr_in *>(from);
        if (inet_ntop(AF_INET, &in4->sin_addr, buf, sizeof(buf)) == nullptr) buf[0] = '\0';
        vq_syslog(LOG_DEBUG, "chanRcvDgram_: datagram is from <%s>", buf);
    }
}

// A negative time-out goes straight to recvfrom(), 0 waits without limit and a positive one waits
// that many milliseconds. Success returns 0, not the number of bytes received; a datagram longer
// than bufLen is cut by the system.
int rcvDgram(bool ext, int chfd, char *buf, int bufLen, struct sockaddr *from, socklen_t fromRoom, int timeoutMs) {
    const char *fname = ext ? "chanRcvDgramExt_" : "chanRcvDgram_";
    if (!validId(chfd) || ch.channels[chfd].type != CHTYPE_DGRAM || buf == nullptr || bufLen < 0) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    chanEntry &e = ch.channels[chfd];
    if (logOn(LC_TRACE | LC_COMM)) vq_syslog(LOG_DEBUG2, "%s: Receive on chan %d timeout=%d", fname, chfd, timeoutMs);

    if (timeoutMs >= 0) {
        struct timeval tv;
        timeoutToTv(timeoutMs, &tv);
        int rc = rd_select_(e.socket, timeoutMs > 0 ? &tv : nullptr);
        if (rc < 0) {
            vqerrno = VQE_SELECT;
            return -1;
        }
        if (rc == 0) {
            vqerrno = VQE_TIMEOUT;
            return -1;
        }
    }
    // The sender is asked for on a connected channel too, so that the caller
    // can always compare it with the address it sent to.
    socklen_t flen = fromRoom;
    ssize_t n = recvfrom(e.socket, buf, static_cast<size_t>(bufLen), 0, from, from != nullptr ? &flen : nullptr);
    if (n < 0) {
        // On a connected datagram socket ECONNREFUSED reports that nobody listens at the peer's
        // port. It gets its own number, but only for callers that passed a time-out of 0 or more.
        vqerrno = (timeoutMs >= 0 && e.state == CH_CONNECTED && errno == ECONNREFUSED) ? VQE_KIODOWN : VQE_MSG;
        return -1;
    }
    if (timeoutMs < 0 && logOn(LC_COMM | LC_XDR)) logDgramSender(ext, from);
    return 0;
}

int sendDgram(int chfd, const char *buf, int len, const struct sockaddr *peer, socklen_t plen) {
    chanEntry &e = ch.channels[chfd];
    ssize_t n;
    // A connected channel sends to its fixed peer and ignores the address given here. MSG_NOSIGNAL
    // turns a broken connection into an error return instead of SIGPIPE.
    if (e.state == CH_CONNECTED) {
        n = send(e.socket, buf, static_cast<size_t>(len), MSG_NOSIGNAL);
    } else {
        n = sendto(e.socket, buf, static_cast<size_t>(len), MSG_NOSIGNAL, peer, plen);
    }
    if (n < 0) {
        vqerrno = VQE_MSG;
        return -1;
    }
    return 0;
}

}  // namespace

// ---- The table ----

void chanSetOpenMaxSource_(long (*fn)(void)) { ch.openMax = fn; }

int chanInit_(void) {
    // A second call keeps the existing table and its open channels.
    if (ch.channels != nullptr) return 0;

    int size = static_cast<int>(slotLimit());
    auto *table = static_cast<chanEntry *>(calloc(static_cast<size_t>(size), sizeof(chanEntry)));
    auto *fds = static_cast<int *>(malloc(static_cast<size_t>(size) * sizeof(int)));
    if (table == nullptr || fds == nullptr) {
        free(table);
        free(fds);
        return -1;
    }
    for (int i = 0; i < size; ++i) {
        // Zeroed memory will not do here: 0 is a valid descriptor, while -1 is the mark for a free
        // slot and for an unused reservation.
        table[i].socket = -1;
        fds[i] = -1;
    }
    ch.channels = table;
    ch.fds = fds;
    ch.chanMaxSize = size;
    chanIndex = 0;
    return 0;
}

// The table only grows; a lower limit leaves it as it is, so existing ids stay valid.
int chanRealloc_(void) {
    if (ch.channels == nullptr) return chanInit_();
    int size = static_cast<int>(slotLimit());
    if (size <= ch.chanMaxSize) return 0;

    auto *fds = static_cast<int *>(realloc(ch.fds, static_cast<size_t>(size) * sizeof(int)));
    if (fds == nullptr) return -1;
    // Stored at once, since realloc() may already have released the old block. chanMaxSize is
    // raised only after both arrays have grown, so a failure in between leaves the old size in
    // force.
    ch.fds = fds;
    auto *table = static_cast<chanEntry *>(realloc(ch.channels, static_cast<size_t>(size) * sizeof(chanEntry)));
    if (table == nullptr) return -1;  // fds is merely larger than needed
    for (int i = ch.chanMaxSize; i < size; ++i) {
        memset(&table[i], 0, sizeof(chanEntry));
        table[i].socket = -1;
        fds[i] = -1;
    }
    ch.channels = table;
    ch.chanMaxSize = size;
    return 0;
}

int chanCleanup_(void) {
    // Channels are closed while the table and the reservations still exist, because chanClose_
    // uses both. Afterwards chanInit_ can build a new table.
    if (ch.channels != nullptr) chanCloseAll_();
    chanFreePollWork_();
    free(ch.channels);
    free(ch.fds);
    ch.channels = nullptr;
    ch.fds = nullptr;
    ch.chanMaxSize = 0;
    ch.acceptdup = 0;
    chanIndex = 0;
    return 0;
}

int *chanAcceptFds_(void) { return ch.fds; }

void chanSetAcceptDup_(void) { ch.acceptdup = 1; }

// Takes the lowest slot below chanIndex whose socket is -1, else the next new one. With chanIndex
// 3 and slot 1 closed the result is 1; with all three in use it is 3 and chanIndex becomes 4. The
// slot is not reserved: until the caller stores a socket, another call can return the same id.
int findAFreeChannel(void) {
    if (ch.channels == nullptr) return -1;
    int id = 0;
    while (id < chanIndex && id < ch.chanMaxSize && ch.channels[id].socket != -1) ++id;
    if (id >= ch.chanMaxSize) {
        chanIndex = ch.chanMaxSize;
        return -1;
    }
    if (id == chanIndex) ++chanIndex;
    chanEntry &e = ch.channels[id];
    e.socket = -1;
    e.state = CH_FREE;
    // The old queue pointers are dropped, not freed, so whoever sets a socket to -1 must have
    // released the queues first.
    e.send = nullptr;
    e.recv = nullptr;
    e.chanerr = 0;
    e.events = 0;
    return id;
}

// The node links to itself, which is how an empty queue looks: a walk that starts at next is back
// at the sentinel at once. Its data stays null and its counts 0.
chanBuf *newBuf(void) {
    auto *b = static_cast<chanBuf *>(calloc(1, sizeof(chanBuf)));
    if (b == nullptr) return nullptr;
    b->next = b;
    b->prev = b;
    return b;
}

// ---- Client sockets and connects ----

int chanClientSocket_(int family, int type, int options) {
    if (family != AF_INET) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    bool priv = (options & CHOPT_PRIVPORT) != 0;
    // When unprivileged ports are configured, the caller's request for a privileged one is quietly
    // dropped.
    if (priv && nonPrivilegedPorts()) priv = false;
    return clientSocket("chanClientSocket_", family, type, 0, priv, ch.priv);
}

int chanClientSocketExt_(int family, int type, int protocol, int options) {
    if (family != AF_INET && family != AF_INET6) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    bool priv = (options & CHOPT_PRIVPORT) != 0;
    // The override setting keeps the caller's request alive here. enforcePPort() is looked at last
    // and therefore wins, even for callers that did not ask for a privileged port.
    if (priv && nonPrivilegedPorts() && !overrideNonPriPortsSetting()) priv = false;
    if (enforcePPort()) priv = true;
    return clientSocket("chanClientSocketExt_", family, type, protocol, priv, ch.privExt);
}

int chanConnect_(int chfd, struct sockaddr_in *peer, int timeoutMs) {
    // Only a channel that is still unconnected may go on, so a second connect on the same channel
    // fails with vqerrno 83.
    if (!validId(chfd) || peer == nullptr || ch.channels[chfd].state != CH_UNCONNECTED) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    if (logOn(LC_TRACE | LC_COMM))
        vq_syslog(LOG_DEBUG2, "chanConnect_: Connecting chan=%d to peer %s timeout %d", chfd, sockAdd2Str_(peer),
                  timeoutMs);
    return connectChan(chfd, reinterpret_cast<struct sockaddr *>(peer), sizeof(struct sockaddr_in), timeoutMs);
}

int chanConnectExt_(int chfd, struct sockaddr *peer, int timeoutMs, int) {
    if (!validId(chfd) || peer == nullptr || ch.channels[chfd].state != CH_UNCONNECTED) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    int len = sockaddr_size(peer);
    if (logOn(LC_TRACE | LC_COMM)) {
        char buf[kAddrText];
        vq_syslog(LOG_DEBUG2, "chanConnectExt_: Connecting chan=%d to peer %s timeout %d", chfd,
                  peerText(peer, buf, sizeof(buf), 1), timeoutMs);
    }
    // A negative size means the length for connect() cannot be told from the address, so the call
    // ends before the socket is touched.
    if (len < 0) {
        vqerrno = VQE_CONNECT;
        return -1;
    }
    return connectChan(chfd, peer, static_cast<socklen_t>(len), timeoutMs);
}

int chanOpen_(uint32_t addr, uint16_t port, int options) {
    struct sockaddr_in peer;
    memset(&peer, 0, sizeof(peer));
    peer.sin_family = AF_INET;
    // Address and port are stored as they come, so the caller passes both in network byte order.
    peer.sin_addr.s_addr = addr;
    peer.sin_port = port;
    return openChan(reinterpret_cast<struct sockaddr *>(&peer), options, OPEN_V4);
}

int chanOpenExt_(struct sockaddr *peer, uint16_t port, int options) {
    // Only as many bytes as the peer's family uses are copied: the caller's
    // structure may be smaller than 256 bytes.
    int size = peer != nullptr ? sockaddr_size(peer) : -1;
    if (size < 0) {
        cherrno = CHE_NOADDR;
        return -1;
    }
    union {
        struct sockaddr sa;
        char raw[kAddrBuf];
    } copy;
    memset(&copy, 0, sizeof(copy));
    memcpy(copy.raw, peer, static_cast<size_t>(size));
    // Set in the copy, so the caller's structure keeps its own port. The value goes in unchanged
    // and must already be in network byte order.
    sockaddr_setport(&copy.sa, port);
    return openChan(&copy.sa, options, OPEN_EXT);
}

int chanOpen2Ext_(int chfd, struct sockaddr *peer, int) {
    // The socket is tested as well as the state, because a failed open leaves a slot
    // CH_UNCONNECTED with socket -1.
    if (!validId(chfd) || ch.channels[chfd].state != CH_UNCONNECTED || ch.channels[chfd].socket < 0) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    int size = peer != nullptr ? sockaddr_size(peer) : -1;
    if (size < 0) {
        cherrno = CHE_NOADDR;
        return -1;
    }
    if (logOn(LC_TRACE | LC_COMM)) {
        char buf[kAddrText];
        vq_syslog(LOG_DEBUG2, "chanOpen2Ext_: Connecting chan=%d to peer %s ", chfd,
                  peerText(peer, buf, sizeof(buf), 1));
    }
    int rc = startConnect(chfd, peer, static_cast<socklen_t>(size), OPEN2_EXT);
    if (rc < 0) return -1;
    // The id means connected at once and 0 means still in progress, whereas openChan returns the
    // id in both cases.
    return rc == 1 ? chfd : 0;
}

// ---- Datagrams ----

int chanSendDgram_(int chfd, char *buf, int len, struct sockaddr_in *peer) {
    if (logOn(LC_TRACE | LC_COMM))
        vq_syslog(LOG_DEBUG3, "chanSendDgram_: Sending message size=%d peer=%s chan=%d", len, sockAdd2Str_(peer),
                  chfd);
    if (!validId(chfd) || ch.channels[chfd].type != CHTYPE_DGRAM || buf == nullptr || len < 0) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    return sendDgram(chfd, buf, len, reinterpret_cast<struct sockaddr *>(peer),
                     peer != nullptr ? sizeof(struct sockaddr_in) : 0);
}

int chanSendDgramExt_(int chfd, char *buf, int len, struct sockaddr *peer) {
    if (logOn(LC_TRACE | LC_COMM)) {
        char text[kAddrText];
        vq_syslog(LOG_DEBUG3, "chanSendDgramExt_: Sending message size=%d peer=%s chan=%d", len,
                  peerText(peer, text, sizeof(text), 1), chfd);
    }
    if (!validId(chfd) || ch.channels[chfd].type != CHTYPE_DGRAM || buf == nullptr || len < 0) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    // An IPv6 datagram socket cannot send to a plain IPv4 address, so for channels with bit 0 of
    // familyFlag the address is turned into its IPv4-mapped IPv6 form. The length is worked out
    // afterwards, because the mapped address is longer.
    if (peer != nullptr && peer->sa_family == AF_INET && (ch.channels[chfd].familyFlag & 1)) {
        peer = convertToIPv4MappedIPv6(peer);
        if (peer == nullptr) return -1;
    }
    int plen = peer != nullptr ? sockaddr_size(peer) : 0;
    // A missing peer, or one of unknown size, gives length 0, which does no harm on a connected
    // channel because the address is not used there.
    return sendDgram(chfd, buf, len, peer, static_cast<socklen_t>(plen > 0 ? plen : 0));
}

int chanRcvDgram_(int chfd, char *buf, int bufLen, struct sockaddr_in *from, int timeoutMs) {
    return rcvDgram(false, chfd, buf, bufLen, reinterpret_cast<struct sockaddr *>(from), sizeof(struct sockaddr_in),
                    timeoutMs);
}

int chanRcvDgramExt_(int chfd, char *buf, int bufLen, struct sockaddr *from, int timeoutMs) {
    return rcvDgram(true, chfd, buf, bufLen, from, kAddrBuf, timeoutMs);
}

// ---- Closing ----

int chanClose_(int chfd) {
    if (!validId(chfd)) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    chanEntry &e = ch.channels[chfd];
    // A slot without a socket, such as one closed before, is refused here, so its descriptor
    // number cannot be closed twice.
    if (e.socket < 0) {
        cherrno = CHE_BADSOCK;
        return -1;
    }
    // Releases the number a relocating accept reserved for this socket. It must happen while
    // e.socket still holds the descriptor, and the scan is skipped until a relocating accept has
    // taken place.
    if (ch.acceptdup) {
        for (int i = 0; i < ch.chanMaxSize; ++i) {
            if (ch.fds[i] == e.socket) {
                ch.fds[i] = -1;
                break;
            }
        }
    }
    close(e.socket);
    freeQueue(e.send);
    freeQueue(e.recv);
    e.send = nullptr;
    e.recv = nullptr;
    e.state = CH_FREE;
    e.socket = -1;
    e.events = 0;
    return 0;
}

// Can be repeated: success sets the caller's id to -1, and a later call with -1 returns 0 without
// doing anything. After a failed close the id is kept.
int chanClose2_(int *chfd) {
    if (chfd == nullptr) return -1;
    if (*chfd == -1) return 0;
    if (chanClose_(*chfd) < 0) return -1;
    *chfd = -1;
    return 0;
}

int chanCloseAll_(void) {
    for (int i = 0; ch.channels != nullptr && i < chanIndex && i < ch.chanMaxSize; ++i) {
        // The result is ignored on purpose of the loop: a slot left by a failed open has no
        // socket, so chanClose_ refuses it and the walk goes on.
        if (ch.channels[i].state != CH_FREE) chanClose_(i);
    }
    resetKioChans_();
    return 0;
}

int chanCloseAllBut_(int keep) {
    for (int i = 0; ch.channels != nullptr && i < chanIndex && i < ch.chanMaxSize; ++i) {
        if (i != keep && ch.channels[i].state != CH_FREE) chanClose_(i);
    }
    // This is the upper bound of the ids in use, not the number of channels closed.
    return chanIndex;
}

// ---- Looking at channels ----

int chanSock_(int chfd) {
    if (!validId(chfd)) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    // For a closed slot this is -1 as well, but then vqerrno is not touched.
    return ch.channels[chfd].socket;
}

int chanData_(chanEntry **table) {
    // A null argument is allowed and merely asks whether the table exists.
    if (ch.channels == nullptr) return -1;
    if (table != nullptr) *table = ch.channels;
    return 0;
}

int chanIndex_(void) { return chanIndex; }

int getChanMaxSize_(void) { return ch.chanMaxSize; }

int checkChan_(int chfd) {
    if (!validId(chfd)) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    chanEntry &e = ch.channels[chfd];
    // Free and suspended channels pass without a look at the socket.
    if (e.state == CH_FREE || e.state == CH_INACTIVE) return 0;
    if (e.socket < 0) {
        cherrno = CHE_BADSOCK;
        return -1;
    }
    int err = 0;
    socklen_t len = sizeof(err);
    // Only the success of the call counts: it fails when the descriptor is closed or is no socket.
    // The value in err is not looked at, and reading SO_ERROR clears a pending error.
    if (getsockopt(e.socket, SOL_SOCKET, SO_ERROR, &err, &len) < 0) {
        if (logOn(LC_COMM))
            vq_syslog(LOG_DEBUG, "%s: Channel (%d) has bad socket (%d) errno (%d).", "checkChan_", chfd, e.socket,
                      errno);
        cherrno = CHE_BADSOCK;
        return -1;
    }
    return 0;
}

namespace {

void printChanBuff(int level, const char *name, const chanBuf *q) {
    long long totalLen = 0;
    long long totalSent = 0;
    int num = 0;
    // Adds up the ring without the sentinel. For two buffers with len 100 and 50, and pos 30 and
    // 0, it reports 150 in total, 30 sent and 120 left.
    for (const chanBuf *b = q->next; b != nullptr && b != q; b = b->next) {
        totalLen += b->len;
        totalSent += b->pos;
        ++num;
    }
    vq_syslog(level, "\t%s: totalLen <%d>, totalSent <%d>, totalLeft <%d>, totalNum <%d>", name,
              static_cast<int>(totalLen), static_cast<int>(totalSent), static_cast<int>(totalLen - totalSent), num);
}

}  // namespace

void printChanData(const char *prefix, int level, int chfd) {
    if (chfd == -1 || !validId(chfd)) return;
    const chanEntry &e = ch.channels[chfd];
    vq_syslog(level, "%s: channel id: <%d>, socket <%d>, type <%d>, state <%d>, prestate <%d>, chanerr<%d>.",
              prefix != nullptr ? prefix : "", chfd, e.socket, e.type, e.state, e.prestate, e.chanerr);
    // Channels without queues, such as listeners, get only the first line.
    if (e.send != nullptr) printChanBuff(level, "send", e.send);
    if (e.recv != nullptr) printChanBuff(level, "recv", e.recv);
}
