// The shared text routines of the job messages; see batch/jobmsg/msg_codec.h.
#include "batch/jobmsg/msg_codec.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"

// Holds the shared steps of the job-message codecs: coding texts and job ids, gating fields by
// header version, checking decoded counts against the stream and logging failures. Both text
// routines send null as the empty text, so a decoder cannot tell the two apart. Encoders write
// gated fields whatever the header says; the version matters when a message is read.
bool_t xdr_VAR_stringA(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            free(*text);
            *text = nullptr;
            return TRUE;
        case XDR_ENCODE: {
            char empty[1] = "";
            char *p = *text != nullptr ? *text : empty;
            if (!xdr_string(xdrs, &p, static_cast<u_int>(strlen(p)))) {
                jobmsgLogFail_("xdr_VAR_stringA", "xdr_string");
                return FALSE;
            }
            return TRUE;
        }
        case XDR_DECODE:
            break;
    }
    // Look at the length word, then step back and read the whole string.
    const u_int at = xdr_getpos(xdrs);
    u_int len = 0;
    if (!xdr_u_int(xdrs, &len)) return FALSE;
    if (!xdr_setpos(xdrs, at)) return FALSE;
    // The position is back at the length word, hence the 4 extra bytes: a length of 10 needs 14.
    // The upper limit also keeps len + 1 from wrapping to 0.
    if (len >= 0x7fffffffu || !xdrStreamHolds(xdrs, static_cast<uint64_t>(len) + 4)) return FALSE;
    char *buf = static_cast<char *>(calloc(static_cast<size_t>(len) + 1, 1));
    if (buf == nullptr) return FALSE;
    char *p = buf;
    if (!xdr_string(xdrs, &p, len + 1)) {
        // *text is set only after a full read, so a failure here leaves the caller's pointer as it
        // was.
        free(buf);
        jobmsgLogFail_("xdr_VAR_stringA", "xdr_string");
        return FALSE;
    }
    *text = buf;
    return TRUE;
}

bool_t xdr_var_string2(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        u_int zero = 0;
        return xdr_u_int(xdrs, &zero);
    }
    return xdr_var_string(xdrs, text);
}

int xdrsize_string_(const char *text) {
    if (text == nullptr) return 8;
    // Rounding down is still enough: 5 characters give 4 + 8 = 12, the length word plus 8 padded
    // bytes.
    return static_cast<int>((strlen(text) + 1) & ~static_cast<size_t>(3)) + 8;
}

int jobmsgCarries_(const XDR *xdrs, const VQDHeader *hdr, int version) {
    // A missing header counts as new enough.
    return xdrs->x_op == XDR_ENCODE || hdr == nullptr || hdr->version >= version;
}

bool_t xdr_jobIndex_(XDR *xdrs, int *arrayIdx, const VQDHeader *hdr) {
    // With a version 7 header no word is consumed; reading one would swallow the field that
    // follows.
    if (!jobmsgCarries_(xdrs, hdr, JOBMSG_INDEX_VERSION)) {
        *arrayIdx = 0;
        return TRUE;
    }
    return xdr_int(xdrs, arrayIdx);
}

int jobmsgCountFits_(const XDR *xdrs, int count, uint64_t bytesEach) {
    if (count < 0) return 0;
    // The cast comes before the product so that it is formed in 64 bits.
    return xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * bytesEach);
}

void jobmsgLogFail_(const char *codec, const char *step) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, JOBMSG_NL_SETN, 1, "%s: %s() failed."), codec, step);
}

void jobmsgLogFail2_(const char *codec, const char *step, const char *what) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, JOBMSG_NL_SETN, 4, "%s: %s() failed, %s."), codec, step, what);
}

void jobmsgLogNoMem_(const char *codec, const char *step) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, JOBMSG_NL_SETN, 55, "%s: %s() failed, %m."), codec, step);
}

bool_t xdr_jobIdWords_(XDR *xdrs, int64_t *jobId) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    int num = 0;
    int idx = 0;
    jobId64To32(*jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx)) return FALSE;
    // Joined only once both words are read, so a failed decode leaves *jobId alone.
    if (xdrs->x_op == XDR_DECODE) jobId32To64(jobId, num, idx);
    return TRUE;
}
