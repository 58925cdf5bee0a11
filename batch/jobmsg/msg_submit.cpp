// The submission request codecs; see batch/jobmsg/msg_submit.h.
//
// Field order of xdr_submitReq ("from N": read from version N on, written
// always; "N both": coded by both sides from version N on):
//   options, queue, resReq, numProcessors, fromHost, dependCond, jobName*,
//   command*, jobFile, inFile*, outFile*, errFile*, preExecCmd, hostSpec,
//   askedHosts, limits, submitTime, beginTime, termTime, umask, sigValue,
//   restartPid, chkpntPeriod, subHomeDir and chkpntDir* (chkpntDir first
//   below version 21), cwd*, transfers, afsTokens,
//   3: mailUser, projectName;  4: tiosPort, maxNumProcessors, loginShell,
//   schedHostType;  5: timeEvent, userGroup*, exceptList, options2;
//   8 both: inFileSpool*, commandSpool*;  8: userPriority;  11: rsvId;
//   13: jobGroup, sla, extsched, warningAction, warningTimePeriod;
//   14: licenseProject;  17 both: jobFileData;  17: options3, app;
//   17 both: the set;  18: apsString;  19: postExecCmd, runtimeEstimation;
//   20: requeueEValues, requeue, initChkpntPeriod, migThreshold;
//   21: notifyCmd;  25: options4;  26: askedClusters, flow_id;
//   26 both: userTgt;  26: subcwd, outdir, vcTmpls, vcVmActions;
//   27: network.
// (* long-capable.)
#include "batch/jobmsg/msg_submit.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_network.h"
#include "batch/jobmsg/submit_fields.h"
#include "batch/objmsg/msg_generic.h"

namespace {

constexpr const char *kCodec = "xdr_submitReq";

// Longest text a fixed field holds in place.
constexpr u_int kFixedMax = SUBMITREQ_BUF_LEN - 1;
// Smallest buffer a long value from the set is given.
constexpr size_t kLongBufMin = SUBMITREQ_BUF_LEN + 1;
// Version from which chkpntDir follows subHomeDir on a decoder's side.
constexpr int kHomeFirstVersion = 21;

// The string extension keys a request carries in its set.
bool isExtKey(int id) { return id == 1007 || id == 1008 || id == 1010 || id == 1012; }

}  // namespace

namespace submitfields {

// ---- Texts ----

bool_t fixedInBufN(XDR *xdrs, char *buf, u_int maxLen) {
    // xdr_string gets the address of the local pointer. Because that pointer is not null, decoding
    // fills the caller's buffer and allocates nothing. The buffer needs maxLen + 1 bytes, as the
    // limit does not count the terminator.
    if (buf == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) buf[0] = '\0';
    return xdr_string(xdrs, &buf, maxLen);
}

bool_t fixedInBuf(XDR *xdrs, char *buf) { return fixedInBufN(xdrs, buf, kFixedMax); }

// A var string field that a decoder of an older message sets empty.
bool_t varFrom(XDR *xdrs, char **field, VQDHeader *hdr, int version) {
    // The fallback overwrites the pointer without freeing it, so the field must not own a text at
    // this point. For a submission record prepareDecode sees to that by releasing and nulling the
    // fields.
    if (jobmsgCarries_(xdrs, hdr, version)) return xdr_var_string(xdrs, field);
    *field = strdup("");
    return *field != nullptr;
}

bool_t intFrom(XDR *xdrs, int32_t *field, VQDHeader *hdr, int version, int32_t dflt) {
    // For example, a version 7 message has no userPriority word, so the decoder stores the default
    // of -1 and leaves the stream where it is.
    if (jobmsgCarries_(xdrs, hdr, version)) return xdr_int(xdrs, field);
    *field = dflt;
    return TRUE;
}

// A long-capable field. Encoding: in place below `bound` characters, else
// the empty text plus the set entry. Decoding: as a var string (`asVar`) or
// into the buffer.
bool_t codeLong(XDR *xdrs, char **field, VarStringSet *set, int id, int bound, bool asVar) {
    // The decoder takes what stands in place, which is the empty text if the value was too long.
    // The real value arrives later with the set and is put in by applySet.
    if (xdrs->x_op == XDR_DECODE) return asVar ? xdr_var_string(xdrs, field) : fixedInBuf(xdrs, *field);
    if (*field == nullptr) return FALSE;
    return xdr_longer_stringNew(xdrs, *field, set, id, bound);
}

void releaseText(char **text) {
    free(*text);
    *text = nullptr;
}

void releaseNameList(int32_t *count, char ***list) {
    if (*list != nullptr)
        for (int i = 0; i < *count; i++) free((*list)[i]);
    free(*list);
    *list = nullptr;
    *count = 0;
}

void releaseTransfers(submitReq *req) {
    if (req->xf != nullptr)
        for (int i = 0; i < req->nxf; i++) {
            free(req->xf[i].subFn);
            free(req->xf[i].execFn);
        }
    free(req->xf);
    req->xf = nullptr;
    req->nxf = 0;
}

}  // namespace submitfields

namespace {

using namespace submitfields;

// Every text the decoder allocates in a record.
std::array<char **, 30> ownedTexts(submitReq *req) {
    // prepareDecode and the free direction both walk this list, so a new heap text in the record
    // must be added here and the array size raised, or it leaks. Fields listed in buffers() must
    // stay out: those survive from one decode to the next.
    return {
        &req->queue,      &req->resReq,      &req->dependCond,     &req->jobName,        &req->command,
        &req->preExecCmd, &req->mailUser,    &req->projectName,    &req->loginShell,     &req->schedHostType,
        &req->timeEvent,  &req->userGroup,   &req->exceptList,     &req->rsvId,          &req->jobGroup,
        &req->sla,        &req->extsched,    &req->warningAction,  &req->licenseProject, &req->app,
        &req->apsString,  &req->postExecCmd, &req->requeueEValues, &req->notifyCmd,      &req->jobDescription,
        &req->flow_id,    &req->subcwd,      &req->outdir,         &req->vcTmpls,        &req->vcVmActions};
}

// Releases what the decoder allocated, except the transfers, the AFS tokens
// and the forwarded ticket.
void releaseOwned(submitReq *req) {
    // Each pointer is nulled once it is freed, so this may run again on the same record, as it
    // does when a decoded record is reused and later freed.
    for (char **field : ownedTexts(req)) releaseText(field);
    free(req->jobFileData.data);
    req->jobFileData.data = nullptr;
    free(req->requeue.reqValues);
    req->requeue.reqValues = nullptr;
    freeNetworkReq(&req->network);
    freeSubmitExt(&req->submitExt);
    releaseNameList(&req->numAskedHosts, &req->askedHosts);
    releaseNameList(&req->numAskedClusters, &req->askedClusters);
}

}  // namespace

namespace submitfields {

// These fields point to fixed-size buffers that must exist before a decode, which
// allocSubmitReqBuffers_ arranges. Most are filled in place; a long value replaces the buffer with
// one at least as large.
std::array<char **, 11> buffers(submitReq *req) {
    return {&req->fromHost, &req->jobFile,     &req->inFile,       &req->outFile,
            &req->errFile,  &req->inFileSpool, &req->commandSpool, &req->chkpntDir,
            &req->hostSpec, &req->cwd,         &req->subHomeDir};
}

// ---- Lists ----

bool_t codeNameList(XDR *xdrs, int32_t *count, char ***list) {
    if (!xdr_int(xdrs, count)) {
        jobmsgLogFail_(kCodec, "xdr_int");
        return FALSE;
    }
    const int n = *count;
    if (xdrs->x_op == XDR_DECODE) {
        *list = nullptr;
        // Every name costs at least its four-byte length word, so a count of 3 is refused unless
        // 12 bytes can still follow.
        if (!jobmsgCountFits_(xdrs, n, 4)) {
            *count = 0;
            return FALSE;
        }
        if (n > 0) {
            *list = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
            if (*list == nullptr) {
                *count = 0;
                jobmsgLogFail_(kCodec, "calloc");
                return FALSE;
            }
        }
    } else if (n < 0 || (n > 0 && *list == nullptr)) {
        return FALSE;
    }
    // A name that fails leaves the count and the partly filled list in the record. The unread
    // slots are null, so releaseNameList can free the whole list.
    for (int i = 0; i < n; i++)
        if (!xdr_var_string(xdrs, &(*list)[i])) return FALSE;
    return TRUE;
}

bool_t codeLimits(XDR *xdrs, int32_t *limits) {
    // An encoder sends its own number of limits. A decoder overwrites this with the sender's
    // number, which may be smaller or larger.
    int count = VQB_RLIM_NLIMITS;
    if (!xdr_int(xdrs, &count)) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        for (int i = 0; i < VQB_RLIM_NLIMITS; i++)
            if (!xdr_int(xdrs, &limits[i])) return FALSE;
        return TRUE;
    }
    if (count > 0 && !jobmsgCountFits_(xdrs, count, 4)) return FALSE;
    // Everything starts at -1, so limits that a sender with a shorter table does not know keep
    // that value.
    for (int i = 0; i < VQB_RLIM_NLIMITS; i++) limits[i] = -1;
    for (int i = 0; i < count; i++) {
        int v = 0;
        if (!xdr_int(xdrs, &v)) return FALSE;
        // Surplus limits must still be read, or the next field would start in the middle of them;
        // they are only not stored. If the sender has two more than this side, the last two words
        // are read and dropped.
        if (i < VQB_RLIM_NLIMITS) limits[i] = v;
    }
    return TRUE;
}

// A length word and that many opaque bytes. Decoding allocates `extra` more
// zeroed bytes than the length (none for 0).
bool_t codeBlock(XDR *xdrs, lenData *d, size_t extra) {
    if (!xdr_int(xdrs, &d->len)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        d->data = nullptr;
        // The length is checked against the stream before the allocation, and reset to 0 on
        // refusal so that it agrees with the null data.
        if (d->len < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(d->len))) {
            d->len = 0;
            return FALSE;
        }
        if (d->len == 0) return TRUE;
        // With an extra of 1 the block ends in a zero byte that len does not count, so 5 bytes of
        // data occupy 6 and can be read as a C string.
        d->data = static_cast<char *>(calloc(static_cast<size_t>(d->len) + extra, 1));
        if (d->data == nullptr) return FALSE;
    } else if (d->len < 0 || (d->len > 0 && d->data == nullptr)) {
        return FALSE;
    }
    return d->len == 0 ? TRUE : xdr_opaque(xdrs, d->data, static_cast<u_int>(d->len));
}

// ---- The set ----

// "index name": the index and the name up to the first white space.
bool splitTransferText(const char *text, long *index, std::string *name) {
    // strtol reports an out-of-range number only through errno, so errno has to be cleared before
    // the call for the test below to mean anything.
    errno = 0;
    char *end = nullptr;
    *index = strtol(text, &end, 10);
    // The text must begin with a number: "3 /tmp/a" gives index 3 and name "/tmp/a", while
    // "/tmp/a" alone is refused because no digit was consumed.
    if (end == text || errno != 0) return false;
    const char *p = end;
    while (*p == ' ' || *p == '\t' || *p == '\n') p++;
    const char *e = p;
    while (*e != '\0' && *e != ' ' && *e != '\t' && *e != '\n') e++;
    if (e == p) return false;
    name->assign(p, static_cast<size_t>(e - p));
    return true;
}

// A buffer field takes a long value: its buffer is released and an
// allocated text of at least kLongBufMin bytes takes its place.
bool takeIntoBuffer(char **field, const char *value, size_t minSize) {
    const size_t len = strlen(value);
    // A short value still gets minSize bytes, because a later decode into the same record writes
    // up to SUBMITREQ_BUF_LEN bytes into this buffer.
    const size_t size = len + 1 > minSize ? len + 1 : minSize;
    char *buf = static_cast<char *>(calloc(size, 1));
    if (buf == nullptr) return false;
    // The terminator is not copied; calloc has already supplied it.
    memcpy(buf, value, len);
    free(*field);
    *field = buf;
    return true;
}

bool applyTransferName(submitReq *req, const VarStringEntry *e) {
    long index = -1;
    std::string name;
    // The index comes off the wire and selects an array slot, so it is checked against the
    // transfers decoded earlier. With nxf of 2 only 0 and 1 pass. A failing entry sets the batch
    // error before returning.
    if (!splitTransferText(e->str, &index, &name) || index < 0 || index >= req->nxf || req->xf == nullptr ||
        name.size() > SUBMITREQ_SETENTRY_MAX) {
        vqberrno = VQBE_XDR;
        return false;
    }
    // The copy is made before the old name is freed, so running out of memory leaves the transfer
    // with its previous name.
    char *copy = strdup(name.c_str());
    if (copy == nullptr) return false;
    char **slot = e->type == SUBSET_XF_SUBFN ? &req->xf[index].subFn : &req->xf[index].execFn;
    free(*slot);
    *slot = copy;
    return true;
}

bool_t codeTransfers(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set) {
    if (!xdr_int(xdrs, &req->nxf)) return FALSE;
    const int n = req->nxf;
    if (xdrs->x_op == XDR_DECODE) {
        req->xf = nullptr;
        // The smallest transfer takes 16 bytes: its length word, two empty names and the options
        // word.
        if (!jobmsgCountFits_(xdrs, n, 16)) {
            req->nxf = 0;
            return FALSE;
        }
        if (n > 0) {
            req->xf = static_cast<xFile *>(calloc(static_cast<size_t>(n), sizeof(xFile)));
            if (req->xf == nullptr) {
                req->nxf = 0;
                return FALSE;
            }
        }
    } else if (n < 0 || (n > 0 && req->xf == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        // The context tells xdr_xFile which transfer it is coding and which set takes its long
        // names. The index becomes part of the set entry, so the receiver can find the transfer
        // again.
        xFileContext ctx{i, set};
        if (!xdr_arrayElement(xdrs, &req->xf[i], hdr, xdr_xFile, &ctx)) return FALSE;
    }
    return TRUE;
}

bool_t codeTicketToNetwork(XDR *xdrs, submitReq *req, VQDHeader *hdr) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // This test holds for both directions, so the block is left out for an older peer. The texts
    // below go through jobmsgCarries_ instead.
    if (hdr == nullptr || hdr->version >= 26) {
        if (!codeBlock(xdrs, &req->userTgt, 0)) return FALSE;
    } else if (decoding) {
        req->userTgt = lenData{0, nullptr};
    }
    // A message without its own subcwd gets a copy of cwd. This has to run after the set was
    // applied, since a long cwd reaches the record only then.
    if (jobmsgCarries_(xdrs, hdr, 26)) {
        if (!xdr_var_string(xdrs, &req->subcwd)) return FALSE;
    } else if ((req->subcwd = strdup(req->cwd)) == nullptr) {
        return FALSE;
    }
    if (!varFrom(xdrs, &req->outdir, hdr, 26) || !varFrom(xdrs, &req->vcTmpls, hdr, 26) ||
        !varFrom(xdrs, &req->vcVmActions, hdr, 26))
        return FALSE;
    if (jobmsgCarries_(xdrs, hdr, 27)) return xdr_networkReq(xdrs, &req->network, hdr);
    // Plain assignment is enough here, because prepareDecode has already released the protocols
    // text of an earlier decode.
    req->network = networkReq{0, 0, 0, nullptr};
    return TRUE;
}

}  // namespace submitfields

namespace {

// Applies the decoded set to the record. false (batch error 61 for a bad
// entry) when an entry cannot be applied.
bool applySet(submitReq *req, VarStringSet *set) {
    // Runs once the whole set has been read. By then the ordinary fields and the transfers are in
    // the record, so long values can replace the empty texts that stood in for them.
    for (int i = 0; i < set->count; i++) {
        VarStringEntry *e = &set->entries[i];
        if (e->str == nullptr) continue;
        switch (e->type) {
            case SUBSET_JOB_NAME:
            case SUBSET_COMMAND:
            case SUBSET_USER_GROUP:
            case SUBSET_JOB_DESCRIPTION: {
                char **field = e->type == SUBSET_JOB_NAME     ? &req->jobName
                               : e->type == SUBSET_COMMAND    ? &req->command
                               : e->type == SUBSET_USER_GROUP ? &req->userGroup
                                                              : &req->jobDescription;
                // These fields are ordinary heap texts, so the entry's string is moved over and
                // not copied. Nulling it in the entry keeps freeId_VarStringSet from freeing the
                // text the record now owns.
                free(*field);
                *field = e->str;
                e->str = nullptr;
                break;
            }
            case SUBSET_IN_FILE:
            case SUBSET_OUT_FILE:
            case SUBSET_ERR_FILE:
            case SUBSET_CWD:
            case SUBSET_IN_FILE_SPOOL:
            case SUBSET_COMMAND_SPOOL: {
                char **field = e->type == SUBSET_IN_FILE         ? &req->inFile
                               : e->type == SUBSET_OUT_FILE      ? &req->outFile
                               : e->type == SUBSET_ERR_FILE      ? &req->errFile
                               : e->type == SUBSET_CWD           ? &req->cwd
                               : e->type == SUBSET_IN_FILE_SPOOL ? &req->inFileSpool
                                                                 : &req->commandSpool;
                // Buffer fields get a copy, because their storage must keep its minimum size; the
                // entry keeps its own string, which goes with the set.
                if (!takeIntoBuffer(field, e->str, kLongBufMin)) return false;
                break;
            }
            case SUBSET_CHKPNT_DIR:
                // The job reader's chkpntDir buffer holds SUBMITREQ_CHKPNTDIR_LEN
                // bytes; the new buffer has that room too.
                if (strlen(e->str) > SUBMITREQ_SETENTRY_MAX) {
                    vqberrno = VQBE_XDR;
                    return false;
                }
                if (!takeIntoBuffer(&req->chkpntDir, e->str, SUBMITREQ_CHKPNTDIR_LEN)) return false;
                break;
            case SUBSET_XF_SUBFN:
            case SUBSET_XF_EXECFN:
                if (!applyTransferName(req, e)) return false;
                break;
            default:
                // Keys that are neither known fields nor extension keys are skipped without an
                // error.
                if (isExtKey(e->type)) add_pair2submit_ext(&req->submitExt, e->type, e->str);
                break;
        }
    }
    return true;
}

}  // namespace

namespace submitfields {

// Encoding: entry 24 and the extension pairs join the set before it goes out.
bool addSetTail(submitReq *req, VarStringSet *set) {
    // The description is added even when it is null, as an empty text, so the set of a new enough
    // message has this entry every time.
    if (!add_VarStringSet(set, SUBSET_JOB_DESCRIPTION,
                          req->jobDescription != nullptr ? req->jobDescription : ""))
        return false;
    // Any extension pair goes out under its own key, but a decoder keeps just those that isExtKey
    // accepts.
    for (int i = 0; req->submitExt != nullptr && i < req->submitExt->count; i++)
        if (!add_VarStringSet(set, req->submitExt->keys[i], req->submitExt->values[i])) return false;
    return true;
}

}  // namespace submitfields

namespace {

// ---- Decoding preparation ----

bool prepareDecode(submitReq *req) {
    // Frees what an earlier decode left, so the record must be zeroed or hold valid heap pointers.
    // Transfers, AFS tokens and userTgt are not touched here; they need freeSubmitReqTransfers_.
    releaseOwned(req);
    // Decoding refuses a record whose buffers were not allocated. Emptying them also clears values
    // of a previous message in fields that an older sender leaves out, such as the spool names
    // below version 8.
    for (char **buf : buffers(req)) {
        if (*buf == nullptr) return false;
        (*buf)[0] = '\0';
    }
    // The description has no place among the plain fields and arrives only through the set, so it
    // starts out as an empty text.
    req->jobDescription = strdup("");
    return req->jobDescription != nullptr;
}

// ---- The fields ----

struct SubmitCoder {
    // The coder runs its steps in wire order for both directions and shares one set among them. On
    // encoding, long values gather in the set until setField writes it; on decoding, setField
    // reads it and applies it to the fields already decoded.
    XDR *xdrs;
    submitReq *req;
    VQDHeader *hdr;
    VarStringSet set;
    bool decoding;

    // Meant for fields that are written whatever the version and skipped only when reading an
    // older message; such fields need a default for the decoder.
    bool carries(int version) const { return jobmsgCarries_(xdrs, hdr, version) != 0; }
    // Gives encoder and decoder the same answer for the same header, and a null header counts as
    // the newest version. Use it for fields that must be absent on the wire for an older peer.
    bool both(int version) const { return hdr == nullptr || hdr->version >= version; }

    bool_t head() {
        if (!xdr_u_int(xdrs, &req->options) || !xdr_var_string(xdrs, &req->queue) ||
            !xdr_var_string(xdrs, &req->resReq) || !xdr_int(xdrs, &req->numProcessors)) {
            jobmsgLogFail_(kCodec, "xdr_u_int | xdr_var_string | xdr_int");
            return FALSE;
        }
        const char *step = decoding ? "XDR_DECODE:xdr_string | xdr_var_string"
                                    : "XDR_ENCODE:xdr_string | xdr_var_string | xdr_longer_string";
        // jobName and command are allocated on decoding, while fromHost and jobFile are read into
        // their buffers. The last argument of codeLong has to match how the field is stored.
        if (!fixedInBuf(xdrs, req->fromHost) || !xdr_var_string(xdrs, &req->dependCond) ||
            !codeLong(xdrs, &req->jobName, &set, SUBSET_JOB_NAME, SUBMITREQ_LONG_BOUND, true) ||
            !codeLong(xdrs, &req->command, &set, SUBSET_COMMAND, SUBMITREQ_LONG_BOUND, true) ||
            !fixedInBuf(xdrs, req->jobFile)) {
            jobmsgLogFail_(kCodec, step);
            return FALSE;
        }
        if (!codeLong(xdrs, &req->inFile, &set, SUBSET_IN_FILE, SUBMITREQ_LONG_BOUND, false) ||
            !codeLong(xdrs, &req->outFile, &set, SUBSET_OUT_FILE, SUBMITREQ_LONG_BOUND, false) ||
            !codeLong(xdrs, &req->errFile, &set, SUBSET_ERR_FILE, SUBMITREQ_LONG_BOUND, false)) {
            if (decoding) jobmsgLogFail_(kCodec, step);
            return FALSE;
        }
        if (!xdr_var_string(xdrs, &req->preExecCmd) || !fixedInBuf(xdrs, req->hostSpec)) {
            jobmsgLogFail_(kCodec, "xdr_var_string | xdr_string");
            return FALSE;
        }
        return TRUE;
    }

    bool_t middle() {
        if (!codeNameList(xdrs, &req->numAskedHosts, &req->askedHosts)) return FALSE;
        if (!codeLimits(xdrs, req->rLimits)) return FALSE;
        if (!xdr_time_t(xdrs, &req->submitTime) || !xdr_time_t(xdrs, &req->beginTime) ||
            !xdr_time_t(xdrs, &req->termTime) || !xdr_int(xdrs, &req->umask) ||
            !xdr_int(xdrs, &req->sigValue) || !xdr_int(xdrs, &req->restartPid) ||
            !xdr_time_t(xdrs, &req->chkpntPeriod))
            return FALSE;
        bool chkpntFirst;
        if (decoding) {
            // A decoder follows the version in the message header: 20 means chkpntDir first, while
            // 21 or no header means subHomeDir first.
            chkpntFirst = hdr != nullptr && hdr->version < kHomeFirstVersion;
        } else {
            // An encoder goes by the peer's version, not by the header. A peer of 1 to 20 gets
            // chkpntDir first; 0, negative values and 21 upwards get subHomeDir first.
            const int peer = getHbdClientHdrVersion_();
            chkpntFirst = peer >= 1 && peer <= 20;
        }
        if (chkpntFirst) {
            if (!codeLong(xdrs, &req->chkpntDir, &set, SUBSET_CHKPNT_DIR, SUBMITREQ_LONG_BOUND, false) ||
                !fixedInBuf(xdrs, req->subHomeDir))
                return FALSE;
        } else if (!fixedInBuf(xdrs, req->subHomeDir) ||
                   !codeLong(xdrs, &req->chkpntDir, &set, SUBSET_CHKPNT_DIR, SUBMITREQ_LONG_BOUND, false)) {
            return FALSE;
        }
        if (!codeLong(xdrs, &req->cwd, &set, SUBSET_CWD, SUBMITREQ_LONG_BOUND, false)) return FALSE;
        return transfers() && xdr_afsTokens(xdrs, &req->afsTokens, hdr);
    }

    bool_t transfers() { return codeTransfers(xdrs, req, hdr, &set); }

    bool_t older() {
        if (!varFrom(xdrs, &req->mailUser, hdr, 3) || !varFrom(xdrs, &req->projectName, hdr, 3)) return FALSE;
        // The default for maxNumProcessors is the processor count that head() has already decoded,
        // so that step must come earlier. An old message asking for 4 processors gets a maximum of
        // 4.
        if (!intFrom(xdrs, &req->tiosPort, hdr, 4, 0) ||
            !intFrom(xdrs, &req->maxNumProcessors, hdr, 4, req->numProcessors) ||
            !varFrom(xdrs, &req->loginShell, hdr, 4) || !varFrom(xdrs, &req->schedHostType, hdr, 4))
            return FALSE;
        if (!varFrom(xdrs, &req->timeEvent, hdr, 5)) return FALSE;
        // varFrom cannot be used for userGroup, since a long value has to go through the set. The
        // empty default is therefore made by hand.
        if (carries(5)) {
            if (!codeLong(xdrs, &req->userGroup, &set, SUBSET_USER_GROUP, SUBMITREQ_USERGROUP_BOUND, true))
                return FALSE;
        } else if ((req->userGroup = strdup("")) == nullptr) {
            return FALSE;
        }
        if (!varFrom(xdrs, &req->exceptList, hdr, 5) || !intFrom(xdrs, &req->options2, hdr, 5, 0))
            return FALSE;
        // Below version 8 the two spool names are absent on both sides, and a decoder keeps the
        // empty texts that prepareDecode wrote.
        if (both(8)) {
            if (!codeLong(xdrs, &req->inFileSpool, &set, SUBSET_IN_FILE_SPOOL, SUBMITREQ_LONG_BOUND, false) ||
                !codeLong(xdrs, &req->commandSpool, &set, SUBSET_COMMAND_SPOOL, SUBMITREQ_LONG_BOUND,
                          false)) {
                jobmsgLogFail_(kCodec, "xdr_longer_string");
                return FALSE;
            }
        }
        if (!intFrom(xdrs, &req->userPriority, hdr, 8, -1) || !varFrom(xdrs, &req->rsvId, hdr, 11))
            return FALSE;
        if (!varFrom(xdrs, &req->jobGroup, hdr, 13) || !varFrom(xdrs, &req->sla, hdr, 13) ||
            !varFrom(xdrs, &req->extsched, hdr, 13) || !varFrom(xdrs, &req->warningAction, hdr, 13) ||
            !intFrom(xdrs, &req->warningTimePeriod, hdr, 13, -1))
            return FALSE;
        return varFrom(xdrs, &req->licenseProject, hdr, 14);
    }

    bool_t setField() {
        // Every long-capable field has to be coded before this step. A value put into the set
        // after it has been written would never be sent, and only its empty text would arrive.
        if (!both(17)) return TRUE;
        if (!decoding) {
            // For versions 17 to 22 the set goes out with the long values alone; the description
            // and the extension pairs join from 23 on.
            if (both(23) && !addSetTail(req, &set)) {
                jobmsgLogFail_(kCodec, "add_VarStringSet");
                return FALSE;
            }
            return xdr_id_VarStringSet(xdrs, &set);
        }
        if (!xdr_id_VarStringSet(xdrs, &set)) {
            vqberrno = VQBE_XDR;
            return FALSE;
        }
        // The result is converted because applySet can fail on a set that was read correctly, for
        // example when a transfer index is out of range.
        return applySet(req, &set) ? TRUE : FALSE;
    }

    bool_t newer() {
        if (both(17)) {
            // The extra byte keeps the job file's text terminated after decoding, without changing
            // the length that travels.
            if (!codeBlock(xdrs, &req->jobFileData, 1)) return FALSE;
        } else if (decoding) {
            req->jobFileData.data = nullptr;
        }
        if (!intFrom(xdrs, &req->options3, hdr, 17, 0) || !varFrom(xdrs, &req->app, hdr, 17)) return FALSE;
        if (!setField()) return FALSE;
        // Senders of these versions do not add the description to the set, so the flag and the
        // text are both reset. This must follow setField, which could otherwise fill the text
        // again.
        if (decoding && hdr != nullptr && hdr->version < 23) {
            req->options3 &= ~SUB3_JOB_DESCRIPTION;
            releaseText(&req->jobDescription);
            if ((req->jobDescription = strdup("")) == nullptr) return FALSE;
        }
        if (!varFrom(xdrs, &req->apsString, hdr, 18) || !varFrom(xdrs, &req->postExecCmd, hdr, 19) ||
            !intFrom(xdrs, &req->runtimeEstimation, hdr, 19, -1))
            return FALSE;
        if (!varFrom(xdrs, &req->requeueEValues, hdr, 20)) return FALSE;
        if (carries(20)) {
            if (!xdr_requeue(xdrs, &req->requeue, hdr)) return FALSE;
        } else {
            // prepareDecode has already freed the old entries, so resetting the record loses no
            // memory and brings the count back to 0.
            req->requeue = requeue{};
        }
        if (!intFrom(xdrs, &req->initChkpntPeriod, hdr, 20, 0) ||
            !intFrom(xdrs, &req->migThreshold, hdr, 20, -1))
            return FALSE;
        if (!varFrom(xdrs, &req->notifyCmd, hdr, 21)) return FALSE;
        // notifyCmd did not travel in such a message, so the option that goes with it is cleared
        // to match the empty default.
        if (!carries(21)) req->options3 &= ~SUB3_RESIZE_NOTIFY;
        if (!intFrom(xdrs, &req->options4, hdr, 25, 0)) return FALSE;
        return latest();
    }

    bool_t latest() {
        // A null list with a count of 0 is what an older message yields, and releaseNameList
        // accepts that pair.
        if (carries(26)) {
            if (!codeNameList(xdrs, &req->numAskedClusters, &req->askedClusters)) return FALSE;
        } else {
            req->numAskedClusters = 0;
            req->askedClusters = nullptr;
        }
        if (!varFrom(xdrs, &req->flow_id, hdr, 26)) return FALSE;
        return codeTicketToNetwork(xdrs, req, hdr);
    }
};

}  // namespace

bool_t xdr_longer_stringNew(XDR *xdrs, char *value, VarStringSet *set, int id, int bound) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) return fixedInBuf(xdrs, value);
    if (value == nullptr) return FALSE;
    // A value must be shorter than bound to go in place. With a bound of 10, nine characters
    // travel directly and ten go to the set.
    if (strlen(value) < static_cast<size_t>(bound))
        return xdr_string(xdrs, &value, static_cast<u_int>(bound));
    // The value joins the set first and the empty text is written afterwards, so a missing set or
    // a failed insertion leaves this field unwritten.
    if (set == nullptr || !add_VarStringSet(set, id, value)) return FALSE;
    char empty[1] = "";
    char *p = empty;
    return xdr_string(xdrs, &p, static_cast<u_int>(bound));
}

bool_t xdr_longer_string(XDR *xdrs, char *value, VarStringSet *set, int id) {
    return xdr_longer_stringNew(xdrs, value, set, id, SUBMITREQ_LONG_BOUND);
}

bool_t xdr_xFile(XDR *xdrs, void *entry, VQDHeader *hdr, void *context) {
    auto *xf = static_cast<xFile *>(entry);
    auto *ctx = static_cast<xFileContext *>(context);
    if (xdrs->x_op == XDR_FREE) {
        releaseText(&xf->subFn);
        releaseText(&xf->execFn);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // xdr_string allocates a text when the pointer is null, so both names are cleared first; a
        // value left in them would be taken for a buffer to fill.
        xf->subFn = nullptr;
        xf->execFn = nullptr;
        if (!xdr_string(xdrs, &xf->subFn, SUBMITREQ_LONG_BOUND) ||
            !xdr_string(xdrs, &xf->execFn, SUBMITREQ_LONG_BOUND) || !xdr_int(xdrs, &xf->options))
            return FALSE;
        // An older transfer ends after the options word; from version 17, or without a header, a
        // set of its own follows.
        if (hdr != nullptr && hdr->version < 17) return TRUE;
        VarStringSet own{};
        if (!xdr_id_VarStringSet(xdrs, &own)) return FALSE;
        for (int i = 0; i < own.count; i++) {
            VarStringEntry *e = &own.entries[i];
            // Only the two name entries matter here. No index is needed, unlike in the request's
            // set, because this set belongs to a single transfer.
            if (e->str == nullptr || (e->type != SUBSET_XF_SUBFN && e->type != SUBSET_XF_EXECFN)) continue;
            char **slot = e->type == SUBSET_XF_SUBFN ? &xf->subFn : &xf->execFn;
            free(*slot);
            *slot = e->str;
            e->str = nullptr;
        }
        freeId_VarStringSet(&own);
        return TRUE;
    }
    // Without a context the index is 0 and there is no set, so short names can still be encoded
    // but a name that needs the set fails.
    const int index = ctx != nullptr ? ctx->index : 0;
    VarStringSet *set = ctx != nullptr ? ctx->set : nullptr;
    for (int which = 0; which < 2; which++) {
        char *name = which == 0 ? xf->subFn : xf->execFn;
        if (name == nullptr) return FALSE;
        if (strlen(name) < SUBMITREQ_LONG_BOUND) {
            if (!xdr_string(xdrs, &name, SUBMITREQ_LONG_BOUND)) return FALSE;
            continue;
        }
        // The index is put in front so that applyTransferName can find the slot: a long execFn of
        // transfer 2 is stored as "2 " and the name. The combined text is longer than the name, so
        // it is certain to reach the set branch.
        std::string text = std::to_string(index) + " " + name;
        if (!xdr_longer_string(xdrs, text.data(), set, which == 0 ? SUBSET_XF_SUBFN : SUBSET_XF_EXECFN))
            return FALSE;
    }
    if (!xdr_int(xdrs, &xf->options)) return FALSE;
    if (hdr != nullptr && hdr->version < 17) return TRUE;
    // The long names are in the request's set, so the transfer's own set goes out empty. It still
    // has to be written, because a decoder from version 17 on reads one here.
    VarStringSet none{};
    return xdr_id_VarStringSet(xdrs, &none);
}

bool_t xdr_submitReq(XDR *xdrs, submitReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    // Freeing covers only what releaseOwned handles. The fixed buffers, transfers, AFS tokens and
    // userTgt stay with the record's owner, who releases them through freeSubmitReqTransfers_ and
    // freeSubmitReqBuffers_.
    if (xdrs->x_op == XDR_FREE) {
        releaseOwned(req);
        return TRUE;
    }
    SubmitCoder c{xdrs, req, hdr, VarStringSet{}, xdrs->x_op == XDR_DECODE};
    if (c.decoding && !prepareDecode(req)) return FALSE;
    // The four steps follow the wire order and stop at the first failure. They cannot be
    // rearranged: later ones use values from earlier ones, such as numProcessors, cwd and the
    // collected set.
    bool_t ok = c.head() && c.middle() && c.older() && c.newer();
    // Runs on success and on failure alike. Strings that applySet moved into the record were
    // nulled in the set, so they are not lost here.
    freeId_VarStringSet(&c.set);
    // A failed decode drops both name lists and the transfers at once. The other texts remain in
    // the record until it is freed or decoded again.
    if (!ok && c.decoding) {
        releaseNameList(&req->numAskedHosts, &req->askedHosts);
        releaseNameList(&req->numAskedClusters, &req->askedClusters);
        releaseTransfers(req);
    }
    return ok;
}

bool_t xdr_submitReq_short(XDR *xdrs, submitReq *req) {
    // Decoding and freeing both begin by releasing the three texts, so the record must be zeroed
    // or hold heap pointers. fromHost is handled as an allocated text here, not as a fixed buffer.
    if (xdrs->x_op != XDR_ENCODE) {
        releaseText(&req->jobName);
        releaseText(&req->queue);
        releaseText(&req->fromHost);
        if (xdrs->x_op == XDR_FREE) return TRUE;
    }
    return xdr_var_string(xdrs, &req->jobName) && xdr_var_string(xdrs, &req->queue) &&
           xdr_var_string(xdrs, &req->fromHost) && xdr_time_t(xdrs, &req->submitTime);
}

int allocSubmitReqBuffers_(submitReq *req) {
    for (char **buf : buffers(req)) {
        // Buffers that already exist are kept, so the call can complete a partly prepared record.
        // After a return of -1 the ones made so far are still in the record, for
        // freeSubmitReqBuffers_ to release.
        if (*buf != nullptr) continue;
        const size_t size = buf == &req->chkpntDir ? SUBMITREQ_CHKPNTDIR_LEN : SUBMITREQ_BUF_LEN;
        *buf = static_cast<char *>(calloc(size, 1));
        if (*buf == nullptr) return -1;
    }
    return 0;
}

void freeSubmitReqBuffers_(submitReq *req) {
    for (char **buf : buffers(req)) releaseText(buf);
}

void freeSubmitReqTransfers_(submitReq *req) {
    // Together with the free direction of xdr_submitReq and freeSubmitReqBuffers_ this releases a
    // whole record, as dropRecord does.
    releaseTransfers(req);
    freeAFSTokens_(&req->afsTokens);
    free(req->userTgt.data);
    req->userTgt = lenData{0, nullptr};
}

namespace {

void dropRecord(submitReq *req, VQDHeader *hdr) {
    if (req == nullptr) return;
    // The record itself goes last, because the three steps before it still read its pointers.
    xdr_vqdfree(xdrElemCodecOf<xdr_submitReq>, req, hdr);
    freeSubmitReqTransfers_(req);
    freeSubmitReqBuffers_(req);
    free(req);
}

}  // namespace

void freePackSubmitReqRecords_(packSubmitReq *pack, VQDHeader *hdr) {
    if (pack == nullptr) return;
    for (int i = 0; pack->reqs != nullptr && i < pack->numReqs; i++) dropRecord(pack->reqs[i], hdr);
    free(pack->reqs);
    pack->reqs = nullptr;
    pack->numReqs = 0;
}

bool_t xdr_packSubmitReq(XDR *xdrs, packSubmitReq *pack, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; pack->reqs != nullptr && i < pack->numReqs; i++)
            if (pack->reqs[i] != nullptr) xdr_vqdfree(xdrElemCodecOf<xdr_submitReq>, pack->reqs[i], hdr);
        // The free direction gives up pack itself, so it must come from the heap and the caller
        // must not use it afterwards.
        free(pack);
        return TRUE;
    }
    if (!xdr_int(xdrs, &pack->numReqs)) return FALSE;
    const int n = pack->numReqs;
    if (xdrs->x_op == XDR_ENCODE) {
        if (n < 0 || (n > 0 && pack->reqs == nullptr)) return FALSE;
        for (int i = 0; i < n; i++)
            if (!xdr_arrayElement(xdrs, pack->reqs[i], hdr, xdrElemCodecOf<xdr_submitReq>)) return FALSE;
        return TRUE;
    }
    pack->reqs = nullptr;
    if (!jobmsgCountFits_(xdrs, n, 4)) {
        pack->numReqs = 0;
        return FALSE;
    }
    // An empty pack still gets room for one pointer, so that a null result can mean only that
    // memory ran out.
    pack->reqs = static_cast<submitReq **>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(submitReq *)));
    if (pack->reqs == nullptr) {
        pack->numReqs = 0;
        vqberrno = VQBE_NO_MEM;
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        auto *req = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
        if (req == nullptr || allocSubmitReqBuffers_(req) != 0) {
            if (req != nullptr) freeSubmitReqBuffers_(req);
            free(req);
            // Record i was released just above and never stored, so the cleanup must stop at the i
            // records before it.
            pack->numReqs = i;
            freePackSubmitReqRecords_(pack, hdr);
            vqberrno = VQBE_NO_MEM;
            return FALSE;
        }
        // Stored before it is decoded, so that the cleanup below can reach the record if the
        // decode fails.
        pack->reqs[i] = req;
        if (!xdr_arrayElement(xdrs, req, hdr, xdrElemCodecOf<xdr_submitReq>)) {
            // Record i is in the array by now, even though its decode failed, so the count has to
            // include it. If the third record fails, i is 2 and three records are released.
            pack->numReqs = i + 1;
            freePackSubmitReqRecords_(pack, hdr);
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_modifyReq(XDR *xdrs, modifyReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        // The embedded request is released only as far as xdr_submitReq goes; its buffers and
        // transfers remain with the owner.
        releaseText(&req->jobIdStr);
        return xdr_submitReq(xdrs, &req->submitReq, hdr);
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) releaseText(&req->jobIdStr);
    int num = 0;
    int idx = 0;
    // Splits the id for encoding. The number goes out first, while the index follows only after
    // the request and the options, so the two halves are kept in locals.
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->delOptions) ||
        !xdr_arrayElement(xdrs, &req->submitReq, hdr, xdrElemCodecOf<xdr_submitReq>))
        return FALSE;
    // No header means the newest form, so every version test below succeeds.
    const int version = hdr != nullptr ? hdr->version : INT_MAX;
    if (version >= 6) {
        if (!xdr_var_string(xdrs, &req->jobIdStr)) return FALSE;
    } else if (decoding) {
        // Older messages carry no id text, so it is made from the job number with index 0. The
        // index has not been read at this point.
        int64_t id = 0;
        jobId32To64(&id, num, 0);
        char text[VQB_JOBID_STRLEN];
        req->jobIdStr = strdup(vqb_jobid2str_r(id, text));
        if (req->jobIdStr == nullptr) return FALSE;
    }
    if (version >= 8 && !xdr_int(xdrs, &req->delOptions2)) return FALSE;
    if (!xdr_jobIndex_(xdrs, &idx, hdr)) return FALSE;
    // Both halves have now been read, so the full id can be joined.
    if (decoding) jobId32To64(&req->jobId, num, idx);
    if (version >= 17 && !xdr_int(xdrs, &req->delOptions3)) return FALSE;
    return intFrom(xdrs, &req->delOptions4, hdr, 25, 0);
}

int xdrIdVarStrSubSize(const submitReq *req) {
    int n = 968;
    // Only texts of 255 characters or more add to the estimate. With a cwd of 300 characters and
    // short file names, the result is 968 plus the estimate for cwd alone.
    for (const char *s : {req->cwd, req->inFile, req->errFile, req->outFile})
        if (s != nullptr && strlen(s) >= 255) n += xdrsize_string_(s);
    return n;
}

int xdrsize_submit_ext(const submit_ext *ext) {
    if (ext == nullptr) return 0;
    uint64_t n = 0;
    // Each pair counts four bytes for its key and the text estimate of its value.
    for (int i = 0; i < ext->count; i++) n += 4 + static_cast<uint64_t>(xdrsize_string_(ext->values[i]));
    // The sum is rounded down to a multiple of four before the last word is added: 30 gives 28 + 4
    // = 32. An extension without pairs gives 4, a null one 0.
    return static_cast<int>((n & ~static_cast<uint64_t>(3)) + 4);
}
