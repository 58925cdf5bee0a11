// The host query; see batch/core/host_info.h.
#include "batch/core/host_info.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/objmsg/msg_generic.h"

namespace {

struct HostInfoState {
    hostDataReply reply;
    bool decoded;
};
HostInfoState gHosts;

bool_t decodeHosts(XDR *xdrs, void *body, VQDHeader *hdr) {
    gHosts.decoded = true;
    return xdr_hostDataReply(xdrs, static_cast<hostDataReply *>(body), hdr);
}

char gEmpty[] = "";

}  // namespace

hostInfoEnt *vqb_hostinfo_ex(char **names, int *numHosts, const char *resReq, int options) {
    if (numHosts == nullptr || *numHosts < 0) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    int n = *numHosts;
    *numHosts = 0;
    if (n > 1 && names == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    if (resReq != nullptr && strlen(resReq) > HOST_INFO_RESREQ_MAX) {
        vqberrno = VQBE_BAD_RESREQ;
        return nullptr;
    }

    std::vector<char *> slots;
    const char *cluster = nullptr;
    infoReq req{};
    req.options = options & ~0x8;
    char *local = nullptr;
    if (n == 0 || (n == 1 && names == nullptr)) {
        local = vq_getmyhostname2();
        if (n == 1 && local == nullptr) {
            vqberrno = VQBE_VQDLIB;
            return nullptr;
        }
    }
    if (n == 0) {
        if (resReq != nullptr && local != nullptr) {
            slots.push_back(local);
            req.options |= HOST_INFO_LOCAL_EXTRA;
        } else {
            slots.push_back(gEmpty);
        }
    } else if (names == nullptr) {
        slots.push_back(local);
        req.numNames = 1;
    } else {
        for (int i = 0; i < n && cluster == nullptr; i++)
            if (names[i] != nullptr && vq_isclustername(names[i]) > 0) cluster = names[i];
        if (cluster != nullptr) {
            slots.push_back(gEmpty);
        } else {
            for (int i = 0; i < n; i++) {
                if (names[i] == nullptr || strlen(names[i]) > HOST_INFO_NAME_MAX) {
                    *numHosts = i;
                    vqberrno = VQBE_BAD_HOST;
                    return nullptr;
                }
                slots.push_back(names[i]);
            }
            req.numNames = n;
        }
    }
    slots.push_back(nullptr);
    slots.push_back(nullptr);
    req.names = slots.data();
    req.resReq = resReq != nullptr ? const_cast<char *>(resReq) : gEmpty;
    if (resReq != nullptr) req.options |= HOST_INFO_RESREQ;

    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_HOST_INFO;
    gHosts.decoded = false;
    int cc = vqbExchangeEx_(
        VQB_ROUTE_MASTER, cluster, &hdr, &auth, &req,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(b), h); },
        xdrsize_infoReq(&req) + 124, &gHosts.reply, decodeHosts, nullptr, VQBE_BAD_HOST);
    if (cc < 0) {
        if (vqberrno == VQBE_BAD_HOST && gHosts.decoded) *numHosts = gHosts.reply.badHost;
        return nullptr;
    }
    if (!gHosts.decoded || gHosts.reply.numHosts == 0) {
        vqberrno = 0;
        return nullptr;
    }
    *numHosts = gHosts.reply.numHosts;
    return gHosts.reply.hosts;
}

hostInfoEnt *vqb_hostinfo(char **names, int *numHosts) {
    return vqb_hostinfo_ex(names, numHosts, nullptr, 0);
}

int sortHostByCluster(const void *a, const void *b) {
    const char *x = static_cast<const hostInfoEnt *>(a)->host;
    const char *y = static_cast<const hostInfoEnt *>(b)->host;
    const char *cx = strchr(x, '@');
    const char *cy = strchr(y, '@');
    if ((cx == nullptr) != (cy == nullptr)) return cx == nullptr ? -1 : 1;
    if (cx != nullptr) {
        int c = strcmp(cx + 1, cy + 1);
        if (c != 0) return c;
    }
    return strcmp(x, y);
}
