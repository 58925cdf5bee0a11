/*
 * Sends administrative requests to the cluster and decodes the replies. Each operation checks its
 * arguments and gives exchange a body, its codec and a size bound; exchange frames and sends the
 * request and returns the reply body. Operations that want the reply decode it through a Reader
 * and then free the body, while the others drop it through simpleCall. The codecs follow the
 * stream's direction, and what they decode is heap memory that the caller must release. A failure
 * is -1 with the reason in vemerrno; on success some operations restore that number and others set
 * it to 0.
 */
#include "grid/kernel/vem_admin.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"

namespace {

enum {
    // A reply is expected under the request's number plus one, so 66 answers kOpRemoveClient.
    // kOpGetConf is the exception, its reply coming under the same 192.
    kOpRemoveClient = 65,
    kOpDebug = 96,
    kOpSetMasterList = 98,
    kOpGetConf = 192,
    kOpSetMetadata = 211,
    kOpGetMetadata = 213,
    kOpClusterAdmins = 215,
    kOpDistance = 229
};

// What a failed exchange leaves as the error number.
enum ExchangeError { kOwnError, kNotResponding };

// Frames and exchanges one request; the reply body (heap or null) and its
// length. -1 with error 2 or 3 (framing), the exchange's number (or 25), or
// the reply status.
int exchange(vem_handle *h, int opcode, int replyOp, void *body, vemBodyCodec codec, int bodySize, ExchangeError onFail,
             char **reply) {
    int total = 0, err = 0;
    char *req = vemFrame(opcode, body, codec, bodySize, &total, &err);
    if (req == nullptr) {
        vemerrno = err;
        return -1;
    }
    vemHeader hdr;
    *reply = nullptr;
    int len = callcorekd(h, req, total, &hdr, reply, replyOp);
    free(req);
    if (len < 0) {
        // kNotResponding replaces whatever number callcorekd left; with kOwnError that number
        // reaches the caller.
        if (onFail == kNotResponding) vemerrno = VEME_NO_CLUSTER;
        return -1;
    }
    // The exchange itself worked but the cluster answered with an error, and its status becomes
    // the error number. The body is released and nulled here, so simpleCall can still free its
    // pointer.
    if (hdr.status != 0) {
        free(*reply);
        *reply = nullptr;
        vemerrno = hdr.status;
        return -1;
    }
    return len;
}

// An exchange whose reply body is dropped; 0 or -1.
int simpleCall(vem_handle *h, int opcode, void *body, vemBodyCodec codec, int bodySize, ExchangeError onFail) {
    char *reply = nullptr;
    int len = exchange(h, opcode, opcode + 1, body, codec, bodySize, onFail, &reply);
    free(reply);
    return len < 0 ? -1 : 0;
}

// The stream reads the body in place, so the body may be freed only after the last decode;
// destroying a memory stream does not touch it. hdr is a fresh header for the codecs that ask for
// one, not the header received with the reply.
struct Reader {
    XDR xdrs;
    vemHeader hdr;
    Reader(char *body, int len) {
        initheader(&hdr);
        xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(len), XDR_DECODE);
    }
    ~Reader() { xdr_destroy(&xdrs); }
};

// body is the address of a char pointer, not the text itself, so vem_removeclient passes &name.
bool_t nameCodec(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

struct MasterList {
    int32_t count;
    char **names;
};

bool_t masterListCodec(XDR *xdrs, void *body, vemHeader *) {
    auto *m = static_cast<MasterList *>(body);
    return xdr_int(xdrs, &m->count) && xdr_vem_texts(xdrs, m->count, &m->names);
}

bool_t intCodec(XDR *xdrs, void *body, vemHeader *) { return xdr_int(xdrs, static_cast<int32_t *>(body)); }

bool_t doubleElem(XDR *xdrs, void *body, vemHeader *) { return xdr_double(xdrs, static_cast<double *>(body)); }

bool_t debugobjElem(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_debugobj(xdrs, static_cast<vem_debugobj *>(body), hdr);
}

bool_t metadataElem(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_metadata_info(xdrs, static_cast<vem_metadata_info *>(body), hdr);
}

// An element here is a pointer to a pair, not the pair: decoding allocates the pair and stores it
// in the array slot.
bool_t hostpairElem(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_hostpair(xdrs, static_cast<vem_hostpair **>(body), hdr);
}

// The request codecs as message bodies: a codec is called through the type
// it has, never through a pointer cast to another function type.
bool_t debugreqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    // The codec takes the place of a pointer because decoding allocates the record, so vem_debug
    // passes the address of a local pointer to its request.
    return xdr_vem_debugreq(xdrs, static_cast<vem_debugreq **>(body), hdr);
}

bool_t metadataReqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_metadata_req(xdrs, static_cast<vem_metadata_req *>(body), hdr);
}

bool_t distancereqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_distancereq(xdrs, static_cast<vem_distancereq *>(body), hdr);
}

// A counted array of records, each as an element. Decoding checks the
// count against the stream, allocates for a count of 1 or more and releases
// every item on failure through clear.
template <typename T>
bool_t codeItems(XDR *xdrs, int32_t count, T **items, vemHeader *hdr, vemBodyCodec elem, void (*clear)(T *)) {
    if (xdrs->x_op == XDR_DECODE) {
        *items = nullptr;
        if (!vemCountFits(xdrs, count)) return FALSE;
        // No records is a success that leaves *items null, so callers must go by the count and not
        // by the pointer.
        if (count == 0) return TRUE;
        if ((*items = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)))) == nullptr) return FALSE;
    }
    // Catches an encoder that names a positive count but has no array.
    if (count > 0 && *items == nullptr) return FALSE;
    for (int32_t i = 0; i < count; i++) {
        if (!xdr_arrayelement(xdrs, &(*items)[i], hdr, elem, nullptr)) {
            if (xdrs->x_op == XDR_DECODE) {
                // Item i may be half decoded, so it is cleared along with the ones before it. The
                // array came from calloc, so texts that were not reached are null and free ignores
                // them.
                for (int32_t k = 0; k <= i; k++) clear(&(*items)[k]);
                free(*items);
                *items = nullptr;
            }
            return FALSE;
        }
    }
    return TRUE;
}

void clearDebugobj(vem_debugobj *o) {
    free(o->name);
    free(o->value);
    o->name = o->value = nullptr;
}

void freePair(vem_hostpair **p) {
    if (*p == nullptr) return;
    free((*p)->host1);
    free((*p)->host2);
    free(*p);
    *p = nullptr;
}

void clearDistancereq(vem_distancereq *r) {
    free(r->name);
    r->name = nullptr;
    // Slots a failed decode did not reach are null from calloc, and freePair skips them, so this
    // loop serves complete and half decoded requests alike.
    if (r->pairs != nullptr)
        for (int32_t i = 0; i < r->numPairs; i++) freePair(&r->pairs[i]);
    free(r->pairs);
    r->pairs = nullptr;
    r->numPairs = 0;
}

// The operations that leave the error number as it was on success.
struct KeepErrno {
    // Taken when the object is built, so it must be declared before the exchange. If the number
    // was 5 before the call, success puts 5 back, while a failure keeps the new number.
    int saved = vemerrno;
    int done(int rc) {
        if (rc >= 0) vemerrno = saved;
        return rc;
    }
};

// The counterpart of KeepErrno: success clears the error number, and a negative result passes
// through with its number untouched.
int succeed(int rc) {
    if (rc >= 0) vemerrno = 0;
    return rc;
}

}  // namespace

// ---- Codecs ----

bool_t xdr_vem_debugobj(XDR *xdrs, vem_debugobj *o, vemHeader *) {
    if (xdrs == nullptr || o == nullptr) return FALSE;
    // Zeroed first so that a failure at either text frees only what was decoded and not a leftover
    // pointer.
    if (xdrs->x_op == XDR_DECODE) memset(o, 0, sizeof(*o));
    if (xdr_string2(xdrs, &o->name) && xdr_string2(xdrs, &o->value)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) clearDebugobj(o);
    return FALSE;
}

bool_t xdr_vem_debugreq(XDR *xdrs, vem_debugreq **place, vemHeader *hdr) {
    if (xdrs == nullptr || hdr == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_debugreq(*place);
        free(*place);
        *place = nullptr;
        return TRUE;
    }
    vem_debugreq *r = *place;
    if (xdrs->x_op == XDR_DECODE && (r = static_cast<vem_debugreq *>(calloc(1, sizeof(vem_debugreq)))) == nullptr)
        return FALSE;
    if (r == nullptr) return FALSE;
    enum_t kind = r->kind;
    // The order of these calls is the wire format: text2 travels before text1, and reordering them
    // would break the exchange with the other side. Because && stops at the first failure, the
    // objects are reached only when all before them succeeded.
    bool_t ok = xdr_enum(xdrs, &kind) && xdr_int(xdrs, &r->value1) && xdr_int(xdrs, &r->value2) &&
                xdr_string2(xdrs, &r->text2) && xdr_string2(xdrs, &r->text1) && xdr_string2(xdrs, &r->text3) &&
                xdr_int(xdrs, &r->numObjects) &&
                codeItems(xdrs, r->numObjects, &r->objects, hdr, debugobjElem, clearDebugobj);
    if (xdrs->x_op == XDR_DECODE) {
        if (!ok) {
            // After a failure objects is null, since codeItems releases what it made, but
            // numObjects may already hold the count that was read. Setting it to 0 makes the two
            // agree again.
            r->numObjects = 0;
            vem_clear_debugreq(r);
            free(r);
            return FALSE;
        }
        r->kind = kind;
        *place = r;
    }
    return ok;
}

bool_t xdr_vem_startupreq(XDR *xdrs, char **text, vemHeader *) { return xdr_string2(xdrs, text); }

bool_t xdr_vem_metadata_info(XDR *xdrs, vem_metadata_info *m, vemHeader *) {
    if (xdrs == nullptr || m == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_metadata_info(m);
        return TRUE;
    }
    // The record is not zeroed here, unlike in xdr_vem_debugobj. As a failed decode frees both
    // texts, the caller must hand in null or owned pointers; codeItems does so through calloc.
    if (xdr_string2(xdrs, &m->name) && xdr_string2(xdrs, &m->value)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_metadata_info(m);
    return FALSE;
}

bool_t xdr_vem_metadata_req(XDR *xdrs, vem_metadata_req *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_metadata_req(r);
        return TRUE;
    }
    // A failure at value1 or numItems skips codeItems, and without this items would still hold the
    // caller's old pointer.
    if (xdrs->x_op == XDR_DECODE) r->items = nullptr;
    bool_t ok = xdr_int(xdrs, &r->value1) && xdr_int(xdrs, &r->numItems) &&
                codeItems(xdrs, r->numItems, &r->items, hdr, metadataElem, vem_clear_metadata_info);
    // The count may have been read although no array was kept, so it is set back to match the null
    // items.
    if (!ok && xdrs->x_op == XDR_DECODE) r->numItems = 0;
    return ok;
}

bool_t xdr_vem_metadata_reply(XDR *xdrs, vem_metadata_reply *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_metadata_reply(r);
        return TRUE;
    }
    // Earlier items are dropped without being freed, so a reply that is used again must be cleared
    // first.
    if (xdrs->x_op == XDR_DECODE) r->items = nullptr;
    bool_t ok = xdr_int(xdrs, &r->numItems) &&
                codeItems(xdrs, r->numItems, &r->items, hdr, metadataElem, vem_clear_metadata_info);
    if (!ok && xdrs->x_op == XDR_DECODE) r->numItems = 0;
    return ok;
}

bool_t xdr_vem_cluster_admin_info_reply(XDR *xdrs, vem_cluster_admin_info_reply *r, vemHeader *) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_cluster_admin_info_reply(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_int(xdrs, &r->value1) && xdr_int(xdrs, &r->numAdmins) &&
                xdr_vem_texts(xdrs, r->numAdmins, &r->admins);
    if (!ok && xdrs->x_op == XDR_DECODE) r->numAdmins = 0;
    return ok;
}

bool_t xdr_vem_hostpair(XDR *xdrs, vem_hostpair **place, vemHeader *) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePair(place);
        return TRUE;
    }
    vem_hostpair *p = *place;
    if (xdrs->x_op == XDR_DECODE && (p = static_cast<vem_hostpair *>(calloc(1, sizeof(vem_hostpair)))) == nullptr)
        return FALSE;
    if (p == nullptr) return FALSE;
    bool_t ok = xdr_string2(xdrs, &p->host1) && xdr_string2(xdrs, &p->host2);
    if (xdrs->x_op == XDR_DECODE) {
        // freePair nulls p, so a failed decode stores null in *place. xdr_vem_debugreq differs:
        // there *place keeps its old value.
        if (!ok) freePair(&p);
        *place = p;
    }
    return ok;
}

bool_t xdr_vem_distancereq(XDR *xdrs, vem_distancereq *r, vemHeader *hdr) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearDistancereq(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof(*r));
    bool_t ok = xdr_string2(xdrs, &r->name) && xdr_int(xdrs, &r->numPairs);
    if (ok && xdrs->x_op == XDR_DECODE) {
        // The count from the wire has to pass this test before it sizes the array. A count of 0
        // leaves pairs null and is valid.
        if (!vemCountFits(xdrs, r->numPairs)) {
            ok = FALSE;
        } else if (r->numPairs > 0 &&
                   (r->pairs = static_cast<vem_hostpair **>(calloc(static_cast<size_t>(r->numPairs),
                                                                   sizeof(vem_hostpair *)))) == nullptr) {
            ok = FALSE;
        }
    }
    // On encoding, a positive count without an array fails here, before the loop would read
    // through null.
    if (ok && r->numPairs > 0 && r->pairs == nullptr) ok = FALSE;
    for (int32_t i = 0; ok && i < r->numPairs; i++) ok = xdr_arrayelement(xdrs, &r->pairs[i], hdr, hostpairElem, nullptr);
    if (!ok && xdrs->x_op == XDR_DECODE) clearDistancereq(r);
    return ok;
}

// ---- Size bounds ----

int xdrsize_vem_debugobj(const vem_debugobj *o) {
    return o == nullptr ? 0 : xdrsize_string2(o->name) + xdrsize_string2(o->value);
}

int xdrsize_vem_debugreq(const vem_debugreq *r) {
    if (r == nullptr) return 0;
    // 16 covers the four integers kind, value1, value2 and numObjects at 4 bytes each, and every
    // object gets 4 bytes on top of its texts. The result is the body size given to vemFrame, so a
    // field added to the codec must be counted here too.
    int size = xdrsize_string2(r->text1) + xdrsize_string2(r->text2) + xdrsize_string2(r->text3) + 16;
    for (int32_t i = 0; r->objects != nullptr && i < r->numObjects; i++) size += xdrsize_vem_debugobj(&r->objects[i]) + 4;
    return size;
}

int xdrsize_vem_metadata_info(const vem_metadata_info *m) {
    return m == nullptr ? 0 : xdrsize_string2(m->name) + xdrsize_string2(m->value);
}

int xdrsize_vem_metadata_req(const vem_metadata_req *r) {
    if (r == nullptr) return 0;
    // Two integers, value1 and numItems; the reply below has only numItems and so starts at 4.
    int size = 8;
    for (int32_t i = 0; r->items != nullptr && i < r->numItems; i++) size += xdrsize_vem_metadata_info(&r->items[i]) + 4;
    return size;
}

int xdrsize_vem_metadata_reply(const vem_metadata_reply *r) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->items != nullptr && i < r->numItems; i++) size += xdrsize_vem_metadata_info(&r->items[i]) + 4;
    return size;
}

int xdrsize_vem_cluster_admin_info_reply(const vem_cluster_admin_info_reply *r) {
    if (r == nullptr) return 0;
    return 8 + (r->admins != nullptr ? xdrsize_texts(r->admins, r->numAdmins) : 0);
}

int xdrsize_vem_hostpair(const vem_hostpair *p) {
    return p == nullptr ? 0 : xdrsize_string2(p->host1) + xdrsize_string2(p->host2);
}

int xdrsize_vem_distancereq(const vem_distancereq *r) {
    if (r == nullptr) return 0;
    // The 4 bytes are for numPairs. A null pair counts as 0 plus its 4 bytes per element.
    int size = xdrsize_string2(r->name) + 4;
    for (int32_t i = 0; r->pairs != nullptr && i < r->numPairs; i++) size += xdrsize_vem_hostpair(r->pairs[i]) + 4;
    return size;
}

// ---- Release ----

void vem_clear_debugreq(vem_debugreq *r) {
    if (r == nullptr) return;
    // kind goes back to 1, not 0. The record itself is not freed, as it may belong to the caller;
    // xdr_vem_debugreq frees the ones it allocated.
    r->kind = 1;
    r->value1 = r->value2 = 0;
    free(r->text1);
    free(r->text2);
    free(r->text3);
    r->text1 = r->text2 = r->text3 = nullptr;
    for (int32_t i = 0; r->objects != nullptr && i < r->numObjects; i++) clearDebugobj(&r->objects[i]);
    free(r->objects);
    r->objects = nullptr;
    r->numObjects = 0;
}

void vem_clear_metadata_info(vem_metadata_info *m) {
    if (m == nullptr) return;
    free(m->name);
    free(m->value);
    m->name = m->value = nullptr;
}

void vem_clear_metadata_req(vem_metadata_req *r) {
    if (r == nullptr) return;
    // numItems decides how many items are released, so it must still match the array here and is
    // reset only afterwards.
    for (int32_t i = 0; r->items != nullptr && i < r->numItems; i++) vem_clear_metadata_info(&r->items[i]);
    free(r->items);
    r->items = nullptr;
    r->numItems = 0;
}

void vem_clear_metadata_reply(vem_metadata_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->items != nullptr && i < r->numItems; i++) vem_clear_metadata_info(&r->items[i]);
    free(r->items);
    r->items = nullptr;
    r->numItems = 0;
}

void vem_clear_cluster_admin_info_reply(vem_cluster_admin_info_reply *r) {
    if (r == nullptr) return;
    vem_free_texts(&r->admins, r->numAdmins);
    r->numAdmins = 0;
}

// ---- Operations ----

int vem_removeclient(vem_handle *h, const char *clientName) {
    if (h == nullptr || clientName == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    KeepErrno keep;
    char *name = const_cast<char *>(clientName);
    return keep.done(simpleCall(h, kOpRemoveClient, &name, nameCodec, xdrsize_string2(name), kOwnError));
}

int vem_setmasterlist(vem_handle *h, char **names) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // The list ends with a null pointer that is not counted: two names and a null give a count of
    // 2 and a size of 4 bytes for the count plus the two texts. A null list goes out with a count
    // of 0.
    MasterList m = {0, names};
    while (names != nullptr && names[m.count] != nullptr) m.count++;
    int size = 4 + (names != nullptr ? xdrsize_texts(names, m.count) : 0);
    return succeed(simpleCall(h, kOpSetMasterList, &m, masterListCodec, size, kNotResponding));
}

int vem_debug(vem_handle *h, vem_debugreq *req) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    KeepErrno keep;
    vem_debugreq *p = req;
    return keep.done(simpleCall(h, kOpDebug, &p, debugreqBody,
                                xdrsize_vem_debugreq(req), kOwnError));
}

// The reply's count is checked against the body before the array is made;
// a count the body cannot hold is a decoding failure (error 3) with an empty
// result.
int vem_get_conf(vem_handle *h, int *count, vem_confpair **pairs) {
    if (h == nullptr || count == nullptr || pairs == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = nullptr;
    int len = exchange(h, kOpGetConf, kOpGetConf, nullptr, nullptr, 0, kNotResponding, &body);
    if (len < 0) return -1;
    Reader rd(body, len);
    int32_t n = 0;
    bool ok = xdr_int(&rd.xdrs, &n) && vemCountFits(&rd.xdrs, n);
    if (!ok) {
        free(body);
        *count = 0;
        *pairs = nullptr;
        vemerrno = VEME_XDR;
        return -1;
    }
    *count = n;
    // A count of 0 still allocates one element, so success gives the caller a non-null array to
    // free.
    auto *arr = static_cast<vem_confpair *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(vem_confpair)));
    if (arr == nullptr) {
        free(body);
        *count = 0;
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    *pairs = arr;
    // A text that fails ends the loop and the call returns -1, but *count and *pairs stay set. The
    // caller still has the array to release, and entries not reached hold nulls.
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_string2(&rd.xdrs, &arr[i].name) && xdr_string2(&rd.xdrs, &arr[i].value);
    free(body);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return succeed(0);
}

int vem_setmetadata(vem_handle *h, vem_metadata_req *req) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    return succeed(simpleCall(h, kOpSetMetadata, req, metadataReqBody,
                              xdrsize_vem_metadata_req(req), kNotResponding));
}

int vem_getmetadata(vem_handle *h, vem_metadata_req *req, vem_metadata_reply *reply) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = nullptr;
    int len = exchange(h, kOpGetMetadata, kOpGetMetadata + 1, req, metadataReqBody,
                       xdrsize_vem_metadata_req(req), kNotResponding, &body);
    if (len < 0) return -1;
    bool ok = false;
    // With a null reply the request is still sent, and the call then ends as a decoding failure.
    if (reply != nullptr) {
        Reader rd(body, len);
        ok = xdr_vem_metadata_reply(&rd.xdrs, reply, &rd.hdr);
    }
    free(body);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return succeed(0);
}

int vem_getClusterAdmins(vem_handle *h, int32_t value, vem_cluster_admin_info_reply *reply) {
    if (h == nullptr || reply == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    KeepErrno keep;
    char *body = nullptr;
    // The body is the single integer `value`, 4 bytes in XDR.
    int len = exchange(h, kOpClusterAdmins, kOpClusterAdmins + 1, &value, intCodec, 4, kNotResponding, &body);
    if (len < 0) return -1;
    Reader rd(body, len);
    bool ok = xdr_vem_cluster_admin_info_reply(&rd.xdrs, reply, &rd.hdr);
    free(body);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return keep.done(0);
}

int vem_getdistance(vem_handle *h, vem_distancereq *req, double **distances) {
    if (h == nullptr || req == nullptr || distances == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    char *body = nullptr;
    int len = exchange(h, kOpDistance, kOpDistance + 1, req, distancereqBody,
                       xdrsize_vem_distancereq(req), kNotResponding, &body);
    if (len < 0) return -1;
    // The number of distances is taken from the request and not from the reply: a request with 3
    // pairs reads 3 doubles, and a reply that holds fewer is a decoding failure.
    int32_t n = req->numPairs > 0 ? req->numPairs : 0;
    auto *arr = static_cast<double *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(double)));
    if (arr == nullptr) {
        free(body);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    *distances = arr;
    Reader rd(body, len);
    bool ok = true;
    // *distances is already set at this point, so after a failed decode the array is still the
    // caller's to free, with zeros in the places not reached.
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_arrayelement(&rd.xdrs, &arr[i], &rd.hdr, doubleElem, nullptr);
    free(body);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    vemerrno = 0;
    // The result is the number of distances, so 0 is a success for a request without pairs, and
    // *distances then still needs freeing.
    return n;
}
