#include "batch/rsv/rsv_query.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/objmsg/msg_generic.h"

namespace {

const int E_BAD_ARG = 35;
const int E_NOMEM = 55;
const int E_BAD_RSVID = 191;
const int E_NO_POLICY = 208;

// Longest policy name a request carries.
const size_t kPolicyNameMax = 59;

// The policy reply the library keeps until the next policy query.
rsvPolicyReply g_policyReply = {0, 0, nullptr};
infoReq g_policyReq = {0, 0, nullptr, nullptr};

void releasePolicies() {
    if (g_policyReply.policies != nullptr) {
        for (int i = 0; i < g_policyReply.numPolicies; i++) rsvPolicy_clearRsvPolicyInfo(&g_policyReply.policies[i]);
        free(g_policyReply.policies);
    }
    g_policyReply = {0, 0, nullptr};
}

void releaseEntries(rsvInfoReply *reply, VQDHeader *hdr) {
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    xdr_rsvInfoReply(&x, reply, hdr);
}

}  // namespace

rsvInfoEnt *vqb_reservationinfo(const char *rsvId, int *numRsvs, int) {
    if (numRsvs == nullptr) {
        vqberrno = E_BAD_ARG;
        return nullptr;
    }
    *numRsvs = 0;
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;

    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RSV_INFO;
    rsvInfoReply reply{0, nullptr};
    auto codec = [](XDR *x, void *r, VQDHeader *h) { return xdr_rsvInfoReply(x, static_cast<rsvInfoReply *>(r), h); };
    if (vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, nullptr, nullptr, 0, &reply, codec, nullptr) < 0) {
        return nullptr;
    }
    vqberrno = 0;
    if (reply.numRsvs <= 0 || reply.rsvInfo == nullptr) {
        releaseEntries(&reply, &hdr);
        if (rsvId != nullptr) vqberrno = E_BAD_RSVID;
        return nullptr;
    }
    // The decoded entries become the caller's; only what is taken is kept.
    int taken = 0;
    for (int i = 0; i < reply.numRsvs; i++) {
        rsvInfoEnt &e = reply.rsvInfo[i];
        bool take = rsvId == nullptr || (taken == 0 && e.rsvId != nullptr && strcmp(e.rsvId, rsvId) == 0);
        if (!take) continue;
        for (int h = 0; h < e.numRsvHosts && e.rsvHosts != nullptr; h++) e.rsvHosts[h].numJobSlots = 0;
        if (i != taken) {
            rsvInfoEnt t = reply.rsvInfo[taken];
            reply.rsvInfo[taken] = e;
            e = t;
        }
        taken++;
    }
    if (taken == 0) {
        releaseEntries(&reply, &hdr);
        vqberrno = E_BAD_RSVID;
        return nullptr;
    }
    // Release the entries not taken, which now follow the taken ones.
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    for (int i = taken; i < reply.numRsvs; i++) xdr_rsvInfoEnt(&x, &reply.rsvInfo[i], &hdr);
    *numRsvs = taken;
    return reply.rsvInfo;
}

rsvPolicyInfoEnt *vqb_reservationPolicy(int *numNames, char **names, int *numPolicies, int options) {
    if (numPolicies != nullptr) *numPolicies = 0;
    free(g_policyReq.names);
    g_policyReq = {options, 0, nullptr, const_cast<char *>("")};
    if (numNames == nullptr || numPolicies == nullptr) {
        vqberrno = E_BAD_ARG;
        return nullptr;
    }
    int count = 0;
    if (!(options & RSV_POLICY_ALL)) {
        if (*numNames < 0 || (names == nullptr && *numNames > 0)) {
            vqberrno = E_BAD_ARG;
            return nullptr;
        }
        count = *numNames;
        g_policyReq.names = static_cast<char **>(calloc(static_cast<size_t>(count) + 2, sizeof(char *)));
        if (g_policyReq.names == nullptr) {
            vqberrno = E_NOMEM;
            return nullptr;
        }
        for (int i = 0; i < count; i++) {
            if (names[i] == nullptr || strlen(names[i]) > kPolicyNameMax) {
                vqberrno = E_NO_POLICY;
                *numNames = i;
                return nullptr;
            }
            g_policyReq.names[i] = names[i];
        }
        g_policyReq.numNames = count;
    }
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;

    releasePolicies();
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RSV_POLICY;
    auto reqCodec = [](XDR *x, void *r, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(r), h); };
    auto replyCodec = [](XDR *x, void *r, VQDHeader *h) {
        return xdr_rsvPolicyReply(x, static_cast<rsvPolicyReply *>(r), h);
    };
    // Every name with its length word and padding, and the fixed fields.
    int bodySize = 64 * (count + 1) + 24;
    int cc = vqbExchangeEx_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &g_policyReq, reqCodec, bodySize, &g_policyReply,
                            replyCodec, nullptr, E_NO_POLICY);
    if (cc < 0) {
        if (vqberrno == E_NO_POLICY) *numNames = g_policyReply.badPolicy;
        releasePolicies();
        return nullptr;
    }
    *numPolicies = g_policyReply.numPolicies;
    return g_policyReply.policies;
}

void rsvPolicy_clearRsrcRsvPolicy(rsrcRsvPolicy *policy) {
    if (policy == nullptr) return;
    free(policy->name);
    policy->name = nullptr;
    if (policy->numTexts > 0 && policy->texts != nullptr) {
        for (int i = 0; i < policy->numTexts; i++) free(policy->texts[i]);
        free(policy->texts);
        policy->texts = nullptr;
    }
    auto clearList = [](int32_t n, rsrcRsvPolicyItem **list) {
        if (n <= 0 || *list == nullptr) return;
        for (int i = 0; i < n; i++) free((*list)[i].name);
        free(*list);
        *list = nullptr;
    };
    clearList(policy->numList1, &policy->list1);
    clearList(policy->numList3, &policy->list3);
    clearList(policy->numList2, &policy->list2);
    clearList(policy->numList4, &policy->list4);
}
