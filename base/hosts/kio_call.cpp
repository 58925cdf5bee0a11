#include "base/hosts/kio_call.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <rpc/xdr.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/wire/chan_io.h"
#include "base/wire/deadline_wait.h"
#include "base/wire/channel.h"
#include "base/hosts/cluster_info.h"
#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/hosts/kio_msg_cluster.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/log_setup.h"
#include "base/conf/master_list.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/proc_util.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

masterInfo masterInfo_;
int masterknown_ = 0;
int masterKioDown = 0;
int vqd_kio_version = 0;

namespace {

// The port used when only the daemon's debug key is set.
constexpr int kDebugKioPort = 36000;
// Spacing of the sends to the server hosts.
constexpr int kMulticastWaitUs = 20000;
// Longest host name resolved in a virtual cluster (the text before a colon).
constexpr size_t kVirtualHostMax = 255;

struct KioCallState {
    int addrFamily = -1;
    int conntimeout_ = 5;   // seconds
    int recvtimeout_ = 20;  // seconds
    bool first = true;      // the one-time set-up of callKio_ is still to do
    int InCallKio = 0;      // a TCP call with retries is under way
    char *masterList = nullptr;
    int ntries = -1;
    int libCallKioUdpOptimize_ = 0;
    int libCallKioUdpEnforceMulticast_ = 0;
    int iskiomode = 0;      // set by setKioMode; nothing in the library reads it
};

KioCallState st;

bool traceOrComm() { return (logclass & (LC_TRACE | LC_COMM)) != 0; }

// Makes a VQD_/RUK_ pair agree: the RUK_ value wins while the grid layer is
// enabled, the VQD_ value otherwise. The winner ends up in the RUK_ slot,
// whose value is returned.
char *reconcile(int vqdPos, int rukPos) {
    char **vqd = &genParams_[vqdPos].paramValue;
    char **ruk = &genParams_[rukPos].paramValue;
    if (rukEnabled)
        replaceVqdByRuk(vqd, ruk);
    else
        replaceVqdByRuk(ruk, vqd);
    return *ruk;
}

const char *param(int pos) { return genParams_[pos].paramValue; }

// A time-out key in seconds: unset keeps `current`, below 1 (or not a number)
// is `fallback`, and a value is capped where its milliseconds still fit an
// int.
int timeoutKey(const char *text, int current, int fallback) {
    if (text == nullptr) return current;
    long long v = strtoll(text, nullptr, 10);
    if (v < 1) return fallback;
    return v > INT_MAX / 1000 ? INT_MAX / 1000 : static_cast<int>(v);
}

std::vector<std::string> splitWords(const char *text) {
    std::vector<std::string> out;
    if (text == nullptr)
        return out;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            ++p;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n')
            ++p;
        if (p > start)
            out.emplace_back(start, size_t(p - start));
    }
    return out;
}

void closeSlot(int slot) {
    if (kiochans_[slot] >= 0)
        chanClose_(kiochans_[slot]);
    kiochans_[slot] = -1;
}

// The slot takes the address of sa and the given port (network order).
void setSlotAddr(int slot, const struct sockaddr *sa, int port) {
    int size = sockaddr_size(sa);
    if (size <= 0 || size_t(size) > sizeof(kioSockAddr))
        return;
    memset(&sockIds_[slot], 0, sizeof(kioSockAddr));
    memcpy(&sockIds_[slot], sa, size_t(size));
    sockaddr_setport(&sockIds_[slot].sa, port);
}

int slotPort(int slot) {
    int port = sockaddr_getport(&sockIds_[slot].sa);
    return port < 0 ? 0 : port;
}

void resetTcpSlot() {
    sockaddr_setaddrspecial(&sockIds_[TCP].sa, 2);
    sockaddr_setport(&sockIds_[TCP].sa, 0);
}

// The port of the daemon from the port and debug keys, or the service
// database for the protocol; -1 with vqerrno 26.
int choosePort(const char *proto) {
    const char *port = reconcile(GP_VQD_KIO_PORT, GP_RUK_KIO_PORT);
    const char *debug = reconcile(GP_VQD_KIO_DEBUG, GP_RUK_KIO_DEBUG);
    if (port != nullptr) {
        int value = int(unsigned(atoi(port)) % 65536u);
        if (value == 0) {
            vqerrno = 26;
            return -1;
        }
        return value;
    }
    if (debug != nullptr)
        return kDebugKioPort;
    struct servent *sv = getservbyname("kio", proto);
    if (sv == nullptr) {
        vqerrno = 26;
        return -1;
    }
    return ntohs(uint16_t(sv->s_port));
}

// ---- One datagram call ----

// What one callKio_ datagram exchange shares across its sends and receives.
struct UdpCall {
    char *sbuf;
    char *rbuf;
    int len;
    RUKHeader *hdr;
    std::vector<kioSockAddr> sentTo;  // every address the request went to
    int redirects = 0;
    DeadlineWait wait;                // the current reply wait and its deadline
};

// The daemon answers from the port it listens on: a datagram counts as its
// reply only when it comes from that address and that port, so that no other
// socket of the host can answer in its name.
bool samePeer(const struct sockaddr *a, const struct sockaddr *b) {
    int port = sockaddr_getport(a);
    return port >= 0 && port == sockaddr_getport(b) && sockaddr_cmpaddr2(a, b) == 0;
}

void rememberTarget(UdpCall &c, const struct sockaddr *sa) {
    for (const kioSockAddr &a : c.sentTo)
        if (samePeer(&a.sa, sa))
            return;
    kioSockAddr copy;
    memset(&copy, 0, sizeof copy);
    int size = sockaddr_size(sa);
    if (size > 0 && size_t(size) <= sizeof copy) {
        memcpy(&copy, sa, size_t(size));
        c.sentTo.push_back(copy);
    }
}

// A reply is taken only from an address and port this call sent the request
// to.
bool fromTarget(const UdpCall &c, const kioSockAddr &from) {
    for (const kioSockAddr &a : c.sentTo)
        if (samePeer(&a.sa, &from.sa))
            return true;
    return false;
}

// Receives the datagram that a wait under the call's deadline found, and
// counts it against what may still be taken past the deadline.
// chanRcvDgramExt_'s result.
int receiveReady(UdpCall &c, int chfd, kioSockAddr *from) {
    memset(c.rbuf, 0, KIO_DGRAM_MAX);
    memset(from, 0, sizeof *from);
    // Readable already: the receive itself does not wait.
    int n = chanRcvDgramExt_(chfd, c.rbuf, KIO_DGRAM_MAX, &from->sa, -1);
    if (n >= 0) deadlineTaken_(&c.wait, size_t(n));
    return n;
}

// Receives one datagram, waiting no longer than the call's deadline, so that
// stray datagrams cannot stretch the wait; past it, the datagrams queued when
// it was first seen passed are still taken. -1 with vqerrno 12 when the time
// is up, 71 when the wait failed.
int receiveUntil(UdpCall &c, int chfd, kioSockAddr *from) {
    int ready = deadlineReadable_(&c.wait, chanSock_(chfd), DLQ_DGRAM);
    if (ready <= 0) {
        vqerrno = ready == 0 ? 12 : 71;
        return -1;
    }
    return receiveReady(c, chfd, from);
}

// The most wrong-master redirections one datagram call follows: one per
// configured master candidate, plus one.
int maxRedirects() {
    return int(splitWords(param(GP_RUK_MASTER_LIST)).size()) + 1;
}

// The server-host list of a datagram call: VQD_SERVER_HOSTS, else the master
// list with its first name moved to the end.
const char *serverHostList() {
    const char *list = reconcile(GP_VQD_MASTER_LIST, GP_RUK_MASTER_LIST);
    if (st.masterList == nullptr && list != nullptr) {
        std::vector<std::string> words = splitWords(list);
        std::string rotated;
        for (size_t i = 1; i < words.size(); ++i)
            rotated += words[i] + " ";
        if (!words.empty())
            rotated += words[0];
        st.masterList = strdup(rotated.c_str());
    }
    const char *servers = param(GP_VQD_SERVER_HOSTS);
    return servers != nullptr ? servers : st.masterList;
}

int waitReadable(int chfd, long usec) {
    struct timeval tv {0, usec};
    return rd_select_(chanSock_(chfd), &tv);
}

int callKioUdp(UdpCall &c, const char *host, int options);

// Sends to the next server hosts, 20 ms apart, until a reply is waiting on
// UNBOUND or the list is done.
void multicastWalk(UdpCall &c, const std::vector<std::string> &hosts, size_t &next, int options) {
    for (;;) {
        if (waitReadable(kiochans_[UNBOUND], kMulticastWaitUs) > 0)
            return;
        if (next >= hosts.size())
            return;
        const std::string &h = hosts[next++];
        if (logclass & LC_COMM)
            vq_syslog(LOG_DEBUG1, "%s: Multicasting, calling kio on host <%s>, reqCode <%d>", "callKioUdp_()",
                      h.c_str(), c.hdr->opCode);
        if (callKioUdp(c, h.c_str(), options) < 0 && (logclass & LC_COMM))
            vq_syslog(LOG_DEBUG, "%s: callKioUdp_(%s) failed, %M", "callKioUdp_()", h.c_str());
    }
}

// Resolves the host of a named call; the address list is the caller's.
struct addrinfo *resolveNamedHost(const char *host, bool virtualMode) {
    if (!virtualMode)
        return ns_getAddrinfoByName_(host);
    const char *colon = strchr(host, ':');
    size_t n = colon != nullptr ? size_t(colon - host) : strlen(host);
    if (n > kVirtualHostMax)
        return nullptr;
    std::string name(host, n);
    return ns_getAddrinfoByName_(name.c_str());
}

// Follows a wrong-master reply whose masterInfo is next in xdrs. 0 when the
// request is to be sent again on MASTER, -1 with vqerrno.
// Narrows a decoding stream over the received datagram `buf`, standing just
// after the header, to the body bytes the header announces: a reply counts
// only as far as its length. False when they would pass the datagram's end.
bool bodyOnly(XDR *xdrs, char *buf, const RUKHeader &rhdr) {
    u_int pos = xdr_getpos(xdrs);
    if (pos > KIO_DGRAM_MAX || rhdr.length > KIO_DGRAM_MAX - pos)
        return false;
    xdr_destroy(xdrs);
    xdrmem_create(xdrs, buf, pos + rhdr.length, XDR_DECODE);
    return xdr_setpos(xdrs, pos);
}

int followWrongMaster(UdpCall &c, XDR *xdrs, RUKHeader *rhdr) {
    if (!bodyOnly(xdrs, c.rbuf, *rhdr) || !xdr_masterInfo(xdrs, &masterInfo_, rhdr)) {
        vqerrno = 1;
        return -1;
    }
    masterInfo_.hostName[sizeof masterInfo_.hostName - 1] = '\0';
    struct addrinfo *ai = ns_getAddrinfoByName_(masterInfo_.hostName);
    if (ai == nullptr || ai->ai_addr == nullptr) {
        ns_freeaddrinfo(ai);
        vqerrno = 4;
        return -1;
    }
    if ((kiochans_[MASTER] >= 0 && sockaddr_cmpaddr(ai->ai_addr, &sockIds_[MASTER].sa) == 0) ||
        ++c.redirects > maxRedirects()) {
        ns_freeaddrinfo(ai);
        vqerrno = 12;
        return -1;
    }
    if (traceOrComm())
        vq_syslog(LOG_DEBUG, "%s: got reply KIOE_WRONG_MASTER and tried to contact to new master <%s>",
                  "callKioUdp_()", masterInfo_.hostName);
    setSlotAddr(MASTER, ai->ai_addr, slotPort(MASTER));
    setSlotAddr(TCP, ai->ai_addr, masterInfo_.port);
    ns_freeaddrinfo(ai);
    closeSlot(MASTER);
    closeSlot(TCP);
    return 0;
}

// One datagram exchange: chooses the slot, sends, and waits for the reply
// (left in c.rbuf). 0, or -1 with vqerrno.
int callKioUdp(UdpCall &c, const char *host, int options) {
    const char *servers = serverHostList();
    const bool virtualMode = virtualCluster || osInvokerEnv_("VIRTUAL_HOSTNAME") != nullptr;
    const int reqCode = c.hdr->opCode;
    int slot;
    bool multicast = false;
    std::vector<std::string> mcHosts;
    size_t mcNext = 0;

    if ((options & KIO_CALL_LOCAL) && servers == nullptr) {
        if (logclass & LC_COMM)
            vq_syslog(LOG_DEBUG1, "%s: Calling kio using PRIMARY socket, reqCode <%d>", "callKioUdp_()", reqCode);
        slot = PRIMARY;
        if (virtualMode && host != nullptr) {
            int port = Getportbyhost_(host, 0);
            if (port > 0 && port < 65536)
                sockaddr_setport(&sockIds_[PRIMARY].sa, htons(uint16_t(port)));
        }
    } else if (host != nullptr) {
        struct addrinfo *ai = resolveNamedHost(host, virtualMode);
        if (ai == nullptr || ai->ai_addr == nullptr) {
            ns_freeaddrinfo(ai);
            vqerrno = 46;
            return -1;
        }
        if (options & KIO_CALL_PRIMARY) {
            if (logclass & LC_XDR)
                vq_syslog(LOG_DEBUG1, " %s: Calling kio on host <%s> using PRIMARY socket, reqCode <%d>",
                          "callKioUdp_()", host, reqCode);
            slot = PRIMARY;
            if (sockaddr_cmpaddr(ai->ai_addr, &sockIds_[PRIMARY].sa) != 0)
                closeSlot(PRIMARY);
        } else {
            if (logclass & LC_COMM)
                vq_syslog(LOG_DEBUG1, "%s: Calling kio on host <%s> using UNBOUND socket, reqCode <%d>",
                          "callKioUdp_()", host, reqCode);
            slot = UNBOUND;
        }
        int port = strchr(host, ':') != nullptr ? Getportbyhost_(host, 0) : -1;
        int netPort = port > 0 && port < 65536 ? htons(uint16_t(port)) : slotPort(PRIMARY);
        setSlotAddr(slot, ai->ai_addr, netPort);
        ns_freeaddrinfo(ai);
    } else if ((kiochans_[MASTER] >= 0 && !st.libCallKioUdpEnforceMulticast_) || servers == nullptr) {
        if (logclass & LC_COMM)
            vq_syslog(LOG_DEBUG1, "%s: Calling master kio, reqCode <%d>", "callKioUdp_()", reqCode);
        slot = MASTER;
    } else {
        if (logclass & LC_COMM)
            vq_syslog(LOG_DEBUG1, "%s: Multicasting, calling kio on localhost, reqCode <%d>", "callKioUdp_()",
                      reqCode);
        const char *me = vq_getmyhostname2();
        if (me == nullptr || *me == '\0')
            return -1;
        std::string myName = me;
        mcHosts = splitWords(servers);
        int nested = (options & ~KIO_CALL_PRIMARY) | KIO_CALL_NOREPLY;
        if (callKioUdp(c, myName.c_str(), nested) < 0)
            return -1;
        multicastWalk(c, mcHosts, mcNext, nested);
        // The reply wait starts when the sending ends; later walks after a
        // stray datagram do not extend it.
        c.wait = deadlineWaitFor_(deadlineNowMs_() + int64_t(st.recvtimeout_) * 1000);
        multicast = true;
        slot = UNBOUND;
    }

    bool mustSend = !multicast;
    bool resent = false, secondChance = false;
    for (;;) {
        if (mustSend) {
            mustSend = false;
            if (kiochans_[slot] < 0) {
                int opts = geteuid() == 0 ? CHOPT_PRIVPORT : 0;
                int ch = chanClientSocketExt_(sockIds_[slot].sa.sa_family, SOCK_DGRAM, 0, opts);
                if (ch < 0)
                    return -1;
                kiochans_[slot] = ch;
                if (slot == MASTER && traceOrComm())
                    vq_syslog(LOG_DEBUG1, "%s: kiochans_[MASTER] created", "callKioUdp_()");
            }
            rememberTarget(c, &sockIds_[slot].sa);
            if (chanSendDgramExt_(kiochans_[slot], c.sbuf, c.len, &sockIds_[slot].sa) < 0) {
                if (vqerrno != 2 || resent)
                    return -1;
                resent = true;
                closeSlot(slot);
                mustSend = true;
                continue;
            }
            if (options & KIO_CALL_NOREPLY)
                return 0;
            c.wait = deadlineWaitFor_(deadlineNowMs_() + int64_t(st.recvtimeout_) * 1000);
        }

        kioSockAddr from;
        if (receiveUntil(c, kiochans_[slot], &from) < 0) {
            if (vqerrno != 12 || host != nullptr)
                return -1;
            if (slot == PRIMARY) {
                if (secondChance || multicast) {
                    vqerrno = 5;
                    return -1;
                }
                secondChance = true;
            }
            slot = PRIMARY;
            mustSend = true;
            continue;
        }

        XDR xdrs;
        RUKHeader rhdr;
        memset(&rhdr, 0, sizeof rhdr);
        xdrmem_create(&xdrs, c.rbuf, KIO_DGRAM_MAX, XDR_DECODE);
        if (!xdr_RUKHeader(&xdrs, &rhdr)) {
            xdr_destroy(&xdrs);
            vqerrno = 1;
            return -1;
        }
        if (rhdr.refCode != c.hdr->refCode || !fromTarget(c, from)) {
            // Not the reply to this request: keep waiting.
            xdr_destroy(&xdrs);
            if (multicast && slot == UNBOUND)
                multicastWalk(c, mcHosts, mcNext, (options & ~KIO_CALL_PRIMARY) | KIO_CALL_NOREPLY);
            continue;
        }
        int rc = 0;
        switch (rhdr.opCode) {
        case KIOE_MASTER_UNKNOWN:
            vqerrno = 4;
            rc = -1;
            break;
        case KIOE_CONF_NOTREADY:
            vqerrno = 101;
            rc = -1;
            break;
        case KIOE_WRONG_MASTER:
            if (followWrongMaster(c, &xdrs, &rhdr) < 0) {
                rc = -1;
                break;
            }
            xdr_destroy(&xdrs);
            slot = MASTER;
            mustSend = true;
            continue;
        default:
            break;
        }
        xdr_destroy(&xdrs);
        return rc;
    }
}

// The fall-back to the hosts of VQD_SERVER_HOSTS, one after another. 0 with
// the reply in c.rbuf, or -1 with vqerrno.
int callKioServerHosts(UdpCall &c, int options) {
    if (traceOrComm())
        vq_syslog(LOG_DEBUG, "%s: Entering ...", "callKioServerHosts");
    const char *list = param(GP_VQD_SERVER_HOSTS);
    if (list == nullptr)
        return -1;
    std::string listCopy = list;
    if (kiochans_[UNBOUND] < 0) {
        int ch = createKioSock_(nullptr);
        if (ch < 0)
            return -1;
        kiochans_[UNBOUND] = ch;
    }
    int nested = (options & ~KIO_CALL_PRIMARY) | KIO_CALL_NOREPLY;
    for (const std::string &h : splitWords(listCopy.c_str())) {
        if (callKioUdp(c, h.c_str(), nested) < 0) {
            if (logclass & LC_COMM)
                vq_syslog(LOG_DEBUG, "%s: callKioUdp_(%s) failed, %M", "callKioServerHosts", h.c_str());
            continue;
        }
        // The host has 20 ms to answer; strays do not extend that.
        c.wait = deadlineWaitFor_(deadlineNowMs_() + kMulticastWaitUs / 1000);
        for (;;) {
            int ready = deadlineReadable_(&c.wait, chanSock_(kiochans_[UNBOUND]), DLQ_DGRAM);
            if (ready == 0) {
                if (traceOrComm())
                    vq_syslog(LOG_DEBUG, "%s: timeout ...", "callKioServerHosts");
                break;
            }
            if (ready < 0)
                break;
            kioSockAddr from;
            if (receiveReady(c, kiochans_[UNBOUND], &from) < 0)
                return -1;
            XDR xdrs;
            RUKHeader rhdr;
            memset(&rhdr, 0, sizeof rhdr);
            xdrmem_create(&xdrs, c.rbuf, KIO_DGRAM_MAX, XDR_DECODE);
            bool ok = xdr_RUKHeader(&xdrs, &rhdr);
            xdr_destroy(&xdrs);
            if (!ok) {
                vqerrno = 1;
                return -1;
            }
            if (rhdr.refCode != c.hdr->refCode || !fromTarget(c, from))
                continue;
            if (rhdr.opCode == KIOE_MASTER_UNKNOWN) {
                vqerrno = 4;
                break;
            }
            if (rhdr.opCode == KIOE_CONF_NOTREADY) {
                vqerrno = 101;
                break;
            }
            if (rhdr.opCode == KIOE_WRONG_MASTER) {
                vqerrno = 4;
                return -1;
            }
            return 0;
        }
    }
    if (traceOrComm())
        vq_syslog(LOG_DEBUG, "%s: Communication with all servers defined in VQD_SERVER_HOSTS (%s) timed out",
                  "callKioServerHosts", listCopy.c_str());
    return -1;
}

// ---- The TCP exchange ----

// Asks the master while keeping the error of the failure that made us ask,
// should the question itself fail.
bool askMaster() {
    int savedErr = vqerrno, savedDown = masterKioDown;
    if (vq_getmastername() != nullptr)
        return true;
    vqerrno = savedErr;
    masterKioDown = savedDown;
    return false;
}

void noteRefused() {
    vqerrno = 5;
    if (!getIsMasterCandidate_())
        masterKioDown = 1;
}

// One request and reply with the master over TCP. The reply body (the
// caller's to free) goes to *body. 0, or -1 with vqerrno.
int callKioTcp(char *sbuf, char **body, int len, RUKHeader *rhdr, int options) {
    if (logclass & (LC_TRACE | LC_COMM))
        vq_syslog(LOG_DEBUG2, "%s: Entering...req_size=%d", "callKioTcp_", len);
    *body = nullptr;
    if (sockaddr_isaddrspecial(&sockIds_[TCP].sa, 2) == 1 && vq_getmastername() == nullptr)
        return -1;
    if (st.addrFamily < 0)
        return -1;
    bool reaimed = false;  // one re-aim per call: refused connect or wrong master
    for (;;) {
        if (kiochans_[TCP] < 0) {
            int ch = chanClientSocketExt_(sockIds_[TCP].sa.sa_family, SOCK_STREAM, 0, 0);
            if (ch < 0)
                return -1;
            kiochans_[TCP] = ch;
            if (chanConnectExt_(ch, &sockIds_[TCP].sa, st.conntimeout_ * 1000, 0) < 0) {
                int err = errno;
                if (traceOrComm()) {
                    char text[64];
                    const char *peer = sockaddr_ntop_address(&sockIds_[TCP].sa, text, sizeof text, 1);
                    vq_syslog(LOG_DEBUG, "%s: failed in connecting to kioChans_[TCP]=<%d> <%s>", "callKioTcp_", ch,
                              peer != nullptr ? peer : "");
                }
                if (err == ECONNREFUSED || err == ENETUNREACH) {
                    if (err == ECONNREFUSED)
                        noteRefused();
                    if (!reaimed) {
                        reaimed = true;
                        closeSlot(TCP);
                        if (askMaster())
                            continue;
                    }
                }
                resetTcpSlot();
                closeSlot(TCP);
                return -1;
            }
        }

        chanBuf request;
        memset(&request, 0, sizeof request);
        request.next = request.prev = &request;
        request.data = sbuf;
        request.len = len;
        chanBuf reply;
        memset(&reply, 0, sizeof reply);
        reply.next = reply.prev = &reply;
        if (chanRpc_(kiochans_[TCP], &request, &reply, rhdr, st.recvtimeout_ * 1000) < 0) {
            closeSlot(TCP);
            return -1;
        }
        *body = reply.data;

        if (rhdr->opCode == KIOE_WRONG_MASTER) {
            XDR xdrs;
            xdrmem_create(&xdrs, *body != nullptr ? *body : sbuf, *body != nullptr ? rhdr->length : 0, XDR_DECODE);
            bool ok = xdr_masterInfo(&xdrs, &masterInfo_, rhdr);
            xdr_destroy(&xdrs);
            struct addrinfo *ai = nullptr;
            if (!ok) {
                vqerrno = 1;
            } else {
                masterInfo_.hostName[sizeof masterInfo_.hostName - 1] = '\0';
                ai = ns_getAddrinfoByName_(masterInfo_.hostName);
                if (ai == nullptr || ai->ai_addr == nullptr) {
                    vqerrno = 4;
                    ok = false;
                } else if (sockaddr_cmpaddr(ai->ai_addr, &sockIds_[MASTER].sa) == 0) {
                    vqerrno = 12;
                    ok = false;
                }
            }
            free(*body);
            *body = nullptr;
            if (!ok) {
                ns_freeaddrinfo(ai);
                closeSlot(TCP);
                return -1;
            }
            masterknown_ = 1;
            setSlotAddr(MASTER, ai->ai_addr, slotPort(MASTER));
            setSlotAddr(TCP, ai->ai_addr, masterInfo_.port);
            ns_freeaddrinfo(ai);
            closeSlot(TCP);
            closeSlot(MASTER);
            if (reaimed) {
                noteRefused();
                return -1;
            }
            reaimed = true;
            continue;
        }
        if (rhdr->opCode == KIOE_MASTER_UNKNOWN) {
            vqerrno = 4;
            free(*body);
            *body = nullptr;
            closeSlot(TCP);
            return -1;
        }
        if (!(options & KIO_CALL_KEEPCONN))
            closeSlot(TCP);
        return 0;
    }
}

void stillTrying() {
    if (traceOrComm())
        vq_syslog(LOG_DEBUG, "VQD daemon (KIO) not responding ... still trying");
    millisleep_(1000);
}

// Owns the call's buffers.
struct CallBuffers {
    char *sbuf = nullptr;
    char *rbuf = nullptr;
    char *body = nullptr;
    ~CallBuffers() {
        free(sbuf);
        free(rbuf);
        free(body);
    }
};

}  // namespace

// ---- Settings ----

int getMyAddressFamily(void) {
    bool v4 = ipv4enabled() == 1;
    bool v6 = ipv6enabled() == 1;
    const char *prefer = reconcile(GP_VQD_DUALSTACK_PREFER_IPV6, GP_RUK_DUALSTACK_PREFER_IPV6);
    if (v4 && v6)
        return prefer != nullptr && (prefer[0] == 'y' || prefer[0] == 'Y') && prefer[1] == '\0' ? AF_INET6 : AF_INET;
    if (v4)
        return AF_INET;
    if (v6)
        return AF_INET6;
    return -1;
}

int getRetryNum(void) {
    if (st.ntries > 0)
        return st.ntries;
    const char *value = param(GP_VQD_KIO_API_NTRIES);
    if (value == nullptr) {
        st.ntries = 1;
        return st.ntries;
    }
    int n = isdigitstr_(value) ? my_atoi(value, 65536, 0) : INT_MAX;
    if (n == INT_MAX) {
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 23, 6449,
                                "%s: The value you set for VQD_KIO_API_NTRIES <%s> is not valid. Valid values are "
                                "between 1 and 65535. The default value of 1 is being applied instead"),
                  "getRetryNum", value);
        n = 1;
    }
    st.ntries = n;
    if (traceOrComm())
        vq_syslog(LOG_DEBUG, "VQD_KIO_API_NTRIES is %d", n);
    return n;
}

int initKioSock_(void) {
    if (reconcile(GP_VQD_KIO_PORT, GP_RUK_KIO_PORT) == nullptr && initenv_(nullptr, nullptr) < 0)
        return -1;
    int port = choosePort("udp");
    if (port < 0)
        return -1;
    st.addrFamily = getMyAddressFamily();
    if (st.addrFamily < 0)
        return -1;
    for (int slot = 0; slot < KIO_NSLOTS; ++slot) {
        memset(&sockIds_[slot], 0, sizeof(kioSockAddr));
        sockIds_[slot].sa.sa_family = sa_family_t(st.addrFamily);
        kiochans_[slot] = -1;
        if (slot == TCP) {
            sockaddr_setaddrspecial(&sockIds_[slot].sa, 2);
        } else {
            sockaddr_setaddrspecial(&sockIds_[slot].sa, 1);
            sockaddr_setport(&sockIds_[slot].sa, htons(uint16_t(port)));
        }
    }
    return 0;
}

int getKioTcpPort_(void) {
    int port = choosePort("tcp");
    return port < 0 ? 65535 : htons(uint16_t(port));
}

int createKioSock_(struct sockaddr *addr) {
    if (st.addrFamily < 0)
        return -1;
    int ch = chanClientSocketExt_(st.addrFamily, SOCK_DGRAM, 0, geteuid() == 0 ? CHOPT_PRIVPORT : 0);
    if (ch < 0 || addr == nullptr)
        return ch;
    if (chanConnectExt_(ch, addr, -1, 0) < 0) {
        chanClose_(ch);
        return -1;
    }
    return ch;
}

int rcvKioDgram_(int chfd, char *buf, int) {
    kioSockAddr from;
    memset(&from, 0, sizeof from);
    return chanRcvDgramExt_(chfd, buf, KIO_DGRAM_MAX, &from.sa, st.recvtimeout_ * 1000);
}

void err_return_(int replyCode) {
    static const struct {
        int code, err;
    } table[] = {{2, 4},    {3, 21},   {4, 10},   {5, 11},   {6, 3},    {7, 6},    {8, 4},    {9, 14},
                 {10, 15},  {11, 16},  {12, 19},  {13, 17},  {14, 18},  {15, 56},  {16, 57},  {17, 58},
                 {18, 59},  {21, 66},  {22, 64},  {24, 90},  {25, 89},  {26, 101}, {28, 111}, {29, 118},
                 {30, 119}, {31, 120}, {32, 121}, {33, 25},  {34, 80},  {35, 122}, {37, 123}, {38, 124},
                 {39, 125}, {40, 127}, {41, 128}, {44, 135}, {45, 137}, {46, 138}, {47, 139}};
    for (const auto &row : table) {
        if (row.code == replyCode) {
            vqerrno = row.err;
            return;
        }
    }
    vqerrno = replyCode + 10000;
}

int vq_callKioUdpOptimize(int on) {
    st.libCallKioUdpOptimize_ = on;
    return on;
}

int vq_isCallKioUdpOptimize(void) { return st.libCallKioUdpOptimize_; }

void callKioUdpEnforceMulticast_(int on) { st.libCallKioUdpEnforceMulticast_ = on; }

int isCallKioUdpEnforceMulticast_(void) { return st.libCallKioUdpEnforceMulticast_; }

int cleanupMasterList(void) {
    free(st.masterList);
    st.masterList = nullptr;
    return 0;
}

int setKioMode(int mode) {
    st.iskiomode = mode;
    return mode;
}

void freeupVqdLiveConf(vqdLiveConf *conf) {
    if (conf == nullptr)
        return;
    free(conf->text);
    conf->text = nullptr;
    if (conf->count == 0)
        return;
    if (conf->keys == nullptr || conf->values == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s %s", "freeupVqdLiveConf", _i18n_msg_get(vq_catd, 33, 2604, "invalid"),
                  _i18n_msg_get(vq_catd, 33, 4000, "Parameter"));
        return;
    }
    for (int i = 0; i < conf->count; ++i) {
        free(conf->keys[i]);
        conf->keys[i] = nullptr;
        free(conf->values[i]);
        conf->values[i] = nullptr;
    }
    free(conf->keys);
    conf->keys = nullptr;
    free(conf->values);
    conf->values = nullptr;
}

// ---- The calls ----

int callKio_(int reqCode, void *req, vqdBodyCodec reqCodec, void *reply, vqdBodyCodec replyCodec, const char *host,
             int options, RUKHeader *replyHdr) {
    CallBuffers b;
    b.sbuf = static_cast<char *>(malloc(KIO_SENDBUF_SIZE));
    if (b.sbuf == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 5, "%s: %s(%s) failed."), "callKio_", "malloc", "sbuf");
        return -1;
    }
    b.rbuf = static_cast<char *>(calloc(1, KIO_RECVBUF_SIZE));
    if (b.rbuf == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 5, "%s: %s(%s) failed."), "callKio_", "malloc", "rbuf");
        return -1;
    }
    masterKioDown = 0;

    if (st.first) {
        if (initKioSock_() < 0)
            return -1;
        st.conntimeout_ = timeoutKey(param(GP_VQD_API_CONNTIMEOUT), st.conntimeout_, 5);
        st.recvtimeout_ = timeoutKey(param(GP_VQD_API_RECVTIMEOUT), st.recvtimeout_, 20);
        st.first = false;
    }

    RUKHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    initRUKHeader_(&hdr);
    hdr.opCode = int16_t(reqCode);
    hdr.refCode = uint16_t(getRefNum_());
    hdr.version = RUK_HEADER_VERSION;
    hdr.flags = 0;
    XDR xdrs;
    xdrmem_create(&xdrs, b.sbuf, KIO_SENDBUF_SIZE, XDR_ENCODE);
    if (!xdr_encodeMsg_RUK(&xdrs, req, &hdr, reqCodec, 0, nullptr)) {
        xdr_destroy(&xdrs);
        vqerrno = 1;
        return -1;
    }
    int len = int(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);

    RUKHeader rhdr;
    memset(&rhdr, 0, sizeof rhdr);
    char *bodyData = b.rbuf;
    unsigned bodyLen = KIO_RECVBUF_SIZE;

    if (options & KIO_CALL_TCP) {
        st.InCallKio = 1;
        int ntries = getRetryNum();
        int rc = -1;
        for (int i = 0; i < ntries; ++i) {
            if (i > 0)
                stillTrying();
            free(b.body);
            b.body = nullptr;
            rc = callKioTcp(b.sbuf, &b.body, len, &rhdr, options);
            if (rc == 0)
                break;
        }
        st.InCallKio = 0;
        if (rc < 0)
            return -1;
        if (b.body != nullptr) {
            bodyData = b.body;
            bodyLen = rhdr.length;
        }
        xdrmem_create(&xdrs, bodyData, bodyLen, XDR_DECODE);
    } else {
        UdpCall c;
        c.sbuf = b.sbuf;
        c.rbuf = b.rbuf;
        c.len = len;
        c.hdr = &hdr;
        int ntries = st.InCallKio ? 1 : getRetryNum();
        const char *servers = param(GP_VQD_SERVER_HOSTS);
        int rc = -1;
        for (int i = 0;;) {
            rc = callKioUdp(c, host, options);
            if (rc < 0 && servers != nullptr && reqCode != 2 && host == nullptr && (vqerrno == 4 || vqerrno == 101))
                rc = callKioServerHosts(c, options);
            if (rc == 0 || ++i >= ntries)
                break;
            stillTrying();
        }
        if (rc < 0)
            return -1;
        if (options & KIO_CALL_NOREPLY)
            return 0;
        xdrmem_create(&xdrs, b.rbuf, KIO_DGRAM_MAX, XDR_DECODE);
        if (!xdr_RUKHeader(&xdrs, &rhdr) || !bodyOnly(&xdrs, b.rbuf, rhdr)) {
            xdr_destroy(&xdrs);
            vqerrno = 1;
            return -1;
        }
    }

    vqd_kio_version = rhdr.version;
    if (rhdr.opCode != KIOE_NO_ERR) {
        xdr_destroy(&xdrs);
        err_return_(rhdr.opCode);
        return -1;
    }
    if (reply != nullptr && replyCodec != nullptr && !replyCodec(&xdrs, reply, &rhdr)) {
        xdr_destroy(&xdrs);
        vqerrno = 1;
        return -1;
    }
    xdr_destroy(&xdrs);
    if (replyHdr != nullptr)
        *replyHdr = rhdr;
    return 0;
}

int daemonCallKio_(int reqCode, void *req, vqdBodyCodec reqCodec, void *reply, vqdBodyCodec replyCodec,
                   const char *host, int options, RUKHeader *replyHdr) {
    return callKio_(reqCode, req, reqCodec, reply, replyCodec, host, options | KIO_CALL_TCP, replyHdr);
}

int cmdCallKIO_(const char *host, char *req, int reqLen, char **replyBody, RUKHeader *replyHdr) {
    if (logclass & LC_COMM)
        vq_syslog(LOG_DEBUG, "%s: Entering this routine ... host=<%s>", "cmdCallKIO_", host != nullptr ? host : "");
    if (replyBody != nullptr)
        *replyBody = nullptr;
    vqerrno = 0;
    if (replyBody == nullptr || req == nullptr || reqLen < 0) {
        vqerrno = 3;
        return -1;
    }
    int port = getKioTcpPort_();
    if (logclass & LC_COMM)
        vq_syslog(LOG_DEBUG, "%s: kio_port = %d", "cmdCallKIO_", ntohs(uint16_t(port)));

    struct addrinfo *ai = host != nullptr ? ns_getAddrinfoByName_(host) : nullptr;
    if (ai == nullptr || ai->ai_addr == nullptr) {
        ns_freeaddrinfo(ai);
        vqerrno = 46;
        if (logclass & LC_TRACE)
            vq_syslog(LOG_DEBUG, "cmdCallKIO: ns_getAddrinfoByName_(%s) failed:%m", host != nullptr ? host : "");
        return -1;
    }
    kioSockAddr peer;
    memset(&peer, 0, sizeof peer);
    int size = sockaddr_size(ai->ai_addr);
    if (size <= 0 || size_t(size) > sizeof peer) {
        ns_freeaddrinfo(ai);
        vqerrno = 46;
        return -1;
    }
    memcpy(&peer, ai->ai_addr, size_t(size));
    ns_freeaddrinfo(ai);
    sockaddr_setport(&peer.sa, port);
    if (logclass & LC_TRACE) {
        char text[64];
        const char *addr = sockaddr_ntop_address(&peer.sa, text, sizeof text, 0);
        vq_syslog(LOG_DEBUG1, "serv_connect: Server host address is <%s>, port number is <%d>",
                  addr != nullptr ? addr : "<unknown>", ntohs(uint16_t(port)));
    }

    int ch = chanClientSocketExt_(peer.sa.sa_family, SOCK_STREAM, 0, 0);
    if (ch < 0)
        return -1;
    if (chanConnectExt_(ch, &peer.sa, st.conntimeout_ * 1000, 0) < 0) {
        if (errno == ECONNREFUSED)
            vqerrno = 5;
        chanClose_(ch);
        return -1;
    }
    RUKHeader localHdr;
    RUKHeader *hdr = replyHdr != nullptr ? replyHdr : &localHdr;
    chanBuf request;
    memset(&request, 0, sizeof request);
    request.next = request.prev = &request;
    request.data = req;
    request.len = reqLen;
    chanBuf reply;
    memset(&reply, 0, sizeof reply);
    reply.next = reply.prev = &reply;
    if (chanRpc_(ch, &request, &reply, hdr, st.recvtimeout_ * 1000) < 0) {
        chanClose_(ch);
        return -1;
    }
    *replyBody = reply.data;
    chanClose_(ch);
    return int(hdr->length);
}

void resetKioCall_(void) {
    for (int slot = 0; slot < KIO_NSLOTS; ++slot)
        closeSlot(slot);
    free(st.masterList);
    st = KioCallState();
    memset(&masterInfo_, 0, sizeof masterInfo_);
    masterknown_ = 0;
    masterKioDown = 0;
    vqd_kio_version = 0;
}
