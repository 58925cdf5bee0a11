#include "grid/kernel/vem_resplan.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_consumer_ops.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    kOpTimeIntervals = 102,
    kOpSetPlan = 104,
    kOpGetPlan = 111,
    kOpAvail = 123,
    kOpPolicyParams = 125,
    kOpClusterParams = 208
};

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

bool_t textBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

// A text reply into the caller's slot; false with error 3.
bool textReply(VemReply *reply, char **text) {
    if (vemDecodeReply(reply,
                       [&](XDR *x, vemHeader *hdr) { return xdr_vem_csmtree_reply(x, text, hdr) != FALSE; }))
        return true;
    vemerrno = VEME_XDR;
    return false;
}

void freeText(char **text) {
    free(*text);
    *text = nullptr;
}

}  // namespace

bool_t xdr_vem_resplanreq(XDR *xdrs, vem_resplanreq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&r->path);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) r->path = nullptr;
    if (xdr_string2(xdrs, &r->path)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) freeText(&r->path);
    return FALSE;
}

bool_t xdr_vem_setcsmtree(XDR *xdrs, vem_setcsmtree *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&r->path);
        freeText(&r->text);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) r->path = r->text = nullptr;
    if (xdr_string2(xdrs, &r->path) && xdr_string2(xdrs, &r->text)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        freeText(&r->path);
        freeText(&r->text);
    }
    return FALSE;
}

bool_t xdr_vem_params(XDR *xdrs, vem_params *p, vemHeader *) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_texts(&p->names, p->count);
        vem_free_texts(&p->values, p->count);
        p->count = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, &p->count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        p->names = p->values = nullptr;
        if (p->count < 0 || !vemCountFits(xdrs, p->count)) {
            p->count = 0;
            return FALSE;
        }
        if (p->count > 0) {
            p->names = static_cast<char **>(calloc(static_cast<size_t>(p->count), sizeof(char *)));
            p->values = static_cast<char **>(calloc(static_cast<size_t>(p->count), sizeof(char *)));
            if (p->names == nullptr || p->values == nullptr) {
                free(p->names);
                free(p->values);
                p->names = p->values = nullptr;
                p->count = 0;
                return FALSE;
            }
        }
    } else if (p->count > 0 && (p->names == nullptr || p->values == nullptr)) {
        return FALSE;
    }
    for (int32_t i = 0; i < p->count; i++) {
        if (!xdr_string2(xdrs, &p->names[i]) || !xdr_string2(xdrs, &p->values[i])) {
            if (xdrs->x_op == XDR_DECODE) {
                // Every text present goes, the half pair's included.
                vem_free_texts(&p->names, i + 1);
                vem_free_texts(&p->values, i + 1);
                p->count = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_vem_get_avail_resources_for_consumer_req(XDR *xdrs, char **consumer, char **second, vemHeader *) {
    if (xdrs == nullptr || consumer == nullptr || second == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(consumer);
        freeText(second);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *consumer = *second = nullptr;
    if (xdr_string2(xdrs, consumer) && xdr_string2(xdrs, second)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        freeText(consumer);
        freeText(second);
    }
    return FALSE;
}

bool_t xdr_vem_get_avail_resources_for_consumer_reply(XDR *xdrs,
                                                      vem_get_avail_resources_for_consumer_reply *r,
                                                      vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    for (int32_t &v : r->values)
        if (!xdr_int(xdrs, &v)) return FALSE;
    return TRUE;
}

int xdrsize_vem_resplanreq(const vem_resplanreq *r) { return r == nullptr ? 0 : xdrsize_string2(r->path); }

int xdrsize_vem_get_avail_resources_for_consumer_req(const char *consumer, const char *second) {
    if (consumer == nullptr) return 0;
    return xdrsize_string2(consumer) + xdrsize_string2(second);
}

int vem_getresourceplan(vem_handle *h, vem_resplanreq *req, char **text) {
    if (h == nullptr || req == nullptr || text == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpGetPlan, kOpGetPlan + 1, req, bodyOf<vem_resplanreq, xdr_vem_resplanreq>,
                    xdrsize_vem_resplanreq(req), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    return textReply(&reply, text) ? 0 : -1;
}

int vem_setresourceplan(vem_handle *h, char *path, const char *plan) {
    if (h == nullptr || plan == nullptr || path == nullptr || path[0] != '/') {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    size_t len = strlen(path);
    if (path[len - 1] == '/') path[--len] = '\0';
    if (len <= 1) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_setcsmtree body = {path, const_cast<char *>(plan)};
    VemReply reply;
    return vemExchange(h, kOpSetPlan, kOpSetPlan + 1, &body, bodyOf<vem_setcsmtree, xdr_vem_setcsmtree>,
                       xdrsize_string2(path) + xdrsize_string2(plan), VEME_NO_CLUSTER, &reply);
}

int vem_gettimeintervals(vem_handle *h, const char *what, char **text) {
    if (h == nullptr || what == nullptr || text == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = const_cast<char *>(what);
    VemReply reply;
    if (vemExchange(h, kOpTimeIntervals, kOpTimeIntervals + 1, &body, textBody, xdrsize_string2(what),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    return textReply(&reply, text) ? 0 : -1;
}

int vem_get_avail_resources_for_consumer(vem_handle *h, const char *consumer, const char *second,
                                         vem_get_avail_resources_for_consumer_reply *out) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int bound = xdrsize_vem_get_avail_resources_for_consumer_req(consumer, second);
    size_t size = VEM_HEADER_LEN + static_cast<size_t>(bound);
    char *buf = static_cast<char *>(calloc(1, size));
    if (buf == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    // The whole bound travels: the texts, then zeros up to it.
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = kOpAvail;
    hdr.length = bound;
    char *c = const_cast<char *>(consumer);
    char *s = const_cast<char *>(second);
    XDR body;
    xdrmem_create(&body, buf + VEM_HEADER_LEN, static_cast<u_int>(bound), XDR_ENCODE);
    bool_t ok = xdr_vem_get_avail_resources_for_consumer_req(&body, &c, &s, &hdr);
    xdr_destroy(&body);
    if (ok) {
        XDR head;
        xdrmem_create(&head, buf, VEM_HEADER_LEN, XDR_ENCODE);
        ok = xdr_header(&head, &hdr);
        xdr_destroy(&head);
    }
    if (!ok) {
        free(buf);
        vemerrno = VEME_XDR;
        return -1;
    }
    VemReply reply;
    int rc = vemExchangeRaw(h, buf, static_cast<int>(size), kOpAvail + 1, VEME_NO_CLUSTER, &reply);
    free(buf);
    if (rc != 0) return -1;
    if (out == nullptr || !vemDecodeReply(
                              &reply,
                              [&](XDR *x, vemHeader *rh) {
                                  return xdr_vem_get_avail_resources_for_consumer_reply(x, out, rh) != FALSE;
                              },
                              false)) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}

int setparams(vem_handle *h, vem_params *params, int opcode, int replyOpcode) {
    if (h == nullptr || params == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int size = 4 + xdrsize_texts(params->names, params->count) + xdrsize_texts(params->values, params->count);
    VemReply reply;
    if (vemExchange(h, opcode, replyOpcode, params, bodyOf<vem_params, xdr_vem_params>, size, VEME_NO_CLUSTER,
                    &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_setpolicyparams(vem_handle *h, vem_params *params) {
    return setparams(h, params, kOpPolicyParams, kOpPolicyParams + 1);
}

int vem_setclusterparams(vem_handle *h, vem_params *params) {
    return setparams(h, params, kOpClusterParams, kOpClusterParams + 1);
}
