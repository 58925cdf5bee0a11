/*
 * Encodes, decodes, measures and releases the host records exchanged with the kernel daemon, and
 * runs the calls that fetch them. A call frames its request, has the matching codec fill a reply
 * record, and hands the heap memory inside it to the caller, who releases it with the matching
 * vem_clear or vem_free routine. Decoders zero their record or array before filling it, so a
 * failure halfway can be undone by the same release code. The size routines have to follow the
 * codecs field by field, because the host query is framed with the size they compute. The last two
 * functions turn state numbers and status bits into text.
 */
#include "grid/kernel/vem_hostinfo.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"

namespace {

const int kOpHostInfo = 35;
const int kOpMasterList = 37;
const int kOpHostTypes = 39;
const int kOpSummary = 41;

bool_t attributeElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_attribute(xdrs, static_cast<vem_attribute *>(elem), hdr);
}

// The host codec takes the reply as the element's extra argument.
bool_t hostinfoExt(XDR *xdrs, void *elem, vemHeader *hdr, void *extra) {
    return xdr_vem_hostinfo(xdrs, static_cast<vem_hostinfo *>(elem), hdr, extra);
}
// Stored under the three-argument codec type so that it fits the element parameter of
// xdr_arrayelement. The fourth argument is the reply that xdr_vem_hostinfo_reply passes next to
// it; without it xdr_vem_hostinfo returns FALSE.
const vemBodyCodec hostinfoElem = reinterpret_cast<vemBodyCodec>(reinterpret_cast<void (*)()>(hostinfoExt));

// Counts the entries before the closing null pointer; a null list counts as 0.
int nullTerminatedCount(char *const *list) {
    int n = 0;
    while (list != nullptr && list[n] != nullptr) n++;
    return n;
}

// Only a string value owns memory, so the type must be right before this runs. The type is kept
// and the pointer nulled, which makes a second call harmless.
void clearValue(vem_value *v) {
    if (v->type == VEM_VT_STRING) {
        free(v->value.str);
        v->value.str = nullptr;
    }
}

// A name and its count for each entry of one summary list.
bool_t codeCountedNames(XDR *xdrs, int32_t *count, char ***names, int32_t **counts) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *names = nullptr;
        *counts = nullptr;
        // The count comes from the message, so it is checked against the stream before it sizes
        // two allocations. A rejected count is reset to 0 so that the caller's cleanup does not
        // walk arrays that were never made.
        if (*count < 0 || !vemCountFits(xdrs, *count)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0) {
            *names = static_cast<char **>(calloc(static_cast<size_t>(*count), sizeof(char *)));
            *counts = static_cast<int32_t *>(calloc(static_cast<size_t>(*count), sizeof(int32_t)));
            if (*names == nullptr || *counts == nullptr) return FALSE;
        }
    }
    // Names and counts alternate in the stream although they live in two arrays: a count of 2 is
    // followed by name 0, count 0, name 1, count 1.
    for (int32_t i = 0; i < *count; i++)
        if (!xdr_string2(xdrs, &(*names)[i]) || !xdr_int(xdrs, &(*counts)[i])) return FALSE;
    return TRUE;
}

void freeCountedNames(int32_t *count, char ***names, int32_t **counts) {
    // The names are released first because this needs the count, which is zeroed at the end.
    vem_free_texts(names, *count);
    free(*counts);
    *counts = nullptr;
    *count = 0;
}

int hostInfoCall(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes,
                 bool locked);

}  // namespace

// The type travels first and selects the union member that follows, so encoding needs a valid type
// already set. XDR_FREE is handled before the stream is touched and releases only a string.
bool_t xdr_vem_value(XDR *xdrs, vem_value *v, vemHeader *) {
    if (xdrs == nullptr || v == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearValue(v);
        return TRUE;
    }
    if (!xdr_int(xdrs, &v->type)) return FALSE;
    switch (v->type) {
        case VEM_VT_CHAR: {
            // xdr_char wants a plain char, which is a different type from the int8_t member, so
            // the value passes through a local in both directions.
            char c = static_cast<char>(v->value.c);
            if (!xdr_char(xdrs, &c)) return FALSE;
            v->value.c = static_cast<int8_t>(c);
            return TRUE;
        }
        case VEM_VT_UCHAR: {
            u_char c = v->value.uc;
            if (!xdr_u_char(xdrs, &c)) return FALSE;
            v->value.uc = c;
            return TRUE;
        }
        case VEM_VT_SHORT:
            return xdr_int16_t(xdrs, &v->value.s);
        case VEM_VT_USHORT:
            return xdr_uint16_t(xdrs, &v->value.us);
        case VEM_VT_INT:
            return xdr_int32_t(xdrs, &v->value.i);
        case VEM_VT_UINT:
            return xdr_uint32_t(xdrs, &v->value.ui);
        case VEM_VT_LONG:
            return xdr_vem_longint(xdrs, &v->value.l);
        case VEM_VT_ULONG:
            return xdr_vem_ulongint(xdrs, &v->value.ul);
        case VEM_VT_FLOAT:
            return xdr_float(xdrs, &v->value.f);
        case VEM_VT_DOUBLE:
            return xdr_double(xdrs, &v->value.d);
        case VEM_VT_BOOL:
            return xdr_bool(xdrs, &v->value.b);
        case VEM_VT_TIME:
            return xdr_vem_time_t(xdrs, &v->value.t);
        case VEM_VT_STRING:
            // The union may hold leftover bytes of another member. Starting from null keeps them
            // from being taken for a string pointer, here or in a later clearValue.
            if (xdrs->x_op == XDR_DECODE) v->value.str = nullptr;
            return xdr_string2(xdrs, &v->value.str);
        default:
            return FALSE;
    }
}

// Must keep the same type cases as xdr_vem_value. An unknown type counts only the 4 bytes of the
// type itself.
int xdrsize_vem_value(const vem_value *v) {
    if (v == nullptr) return 0;
    switch (v->type) {
        case VEM_VT_CHAR:
        case VEM_VT_UCHAR:
        case VEM_VT_SHORT:
        case VEM_VT_USHORT:
        case VEM_VT_INT:
        case VEM_VT_UINT:
        case VEM_VT_BOOL:
            // 4 bytes for the type and 4 for the value, since XDR widens chars, shorts and
            // booleans to a full 4-byte unit.
            return 8;
        case VEM_VT_LONG:
        case VEM_VT_ULONG:
        case VEM_VT_FLOAT:
        case VEM_VT_DOUBLE:
        case VEM_VT_TIME:
            return 12;
        case VEM_VT_STRING:
            return 4 + xdrsize_string2(v->value.str);
        default:
            return 4;
    }
}

// Codes the name, then the typed value. Decoding overwrites the record without freeing what it
// held, so a reused record must be released first.
bool_t xdr_vem_attribute(XDR *xdrs, vem_attribute *a, vemHeader *hdr) {
    if (xdrs == nullptr || a == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(a->name);
        a->name = nullptr;
        clearValue(&a->value);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(a, 0, sizeof(*a));
    if (xdr_string2(xdrs, &a->name) && xdr_vem_value(xdrs, &a->value, hdr)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(a->name);
        a->name = nullptr;
        // A type other than string owns nothing and is reset to 0, which is no valid kind. A
        // string type is kept so that clearValue can still free a text already stored.
        if (a->value.type != VEM_VT_STRING) a->value.type = 0;
        clearValue(&a->value);
    }
    return FALSE;
}

int xdrsize_vem_attribute(const vem_attribute *a) {
    return a == nullptr ? 0 : xdrsize_string2(a->name) + xdrsize_vem_value(&a->value);
}

bool_t xdr_vem_hostattr(XDR *xdrs, vem_hostattr *ha, vemHeader *hdr) {
    if (xdrs == nullptr || ha == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_hostattr(ha);
        return TRUE;
    }
    // The count is worked on in a local so that, when decoding, numAttrs becomes nonzero only once
    // the array exists. vem_clear_hostattr can then rely on the two fields agreeing.
    int32_t count = ha->numAttrs;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        ha->numAttrs = 0;
        ha->attrs = nullptr;
        if (count < 0 || !vemCountFits(xdrs, count)) return FALSE;
        if (count > 0 && (ha->attrs = static_cast<vem_attribute *>(
                              calloc(static_cast<size_t>(count), sizeof(vem_attribute)))) == nullptr)
            return FALSE;
        ha->numAttrs = count;
    }
    for (int32_t i = 0; i < count; i++) {
        if (!xdr_arrayelement(xdrs, &ha->attrs[i], hdr, attributeElem, nullptr)) {
            // The array came from calloc, so entries not reached yet have null names and type 0,
            // and clearing the full count is harmless.
            if (xdrs->x_op == XDR_DECODE) vem_clear_hostattr(ha);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_vem_hostattr(const vem_hostattr *ha) {
    if (ha == nullptr) return 0;
    int size = 4;
    // Each element counts 4 bytes beyond its name and value; the elements are coded through
    // xdr_arrayelement, not directly. A null array gives just the 4 bytes of the count.
    for (int32_t i = 0; ha->attrs != nullptr && i < ha->numAttrs; i++)
        size += xdrsize_vem_attribute(&ha->attrs[i]) + 4;
    return size;
}

void vem_clear_hostattr(vem_hostattr *ha) {
    if (ha == nullptr) return;
    for (int32_t i = 0; ha->attrs != nullptr && i < ha->numAttrs; i++) {
        free(ha->attrs[i].name);
        clearValue(&ha->attrs[i].value);
    }
    free(ha->attrs);
    ha->attrs = nullptr;
    ha->numAttrs = 0;
}

// Codes the resource text, the count and then the names. Encoding trusts numAttributes, whereas
// freeing and sizing count up to the null entry, so both must agree; the requests built here take
// the number from nullTerminatedCount.
bool_t xdr_vem_hostinforeq(XDR *xdrs, vem_hostinforeq *req, vemHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(req->resreq);
        req->resreq = nullptr;
        vem_free_texts(&req->attributes, nullTerminatedCount(req->attributes));
        req->numAttributes = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(req, 0, sizeof(*req));
    bool_t ok = xdr_string2(xdrs, &req->resreq) && xdr_int(xdrs, &req->numAttributes) &&
                xdr_vem_texts_term(xdrs, req->numAttributes, &req->attributes);
    // The name list is the last step, so resreq is the only text that can have been completed when
    // a step fails.
    if (!ok && xdrs->x_op == XDR_DECODE) {
        free(req->resreq);
        memset(req, 0, sizeof(*req));
    }
    return ok;
}

int xdrsize_vem_hostinforeq(const vem_hostinforeq *req) {
    if (req == nullptr) return 0;
    return xdrsize_string2(req->resreq) + 4 +
           xdrsize_texts(req->attributes, nullTerminatedCount(req->attributes));
}

// The number of values is not in the host's own data: it is the attribute count of the enclosing
// reply, which must be decoded before any host. With three attributes a host is its name, its
// state and three typed values, in the order of the attribute names.
bool_t xdr_vem_hostinfo(XDR *xdrs, vem_hostinfo *info, vemHeader *hdr, void *extra) {
    auto *reply = static_cast<vem_hostinfo_reply *>(extra);
    if (xdrs == nullptr || info == nullptr || reply == nullptr) return FALSE;
    int32_t n = reply->numAttributes;
    if (xdrs->x_op == XDR_DECODE) {
        memset(info, 0, sizeof(*info));
        if (n > 0 && (info->values = static_cast<vem_value *>(
                          calloc(static_cast<size_t>(n), sizeof(vem_value)))) == nullptr)
            return FALSE;
    }
    bool_t ok = xdr_string2(xdrs, &info->host) && xdr_int(xdrs, &info->state);
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_vem_value(xdrs, &info->values[i], hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // Values not reached yet are still zeroed and so of type 0, which clearValue ignores. A
        // failed host ends up all zero, so the reply's own cleanup can pass over it without
        // freeing twice.
        for (int32_t i = 0; i < n; i++) clearValue(&info->values[i]);
        free(info->values);
        free(info->host);
        memset(info, 0, sizeof(*info));
    }
    return ok;
}

// Codes the attribute names before the hosts, because their count tells how many values each host
// carries. XDR_FREE reports success without releasing anything; a decoded reply is released with
// vem_free_hostinfo.
bool_t xdr_vem_hostinfo_reply(XDR *xdrs, vem_hostinfo_reply *reply, vemHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || xdrs->x_op == XDR_FREE)
        return xdrs != nullptr && reply != nullptr;
    if (xdrs->x_op == XDR_DECODE) memset(reply, 0, sizeof(*reply));
    bool_t ok = xdr_int(xdrs, &reply->numAttributes) &&
                xdr_vem_texts_term(xdrs, reply->numAttributes, &reply->attributes) &&
                xdr_int(xdrs, &reply->numHosts);
    if (ok && xdrs->x_op == XDR_DECODE && reply->numHosts != 0) {
        // A negative count or one the stream cannot hold fails before the allocation. The extra
        // zeroed entry gives the array an end mark with a null host name; a count of 0 allocates
        // nothing and leaves hosts null.
        ok = reply->numHosts > 0 && vemCountFits(xdrs, reply->numHosts) &&
             (reply->hosts = static_cast<vem_hostinfo *>(
                  calloc(static_cast<size_t>(reply->numHosts) + 1, sizeof(vem_hostinfo)))) != nullptr;
    }
    for (int32_t i = 0; ok && i < reply->numHosts; i++)
        ok = xdr_arrayelement(xdrs, &reply->hosts[i], hdr, hostinfoElem, reply);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // If the array was never allocated, numHosts may still hold the rejected number, so 0 is
        // passed instead.
        vem_free_hostinfo(reply->hosts, reply->hosts != nullptr ? reply->numHosts : 0, reply->attributes);
        memset(reply, 0, sizeof(*reply));
    }
    return ok;
}

int xdrsize_vem_hostinfo_reply(const vem_hostinfo_reply *reply) {
    if (reply == nullptr) return 0;
    // 8 bytes for the two counts. In the loop each host adds its name and two 4-byte units, one of
    // them the state, and then its values.
    int size = 8 + xdrsize_texts(reply->attributes, reply->numAttributes);
    for (int32_t i = 0; reply->hosts != nullptr && i < reply->numHosts; i++) {
        size += 4 + xdrsize_string2(reply->hosts[i].host) + 4;
        for (int32_t j = 0; reply->hosts[i].values != nullptr && j < reply->numAttributes; j++)
            size += xdrsize_vem_value(&reply->hosts[i].values[j]);
    }
    return size;
}

// The attributes must be the list that came with these hosts: its length is the only record of how
// many values each host has, and a shorter list would leave strings unfreed. Both arguments may be
// null.
void vem_free_hostinfo(vem_hostinfo *hosts, int numHosts, char **attributes) {
    // Counted before the names are released, since the loop below still needs the number.
    int n = nullTerminatedCount(attributes);
    vem_free_texts(&attributes, n);
    for (int i = 0; hosts != nullptr && i < numHosts; i++) {
        free(hosts[i].host);
        for (int j = 0; hosts[i].values != nullptr && j < n; j++) clearValue(&hosts[i].values[j]);
        free(hosts[i].values);
    }
    free(hosts);
}

// Codes the total and then two lists of the same form. Decoding zeroes the record first, so if the
// first list fails, the clearing finds the second one empty.
bool_t xdr_vem_hostsummary(XDR *xdrs, vem_hostsummary *s, vemHeader *) {
    if (xdrs == nullptr || s == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_hostsummary(s);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(s, 0, sizeof(*s));
    bool_t ok = xdr_int(xdrs, &s->total) &&
                codeCountedNames(xdrs, &s->numFirst, &s->firstNames, &s->firstCounts) &&
                codeCountedNames(xdrs, &s->numSecond, &s->secondNames, &s->secondCounts);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_hostsummary(s);
    return ok;
}

int xdrsize_vem_hostsummary(const vem_hostsummary *s) {
    if (s == nullptr) return 0;
    // 12 bytes for the total and the two list counts, then 4 for the number beside each name. Two
    // names in the first list and one in the second make 12 + 8 + 4 = 24 bytes plus the texts.
    return 12 + xdrsize_texts(s->firstNames, s->numFirst) + 4 * s->numFirst +
           xdrsize_texts(s->secondNames, s->numSecond) + 4 * s->numSecond;
}

void vem_clear_hostsummary(vem_hostsummary *s) {
    if (s == nullptr) return;
    s->total = 0;
    freeCountedNames(&s->numFirst, &s->firstNames, &s->firstCounts);
    freeCountedNames(&s->numSecond, &s->secondNames, &s->secondCounts);
}

// Codes the name and then the host list. Decoding zeroes the record without freeing it, so clear a
// filled one before using it again.
bool_t xdr_vem_masterlist(XDR *xdrs, vem_masterlist *l, vemHeader *) {
    if (xdrs == nullptr || l == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_masterlist(l);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(l, 0, sizeof(*l));
    bool_t ok = xdr_string2(xdrs, &l->name) && xdr_vem_textlist(xdrs, &l->numHosts, &l->hosts);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_masterlist(l);
    return ok;
}

int xdrsize_vem_masterlist(const vem_masterlist *l) {
    return l == nullptr ? 0 : xdrsize_string2(l->name) + 4 + xdrsize_texts(l->hosts, l->numHosts);
}

void vem_clear_masterlist(vem_masterlist *l) {
    if (l == nullptr) return;
    free(l->name);
    l->name = nullptr;
    // The count is still needed to release the texts, so it is zeroed afterwards.
    vem_free_texts(&l->hosts, l->numHosts);
    l->numHosts = 0;
}

// The record is one text list and nothing else, so every direction, freeing included, is passed on
// to xdr_vem_textlist.
bool_t xdr_vem_hosttypes(XDR *xdrs, vem_hosttypes *t, vemHeader *) {
    if (xdrs == nullptr || t == nullptr) return FALSE;
    return xdr_vem_textlist(xdrs, &t->numTypes, &t->types);
}

int xdrsize_vem_hosttypes(const vem_hosttypes *t) {
    return t == nullptr ? 0 : 4 + xdrsize_texts(t->types, t->numTypes);
}

void vem_clear_hosttypes(vem_hosttypes *t) {
    if (t == nullptr) return;
    vem_free_texts(&t->types, t->numTypes);
    t->numTypes = 0;
}

namespace {

bool_t hostinforeqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_hostinforeq(xdrs, static_cast<vem_hostinforeq *>(body), hdr);
}
bool_t hostinfoReplyBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_hostinfo_reply(xdrs, static_cast<vem_hostinfo_reply *>(body), hdr);
}

// Frames the query; the request buffer (heap) and its length, or null.
char *frameHostQuery(const vem_hostquery *query, int *len) {
    // The request borrows the query's pointers and owns nothing, so it must not be released. The
    // count is taken from the null-terminated list, which keeps the size and the encoded body in
    // step.
    vem_hostinforeq req = {query->resreq, nullTerminatedCount(query->attributes), query->attributes};
    int err = 0;
    char *buf = vemFrame(kOpHostInfo, &req, hostinforeqBody, xdrsize_vem_hostinforeq(&req), len, &err);
    if (buf == nullptr) vemerrno = err;
    return buf;
}

// Locked calls leave the whole exchange to vemRequest; the others frame, send and decode here.
// Both return the host count and write *hosts and *attributes only on success, so after -1 the
// caller has nothing to release.
int hostInfoCall(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes,
                 bool locked) {
    if (h == nullptr || query == nullptr || hosts == nullptr || attributes == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_hostinfo_reply reply;
    if (locked) {
        vem_hostinforeq req = {query->resreq, nullTerminatedCount(query->attributes), query->attributes};
        if (vemRequest(h, kOpHostInfo, &req, hostinforeqBody, xdrsize_vem_hostinforeq(&req),
                       hostinfoReplyBody, &reply) < 0)
            return -1;
    } else {
        int len = 0;
        char *req = frameHostQuery(query, &len);
        if (req == nullptr) return -1;
        vemHeader hdr;
        char *body = nullptr;
        int n = callcorekd_helper(h, req, len, &hdr, &body);
        free(req);
        // Messages other than the reply are queued through pushMessage instead of being dropped,
        // and the next one is read with no request, so the query is not sent twice. A negative
        // result ends the wait.
        while (n >= 0 && hdr.opcode != kOpHostInfo + 1) {
            pushMessage(h, &hdr, body);
            free(body);
            body = nullptr;
            n = callcorekd_helper(h, nullptr, 0, &hdr, &body);
        }
        if (n < 0) return -1;
        // The status is checked before decoding: a refused query reports the daemon's number as
        // the error, and its body is not parsed.
        if (hdr.status != 0) {
            free(body);
            vemerrno = hdr.status;
            return -1;
        }
        XDR xdrs;
        // The length n limits what the decoder may read. A reply of length 0 fails at its first
        // count and ends as VEME_XDR.
        xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(n),
                      XDR_DECODE);
        bool_t ok = xdr_vem_hostinfo_reply(&xdrs, &reply, &hdr);
        xdr_destroy(&xdrs);
        // The body can go before the result is looked at, because the decoded reply is kept in its
        // own allocations.
        free(body);
        if (!ok) {
            vemerrno = VEME_XDR;
            return -1;
        }
    }
    *hosts = reply.hosts;
    *attributes = reply.attributes;
    return reply.numHosts;
}

// Adapts a typed record codec to the untyped body parameter of vemRequest. The codec is a template
// argument, so each record gets its own plain function; T must be the type of the record passed as
// the body.
template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t recordBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

}  // namespace

int vem_getHostInfo(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes) {
    return hostInfoCall(h, query, hosts, attributes, true);
}

int getHostInfo(vem_handle *h, const vem_hostquery *query, vem_hostinfo **hosts, char ***attributes) {
    return hostInfoCall(h, query, hosts, attributes, false);
}

// Sends no request body. The decoder zeroes the record without freeing it, so a summary from an
// earlier call must be cleared with vem_clear_hostsummary first.
int vem_getHostSummary(vem_handle *h, vem_hostsummary *summary) {
    if (h == nullptr || summary == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (vemRequest(h, kOpSummary, nullptr, nullptr, 0, recordBody<vem_hostsummary, xdr_vem_hostsummary>,
                   summary) < 0)
        return -1;
    vemerrno = 0;
    return 0;
}

// Passes on the result of vemRequest and, unlike vem_getHostSummary, does not reset the error
// number on success. A list filled earlier must be cleared first.
int vem_getMasterHostList(vem_handle *h, vem_masterlist *list) {
    if (h == nullptr || list == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    return vemRequest(h, kOpMasterList, nullptr, nullptr, 0, recordBody<vem_masterlist, xdr_vem_masterlist>,
                      list);
}

// Works like vem_getMasterHostList; the types are released with vem_clear_hosttypes.
int vem_getDefinedHostType(vem_handle *h, vem_hosttypes *types) {
    if (h == nullptr || types == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    return vemRequest(h, kOpHostTypes, nullptr, nullptr, 0, recordBody<vem_hosttypes, xdr_vem_hosttypes>,
                      types);
}

const char *hoststate2str(int state) {
    static const char *const names[] = {"OK", "UNAVAIL", "CLOSED", "REMOVED", "INACTIVE"};
    // The limit 4 is the last index of the table and must move with it. State 2 gives "CLOSED", 5
    // or -1 gives "UNKNOWN".
    return state < 0 || state > 4 ? "UNKNOWN" : names[state];
}

// The texts come out in table order, not by bit value: 0x80002000 names the removal before the CPU
// threshold. 0x11 gives "Kio is unavailable; Host is locked by cluster administrator". Bits
// without an entry are ignored, so 0x8 alone gives "None".
const char *hostsbit2str(uint32_t status) {
    static const struct {
        uint32_t bit;
        const char *text;
    } bits[] = {
        {0x1, "Kio is unavailable"},
        {0x2, "Pxm is unavailable"},
        {0x4, "Pxm hangs or cannot start"},
        {0x10, "Host is locked by cluster administrator"},
        {0x20, "Host is locked by time window"},
        {0x40, "Host is locked by master"},
        {0x80, "Host is locked due to no cpu"},
        {0x100, "Host is busy due to load and workload was not reclaimed "},
        {0x200, "Cluster administrator closed the host but workload was not reclaimed"},
        {0x400, "Host removed from cluster"},
        {0x800, "Cluster administrator closed the host and the workload was reclaimed"},
        {0x1000, "Harvesting agent closed the host and the host was reclaimed"},
        {0x80000000, "Host is being removed from the cluster"},
        {0x40000000, "Host is being restarted"},
        {0x2000, "Closed by harvesting agent due to CPU utilization above threshold"},
        {0x4000, "Closed by harvesting agent due to close process running"},
        {0x8000, "Host is closed due to authentication failed. Check corekd and pxm log for details"},
    };
    static char buf[1024];
    std::string text;
    for (auto &b : bits) {
        if ((status & b.bit) == 0) continue;
        if (!text.empty()) text += "; ";
        text += b.text;
    }
    // All the table's texts joined stay below 1024 characters; if the table outgrew the buffer,
    // snprintf would cut the text and still terminate it.
    snprintf(buf, sizeof(buf), "%s", text.empty() ? "None" : text.c_str());
    return buf;
}
