// Master location, routing and retries of batch requests. See
// batch/core/master_route.h.

#include "batch/core/master_route.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/vqb_init.h"

namespace {

// Base-library error numbers the retries look at.
constexpr int kVqeMasterUnknown = 4;
constexpr int kVqeKioDown = 5;
constexpr int kVqeTimeout = 12;
constexpr int kVqeBadCluster = 51;

// Receive time-out of host daemon requests when none is configured.
constexpr int kNbdRecvTimeout = 30;

typedef char *(*masterNameFn)(void);

struct MasterRouteState {
    char *cachedMaster = nullptr;  // owned
    int caching = 0;
    int pluginOn = 1;
    int pluginLoaded = 0;
    void *pluginHandle = nullptr;
    masterNameFn pluginFn = nullptr;
    uint16_t jrPort = 0;           // network order; 0 = not known
    int ntries = 0;
    int ntriesRead = 0;
};
MasterRouteState g_mr;

bool logOn(int cls) { return (logclass & cls) != 0; }

const char *param(int pos) { return vqbParams[pos].paramValue; }

void notice(int msgNum, const char *text) { fputs(_i18n_msg_get(vq_catd, VQB_NL_SETN, msgNum, text), stderr); }

void sleepSeconds(long long seconds) {
    long long ms = seconds * 1000LL;
    if (ms > INT_MAX) ms = INT_MAX;
    millisleep_(static_cast<int>(ms));
}

// A pause between two tries: `seconds` when that is at least 1, else the
// retry step, so that no retry loop runs without waiting.
void pauseBeforeRetry(int seconds) { sleepSeconds(seconds >= 1 ? seconds : hbdRetrySleep()); }

// The request code in the header at the front of an encoded request.
bool requestHeader(char *req, int reqLen, VQDHeader *hdr) {
    memset(hdr, 0, sizeof(*hdr));
    if (req == nullptr || reqLen < getVqdHeaderLen()) return false;
    XDR xdrs;
    xdrmem_create(&xdrs, req, static_cast<u_int>(reqLen), XDR_DECODE);
    bool ok = xdr_VQDHeader(&xdrs, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

void headerFailed(const char *fname) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), fname, "xdr_VQDHeader");
    vqberrno = VQBE_XDR;
}

// The master host of a named cluster, as the information daemon knows it.
// false with vqberrno set (83, or what `badName` gives for vqerrno 51).
bool clusterMaster(const char *cluster, std::string *host, int badName, int otherwise, const char *fname) {
    char *list[1] = {const_cast<char *>(cluster)};
    int n = 1;
    clusterInfo *ci = vq_clusterinfo(nullptr, &n, list, 1, 0);
    if (ci == nullptr || n < 1) {
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: vq_clusterinfo() failed", fname);
        vqberrno = (ci == nullptr && vqerrno == kVqeBadCluster) ? badName : otherwise;
        return false;
    }
    if (!(ci[0].status & 1)) {
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Remote cluster not OK", fname);
        vqberrno = badName;
        return false;
    }
    host->assign(ci[0].masterName, strnlen(ci[0].masterName, sizeof(ci[0].masterName)));
    return true;
}

// Tries of the broker road: JR_NTRIES when it is an integer from 0 up to
// (not including) the largest int, else the largest int. 0 turns the road off.
int jrTries(void) {
    const char *text = getenv("JR_NTRIES");
    if (text != nullptr && isint_(text)) {
        int n = atoi(text);
        if (n >= 0 && n < INT_MAX) return n;
    }
    return INT_MAX;
}

void dropSession(int *connectedSock) {
    if (connectedSock != nullptr && *connectedSock >= 0) {
        chanClose_(*connectedSock);
        *connectedSock = -1;
    }
}

void dropReply(char **replyBuf) {
    if (replyBuf != nullptr) {
        free(*replyBuf);
        *replyBuf = nullptr;
    }
}

// The broker road of callmaster: -1 after the last failed try.
int brokerRoad(int count, char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock,
               int extraWanted, lenData *extra) {
    static const char fname[] = "callmaster";
    bool lastWasBusy = false;
    for (long long i = 1; i <= count; i++) {
        int cc = callJr(req, reqLen, replyBuf, hdr, connectedSock, extraWanted, extra);
        bool busy = cc >= 0 && hdr->opCode == VQB_ST_JR_NO_HBD;
        if (cc != -2 && !busy) return cc;
        bool last = i == count;
        lastWasBusy = busy;
        if (busy) {
            dropReply(replyBuf);
            dropSession(connectedSock);
            if (!last) {
                notice(4, "jobrelay could not reach the hubd ... still trying\n");
                pauseBeforeRetry(_vqb_conntimeout);
            }
        } else {
            switch (vqberrno) {
                case VQBE_CONN_TIMEOUT:
                    if (!last) {
                        notice(5, "Cannot connect to jobrelay. Please wait ...\n");
                        pauseBeforeRetry(0);
                    }
                    break;
                case VQBE_CONN_REFUSED:
                    if (!last) {
                        notice(6, "jobrelay is down. Please wait ...\n");
                        pauseBeforeRetry(_vqb_conntimeout);
                    }
                    break;
                case VQBE_VQDLIB:
                    if (!last) {
                        if (vqerrno == kVqeTimeout)
                            notice(7, "jobrelay is processing your request. Please wait ...\n");
                        else
                            notice(5, "Cannot connect to jobrelay. Please wait ...\n");
                        pauseBeforeRetry(0);
                    }
                    break;
                default:
                    if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: callJr() failed: %s", fname, vqb_sysmsg());
                    return -1;
            }
        }
        clearCachedMasterName();
    }
    // A broker that never reached the master leaves its status as the reason.
    if (lastWasBusy) vqberrno = VQB_ST_JR_NO_HBD;
    return -1;
}

}  // namespace

// ---- Settings ----

int getVqbNtries(void) {
    if (!g_mr.ntriesRead) {
        const char *text = getenv("VQB_NTRIES");
        g_mr.ntries = text != nullptr ? atoi(text) : INT_MAX;
        g_mr.ntriesRead = 1;
    }
    return g_mr.ntries;
}

int hbdRetrySleep(void) {
    const char *text = param(BP_VQB_QUERY_RETRY_INTERVAL_STEP);
    if (text == nullptr) return 1;
    if (isint_(text) && atoi(text) >= 1) return atoi(text);
    vq_syslog(LOG_WARNING,
              "%s: VQB_QUERY_RETRY_INTERVAL_STEP value <%s> must be a positive integer. Setting to default value of %d seconds.",
              "hbdRetrySleep", text, 1);
    return 1;
}

int isApiVerbose(void) {
    const char *text = param(BP_VQB_API_VERBOSE);
    return (text != nullptr && strcasecmp(text, "n") == 0) ? 0 : 1;
}

int isQueryRequest(int reqCode) {
    static const int codes[] = {2,  3,  5,  6,   7,   17,  18,  20,  24,  30,  36,  47,  48,  60, 61,
                                91, 97, 119, 121, 122, 124, 132, 135, 142, 161, 200, 201, 202, 203};
    for (int c : codes)
        if (c == reqCode) return 1;
    return 0;
}

int getCallServerFlags(int reqCode) {
    if (param(BP_VQD_ZQ) != nullptr) return CALL_SERVER_NO_HANDSHAKE;
    if (reqCode == 1) {
        const char *text = param(BP_VQB_ENABLE_SUB_HANDSHAKE);
        return (text != nullptr && strcasecmp(text, "y") == 0) ? 0 : CALL_SERVER_NO_HANDSHAKE;
    }
    if (reqCode == 96) return CALL_SERVER_NO_HANDSHAKE;
    return 0;
}

// ---- The master host ----

const char *getMasterName(void) {
    static const char fname[] = "getMasterName";
    if (g_mr.cachedMaster != nullptr) return g_mr.cachedMaster;

    if (g_mr.pluginOn) {
        const char *dir = param(BP_VQD_LIBDIR);
        if (!g_mr.pluginLoaded && dir != nullptr) {
            std::string path = std::string(dir) + "/" + VQB_MNAME_LIB;
            g_mr.pluginHandle = soOpen_(path.c_str());
            if (g_mr.pluginHandle != nullptr) {
                g_mr.pluginFn = reinterpret_cast<masterNameFn>(soSym_(g_mr.pluginHandle, VQB_MNAME_FUNC));
                g_mr.pluginLoaded = 1;
                if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: Lib %s found", fname, path.c_str());
            } else {
                g_mr.pluginOn = 0;
                if (logOn(LC_COMM))
                    vq_syslog(LOG_DEBUG, "%s: No %s found, default to master kio host.", fname, path.c_str());
            }
        }
        if (g_mr.pluginFn != nullptr) {
            char *name = g_mr.pluginFn();
            if (name != nullptr) {
                if (!g_mr.caching) return name;
                g_mr.cachedMaster = putstr_(name);
                if (g_mr.cachedMaster != nullptr) return g_mr.cachedMaster;
                return name;
            }
        }
    }

    int ntries = getVqbNtries();
    for (int tries = 1;; tries++) {
        char *name = vq_getmastername();
        if (name != nullptr) {
            if (!g_mr.caching) return name;
            g_mr.cachedMaster = putstr_(name);
            return g_mr.cachedMaster != nullptr ? g_mr.cachedMaster : name;
        }
        if (vqerrno != kVqeTimeout && vqerrno != kVqeKioDown && vqerrno != kVqeMasterUnknown) break;
        if (tries >= ntries) break;
        if (isApiVerbose()) notice(2, "VQD daemon (KIO) not responding ... still trying\n");
        pauseBeforeRetry(_vqb_conntimeout);
    }
    vqberrno = VQBE_VQDLIB;
    return nullptr;
}

void _cacheMasterName(void) {
    g_mr.caching = 1;
    getMasterName();
}

void clearCachedMasterName(void) {
    free(g_mr.cachedMaster);
    g_mr.cachedMaster = nullptr;
}

// ---- The broker ----

const char *getJrHost(void) {
    const char *host = param(BP_VQB_JOBRELAY_HOST);
    if (host == nullptr || strcmp(host, "VQB_MASTER") == 0) return getMasterName();
    return host;
}

uint16_t getJrPort(void) {
    if (g_mr.jrPort != 0) return g_mr.jrPort;
    const char *text = param(BP_VQB_JOBRELAY_PORT);
    if (text == nullptr || !isint_(text) || atoi(text) <= 0) return 0;
    g_mr.jrPort = htons(static_cast<uint16_t>(static_cast<unsigned>(atoi(text)) & 0xffffu));
    return g_mr.jrPort;
}

int callJr(char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock, int extraWanted,
           lenData *extra) {
    static const char fname[] = "calljr";
    if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", fname);
    const char *found = getJrHost();
    if (found == nullptr) {
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: getJrHost() failed", fname);
        return -1;
    }
    std::string host(found);
    uint16_t port = getJrPort();
    if (port == 0) {
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: getJrPort() failed", fname);
        vqberrno = VQBE_SERVICE;
        return -1;
    }
    VQDHeader reqHdr;
    if (!requestHeader(req, reqLen, &reqHdr)) {
        headerFailed(fname);
        return -1;
    }
    int flags = getCallServerFlags(reqHdr.opCode);
    if (logOn(LC_TRACE)) {
        vq_syslog(LOG_DEBUG, "%s: jrHost=%s", fname, host.c_str());
        vq_syslog(LOG_DEBUG, "%s: jrPort=%d", fname, ntohs(port));
    }
    int cc = call_server(host.c_str(), port, req, reqLen, replyBuf, hdr, _vqb_conntimeout, _vqb_recvtimeout,
                         connectedSock, extraWanted, extra, flags);
    if (logOn(LC_TRACE))
        vq_syslog(LOG_DEBUG3, "%s: rc=%d vqberrno=%d vqerrno=%d", fname, cc, vqberrno, vqerrno);
    return cc;
}

// ---- The master ----

int callhbd(const char *cluster, char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock,
            int extraWanted, lenData *extra) {
    static const char fname[] = "callhbd";
    if (logOn(LC_TRACE | LC_PERFM)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", fname);
    bool firstReject = true;
    for (int tries = 1;; tries++) {
        std::string host;
        if (cluster == nullptr) {
            const char *master = getMasterName();
            if (master == nullptr) {
                if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: getMasterName() failed", fname);
                return -1;
            }
            host = master;
        } else if (!clusterMaster(cluster, &host, VQBE_BAD_CLUSTER, VQBE_BAD_CLUSTER, fname)) {
            return -1;
        }
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: masterHost=%s", fname, host.c_str());

        bool remote = false;
        if (cluster != nullptr) {
            const char *local = vq_getclustername();
            if (local == nullptr) {
                vqberrno = VQBE_VQDLIB;
                if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: vq_getclustername() failed", fname);
                return -1;
            }
            remote = strcmp(local, cluster) != 0;
        }

        VQDHeader reqHdr;
        if (!requestHeader(req, reqLen, &reqHdr)) {
            headerFailed(fname);
            return -1;
        }
        int code = reqHdr.opCode;
        uint16_t port;
        if (!remote && isQueryRequest(code) && (code == 2 || code == 91 || code == 161 || queryPortEnhanced()))
            port = get_hbd_queryport();
        else
            port = get_hbd_port();
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: hbd_port=%d", fname, ntohs(port));

        int cc = call_server(host.c_str(), port, req, reqLen, replyBuf, hdr, _vqb_conntimeout, _vqb_recvtimeout,
                             connectedSock, extraWanted, extra, getCallServerFlags(code));
        if (logOn(LC_TRACE))
            vq_syslog(LOG_DEBUG3, "call_server: cc=%d vqberrno=%d vqerrno=%d", cc, vqberrno, vqerrno);
        if (cc >= 0) return cc;
        if (cc == -1) return -1;
        if (tries >= getVqbNtries()) return -1;

        switch (vqberrno) {
            case VQBE_NOVQD_HOST:
                if (firstReject) {
                    firstReject = false;
                    clearCachedMasterName();
                    continue;
                }
                if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: call_server() failed: %s", fname, vqb_sysmsg());
                return -1;
            case VQBE_VQDLIB:
                if (vqerrno == kVqeTimeout)
                    printHbdBusyMsg();
                else
                    printHbdConnectFailMsg();
                pauseBeforeRetry(0);
                break;
            case VQBE_CONN_TIMEOUT:
                printHbdConnectFailMsg();
                pauseBeforeRetry(0);
                break;
            case VQBE_CONN_REFUSED:
                printHbdDownMsg();
                pauseBeforeRetry(_vqb_conntimeout);
                break;
            default:
                if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: call_server() failed: %s", fname, vqb_sysmsg());
                return -1;
        }
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: callhbd() failed: %M", fname);
        clearCachedMasterName();
    }
}

int callmaster(const char *cluster, char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock,
               int extraWanted, lenData *extra) {
    if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "callmaster");
    if (cluster == nullptr) cluster = isCmdFromMGJob();

    if (cluster == nullptr && getJrPort() != 0) {
        int count = jrTries();
        if (count >= 1) return brokerRoad(count, req, reqLen, replyBuf, hdr, connectedSock, extraWanted, extra);
    }

    int code = hdr != nullptr ? hdr->opCode : 0;
    long long left = getVqbNtries();
    int step = hbdRetrySleep();
    for (long long n = 0;;) {
        int cc = callhbd(cluster, req, reqLen, replyBuf, hdr, connectedSock, extraWanted, extra);
        if (!isQueryRequest(code)) return cc;
        int status = cc < 0 ? vqberrno : hdr->opCode;
        if (status != VQB_ST_QUERY_LIMIT && status != VQB_ST_QUERY_LIMIT2) return cc;

        if (status == VQB_ST_QUERY_LIMIT)
            printHbdRetryMsg();
        else
            fputs("Batch system concurrent query limit exceeded ... ", stderr);
        if (left != INT_MAX) {
            left--;
            if (left == 0) {
                fputs("\n", stderr);
                return cc;
            }
        }
        if (cc >= 0) dropReply(replyBuf);
        dropSession(connectedSock);
        n++;
        if (param(BP_VQB_HBD_QUERY_RETRY_MSG) == nullptr)
            fprintf(stderr, "retrying in %lld second(s).\n", static_cast<long long>(step) * n);
        sleepSeconds(static_cast<long long>(step) * n);
    }
}

// ---- Host daemons and the policy daemon ----

int cmdCallNBD_(const char *host, char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock) {
    static const char fname[] = "cmdCallNBD_";
    if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: Entering this routine... host=<%s>", fname, host != nullptr ? host : "");
    uint16_t port = get_nbd_port();
    if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: nbd_port=%d", fname, ntohs(port));
    int recvTimeout = _vqb_recvtimeout != 0 ? _vqb_recvtimeout : kNbdRecvTimeout;
    int cc = call_server(host, port, req, reqLen, replyBuf, hdr, _vqb_conntimeout, recvTimeout, connectedSock, 0,
                         nullptr, CALL_SERVER_NO_HANDSHAKE);
    if (cc >= 0) return cc;
    if (logOn(LC_COMM)) vq_syslog(LOG_DEBUG, "%s: cc=%d vqberrno=%d vqerrno=%d", fname, cc, vqberrno, vqerrno);
    return -1;
}

int callgrl(char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock, int extraWanted,
            lenData *extra) {
    static const char fname[] = "callgrl";
    if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", fname);
    const char *cluster = param(BP_VQB_GRL_CLUSTER);
    if (cluster == nullptr) {
        vqberrno = VQBE_BAD_GRL_CLUSTER;
        return -1;
    }
    std::string host;
    if (!clusterMaster(cluster, &host, VQBE_BAD_GRL_CLUSTER, VQBE_VQDLIB, fname)) return -1;

    int ntries = getVqbNtries();
    int cc = -1;
    for (int tries = 1;; tries++) {
        VQDHeader reqHdr;
        if (!requestHeader(req, reqLen, &reqHdr)) {
            headerFailed(fname);
            return cc;
        }
        uint16_t port = get_grl_port();
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: grlPort=%d", fname, ntohs(port));
        cc = call_server(host.c_str(), port, req, reqLen, replyBuf, hdr, _vqb_conntimeout, _vqb_recvtimeout,
                         connectedSock, extraWanted, extra, 0);
        if (logOn(LC_TRACE))
            vq_syslog(LOG_DEBUG3, "call_server: cc=%d vqberrno=%d vqerrno=%d", cc, vqberrno, vqerrno);
        if (cc >= 0 || cc == -1) return cc;

        int pause = 0;
        switch (vqberrno) {
            case VQBE_VQDLIB:
                if (vqerrno == kVqeTimeout)
                    notice(4, "GRL is processing your request. Please wait ...\n");
                else
                    notice(10, "GRL is down. Please wait...\n");
                break;
            case VQBE_CONN_TIMEOUT:
                notice(8, "Cannot connect to GRL. Please wait ...\n");
                break;
            case VQBE_CONN_REFUSED:
                notice(9, "GRL is down. Please wait...\n");
                pause = _vqb_conntimeout;
                break;
            default:
                if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: call_server() failed: %s\n", fname, vqb_sysmsg());
                return cc;
        }
        if (logOn(LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: call_server() failed: %M\n", fname);
        if (tries >= ntries) return cc;
        pauseBeforeRetry(pause);
    }
}

// ---- CPU factors ----

float *getCpuFactor(const char *name, int kind) {
    for (;;) {
        float *factor = kind == 1 ? vq_gethostfactor(name) : vq_getmodelfactor(name);
        if (factor != nullptr) return factor;
        if (vqerrno != kVqeTimeout && vqerrno != kVqeKioDown && vqerrno != kVqeMasterUnknown) break;
        notice(2, "VQD daemon (KIO) not responding ... still trying\n");
        pauseBeforeRetry(_vqb_conntimeout);
    }
    vqberrno = VQBE_VQDLIB;
    return nullptr;
}

void resetMasterRoute_(void) {
    clearCachedMasterName();
    if (g_mr.pluginHandle != nullptr) soClose_(g_mr.pluginHandle);
    g_mr = MasterRouteState{};
}
