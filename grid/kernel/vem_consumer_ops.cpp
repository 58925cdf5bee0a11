#include "grid/kernel/vem_consumer_ops.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    kOpAddConsumer = 53,
    kOpDelConsumer = 55,
    kOpSetConsumer = 57,
    kOpVerifyResreq = 61,
    kOpVerifyPath = 63,
    kOpConsumerTree = 67,
    kOpAddConsumerExt = 150,
    kOpSetConsumerExt = 152,
    kOpCheckHost = 219,
    kOpGetConsumer = 225
};

template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

// A path with the consumer's properties behind it.
struct PathProp {
    char *path;
    vem_consumer_prop *prop;
    bool extended;
};

bool_t pathPropBody(XDR *xdrs, void *body, vemHeader *hdr) {
    auto *b = static_cast<PathProp *>(body);
    if (!xdr_string2(xdrs, &b->path)) return FALSE;
    return b->extended ? xdr_vem_consumer_prop_ext(xdrs, b->prop, hdr)
                       : xdr_vem_consumer_prop(xdrs, b->prop, hdr);
}

// Up to two texts one after the other (the second skipped when not wanted).
struct Texts {
    char *first;
    char *second;
    bool two;
};

bool_t textsBody(XDR *xdrs, void *body, vemHeader *) {
    auto *t = static_cast<Texts *>(body);
    return xdr_string2(xdrs, &t->first) && (!t->two || xdr_string2(xdrs, &t->second));
}

bool entriesPresent(char **names, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (names == nullptr || names[i] == nullptr || names[i][0] == '\0') return false;
    return true;
}

bool_t nameList(XDR *xdrs, int32_t *count, char ***names) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_ENCODE && *count > 0 && *names == nullptr) return FALSE;
    if (xdr_vem_texts(xdrs, *count, names)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) *count = 0;
    return FALSE;
}

}  // namespace

bool_t xdr_vem_consumer_prop(XDR *xdrs, vem_consumer_prop *p, vemHeader *) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_consumerprop(p);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        vem_consumer_additional_prop *keep = p->additional;
        memset(p, 0, sizeof(*p));
        p->additional = keep;
    }
    bool_t ok = xdr_string2(xdrs, &p->name) && nameList(xdrs, &p->numNamesA, &p->namesA) &&
                nameList(xdrs, &p->numNamesB, &p->namesB) && nameList(xdrs, &p->numNamesC, &p->namesC) &&
                xdr_string2(xdrs, &p->optText) && xdr_int(xdrs, &p->valueA) && xdr_int(xdrs, &p->valueB);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_consumerprop(p);
    return ok;
}

bool_t xdr_vem_consumer_additional_prop(XDR *xdrs, vem_consumer_additional_prop *a, vemHeader *) {
    if (xdrs == nullptr || a == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) memset(a, 0, sizeof(*a));
    for (int32_t &v : a->values)
        if (!xdr_int(xdrs, &v)) return FALSE;
    return TRUE;
}

bool_t xdr_vem_consumer_prop_ext(XDR *xdrs, vem_consumer_prop *p, vemHeader *hdr) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_consumerprop_ext(p);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE && p->additional == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) p->additional = nullptr;
    bool_t ok = xdr_vem_consumer_prop(xdrs, p, hdr);
    if (ok && xdrs->x_op == XDR_DECODE) {
        p->additional =
            static_cast<vem_consumer_additional_prop *>(calloc(1, sizeof(vem_consumer_additional_prop)));
        ok = p->additional != nullptr;
    }
    ok = ok && xdr_vem_consumer_additional_prop(xdrs, p->additional, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_consumerprop_ext(p);
    return ok;
}

bool_t xdr_vem_consumer_reply(XDR *xdrs, vem_consumer_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_consumer_reply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_int(xdrs, &r->replyValue) && xdr_int(xdrs, &r->count);
    if (ok && xdrs->x_op == XDR_DECODE) {
        if (r->count < 0 || !vemCountFits(xdrs, r->count)) {
            ok = FALSE;
        } else if (r->count > 0) {
            r->consumers = static_cast<vem_consumer_prop *>(
                calloc(static_cast<size_t>(r->count), sizeof(vem_consumer_prop)));
            ok = r->consumers != nullptr;
        }
        if (!ok) r->count = 0;
    }
    if (ok && r->count > 0 && r->consumers == nullptr) ok = FALSE;
    for (int32_t i = 0; ok && i < r->count; i++) ok = xdr_vem_consumer_prop_ext(xdrs, &r->consumers[i], hdr);
    if (!ok) vem_clear_consumer_reply(r);
    return ok;
}

namespace {

// The one option word of the two requests.
bool_t codeOption(XDR *xdrs, int32_t *option) {
    if (xdrs->x_op == XDR_FREE) {
        *option = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *option = 0;
    if (xdr_int(xdrs, option)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) *option = 0;
    return FALSE;
}

}  // namespace

bool_t xdr_vem_consumerreq(XDR *xdrs, vem_consumerreq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    return codeOption(xdrs, &r->option);
}

bool_t xdr_vem_consumertreereq(XDR *xdrs, vem_consumertreereq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    return codeOption(xdrs, &r->option);
}

bool_t xdr_vem_csmtree_reply(XDR *xdrs, char **text, vemHeader *) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(*text);
        *text = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *text = nullptr;
    if (xdr_string2(xdrs, text)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(*text);
        *text = nullptr;
    }
    return FALSE;
}

int xdrsize_vem_consumer_prop(const vem_consumer_prop *p) {
    if (p == nullptr) return 0;
    return xdrsize_string2(p->name) + 20 + xdrsize_texts(p->namesA, p->numNamesA) +
           xdrsize_texts(p->namesB, p->numNamesB) + xdrsize_texts(p->namesC, p->numNamesC) +
           xdrsize_string2(p->optText);
}

int xdrsize_vem_consumer_prop_ext(const vem_consumer_prop *p) {
    return p == nullptr ? 0 : xdrsize_vem_consumer_prop(p) + 16;
}

int xdrsize_vem_consumer_reply(const vem_consumer_reply *r) {
    if (r == nullptr) return 0;
    int size = 8;
    for (int32_t i = 0; r->consumers != nullptr && i < r->count; i++)
        size += xdrsize_vem_consumer_prop_ext(&r->consumers[i]);
    return size;
}

int xdrsize_vem_consumerreq(const vem_consumerreq *) { return 4; }
int xdrsize_vem_consumertreereq(const vem_consumertreereq *) { return 4; }

void vem_clear_consumerprop(vem_consumer_prop *p) {
    if (p == nullptr) return;
    free(p->name);
    p->name = nullptr;
    vem_free_texts(&p->namesA, p->numNamesA);
    vem_free_texts(&p->namesB, p->numNamesB);
    vem_free_texts(&p->namesC, p->numNamesC);
    p->numNamesA = p->numNamesB = p->numNamesC = 0;
    free(p->optText);
    p->optText = nullptr;
}

void vem_clear_consumerprop_ext(vem_consumer_prop *p) {
    if (p == nullptr) return;
    vem_clear_consumerprop(p);
    free(p->additional);
    p->additional = nullptr;
}

void vem_clear_consumer_reply(vem_consumer_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->consumers != nullptr && i < r->count; i++)
        vem_clear_consumerprop_ext(&r->consumers[i]);
    free(r->consumers);
    r->consumers = nullptr;
    r->count = 0;
}

int vem_addsetconsumer(vem_handle *h, vem_consumer_prop *prop, const char *path, int opcode) {
    bool set = opcode == kOpSetConsumer || opcode == kOpSetConsumerExt;
    bool extended = opcode == kOpAddConsumerExt || opcode == kOpSetConsumerExt;
    bool known = set || opcode == kOpAddConsumer || opcode == kOpAddConsumerExt;
    const char *last = path != nullptr ? strrchr(path, '/') : nullptr;
    if (h == nullptr || prop == nullptr || path == nullptr || path[0] != '/' ||
        (opcode == kOpSetConsumer && strcmp(path, "/") == 0) || prop->name == nullptr ||
        !entriesPresent(prop->namesA, prop->numNamesA) || !entriesPresent(prop->namesB, prop->numNamesB) ||
        (prop->optText != nullptr && prop->optText[0] == '\0') || !known ||
        (set && strcmp(last + 1, prop->name) != 0)) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    PathProp body = {const_cast<char *>(path), prop, extended};
    int size = xdrsize_string2(path) +
               (extended ? xdrsize_vem_consumer_prop_ext(prop) : xdrsize_vem_consumer_prop(prop));
    VemReply reply;
    if (vemExchange(h, opcode, opcode + 1, &body, pathPropBody, size, VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_addconsumer(vem_handle *h, vem_consumer_prop *p, const char *path) {
    return vem_addsetconsumer(h, p, path, kOpAddConsumer);
}
int vem_setconsumer(vem_handle *h, vem_consumer_prop *p, const char *path) {
    return vem_addsetconsumer(h, p, path, kOpSetConsumer);
}
int vem_addconsumer_ext(vem_handle *h, vem_consumer_prop *p, const char *path) {
    return vem_addsetconsumer(h, p, path, kOpAddConsumerExt);
}
int vem_setconsumer_ext(vem_handle *h, vem_consumer_prop *p, const char *path) {
    return vem_addsetconsumer(h, p, path, kOpSetConsumerExt);
}

int vem_delconsumer(vem_handle *h, const char *path) {
    if (h == nullptr || path == nullptr || path[0] != '/' || path[1] == '\0') {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    Texts body = {const_cast<char *>(path), nullptr, false};
    VemReply reply;
    if (vemExchange(h, kOpDelConsumer, kOpDelConsumer + 1, &body, textsBody, xdrsize_string2(path),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_getconsumer(vem_handle *h, vem_consumerreq *req, vem_consumer_reply *out) {
    if (h == nullptr || req == nullptr || out == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpGetConsumer, kOpGetConsumer + 1, req, bodyOf<vem_consumerreq, xdr_vem_consumerreq>,
                    4, VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    if (!vemDecodeReply(
            &reply, [&](XDR *x, vemHeader *hdr) { return xdr_vem_consumer_reply(x, out, hdr) != FALSE; })) {
        vem_clear_consumer_reply(out);
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}

int vem_getconsumertree(vem_handle *h, vem_consumertreereq *req, char **text) {
    if (h == nullptr || req == nullptr || text == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpConsumerTree, kOpConsumerTree + 1, req,
                    bodyOf<vem_consumertreereq, xdr_vem_consumertreereq>, 4, VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    if (!vemDecodeReply(
            &reply, [&](XDR *x, vemHeader *hdr) { return xdr_vem_csmtree_reply(x, text, hdr) != FALSE; })) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}

int vem_verifyconsumerpath(vem_handle *h, const char *path, const char *second) {
    if (h == nullptr || path == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    Texts body = {const_cast<char *>(path), const_cast<char *>(second), true};
    VemReply reply;
    return vemExchange(h, kOpVerifyPath, kOpVerifyPath + 1, &body, textsBody,
                       xdrsize_string2(path) + xdrsize_string2(second), 0, &reply);
}

int vem_verifyresreq(vem_handle *h, const char *resreq) {
    if (h == nullptr || resreq == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    Texts body = {const_cast<char *>(resreq), nullptr, false};
    VemReply reply;
    return vemExchange(h, kOpVerifyResreq, kOpVerifyResreq + 1, &body, textsBody, xdrsize_string2(resreq), 0,
                       &reply);
}

int vem_checkHostInResreq(vem_handle *h, const char *text) {
    if (h == nullptr || text == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    Texts body = {const_cast<char *>(text), nullptr, false};
    VemReply reply;
    if (vemExchange(h, kOpCheckHost, kOpCheckHost + 1, &body, textsBody, xdrsize_string2(text),
                    VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    int32_t value = -1;
    if (!vemDecodeReply(&reply, [&](XDR *x, vemHeader *) { return xdr_int(x, &value) != FALSE; }) ||
        value < 0) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return value;
}
