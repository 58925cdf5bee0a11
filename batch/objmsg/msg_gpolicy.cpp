// Global policy daemon messages; see batch/objmsg/msg_gpolicy.h.
#include "batch/objmsg/msg_gpolicy.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemList;
using objmsg::codeTextList;
using objmsg::freeText;
using objmsg::releaseTextList;
using objmsg::roundDown4;

namespace {

constexpr uint64_t kLoadBytes = 4 + 9 * 4;
constexpr uint64_t kLeafBytes = 4 + 4 + kLoadBytes;
constexpr uint64_t kNodeBytes = 4 + 4 + kLoadBytes + 4;
constexpr uint64_t kLoadEntBytes = 4 + 4 + 4;
constexpr uint64_t kConfEntBytes = 4 + 4 + 4 + 8 + 4;
constexpr uint64_t kItemBytes = 4 + 4 + 4;
constexpr uint64_t kStatusEntBytes = 4 + 4 + 4;

unsigned G(const char *s) { return static_cast<unsigned>(getXdrStrlen(s)); }

unsigned namesG(int32_t n, char *const *names) {
    unsigned size = 0;
    for (int32_t i = 0; names != nullptr && i < n; i++) size += G(names[i]);
    return size;
}

// Runs a record's free direction when a decode failed.
template <auto Codec, typename T>
bool_t releasedOnFailure(XDR *xdrs, T *rec, VQDHeader *hdr, bool ok) {
    if (!ok && xdrs->x_op == XDR_DECODE) objmsg::releaseWith<Codec>(rec, hdr);
    return ok;
}

void releaseStatus(globalPolicyStatus *s, VQDHeader *hdr) {
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    xdr_globalPolicyStatus(&fr, s, hdr);
}

}  // namespace

bool_t xdr_gpolicyReq(XDR *xdrs, gpolicyReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) req->text1 = req->text2 = nullptr;
    bool ok = xdr_var_string(xdrs, &req->text1) && xdr_var_string(xdrs, &req->text2);
    if ((!ok && xdrs->x_op == XDR_DECODE) || xdrs->x_op == XDR_FREE) {
        freeText(&req->text1);
        freeText(&req->text2);
    }
    return xdrs->x_op == XDR_FREE ? TRUE : ok;
}

bool_t xdr_grlCtrlReq(XDR *xdrs, grlCtrlReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&req->text);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) req->text = nullptr;
    bool ok = xdr_int(xdrs, &req->opCode) && xdr_var_string(xdrs, &req->text) && xdr_int(xdrs, &req->value);
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&req->text);
    return ok;
}

bool_t xdr_globalFairshareConfReq(XDR *xdrs, globalFairshareConfReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *req = globalFairshareConfReq{};
    return codeTextList(xdrs, &req->numNames, &req->names);
}

unsigned xdrsize_globalFairshareConfReq(const globalFairshareConfReq *req) {
    if (req == nullptr) return 0;
    return roundDown4(16 + namesG(req->numNames, req->names)) + 4;
}

bool_t xdr_globalFairshareConfEnt(XDR *xdrs, globalFairshareConfEnt *e, VQDHeader *hdr) {
    if (xdrs == nullptr || e == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&e->name);
        freeText(&e->text);
        releaseTextList(&e->numMembers, &e->members);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) e->name = e->text = nullptr;
    bool ok = xdr_var_string(xdrs, &e->name) && codeTextList(xdrs, &e->numMembers, &e->members) &&
              xdr_int(xdrs, &e->value1) && xdr_int(xdrs, &e->value2) && xdr_var_string(xdrs, &e->text);
    return releasedOnFailure<xdr_globalFairshareConfEnt>(xdrs, e, hdr, ok);
}

bool_t xdr_globalFairshareConfReply(XDR *xdrs, globalFairshareConfReply *r, VQDHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *r = globalFairshareConfReply{};
    if (xdrs->x_op != XDR_FREE && !xdr_int(xdrs, &r->badName)) return FALSE;
    return codeElemList<xdr_globalFairshareConfEnt>(xdrs, hdr, &r->numPolicies, &r->policies, kConfEntBytes);
}

unsigned xdrsize_globalFairshareConfReply(const globalFairshareConfReply *r) {
    if (r == nullptr) return 0;
    unsigned sum = 0;
    for (int32_t i = 0; r->policies != nullptr && i < r->numPolicies; i++) {
        const globalFairshareConfEnt &e = r->policies[i];
        sum += G(e.name) + namesG(e.numMembers, e.members) + G(e.text) + 4;
    }
    return 40 * static_cast<unsigned>(r->numPolicies > 0 ? r->numPolicies : 0) + roundDown4(sum) + 20;
}

bool_t xdr_globalFairshareLoadReq(XDR *xdrs, globalFairshareLoadReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *req = globalFairshareLoadReq{};
    bool ok = codeTextList(xdrs, &req->numNames, &req->names) && xdr_VAR_stringA(xdrs, &req->text);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        releaseTextList(&req->numNames, &req->names);
        freeText(&req->text);
    }
    (void)hdr;
    return ok;
}

unsigned xdrsize_globalFairshareLoadReq(const globalFairshareLoadReq *req) {
    if (req == nullptr) return 0;
    return roundDown4(24 + namesG(req->numNames, req->names) + G(req->text)) + 4;
}

bool_t xdr_shareLoad(XDR *xdrs, shareLoad *load, VQDHeader *) {
    if (xdrs == nullptr || load == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    for (int32_t &v : load->values)
        if (!xdr_int(xdrs, &v)) return FALSE;
    for (float &f : load->loads)
        if (!xdr_float(xdrs, &f)) return FALSE;
    return TRUE;
}

bool_t xdr_shareLoadLeaf(XDR *xdrs, shareLoadLeaf *leaf, VQDHeader *hdr) {
    if (xdrs == nullptr || leaf == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&leaf->name);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) leaf->name = nullptr;
    bool ok = xdr_var_string(xdrs, &leaf->name) &&
              xdr_arrayElement(xdrs, &leaf->load, hdr, xdrElemCodecOf<xdr_shareLoad>);
    return releasedOnFailure<xdr_shareLoadLeaf>(xdrs, leaf, hdr, ok);
}

unsigned xdrsize_shareLoadLeaf(const shareLoadLeaf *leaf) {
    return leaf == nullptr ? 0 : roundDown4(G(leaf->name)) + 52;
}

bool_t xdr_shareLoadNode(XDR *xdrs, shareLoadNode *node, VQDHeader *hdr) {
    if (xdrs == nullptr || node == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&node->name);
        return codeElemList<xdr_shareLoadLeaf>(xdrs, hdr, &node->numLeaves, &node->leaves, kLeafBytes);
    }
    if (xdrs->x_op == XDR_DECODE) {
        node->name = nullptr;
        node->leaves = nullptr;
        node->numLeaves = 0;
    }
    bool ok = xdr_var_string(xdrs, &node->name) &&
              xdr_arrayElement(xdrs, &node->load, hdr, xdrElemCodecOf<xdr_shareLoad>) &&
              codeElemList<xdr_shareLoadLeaf>(xdrs, hdr, &node->numLeaves, &node->leaves, kLeafBytes);
    return releasedOnFailure<xdr_shareLoadNode>(xdrs, node, hdr, ok);
}

unsigned xdrsize_shareLoadNode(const shareLoadNode *node) {
    if (node == nullptr) return 0;
    unsigned size = G(node->name) + 56;
    for (int32_t i = 0; node->leaves != nullptr && i < node->numLeaves; i++)
        size += xdrsize_shareLoadLeaf(&node->leaves[i]) + 4;
    return roundDown4(size) + 4;
}

bool_t xdr_globalFairshareLoadEnt(XDR *xdrs, globalFairshareLoadEnt *e, VQDHeader *hdr) {
    if (xdrs == nullptr || e == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&e->name);
        return codeElemList<xdr_shareLoadNode>(xdrs, hdr, &e->numNodes, &e->nodes, kNodeBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *e = globalFairshareLoadEnt{};
    bool ok = xdr_var_string(xdrs, &e->name) &&
              codeElemList<xdr_shareLoadNode>(xdrs, hdr, &e->numNodes, &e->nodes, kNodeBytes);
    return releasedOnFailure<xdr_globalFairshareLoadEnt>(xdrs, e, hdr, ok);
}

unsigned xdrsize_globalFairshareLoadEnt(const globalFairshareLoadEnt *e) {
    if (e == nullptr) return 0;
    unsigned size = G(e->name) + 24;
    for (int32_t i = 0; e->nodes != nullptr && i < e->numNodes; i++)
        size += xdrsize_shareLoadNode(&e->nodes[i]) + 4;
    return roundDown4(size) + 4;
}

bool_t xdr_globalFairshareLoadReply(XDR *xdrs, globalFairshareLoadReply *r, VQDHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *r = globalFairshareLoadReply{};
    if (xdrs->x_op != XDR_FREE && !xdr_int(xdrs, &r->badName)) return FALSE;
    return codeElemList<xdr_globalFairshareLoadEnt>(xdrs, hdr, &r->numPolicies, &r->policies, kLoadEntBytes);
}

unsigned xdrsize_globalFairshareLoadReply(const globalFairshareLoadReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 16;
    for (int32_t i = 0; r->policies != nullptr && i < r->numPolicies; i++)
        size += xdrsize_globalFairshareLoadEnt(&r->policies[i]) + 4;
    return roundDown4(size) + 4;
}

bool_t xdr_globalPolicyStatusReq(XDR *xdrs, globalPolicyStatusReq *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseTextList(&req->numNames, &req->names);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        req->numNames = 0;
        req->names = nullptr;
    }
    if (!xdr_int(xdrs, &req->options)) return FALSE;
    if (!(req->options & GPOLICY_STATUS_NAMED)) return TRUE;
    return codeTextList(xdrs, &req->numNames, &req->names);
}

unsigned xdrsize_globalPolicyStatusReq(const globalPolicyStatusReq *req) {
    if (req == nullptr) return 0;
    if (!(req->options & GPOLICY_STATUS_NAMED)) return 20;
    return roundDown4(16 + namesG(req->numNames, req->names)) + 4;
}

bool_t xdr_globalPolicyStatusItem(XDR *xdrs, globalPolicyStatusItem *item, VQDHeader *) {
    if (xdrs == nullptr || item == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&item->name);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) item->name = nullptr;
    bool ok = xdr_var_string(xdrs, &item->name) && xdr_int(xdrs, &item->value);
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&item->name);
    return ok;
}

bool_t xdr_globalPolicyStatusEnt(XDR *xdrs, globalPolicyStatusEnt *e, VQDHeader *hdr) {
    if (xdrs == nullptr || e == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&e->name);
        return codeElemList<xdr_globalPolicyStatusItem>(xdrs, hdr, &e->numItems, &e->items, kItemBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *e = globalPolicyStatusEnt{};
    bool ok = xdr_var_string(xdrs, &e->name) &&
              codeElemList<xdr_globalPolicyStatusItem>(xdrs, hdr, &e->numItems, &e->items, kItemBytes);
    return releasedOnFailure<xdr_globalPolicyStatusEnt>(xdrs, e, hdr, ok);
}

bool_t xdr_globalPolicyStatus(XDR *xdrs, globalPolicyStatus *s, VQDHeader *hdr) {
    if (xdrs == nullptr || s == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&s->text1);
        freeText(&s->text2);
        return codeElemList<xdr_globalPolicyStatusEnt>(xdrs, hdr, &s->numEnts, &s->ents, kStatusEntBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *s = globalPolicyStatus{};
    bool ok = xdr_var_string(xdrs, &s->text1) && xdr_var_string(xdrs, &s->text2) &&
              codeElemList<xdr_globalPolicyStatusEnt>(xdrs, hdr, &s->numEnts, &s->ents, kStatusEntBytes);
    return releasedOnFailure<xdr_globalPolicyStatus>(xdrs, s, hdr, ok);
}

unsigned xdrsize_globalPolicyStatus(const globalPolicyStatus *s) {
    if (s == nullptr) return 0;
    unsigned size = G(s->text1) + G(s->text2) + 32;
    for (int32_t i = 0; s->ents != nullptr && i < s->numEnts; i++) {
        const globalPolicyStatusEnt &e = s->ents[i];
        size += 24 + G(e.name);
        for (int32_t j = 0; e.items != nullptr && j < e.numItems; j++) size += 16 + G(e.items[j].name);
        size += 4;
    }
    return roundDown4(size) + 4;
}

bool_t xdr_globalPolicyStatusReply(XDR *xdrs, globalPolicyStatusReply *r, VQDHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            if (r->status != nullptr) releaseStatus(r->status, hdr);
            free(r->status);
            r->status = nullptr;
            return TRUE;
        case XDR_ENCODE:
            if (!xdr_int(xdrs, &r->firstWord)) return FALSE;
            return r->status == nullptr ? TRUE : xdr_globalPolicyStatus(xdrs, r->status, hdr);
        case XDR_DECODE:
            *r = globalPolicyStatusReply{};
            if (!xdr_int(xdrs, &r->firstWord)) return FALSE;
            if (r->firstWord != -1) return TRUE;
            r->status = static_cast<globalPolicyStatus *>(calloc(1, sizeof(globalPolicyStatus)));
            if (r->status == nullptr) return FALSE;
            if (!xdr_globalPolicyStatus(xdrs, r->status, hdr)) {
                free(r->status);
                r->status = nullptr;
                return FALSE;
            }
            return TRUE;
    }
    return FALSE;
}

unsigned xdrsize_globalPolicyStatusReply(const globalPolicyStatusReply *r) {
    if (r == nullptr) return 0;
    return roundDown4(xdrsize_globalPolicyStatus(r->status)) + 24;
}
