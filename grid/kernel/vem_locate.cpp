#include "grid/kernel/vem_locate.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_xdr.h"

namespace {

const int kOpLocate = 49;

// A null name travels as the empty text.
bool_t textBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

bool_t replyBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_client_info_reply(xdrs, static_cast<vem_client_info_reply *>(body), hdr);
}

bool_t clientinfoElem(XDR *xdrs, void *elem, vemHeader *) {
    return xdr_vem_clientinfo(xdrs, static_cast<vem_clientinfo *>(elem));
}

}  // namespace

bool_t xdr_vem_clientinfo(XDR *xdrs, vem_clientinfo *info) {
    if (xdrs == nullptr || info == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_clientinfo(info);
        return TRUE;
    }
    if (xdr_string2(xdrs, &info->text1) && xdr_string2(xdrs, &info->text2) &&
        xdr_string2(xdrs, &info->location))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_clientinfo(info);
    return FALSE;
}

bool_t xdr_vem_client_info_reply(XDR *xdrs, vem_client_info_reply *reply, vemHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_clientInfoReply(reply);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        reply->count = 0;
        reply->infos = nullptr;
    }
    int32_t count = reply->count;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE && count > 0) {
        if (!vemCountFits(xdrs, count)) return FALSE;
        reply->infos =
            static_cast<vem_clientinfo *>(calloc(static_cast<size_t>(count), sizeof(vem_clientinfo)));
        if (reply->infos == nullptr) return FALSE;
        reply->count = count;
    } else if (xdrs->x_op == XDR_DECODE && count < 0) {
        return FALSE;
    }
    for (int32_t i = 0; i < count; i++) {
        if (!xdr_arrayelement(xdrs, &reply->infos[i], hdr, clientinfoElem, nullptr)) {
            if (xdrs->x_op == XDR_DECODE) vem_clear_clientInfoReply(reply);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_vem_clientinfo(const vem_clientinfo *info) {
    if (info == nullptr) return 0;
    return xdrsize_string2(info->text1) + xdrsize_string2(info->text2) + xdrsize_string2(info->location);
}

int xdrsize_vem_client_info_reply(const vem_client_info_reply *reply) {
    if (reply == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; i < reply->count; i++) size += xdrsize_vem_clientinfo(&reply->infos[i]) + 4;
    return size;
}

void vem_clear_clientinfo(vem_clientinfo *info) {
    if (info == nullptr) return;
    free(info->text1);
    free(info->text2);
    free(info->location);
    info->text1 = info->text2 = info->location = nullptr;
}

void vem_free_clientinfo_array(vem_clientinfo **infos, int count) {
    if (infos == nullptr || *infos == nullptr) return;
    for (int i = 0; i < count; i++) vem_clear_clientinfo(&(*infos)[i]);
    free(*infos);
    *infos = nullptr;
}

void vem_clear_clientInfoReply(vem_client_info_reply *reply) {
    if (reply == nullptr) return;
    vem_free_clientinfo_array(&reply->infos, reply->count);
    reply->count = 0;
}

int vem_locate(vem_handle *h, const char *name, vem_clientinfo **infos) {
    if (h == nullptr || infos == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *text = const_cast<char *>(name);
    vem_client_info_reply reply = {0, nullptr};
    if (vemRequest(h, kOpLocate, &text, textBody, xdrsize_string2(name), replyBody, &reply) < 0) return -1;
    *infos = reply.infos;
    return reply.count;
}
