/*
 * Asks the master for host partitions and hands back the decoded entries. vqb_hostpartinfo checks
 * the count and the names, builds the request around the caller's texts and lets vqbExchangeEx_
 * send it and decode the answer. Request and reply are kept in static records, so a result lasts
 * only until a later reply replaces it, and calls must not overlap.
 */
#include "cmd/qzzones/hostpart_query.h"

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
const int E_NO_HPART = 26;

// The request record the library keeps; its names refer to the caller's.
infoReq g_req = {0, 0, nullptr, nullptr};
hostPartInfoReply g_reply = {0, 0, nullptr};

}  // namespace

hostPartInfoEnt *vqb_hostpartinfo(char **names, int *numNames) {
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    // The failure paths release the credentials first and set vqberrno afterwards, so the release
    // cannot change the number reported.
    auto dropAuth = [&] { xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, &hdr); };
    if (numNames == nullptr || *numNames < 0) {
        dropAuth();
        vqberrno = E_BAD_ARG;
        return nullptr;
    }
    int count = *numNames;
    *numNames = 0;
    // Only the pointer array of the last call is released; the names in it are the caller's.
    free(g_req.names);
    g_req = {0, 0, nullptr, const_cast<char *>("")};
    int slots = 1;
    if (names != nullptr && count > 0) {
        g_req.names = static_cast<char **>(calloc(static_cast<size_t>(count) + 2, sizeof(char *)));
        if (g_req.names == nullptr) {
            dropAuth();
            vqberrno = E_NOMEM;
            return nullptr;
        }
        for (int i = 0; i < count; i++) {
            if (names[i] == nullptr || strlen(names[i]) > HPART_QUERY_NAME_MAX) {
                free(g_req.names);
                // Nulled because the next call frees this field again.
                g_req.names = nullptr;
                dropAuth();
                vqberrno = E_NO_HPART;
                *numNames = i;
                return nullptr;
            }
            g_req.names[i] = names[i];
        }
        g_req.numNames = count;
        slots = count;
    }
    hdr.opCode = BATCH_HPART_INFO;
    auto reqCodec = [](XDR *x, void *r, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(r), h); };
    auto replyCodec = [](XDR *x, void *r, VQDHeader *h) {
        return xdr_hostPartInfoReply(x, static_cast<hostPartInfoReply *>(r), h);
    };
    g_reply.badPart = 0;
    g_reply.numHostParts = 0;
    // The size argument allows 257 a name plus 124: three names give 895, and a request without
    // names counts as one slot, 381.
    int cc = vqbExchangeEx_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &g_req, reqCodec, 257 * slots + 124, &g_reply,
                            replyCodec, nullptr, E_NO_HPART);
    if (cc < 0) {
        if (vqberrno == E_NO_HPART) *numNames = g_reply.badPart;
        return nullptr;
    }
    *numNames = g_reply.numHostParts;
    return g_reply.hostParts;
}
