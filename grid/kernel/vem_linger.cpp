#include "grid/kernel/vem_linger.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"

bool_t xdr_vem_lingertag(XDR *xdrs, vem_lingertag **place, vemHeader *) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_lingertag(*place);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *place = static_cast<vem_lingertag *>(calloc(1, sizeof(vem_lingertag)));
        if (*place == nullptr) return FALSE;
    }
    vem_lingertag *tag = *place;
    if (tag == nullptr) return FALSE;
    if (xdr_string2(xdrs, &tag->tagText1) && xdr_string2(xdrs, &tag->tagText2)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        vem_free_lingertag(tag);
        *place = nullptr;
    }
    return FALSE;
}

int xdrsize_vem_lingertag(const vem_lingertag *tag) {
    if (tag == nullptr) return 0;
    return xdrsize_string2(tag->tagText1) + xdrsize_string2(tag->tagText2);
}

void vem_free_lingertag(vem_lingertag *tag) {
    if (tag == nullptr) return;
    free(tag->tagText1);
    free(tag->tagText2);
    free(tag);
}

const char *lingerstate2str(int state) {
    static const char *const names[] = {"NULL", "IDLE", "RESTORING", "CLEANUP"};
    return state < 0 || state > 3 ? "unknown state" : names[state];
}

namespace {

const int kOpLingers = 221;
const int kOpLingerControl = 223;

bool_t tagElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_lingertag(xdrs, static_cast<vem_lingertag **>(elem), hdr);
}
bool_t specElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_container_spec(xdrs, static_cast<vem_container_spec **>(elem), hdr);
}
bool_t lingerElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_linger(xdrs, static_cast<vem_linger **>(elem), hdr);
}
bool_t lingerinfoElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_lingerinfo(xdrs, static_cast<vem_lingerinfo **>(elem), hdr);
}
bool_t controlBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_linger_control(xdrs, static_cast<struct vem_linger_control *>(body), hdr);
}

}  // namespace

bool_t xdr_vem_linger(XDR *xdrs, vem_linger **place, vemHeader *hdr) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_linger(*place);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE &&
        (*place = static_cast<vem_linger *>(calloc(1, sizeof(vem_linger)))) == nullptr)
        return FALSE;
    vem_linger *l = *place;
    if (l == nullptr) return FALSE;
    bool_t ok = xdr_int(xdrs, &l->lingerValue) && xdr_string2(xdrs, &l->lingerText1) &&
                xdr_string2(xdrs, &l->host) && xdr_int(xdrs, &l->slots) && xdr_int(xdrs, &l->numTags);
    if (ok && xdrs->x_op == XDR_DECODE && l->numTags != 0) {
        ok = l->numTags > 0 && vemCountFits(xdrs, l->numTags) &&
             (l->tags = static_cast<vem_lingertag **>(
                  calloc(static_cast<size_t>(l->numTags), sizeof(vem_lingertag *)))) != nullptr;
        if (!ok) l->numTags = 0;
    }
    for (int32_t i = 0; ok && i < l->numTags; i++)
        ok = xdr_arrayelement(xdrs, &l->tags[i], hdr, tagElem, nullptr);
    ok = ok && xdr_arrayelement(xdrs, &l->spec, hdr, specElem, nullptr) &&
         xdr_vem_textlist(xdrs, &l->numTexts, &l->texts) && xdr_string2(xdrs, &l->lingerText2);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        vem_free_linger(l);
        *place = nullptr;
    }
    return ok;
}

int xdrsize_vem_linger(const vem_linger *l) {
    if (l == nullptr) return 0;
    int size = xdrsize_string2(l->lingerText1) + xdrsize_string2(l->host) + xdrsize_string2(l->lingerText2) +
               16 + xdrsize_texts(l->texts, l->numTexts) + xdrsize_vem_container_spec(l->spec) + 4;
    for (int32_t i = 0; l->tags != nullptr && i < l->numTags; i++)
        size += xdrsize_vem_lingertag(l->tags[i]) + 4;
    return size;
}

void vem_free_linger(vem_linger *l) {
    if (l == nullptr) return;
    free(l->lingerText1);
    free(l->host);
    for (int32_t i = 0; l->tags != nullptr && i < l->numTags; i++) vem_free_lingertag(l->tags[i]);
    free(l->tags);
    vem_free_containerSpec(l->spec);
    vem_free_texts(&l->texts, l->numTexts);
    free(l->lingerText2);
    free(l);
}

bool_t xdr_vem_lingerinfo(XDR *xdrs, vem_lingerinfo **place, vemHeader *hdr) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_lingerinfo(*place);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE &&
        (*place = static_cast<vem_lingerinfo *>(calloc(1, sizeof(vem_lingerinfo)))) == nullptr)
        return FALSE;
    vem_lingerinfo *li = *place;
    if (li == nullptr) return FALSE;
    bool_t ok = xdr_int(xdrs, &li->infoValue1) && xdr_int(xdrs, &li->infoValue2) &&
                xdr_int(xdrs, &li->infoValue3) && xdr_string2(xdrs, &li->infoText) &&
                xdr_vem_textlist(xdrs, &li->numInfoTexts, &li->infoTexts) &&
                xdr_arrayelement(xdrs, &li->linger, hdr, lingerElem, nullptr);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        vem_free_lingerinfo(li);
        *place = nullptr;
    }
    return ok;
}

int xdrsize_vem_lingerinfo(const vem_lingerinfo *li) {
    if (li == nullptr) return 0;
    return xdrsize_string2(li->infoText) + 16 + xdrsize_texts(li->infoTexts, li->numInfoTexts) +
           xdrsize_vem_linger(li->linger) + 4;
}

void vem_free_lingerinfo(vem_lingerinfo *li) {
    if (li == nullptr) return;
    vem_free_texts(&li->infoTexts, li->numInfoTexts);
    vem_free_linger(li->linger);
    free(li->infoText);
    free(li);
}

bool_t xdr_vem_linger_control(XDR *xdrs, struct vem_linger_control *c, vemHeader *) {
    if (xdrs == nullptr || c == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_texts(&c->texts1, c->numTexts1);
        vem_free_texts(&c->texts2, c->numTexts2);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(c, 0, sizeof(*c));
    bool_t ok = xdr_int(xdrs, &c->action) && xdr_int(xdrs, &c->numTexts1) && xdr_int(xdrs, &c->numTexts2) &&
                xdr_vem_texts(xdrs, c->numTexts1, &c->texts1) &&
                xdr_vem_texts(xdrs, c->numTexts2, &c->texts2);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        vem_free_texts(&c->texts1, c->numTexts1);
        vem_free_texts(&c->texts2, c->numTexts2);
        c->numTexts1 = c->numTexts2 = 0;
    }
    return ok;
}

int xdrsize_vem_linger_control(const struct vem_linger_control *c) {
    if (c == nullptr) return 0;
    return 12 + xdrsize_texts(c->texts1, c->numTexts1) + xdrsize_texts(c->texts2, c->numTexts2);
}

vem_lingerinfo **vem_lingers(vem_handle *h, int *count) {
    if (count != nullptr) *count = 0;
    if (h == nullptr || count == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    char *body = nullptr;
    int len = vemRequest(h, kOpLingers, nullptr, nullptr, 0, nullptr, nullptr, &body);
    if (len < 0) return nullptr;
    XDR xdrs;
    xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(len),
                  XDR_DECODE);
    vemHeader hdr;
    initheader(&hdr);
    int32_t n = 0;
    vem_lingerinfo **arr = nullptr;
    if (xdr_int(&xdrs, &n)) {
        if (n < 0 || !vemCountFits(&xdrs, n) ||
            (arr = static_cast<vem_lingerinfo **>(
                 calloc(static_cast<size_t>(n) + 1, sizeof(vem_lingerinfo *)))) == nullptr) {
            vemerrno = VEME_NO_MEM;
        } else {
            for (int32_t i = 0; i < n; i++) {
                if (!xdr_arrayelement(&xdrs, &arr[i], &hdr, lingerinfoElem, nullptr)) {
                    // The failed entry itself may have decoded whole before
                    // its frame turned out short: it goes too.
                    for (int32_t j = 0; j <= i; j++) vem_free_lingerinfo(arr[j]);
                    free(arr);
                    arr = nullptr;
                    break;
                }
            }
            if (arr != nullptr) *count = n;
        }
    }
    xdr_destroy(&xdrs);
    free(body);
    return arr;
}

int vem_linger_control(vem_handle *h, struct vem_linger_control *c) {
    if (h == nullptr || c == nullptr || (c->texts1 == nullptr && c->texts2 == nullptr) ||
        (c->numTexts1 > 0 && c->texts1 == nullptr) || (c->numTexts2 > 0 && c->texts2 == nullptr) ||
        c->action < 1 || c->action > 3) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    return vemRequest(h, kOpLingerControl, c, controlBody, xdrsize_vem_linger_control(c), nullptr, nullptr);
}
