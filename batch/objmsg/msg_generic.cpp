// The generic information and control requests; see batch/objmsg/msg_generic.h.
#include "batch/objmsg/msg_generic.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Process-wide state of the module: the one buffer every decoded controlReq
// name lives in (never released; a decode overwrites it), and the peer
// version the job-message encoders consult.
struct MsgGenericState {
    char controlName[CONTROLREQ_NAME_MAX + 1];
    int hbdClientHdrVersion = -1;
};
MsgGenericState gState;

// Number of extra names the option bits select.
int extraNames(int32_t options) {
    return ((options & INFOREQ_EXTRA_NAME1) ? 1 : 0) + ((options & INFOREQ_EXTRA_NAME2) ? 1 : 0);
}

// Releases the first n texts of the array and nulls them.
void releaseTexts(char **texts, int n) {
    if (texts == nullptr) return;
    for (int i = 0; i < n; i++) {
        free(texts[i]);
        texts[i] = nullptr;
    }
}

int textSize(const char *s) { return xdrsize_string_(s); }

// The same for a text in a buffer of `cap` bytes that may lack its terminator.
int bufferTextSize(const char *buf, size_t cap) {
    return static_cast<int>((strnlen(buf, cap) + 1) & ~static_cast<size_t>(3)) + 8;
}

// An enum field as one XDR enum word.
template <typename E>
bool_t codeEnum(XDR *xdrs, E *field) {
    enum_t v = static_cast<enum_t>(*field);
    if (!xdr_enum(xdrs, &v)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *field = static_cast<E>(v);
    return TRUE;
}

void releaseLiveConfTexts(liveConfRequest *req) {
    free(req->identity);
    free(req->key_value);
    free(req->comments);
    req->identity = nullptr;
    req->key_value = nullptr;
    req->comments = nullptr;
}

bool_t newEmptyText(char **text) {
    *text = strdup("");
    return *text != nullptr;
}

bool_t decodeInfoReq(XDR *xdrs, infoReq *req, VQDHeader *hdr) {
    req->names = nullptr;
    req->resReq = nullptr;
    req->numNames = 0;
    int32_t count = 0;
    if (!xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &count)) return FALSE;
    // Every name takes at least its length word.
    if (count < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * 4)) return FALSE;
    int total = count + extraNames(req->options);
    auto **names = static_cast<char **>(calloc(static_cast<size_t>(count) + 2, sizeof(char *)));
    if (names == nullptr) return FALSE;
    for (int i = 0; i < total; i++) {
        if (!xdr_var_string(xdrs, &names[i])) {
            releaseTexts(names, i);
            free(names);
            return FALSE;
        }
    }
    bool_t ok = hdr->version >= INFOREQ_RESREQ_VERSION ? xdr_var_string(xdrs, &req->resReq)
                                                        : newEmptyText(&req->resReq);
    if (!ok) {
        releaseTexts(names, total);
        free(names);
        return FALSE;
    }
    req->numNames = count;
    req->names = names;
    return TRUE;
}

}  // namespace

bool_t xdr_infoReq(XDR *xdrs, infoReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        if (hdr == nullptr) return FALSE;
        return decodeInfoReq(xdrs, req, hdr);
    case XDR_FREE:
        // The array belongs to whoever built or decoded the record.
        if (req->numNames >= 0) releaseTexts(req->names, req->numNames + extraNames(req->options));
        // Also below version 4: the decoder's empty text is released alike.
        return xdr_var_string(xdrs, &req->resReq);
    case XDR_ENCODE: {
        if (req->numNames < 0) return FALSE;
        int total = req->numNames + extraNames(req->options);
        if (total > 0 && req->names == nullptr) return FALSE;
        if (!xdr_int(xdrs, &req->options) || !xdr_int(xdrs, &req->numNames)) return FALSE;
        for (int i = 0; i < total; i++)
            if (!xdr_var_string(xdrs, &req->names[i])) return FALSE;
        return xdr_var_string(xdrs, &req->resReq);
    }
    }
    return FALSE;
}

int xdrsize_infoReq(const infoReq *req) {
    if (req == nullptr) return 0;
    int size = 32;
    for (int i = 0; req->names != nullptr && i < req->numNames; i++) size += textSize(req->names[i]);
    return size + textSize(req->resReq);
}

bool_t xdr_controlReq(XDR *xdrs, controlReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        // The name buffer is the library's; the comment is the record's (also
        // the empty text a decode below version 13 made).
        return xdr_var_string(xdrs, &req->message);
    case XDR_ENCODE:
        if (req->name == nullptr || req->message == nullptr) return FALSE;
        if (!xdr_int(xdrs, &req->opCode)) return FALSE;
        if (!xdr_string(xdrs, &req->name, CONTROLREQ_NAME_MAX)) return FALSE;
        return xdr_var_string(xdrs, &req->message);
    case XDR_DECODE: {
        if (hdr == nullptr) return FALSE;
        req->message = nullptr;
        if (!xdr_int(xdrs, &req->opCode)) return FALSE;
        char *name = gState.controlName;
        name[0] = '\0';
        req->name = name;
        // At most 255 characters, so that the terminator fits the buffer.
        if (!xdr_string(xdrs, &name, CONTROLREQ_NAME_MAX)) return FALSE;
        if (hdr->version >= CONTROLREQ_MESSAGE_VERSION) return xdr_var_string(xdrs, &req->message);
        return newEmptyText(&req->message);
    }
    }
    return FALSE;
}

bool_t xdr_liveConfRequest(XDR *xdrs, liveConfRequest *req, VQDHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseLiveConfTexts(req);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        req->identity = nullptr;
        req->key_value = nullptr;
        req->comments = nullptr;
    }
    bool_t ok = codeEnum(xdrs, &req->actions) && codeEnum(xdrs, &req->object_type) &&
                xdr_VAR_stringA(xdrs, &req->identity) && xdr_VAR_stringA(xdrs, &req->key_value) &&
                xdr_VAR_stringA(xdrs, &req->comments) && xdr_int32_t(xdrs, &req->seq_number);
    if (!ok && xdrs->x_op == XDR_DECODE) releaseLiveConfTexts(req);
    return ok;
}

int xdrsize_liveConfRequest(const liveConfRequest *req) {
    if (req == nullptr) return 0;
    return 20 + textSize(req->identity) + textSize(req->key_value) + textSize(req->comments);
}

bool_t xdr_var_string4hdr(XDR *xdrs, char **text, VQDHeader *hdr) {
    if (xdrs == nullptr || text == nullptr || hdr == nullptr) return FALSE;
    // The decoded text is the caller's to free.
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_var_string2(xdrs, text);
}

int xdrsize_debugReq(const debugReq *req) {
    if (req == nullptr) return 0;
    return 24 + textSize(req->hostName) + bufferTextSize(req->logFileName, sizeof req->logFileName) +
           textSize(req->logClass2);
}

int setHbdClientHdrVersion(int version) {
    gState.hbdClientHdrVersion = version;
    return gState.hbdClientHdrVersion;
}

int getHbdClientHdrVersion_(void) { return gState.hbdClientHdrVersion; }
