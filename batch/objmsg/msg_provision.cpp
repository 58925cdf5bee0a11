// Provisioning add-on messages; see batch/objmsg/msg_provision.h.
#include "batch/objmsg/msg_provision.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/core/value_check.h"
#include "batch/extras/provision_free.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemList;
using objmsg::codeInts;
using objmsg::codeTextArray;
using objmsg::codeTextList;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::gate;
using objmsg::releaseTextList;
using objmsg::textListSize;
using objmsg::textSize;

namespace {

// Least bytes of one element on the wire, its length word included.
constexpr uint64_t kActionBytes = 4 + 3 * 4 + 4 + 4 * 4 + 4;
// Counts the length word, three empty texts, two times, the kind and the two list counts: 4 + 12 +
// 8 + 4 + 4 + 4 = 36. The figure must stay a lower bound, since a larger one would refuse valid
// replies that hold short requests.
constexpr uint64_t kRequestBytes = 4 + 3 * 4 + 2 * 4 + 4 + 4 + 4;
// Twelve empty texts take 48 bytes and the numeric fields, times and counts the rest, 104 in all.
// Names and job identifiers are left out because a host may have none.
constexpr uint64_t kHostBytes = 4 + 12 * 4 + 3 * 4 + 4 * 4 + 4 + 3 * 4 + 2 * 4;
// Comes to 48 bytes with empty texts. The second name list's count is not included, because
// messages below version 25 do not carry it.
constexpr uint64_t kTemplateBytes = 4 + 4 + 7 * 4 + 2 * 4 + 4;
constexpr uint64_t kJobBytes = 8;

// Tested before the operation is looked at, so even a free through these codecs needs a non-null
// header.
bool nullArgs(const XDR *xdrs, const void *rec, const VQDHeader *hdr) {
    return xdrs == nullptr || rec == nullptr || hdr == nullptr;
}

// Serves both the free operation and a decode that stopped halfway. The latter works because the
// decoder zero-fills the record first, so texts not yet reached are null.
void releaseParams(vxParameterDataReply *r) {
    for (char **t : {&r->text1, &r->text2, &r->text3, &r->text4, &r->text5, &r->text6, &r->text7})
        freeText(t);
}

// The name count must match the array when this runs. xdr_vxHostDataEnt therefore sets a count
// back to 0 whenever it gives up before the matching array was allocated.
void releaseHost(vxHostDataEnt *e) {
    for (char *&t : e->texts) freeText(&t);
    free(e->jobIds);
    e->jobIds = nullptr;
    e->numJobs = 0;
    releaseTextList(&e->numNames, &e->names);
}

// A record decoded below version 25 still has its second list zeroed from the initial fill, so
// both lists can be released without looking at the version.
void releaseTemplate(vxTemplateInfoEnt *e) {
    for (char **t : {&e->text1, &e->text2, &e->text3, &e->text4, &e->text5, &e->text6, &e->text7})
        freeText(t);
    releaseTextList(&e->numNames1, &e->names1);
    releaseTextList(&e->numNames2, &e->names2);
}

// What each host owns goes before the array that holds the hosts. A null array skips the loop
// whatever the count says, and the reply is left empty.
void releaseHostReply(vxHostDataReply *r, VQDHeader *hdr) {
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++) releaseHost(&r->hosts[i]);
    free(r->hosts);
    r->hosts = nullptr;
    r->numHosts = 0;
    (void)hdr;
}

// The job identifiers as pairs of words, the job number first.
bool_t codeJobIds(XDR *xdrs, vxHostDataEnt *e) {
    if (xdrs->x_op == XDR_DECODE) {
        // The count came off the wire, so it is held against the bytes left before it sizes an
        // allocation: 1000 jobs need 8000 bytes still to come.
        if (!countFits(xdrs, e->numJobs, kJobBytes)) return FALSE;
        if (e->numJobs > 0) {
            e->jobIds = objmsg::callocArray<int64_t>(e->numJobs);
            if (e->jobIds == nullptr) return FALSE;
        }
    } else if (e->numJobs > 0 && e->jobIds == nullptr) {
        // An encode cannot send a positive count without its identifiers. A count of zero with a
        // null array is fine, and the loop below then does nothing.
        return FALSE;
    }
    for (int32_t i = 0; i < e->numJobs; i++) {
        int32_t low = 0, high = 0;
        // The split is made into local words, so encoding leaves the record's identifiers
        // untouched. On a failed decode the array stays with the record, and the caller's
        // releaseHost frees it.
        if (xdrs->x_op == XDR_ENCODE) jobId64To32(e->jobIds[i], &low, &high);
        if (!xdr_int(xdrs, &low) || !xdr_int(xdrs, &high)) return FALSE;
        if (xdrs->x_op == XDR_DECODE) jobId32To64(&e->jobIds[i], low, high);
    }
    return TRUE;
}

}  // namespace

// ---- vxInfo ----

bool_t xdr_vxInfo(XDR *xdrs, vxInfo *info, VQDHeader *hdr) {
    if (xdrs == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeVxInfo(info);
        return TRUE;
    }
    if (info == nullptr) return FALSE;
    bool decoding = xdrs->x_op == XDR_DECODE;
    // When the gate is closed the list pointers are overwritten, not freed, so the record must not
    // own lists when it is passed in for decoding.
    if (!gate(xdrs, hdr, VXINFO_VERSION)) {
        info->numVmHosts = 0;
        info->vmHosts = nullptr;
        info->numHosts = 0;
        info->hosts = nullptr;
        return TRUE;
    }
    // The record may come straight from malloc with arbitrary contents. Clearing the three
    // pointers first lets freeVxInfo run after a failure at any later step without following a
    // stray pointer.
    if (decoding) {
        info->reqId = nullptr;
        info->vmHosts = info->hosts = nullptr;
    }
    bool ok = xdr_int(xdrs, &info->flag) && xdr_time_t(xdrs, &info->provStartTime) &&
              xdr_time_t(xdrs, &info->provEndTime) && xdr_int(xdrs, &info->numVmHosts) &&
              xdr_int(xdrs, &info->numHosts);
    // One count may have been read before a later field failed. Both arrays are still null here,
    // so the counts must not claim any names when the record is released.
    if (decoding && !ok) info->numVmHosts = info->numHosts = 0;
    ok = ok && xdr_var_string(xdrs, &info->reqId);
    if (ok && decoding) {
        // Both lists must fit before either is allocated.
        int64_t names = static_cast<int64_t>(info->numVmHosts) + info->numHosts;
        // The sum is taken in 64 bits: two counts of 2000000000 make 4000000000, which is refused
        // instead of wrapping. Each sign is tested separately, because -1 and 3 would add up to a
        // plausible 2. Each name needs at least its 4-byte length word, so 3 + 2 names need 20
        // bytes.
        if (info->numVmHosts < 0 || info->numHosts < 0 || names > INT32_MAX ||
            !countFits(xdrs, static_cast<int32_t>(names), 4)) {
            info->numVmHosts = info->numHosts = 0;
            ok = false;
        }
    }
    if (decoding && !ok) info->numVmHosts = info->numHosts = 0;
    ok = ok && codeTextArray(xdrs, &info->numVmHosts, &info->vmHosts);
    // If the first list failed, the second was never allocated, and its count from the wire must
    // not reach freeVxInfo.
    if (decoding && !ok) info->numHosts = 0;
    ok = ok && codeTextArray(xdrs, &info->numHosts, &info->hosts);
    if (!ok && decoding) freeVxInfo(info);
    return ok;
}

unsigned xdrsize_vxInfo(const vxInfo *info) {
    if (info == nullptr) return 0;
    // With the header's S, a reqId of four characters gives 4 + 8 = 12. Add 92, one four-character
    // vmHosts name (12) and the 4 below, and a record without hosts names comes to 120.
    unsigned size = textSize(info->reqId) + 92;
    for (int32_t i = 0; info->vmHosts != nullptr && i < info->numVmHosts; i++)
        size += textSize(info->vmHosts[i]);
    size += 4;
    for (int32_t i = 0; info->hosts != nullptr && i < info->numHosts; i++) size += textSize(info->hosts[i]);
    return size;
}

// ---- Provisioning reply ----

bool_t xdr_vxActionInfoEnt(XDR *xdrs, vxActionInfoEnt *act, VQDHeader *hdr) {
    if (nullArgs(xdrs, act, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeVxActionInfoEnt(act);
        return TRUE;
    }
    // Zero-filling makes each text null, so the release after a partial read frees just the texts
    // that arrived.
    if (xdrs->x_op == XDR_DECODE) memset(act, 0, sizeof *act);
    bool ok = xdr_int(xdrs, &act->value1) && xdr_int(xdrs, &act->value2) && xdr_int(xdrs, &act->value3) &&
              xdr_int(xdrs, &act->kind1) && xdr_VAR_stringA(xdrs, &act->text1) &&
              xdr_VAR_stringA(xdrs, &act->text2) && xdr_VAR_stringA(xdrs, &act->text3) &&
              xdr_int(xdrs, &act->kind2) && xdr_VAR_stringA(xdrs, &act->text4);
    // Cleanup is limited to decoding: while encoding, the texts belong to the caller and must
    // survive a failed send.
    if (!ok && xdrs->x_op == XDR_DECODE) freeVxActionInfoEnt(act);
    return ok;
}

unsigned xdrsize_vxProvisionItem(const vxActionInfoEnt *act) {
    if (act == nullptr) return 0;
    // A record with four null texts still gives 4 * 8 + 24 = 56, since a missing text travels as
    // an empty one and needs its room.
    return textSize(act->text1) + textSize(act->text2) + textSize(act->text3) + textSize(act->text4) + 24;
}

bool_t xdr_vxProvisionInfoEnt(XDR *xdrs, vxProvisionInfoEnt *ent, VQDHeader *hdr) {
    if (nullArgs(xdrs, ent, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeVxProvisionInfoEnt(ent);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(ent, 0, sizeof *ent);
    // The chain stops at the first failure. Both lists are still zeroed until their turn comes, so
    // the release below finds either an empty list or what its helper left there.
    bool ok = xdr_VAR_stringA(xdrs, &ent->text1) && xdr_VAR_stringA(xdrs, &ent->text2) &&
              xdr_VAR_stringA(xdrs, &ent->text3) && xdr_time_t(xdrs, &ent->time1) &&
              xdr_time_t(xdrs, &ent->time2) && xdr_int(xdrs, &ent->kind) &&
              codeTextList(xdrs, &ent->numNames, &ent->names) &&
              codeElemList<xdr_vxActionInfoEnt>(xdrs, hdr, &ent->numActions, &ent->actions, kActionBytes);
    if (!ok && xdrs->x_op == XDR_DECODE) freeVxProvisionInfoEnt(ent);
    return ok;
}

unsigned xdrsize_vxProvisionInfoEnt(const vxProvisionInfoEnt *ent) {
    if (ent == nullptr) return 0;
    unsigned size = textSize(ent->text1) + textSize(ent->text2) + textSize(ent->text3);
    size += textListSize(ent->numNames, ent->names) + 32;
    // The extra 4 per action is the length word that frames each element, which the action's own
    // bound does not include.
    for (int32_t i = 0; ent->actions != nullptr && i < ent->numActions; i++)
        size += xdrsize_vxProvisionItem(&ent->actions[i]) + 4;
    return size;
}

bool_t xdr_vxProvisionReply(XDR *xdrs, vxProvisionReply *reply, VQDHeader *hdr) {
    if (nullArgs(xdrs, reply, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeVxProvisionReply(reply);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(reply, 0, sizeof *reply);
    // The requests come first, each bringing its own names and actions. If the trailing name list
    // then fails, the requests already decoded are released with the reply.
    bool ok = codeElemList<xdr_vxProvisionInfoEnt>(xdrs, hdr, &reply->numRequests, &reply->requests,
                                                   kRequestBytes) &&
              codeTextList(xdrs, &reply->numNames, &reply->names);
    if (!ok && xdrs->x_op == XDR_DECODE) freeVxProvisionReply(reply);
    return ok;
}

unsigned xdrsize_vxProvisionReply(const vxProvisionReply *reply) {
    if (reply == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; reply->requests != nullptr && i < reply->numRequests; i++)
        size += xdrsize_vxProvisionInfoEnt(&reply->requests[i]) + 4;
    return size + 4 + textListSize(reply->numNames, reply->names);
}

// ---- Parameter data ----

bool_t xdr_vxParameterDataReply(XDR *xdrs, vxParameterDataReply *r, VQDHeader *hdr) {
    if (nullArgs(xdrs, r, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseParams(r);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(r, 0, sizeof *r);
    // Texts and numbers alternate in an order that peers rely on. No field is labelled on the
    // wire, so moving one call would shift the meaning of everything after it.
    bool ok = xdr_VAR_stringA(xdrs, &r->text1) && xdr_VAR_stringA(xdrs, &r->text2) &&
              codeInts(xdrs, r->values1, 12) && xdr_VAR_stringA(xdrs, &r->text3) &&
              xdr_int(xdrs, &r->value13) && xdr_VAR_stringA(xdrs, &r->text4) && xdr_int(xdrs, &r->value14) &&
              xdr_VAR_stringA(xdrs, &r->text5) && codeInts(xdrs, r->values15, 2) &&
              xdr_VAR_stringA(xdrs, &r->text6) && codeInts(xdrs, r->values17, 2);
    // For an older peer nothing is read, and text7 keeps the null from the zero fill.
    if (ok && gate(xdrs, hdr, VXPARAM_TEXT7_VERSION)) ok = xdr_VAR_stringA(xdrs, &r->text7);
    if (!ok && xdrs->x_op == XDR_DECODE) releaseParams(r);
    return ok;
}

unsigned xdrsize_vxParameterDataReply(const vxParameterDataReply *r) {
    if (r == nullptr) return 0;
    // The seventh text is counted whether or not the message will carry it, so the result is an
    // upper bound. With seven null texts it is 56 + 72 = 128.
    return textSize(r->text1) + textSize(r->text2) + textSize(r->text3) + textSize(r->text4) +
           textSize(r->text5) + textSize(r->text6) + textSize(r->text7) + 72;
}

// ---- Host data ----

bool_t xdr_vxHostDataEnt(XDR *xdrs, vxHostDataEnt *e, VQDHeader *hdr) {
    if (nullArgs(xdrs, e, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseHost(e);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) memset(e, 0, sizeof *e);
    bool ok = xdr_VAR_stringA(xdrs, &e->texts[0]) && xdr_VAR_stringA(xdrs, &e->texts[1]) &&
              xdr_int(xdrs, &e->value1) && xdr_int(xdrs, &e->value2) && xdr_int(xdrs, &e->kind);
    // Indices start at 0, so elements 2 to 4 are the header's texts 3 to 5, and the later loop's 5
    // to 11 are texts 6 to 12. Testing ok in the condition stops at the first failed read.
    for (int i = 2; ok && i < 5; i++) ok = xdr_VAR_stringA(xdrs, &e->texts[i]);
    ok = ok && xdr_long(xdrs, &e->long1) && xdr_int(xdrs, &e->value3) && xdr_long(xdrs, &e->long2);
    for (int i = 5; ok && i < 12; i++) ok = xdr_VAR_stringA(xdrs, &e->texts[i]);
    // Checked before the counts are written, so a count whose array is missing does not go out.
    if (ok && !decoding &&
        ((e->numJobs > 0 && e->jobIds == nullptr) || (e->numNames > 0 && e->names == nullptr)))
        ok = false;
    ok = ok && xdr_int(xdrs, &e->numJobs) && xdr_int(xdrs, &e->numNames);
    if (decoding && !ok) e->numJobs = e->numNames = 0;
    ok = ok && xdr_long(xdrs, &e->long3) && xdr_time_t(xdrs, &e->time1) && xdr_time_t(xdrs, &e->time2) &&
         xdr_time_t(xdrs, &e->time3) && xdr_int(xdrs, &e->value4);
    // Jobs and names are checked together because both follow: 10 jobs and 5 names need 80 + 20 =
    // 100 bytes. A negative job count is taken as 0 here, so the cast cannot turn it into a huge
    // number; codeJobIds checks that count again itself.
    if (decoding && ok &&
        !countFits(xdrs, e->numNames, 4, static_cast<uint64_t>(e->numJobs < 0 ? 0 : e->numJobs) * 8))
        ok = false;
    if (decoding && !ok) e->numJobs = e->numNames = 0;
    ok = ok && codeJobIds(xdrs, e);
    // The names are allocated after the job identifiers. If those failed, the name count must drop
    // to 0 before releaseHost uses it.
    if (decoding && !ok) e->numNames = 0;
    ok = ok && codeTextArray(xdrs, &e->numNames, &e->names);
    if (!ok && decoding) releaseHost(e);
    return ok;
}

unsigned xdrsize_vxHostDataEnt(const vxHostDataEnt *e) {
    if (e == nullptr) return 0;
    unsigned size = 0;
    for (const char *t : e->texts) size += textSize(t);
    // A negative count is treated as 0 before the conversion to unsigned, which would otherwise
    // give an enormous size. Three jobs add 24.
    size += 8 * static_cast<unsigned>(e->numJobs > 0 ? e->numJobs : 0) + 52;
    return size + textListSize(e->numNames, e->names) + 24;
}

bool_t xdr_vxHostDataReply(XDR *xdrs, vxHostDataReply *r, VQDHeader *hdr) {
    if (nullArgs(xdrs, r, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseHostReply(r, hdr);
        return TRUE;
    }
    bool ok = codeElemList<xdr_vxHostDataEnt>(xdrs, hdr, &r->numHosts, &r->hosts, kHostBytes);
    if (ok) {
        // The trailing integer follows the hosts, so a failure here happens with all hosts
        // decoded; the release below then frees them. Below version 26 the field still gets a
        // defined value.
        if (gate(xdrs, hdr, VXHOSTREPLY_LAST_VERSION))
            ok = xdr_int(xdrs, &r->last);
        else
            r->last = -1;
    }
    if (!ok && xdrs->x_op == XDR_DECODE) releaseHostReply(r, hdr);
    return ok;
}

unsigned xdrsize_vxHostDataReply(const vxHostDataReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; r->hosts != nullptr && i < r->numHosts; i++)
        size += xdrsize_vxHostDataEnt(&r->hosts[i]) + 4;
    return size + 4;
}

// ---- Templates ----

bool_t xdr_vxTemplateInfoEnt(XDR *xdrs, vxTemplateInfoEnt *e, VQDHeader *hdr) {
    if (nullArgs(xdrs, e, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseTemplate(e);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) memset(e, 0, sizeof *e);
    // The wire order differs from the struct's: text3 and text2 come before text1, with value1
    // between them. Keep this sequence when the struct is rearranged.
    bool ok = xdr_int(xdrs, &e->kind) && xdr_VAR_stringA(xdrs, &e->text3) &&
              xdr_VAR_stringA(xdrs, &e->text2) && xdr_int(xdrs, &e->value1) &&
              xdr_VAR_stringA(xdrs, &e->text1) && xdr_VAR_stringA(xdrs, &e->text4) &&
              xdr_VAR_stringA(xdrs, &e->text5) && xdr_VAR_stringA(xdrs, &e->text6) &&
              xdr_VAR_stringA(xdrs, &e->text7) && xdr_int(xdrs, &e->value2) &&
              codeTextList(xdrs, &e->numNames1, &e->names1);
    if (ok && gate(xdrs, hdr, VXTEMPLATE_LIST2_VERSION)) ok = codeTextList(xdrs, &e->numNames2, &e->names2);
    if (!ok && decoding) releaseTemplate(e);
    return ok;
}

unsigned xdrsize_vxTemplateInfoEnt(const vxTemplateInfoEnt *e) {
    if (e == nullptr) return 0;
    unsigned size = 0;
    for (const char *t : {e->text1, e->text2, e->text3, e->text4, e->text5, e->text6, e->text7})
        size += textSize(t);
    // Both lists are counted for any version. A template with null texts and no names gives 56 +
    // 16 + 4 = 76.
    return size + 16 + textListSize(e->numNames1, e->names1) + 4 + textListSize(e->numNames2, e->names2);
}

bool_t xdr_vxTemplateDataReply(XDR *xdrs, vxTemplateDataReply *r, VQDHeader *hdr) {
    if (nullArgs(xdrs, r, hdr)) return FALSE;
    // The reply has no fields outside its list, so this one call serves encoding, decoding and
    // freeing, and nothing else needs undoing after a failure.
    return codeElemList<xdr_vxTemplateInfoEnt>(xdrs, hdr, &r->numTemplates, &r->templates, kTemplateBytes);
}

unsigned xdrsize_vxTemplateDataReply(const vxTemplateDataReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; r->templates != nullptr && i < r->numTemplates; i++)
        size += xdrsize_vxTemplateInfoEnt(&r->templates[i]) + 4;
    return size;
}
