#include "base/wire/chan_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/deadline_wait.h"
#include "base/wire/socket_io.h"
#include "base/runtime/vq_errno.h"

namespace {

// vqerrno values set here.
const int VQE_MSG = 2;
const int VQE_SOCK = 7;
const int VQE_TIMEOUT = 12;
const int VQE_NOMEM = 23;
const int VQE_FILE = 69;
const int VQE_SELECT = 71;
const int VQE_BADCHAN = 82;
const int VQE_INTERNAL = 83;
const int VQE_PROTOCOL = 84;
const int VQE_NOMEM2 = 98;

// cherrno values set here.
const int CHE_NOSOCK = 2;
const int CHE_JOIN = 6;
const int CHE_BADID = 8;
const int CHE_EMPTY = 10;

const unsigned kRpcLogSize = 0x100000;
const int kBitsPerWord = 8 * sizeof(unsigned long);

// Work arrays of the poll calls, one entry per table slot, kept until
// chanCleanup_ and remade when the table has grown.
struct PollWork {
    struct pollfd *pool = nullptr;
    int *pool2chanMap = nullptr;
    int *readyList = nullptr;  // chanPoll_'s own
    int size = 0;
    int readySize = 0;
};

PollWork pw;

// The reply wait of the exchange chanRpc_ is in (its deadline 0: none),
// shared by the header read that goes through readDecodeHdr_ and the body
// read, so that past the deadline both together take only what was queued.
DeadlineWait rpcWait;

bool logOn(int bits) { return (logclass & bits) != 0; }

bool validId(int chfd, chanEntry **table) {
    chanEntry *t = nullptr;
    if (chanData_(&t) < 0 || chfd < 0 || chfd >= getChanMaxSize_()) return false;
    *table = t;
    return true;
}

// The entry of a channel id, or null for an id outside the table.
chanEntry *entryOf(int chfd) {
    chanEntry *t = nullptr;
    return validId(chfd, &t) ? &t[chfd] : nullptr;
}

bool isQueued(const chanEntry &e) { return e.send != nullptr && e.recv != nullptr; }

bool queueEmpty(const chanBuf *q) { return q == nullptr || q->next == q; }

bool fdInRange(int fd) { return fd >= 0 && fd < VQ_FDSET_BITS; }

// Gives a channel whose connect completed whichever queue is missing.
void completeConnect(chanEntry &e) {
    e.state = CH_CONNECTED;
    if (e.send == nullptr) e.send = newBuf();
    if (e.recv == nullptr) e.recv = newBuf();
}

// ---- The queued-mode engine ----

enum StepResult { STEP_NONE, STEP_READABLE, STEP_EXCEPT };

StepResult failWith(chanEntry &e, int code) {
    e.chanerr = code;
    return STEP_EXCEPT;
}

// One read() into the buffer's unread part: 1 bytes read, 0 stop (nothing
// changes), -1 end of file or a hard failure.
int readSome(chanEntry &e, chanBuf *b) {
    errno = 0;
    ssize_t n = read(e.socket, b->data + b->pos, static_cast<size_t>(b->len - b->pos));
    if (n > 0) {
        b->pos += static_cast<int>(n);
        return 1;
    }
    if (n == 0) {
        if (errno == EINTR) {
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 23, 5004,
                                    "doread: Hmm... looks like read(2) has returned EOF when interrupted by a "
                                    "signal, please report"));
            return 0;
        }
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

// Reads what the socket holds of the message at the head of the receive
// queue: header first, then (sized by the header) the body.
StepResult readStep(chanEntry &e) {
    const int hlen = getVqdHeaderLen();
    chanBuf *b;
    if (queueEmpty(e.recv)) {
        b = newBuf();
        if (b == nullptr) return failWith(e, CHERR_NOMEM);
        enqueueTail_(b, e.recv);
    } else {
        b = e.recv->next;
    }
    if (b->len == 0) {
        b->data = static_cast<char *>(calloc(static_cast<size_t>(hlen), 1));
        if (b->data == nullptr) return failWith(e, CHERR_NOMEM);
        b->len = hlen;
        b->pos = 0;
    }
    if (b->pos == b->len) return STEP_READABLE;

    int r = readSome(e, b);
    if (r < 0) return failWith(e, CHERR_READ);
    if (r == 0) return STEP_NONE;

    if (b->len == hlen && b->pos == hlen) {
        RUKHeader hdr;
        memset(&hdr, 0, sizeof(hdr));
        XDR xdrs;
        xdrmem_create(&xdrs, b->data, static_cast<u_int>(hlen), XDR_DECODE);
        bool_t ok = xdr_RUKHeader(&xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (!ok) return failWith(e, CHERR_HEADER);
        // A body beyond the protocol's limit is refused before any arithmetic
        // or allocation.
        if (hdr.length > VQD_MAX_BODY_LEN) return failWith(e, CHERR_HEADER);
        if (hdr.length != 0) {
            int total = hlen + static_cast<int>(hdr.length);
            auto *grown = static_cast<char *>(realloc(b->data, static_cast<size_t>(total)));
            if (grown == nullptr) return failWith(e, CHERR_NOMEM);
            b->data = grown;
            b->len = total;
            r = readSome(e, b);
            if (r < 0) return failWith(e, CHERR_READ);
            if (r == 0) return STEP_NONE;
        }
    }
    return b->pos == b->len ? STEP_READABLE : STEP_NONE;
}

// Writes what the socket takes of the head buffer of the send queue.
StepResult writeStep(chanEntry &e) {
    chanBuf *b = e.send->next;
    if (b == e.send) return STEP_NONE;
    ssize_t n = sendNoSig_(e.socket, b->data + b->pos, static_cast<size_t>(b->len - b->pos));
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return STEP_NONE;
        return failWith(e, CHERR_WRITE);
    }
    b->pos += static_cast<int>(n);
    if (b->pos >= b->len) {
        dequeue_(b);
        free(b->data);
        free(b);
    }
    return STEP_NONE;
}

// Eligibility of a channel for the readiness calls, past the datagram test.
bool passesDgramTest(const chanEntry &e) { return e.type != CHTYPE_DGRAM || e.state == CH_LISTENING; }
bool passesStreamTest(const chanEntry &e) {
    return !(e.type == CHTYPE_STREAM && e.send == nullptr && e.recv == nullptr && e.state != CH_CONNECTING);
}
bool eligible(const chanEntry &e) {
    return e.state != CH_INACTIVE && e.socket >= 0 && passesDgramTest(e) && passesStreamTest(e);
}

// What select() does over the three sets (descriptors below nfds), carried
// out with poll(), which has no limit on descriptor numbers: the sets come
// back holding the ready descriptors (all empty after a time-out) and the
// count is the number of bits left. -1 with errno on failure.
int waitOnSets(int nfds, vqFdSet *rd, vqFdSet *wr, vqFdSet *ex, struct timeval *timeout) {
    std::vector<struct pollfd> fds;
    try {
        size_t words = (static_cast<size_t>(nfds) + kBitsPerWord - 1) / kBitsPerWord;
        for (size_t w = 0; w < words; w++) {
            unsigned long any = rd->bits[w] | wr->bits[w] | ex->bits[w];
            for (; any != 0; any &= any - 1) {
                int fd = static_cast<int>(w * kBitsPerWord) + __builtin_ctzl(any);
                if (fd >= nfds) break;
                short events = 0;
                if (vqFdIsSet(fd, rd)) events |= POLLIN;
                if (vqFdIsSet(fd, wr)) events |= POLLOUT;
                if (vqFdIsSet(fd, ex)) events |= POLLPRI;
                fds.push_back({fd, events, 0});
            }
        }
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
    int ms = -1;
    if (timeout != nullptr) {
        int64_t total = static_cast<int64_t>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        ms = total < 0 ? 0 : (total > INT_MAX ? INT_MAX : static_cast<int>(total));
    }
    int rc = poll(fds.data(), static_cast<nfds_t>(fds.size()), ms);
    if (rc < 0) return -1;
    int count = 0;
    for (const struct pollfd &p : fds) {
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
    }
    for (const struct pollfd &p : fds) {
        // The readiness select() reports: hang-up and error count as readable,
        // an error as writable too.
        bool r = (p.events & POLLIN) && (p.revents & (POLLIN | POLLHUP | POLLERR));
        bool w = (p.events & POLLOUT) && (p.revents & (POLLOUT | POLLERR));
        bool x = (p.events & POLLPRI) && (p.revents & POLLPRI);
        if (!r) vqFdClrBit(p.fd, rd);
        if (!w) vqFdClrBit(p.fd, wr);
        if (!x) vqFdClrBit(p.fd, ex);
        count += static_cast<int>(r) + static_cast<int>(w) + static_cast<int>(x);
    }
    return count;
}

int chanSelectLocal(chanFdSets *in, chanFdSets *out, struct timeval *timeout, bool allDescriptors) {
    static const char fname[] = "chanSelect_";
    if (in == nullptr || out == nullptr) {
        errno = EINVAL;
        return -1;
    }
    chanEntry *table = nullptr;
    int count = chanData_(&table) == 0 ? chanIndex : 0;

    vqFdZero(&in->writeSet);
    vqFdZero(&in->exceptSet);
    int maxFd = -1;
    for (int i = 0; i < count; ++i) {
        chanEntry &e = table[i];
        if (e.state == CH_INACTIVE || e.socket < 0) continue;
        if (e.state == CH_FREE) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 5001, "%s: channel %d has socket %d but in %s state!"),
                      fname, i, e.socket, "CH_FREE");
            continue;
        }
        if (!passesDgramTest(e)) continue;
        if (logOn(LC_COMM))
            vq_syslog(LOG_DEBUG3, "chanSelect_: Considering channel %d handle %d state %d type %d", i, e.socket,
                      e.state, e.type);
        // A descriptor beyond the sets cannot be watched here.
        if (!passesStreamTest(e) || !fdInRange(e.socket)) continue;
        if (e.state == CH_CONNECTING) {
            vqFdSetBit(e.socket, &in->writeSet);
        } else {
            if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG3, "chanSelect_: Adding channel %d handle %d ", i, e.socket);
            vqFdSetBit(e.socket, &in->readSet);
            vqFdSetBit(e.socket, &in->exceptSet);
            if (!queueEmpty(e.send)) vqFdSetBit(e.socket, &in->writeSet);
        }
        if (e.socket > maxFd) maxFd = e.socket;
    }

    int nfds = allDescriptors ? VQ_FDSET_BITS : maxFd + 1;
    int cc = waitOnSets(nfds, &in->readSet, &in->writeSet, &in->exceptSet, timeout);
    if (cc <= 0) return cc;

    vqFdZero(&out->readSet);
    vqFdZero(&out->writeSet);
    vqFdZero(&out->exceptSet);
    for (int i = 0; i < count; ++i) {
        chanEntry &e = table[i];
        int s = e.socket;
        if (s < 0 || e.state == CH_INACTIVE || !fdInRange(s)) continue;
        if (vqFdIsSet(s, &in->exceptSet)) {
            vqFdSetBit(i, &out->exceptSet);
            continue;
        }
        if (!isQueued(e) && e.state != CH_CONNECTING) {
            if (vqFdIsSet(s, &in->readSet)) vqFdSetBit(i, &out->readSet);
            if (vqFdIsSet(s, &in->writeSet)) vqFdSetBit(i, &out->writeSet);
            continue;
        }
        if (e.state == CH_CONNECTING) {
            if (vqFdIsSet(s, &in->writeSet)) {
                completeConnect(e);
                vqFdSetBit(i, &out->writeSet);
            }
        } else {
            if (vqFdIsSet(s, &in->readSet)) {
                StepResult r = readStep(e);
                if (r == STEP_READABLE) vqFdSetBit(i, &out->readSet);
                if (r == STEP_EXCEPT) vqFdSetBit(i, &out->exceptSet);
                if (r == STEP_NONE) --cc;
            }
            if (!queueEmpty(e.send) && vqFdIsSet(s, &in->writeSet)) {
                if (writeStep(e) == STEP_EXCEPT) vqFdSetBit(i, &out->exceptSet);
            }
            vqFdSetBit(i, &out->writeSet);
        }
        vqFdClrBit(s, &in->readSet);
        vqFdClrBit(s, &in->writeSet);
        vqFdClrBit(s, &in->exceptSet);
    }
    return cc;
}

// Makes the poll work arrays for the table's current size.
bool pollWorkReady(int size) {
    if (pw.pool != nullptr && pw.size == size) return true;
    auto *pool = static_cast<struct pollfd *>(realloc(pw.pool, static_cast<size_t>(size) * sizeof(struct pollfd)));
    if (pool == nullptr) return false;
    pw.pool = pool;
    auto *map = static_cast<int *>(realloc(pw.pool2chanMap, static_cast<size_t>(size) * sizeof(int)));
    if (map == nullptr) return false;
    pw.pool2chanMap = map;
    pw.size = size;
    return true;
}

int pollLocal(struct pollfd *fds, int nfds, chanEntry **tableOut, struct timeval *timeout, int *nready,
              int *readyList) {
    static const char fname[] = "chanPoll2_()";
    chanEntry *table = nullptr;
    if (chanData_(&table) < 0) {
        vqerrno = VQE_INTERNAL;
        return -1;
    }
    const int cap = getChanMaxSize_();
    if (!pollWorkReady(cap)) {
        vqerrno = VQE_NOMEM2;
        return -1;
    }
    // Only the first n entries go to poll(); each is filled whole below.
    int n = 0;
    for (int i = 0; fds != nullptr && i < nfds; ++i) {
        if (fds[i].fd < 0) continue;
        if (n == cap) {
            vqerrno = VQE_INTERNAL;
            errno = EINVAL;
            return -1;
        }
        pw.pool[n].fd = fds[i].fd;
        pw.pool[n].events = fds[i].events;
        pw.pool[n].revents = 0;
        pw.pool2chanMap[n++] = -1 - i;
    }
    for (int i = 0; i < chanIndex; ++i) table[i].events = 0;
    for (int i = 0; i < chanIndex; ++i) {
        chanEntry &e = table[i];
        if (!eligible(e)) continue;
        if (n == cap) {
            vqerrno = VQE_INTERNAL;
            errno = EINVAL;
            return -1;
        }
        pw.pool[n].fd = e.socket;
        pw.pool[n].revents = 0;
        if (e.state == CH_CONNECTING) {
            pw.pool[n].events = POLLOUT;
        } else {
            pw.pool[n].events = POLLIN;
            if (!queueEmpty(e.send)) pw.pool[n].events |= POLLOUT;
        }
        pw.pool2chanMap[n++] = i;
    }
    if (tableOut != nullptr) *tableOut = table;
    if (nready != nullptr) *nready = 0;
    if (n == 0) return 0;

    int ms = -1;
    if (timeout != nullptr) {
        long sec = timeout->tv_sec < 0 ? 0 : timeout->tv_sec;
        ms = sec > INT_MAX / 1000 ? INT_MAX : static_cast<int>(sec) * 1000;
    }
    int cc = poll(pw.pool, static_cast<nfds_t>(n), ms);
    if (cc <= 0) return cc;

    int ready = 0;
    auto append = [&](int id) {
        if (readyList != nullptr && ready < cap) readyList[ready] = id;
        ++ready;
    };
    for (int z = 0; z < n; ++z) {
        int m = pw.pool2chanMap[z];
        short rev = pw.pool[z].revents;
        if (m < 0) {
            fds[-1 - m].revents = rev;
            continue;
        }
        chanEntry &e = table[m];
        if (e.socket < 0) continue;
        // A hang-up, an error or a descriptor that is no longer open ends the
        // channel's conversation; reporting it keeps the caller from polling
        // the same condition for ever.
        if (rev & (POLLHUP | POLLERR | POLLNVAL)) {
            e.events = CHEV_EXCEPT;
            append(m);
            continue;
        }
        if (rev != 0 && logOn(LC_COMM))
            vq_syslog(LOG_DEBUG, "%s: max %d nready %d chan %d z %d revents %d", fname, cap, cc, m, z, rev);
        if (!isQueued(e) && e.state != CH_CONNECTING) {
            if (rev & POLLIN) {
                e.events |= CHEV_READ;
                append(m);
            }
            if (rev & POLLOUT) e.events |= CHEV_WRITE;
        } else if (e.state == CH_CONNECTING) {
            if (rev & POLLOUT) completeConnect(e);
            e.events |= CHEV_WRITE;
        } else {
            bool appended = false;
            if (rev & POLLIN) {
                StepResult r = readStep(e);
                if (r == STEP_READABLE) e.events |= CHEV_READ;
                if (r == STEP_EXCEPT) e.events = CHEV_EXCEPT;
                if (e.events & (CHEV_READ | CHEV_EXCEPT)) {
                    append(m);
                    appended = true;
                } else {
                    --cc;
                }
            }
            if ((rev & POLLOUT) && !queueEmpty(e.send) && writeStep(e) == STEP_EXCEPT) {
                e.events = CHEV_EXCEPT;
                if (!appended) append(m);
            }
            e.events |= CHEV_WRITE;
        }
    }
    if (nready != nullptr) *nready = ready;
    return cc;
}

// The transfers of chanRpc_: bound by the exchange's deadline when it has
// one, else the blocking fixed-length calls.
int rpcWrite(int fd, char *buf, int len, int64_t deadline) {
    return deadline > 0 ? b_write_fix_until(fd, buf, len, deadline) : b_write_fix(fd, buf, len);
}

int rpcRead(int fd, char *buf, int len) {
    return rpcWait.deadlineMs > 0 ? b_read_fix_by(fd, buf, len, &rpcWait) : b_read_fix(fd, buf, len);
}

// The read routine handed to readDecodeHdr_: the channel's socket under the
// exchange's deadline.
int rpcReadChan(int chfd, char *buf, int len) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    return rpcRead(e->socket, buf, len);
}

// Sends the request and its extra block. 0, or -1 with vqerrno 12 (time-out)
// or 7.
int rpcSend(int chfd, chanBuf *request, int timeoutMs) {
    static const char fname[] = "chanRpc_()";
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    const int64_t deadline = timeoutMs > 0 ? sockio_nowMs_() + timeoutMs : 0;
    auto sent = [&](char *data, int len) {
        if (rpcWrite(e->socket, data, len, deadline) == len) return true;
        if (errno == ETIMEDOUT) vqerrno = VQE_TIMEOUT;
        return false;
    };
    if (logOn(LC_COMM | LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: sending %d bytes", fname, request->len);
    if (!sent(request->data, request->len)) return -1;
    // A node made by newBuf points at itself: that is no extra block.
    chanBuf *extra = request->next;
    if (extra != nullptr && extra != request) {
        if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG1, "%s: sending %d extra bytes", fname, extra->len);
        uint32_t n = static_cast<uint32_t>(extra->len);
        char word[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                        static_cast<char>(n)};
        if (!sent(word, 4) || !sent(extra->data, extra->len)) return -1;
    }
    return 0;
}

// Clears the exchange's deadline when chanRpc_ returns.
struct RpcDeadline {
    explicit RpcDeadline(int64_t at) { rpcWait = deadlineWaitFor_(at); }
    ~RpcDeadline() { rpcWait = DeadlineWait(); }
    RpcDeadline(const RpcDeadline &) = delete;
    RpcDeadline &operator=(const RpcDeadline &) = delete;
};

}  // namespace

// ---- Descriptor sets ----

void vqFdZero(vqFdSet *set) {
    if (set != nullptr) memset(set, 0, sizeof(*set));
}

void vqFdSetBit(int n, vqFdSet *set) {
    if (set == nullptr || !fdInRange(n)) return;
    set->bits[n / kBitsPerWord] |= 1UL << (n % kBitsPerWord);
}

void vqFdClrBit(int n, vqFdSet *set) {
    if (set == nullptr || !fdInRange(n)) return;
    set->bits[n / kBitsPerWord] &= ~(1UL << (n % kBitsPerWord));
}

int vqFdIsSet(int n, const vqFdSet *set) {
    if (set == nullptr || !fdInRange(n)) return 0;
    return (set->bits[n / kBitsPerWord] >> (n % kBitsPerWord)) & 1UL ? 1 : 0;
}

// ---- Buffers and queues ----

int chanAllocBuf_(chanBuf **buf, int dataSize) {
    if (buf == nullptr) return -1;
    *buf = nullptr;
    if (dataSize < 0) return -1;
    chanBuf *b = newBuf();
    if (b == nullptr) return -1;
    b->data = static_cast<char *>(calloc(dataSize > 0 ? static_cast<size_t>(dataSize) : 1, 1));
    if (b->data == nullptr) {
        free(b);
        return -1;
    }
    *buf = b;
    return 0;
}

int chanFreeBuf_(chanBuf *buf) {
    if (buf == nullptr || buf->stashed) return 0;
    free(buf->data);
    free(buf);
    return 0;
}

int chanFreeStashedBuf_(chanBuf *buf) {
    if (buf == nullptr) return -1;
    buf->stashed = 0;
    return chanFreeBuf_(buf);
}

void enqueueTail_(chanBuf *node, chanBuf *queue) {
    if (node == nullptr || queue == nullptr) return;
    node->next = queue;
    node->prev = queue->prev;
    queue->prev->next = node;
    queue->prev = node;
}

void dequeue_(chanBuf *node) {
    if (node == nullptr) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

int chanQueueOk_(int chfd) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        cherrno = CHE_BADID;
        return -1;
    }
    if (e->socket < 0 || e->state == CH_CONNECTING || !isQueued(*e)) {
        cherrno = CHE_NOSOCK;
        return -1;
    }
    return 0;
}

int chanEnqueue_(int chfd, chanBuf *buf) {
    if (chanQueueOk_(chfd) < 0 || buf == nullptr) return -1;
    enqueueTail_(buf, entryOf(chfd)->send);
    return 0;
}

int chanEnqueue2_(int chfd, chanBuf *buf) {
    if (chanQueueOk_(chfd) < 0 || buf == nullptr) return -1;
    chanBuf *q = entryOf(chfd)->send;
    if (queueEmpty(q)) {
        enqueueTail_(buf, q);
        return 0;
    }
    chanBuf *last = q->prev;
    if (buf->len < 0 || last->len > INT_MAX - buf->len) {
        cherrno = CHE_JOIN;
        return -1;
    }
    size_t total = static_cast<size_t>(last->len) + static_cast<size_t>(buf->len);
    auto *grown = static_cast<char *>(realloc(last->data, total > 0 ? total : 1));
    if (grown == nullptr) {
        cherrno = CHE_JOIN;
        return -1;
    }
    last->data = grown;
    if (buf->len > 0) memcpy(last->data + last->len, buf->data, static_cast<size_t>(buf->len));
    last->len += buf->len;
    free(buf->data);
    free(buf);
    return 0;
}

int chanDequeue_(int chfd, chanBuf **buf) {
    if (buf == nullptr || chanQueueOk_(chfd) < 0) return -1;
    chanBuf *q = entryOf(chfd)->recv;
    if (queueEmpty(q)) {
        cherrno = CHE_EMPTY;
        return -1;
    }
    chanBuf *head = q->next;
    dequeue_(head);
    *buf = head;
    return 0;
}

int chanSetMode_(int chfd, int mode) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr || e->state == CH_FREE || e->socket < 0) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    if (mode & CHMODE_QUEUED) {
        if (io_nonblock_(e->socket) < 0) {
            vqerrno = VQE_SOCK;
            return -1;
        }
        if (e->send == nullptr) e->send = newBuf();
        if (e->recv == nullptr) e->recv = newBuf();
        if (!isQueued(*e)) {
            vqerrno = VQE_NOMEM;
            return -1;
        }
    }
    if (mode & CHMODE_BLOCKING) {
        if (io_block_(e->socket) < 0) {
            vqerrno = VQE_SOCK;
            return -1;
        }
    }
    return 0;
}

// ---- Readiness ----

int chanSelect_(chanFdSets *in, chanFdSets *out, struct timeval *timeout) {
    return chanSelectLocal(in, out, timeout, true);
}

int chanSelect2_(chanFdSets *in, chanFdSets *out, struct timeval *timeout) {
    return chanSelectLocal(in, out, timeout, false);
}

int chanPoll2_(struct pollfd *fds, int nfds, chanEntry **table, struct timeval *timeout, int *nready,
               int *readyList) {
    return pollLocal(fds, nfds, table, timeout, nready, readyList);
}

int chanPoll_(struct pollfd *fds, int nfds, chanEntry **table, struct timeval *timeout) {
    int size = getChanMaxSize_();
    if (pw.readyList == nullptr || pw.readySize != size) {
        auto *list = static_cast<int *>(realloc(pw.readyList, static_cast<size_t>(size > 0 ? size : 1) * sizeof(int)));
        if (list == nullptr) {
            vqerrno = VQE_NOMEM2;
            return -1;
        }
        pw.readyList = list;
        pw.readySize = size;
    }
    int nready = 0;
    return pollLocal(fds, nfds, table, timeout, &nready, pw.readyList);
}

void chanFreePollWork_(void) {
    free(pw.pool);
    free(pw.pool2chanMap);
    free(pw.readyList);
    pw = PollWork{};
}

void setUseEPoll(int) {}

void closeEPollSocket(void) {}

// ---- Blocking transfers ----

int chanRead_(int chfd, char *buf, int len) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    return b_read_fix(e->socket, buf, len);
}

int chanWrite_(int chfd, char *buf, int len) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    return b_write_fix(e->socket, buf, len);
}

int chanReadNonBlock_(int chfd, char *buf, int len, int timeoutSec) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    if (io_nonblock_(e->socket) < 0) {
        vqerrno = VQE_FILE;
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "chanReadNonBlock_", "io_nonblock_");
        return -1;
    }
    return nb_read_timeout(e->socket, buf, len, timeoutSec);
}

int chanFlush_(int chfd) {
    chanEntry *e = entryOf(chfd);
    if (e == nullptr || e->send == nullptr) return -1;
    chanBuf *q = e->send;
    while (!queueEmpty(q)) {
        chanBuf *b = q->next;
        int left = b->len - b->pos;
        if (left > 0 && chanWrite_(chfd, b->data + b->pos, left) != left) return -1;
        dequeue_(b);
        free(b->data);
        free(b);
    }
    return 0;
}

int chanRpc_(int chfd, chanBuf *request, chanBuf *reply, RUKHeader *replyHdr, int timeoutMs) {
    static const char fname[] = "chanRpc_()";
    if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG1, "%s: Entering ... chfd=%d", fname, chfd);

    if (request != nullptr && rpcSend(chfd, request, timeoutMs) < 0) return -1;
    if (reply == nullptr) return 0;

    if (logOn(LC_COMM | LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: waiting for reply timeout=%d ms", fname, timeoutMs);
    chanEntry *e = entryOf(chfd);
    if (e == nullptr || replyHdr == nullptr) {
        vqerrno = VQE_BADCHAN;
        return -1;
    }
    // One deadline, set as the wait begins, covers the whole reply: a peer
    // that stalls part-way fails as one that never answered.
    RpcDeadline exchange(timeoutMs > 0 ? sockio_nowMs_() + timeoutMs : 0);
    struct timeval tv;
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    int rc = rd_select_(e->socket, timeoutMs > 0 ? &tv : nullptr);
    if (rc < 0) {
        vqerrno = VQE_SELECT;
        return -1;
    }
    if (rc == 0) {
        vqerrno = VQE_TIMEOUT;
        return -1;
    }

    if (logOn(LC_COMM | LC_PERFM)) vq_syslog(LOG_DEBUG2, "%s: reading reply header", fname);
    char hbuf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof(hbuf), XDR_DECODE);
    errno = 0;
    rc = readDecodeHdr_(chfd, hbuf, rpcReadChan, &xdrs, replyHdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        if (errno == ETIMEDOUT) vqerrno = VQE_TIMEOUT;
        return -1;
    }

    uint32_t length = replyHdr->length;
    if (length > kRpcLogSize && logOn(LC_COMM | LC_PERFM))
        vq_syslog(LOG_DEBUG, "%s: reading reply size=%d", fname, static_cast<int>(length));
    if (length > VQD_MAX_BODY_LEN) {
        vqerrno = VQE_PROTOCOL;
        return -1;
    }
    reply->len = static_cast<int>(length);
    reply->data = nullptr;
    if (length != 0) {
        reply->data = static_cast<char *>(malloc(length));
        if (reply->data == nullptr) {
            vqerrno = VQE_NOMEM;
            return -1;
        }
        int got = rpcRead(e->socket, reply->data, reply->len);
        if (got != reply->len) {
            const bool late = errno == ETIMEDOUT;
            free(reply->data);
            reply->data = nullptr;
            if (logOn(LC_COMM | LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: read only %d bytes", fname, got);
            vqerrno = late ? VQE_TIMEOUT : VQE_MSG;
            return -1;
        }
    }
    if (logOn(LC_COMM | LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: Leaving...repy_size=%d", fname, reply->len);
    return 0;
}
