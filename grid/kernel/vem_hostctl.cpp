/*
 * Controls hosts and manages host groups through the kernel. A call checks its arguments, takes
 * the buffer size from an xdrsize function, sends the request through vemExchange and, where the
 * answer carries data, decodes it with vemDecodeReply. The codecs serve encoding, decoding and
 * freeing alike, so a field added to a record has to be added to its codec, its size function and
 * its release function together. Decoded texts and arrays are heap memory that passes to the
 * caller on success.
 */
#include "grid/kernel/vem_hostctl.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

// Request numbers; the reply to each is expected under the next number, so 74 is answered with 75.
enum {
    kOpControlHost = 43,
    kOpHostGroupInfo = 74,
    kOpAddHostGroup = 117,
    kOpSetHostGroup = 119,
    kOpDelHostGroup = 121,
    kOpActivateHost = 127,
    kOpSlotInfo = 227
};

// Gives the typed codec the untyped shape that xdr_arrayelement takes; the cast holds only for
// arrays of vem_hostconf.
bool_t hostconfElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_hostconf(xdrs, static_cast<vem_hostconf *>(elem), hdr);
}
bool_t groupinfoElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_hostgroupinfo(xdrs, static_cast<vem_hostgroupinfo *>(elem), hdr);
}
// The body is the address of a name pointer, not a request record, which is why callers pass
// &req->name.
bool_t nameBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

// Turns a typed codec into a vemBodyCodec. The body travels as void *, so the compiler cannot
// notice a record that differs from T.
template <typename T, bool_t (*Codec)(XDR *, T *, vemHeader *)>
bool_t bodyOf(XDR *xdrs, void *body, vemHeader *hdr) {
    return Codec(xdrs, static_cast<T *>(body), hdr);
}

// Releases what a host group configuration holds; the record stays, zeroed.
void clearHostgroupconf(vem_hostgroupconf *c) {
    free(c->name);
    free(c->text1);
    free(c->text2);
    for (int32_t i = 0; c->hosts != nullptr && i < c->numHosts; i++) free(c->hosts[i].host);
    free(c->hosts);
    free(c->text3);
    // Zeroing makes a second clear harmless: after a failed decode, clearGroupinfo reaches the
    // same configuration again through vem_free_hostgroupconf.
    memset(c, 0, sizeof(*c));
}

// Releases the configuration record as well, but not g itself, which may be an element inside an
// array.
void clearGroupinfo(vem_hostgroupinfo *g) {
    free(g->name);
    free(g->text);
    vem_free_hostgroupconf(g->conf);
    memset(g, 0, sizeof(*g));
}

// Leaves the reply's value untouched; only the host array and its names go.
void clearSlotReply(vem_hostslotinfo4group_reply *r) {
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++) free(r->hosts[i].host);
    free(r->hosts);
    r->hosts = nullptr;
    r->numHosts = 0;
}

// A zeroed array of count records for a count the stream can hold; true
// with none for a count of 0.
template <typename T>
bool allocArray(XDR *xdrs, int32_t count, T **arr) {
    *arr = nullptr;
    // The count comes from the message, so it is checked before it decides the size of an
    // allocation.
    if (count < 0 || !vemCountFits(xdrs, count)) return false;
    // calloc may return null for zero elements, which the last line would report as a failure.
    if (count == 0) return true;
    *arr = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
    return *arr != nullptr;
}

}  // namespace

bool_t xdr_vem_controlhostreq(XDR *xdrs, vem_controlhostreq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_controlhostreq(r);
        return TRUE;
    }
    // Zeroed first, so that after a failure halfway the clear function meets only null pointers
    // and texts made by this decode.
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    if (xdr_string2(xdrs, &r->host) && xdr_int(xdrs, &r->value1) && xdr_string2(xdrs, &r->text)) return TRUE;
    // Only a decode cleans up: while encoding, the texts belong to the caller and must survive a
    // failure.
    if (xdrs->x_op == XDR_DECODE) vem_clear_controlhostreq(r);
    return FALSE;
}

bool_t xdr_vem_activatehostreq(XDR *xdrs, vem_activatehostreq *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_activatehostreq(r);
        return TRUE;
    }
    // Same scheme as in xdr_vem_controlhostreq, with a second number on the wire between value1
    // and the text.
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    if (xdr_string2(xdrs, &r->host) && xdr_int(xdrs, &r->value1) && xdr_int(xdrs, &r->value2) &&
        xdr_string2(xdrs, &r->text))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_activatehostreq(r);
    return FALSE;
}

bool_t xdr_vem_hostconf(XDR *xdrs, vem_hostconf *c, vemHeader *) {
    if (xdrs == nullptr || c == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(c->host);
        c->host = nullptr;
        c->value = 0;
        return TRUE;
    }
    // The record is not zeroed before a decode, so host must come in null or as heap text;
    // xdr_vem_hostgroupconf provides this with a calloc array.
    if (xdr_string2(xdrs, &c->host) && xdr_int(xdrs, &c->value)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(c->host);
        // The enclosing configuration is cleared after this failure and frees host again, so the
        // pointer must not stay.
        c->host = nullptr;
    }
    return FALSE;
}

bool_t xdr_vem_hostgroupconf(XDR *xdrs, vem_hostgroupconf *c, vemHeader *hdr) {
    if (xdrs == nullptr || c == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Free mode releases the record too, not just its contents: c must come from the heap and
        // is gone afterwards.
        vem_free_hostgroupconf(c);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(c, 0, sizeof(*c));
    bool_t ok = xdr_string2(xdrs, &c->name) && xdr_string2(xdrs, &c->text1) && xdr_int(xdrs, &c->value) &&
                xdr_int(xdrs, &c->flags) && xdr_string2(xdrs, &c->text2) && xdr_int(xdrs, &c->numHosts);
    // The array must exist before the loop below decodes into its elements.
    if (ok && xdrs->x_op == XDR_DECODE && !allocArray(xdrs, c->numHosts, &c->hosts)) {
        c->numHosts = 0;
        ok = FALSE;
    }
    // A count without an array would make the loop index through null.
    if (ok && xdrs->x_op == XDR_ENCODE && c->numHosts > 0 && c->hosts == nullptr) ok = FALSE;
    for (int32_t i = 0; ok && i < c->numHosts; i++)
        ok = xdr_arrayelement(xdrs, &c->hosts[i], hdr, hostconfElem, nullptr);
    // text3 is on the wire only when its flag is set; flags was coded earlier, so a decoder
    // already knows whether to expect it.
    if (ok && (c->flags & VEM_HOSTGROUP_TEXT3) != 0) ok = xdr_string2(xdrs, &c->text3);
    // Empties the record but keeps it allocated, because its owner, such as xdr_vem_hostgroupinfo,
    // still frees it.
    if (!ok && xdrs->x_op == XDR_DECODE) clearHostgroupconf(c);
    return ok;
}

bool_t xdr_vem_hostgroupinfo(XDR *xdrs, vem_hostgroupinfo *g, vemHeader *hdr) {
    if (xdrs == nullptr || g == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearGroupinfo(g);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        memset(g, 0, sizeof(*g));
        // The nested configuration is a separate heap record, later released by clearGroupinfo.
        g->conf = static_cast<vem_hostgroupconf *>(calloc(1, sizeof(vem_hostgroupconf)));
    }
    // Catches both a failed allocation while decoding and a record without configuration while
    // encoding.
    if (g->conf == nullptr) return FALSE;
    bool_t ok = xdr_string2(xdrs, &g->name) && xdr_string2(xdrs, &g->text) && xdr_int(xdrs, &g->value1) &&
                xdr_int(xdrs, &g->value2) && xdr_vem_hostgroupconf(xdrs, g->conf, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) clearGroupinfo(g);
    return ok;
}

bool_t xdr_vem_hostgroupinfo_reply(XDR *xdrs, vem_hostgroupinfo **groups, int *count, vemHeader *hdr) {
    if (xdrs == nullptr || groups == nullptr || count == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_hostgroupinfo_reply(*groups, *count);
        *groups = nullptr;
        *count = 0;
        return TRUE;
    }
    vem_hostgroupinfo *arr = xdrs->x_op == XDR_DECODE ? nullptr : *groups;
    // Works on copies, so a failed decode leaves the caller's pointer and count as they were.
    int32_t n = *count;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (!allocArray(xdrs, n, &arr)) return FALSE;
    } else if (n > 0 && arr == nullptr) {
        return FALSE;
    }
    for (int32_t i = 0; i < n; i++) {
        // On a failure at index 2 of 5, elements 0 to 2 are released; 3 and 4 are still zeroed and
        // hold nothing. Element 2 may have cleared itself already, which does no harm.
        if (!xdr_arrayelement(xdrs, &arr[i], hdr, groupinfoElem, nullptr)) {
            // The element may have decoded before its framing failed.
            if (xdrs->x_op == XDR_DECODE) vem_free_hostgroupinfo_reply(arr, i + 1);
            return FALSE;
        }
    }
    if (xdrs->x_op == XDR_DECODE) {
        *groups = arr;
        *count = n;
    }
    return TRUE;
}

bool_t xdr_vem_hostslotinfo4group_req(XDR *xdrs, vem_hostslotinfo4group_req *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(r->group);
        r->group = nullptr;
        vem_free_texts(&r->hosts, r->numHosts);
        r->numHosts = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_string2(xdrs, &r->group) && xdr_int(xdrs, &r->numHosts);
    // A negative count is refused before it reaches the text array codec.
    if (ok && xdrs->x_op == XDR_DECODE && r->numHosts < 0) ok = FALSE;
    ok = ok && xdr_vem_texts(xdrs, r->numHosts, &r->hosts) && xdr_int(xdrs, &r->value);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        free(r->group);
        vem_free_texts(&r->hosts, r->numHosts);
        memset(r, 0, sizeof(*r));
    }
    return ok;
}

bool_t xdr_vem_hostslotinfo4group_reply(XDR *xdrs, vem_hostslotinfo4group_reply *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearSlotReply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_int(xdrs, &r->value) && xdr_int(xdrs, &r->numHosts);
    if (ok && xdrs->x_op == XDR_DECODE && !allocArray(xdrs, r->numHosts, &r->hosts)) {
        // Keeps the count in step with the missing array.
        r->numHosts = 0;
        ok = FALSE;
    }
    if (ok && xdrs->x_op == XDR_ENCODE && r->numHosts > 0 && r->hosts == nullptr) ok = FALSE;
    // These hosts are coded field by field, without the xdr_arrayelement step used for host
    // groups; the two layouts are not interchangeable.
    for (int32_t i = 0; ok && i < r->numHosts; i++)
        ok = xdr_string2(xdrs, &r->hosts[i].host) && xdr_int(xdrs, &r->hosts[i].value1) &&
             xdr_int(xdrs, &r->hosts[i].value2);
    if (!ok && xdrs->x_op == XDR_DECODE) clearSlotReply(r);
    return ok;
}

// The 4 is for value1.
int xdrsize_vem_controlhostreq(const vem_controlhostreq *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->host) + xdrsize_string2(r->text) + 4;
}
// The 8 covers value1 and value2.
int xdrsize_vem_activatehostreq(const vem_activatehostreq *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->host) + xdrsize_string2(r->text) + 8;
}
int xdrsize_vem_hostgroupreq(const vem_hostgroupreq *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->name);
}

// The 12 covers value, flags and the host count. text3 is counted whether or not its flag is set,
// so the result can exceed the bytes written; it is room to reserve, not a message length.
int xdrsize_vem_hostgroupconf(const vem_hostgroupconf *c) {
    if (c == nullptr) return 0;
    int size = xdrsize_string2(c->name) + xdrsize_string2(c->text1) + xdrsize_string2(c->text2) +
               xdrsize_string2(c->text3) + 12;
    for (int32_t i = 0; c->hosts != nullptr && i < c->numHosts; i++)
        size += xdrsize_string2(c->hosts[i].host) + 8;
    return size;
}

int xdrsize_vem_hostgroup(const vem_hostgroupinfo *g) {
    if (g == nullptr || g->conf == nullptr) return 0;
    return xdrsize_string2(g->name) + xdrsize_string2(g->text) + xdrsize_vem_hostgroupconf(g->conf) + 12;
}

int xdrsize_vem_hostslotinfo4group_req(const vem_hostslotinfo4group_req *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->group) + 8 + xdrsize_texts(r->hosts, r->numHosts);
}

// The first 8 covers value and the count, and each host adds 8 for its two numbers: three hosts
// take 32 plus their names.
int xdrsize_vem_hostslotinfo4group_reply(const vem_hostslotinfo4group_reply *r) {
    if (r == nullptr) return 0;
    int size = 8;
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++)
        size += xdrsize_string2(r->hosts[i].host) + 8;
    return size;
}

// Releases the texts only; the record stays the caller's and value1 keeps its content.
void vem_clear_controlhostreq(vem_controlhostreq *r) {
    if (r == nullptr) return;
    free(r->host);
    free(r->text);
    r->host = r->text = nullptr;
}

void vem_clear_activatehostreq(vem_activatehostreq *r) {
    if (r == nullptr) return;
    free(r->host);
    free(r->text);
    r->host = r->text = nullptr;
    r->value2 = 0;
}

// count must be the number the decode delivered, since each of that many elements is cleared
// before the array goes.
void vem_free_hostgroupinfo_reply(vem_hostgroupinfo *groups, int count) {
    if (groups == nullptr) return;
    for (int i = 0; i < count; i++) clearGroupinfo(&groups[i]);
    free(groups);
}

void vem_free_hostgroupconf(vem_hostgroupconf *c) {
    if (c == nullptr) return;
    clearHostgroupconf(c);
    free(c);
}

// A decoded reply with count 0 has no array, so returning early leaves nothing behind.
void vem_clear_hostslotinfo4groupReply(vem_hostslotinfo4group_reply *r) {
    if (r == nullptr || r->numHosts <= 0) return;
    clearSlotReply(r);
}

// Only success or failure matters here, so the reply body is not decoded. The 0 for failErr keeps
// the exchange's own error number.
int vem_controlhost(vem_handle *h, vem_controlhostreq *req) {
    if (h == nullptr || req == nullptr || req->host == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    return vemExchange(h, kOpControlHost, kOpControlHost + 1, req,
                       bodyOf<vem_controlhostreq, xdr_vem_controlhostreq>, xdrsize_vem_controlhostreq(req), 0,
                       &reply);
}

int vem_activatehost(vem_handle *h, vem_activatehostreq *req) {
    if (h == nullptr || req == nullptr || req->host == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    return vemExchange(h, kOpActivateHost, kOpActivateHost + 1, req,
                       bodyOf<vem_activatehostreq, xdr_vem_activatehostreq>, xdrsize_vem_activatehostreq(req),
                       0, &reply);
}

// Returns the number of groups, which the caller needs for vem_free_hostgroupinfo_reply. With no
// groups the result is 0 and *groups is null; on failure *groups is not touched.
int vem_gethostgroupinfo(vem_handle *h, vem_hostgroupreq *req, vem_hostgroupinfo **groups) {
    if (h == nullptr || req == nullptr || groups == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpHostGroupInfo, kOpHostGroupInfo + 1, &req->name, nameBody,
                    xdrsize_vem_hostgroupreq(req), 0, &reply) != 0)
        return -1;
    int count = 0;
    vem_hostgroupinfo *arr = nullptr;
    // The body is not demanded up front: an empty one fails when the count is read and ends in the
    // same VEME_XDR.
    if (!vemDecodeReply(
            &reply,
            [&](XDR *x, vemHeader *hdr) {
                return xdr_vem_hostgroupinfo_reply(x, &arr, &count, hdr) != FALSE;
            },
            false)) {
        vemerrno = VEME_XDR;
        return -1;
    }
    *groups = arr;
    vemerrno = 0;
    return count;
}

// Adding and setting send the same body and differ only in the opcode, so any other opcode is
// refused before something is sent.
int vem_addsethostgroup(vem_handle *h, vem_hostgroupconf *conf, int opcode) {
    if (h == nullptr || conf == nullptr || (opcode != kOpAddHostGroup && opcode != kOpSetHostGroup)) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    // VEME_NO_CLUSTER replaces the error of a failed exchange only; a status refusing the group
    // still arrives in vemerrno.
    if (vemExchange(h, opcode, opcode + 1, conf, bodyOf<vem_hostgroupconf, xdr_vem_hostgroupconf>,
                    xdrsize_vem_hostgroupconf(conf), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

int vem_addhostgroup(vem_handle *h, vem_hostgroupconf *conf) {
    return vem_addsethostgroup(h, conf, kOpAddHostGroup);
}
int vem_sethostgroup(vem_handle *h, vem_hostgroupconf *conf) {
    return vem_addsethostgroup(h, conf, kOpSetHostGroup);
}

int vem_delhostgroup(vem_handle *h, vem_hostgroupreq *req) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpDelHostGroup, kOpDelHostGroup + 1, &req->name, nameBody,
                    xdrsize_vem_hostgroupreq(req), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    vemerrno = 0;
    return 0;
}

// The decoder zeroes out without releasing it, so a reply record used before must go through
// vem_clear_hostslotinfo4groupReply first. If the exchange itself fails, out is left alone.
int vem_gethostslotinfo4group(vem_handle *h, vem_hostslotinfo4group_req *req,
                              vem_hostslotinfo4group_reply *out) {
    if (h == nullptr || req == nullptr || out == nullptr || req->group == nullptr || req->group[0] == '\0') {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpSlotInfo, kOpSlotInfo + 1, req,
                    bodyOf<vem_hostslotinfo4group_req, xdr_vem_hostslotinfo4group_req>,
                    xdrsize_vem_hostslotinfo4group_req(req), VEME_NO_CLUSTER, &reply) != 0)
        return -1;
    if (!vemDecodeReply(
            &reply,
            [&](XDR *x, vemHeader *hdr) { return xdr_vem_hostslotinfo4group_reply(x, out, hdr) != FALSE; },
            false)) {
        vemerrno = VEME_XDR;
        return -1;
    }
    vemerrno = 0;
    return 0;
}

// Takes the port after the first colon of text, or defaultPort when text is null or has no colon.
// Kind 0 returns it as it is and kind 1 adds 3: "host:7000" gives 7000 or 7003. Other kinds give
// -1.
int getPortByVHost(const char *text, int kind, int defaultPort) {
    long port = defaultPort;
    const char *colon = text != nullptr ? strchr(text, ':') : nullptr;
    if (colon != nullptr) {
        // strtol yields 0 when no digits follow the colon, so "host:" means port 0, not the
        // default.
        port = strtol(colon + 1, nullptr, 10);
        // long can be wider than int, so the value is brought into int range before the casts
        // below.
        if (port > INT_MAX) port = INT_MAX;
        if (port < INT_MIN) port = INT_MIN;
    }
    if (kind == 0) return static_cast<int>(port);
    if (kind == 1) return static_cast<int>(port + 3);
    return -1;
}
