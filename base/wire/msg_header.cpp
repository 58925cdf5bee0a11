// Message header codecs and message framing; see msg_header.h.
#include "base/wire/msg_header.h"

#include <unistd.h>

#include <strings.h>

#include "base/wire/auth_block.h"
#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"

namespace {

struct MsgHeaderState {
    int headerLen = 0;            // H; 0 until decided
    int infoStrict = -1;          // information form's decision; -1 undecided
    int batchStrict = 0;          // batch form's decision
    int batchLogClass = -1;       // log-class word the batch decision was made under
};

MsgHeaderState st;

// The one reading of the strict-checking parameters both forms use.
bool strictWanted() {
    const char *strict = genParams_[GP_VQD_STRICT_CHECKING].paramValue;
    const char *value = strict != nullptr ? strict : genParams_[GP_VQD_SECURE_COMM].paramValue;
    return value != nullptr && strcasecmp(value, "y") == 0;
}

void logStrictDecision(int strict) {
    if (logclass & LC_COMM)
        vq_syslog(LOG_DEBUG, strict ? "VQD uses strict checking" : "VQD uses normal communication");
}

int batchStrict() {
    if (st.infoStrict >= 0) return st.infoStrict;
    if (logclass != st.batchLogClass) {
        st.batchLogClass = logclass;
        st.batchStrict = strictWanted() ? 1 : 0;
        logStrictDecision(st.batchStrict);
    }
    return st.batchStrict;
}

enum class Form { Batch, Info };

struct Words {
    uint32_t w[4];
};

Words encodeHdr(const VQDHeader *hdr) {
    Words r;
    r.w[0] = (static_cast<uint32_t>(static_cast<uint16_t>(hdr->opCode)) << 16) | hdr->refCode;
    r.w[1] = (static_cast<uint32_t>(hdr->version) << 24) | (static_cast<uint32_t>(hdr->reserved) << 16) |
             static_cast<uint16_t>(hdr->reserved0);
    r.w[2] = hdr->length;
    r.w[3] = hdr->flags;
    return r;
}

void decodeHdr(const Words &r, VQDHeader *hdr) {
    hdr->opCode = static_cast<int16_t>(static_cast<uint16_t>(r.w[0] >> 16));
    hdr->refCode = static_cast<uint16_t>(r.w[0] & 0xffffu);
    hdr->version = static_cast<uint8_t>(r.w[1] >> 24);
    hdr->reserved = static_cast<uint8_t>((r.w[1] >> 16) & 0xffu);
    hdr->reserved0 = static_cast<int16_t>(static_cast<uint16_t>(r.w[1] & 0xffffu));
    hdr->length = r.w[2];
    hdr->flags = r.w[3];
}

// (w0 ^ w2 ^ pid) | (w1 ^ w3): an OR between the two terms, as peers compute it.
uint32_t crtCheckSum(const Words &r, uint32_t pid) {
    return (r.w[0] ^ r.w[2] ^ pid) | (r.w[1] ^ r.w[3]);
}

bool_t codeHeader(XDR *xdrs, VQDHeader *hdr, Form form) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    const bool strict = (form == Form::Info ? isVqdSecureDaemon() : batchStrict()) != 0;
    Words r;
    if (xdrs->x_op == XDR_ENCODE) {
        hdr->version = form == Form::Info ? RUK_HEADER_VERSION : VQD_HEADER_VERSION;
        r = encodeHdr(hdr);
        for (uint32_t &w : r.w)
            if (!xdr_u_int(xdrs, &w)) return FALSE;
        if (strict) {
            hdr->checkSum = crtCheckSum(r, hdr->pid);
            if (!xdr_u_int(xdrs, &hdr->pid) || !xdr_u_int(xdrs, &hdr->checkSum)) return FALSE;
        }
        return TRUE;
    }
    for (uint32_t &w : r.w)
        if (!xdr_u_int(xdrs, &w)) return FALSE;
    decodeHdr(r, hdr);
    if (logclass & LC_XDRVERSION) {
        if (form == Form::Info)
            vq_syslog(LOG_DEBUG, "XDR Version of the operation(%d) is %d", hdr->opCode, hdr->version);
        else
            vq_syslog(LOG_DEBUG, "%s: XDR Version is %d", "xdr_VQDHeader", hdr->version);
    }
    if (strict) {
        if (!xdr_u_int(xdrs, &hdr->pid) || !xdr_u_int(xdrs, &hdr->checkSum)) return FALSE;
        if (crtCheckSum(r, hdr->pid) != hdr->checkSum) {
            if (form == Form::Info)
                vq_syslog(LOG_ERR, "%s: Decode failed. Checksum validation failed.", "xdr_RUKHeader");
            return FALSE;
        }
    }
    return TRUE;
}

int packHeader(char *buf, VQDHeader *hdr, Form form) {
    if (buf == nullptr || hdr == nullptr) {
        vqerrno = 1;
        return 0;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(getVqdHeaderLen()), XDR_ENCODE);
    const bool_t ok = codeHeader(&xdrs, hdr, form);
    xdr_destroy(&xdrs);
    if (!ok) {
        vqerrno = 1;
        return 0;
    }
    return 1;
}

int encodeMsg(XDR *xdrs, void *body, VQDHeader *hdr, vqdBodyCodec bodyCodec, int options,
              vqdAuth *auth, Form form) {
    if (xdrs == nullptr || hdr == nullptr || xdrs->x_op != XDR_ENCODE) return 0;
    const u_int h = static_cast<u_int>(getVqdHeaderLen());
    if (!xdr_setpos(xdrs, h)) return 0;
    hdr->version = form == Form::Info ? RUK_HEADER_VERSION : VQD_HEADER_VERSION;
    if (auth != nullptr && !xdr_vqdAuth(xdrs, auth, hdr)) return 0;
    if (body != nullptr && (bodyCodec == nullptr || !bodyCodec(xdrs, body, hdr))) return 0;
    const u_int end = xdr_getpos(xdrs);
    if (!(options & 1)) hdr->length = end - h;
    if (!xdr_setpos(xdrs, 0)) return 0;
    if (!codeHeader(xdrs, hdr, form)) return 0;
    // The header must fill exactly the room left for it.
    if (xdr_getpos(xdrs) != h) return 0;
    return xdr_setpos(xdrs, end) ? 1 : 0;
}

int writeHeaderOnly(int fd, VQDHeader *hdr, vqdIoFn writeFn, Form form) {
    if (hdr == nullptr || writeFn == nullptr) {
        vqerrno = 1;
        return -1;
    }
    hdr->length = 0;
    char work[VQD_HEADER_MAXLEN];
    const int h = getVqdHeaderLen();
    if (!packHeader(work, hdr, form)) return -1;
    if (writeFn(fd, work, h) != h) {
        vqerrno = 2;
        return -2;
    }
    return 0;
}

}  // namespace

VQDHeader clientReqHdr = {};

void initVQDHeader_(VQDHeader *hdr) {
    if (hdr == nullptr) return;
    hdr->refCode = 0;
    hdr->version = VQD_HEADER_VERSION;
    hdr->reserved = 0;
    hdr->reserved0 = 0;
    hdr->length = 0;
    hdr->flags = 0;
    hdr->pid = static_cast<uint32_t>(getpid());
}

int isVqdSecureDaemon(void) {
    if (st.infoStrict < 0) {
        st.infoStrict = strictWanted() ? 1 : 0;
        logStrictDecision(st.infoStrict);
    }
    return st.infoStrict;
}

int initVqdHeaderLen(void) {
    st.headerLen = isVqdSecureDaemon() == 1 ? VQD_HEADER_MAXLEN : VQD_HEADER_LEN;
    return st.headerLen;
}

int getVqdHeaderLen(void) {
    return st.headerLen != 0 ? st.headerLen : initVqdHeaderLen();
}

bool_t xdr_VQDHeader(XDR *xdrs, VQDHeader *hdr) {
    if (xdrs == nullptr || hdr == nullptr) return FALSE;
    return codeHeader(xdrs, hdr, Form::Batch);
}

bool_t xdr_RUKHeader(XDR *xdrs, RUKHeader *hdr) {
    if (xdrs == nullptr || hdr == nullptr) return FALSE;
    return codeHeader(xdrs, hdr, Form::Info);
}

int xdr_packVQDHeader(char *buf, VQDHeader *hdr) {
    return packHeader(buf, hdr, Form::Batch);
}

int xdr_packRUKHeader(char *buf, RUKHeader *hdr) {
    return packHeader(buf, hdr, Form::Info);
}

int xdr_encodeMsg(XDR *xdrs, void *body, VQDHeader *hdr, vqdBodyCodec bodyCodec, int options,
                  vqdAuth *auth) {
    return encodeMsg(xdrs, body, hdr, bodyCodec, options, auth, Form::Batch);
}

int xdr_encodeMsg_RUK(XDR *xdrs, void *body, RUKHeader *hdr, vqdBodyCodec bodyCodec, int options,
                      vqdAuth *auth) {
    return encodeMsg(xdrs, body, hdr, bodyCodec, options, auth, Form::Info);
}

int writeEncodeMsg_(int fd, char *buf, int bufLen, RUKHeader *hdr, void *body, vqdIoFn writeFn,
                    vqdBodyCodec bodyCodec, int options) {
    if (buf == nullptr || bufLen < 0 || writeFn == nullptr) {
        vqerrno = 1;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufLen), XDR_ENCODE);
    if (!xdr_encodeMsg_RUK(&xdrs, body, hdr, bodyCodec, options, nullptr)) {
        xdr_destroy(&xdrs);
        vqerrno = 1;
        return -1;
    }
    const int len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (writeFn(fd, buf, len) != len) {
        vqerrno = 2;
        return -2;
    }
    return 0;
}

int writeEncodeHdr_(int fd, VQDHeader *hdr, vqdIoFn writeFn) {
    return writeHeaderOnly(fd, hdr, writeFn, Form::Batch);
}

int writeEncodeHdr_RUK_(int fd, RUKHeader *hdr, vqdIoFn writeFn) {
    return writeHeaderOnly(fd, hdr, writeFn, Form::Info);
}

int readDecodeHdr_(int fd, char *buf, vqdIoFn readFn, XDR *xdrs, RUKHeader *hdr) {
    if (buf == nullptr || readFn == nullptr || xdrs == nullptr || hdr == nullptr) {
        vqerrno = 1;
        return -1;
    }
    const int h = getVqdHeaderLen();
    const int n = readFn(fd, buf, h);
    if (n != h) {
        if (logclass & LC_COMM) vq_syslog(LOG_DEBUG2, "%s: read only %d bytes", "readDecodeHdr_", n);
        vqerrno = 2;
        return -2;
    }
    if (!xdr_RUKHeader(xdrs, hdr)) {
        vqerrno = 1;
        return -1;
    }
    return 0;
}

int readDecodeMsg_(int fd, char *buf, RUKHeader *hdr, vqdIoFn readFn, XDR *xdrs, void *body,
                   vqdBodyCodec bodyCodec, vqdAuth *auth) {
    if (buf == nullptr || hdr == nullptr || readFn == nullptr || xdrs == nullptr) {
        vqerrno = 1;
        return -1;
    }
    if (hdr->length > VQD_MAX_BODY_LEN) {
        vqerrno = 84;
        return -1;
    }
    const int len = static_cast<int>(hdr->length);
    if (readFn(fd, buf, len) != len) {
        vqerrno = 2;
        return -2;
    }
    // The message ends after its `length` bytes, however long the caller's
    // stream is: the codecs decode through a stream over those bytes alone,
    // and the caller's stream is left where they stopped.
    const u_int start = xdr_getpos(xdrs);
    if (start > static_cast<u_int>(len)) {
        vqerrno = 1;
        return -1;
    }
    XDR msg;
    xdrmem_create(&msg, buf, static_cast<u_int>(len), XDR_DECODE);
    bool ok = xdr_setpos(&msg, start) && (auth == nullptr || xdr_vqdAuth(&msg, auth, hdr)) &&
              (body == nullptr || bodyCodec == nullptr || bodyCodec(&msg, body, hdr));
    const u_int end = xdr_getpos(&msg);
    xdr_destroy(&msg);
    xdr_setpos(xdrs, end);
    if (!ok) {
        vqerrno = 1;
        return -1;
    }
    return 0;
}

void resetMsgHeader_(void) {
    st = MsgHeaderState{};
}
