#include "rexec/jex_conn.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/hosts/sock_pool.h"
#include "base/hosts/kio_call.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/auth_user.h"
#include "base/wire/conn_table.h"
#include "base/wire/hook_prog.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/wire/user_identity.h"
#include "rexec/jex_framing.h"
#include "rexec/jex_records.h"
#include "rexec/reply_deadline.h"
#include "rexec/task_table.h"

int requestSN = 0;
vqBitSet *connection_ok_ = nullptr;
vqQueue *requestQ = nullptr;
int vqd_jex_version = -1;

namespace {

// Highest sequence number in use; after it numbering goes on from 10.
constexpr int kMaxSN = 65535;

struct JexState {
    bool inited = false;
    struct sockaddr_storage jex_addr_ = {};
    // Kept credentials of vq_pjm_connect.
    vqdAuth pjmAuth = {};
    bool pjmWantCreds = true;
};
JexState gJex;

const char *param(int pos) {
    const char *v = genParams_[pos].paramValue;
    return v != nullptr && *v != '\0' ? v : nullptr;
}

int jexPort() {
    const char *port = param(GP_VQD_JEX_PORT);
    if (port == nullptr) port = osInvokerEnv_("VQD_JEX_PORT");
    if (port != nullptr && *port != '\0') {
        int value = atoi(port);
        return value > 0 && value < 65536 ? value : -1;
    }
    struct servent *sv = getservbyname("jex", "tcp");
    return sv != nullptr ? ntohs(static_cast<uint16_t>(sv->s_port)) : -1;
}

void releaseAuthData(vqdAuth *auth) {
    if (auth->kind == VQD_AUTH_DATA || auth->kind == VQD_AUTH_IDGATE || auth->kind == VQD_AUTH_TICKET) {
        free(auth->k.authToken.data);
        auth->k.authToken.data = nullptr;
        auth->k.authToken.len = 0;
    }
}

int connectTimeout() {
    const char *v = param(GP_VQD_JEX_TIMEOUT);
    return v != nullptr ? atoi(v) : 120;
}

int connectHost(const char *host, int option, bool pjm) {
    if (vqJexInit_() < 0) return -1;
    int timeout = connectTimeout();
    int out[2];
    if (_isconnected_(host, out)) return out[0];

    struct addrinfo *ai = ns_getAddrinfoByName_(host);
    if (ai == nullptr) {
        vqerrno = 46;
        return -1;
    }
    bool noAuthKey = param(GP_VQD_AUTH) == nullptr;
    if ((pjm || (rootuid_ && noAuthKey)) && ai->ai_family != getMyAddressFamily()) {
        ns_freeaddrinfo(ai);
        return -1;
    }
    char canon[NI_MAXHOST];
    snprintf(canon, sizeof(canon), "%s", ai->ai_canonname != nullptr ? ai->ai_canonname : host);
    int family = ai->ai_family;
    uint16_t port =
        static_cast<uint16_t>(sockaddr_getport(reinterpret_cast<struct sockaddr *>(&gJex.jex_addr_)));
    memcpy(&gJex.jex_addr_, ai->ai_addr, ai->ai_addrlen);
    sockaddr_setport(reinterpret_cast<struct sockaddr *>(&gJex.jex_addr_), port);
    socklen_t addrLen = ai->ai_addrlen;
    ns_freeaddrinfo(ai);

    int sock;
    if (rootuid_ && noAuthKey) {
        if (currentsocket_ > totsockets_ + 19) {
            vqerrno = 40;
            return -1;
        }
        sock = currentsocket_++;
    } else if ((sock = CreateSockIdgate_(family, SOCK_STREAM)) < 0) {
        return -1;
    }

    jexConnect req = {};
    req.options = pjm ? 0 : option;
    vqdAuth localAuth = {};
    vqdAuth *auth = pjm ? &gJex.pjmAuth : &localAuth;
    if (!pjm || gJex.pjmWantCreds) {
        if (pjm) memset(&gJex.pjmAuth, 0, sizeof(gJex.pjmAuth));
        putIdgateClientEnvVar("user");
        putIdgateServerEnvVar("jex");
        putEnv("VQD_IDGATE_AUX_PASS", "yes");
        if (!pjm) setUseDomainName_(1);
        int rc = getAuth_(auth, canon);
        if (!pjm) setUseDomainName_(0);
        if (rc < 0) {
            int err = vqerrno;
            close(sock);
            releaseAuthData(auth);
            vqerrno = err;
            return -1;
        }
        putEnv("RUN_FOR_CON_JEX", "yes");
        runMEsift_(&req.authData, nullptr);
        putEnv("RUN_FOR_CON_JEX", "");
        if (pjm) gJex.pjmWantCreds = false;
    }

    int bufSize = xdr_vqdAuthSize(auth) + (req.authData.len & ~3) + 4 + 84;
    char *buf = static_cast<char *>(malloc(static_cast<size_t>(bufSize)));
    int result = -1;
    if (buf == nullptr) {
        vqerrno = 23;
    } else if (b_connect_(sock, reinterpret_cast<struct sockaddr *>(&gJex.jex_addr_), addrLen, timeout) < 0) {
        vqerrno = 70;
    } else if (callJex_(sock, 1, &req, buf, bufSize, xdrElemCodecOf<xdr_jexConnect>, nullptr, nullptr,
                        auth) == 0) {
        result = sock;
    }
    int err = vqerrno;
    free(buf);
    free(req.authData.data);
    if (result < 0) {
        close(sock);
        releaseAuthData(auth);
        if (pjm) gJex.pjmWantCreds = true;
        vqerrno = err;
        return -1;
    }
    if (!pjm) releaseAuthData(auth);
    connected_(canon, sock, -1, currentSN);
    return sock;
}

// Nothing names a forgotten connection's socket any more: its tasks lose
// their connection, its pending requests fail as lost from then on, and the
// socket leaves the acknowledged set. Once closed, its number goes to the
// next descriptor the process opens, which must never be read or closed in
// the connection's name.
void forgetSocket(int sock) {
    tid_lostconnection(sock);
    if (requestQ != nullptr && requestQ->start != nullptr) {
        for (vqQueueEntry *e = requestQ->start->forw; e != requestQ->start; e = e->forw) {
            vqReq *req = static_cast<vqReq *>(e->data);
            if (req != nullptr && req->sock == sock) req->sock = -1;
        }
    }
    vqRemoveBit(connection_ok_, sock);
}

}  // namespace

int vqJexInit_(void) {
    if (gJex.inited) return 0;
    initenv_(nullptr, nullptr);
    int port = jexPort();
    if (port < 0) {
        vqerrno = 27;
        return -1;
    }
    if (connection_ok_ == nullptr && (connection_ok_ = newVQBitSet(0)) == nullptr) return -1;
    if (requestQ == nullptr && vqQueueInit2_(&requestQ, vqReqCmp_, nullptr) < 0) return -1;
    auto *sin = reinterpret_cast<struct sockaddr_in *>(&gJex.jex_addr_);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(static_cast<uint16_t>(port));
    gJex.inited = true;
    return 0;
}

int vq_connect(const char *host) { return connectHost(host, 0, false); }
int vq_connect_ext(const char *host, int option) { return connectHost(host, option, false); }
int vq_pjm_connect(const char *host) { return connectHost(host, 0, true); }

void jexCloseAndForget_(int sock) {
    char host[CONN_HOSTNAME_AREA];
    if (gethostbysock_(sock, host) == 0) _lostconnection_(host);
    close(sock);
}

int jexFirstUse_(int sock, struct timeval *timeout, int closeOnWaitFailure) {
    if (vqBitIsSet(connection_ok_, sock)) return 0;
    if (vqAddBit(connection_ok_, sock) < 0) return -1;
    // The whole connect reply arrives within the wait (the reply's own limit
    // when the caller gives none): a header cut short and then left stalls
    // no longer than nothing at all.
    int limit = jexReplyWait_();
    if (timeout != nullptr) limit = static_cast<int>(timeout->tv_sec) + (timeout->tv_usec > 0 ? 1 : 0);
    JexReplyDeadline deadline(limit);
    if (timeout != nullptr) {
        int rc = rd_select_(sock, timeout);
        if (rc <= 0) {
            if (closeOnWaitFailure)
                jexCloseAndForget_(sock);
            else
                vqRemoveBit(connection_ok_, sock);
            vqerrno = rc == 0 ? 12 : 71;
            return -1;
        }
    }
    if (ackReturnCode_(sock) < 0) {
        int err = deadline.expired() ? 12 : vqerrno;
        jexCloseAndForget_(sock);
        vqerrno = err;
        return -1;
    }
    return 0;
}

int vqConnWait_(const char *host) {
    int out[2];
    if (!_isconnected_(host, out)) return -1;
    return jexFirstUse_(out[0], nullptr, 1);
}

int jexNextSN_(int sock) {
    if (requestSN >= kMaxSN) {
        currentSN = 10;
        requestSN = 11;
    } else {
        currentSN = requestSN++;
    }
    char host[CONN_HOSTNAME_AREA];
    if (gethostbysock_(sock, host) == 0) _setcurseqno_(host, currentSN);
    return currentSN;
}

int callJex_(int sock, int opCode, void *record, char *buf, int bufSize, vqdBodyCodec encoder, int *listener,
             struct timeval *timeout, vqdAuth *auth) {
    sigset_t newMask, oldMask;
    blockALL_SIGS_(&newMask, &oldMask);
    jexNextSN_(sock);
    int rc;
    {
        // The whole request goes out within the reply limit: a server that
        // stops reading fails the call rather than holding it, with every
        // signal blocked, for as long as it likes.
        JexReplyDeadline deadline(jexReplyWait_());
        rc = vqSendMsg_(sock, opCode, 0, record, buf, bufSize, encoder, jexWriteFix_, auth);
        if (rc < 0 && deadline.expired()) vqerrno = 12;
    }
    if (rc < 0) {
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        return -1;
    }
    if (listener != nullptr) {
        int ready = rd_select_(*listener, timeout);
        if (ready <= 0) {
            sigprocmask(SIG_SETMASK, &oldMask, nullptr);
            vqerrno = ready == 0 ? 12 : 71;
            return -1;
        }
        struct sockaddr_storage from;
        socklen_t len = sizeof(from);
        int s = b_accept_(*listener, reinterpret_cast<struct sockaddr *>(&from), &len);
        if (s < 0) {
            sigprocmask(SIG_SETMASK, &oldMask, nullptr);
            vqerrno = 8;
            return -1;
        }
        close(*listener);
        *listener = s;
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return 0;
}

vqReq *jexQueueRequest_(int sock, int rtid, void *extra, vqReqHandler replyHandler, vqReqCallback appCallback,
                        void *appArg) {
    vqReq *handle = vqReqHandCreate_(rtid, currentSN, sock, extra, replyHandler, appCallback, appArg);
    if (handle == nullptr) return nullptr;
    if (vqQueueDataAppend_(handle, requestQ) < 0) {
        vqReqFree_(handle);
        return nullptr;
    }
    return handle;
}

int jexCallOrDrop_(int sock, int opCode, void *record, char *buf, int bufSize, vqdBodyCodec encoder) {
    if (callJex_(sock, opCode, record, buf, bufSize, encoder, nullptr, nullptr, nullptr) == 0) return 0;
    int err = vqerrno;
    jexCloseAndForget_(sock);
    vqerrno = err;
    return -1;
}

int expectReturnCode_(int sock, int seqno, VQDHeader *hdr) {
    // The awaited header, and whatever comes before it, arrives within the
    // reply limit (a caller's earlier deadline stays): a server that sends
    // part of a header and stops fails the call with 12.
    JexReplyDeadline deadline(jexReplyWait_());
    char buf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof(buf), XDR_DECODE);
    int rc;
    for (;;) {
        if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: calling readDecodeHdr_...", "expectReturnCode_");
        XDR_SETPOS(&xdrs, 0);
        if (readDecodeHdr_(sock, buf, jexReadFix_, &xdrs, hdr) < 0) {
            rc = -1;
            break;
        }
        if (hdr->opCode == 11) {
            if ((rc = enqueueTaskMsg_(sock, hdr->refCode, hdr)) < 0) break;
            continue;
        }
        if (hdr->refCode == seqno) {
            rc = 0;
            break;
        }
        if ((rc = ackAsyncReturnCode_(sock, hdr)) < 0) break;
    }
    xdr_destroy(&xdrs);
    if (rc < 0 && deadline.expired()) vqerrno = 12;
    return rc;
}

bool jexDropIfLate_(int sock) {
    if (vqerrno != 12) return false;
    jexCloseAndForget_(sock);
    vqerrno = 12;
    return true;
}

int ackReturnCode_(int sock) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "ackReturnCode_");
    char host[CONN_HOSTNAME_AREA];
    gethostbysock_(sock, host);
    currentSN = _getcurseqno_(host);
    VQDHeader hdr;
    int rc = expectReturnCode_(sock, currentSN, &hdr);
    if (rc < 0) return rc;
    vqd_jex_version = hdr.version;
    return jexRC2VQErr_(hdr.opCode) == 0 ? 0 : -1;
}

int ackAsyncReturnCode_(int sock, VQDHeader *hdr) {
    // Numbers are process-wide: a reply answers only a request of its
    // number that went out on the socket it came in on.
    const int seqno = hdr->refCode;
    vqQueueEntry *ent = nullptr;
    if (requestQ != nullptr && requestQ->start != nullptr) {
        for (vqQueueEntry *e = requestQ->start->forw; ent == nullptr && e != requestQ->start; e = e->forw) {
            const vqReq *req = static_cast<const vqReq *>(e->data);
            if (req != nullptr && req->seqno == seqno && req->sock == sock) ent = e;
        }
    }
    if (ent == nullptr) {
        vqDrainBody_(sock, hdr->length, jexReadFix_);
        vqerrno = 33;
        return -1;
    }
    vqQueueEntryRemove_(ent);
    vqReq *req = static_cast<vqReq *>(ent->data);
    ent->data = nullptr;
    vqQueueEntryDestroy_(ent, requestQ);
    req->rc = hdr->opCode;
    req->completed = 1;
    if (hdr->length > 0) {
        if (hdr->length > VQD_MAX_BODY_LEN) {
            vqerrno = 2;
            return -1;
        }
        req->replyBuf = static_cast<char *>(malloc(hdr->length));
        if (req->replyBuf == nullptr) {
            vqDrainBody_(sock, hdr->length, jexReadFix_);
            vqerrno = 23;
            return -1;
        }
        int len = static_cast<int>(hdr->length);
        if (jexReadFix_(sock, req->replyBuf, len) != len) {
            free(req->replyBuf);
            req->replyBuf = nullptr;
            vqerrno = 2;
            return -1;
        }
        req->replyLen = len;
    }
    int result = 0;
    if (req->replyHandler != nullptr) {
        result = req->replyHandler(req);
        free(req->replyBuf);
        req->replyBuf = nullptr;
        req->replyLen = 0;
    }
    if (req->appCallback != nullptr) result = req->appCallback(req, req->appArg);
    return result;
}

int jexRC2VQErr_(int rc) {
    static const struct {
        int rc, err;
    } table[] = {{0, 0},    {2, 28},  {3, 29},  {4, 30},  {5, 31},  {6, 33},   {7, 34},   {8, 35},
                 {9, 36},   {10, 37}, {11, 37}, {12, 38}, {13, 39}, {15, 54},  {16, 43},  {17, 44},
                 {18, 52},  {19, 55}, {21, 57}, {23, 88}, {24, 91}, {32, 103}, {33, 104}, {34, 106},
                 {35, 105}, {36, 92}, {37, 87}, {38, 0},  {39, 69}};
    for (const auto &row : table)
        if (row.rc == rc) return vqerrno = row.err;
    return vqerrno = rc + 10000;
}

void _lostconnection_(const char *host) {
    int sock = getConnectionNum_(host);
    if (sock >= 0) forgetSocket(sock);
}

int vq_popen(void) { return 0; }
int vq_pclose(void) { return 0; }

void resetJexConn_(void) {
    releaseAuthData(&gJex.pjmAuth);
    gJex = JexState();
    requestSN = 0;
    currentSN = 0;
    vqd_jex_version = -1;
    freeVQBitSet(connection_ok_);
    connection_ok_ = nullptr;
    if (requestQ != nullptr) vqQueueDestroy_(requestQ);
    requestQ = nullptr;
}
