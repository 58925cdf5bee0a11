#include "rexec/task_msg.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "base/wire/socket_io.h"
#include "rexec/jex_conn.h"
#include "rexec/jex_framing.h"
#include "rexec/reply_deadline.h"

int vqReqWait_(vqReq *req, struct timeval *) {
    if (req == nullptr) return -1;
    if (req->completed) return 0;
    const int sock = req->sock;
    // Its connection was closed and forgotten: the number may name another
    // descriptor by now.
    if (sock < 0) {
        vqerrno = 42;
        return -1;
    }
    // The time-out has no effect: until something arrives the wait has no
    // limit. From then on the reply comes whole within the reply limit; one
    // that stalls part way leaves the stream out of step and ends the
    // connection (12).
    if (rd_select_(sock, nullptr) < 0) {
        vqerrno = 71;
        return -1;
    }
    JexReplyDeadline deadline(jexReplyWait_());
    VQDHeader hdr;
    int rc = expectReturnCode_(sock, req->seqno, &hdr) < 0 ? -1 : 0;
    if (rc == 0) {
        if (req->completed) return 0;
        rc = ackAsyncReturnCode_(sock, &hdr);
    }
    if (rc < 0 && deadline.expired()) {
        vqerrno = 12;
        jexDropIfLate_(sock);
    }
    return rc;
}

int vqMsgRcv_(int rtid, char *buf, int bufSize, int) {
    tidEnt *ent = tidFindIgnoreConn_(rtid);
    if (ent == nullptr) return -1;
    for (;;) {
        if (ent->isEOF) {
            vqerrno = 43;
            return -1;
        }
        if (vqMsgRdy_(rtid, nullptr) > 0) {
            vqQueueEntry *qe = vqQueueDequeue_(ent->tMsgQ);
            if (qe == nullptr) {
                vqerrno = 2;
                return -1;
            }
            tMsg *msg = static_cast<tMsg *>(qe->data);
            qe->data = nullptr;
            vqQueueEntryDestroy_(qe, ent->tMsgQ);
            int result;
            if (msg->type == TMSG_CONN_LOST) {
                vqerrno = 42;
                result = -1;
            } else if (msg->type == TMSG_EOF) {
                ent->isEOF = 1;
                result = 0;
            } else if (msg->len > bufSize) {
                vqerrno = 2;
                result = -1;
            } else {
                if (msg->len > 0) memcpy(buf, msg->msg, static_cast<size_t>(msg->len));
                result = msg->len;
            }
            tMsgDestroy_(msg);
            return result;
        }
        if (ent->sock == -1) {
            vqerrno = 42;
            tid_remove(rtid);
            return -1;
        }
        int ready = 0;
        if (vqMsgWait_(1, &rtid, &ready, 0, nullptr, nullptr, nullptr, nullptr) < 0) return -1;
        if (ready <= 0) return -1;
    }
}

namespace {

// Header then raw bytes on the socket; a broken pipe or a time-out closes
// and forgets the connection (*sock and, through _lostconnection_, its tasks
// become -1).
int sendRaw(int *sock, int opCode, int16_t reserved0, uint32_t flags, char *buf, int len) {
    if (len < 0) {
        vqerrno = 3;
        return -1;
    }
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<int16_t>(opCode);
    hdr.refCode = static_cast<uint16_t>(jexNextSN_(*sock));
    hdr.length = static_cast<uint32_t>(len);
    hdr.reserved0 = reserved0;
    hdr.flags = flags;
    char hbuf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, static_cast<u_int>(getVqdHeaderLen()), XDR_ENCODE);
    bool_t ok = xdr_VQDHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vqerrno = 1;
        return -1;
    }
    int hlen = getVqdHeaderLen();
    errno = 0;
    bool sent, late;
    {
        // Header and message are one request, written whole within the reply
        // limit: one the server stops reading ends the connection (12).
        JexReplyDeadline deadline(jexReplyWait_());
        sent = jexWriteFix_(*sock, hbuf, hlen) == hlen && (len == 0 || jexWriteFix_(*sock, buf, len) == len);
        late = !sent && deadline.expired();
    }
    if (!sent) {
        if (errno == EPIPE || late) {
            jexCloseAndForget_(*sock);
            *sock = -1;
            vqerrno = late ? 12 : 42;
        }
        return -1;
    }
    if (ackReturnCode_(*sock) < 0) {
        if (jexDropIfLate_(*sock)) *sock = -1;
        return -1;
    }
    return len;
}

}  // namespace

int vqMsgSnd_(int rtid, char *buf, int len, int) {
    tidEnt *ent = tid_find(rtid);
    if (ent == nullptr) return -1;
    if (ent->sock == -1) {
        vqerrno = 42;
        return -1;
    }
    int sock = ent->sock;
    return sendRaw(&sock, 11, static_cast<int16_t>(rtid), static_cast<uint32_t>(rtid), buf, len);
}

int vqMsgSnd2_(int *sock, int opCode, char *buf, int len, int) {
    if (sock == nullptr || *sock < 0) return -1;
    return sendRaw(sock, opCode, -1, 0xffffffffu, buf, len);
}

int vqMsgWait_(int numTasks, int *tasks, int *readyTasks, int numFds, int *fds, int *readyFds,
               int *readyFdList, struct timeval *timeout) {
    if ((readyTasks == nullptr && readyFds == nullptr) || (tasks == nullptr && fds == nullptr) ||
        (numTasks <= 0 && numFds <= 0))
        return 0;
    if (tasks == nullptr) numTasks = 0;
    if (fds == nullptr) numFds = 0;
    if (readyFdList != nullptr)
        for (int i = 0; i < numFds; i++) readyFdList[i] = -1;
    long openMax = sysconf(_SC_OPEN_MAX);
    if (openMax <= 0) openMax = INT_MAX;
    int timeoutMs = -1;
    if (timeout != nullptr) {
        long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }
    for (;;) {
        if (readyTasks != nullptr) *readyTasks = 0;
        if (readyFds != nullptr) *readyFds = 0;
        std::vector<struct pollfd> pfds;
        for (int i = 0; i < numFds; i++) {
            if (fds[i] < 0 || fds[i] >= openMax) {
                vqerrno = 3;
                return -1;
            }
            pfds.push_back({fds[i], POLLIN, 0});
        }
        int nready = 0;
        for (int i = 0; i < numTasks; i++) {
            if (vqMsgRdy_(tasks[i], nullptr) > 0) {
                nready++;
                continue;
            }
            tidEnt *ent = tid_find(tasks[i]);
            if (ent == nullptr) return -1;
            if (ent->sock < 0 || ent->sock >= openMax) {
                vqerrno = 3;
                return -1;
            }
            pfds.push_back({ent->sock, POLLIN, 0});
        }
        if (nready > 0) {
            if (readyTasks != nullptr) *readyTasks = nready;
            return 0;
        }
        if (pfds.empty()) return 0;
        int rc = poll(pfds.data(), pfds.size(), timeoutMs);
        if (rc < 0) {
            if (errno == EINTR) continue;
            vqerrno = 71;
            return -1;
        }
        auto readable = [&pfds](int fd) {
            for (auto &p : pfds)
                if (p.fd == fd && (p.revents & (POLLIN | POLLHUP | POLLERR))) return true;
            return false;
        };
        auto consume = [&pfds](int fd) {
            for (auto &p : pfds)
                if (p.fd == fd) p.revents = 0;
        };
        if (readyFds != nullptr) {
            int n = 0;
            for (int i = 0; i < numFds; i++) {
                if (readable(fds[i])) {
                    if (readyFdList != nullptr) readyFdList[i] = fds[i];
                    n++;
                } else if (readyFdList != nullptr) {
                    readyFdList[i] = -1;
                }
            }
            *readyFds = n;
        }
        if (rc == 0) {
            if (readyTasks != nullptr) *readyTasks = 0;
            return 0;
        }
        if (readyTasks != nullptr) {
            int count = 0;
            for (int i = 0; i < numTasks; i++) {
                tidEnt *ent = tidFindIgnoreConn_(tasks[i]);
                if (ent == nullptr) return -1;
                int sock = ent->sock;
                if (sock < 0 || !readable(sock)) continue;
                consume(sock);
                char buf[VQD_HEADER_MAXLEN];
                XDR xdrs;
                xdrmem_create(&xdrs, buf, sizeof(buf), XDR_DECODE);
                VQDHeader hdr;
                // A message that has begun to arrive comes whole within the
                // reply limit; one cut short and left counts as a lost
                // connection.
                JexReplyDeadline deadline(jexReplyWait_());
                int r = readDecodeHdr_(sock, buf, jexReadFix_, &xdrs, &hdr);
                xdr_destroy(&xdrs);
                if (r < 0) {
                    int n = 0;
                    int *ids = nullptr;
                    if (tidSameConnection_(sock, &n, &ids) < 0) return -1;
                    for (int k = 0; k < n; k++) enqueueTaskMsg_(-1, ids[k], &hdr);
                    free(ids);
                    count += n;
                    jexCloseAndForget_(sock);
                    continue;
                }
                if (hdr.opCode == 11) {
                    if (enqueueTaskMsg_(sock, hdr.refCode, &hdr) < 0) return -1;
                    count++;
                } else if (ackAsyncReturnCode_(sock, &hdr) < 0) {
                    return -1;
                }
            }
            *readyTasks = count;
        }
        if ((readyTasks != nullptr && *readyTasks > 0) || (readyFds != nullptr && *readyFds > 0)) return 0;
    }
}
