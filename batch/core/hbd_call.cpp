// Connection to a batch daemon and one request exchange; ports, job-query
// sessions and timing lines. See batch/core/hbd_call.h.

#include "batch/core/hbd_call.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/master_route.h"
#include "batch/core/vqb_init.h"

int vqb_hbd_version = 0;
chanBuf *sndBuf = nullptr;
time_t preConnTime = 0;

namespace {

// Base-library error numbers this module tests.
constexpr int kVqeTimeout = 12;
constexpr int kVqeConnect = 70;
constexpr int kVqeSocket = 7;

// Port the master batch daemon listens on in debug set-ups.
constexpr uint16_t kDebugHbdPort = 40000;

struct HbdCallState {
    uint16_t hbdPort = 0;    // network order; 0 = not known yet
    uint16_t queryPort = 0;
    uint16_t grlPort = 0;
};
HbdCallState g_hc;

bool logOn(int cls) { return (logclass & cls) != 0; }

const char *param(int pos) { return vqbParams[pos].paramValue; }

// Socket address of any family the name service hands out.
union SockAddr {
    struct sockaddr sa;
    struct sockaddr_in in4;
    struct sockaddr_in6 in6;
    struct sockaddr_storage ss;
};

// Copies the first address of the list (bounded by the copy's size).
bool firstAddress(const struct addrinfo *ai, SockAddr *out) {
    memset(out, 0, sizeof(*out));
    if (ai == nullptr || ai->ai_addr == nullptr) return false;
    size_t n = ai->ai_addrlen;
    if (n > sizeof(*out)) n = sizeof(*out);
    memcpy(out, ai->ai_addr, n);
    return true;
}

// A new client channel of the address's family, connected (or, with
// timeout -1, connecting). The channel, -1 when no channel could be made
// (nothing to close), -2 when the connect failed (the channel is closed).
int openConnect(SockAddr *addr, int timeout, int privPort) {
    int chfd = chanClientSocketExt_(addr->sa.sa_family, SOCK_STREAM, 0, privPort ? CHOPT_PRIVPORT : 0);
    if (chfd < 0) return -1;
    int rc;
    if (timeout == -1) {
        preConnTime = time(nullptr);
        rc = chanOpen2Ext_(chfd, &addr->sa, 0);
    } else {
        long ms = static_cast<long>(timeout) * 1000L;
        rc = chanConnectExt_(chfd, &addr->sa, ms > 0x7fffffffL ? 0x7fffffff : static_cast<int>(ms), 0);
    }
    if (rc < 0) {
        int err = errno;
        chanClose_(chfd);
        errno = err;
        return -2;
    }
    return chfd;
}

// The error of a channel that could not be made: a process or system out of
// descriptors is this host's own failure, reported as the system call's
// ("System call failed: Too many open files") so that no caller waits for a
// master to come back; anything else fails in the base library.
int noChannelError(void) {
    const bool noDescriptor = vqerrno == kVqeSocket && (errno == EMFILE || errno == ENFILE);
    return noDescriptor ? VQBE_SYS_CALL : VQBE_VQDLIB;
}

// Low 16 bits of an integer parameter; -1 when the text is no integer.
long lowBits(const char *text) {
    if (text == nullptr || !isint_(text)) return -1;
    return static_cast<long>(static_cast<unsigned>(atoi(text)) & 0xffffu);
}

// The request code of an encoded request; -1 when its header does not decode.
int requestCode(char *req, int reqLen) {
    if (req == nullptr || reqLen < getVqdHeaderLen()) return -1;
    VQDHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    XDR xdrs;
    xdrmem_create(&xdrs, req, static_cast<u_int>(reqLen), XDR_DECODE);
    const bool ok = xdr_VQDHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    return ok ? hdr.opCode : -1;
}

uint16_t servicePort(const char *name) {
    struct servent *sv = getservbyname(name, "tcp");
    if (sv == nullptr) return 0;
    return static_cast<uint16_t>(sv->s_port);
}

}  // namespace

// ---- Timing lines ----

void vqbTimingStart_(vqbTiming *t, int level) {
    if (t == nullptr) return;
    t->on = timinglevel > level && clockticks > 0;
    if (!t->on) return;
    gettimeofday(&t->wall, nullptr);
    times(&t->cpu);
}

void vqbTimingEnd_(vqbTiming *t, int level, const char *step) {
    if (t == nullptr || !t->on) return;
    struct timeval now;
    struct tms cpu;
    gettimeofday(&now, nullptr);
    times(&cpu);
    double rtime = static_cast<double>(now.tv_sec - t->wall.tv_sec) * 1000.0 +
                   static_cast<double>(now.tv_usec - t->wall.tv_usec) / 1000.0;
    double utime = static_cast<double>(cpu.tms_utime - t->cpu.tms_utime) * 1000.0 / clockticks;
    double stime = static_cast<double>(cpu.tms_stime - t->cpu.tms_stime) * 1000.0 / clockticks;
    vq_syslog(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms", level, step != nullptr ? step : "",
              rtime, utime, stime);
    t->on = 0;
}

// ---- Connecting ----

int serv_connect(const char *host, uint16_t port, int timeout, int privPort) {
    struct addrinfo *ai = host != nullptr ? ns_getAddrinfoByName_(host) : nullptr;
    SockAddr addr;
    if (!firstAddress(ai, &addr)) {
        if (ai != nullptr) ns_freeaddrinfo(ai);
        if (logOn(LC_TRACE))
            vq_syslog(LOG_DEBUG, "serv_connect: ns_getAddrinfoByName_(%s) failed:%m", host != nullptr ? host : "");
        vqberrno = VQBE_BAD_HOST;
        return -1;
    }
    ns_freeaddrinfo(ai);
    sockaddr_setport(&addr.sa, port);
    if (logOn(LC_TRACE)) {
        char text[256];
        const char *shown = sockaddr_ntop_address(&addr.sa, text, sizeof(text), 0);
        vq_syslog(LOG_DEBUG, "serv_connect: Server host address is <%s>, port number is <%d>",
                  shown != nullptr ? shown : "<unknown>", ntohs(port));
    }

    if (geteuid() != 0 || _vqb_nonPriviledgePort == 1) privPort = 0;

    int chfd = openConnect(&addr, timeout, privPort);
    if (chfd == -1) {
        vqberrno = noChannelError();
        return -1;
    }
    if (chfd == -2) {
        // The cached address may be stale: resolve the host again and try a
        // changed address once.
        int savedErrno = errno;
        int savedVqerrno = vqerrno;
        struct addrinfo *fresh = ns_refreshEntryByName_(host);
        SockAddr again;
        if (!firstAddress(fresh, &again)) {
            if (fresh != nullptr) ns_freeaddrinfo(fresh);
            vqberrno = VQBE_BAD_HOST;
            return -1;
        }
        ns_freeaddrinfo(fresh);
        sockaddr_setport(&again.sa, port);
        if (sockaddr_cmpaddr(&again.sa, &addr.sa) != 0) {
            chfd = openConnect(&again, timeout, privPort);
            if (chfd == -1) {
                vqberrno = noChannelError();
                return -1;
            }
        } else {
            errno = savedErrno;
            vqerrno = savedVqerrno;
        }
    }
    if (chfd < 0) {
        if (vqerrno == kVqeTimeout)
            vqberrno = VQBE_CONN_TIMEOUT;
        else if (vqerrno == kVqeConnect && errno == ECONNREFUSED)
            vqberrno = VQBE_CONN_REFUSED;
        else
            vqberrno = VQBE_VQDLIB;
        return -1;
    }
    return chfd;
}

// ---- Handshake ----

int handShake_(int chfd, char doIt, int timeout) {
    if (!doIt) return 0;
    if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "handShake_: Entering this routine...");

    VQDHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    hdr.opCode = VQB_HANDSHAKE_CODE;
    char buf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof(buf), XDR_ENCODE);
    bool ok = xdr_VQDHeader(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        vqberrno = VQBE_XDR;
        if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "handShake_: XDR encoding error");
        return -1;
    }

    chanBuf request;
    memset(&request, 0, sizeof(request));
    request.next = &request;
    request.prev = &request;
    request.data = buf;
    request.len = getVqdHeaderLen();
    chanBuf reply;
    memset(&reply, 0, sizeof(reply));
    VQDHeader replyHdr;
    memset(&replyHdr, 0, sizeof(replyHdr));
    long ms = static_cast<long>(timeout) * 1000L;
    int rc = chanRpc_(chfd, &request, &reply, &replyHdr, ms > 0x7fffffffL ? 0x7fffffff : static_cast<int>(ms));
    free(reply.data);  // a handshake answer carries no body worth keeping
    if (rc < 0) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    if (replyHdr.opCode != VQB_HANDSHAKE_OK) {
        // int16: sign-extended. A daemon answering "no error" has not agreed
        // either, and the failed request must still carry an error.
        const int code = replyHdr.opCode;
        vqberrno = code != 0 ? code : VQBE_PROTOCOL;
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "handShake_: hubd returned error code <%d>", code);
        return -1;
    }
    return 0;
}

// ---- One exchange ----

int call_server(const char *host, uint16_t port, char *req, int reqLen, char **replyBuf,
                VQDHeader *replyHdr, int connTimeout, int recvTimeout, int *connectedSock,
                int extraWanted, lenData *extra, int flags) {
    static const char fname[] = "call_server";
    if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "callserver: Entering this routine...");
    if (replyBuf != nullptr) *replyBuf = nullptr;
    vqberrno = 0;
    const bool async = (flags & (CALL_SERVER_ASYNC | CALL_SERVER_ASYNC2)) != 0;

    int chfd;
    if (flags & CALL_SERVER_USE_SOCKET) {
        if (connectedSock == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, VQB_NL_SETN, 5000, "%s: CALL_SERVER_USE_SOCKET defined, but %s is NULL"),
                      fname, "connectedSock");
            vqberrno = VQBE_BAD_ARG;
            return -2;
        }
        chfd = *connectedSock;
    } else {
        vqbTiming tm;
        vqbTimingStart_(&tm, 1);
        chfd = serv_connect(host, port, async ? -1 : connTimeout, (flags & CALL_SERVER_NO_PRIV_PORT) ? 0 : 1);
        vqbTimingEnd_(&tm, 1, "call_server:server_connect");
        if (chfd < 0) return -2;
    }

    if (!(flags & CALL_SERVER_NO_HANDSHAKE)) {
        if (handShake_(chfd, 1, connTimeout) < 0) {
            chanClose_(chfd);
            return -2;
        }
        if (logOn(LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: connection setup done", fname);
    }

    const bool withExtra = extraWanted != 0 && extra != nullptr;
    const int extraLen = withExtra && extra->len > 0 && extra->data != nullptr ? extra->len : 0;

    if (flags & CALL_SERVER_ENQUEUE_ONLY) {
        if (chanSetMode_(chfd, CHMODE_QUEUED) < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "callserver", "chanSetMode");
            vqberrno = VQBE_VQDLIB;
            chanClose_(chfd);
            return -2;
        }
        long size = static_cast<long>(reqLen > 0 ? reqLen : 0) + (withExtra ? 4L + extraLen : 0L);
        if (size > 0x7fffffffL) {
            vqberrno = VQBE_BAD_ARG;
            chanClose_(chfd);
            return -2;
        }
        if (size > 0) {
            chanBuf *buf = nullptr;
            if (chanAllocBuf_(&buf, static_cast<int>(size)) < 0) {
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), fname, "chanAllocBuf_",
                          static_cast<int>(size));
                vqberrno = VQBE_NO_MEM;
                chanClose_(chfd);
                return -2;
            }
            char *p = buf->data;
            if (reqLen > 0) {
                memcpy(p, req, static_cast<size_t>(reqLen));
                p += reqLen;
            }
            if (withExtra) {
                uint32_t n = htonl(static_cast<uint32_t>(extraLen));
                memcpy(p, &n, 4);
                p += 4;
                if (extraLen > 0) memcpy(p, extra->data, static_cast<size_t>(extraLen));
            }
            buf->len = static_cast<int>(size);
            sndBuf = buf;
            if (!async) {
                if (chanEnqueue_(chfd, buf) < 0) {
                    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 22, "%s: %s() failed, errno= %d."), fname,
                              "chanEnqueue_", cherrno);
                    chanFreeBuf_(buf);
                    sndBuf = nullptr;
                    vqberrno = VQBE_VQDLIB;
                    chanClose_(chfd);
                    return -2;
                }
            }
        }
        if (connectedSock != nullptr)
            *connectedSock = chfd;
        else
            chanClose_(chfd);
        return 0;
    }

    chanBuf request;
    memset(&request, 0, sizeof(request));
    request.next = &request;
    request.prev = &request;
    request.data = req;
    request.len = reqLen;
    chanBuf extraBuf;
    memset(&extraBuf, 0, sizeof(extraBuf));
    if (withExtra) {
        extraBuf.data = extra->data;
        extraBuf.len = extraLen;
        extraBuf.next = &request;
        extraBuf.prev = &request;
        request.next = &extraBuf;
        request.prev = &extraBuf;
    }
    const bool wait = !(flags & CALL_SERVER_NO_WAIT_REPLY);
    chanBuf reply;
    memset(&reply, 0, sizeof(reply));
    VQDHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    long ms = static_cast<long>(recvTimeout) * 1000L;
    const int timeoutMs = ms > 0x7fffffffL ? 0x7fffffff : static_cast<int>(ms);
    const bool mayRetry = (flags & CALL_SERVER_NO_HANDSHAKE) != 0;
    if (chanRpc_(chfd, &request, nullptr, &hdr, timeoutMs) < 0) {
        vqberrno = VQBE_VQDLIB;
        chanClose_(chfd);
        return mayRetry ? -2 : -1;
    }
    // The daemon may have acted on a request that went out whole: one that
    // changes state is not sent again after a failed wait.
    if (wait && chanRpc_(chfd, nullptr, &reply, &hdr, timeoutMs) < 0) {
        vqberrno = VQBE_VQDLIB;
        chanClose_(chfd);
        return mayRetry && isQueryRequest(requestCode(req, reqLen)) ? -2 : -1;
    }

    if (wait) {
        if (replyHdr != nullptr) *replyHdr = hdr;
        if (replyBuf != nullptr)
            *replyBuf = reply.data;
        else
            free(reply.data);
    }
    if (connectedSock != nullptr)
        *connectedSock = chfd;
    else
        chanClose_(chfd);
    return wait ? static_cast<int>(hdr.length) : 0;
}

// ---- Replies read by the caller's own socket ----

int getServerMsg(int sock, VQDHeader *replyHdr, char **replyBuf) {
    static const char fname[] = "getServerMsg";
    if (replyBuf != nullptr) *replyBuf = nullptr;
    char hbuf[VQD_HEADER_MAXLEN];
    XDR xdrs;
    xdrmem_create(&xdrs, hbuf, sizeof(hbuf), XDR_DECODE);
    VQDHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    int rc = readDecodeHdr_(sock, hbuf, b_read_fix, &xdrs, &hdr);
    xdr_destroy(&xdrs);
    if (rc < 0) {
        switch (vqerrno) {
            case 71: case 70: case 69: case 2: case 7: case 8: case 20: case 48:
            case 53: case 63: case 76: case 77: case 99: case 86:
                vqberrno = VQBE_SYS_CALL;
                if (logOn(LC_COMM))
                    vq_syslog(LOG_DEBUG, "%s: readDecodeHdr_() failed for read reply header from hubd: %m", fname);
                break;
            default:
                vqberrno = VQBE_XDR;
                break;
        }
        close(sock);
        return -1;
    }
    if (replyHdr != nullptr) *replyHdr = hdr;
    vqb_hbd_version = hdr.version;

    // The length word is unsigned on the wire: anything above the limit,
    // including what would read as a negative int, is a protocol error.
    if (hdr.length == 0) return 0;
    if (hdr.length > static_cast<uint32_t>(VQB_MAX_REPLY_LEN)) {
        close(sock);
        vqberrno = VQBE_PROTOCOL;
        if (logOn(LC_COMM))
            vq_syslog(LOG_DEBUG, "%s: hubd's reply header length <%d> is greater than <%d>", fname,
                      static_cast<int>(hdr.length), VQB_MAX_REPLY_LEN);
        return -1;
    }
    int len = static_cast<int>(hdr.length);
    char *body = static_cast<char *>(malloc(static_cast<size_t>(len)));
    if (body == nullptr) {
        close(sock);
        vqberrno = VQBE_NO_MEM;
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "call_server: malloc (%d) failed:%m", len);
        return -1;
    }
    if (b_read_fix(sock, body, len) != len) {
        close(sock);
        free(body);
        vqberrno = VQBE_SYS_CALL;
        if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: b_read_fix() failed for read message from hubd: %m", fname);
        return -1;
    }
    if (replyBuf != nullptr)
        *replyBuf = body;
    else
        free(body);
    return len;
}

// ---- Job-query sessions ----

int readNextPacket(char **replyBuf, int timeout, VQDHeader *replyHdr, int chfd) {
    if (replyBuf != nullptr) *replyBuf = nullptr;
    if (chfd < 0) {
        vqberrno = VQBE_CONN_NONEXIST;
        return -1;
    }
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    chanBuf reply;
    memset(&reply, 0, sizeof(reply));
    VQDHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    long ms = timeout > 0 ? static_cast<long>(timeout) * 1000L : 0L;
    int rc = chanRpc_(chfd, nullptr, &reply, &hdr, ms > 0x7fffffffL ? 0x7fffffff : static_cast<int>(ms));
    vqbTimingEnd_(&tm, 0, "readNextPacket");
    if (rc < 0) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    if (replyHdr != nullptr) *replyHdr = hdr;
    if (hdr.length == 0) {
        free(reply.data);
        chanClose_(chfd);
        vqberrno = VQBE_EOF;
        return -1;
    }
    if (replyBuf != nullptr)
        *replyBuf = reply.data;
    else
        free(reply.data);
    return static_cast<int>(hdr.flags);
}

int closeSession(int chfd) { return chanClose_(chfd); }

// ---- Ports ----

uint16_t get_hbd_port(void) {
    if (g_hc.hbdPort != 0) return g_hc.hbdPort;
    long bits = lowBits(param(BP_VQB_HBD_PORT));
    if (bits == 0) {
        vqberrno = VQBE_SERVICE;
        return 0;
    }
    if (bits > 0) {
        g_hc.hbdPort = htons(static_cast<uint16_t>(bits));
    } else if (param(BP_VQB_DEBUG) != nullptr) {
        g_hc.hbdPort = htons(kDebugHbdPort);
    } else {
        g_hc.hbdPort = servicePort("hubd");
        if (g_hc.hbdPort == 0) vqberrno = VQBE_SERVICE;
    }
    return g_hc.hbdPort;
}

uint16_t get_hbd_queryport(void) {
    if (g_hc.queryPort != 0) return g_hc.queryPort;
    const char *text = param(BP_VQB_QUERY_PORT);
    uint16_t port = 0;
    if (text != nullptr && isint_(text) && atoi(text) > 0)
        port = htons(static_cast<uint16_t>(static_cast<unsigned>(atoi(text)) & 0xffffu));
    else
        port = get_hbd_port();
    if (port != 0) g_hc.queryPort = port;
    return port;
}

int queryPortEnhanced(void) {
    const char *text = param(BP_VQB_QUERY_PORT);
    if (text == nullptr || !isint_(text) || atoi(text) <= 0) return 0;
    const char *enh = param(BP_VQB_QUERY_PORT_ENH);
    const char *enh2 = param(BP_VQB_QUERY_ENH);
    if ((enh != nullptr && strcasecmp(enh, "y") == 0) || (enh2 != nullptr && strcasecmp(enh2, "y") == 0)) return 1;
    return 0;
}

uint16_t get_nbd_port(void) {
    const char *text = param(BP_VQB_NBD_PORT);
    if (text != nullptr && isint_(text)) {
        unsigned bits = static_cast<unsigned>(atoi(text)) & 0xffffu;
        if (atoi(text) > 0 && bits != 0) return htons(static_cast<uint16_t>(bits));
        vqberrno = VQBE_SERVICE;
        return 0;
    }
    uint16_t port = servicePort("noded");
    if (port == 0) vqberrno = VQBE_SERVICE;
    return port;
}

uint16_t get_grl_port(void) {
    if (g_hc.grlPort != 0) return g_hc.grlPort;
    long bits = lowBits(param(BP_VQB_GRL_PORT));
    if (bits < 0) return g_hc.grlPort;
    if (bits == 0) {
        vqberrno = VQBE_SERVICE;
        return 0;
    }
    g_hc.grlPort = htons(static_cast<uint16_t>(bits));
    return g_hc.grlPort;
}

void resetHbdCall_(void) {
    g_hc = HbdCallState{};
    vqb_hbd_version = 0;
    preConnTime = 0;
    sndBuf = nullptr;  // a queued buffer belongs to its channel
}
