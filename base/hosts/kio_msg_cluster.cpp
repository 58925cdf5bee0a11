#include "base/hosts/kio_msg_cluster.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/wire/auth_user.h"
#include "base/hosts/name_service.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"

namespace {

// Version gates of the cluster entries.
const unsigned kAdminsVersion = 3;
const unsigned kResBitsVersion = 4;
const unsigned kTablesVersion = 5;       // cInfo name tables and name list
const unsigned kExtraValueVersion = 6;
const unsigned kTypeBitsVersion = 8;
const unsigned kLongTextVersion = 9;
const unsigned kAuxNamesVersion = 11;

const int kNoMemory = 23;

// Least wire size of a cluster entry element: its length word, three empty
// texts and ten ints.
const uint64_t kMinClusterElem = 56;
// Least wire size of a shared resource or instance element: its length word,
// an empty text and a count.
const uint64_t kMinResourceElem = 12;

// The kept entry array of the cluster reply.
struct ClusterMsgState {
    shortCInfo *entries = nullptr;
    int count = 0;
};
ClusterMsgState g_state;

bool decoding(const XDR *xdrs) { return xdrs->x_op == XDR_DECODE; }

int bitWords(int n) { return n <= 0 ? 0 : n / 32 + 1; }

void freeTexts(char ***arr, int n) {
    if (*arr == nullptr) return;
    for (int i = 0; i < n; i++) free((*arr)[i]);
    free(*arr);
    *arr = nullptr;
}

// Allocates n zeroed slots for a decoding; sets vqerrno 23 when that fails.
template <typename T>
bool allocSlots(T **arr, int n, bool markErrno) {
    *arr = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
    if (*arr != nullptr) return true;
    if (markErrno) vqerrno = kNoMemory;
    return false;
}

// n texts of any length. Decoding allocates the array (n slots) and the
// texts; on a failure it releases them and nulls the array.
bool_t codeTexts(XDR *xdrs, int n, char ***arr, bool markErrno) {
    if (n <= 0) return TRUE;
    if (!decoding(xdrs)) {
        if (*arr == nullptr) return FALSE;
        for (int i = 0; i < n; i++) {
            if (!xdr_var_string(xdrs, &(*arr)[i])) return FALSE;
        }
        return TRUE;
    }
    *arr = nullptr;
    if (!kiomsg::holds(xdrs, n, 4) || !allocSlots(arr, n, markErrno)) return FALSE;
    for (int i = 0; i < n; i++) {
        if (!xdr_var_string(xdrs, &(*arr)[i])) {
            freeTexts(arr, i);
            return FALSE;
        }
    }
    return TRUE;
}

// n pairs of texts (key, value) into two arrays, as codeTexts.
bool_t codePairs(XDR *xdrs, int n, char ***keys, char ***values) {
    if (n <= 0) return TRUE;
    if (!decoding(xdrs)) {
        if (*keys == nullptr || *values == nullptr) return FALSE;
        for (int i = 0; i < n; i++) {
            if (!xdr_var_string(xdrs, &(*keys)[i]) || !xdr_var_string(xdrs, &(*values)[i])) return FALSE;
        }
        return TRUE;
    }
    *keys = *values = nullptr;
    if (!kiomsg::holds(xdrs, n, 8)) return FALSE;
    if (!allocSlots(keys, n, true) || !allocSlots(values, n, true)) {
        free(*keys);
        *keys = nullptr;
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_var_string(xdrs, &(*keys)[i]) || !xdr_var_string(xdrs, &(*values)[i])) {
            freeTexts(keys, n);
            freeTexts(values, n);
            return FALSE;
        }
    }
    return TRUE;
}

// n names of at most maxlen bytes; decoding allocates the array.
bool_t codeNameArray(XDR *xdrs, int n, char ***arr, int maxlen) {
    if (n <= 0) return TRUE;
    if (!decoding(xdrs)) return xdr_array_string(xdrs, *arr, maxlen, n);
    *arr = nullptr;
    if (!kiomsg::holds(xdrs, n, 4) || !allocSlots(arr, n, false)) return FALSE;
    if (xdr_array_string(xdrs, *arr, maxlen, n)) return TRUE;
    free(*arr);
    *arr = nullptr;
    return FALSE;
}

// ---- Cluster entries ----

// A bit set over n names: the count, then bitWords(n) words. An old peer
// (readIt false) gives 0 and no set.
bool_t codeBitSet(XDR *xdrs, int *n, int **bits, bool readIt) {
    if (!decoding(xdrs)) {
        int words = bitWords(*n);
        if (!xdr_int(xdrs, n)) return FALSE;
        if (words > 0 && *bits == nullptr) return FALSE;
        return kiomsg::xdrInts(xdrs, *bits, words);
    }
    *bits = nullptr;
    if (!readIt) {
        *n = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, n)) return FALSE;
    int words = bitWords(*n);
    if (words == 0) return TRUE;
    if (!kiomsg::holds(xdrs, words, 4) || !allocSlots(bits, words, false)) {
        *n = 0;
        return FALSE;
    }
    return kiomsg::xdrInts(xdrs, *bits, words);
}

template <typename C>
bool_t codeAdmins(XDR *xdrs, C *c, unsigned version) {
    if (decoding(xdrs)) {
        c->admins = nullptr;
        c->adminIds = nullptr;
        if (version < kAdminsVersion) {
            c->nAdmins = 0;
            return TRUE;
        }
    }
    if (!decoding(xdrs) && c->nAdmins < 0) return FALSE;
    if (!xdr_int(xdrs, &c->nAdmins)) return FALSE;
    if (c->nAdmins < 0) return FALSE;
    if (c->nAdmins == 0) return TRUE;
    if (decoding(xdrs)) {
        if (!kiomsg::holds(xdrs, c->nAdmins, 8) || !allocSlots(&c->admins, c->nAdmins, false) ||
            !allocSlots(&c->adminIds, c->nAdmins, false)) {
            free(c->admins);
            c->admins = nullptr;
            c->nAdmins = 0;
            return FALSE;
        }
    } else if (c->admins == nullptr || c->adminIds == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < c->nAdmins; i++) {
        if (!xdr_var_string(xdrs, &c->admins[i]) || !xdr_int(xdrs, &c->adminIds[i])) return FALSE;
    }
    return TRUE;
}

template <typename C>
void releaseEntryParts(C *c) {
    freeTexts(&c->admins, c->nAdmins);
    free(c->adminIds);
    c->adminIds = nullptr;
    c->nAdmins = 0;
    free(c->resBits);
    free(c->typeBits);
    free(c->modelBits);
    c->resBits = c->typeBits = c->modelBits = nullptr;
}

// Fields 1 to 14, common to both entry forms.
template <typename C>
bool_t codeEntryHead(XDR *xdrs, C *c, unsigned version) {
    if (decoding(xdrs)) {
        c->admins = nullptr;
        c->adminIds = nullptr;
        c->resBits = c->typeBits = c->modelBits = nullptr;
        c->nAdmins = 0;
    }
    return kiomsg::xdrText(xdrs, c->clusterName, KIO_NAME_LEN) &&
           kiomsg::xdrText(xdrs, c->masterName, KIO_HOSTNAME_LEN) &&
           kiomsg::xdrText(xdrs, c->managerName, KIO_NAME_LEN) && xdr_int(xdrs, &c->status) &&
           xdr_int(xdrs, &c->clusterValues[1]) && xdr_int(xdrs, &c->clusterValues[2]) &&
           xdr_int(xdrs, &c->clusterValues[0]) && xdr_int(xdrs, &c->resourceMask) &&
           xdr_int(xdrs, &c->typeMask) && xdr_int(xdrs, &c->modelMask) && kiomsg::xdrInts(xdrs, c->tailValues, 3) &&
           codeAdmins(xdrs, c, version) &&
           codeBitSet(xdrs, &c->nResBits, &c->resBits, version >= kResBitsVersion);
}

// A value gated "from N": always encoded, decoded from version N on, else
// given its default.
bool_t gatedInt(XDR *xdrs, int *v, unsigned version, unsigned from, int dflt) {
    if (decoding(xdrs) && version < from) {
        *v = dflt;
        return TRUE;
    }
    return xdr_int(xdrs, v);
}

bool_t gatedText(XDR *xdrs, char *buf, u_int maxlen, unsigned version, unsigned from) {
    if (decoding(xdrs) && version < from) {
        buf[0] = '\0';
        return TRUE;
    }
    return kiomsg::xdrText(xdrs, buf, maxlen);
}

template <typename C>
bool_t codeTypeModelBits(XDR *xdrs, C *c, unsigned version) {
    bool readIt = version >= kTypeBitsVersion;
    return codeBitSet(xdrs, &c->nTypeBits, &c->typeBits, readIt) &&
           codeBitSet(xdrs, &c->nModelBits, &c->modelBits, readIt);
}

// ---- Shared resources ----

void releaseInstance(vqResourceInstance *inst) {
    free(inst->value);
    inst->value = nullptr;
    freeTexts(&inst->hosts, inst->nHosts);
    inst->nHosts = 0;
}

void releaseResource(vqResourceInfo *info) {
    free(info->resourceName);
    info->resourceName = nullptr;
    if (info->instances != nullptr) {
        for (int i = 0; i < info->nInstances; i++) releaseInstance(&info->instances[i]);
        free(info->instances);
        info->instances = nullptr;
    }
    info->nInstances = 0;
}

void releaseResources(resourceInfoReply *reply) {
    if (reply->resources != nullptr) {
        for (int i = 0; i < reply->nResources; i++) releaseResource(&reply->resources[i]);
        free(reply->resources);
        reply->resources = nullptr;
    }
    reply->nResources = 0;
}

// n elements of T into *arr; decoding allocates the array (vqerrno 23 when
// that fails) and on a failure releases every element up to the failed one
// with `release`.
template <typename T>
bool_t codeElements(XDR *xdrs, int n, T **arr, RUKHeader *hdr, xdrElemCodec codec, void (*release)(T *)) {
    if (n <= 0) return TRUE;
    if (!decoding(xdrs)) {
        if (*arr == nullptr) return FALSE;
        for (int i = 0; i < n; i++) {
            if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, codec)) return FALSE;
        }
        return TRUE;
    }
    *arr = nullptr;
    if (!kiomsg::holds(xdrs, n, kMinResourceElem) || !allocSlots(arr, n, true)) return FALSE;
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, codec)) {
            for (int j = 0; j <= i; j++) release(&(*arr)[j]);
            free(*arr);
            *arr = nullptr;
            return FALSE;
        }
    }
    return TRUE;
}

bool_t decodeCount(XDR *xdrs, int *n) {
    if (!xdr_int(xdrs, n)) return FALSE;
    return !decoding(xdrs) || *n >= 0;
}

}  // namespace

// ---- Cluster information ----

bool_t xdr_clusterInfoReq(XDR *xdrs, clusterInfoReq *req, RUKHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(req->resReq);
        req->resReq = nullptr;
        if (req->clusterList != nullptr) {
            xdr_array_string(xdrs, req->clusterList, KIO_NAME_LEN, req->numClusters);
            free(req->clusterList);
            req->clusterList = nullptr;
        }
        return TRUE;
    }
    if (!decoding(xdrs)) {
        return req->resReq != nullptr && kiomsg::xdrText(xdrs, req->resReq, KIO_RESREQ_LEN) &&
               xdr_int(xdrs, &req->numClusters) && xdr_int(xdrs, &req->options) &&
               codeNameArray(xdrs, req->numClusters, &req->clusterList, KIO_NAME_LEN);
    }
    req->resReq = nullptr;
    req->clusterList = nullptr;
    char resReq[KIO_RESREQ_LEN + 1];
    if (!kiomsg::xdrText(xdrs, resReq, KIO_RESREQ_LEN)) return FALSE;
    req->resReq = strdup(resReq);
    if (req->resReq == nullptr) return FALSE;
    if (decodeCount(xdrs, &req->numClusters) && xdr_int(xdrs, &req->options) &&
        codeNameArray(xdrs, req->numClusters, &req->clusterList, KIO_NAME_LEN))
        return TRUE;
    free(req->resReq);
    req->resReq = nullptr;
    return FALSE;
}

bool_t xdr_shortCInfo(XDR *xdrs, shortCInfo *c, RUKHeader *hdr) {
    if (xdrs == nullptr || c == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseEntryParts(c);
        return TRUE;
    }
    const unsigned v = hdr->version;
    if (codeEntryHead(xdrs, c, v) && gatedInt(xdrs, &c->extraValue, v, kExtraValueVersion, 0) &&
        codeTypeModelBits(xdrs, c, v) && gatedText(xdrs, c->longText, KIO_LONGTEXT_LEN, v, kLongTextVersion) &&
        gatedText(xdrs, c->auxName1, KIO_NAME_LEN, v, kAuxNamesVersion) &&
        gatedText(xdrs, c->auxName2, KIO_NAME_LEN, v, kAuxNamesVersion))
        return TRUE;
    if (decoding(xdrs)) releaseEntryParts(c);
    return FALSE;
}

namespace {

bool_t codeCInfoTables(XDR *xdrs, cInfo *c, RUKHeader *hdr) {
    if (decoding(xdrs)) {
        c->nameList = nullptr;
        if (hdr->version < kTablesVersion) {
            memset(&c->tables, 0, sizeof c->tables);
            return TRUE;
        }
    }
    if (!xdr_shortVqInfo(xdrs, &c->tables, hdr)) return FALSE;
    return codeNameArray(xdrs, c->tailValues[0], &c->nameList, KIO_NAME_LEN);
}

void releaseCInfo(cInfo *c) {
    releaseEntryParts(c);
    freeTexts(&c->nameList, c->tailValues[0]);
    XDR none;
    none.x_op = XDR_FREE;
    xdr_shortVqInfo(&none, &c->tables, nullptr);
}

}  // namespace

bool_t xdr_cInfo(XDR *xdrs, cInfo *c, RUKHeader *hdr) {
    if (xdrs == nullptr || c == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseCInfo(c);
        return TRUE;
    }
    const unsigned v = hdr->version;
    if (decoding(xdrs)) c->nameList = nullptr;
    if (codeEntryHead(xdrs, c, v) && gatedInt(xdrs, &c->extraValue, v, kExtraValueVersion, 0) &&
        codeCInfoTables(xdrs, c, hdr) && codeTypeModelBits(xdrs, c, v) &&
        gatedText(xdrs, c->longText, KIO_CINFO_LONGTEXT_LEN, v, kLongTextVersion) &&
        gatedText(xdrs, c->auxName1, KIO_NAME_LEN, v, kAuxNamesVersion))
        return TRUE;
    if (decoding(xdrs)) releaseCInfo(c);
    return FALSE;
}

void freeUpMemp(shortCInfo *entries, int count) {
    if (entries == nullptr) return;
    for (int i = 0; i < count; i++) releaseEntryParts(&entries[i]);
    free(entries);
}

bool_t xdr_clusterInfoReply(XDR *xdrs, clusterInfoReply *reply, RUKHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        kioMsgClusterCleanup_();
        if (reply->tables != nullptr) xdr_shortVqInfo(xdrs, reply->tables, hdr);
        reply->entries = nullptr;
        reply->nClus = 0;
        return TRUE;
    }
    if (reply->tables == nullptr) return FALSE;
    if (!decoding(xdrs)) {
        if (reply->nClus < 0 || (reply->nClus > 0 && reply->entries == nullptr)) return FALSE;
        if (!xdr_int(xdrs, &reply->nClus) ||
            !xdr_arrayElement(xdrs, reply->tables, hdr, xdrElemCodecOf<xdr_shortVqInfo>))
            return FALSE;
        for (int i = 0; i < reply->nClus; i++) {
            if (!xdr_arrayElement(xdrs, &reply->entries[i], hdr, xdrElemCodecOf<xdr_shortCInfo>)) return FALSE;
        }
        return TRUE;
    }

    reply->entries = nullptr;
    int nClus = 0;
    if (!xdr_int(xdrs, &nClus) || nClus < 0 ||
        !xdr_arrayElement(xdrs, reply->tables, hdr, xdrElemCodecOf<xdr_shortVqInfo>) ||
        !kiomsg::holds(xdrs, nClus, kMinClusterElem)) {
        reply->nClus = 0;
        return FALSE;
    }
    kioMsgClusterCleanup_();
    reply->nClus = 0;
    if (nClus > 0 && !allocSlots(&g_state.entries, nClus, false)) return FALSE;
    for (int i = 0; i < nClus; i++) {
        if (!xdr_arrayElement(xdrs, &g_state.entries[i], hdr, xdrElemCodecOf<xdr_shortCInfo>)) {
            freeUpMemp(g_state.entries, i + 1);
            g_state.entries = nullptr;
            return FALSE;
        }
    }
    g_state.count = nClus;
    reply->nClus = nClus;
    reply->entries = g_state.entries;
    return TRUE;
}

bool_t xdr_clusterList(XDR *xdrs, clusterList *list, RUKHeader *) {
    if (xdrs == nullptr || list == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (list->names != nullptr) {
            xdr_array_string(xdrs, list->names, KIO_NAME_LEN, list->count);
            free(list->names);
            list->names = nullptr;
        }
        list->count = 0;
        return TRUE;
    }
    if (decoding(xdrs)) list->names = nullptr;
    if (decodeCount(xdrs, &list->count) && codeNameArray(xdrs, list->count, &list->names, KIO_NAME_LEN))
        return TRUE;
    if (decoding(xdrs)) list->count = 0;
    return FALSE;
}

// ---- Shared resources ----

bool_t xdr_resourceInfoReq(XDR *xdrs, resourceInfoReq *req, RUKHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(&req->resourceNames, req->numResourceNames);
        free(req->hostName);
        req->hostName = nullptr;
        req->numResourceNames = 0;
        return TRUE;
    }
    if (decoding(xdrs)) {
        req->resourceNames = nullptr;
        req->hostName = nullptr;
    }
    if (decodeCount(xdrs, &req->numResourceNames) && xdr_int(xdrs, &req->options) &&
        codeTexts(xdrs, req->numResourceNames, &req->resourceNames, true) && xdr_var_string(xdrs, &req->hostName))
        return TRUE;
    if (decoding(xdrs)) {
        freeTexts(&req->resourceNames, req->numResourceNames);
        req->numResourceNames = 0;
    }
    return FALSE;
}

bool_t xdr_vqResourceInstance(XDR *xdrs, vqResourceInstance *inst, RUKHeader *) {
    if (xdrs == nullptr || inst == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseInstance(inst);
        return TRUE;
    }
    if (decoding(xdrs)) {
        inst->value = nullptr;
        inst->hosts = nullptr;
    }
    if (xdr_var_string(xdrs, &inst->value) && decodeCount(xdrs, &inst->nHosts) &&
        codeNameArray(xdrs, inst->nHosts, &inst->hosts, KIO_HOSTNAME_LEN))
        return TRUE;
    if (decoding(xdrs)) releaseInstance(inst);
    return FALSE;
}

bool_t xdr_vqResourceInfo(XDR *xdrs, vqResourceInfo *info, RUKHeader *hdr) {
    if (xdrs == nullptr || info == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseResource(info);
        return TRUE;
    }
    if (decoding(xdrs)) {
        info->resourceName = nullptr;
        info->instances = nullptr;
    }
    if (xdr_var_string(xdrs, &info->resourceName) && decodeCount(xdrs, &info->nInstances) &&
        codeElements(xdrs, info->nInstances, &info->instances, hdr, xdrElemCodecOf<xdr_vqResourceInstance>,
                     releaseInstance))
        return TRUE;
    if (decoding(xdrs)) {
        info->instances = nullptr;  // released by codeElements
        info->nInstances = 0;
        releaseResource(info);
    }
    return FALSE;
}

bool_t xdr_resourceInfoReply(XDR *xdrs, resourceInfoReply *reply, RUKHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseResources(reply);
        return TRUE;
    }
    if (decoding(xdrs)) {
        reply->resources = nullptr;
        reply->nResources = 0;
    }
    if (decodeCount(xdrs, &reply->nResources) && xdr_int(xdrs, &reply->replyWord) &&
        codeElements(xdrs, reply->nResources, &reply->resources, hdr, xdrElemCodecOf<xdr_vqResourceInfo>,
                     releaseResource))
        return TRUE;
    if (decoding(xdrs)) {
        reply->resources = nullptr;
        reply->nResources = 0;
    }
    return FALSE;
}

// ---- Updates ----

bool_t xdr_vqdUpdConf(XDR *xdrs, vqdUpdConf *upd, RUKHeader *) {
    if (xdrs == nullptr || upd == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(&upd->keys, upd->count);
        freeTexts(&upd->values, upd->count);
        upd->count = 0;
        return TRUE;
    }
    if (decodeCount(xdrs, &upd->count) && codePairs(xdrs, upd->count, &upd->keys, &upd->values)) return TRUE;
    if (decoding(xdrs)) upd->count = 0;
    return FALSE;
}

bool_t xdr_vqdUpdAdmins(XDR *xdrs, vqdUpdAdmins *upd, RUKHeader *) {
    if (xdrs == nullptr || upd == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(&upd->admins, upd->count);
        upd->count = 0;
        return TRUE;
    }
    if (decoding(xdrs)) upd->admins = nullptr;
    if (decodeCount(xdrs, &upd->count) && codeTexts(xdrs, upd->count, &upd->admins, true)) return TRUE;
    if (decoding(xdrs)) upd->count = 0;
    return FALSE;
}

bool_t xdr_vqdAddHost(XDR *xdrs, vqdAddHost *add, RUKHeader *) {
    if (xdrs == nullptr || add == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(add->hostName);
        add->hostName = nullptr;
        freeTexts(&add->keys, add->count);
        freeTexts(&add->values, add->count);
        add->count = 0;
        return TRUE;
    }
    if (decoding(xdrs)) add->keys = add->values = nullptr;
    if (!xdr_var_string(xdrs, &add->hostName)) return FALSE;
    if (decodeCount(xdrs, &add->count) && codePairs(xdrs, add->count, &add->keys, &add->values)) return TRUE;
    if (decoding(xdrs)) {
        free(add->hostName);
        add->hostName = nullptr;
        add->count = 0;
    }
    return FALSE;
}

bool_t xdr_vqdRemoveHost(XDR *xdrs, vqdRemoveHost *rm, RUKHeader *) {
    if (xdrs == nullptr || rm == nullptr) return FALSE;
    return xdr_var_string(xdrs, &rm->hostName);
}

// ---- Passwords ----

namespace {

// A password block: always 64 bytes when encoding, up to 64 accepted.
bool_t codePasswdBlock(XDR *xdrs, char *block) {
    u_int n = KIO_PASSWD_LEN;
    if (decoding(xdrs)) memset(block, 0, KIO_PASSWD_LEN);
    if (!xdr_u_int(xdrs, &n) || n > KIO_PASSWD_LEN) return FALSE;
    return n == 0 || xdr_opaque(xdrs, block, n);
}

}  // namespace

bool_t xdr_userPasswd(XDR *xdrs, userPasswd *pw, RUKHeader *) {
    if (xdrs == nullptr || pw == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return xdr_var_string(xdrs, &pw->userName);
    if (xdr_var_string(xdrs, &pw->userName) && codePasswdBlock(xdrs, pw->passwd) &&
        codePasswdBlock(xdrs, pw->passwd2))
        return TRUE;
    if (decoding(xdrs)) {
        free(pw->userName);
        pw->userName = nullptr;
    }
    return FALSE;
}

bool_t xdr_userPasswdWithAuth(XDR *xdrs, userPasswd *pw, RUKHeader *hdr) {
    if (xdrs == nullptr || pw == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_vqdAuth(xdrs, &pw->auth, hdr);
        return xdr_userPasswd(xdrs, pw, hdr);
    }
    if (!xdr_userPasswd(xdrs, pw, hdr)) return FALSE;
    if (decoding(xdrs)) memset(&pw->auth, 0, sizeof pw->auth);
    if (xdr_vqdAuth(xdrs, &pw->auth, hdr)) return TRUE;
    if (decoding(xdrs)) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &pw->auth, hdr);
        xdr_vqdfree(xdrElemCodecOf<xdr_userPasswd>, pw, hdr);
    }
    return FALSE;
}

// ---- Grid layer ----

bool_t xdr_rukActivate(XDR *xdrs, rukActivate *act, RUKHeader *) {
    if (xdrs == nullptr || act == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_int(xdrs, &act->value);
}

bool_t xdr_rukEkioEnv(XDR *xdrs, rukEkioEnv *env, RUKHeader *) {
    if (xdrs == nullptr || env == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_var_string(xdrs, &env->text1);
        return xdr_var_string(xdrs, &env->text2);
    }
    if (!xdr_var_string(xdrs, &env->text1)) return FALSE;
    if (xdr_var_string(xdrs, &env->text2)) return TRUE;
    if (decoding(xdrs)) {
        free(env->text1);
        env->text1 = nullptr;
    }
    return FALSE;
}

// ---- Host announcement, live host reply, live configuration ----

int xdrsize_kioHostAnnReq(const kioHostAnnReq *req) {
    if (req == nullptr) return 0;
    uint64_t size = 8;
    for (int i = 0; i < req->count && req->hostNames != nullptr; i++) {
        const char *name = req->hostNames[i];
        size += name == nullptr ? 8 : ((strlen(name) + 1) & ~static_cast<size_t>(3)) + 8;
        if (size > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(size);
}

bool_t xdr_kioHostAnnReq(XDR *xdrs, kioHostAnnReq *req, RUKHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(&req->hostNames, req->count);
        req->count = 0;
        return TRUE;
    }
    if (decoding(xdrs)) req->hostNames = nullptr;
    if (decodeCount(xdrs, &req->count) && xdr_int(xdrs, &req->announceWord) &&
        codeTexts(xdrs, req->count, &req->hostNames, false))
        return TRUE;
    if (decoding(xdrs)) req->count = 0;
    return FALSE;
}

namespace {

void releaseLiveReply(liveHostReplay *live, RUKHeader *hdr) {
    if (live->hostReply == nullptr) return;
    xdr_vqdfree(xdrElemCodecOf<xdr_hostInfoReply>, live->hostReply, hdr);
    free(live->hostReply->tables);
    free(live->hostReply);
    live->hostReply = nullptr;
}

}  // namespace

bool_t xdr_liveHostReplay(XDR *xdrs, liveHostReplay *live, RUKHeader *hdr) {
    if (xdrs == nullptr || live == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseLiveReply(live, hdr);
        return xdr_var_errMsg(xdrs, &live->errMsg);
    }
    if (decoding(xdrs)) {
        live->hostReply = nullptr;
        live->errMsg = nullptr;
    }
    if (!xdr_int(xdrs, &live->status)) return FALSE;
    if (live->status != 0) return xdr_var_errMsg(xdrs, &live->errMsg);
    if (!decoding(xdrs)) return live->hostReply != nullptr && xdr_hostInfoReply(xdrs, live->hostReply, hdr);

    auto *reply = static_cast<hostInfoReply *>(calloc(1, sizeof(hostInfoReply)));
    auto *tables = static_cast<shortVqInfo *>(calloc(1, sizeof(shortVqInfo)));
    if (reply == nullptr || tables == nullptr) {
        free(tables);
        free(reply);
        vqerrno = kNoMemory;
        return FALSE;
    }
    reply->tables = tables;
    if (xdr_hostInfoReply(xdrs, reply, hdr)) {
        live->hostReply = reply;
        return TRUE;
    }
    free(tables);
    free(reply);
    return FALSE;
}

bool_t xdr_vqdLiveConf(XDR *xdrs, vqdLiveConf *conf, RUKHeader *hdr) {
    if (xdrs == nullptr || conf == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(conf->text);
        conf->text = nullptr;
        freeTexts(&conf->keys, conf->count);
        freeTexts(&conf->values, conf->count);
        conf->count = 0;
        return TRUE;
    }
    if (decoding(xdrs)) {
        conf->text = nullptr;
        conf->keys = conf->values = nullptr;
    }
    if (!xdr_int(xdrs, &conf->enum1) || !xdr_int(xdrs, &conf->enum2) || !xdr_var_string(xdrs, &conf->text))
        return FALSE;
    if (decodeCount(xdrs, &conf->count) && codePairs(xdrs, conf->count, &conf->keys, &conf->values)) return TRUE;
    if (decoding(xdrs)) {
        free(conf->text);
        conf->text = nullptr;
        conf->count = 0;
    }
    return FALSE;
}

bool_t xdr_vqdLiveConf_auth(XDR *xdrs, vqdLiveConf *conf, RUKHeader *hdr) {
    if (xdrs == nullptr || conf == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return xdr_vqdLiveConf(xdrs, conf, hdr);
    if (xdrs->x_op != XDR_ENCODE) return FALSE;
    char *host = vq_getmyhostname2();
    if (host == nullptr) return FALSE;
    putIdgateClientEnvVar("user");
    putIdgateServerEnvVar("kio");
    vqdAuth auth;
    memset(&auth, 0, sizeof auth);
    bool ok = getAuth_(&auth, host) >= 0 && xdr_vqdAuth(xdrs, &auth, hdr);
    xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, hdr);
    return ok && xdr_vqdLiveConf(xdrs, conf, hdr);
}

void kioMsgClusterCleanup_(void) {
    freeUpMemp(g_state.entries, g_state.count);
    g_state.entries = nullptr;
    g_state.count = 0;
}
