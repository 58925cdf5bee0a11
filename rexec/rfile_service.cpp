#include "rexec/rfile_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/conf/env_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"
#include "rexec/jex_conn.h"
#include "rexec/jex_framing.h"
#include "rexec/portable_errno.h"
#include "rexec/reply_deadline.h"
#include "rexec/remote_task.h"
#include "rexec/rfile_records.h"
#include "rexec/task_table.h"

namespace {

constexpr int kTableStep = 20;
constexpr int kOpenBuf = 4136;
constexpr int kPathBuf = 4120;
constexpr int kSeekBuf = 36;
constexpr int kRdWrBuf = 32;
constexpr int kFdBuf = 28;
constexpr int kReplyBuf = 24;
constexpr int kBodyReplyBuf = 8192;
constexpr int kPathMax = 4096;
constexpr int kHostArea = 1025;

struct FdEntry {
    rfConn *conn = nullptr;
    int fd = -1;
};

struct RfState {
    rfConn *list = nullptr;
    int rfMaxConn = 5;
    int rfConnCount = 0;
    int rfTaskOptions = 0;
    std::vector<FdEntry> table;  // empty until first needed
    bool tableMade = false;
    char mntHost[256] = {};
    char unlinkName[257] = {};
};
RfState gRf;

bool_t statCodec(XDR *xdrs, void *st, VQDHeader *) { return xdr_stat(xdrs, static_cast<struct stat *>(st)); }
bool_t nameCodec(XDR *xdrs, void *name, VQDHeader *hdr) {
    return xdr_stringLen2(xdrs, static_cast<stringLen *>(name), hdr);
}

// The server's failure: errno from its portable number, vqerrno 69.
int serverFailed(int opCode) {
    errno = errnoDecode_(-opCode);
    vqerrno = 69;
    return -1;
}

// The entry of a descriptor in use; null with vqerrno 3.
FdEntry *entryOf(int fd) {
    if (fd < 0 || fd >= static_cast<int>(gRf.table.size()) || gRf.table[fd].conn == nullptr) {
        vqerrno = 3;
        return nullptr;
    }
    return &gRf.table[fd];
}

// The entry of a descriptor for a transfer of `count` bytes; null with
// vqerrno 3.
FdEntry *ioEntryOf(int fd, int count) {
    FdEntry *e = entryOf(fd);
    if (e != nullptr && count < 0) {
        vqerrno = 3;
        return nullptr;
    }
    return e;
}

// Ends the connection on `sock` after a reply that did not come in time:
// requests carry no sequence number, so the late answer would otherwise be
// read as the answer to the next request. The next call starts a new file
// server. vqerrno 12.
void endLateConn(int sock) {
    for (rfConn *c = gRf.list; c != nullptr; c = c->next) {
        if (c->sock == sock) {
            rfCloseConn_(c->host);
            break;
        }
    }
    vqerrno = 12;
}

// Reads a reply header (and body, when `body` is given) within the reply's
// limit (a limit in force already stays): -1 with vqerrno 12 when the file
// server stalled (the connection ends), else vqRecvMsg_'s.
int receive(int sock, char *buf, int size, VQDHeader *hdr, void *body = nullptr,
            vqdBodyCodec bodyCodec = nullptr) {
    JexReplyDeadline deadline(jexReplyWait_());
    if (vqRecvMsg_(sock, buf, size, hdr, body, bodyCodec, jexReadFix_) >= 0) return 0;
    if (deadline.expired()) endLateConn(sock);
    return -1;
}

// Writes a request, and `count` bytes of data behind it when `data` is
// given, within the reply limit (a limit in force already stays): -1 with
// vqerrno 12 when the file server did not take it in time (the connection
// ends), else vqSendMsg_'s error or 2 for data cut short.
int request(int sock, int code, void *rec, vqdBodyCodec codec, char *buf, int size,
            const char *data = nullptr, int count = 0) {
    JexReplyDeadline deadline(jexReplyWait_());
    bool sent = vqSendMsg_(sock, code, 0, rec, buf, size, codec, jexWriteFix_, nullptr) == 0;
    if (sent && count > 0 && jexWriteFix_(sock, const_cast<char *>(data), count) != count) {
        sent = false;
        vqerrno = 2;
    }
    if (sent) return 0;
    if (deadline.expired()) endLateConn(sock);
    return -1;
}

// One request and its reply header (and body, when `body` is given).
int exchange(int sock, int code, void *rec, vqdBodyCodec codec, int sendSize, VQDHeader *hdr,
             void *body = nullptr, vqdBodyCodec bodyCodec = nullptr) {
    std::vector<char> buf(static_cast<size_t>(sendSize > kBodyReplyBuf ? sendSize : kBodyReplyBuf));
    if (request(sock, code, rec, codec, buf.data(), sendSize) < 0) return -1;
    return receive(sock, buf.data(), body != nullptr ? kBodyReplyBuf : kReplyBuf, hdr, body, bodyCodec);
}

bool makeTable() {
    if (gRf.tableMade) return true;
    gRf.table.assign(kTableStep, FdEntry());
    gRf.tableMade = true;
    return true;
}

int connectTimeout() {
    const char *v = genParams_[GP_VQD_JEX_TIMEOUT].paramValue;
    return v != nullptr && *v != '\0' ? atoi(v) : 120;
}

int byPath(const char *host, const char *path, int code, VQDHeader *hdr, void *body, vqdBodyCodec codec) {
    rfConn *conn = rfConnect_(host);
    if (conn == nullptr) return -1;
    if (path == nullptr || strlen(path) > kPathMax) {
        vqerrno = 3;
        return -1;
    }
    stringLen name = {const_cast<char *>(path), kPathMax};
    if (exchange(conn->sock, code, &name, nameCodec, kPathBuf, hdr, body, codec) < 0) return -1;
    return hdr->opCode < 0 ? serverFailed(hdr->opCode) : 0;
}

}  // namespace

rfConn *rfConnNew_(void) {
    rfConn *conn = static_cast<rfConn *>(calloc(1, sizeof(rfConn)));
    if (conn == nullptr) return nullptr;
    conn->next = gRf.list;
    gRf.list = conn;
    gRf.rfConnCount++;
    return conn;
}

rfConn *rfConnFind_(const char *officialHost) {
    for (rfConn *c = gRf.list; c != nullptr; c = c->next)
        if (equalHost_(c->host, officialHost)) return c;
    return nullptr;
}

int vq_conntaskport(int rtid) {
    int timeout = connectTimeout();
    tidEnt *ent = tid_find(rtid);
    if (ent == nullptr) return -1;
    struct sockaddr_storage addr;
    socklen_t len = sizeof(addr);
    if (getpeername(ent->sock, reinterpret_cast<struct sockaddr *>(&addr), &len) < 0) {
        vqerrno = 7;
        return -1;
    }
    int sock = CreateSock_(addr.ss_family, SOCK_STREAM);
    if (sock < 0) return -1;
    sockaddr_setport(reinterpret_cast<struct sockaddr *>(&addr), ent->taskPort);
    if (b_connect_(sock, reinterpret_cast<struct sockaddr *>(&addr), len, timeout) < 0) {
        close(sock);
        vqerrno = 70;
        return -1;
    }
    return sock;
}

rfConn *rfConnect_(const char *host) {
    if (vqJexInit_() < 0) return nullptr;
    makeTable();
    char official[kHostArea];
    if (host == nullptr || ns_getHostNameByName_(host, official, sizeof(official)) == nullptr) {
        vqerrno = 46;
        return nullptr;
    }
    rfConn *found = rfConnFind_(official);
    if (found != nullptr) {
        found->lastUse = time(nullptr);
        return found;
    }
    char cmd[] = RF_SERVER_CMD;
    char *argv[] = {cmd, nullptr};
    int rtid = vq_rtask(host, argv, gRf.rfTaskOptions | 0x04);
    if (rtid < 0) return nullptr;
    int sock = vq_conntaskport(rtid);
    if (sock < 0) return nullptr;
    char *name = putstr_(official);
    if (name == nullptr) {
        close(sock);
        vqerrno = 23;
        return nullptr;
    }
    if (gRf.rfConnCount >= gRf.rfMaxConn && gRf.list != nullptr) {
        rfConn *chosen = nullptr;
        for (rfConn *c = gRf.list->next; c != nullptr; c = c->next)
            if (c->nOpen == 0 && (chosen == nullptr || c->lastUse < chosen->lastUse)) chosen = c;
        if (chosen != nullptr && rfCloseConn_(chosen->host) < 0) {
            close(sock);
            free(name);
            return nullptr;
        }
    }
    rfConn *conn = rfConnNew_();
    if (conn == nullptr) {
        free(name);
        close(sock);
        vqerrno = 23;
        return nullptr;
    }
    conn->sock = sock;
    conn->lastUse = time(nullptr);
    conn->host = name;
    conn->nOpen = 0;
    return conn;
}

int rfCloseConn_(const char *host) {
    char official[kHostArea];
    if (host == nullptr || ns_getHostNameByName_(host, official, sizeof(official)) == nullptr) {
        vqerrno = 46;
        return -1;
    }
    rfConn **pp = &gRf.list;
    while (*pp != nullptr && !equalHost_((*pp)->host, official)) pp = &(*pp)->next;
    if (*pp == nullptr) {
        vqerrno = 46;
        return -1;
    }
    rfConn *conn = *pp;
    *pp = conn->next;
    char buf[kReplyBuf];
    vqSendMsg_(conn->sock, 9, 0, nullptr, buf, sizeof(buf), nullptr, jexWriteFix_, nullptr);
    close(conn->sock);
    for (FdEntry &e : gRf.table)
        if (e.conn == conn) e = FdEntry();
    free(conn->host);
    free(conn);
    gRf.rfConnCount--;
    return 0;
}

int vq_ropen(const char *host, const char *path, int flags, int mode) {
    rfConn *conn = rfConnect_(host);
    if (conn == nullptr) return -1;
    if (path == nullptr) {
        vqerrno = 3;
        return -1;
    }
    size_t slot = 0;
    while (slot < gRf.table.size() && gRf.table[slot].conn != nullptr) slot++;
    if (slot == gRf.table.size()) gRf.table.resize(gRf.table.size() + kTableStep);
    ropenReq req = {const_cast<char *>(path), flags, mode, 0};
    VQDHeader hdr;
    if (exchange(conn->sock, 0, &req, xdrElemCodecOf<xdr_ropenReq>, kOpenBuf, &hdr) < 0) return -1;
    if (hdr.opCode < 0) return serverFailed(hdr.opCode);
    gRf.table[slot].conn = conn;
    gRf.table[slot].fd = hdr.opCode;
    conn->nOpen++;
    return static_cast<int>(slot);
}

int vq_rclose(int fd) {
    FdEntry *e = entryOf(fd);
    if (e == nullptr) return -1;
    rfConn *conn = e->conn;
    int32_t serverFd = e->fd;
    VQDHeader hdr;
    if (exchange(conn->sock, 3, &serverFd, xdrElemCodecOf<xdr_rfFd>, kFdBuf, &hdr) < 0) return -1;
    *e = FdEntry();
    conn->nOpen--;
    if (conn->nOpen == 0 && gRf.rfConnCount > gRf.rfMaxConn) rfCloseConn_(conn->host);
    return hdr.opCode < 0 ? serverFailed(hdr.opCode) : 0;
}

int vq_rread(int fd, char *buf, int count) {
    FdEntry *e = ioEntryOf(fd, count);
    if (e == nullptr) return -1;
    rrdwrReq req = {e->fd, count};
    VQDHeader hdr;
    int sock = e->conn->sock;
    // The header and the data behind it are one reply under one limit.
    JexReplyDeadline deadline(jexReplyWait_());
    if (exchange(sock, 1, &req, xdrElemCodecOf<xdr_rrdwrReq>, kRdWrBuf, &hdr) < 0) return -1;
    if (hdr.opCode < 0) return serverFailed(hdr.opCode);
    if (hdr.length > static_cast<uint32_t>(count)) {
        // More than was asked for: dropped, so that the stream stays in step.
        vqDrainBody_(sock, hdr.length, jexReadFix_);
        vqerrno = 2;
        return -1;
    }
    int n = static_cast<int>(hdr.length);
    if (n > 0 && jexReadFix_(sock, buf, n) != n) {
        if (deadline.expired())
            endLateConn(sock);
        else
            vqerrno = 2;
        return -1;
    }
    return n;
}

int vq_rwrite(int fd, const char *buf, int count) {
    FdEntry *e = ioEntryOf(fd, count);
    if (e == nullptr) return -1;
    rrdwrReq req = {e->fd, count};
    int sock = e->conn->sock;
    char sbuf[kRdWrBuf];
    // The request and the data behind it are one request under one limit.
    if (request(sock, 2, &req, xdrElemCodecOf<xdr_rrdwrReq>, sbuf, sizeof(sbuf), buf, count) < 0) return -1;
    VQDHeader hdr;
    char rbuf[kReplyBuf];
    if (receive(sock, rbuf, sizeof(rbuf), &hdr) < 0) return -1;
    if (hdr.opCode < 0) return serverFailed(hdr.opCode);
    return static_cast<int>(hdr.length);
}

off_t vq_rlseek(int fd, off_t offset, int whence) {
    FdEntry *e = entryOf(fd);
    if (e == nullptr) return -1;
    if (offset < INT32_MIN || offset > INT32_MAX) {
        errno = EOVERFLOW;
        vqerrno = 69;
        return -1;
    }
    rlseekReq req = {e->fd, whence, static_cast<int32_t>(offset)};
    VQDHeader hdr;
    if (exchange(e->conn->sock, 6, &req, xdrElemCodecOf<xdr_rlseekReq>, kSeekBuf, &hdr) < 0) return -1;
    if (hdr.opCode < 0) return serverFailed(hdr.opCode);
    return static_cast<off_t>(hdr.length);
}

int vq_rfstat(int fd, struct stat *st) {
    FdEntry *e = entryOf(fd);
    if (e == nullptr) return -1;
    int32_t serverFd = e->fd;
    VQDHeader hdr;
    if (exchange(e->conn->sock, 7, &serverFd, xdrElemCodecOf<xdr_rfFd>, kFdBuf, &hdr, st, statCodec) < 0)
        return -1;
    return hdr.opCode < 0 ? serverFailed(hdr.opCode) : 0;
}

int vq_rstat(const char *host, const char *path, struct stat *st) {
    VQDHeader hdr;
    return byPath(host, path, 4, &hdr, st, statCodec);
}

int vq_runlink(const char *host, const char *path) {
    VQDHeader hdr;
    stringLen name = {gRf.unlinkName, 256};
    return byPath(host, path, 8, &hdr, &name, nameCodec);
}

char *vq_rgetmnthost(const char *host, const char *path) {
    VQDHeader hdr;
    stringLen name = {gRf.mntHost, static_cast<int>(sizeof(gRf.mntHost)) - 1};
    gRf.mntHost[0] = '\0';
    if (byPath(host, path, 5, &hdr, &name, nameCodec) < 0) return nullptr;
    return gRf.mntHost;
}

int vq_rfcontrol(int command, int value) {
    if (command == RF_CTL_MAXCONN && value > 0) {
        gRf.rfMaxConn = value;
        return 0;
    }
    if (command == RF_CTL_TASKOPTIONS) {
        gRf.rfTaskOptions = value;
        return 0;
    }
    vqerrno = 3;
    return -1;
}

int vq_rfterminate(const char *host) { return rfCloseConn_(host); }

int rfFdTableSize_(void) { return static_cast<int>(gRf.table.size()); }

void resetRfileService_(void) {
    while (gRf.list != nullptr) {
        rfConn *c = gRf.list;
        gRf.list = c->next;
        close(c->sock);
        free(c->host);
        free(c);
    }
    gRf.rfConnCount = 0;
    gRf.rfMaxConn = 5;
    gRf.rfTaskOptions = 0;
    gRf.table.clear();
    gRf.tableMade = false;
}
