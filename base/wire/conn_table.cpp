#include "base/wire/conn_table.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

hashTable conn_table = {};

namespace {

constexpr uint32_t kInfLow = 0xFFFFFFFFu;
constexpr uint32_t kInfHigh = 0x7FFFFFFFu;
constexpr rlim_t kOpenFileFloor = 65536;

long systemOpenMax() { return sysconf(_SC_OPEN_MAX); }

struct ConnState {
    long (*openMax)(void) = systemOpenMax;
    HostSock *sockIndex = nullptr;
    // The result lists, as long as the table: they grow geometrically and
    // are kept for the next call.
    std::vector<connInfo> connlist;
    std::vector<char *> connnamelist;
};
ConnState state;

void freeSockIndex() {
    while (state.sockIndex != nullptr) {
        HostSock *next = state.sockIndex->next;
        free(state.sockIndex);
        state.sockIndex = next;
    }
}

bool ensureTable() {
    if (conn_table.slotPtr == nullptr) h_initTab_(&conn_table, 0);
    return conn_table.slotPtr != nullptr;
}

// The entry of a host name in any form, or null.
hashEnt *entryOf(const char *hostName) {
    if (conn_table.slotPtr == nullptr) return nullptr;
    char official[NS_HOSTNAME_AREA];
    if (ns_getHostNameByName_(hostName, official, sizeof official) == nullptr) return nullptr;
    return h_getEnt_(&conn_table, official);
}

void encodeValue(rlim_t v, uint32_t *low, uint32_t *high) {
    if (v == RLIM_INFINITY) {
        *low = kInfLow;
        *high = kInfHigh;
    } else {
        *low = static_cast<uint32_t>(v & 0xFFFFFFFFu);
        *high = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    }
}

rlim_t decodeValue(uint32_t low, uint32_t high) {
    if (low == kInfLow && high == kInfHigh) return RLIM_INFINITY;
    return static_cast<rlim_t>((static_cast<uint64_t>(high) << 32) | low);
}

void traceLimit(const char *routine, int limitNo, const struct rlimit *lim, const vqdLimit *w) {
    if ((logclass & LC_TRACE) == 0) return;
    vq_syslog(LOG_DEBUG3,
              "%s limit %d rlim_cur %ld %x rlim_max %ld %x curl %d %x curh %d %x maxl %d %x maxh %d %x "
              "rlim_inf %d %x\r",
              routine, limitNo, static_cast<long>(lim->rlim_cur), static_cast<unsigned>(lim->rlim_cur),
              static_cast<long>(lim->rlim_max), static_cast<unsigned>(lim->rlim_max),
              static_cast<int>(w->curl), w->curl, static_cast<int>(w->curh), w->curh,
              static_cast<int>(w->maxl), w->maxl, static_cast<int>(w->maxh), w->maxh,
              static_cast<int>(RLIM_INFINITY), static_cast<unsigned>(RLIM_INFINITY));
}

}  // namespace

void initconntbl_(void) {
    if (conn_table.slotPtr != nullptr) {
        // The socket index points into the keys that go away with the table.
        freeSockIndex();
        h_freeTab_(&conn_table, nullptr);
    }
    h_initTab_(&conn_table, 0);
}

void inithostsock_(void) { freeSockIndex(); }

int connected_(const char *hostName, int sock, int aux, int seqNo) {
    if (!ensureTable()) return -1;
    int isNew = 0;
    hashEnt *ent = h_addEnt_(&conn_table, hostName, &isNew);
    if (ent == nullptr) return -1;
    auto *data = static_cast<connHostData *>(ent->hData);
    if (data == nullptr) {
        data = static_cast<connHostData *>(malloc(sizeof(connHostData)));
        if (data == nullptr) {
            if (isNew) h_delEnt_(&conn_table, ent);
            return -1;
        }
        data->sock = data->aux = data->seqNo = -1;
        ent->hData = data;
    }
    if (sock >= 0) {
        data->sock = sock;
        hostIndex_(ent->keyname, sock);
    }
    if (aux >= 0) data->aux = aux;
    if (seqNo >= 0) data->seqNo = seqNo;
    return 0;
}

int hostIndex_(char *hostName, int sock) {
    auto *node = static_cast<HostSock *>(malloc(sizeof(HostSock)));
    if (node == nullptr) {
        vq_syslog(LOG_ERR, "hostIndex_ : malloc HostSock failed");
        exit(255);
    }
    node->sock = sock;
    node->hostName = hostName;
    node->next = state.sockIndex;
    state.sockIndex = node;
    return sock;
}

int delhostbysock_(int sock) {
    for (HostSock **link = &state.sockIndex; *link != nullptr; link = &(*link)->next) {
        if ((*link)->sock != sock) continue;
        HostSock *gone = *link;
        *link = gone->next;
        free(gone);
        return 0;
    }
    return -1;
}

int gethostbysock_(int sock, char *buf) {
    if (buf == nullptr) return -1;
    for (HostSock *n = state.sockIndex; n != nullptr; n = n->next) {
        if (n->sock == sock && n->hostName != nullptr) {
            mystrncpy(buf, n->hostName, CONN_HOSTNAME_AREA);
            return 0;
        }
    }
    strcpy(buf, "VQD_HOST_NULL");
    return -1;
}

connHostData *_gethostdata_(const char *hostName) {
    hashEnt *ent = entryOf(hostName);
    return ent != nullptr ? static_cast<connHostData *>(ent->hData) : nullptr;
}

int _isconnected_(const char *hostName, int *out) {
    connHostData *d = _gethostdata_(hostName);
    if (d == nullptr) return 0;
    if (out != nullptr) {
        out[0] = d->sock;
        out[1] = d->aux;
    }
    return 1;
}

int _getcurseqno_(const char *hostName) {
    connHostData *d = _gethostdata_(hostName);
    return d != nullptr ? d->seqNo : -1;
}

void _setcurseqno_(const char *hostName, int seqNo) {
    connHostData *d = _gethostdata_(hostName);
    if (d != nullptr) d->seqNo = seqNo;
}

int vq_isconnected(const char *hostName) { return entryOf(hostName) != nullptr ? 1 : 0; }

int getConnectionNum_(const char *hostName) {
    hashEnt *ent = entryOf(hostName);
    if (ent == nullptr) return -1;
    auto *data = static_cast<connHostData *>(ent->hData);
    const int sock = data != nullptr ? data->sock : -1;
    // Every node of this host goes, not only the one of its current socket:
    // nodes left behind would point at the key freed below.
    for (HostSock **link = &state.sockIndex; *link != nullptr;) {
        if ((*link)->hostName == ent->keyname) {
            HostSock *gone = *link;
            *link = gone->next;
            free(gone);
        } else {
            link = &(*link)->next;
        }
    }
    h_delEnt_(&conn_table, ent);
    return sock;
}

// Makes room for every entry of the table in v, plus `extra`. false (vqerrno
// 23) when memory runs out.
template <typename T>
bool roomForAll(std::vector<T> &v, size_t extra) {
    size_t n = conn_table.slotPtr != nullptr ? static_cast<size_t>(conn_table.numEnts) : 0;
    try {
        v.resize(n + extra);
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        return false;
    }
    return true;
}

int _findmyconnections_(connInfo **list) {
    if (!roomForAll(state.connlist, 0)) return -1;
    int n = 0;
    if (conn_table.slotPtr != nullptr) {
        hashIter it;
        for (hashEnt *ent = h_firstEnt_(&conn_table, &it); ent != nullptr; ent = h_nextEnt_(&it)) {
            auto *d = static_cast<connHostData *>(ent->hData);
            state.connlist[n].hostName = ent->keyname;
            state.connlist[n].sock = d != nullptr ? d->sock : -1;
            state.connlist[n].aux = d != nullptr ? d->aux : -1;
            ++n;
        }
    }
    if (n > 0 && list != nullptr) *list = state.connlist.data();
    return n;
}

char **vq_findmyconnections(void) {
    if (!roomForAll(state.connnamelist, 1)) return nullptr;
    int n = 0;
    if (conn_table.slotPtr != nullptr) {
        hashIter it;
        for (hashEnt *ent = h_firstEnt_(&conn_table, &it); ent != nullptr; ent = h_nextEnt_(&it))
            state.connnamelist[n++] = ent->keyname;
    }
    state.connnamelist[n] = nullptr;
    return state.connnamelist.data();
}

void rlimitEncode_(vqdLimit *out, const struct rlimit *lim, int limitNo) {
    if (out == nullptr || lim == nullptr) return;
    encodeValue(lim->rlim_cur, &out->curl, &out->curh);
    encodeValue(lim->rlim_max, &out->maxl, &out->maxh);
    traceLimit("rlimitEncode_:", limitNo, lim, out);
}

void rlimitDecode_(const vqdLimit *in, struct rlimit *out, int limitNo) {
    if (in == nullptr || out == nullptr) return;
    out->rlim_cur = decodeValue(in->curl, in->curh);
    out->rlim_max = decodeValue(in->maxl, in->maxh);
    traceLimit("rlimitDecode_:", limitNo, out, in);
    if (limitNo == 6 || limitNo == 7) {
        const long openMax = state.openMax();
        const rlim_t cap =
            openMax >= static_cast<long>(kOpenFileFloor) ? static_cast<rlim_t>(openMax) : kOpenFileFloor;
        if (out->rlim_cur > cap) out->rlim_cur = cap;
        if (out->rlim_max > cap) out->rlim_max = cap;
    }
}

void vq_setOpenMaxSource_(long (*fn)(void)) { state.openMax = fn != nullptr ? fn : systemOpenMax; }

void resetConnTable_(void) {
    freeSockIndex();
    if (conn_table.slotPtr != nullptr) h_freeTab_(&conn_table, nullptr);
    conn_table = hashTable{};
    state = ConnState{};
}
