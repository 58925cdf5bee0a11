// Calendar and event messages; see batch/objmsg/msg_calendar.h.
#include "batch/objmsg/msg_calendar.h"

#include <cstdlib>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemArray;
using objmsg::codeTextArray;
using objmsg::gate;

namespace {

// Smallest wire form of one entry element: the length word, the fixed words
// and an empty text per text field.
constexpr uint64_t kCalendarEntBytes = 4 + 4 * 4 + 4 * 4 + 2 * 4;
// Comes to 40: length word, three empty texts, three values, two times and the job number. The
// array index is left out because versions below 8 do not send it, and counting it would refuse
// valid older replies.
constexpr uint64_t kEventEntBytes = 4 + 3 * 4 + 3 * 4 + 2 * 4 + 4;

bool_t text(XDR *xdrs, char **t) { return xdr_var_string(xdrs, t); }

// The reply form calendars and events share: the count, the first word,
// then the entries as elements.
template <auto EntCodec, typename Ent>
bool_t codeInfoReply(XDR *xdrs, VQDHeader *hdr, int32_t *count, int32_t *value1, Ent **ents,
                     uint64_t entBytes) {
    // Count and array are cleared before any read so that a failure on the first word leaves an
    // empty reply. The first word itself is not cleared.
    if (xdrs->x_op == XDR_DECODE) {
        *count = 0;
        *ents = nullptr;
    }
    // Freeing skips both words and goes straight to the array. The count is coded here, not
    // together with the entries, because value1 travels between them.
    if (xdrs->x_op != XDR_FREE && (!xdr_int(xdrs, count) || !xdr_int(xdrs, value1))) {
        // The count may have been read before value1 failed; resetting it keeps it from claiming
        // entries while the array is null.
        if (xdrs->x_op == XDR_DECODE) *count = 0;
        return FALSE;
    }
    return codeElemArray<EntCodec>(xdrs, hdr, count, ents, entBytes);
}

}  // namespace

bool_t xdr_calendarReq(XDR *xdrs, calendarReq *req, VQDHeader *hdr) {
    // The names are released through their own codec, which needs numNames still intact, so the
    // count must not be cleared beforehand.
    if (xdrs->x_op == XDR_FREE) {
        free(req->text1);
        free(req->text2);
        free(req->text3);
        req->text1 = req->text2 = req->text3 = nullptr;
        return codeTextArray(xdrs, &req->numNames, &req->names);
    }
    // The fail path frees all of these pointers, so they must be null before the first read can
    // fail.
    if (xdrs->x_op == XDR_DECODE) {
        req->text1 = req->text2 = req->text3 = nullptr;
        req->names = nullptr;
        req->numNames = 0;
    }
    // The wire order differs from the struct order: value2 follows the name count, and text2
    // precedes text1. The names come last because their codec needs the count already read. Both
    // sides rely on this order, so it cannot be rearranged.
    if (!xdr_int(xdrs, &req->value1) || !xdr_int(xdrs, &req->numNames) || !xdr_int(xdrs, &req->value2) ||
        !text(xdrs, &req->text2) || !text(xdrs, &req->text1) || !text(xdrs, &req->text3) ||
        !codeTextArray(xdrs, &req->numNames, &req->names))
        goto fail;
    // When the gate is closed, value3 and value4 are neither read nor cleared, so a decoding
    // caller that needs defaults must set them beforehand.
    if (gate(xdrs, hdr, CALENDAR_REQ_TAIL_VERSION) &&
        (!xdr_int(xdrs, &req->value3) || !xdr_int(xdrs, &req->value4)))
        goto fail;
    return TRUE;
fail:
    // Runs this same codec in free mode, so the free branch above must cope with a record that is
    // only partly filled. A failed encode leaves the caller's record alone.
    if (xdrs->x_op == XDR_DECODE) xdr_vqdfree(xdrElemCodecOf<xdr_calendarReq>, req, hdr);
    return FALSE;
}

bool_t xdr_calendarInfoEnt(XDR *xdrs, calendarInfoEnt *ent, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&ent->text1, &ent->text2, &ent->text3, &ent->text4}) objmsg::freeText(t);
        return TRUE;
    }
    // Only the texts are cleared. If a later field fails, the texts already read stay attached to
    // the entry, and whoever owns the entry has to free them.
    if (xdrs->x_op == XDR_DECODE) ent->text1 = ent->text2 = ent->text3 = ent->text4 = nullptr;
    // text4 travels before text3. The chain stops at the first failure, so the fields after it are
    // not touched.
    return text(xdrs, &ent->text1) && text(xdrs, &ent->text2) && text(xdrs, &ent->text4) &&
           text(xdrs, &ent->text3) && xdr_int(xdrs, &ent->value1) && xdr_int(xdrs, &ent->value2) &&
           xdr_int(xdrs, &ent->value3) && xdr_int(xdrs, &ent->value4) && xdr_time_t(xdrs, &ent->time1) &&
           xdr_time_t(xdrs, &ent->time2);
}

bool_t xdr_calendarInfoReply(XDR *xdrs, calendarInfoReply *reply, VQDHeader *hdr) {
    return codeInfoReply<xdr_calendarInfoEnt>(xdrs, hdr, &reply->numCalendars, &reply->value1,
                                              &reply->calendars, kCalendarEntBytes);
}

bool_t xdr_calendarOccsReply(XDR *xdrs, calendarOccsReply *reply, VQDHeader *) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            free(reply->occs);
            reply->occs = nullptr;
            reply->numOccs = 0;
            return TRUE;
        case XDR_ENCODE:
            if (!xdr_int(xdrs, &reply->numOccs)) return FALSE;
            // A positive count without an array is refused here, after the count has already gone
            // into the stream, so the caller must discard the output on FALSE.
            if (reply->numOccs > 0 && reply->occs == nullptr) return FALSE;
            return objmsg::codeInts(xdrs, reply->occs, reply->numOccs);
        case XDR_DECODE: {
            reply->numOccs = 0;
            reply->occs = nullptr;
            // The count is read into a local, and the reply stays at zero and null until the whole
            // array has arrived. Each failure below can then return without repairing the reply.
            int32_t n = 0;
            // Every number takes 4 bytes, so a count of 1000 needs 4000 bytes still in the
            // message. The test comes before the allocation so that a bad count cannot request a
            // huge array.
            if (!xdr_int(xdrs, &n) || !objmsg::countFits(xdrs, n, 4)) return FALSE;
            // An empty list is a success with a null array, so readers must go by numOccs and not
            // by the pointer.
            if (n == 0) return TRUE;
            int32_t *occs = objmsg::callocArray<int32_t>(n);
            if (occs == nullptr) return FALSE;
            if (!objmsg::codeInts(xdrs, occs, n)) {
                free(occs);
                return FALSE;
            }
            reply->numOccs = n;
            reply->occs = occs;
            return TRUE;
        }
    }
    // Reached only when the operation is none of the three handled above.
    return FALSE;
}

bool_t xdr_calendarOpReply(XDR *xdrs, calendarOpReply *reply, VQDHeader *) {
    // With the pointer cleared, a read that fails early cannot leave an old address in the reply.
    if (xdrs->x_op == XDR_DECODE) reply->message = nullptr;
    return text(xdrs, &reply->message);
}

bool_t xdr_eventReq(XDR *xdrs, eventReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        objmsg::freeText(&req->text);
        return codeTextArray(xdrs, &req->numNames, &req->names);
    }
    // Zeroing the whole record lets the failure path below free it at whatever field decoding
    // stopped.
    if (xdrs->x_op == XDR_DECODE) *req = eventReq{};
    if (xdr_int(xdrs, &req->value1) && xdr_int(xdrs, &req->numNames) && text(xdrs, &req->text) &&
        codeTextArray(xdrs, &req->numNames, &req->names))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) xdr_vqdfree(xdrElemCodecOf<xdr_eventReq>, req, hdr);
    return FALSE;
}

bool_t xdr_eventInfoEnt(XDR *xdrs, eventInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&ent->text1, &ent->text2, &ent->text3}) objmsg::freeText(t);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) ent->text1 = ent->text2 = ent->text3 = nullptr;
    int num = 0;
    int idx = 0;
    // On encode these are the two words to send. On decode the split result is meaningless and is
    // replaced by the reads below.
    jobId64To32(ent->jobId, &num, &idx);
    if (!text(xdrs, &ent->text1) || !text(xdrs, &ent->text2) || !text(xdrs, &ent->text3) ||
        !xdr_int(xdrs, &ent->value1) || !xdr_int(xdrs, &ent->value2) || !xdr_int(xdrs, &ent->value3) ||
        !xdr_time_t(xdrs, &ent->time1) || !xdr_time_t(xdrs, &ent->time2) || !xdr_int(xdrs, &num))
        return FALSE;
    if (gate(xdrs, hdr, EVENT_ENT_INDEX_VERSION)) {
        if (!xdr_int(xdrs, &idx)) return FALSE;
    } else {
        // Without this, a decode from an older sender would join the new job number with an index
        // split from the entry's previous content.
        idx = 0;
    }
    // The id can be joined only once both halves are known. Encoding skips this, so the caller's
    // id is never rewritten.
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&ent->jobId, num, idx);
    return TRUE;
}

bool_t xdr_eventInfoReply(XDR *xdrs, eventInfoReply *reply, VQDHeader *hdr) {
    return codeInfoReply<xdr_eventInfoEnt>(xdrs, hdr, &reply->numEvents, &reply->value1, &reply->events,
                                           kEventEntBytes);
}
