// The job query requests; see batch/jobmsg/msg_jobinfo_req.h.
#include "batch/jobmsg/msg_jobinfo_req.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_submit.h"

namespace {

// Length of a text plus one, rounded down to four bytes.
int roundedLen(const char *s) { return static_cast<int>((s != nullptr ? strlen(s) : 0) + 1) & ~3; }

// The set-borne text of an id, or null for another id.
char **setField(jobInfoReq *req, int id) {
    // Used for decoding; encodeReqSet names the same ids and fields by hand, so a new text must be
    // added in both places.
    switch (id) {
        case JOBINFO_SET_DESCRIPTION:
            return &req->jobDescription;
        case JOBINFO_SET_PROJECT:
            return &req->projectName;
        case JOBINFO_SET_JOBGROUP:
            return &req->jobGroupName;
        case JOBINFO_SET_SERVICECLASS:
            return &req->serviceClassName;
        case JOBINFO_SET_LICENSEPROJECT:
            return &req->licenseProjectName;
        default:
            return nullptr;
    }
}

// Collects the texts and extension pairs into a temporary set and writes it in one go. Once an
// addition fails, ok stops the remaining ones and the write, but the set is still freed.
bool encodeReqSet(XDR *xdrs, jobInfoReq *req) {
    VarStringSet set{};
    bool ok = add_VarStringSet(&set, JOBINFO_SET_DESCRIPTION, req->jobDescription) != 0;
    for (int i = 0; ok && req->submitExt != nullptr && i < req->submitExt->count; i++)
        ok = add_VarStringSet(&set, req->submitExt->keys[i], req->submitExt->values[i]) != 0;
    ok = ok && add_VarStringSet(&set, JOBINFO_SET_PROJECT, req->projectName) &&
         add_VarStringSet(&set, JOBINFO_SET_JOBGROUP, req->jobGroupName) &&
         add_VarStringSet(&set, JOBINFO_SET_SERVICECLASS, req->serviceClassName) &&
         add_VarStringSet(&set, JOBINFO_SET_LICENSEPROJECT, req->licenseProjectName);
    ok = ok && xdr_id_VarStringSet(xdrs, &set);
    freeId_VarStringSet(&set);
    return ok;
}

bool decodeReqSet(XDR *xdrs, jobInfoReq *req) {
    VarStringSet set{};
    if (!xdr_id_VarStringSet(xdrs, &set)) {
        freeId_VarStringSet(&set);
        return false;
    }
    // An id absent from the set leaves its field as the caller passed it, so the record should be
    // zeroed before decoding.
    for (int i = 0; i < set.count; i++) {
        VarStringEntry &e = set.entries[i];
        if (char **field = setField(req, e.type)) {
            // Frees the earlier text when an id occurs twice: of two entries with id 25, the
            // second stays in projectName. The field must therefore be null or a heap text on
            // entry.
            free(*field);
            *field = e.str;
            // The field now owns the text. Clearing the entry keeps freeId_VarStringSet from
            // releasing it as well.
            e.str = nullptr;
        } else if (e.type == JOBINFO_EXT_JOBIDS || e.type == JOBINFO_EXT_KEY_B ||
                   e.type == JOBINFO_EXT_KEY_C) {
            // Here the text stays in the entry, so it still goes to freeId_VarStringSet with the
            // rest of the set.
            add_pair2submit_ext(&req->submitExt, e.type, e.str);
        }
    }
    freeId_VarStringSet(&set);
    return true;
}

// Each text must be null or from the heap. Pointers are nulled as they are freed, so freeing the
// same record twice does no harm.
void freeReq(jobInfoReq *req) {
    for (char **p : {&req->userName, &req->queueName, &req->hostName, &req->jobName, &req->appName,
                     &req->jobDescription, &req->projectName, &req->jobGroupName, &req->serviceClassName,
                     &req->licenseProjectName, &req->sourceClusterName}) {
        free(*p);
        *p = nullptr;
    }
    freeSubmitExt(&req->submitExt);
}

// Makes a heap copy, not a literal, because freeReq later passes the field to free.
bool newEmpty(char **p) {
    *p = strdup("");
    return *p != nullptr;
}

}  // namespace

bool_t xdr_jobInfoReq(XDR *xdrs, jobInfoReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeReq(req);
        return TRUE;
    }
    // The 64-bit job id travels as two separate words: encoding splits it before the fields are
    // written, decoding joins it once both have arrived.
    int jobNum = 0, arrayIdx = 0;
    if (xdrs->x_op == XDR_ENCODE) jobId64To32(req->jobId, &jobNum, &arrayIdx);
    // decodeReqSet adds pairs to whatever this points at, so it has to start as none.
    if (xdrs->x_op == XDR_DECODE) req->submitExt = nullptr;
    // The order of these calls is the wire order and serves both directions; moving one breaks the
    // exchange with peers.
    if (!xdr_var_string(xdrs, &req->userName) || !xdr_int(xdrs, &jobNum) || !xdr_int(xdrs, &req->options) ||
        !xdr_var_string(xdrs, &req->queueName) || !xdr_var_string(xdrs, &req->hostName) ||
        !xdr_var_string(xdrs, &req->jobName) || !xdr_jobIndex_(xdrs, &arrayIdx, hdr))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, jobNum, arrayIdx);
    if (jobmsgCarries_(xdrs, hdr, JOBINFO_APP_VERSION)) {
        if (!xdr_var_string(xdrs, &req->appName)) return FALSE;
    } else if (!newEmpty(&req->appName)) {
        return FALSE;
    }
    // Encoding below this version leaves out the five texts and the extension pairs without
    // reporting an error.
    if (hdr->version >= JOBINFO_SET_VERSION) {
        bool ok = xdrs->x_op == XDR_ENCODE ? encodeReqSet(xdrs, req) : decodeReqSet(xdrs, req);
        if (!ok) return FALSE;
    } else if (xdrs->x_op == XDR_DECODE) {
        // An older message has no set: its five texts read as empty texts.
        for (char **p : {&req->jobDescription, &req->projectName, &req->jobGroupName, &req->serviceClassName,
                         &req->licenseProjectName})
            if (!newEmpty(p)) return FALSE;
    }
    // Below this version the field is not touched, so a decoded record keeps the value it came in
    // with.
    if (hdr->version >= JOBINFO_SRCCLUSTER_VERSION && !xdr_var_string(xdrs, &req->sourceClusterName))
        return FALSE;
    return TRUE;
}

bool_t xdr_jobInfoQuery(XDR *xdrs, jobInfoQuery *query, VQDHeader *hdr) {
    if (xdrs == nullptr || query == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(query->columns);
        query->columns = nullptr;
        query->numColumns = 0;
        free(query->queryString);
        query->queryString = nullptr;
        freeSubmitExt(&query->submitExt);
        return TRUE;
    }
    if (!xdr_int(xdrs, &query->numColumns)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Cleared before the count is checked, so that a refused message leaves no old pointer for
        // a later free.
        query->columns = nullptr;
        query->submitExt = nullptr;
        // Each column takes one 4-byte word, so the count is held against the bytes left before
        // anything is allocated.
        if (!jobmsgCountFits_(xdrs, query->numColumns, 4)) {
            query->numColumns = 0;
            return FALSE;
        }
        if (query->numColumns > 0) {
            query->columns =
                static_cast<int64_t *>(calloc(static_cast<size_t>(query->numColumns), sizeof(int64_t)));
            if (query->columns == nullptr) {
                query->numColumns = 0;
                vqberrno = 55;
                return FALSE;
            }
        }
    }
    for (int i = 0; i < query->numColumns; i++) {
        // Encoding keeps the low 32 bits: 4294967301 is sent as 5. When decoding, the zeroed array
        // makes this start as 0.
        int word = static_cast<int>(query->columns[i]);
        if (!xdr_int(xdrs, &word)) {
            if (xdrs->x_op == XDR_DECODE) {
                free(query->columns);
                query->columns = nullptr;
                query->numColumns = 0;
            }
            return FALSE;
        }
        // Runs in both directions. Decoding widens the word 0xffffffff to -1; encoding stores the
        // narrowed value back into the caller's array.
        query->columns[i] = word;
    }
    if (!xdr_var_string(xdrs, &query->queryString)) return FALSE;
    if (hdr->version < JOBQUERY_SET_VERSION) return TRUE;
    VarStringSet set{};
    bool ok = true;
    if (xdrs->x_op == XDR_ENCODE)
        for (int i = 0; ok && query->submitExt != nullptr && i < query->submitExt->count; i++)
            ok = add_VarStringSet(&set, query->submitExt->keys[i], query->submitExt->values[i]) != 0;
    // One call serves both directions: it writes the pairs gathered above, or fills the still
    // empty set when decoding.
    ok = ok && xdr_id_VarStringSet(xdrs, &set);
    // Unlike decodeReqSet, this keeps the pairs without filtering them by key.
    if (ok && xdrs->x_op == XDR_DECODE)
        for (int i = 0; i < set.count; i++)
            add_pair2submit_ext(&query->submitExt, set.entries[i].type, set.entries[i].str);
    freeId_VarStringSet(&set);
    return ok ? TRUE : FALSE;
}

int xdrJobInfoReqSize(const jobInfoReq *req) {
    // The request must not be null, though its texts may be. With all texts empty the sum is 180 +
    // 9 * 4 = 216, before the extension pairs are added.
    int size = 180 + roundedLen(req->userName);
    for (const char *s :
         {req->jobName, req->queueName, req->hostName, req->appName, req->jobDescription, req->jobGroupName,
          req->projectName, req->licenseProjectName, req->serviceClassName})
        size += roundedLen(s) + 4;
    return size + xdrsize_submit_ext(req->submitExt);
}

int sizeofJobInfoQuery(const jobInfoQuery *query) {
    int size = 36 + 12 * (query->numColumns > 0 ? query->numColumns : 0);
    // A null text counts the same 8 as an empty one. Three columns and a text of seven characters
    // give 36 + 36 + 8 + 8 = 88, plus the extension.
    size += query->queryString == nullptr ? 8 : roundedLen(query->queryString) + 8;
    return size + xdrsize_submit_ext(query->submitExt);
}
