// Reservation finish record body; see batch/events/rsv_finish.h.
#include "batch/events/rsv_finish.h"

#include <cstdlib>
#include <cstring>

#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"

namespace {

// Reads, writes, copies and releases the body of an advance reservation finish record. Reading
// moves one cursor through the fixed fields and then the host entries, whose number is the last
// fixed field; writing emits the same order, so the two must change together. The body starts
// zero-filled, so the release that serves a full body also serves a half-read one. The record copy
// relies on this too: it starts from zeroed memory and hands a partial copy to the record release.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

int entries(EventCursor_ *c, rsvFinishLog *b) {
    if (b->numReses <= 0) return 0;
    // Never more entries than the rest of the line can hold (two characters
    // each): an entry beyond that cannot be read either, and fails as a
    // missing one.
    const int64_t room = (c->end - c->pos) / 2 + 1;
    // With 9 characters left, room is 9 / 2 + 1 = 5, so a count of 1000000 makes 5 entries instead
    // of a huge array, while a count of 3 makes 3.
    const int32_t made = b->numReses < room ? b->numReses : static_cast<int32_t>(room);
    b->alloc = static_cast<rsvRes *>(calloc(static_cast<size_t>(made), sizeof(rsvRes)));
    if (b->alloc == nullptr) {
        b->numReses = 0;
        return kNoMem;
    }
    int rc = 0;
    for (int32_t i = 0; rc == 0 && i < b->numReses; i++) {
        if (i >= made) {
            // No room is left for the name: reported as reading it reports.
            rc = eventReadField_(c, &eventScratch_(), "resName");
            // A field that does read here must still fail the record, because there is no entry to
            // hold it.
            if (rc == 0) rc = kBad;
            break;
        }
        rc = eventReadDup_(c, &b->alloc[i].resName, "resName");
        if (rc != 0) break;
        int32_t *f[] = {&b->alloc[i].count};
        char tail[48];
        snprintf(tail, sizeof tail, ": alloc[%d].count", i);
        if (!eventReadNums_(c, f, 1, tail)) rc = kBad;
    }
    // Cuts the count to the entries made, so the release stays inside the array; entries not
    // reached are zero, and freeing their null names is harmless.
    if (rc != 0) b->numReses = made;
    return rc;
}

}  // namespace

int readRsvFinishCtx_(const char *text, const char *end, rsvFinishLog *b, eventParseCtx *ctx) {
    if (text == nullptr || b == nullptr) return kWriteFail;
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // The reader stores through int32_t pointers, so the time passes through a local before it is
    // assigned to the time_t field.
    int32_t reqTime = 0;
    int32_t *g1[] = {&reqTime, &b->options, &b->uid};
    if (!eventReadInts_(&c, g1, 3, "First 3 fields: rsvReqTime options uid")) return kBad;
    b->rsvReqTime = reqTime;
    EVENT_STEP(eventReadDup_(&c, &b->rsvId, "rsvId"));
    EVENT_STEP(eventReadDup_(&c, &b->name, "name"));
    EVENT_STEP(eventReadDup_(&c, &b->timeWindow, "timeWindow"));
    EVENT_STEP(eventReadDup_(&c, &b->creator, "creator"));
    int32_t duration = 0;
    int32_t *g2[] = {&duration, &b->numReses};
    if (!eventReadInts_(&c, g2, 2, "duration numReses")) return kBad;
    b->duration = duration;
    return entries(&c, b);
}

int readRsvFinish(const char *text, rsvFinishLog *body) {
    if (text == nullptr || body == nullptr) return kWriteFail;
    return eventReadWithModuleCtx_(text, body, readRsvFinishCtx_);
}

int writeRsvFinish(FILE *fp, const rsvFinishLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    // Refused before the first write, so a count without its array leaves no partial line in the
    // file.
    if (b->numReses > 0 && b->alloc == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", static_cast<int>(b->rsvReqTime), b->options, b->uid);
    w.q(b->rsvId);
    w.q(b->name);
    w.q(b->timeWindow);
    w.q(b->creator);
    w.fmt(" %d %d", static_cast<int>(b->duration), b->numReses);
    for (int32_t i = 0; i < b->numReses; i++) {
        w.q(b->alloc[i].resName);
        w.fmt(" %d", b->alloc[i].count);
    }
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void freeRsvFinishLog(rsvFinishLog *b) {
    if (b == nullptr) return;
    // numReses keeps its value after a release, so on a second call it is the null alloc that
    // skips the loop.
    if (b->numReses > 0 && b->alloc != nullptr)
        for (int32_t i = 0; i < b->numReses; i++) free(b->alloc[i].resName);
    free(b->alloc);
    b->alloc = nullptr;
    for (char **s : {&b->rsvId, &b->name, &b->timeWindow, &b->creator}) {
        free(*s);
        *s = nullptr;
    }
}

namespace {

// Null becomes an empty text, so a null result can only mean that memory ran out.
char *copyText(const char *s) { return strdup(s != nullptr ? s : ""); }

}  // namespace

eventRec *vqb_dupRsvEventRec(const eventRec *rec) {
    // Only this type's body is known here: any other is refused, never read
    // as this one.
    if (rec == nullptr || rec->type != EVENT_ADRSV_FINISH) return nullptr;
    auto *to = static_cast<eventRec *>(calloc(1, sizeof(eventRec)));
    if (to == nullptr) return nullptr;
    memcpy(to->version, rec->version, sizeof to->version);
    // Must be set before anything below can fail: vqb_freeRsvEventRec ignores a record of another
    // type, and a partial copy would then leak.
    to->type = rec->type;
    to->eventTime = rec->eventTime;
    const rsvFinishLog &s = rec->eventLog.rsvFinishLog;
    rsvFinishLog &d = to->eventLog.rsvFinishLog;
    d.rsvReqTime = s.rsvReqTime;
    d.options = s.options;
    d.uid = s.uid;
    d.duration = s.duration;
    d.numReses = s.numReses;
    bool ok = true;
    if (s.numReses > 0) {
        d.alloc = static_cast<rsvRes *>(calloc(static_cast<size_t>(s.numReses), sizeof(rsvRes)));
        if (d.alloc == nullptr) d.numReses = 0;
        ok = d.alloc != nullptr;
        for (int32_t i = 0; ok && i < s.numReses; i++) {
            // A source with a count of 2 but no array gives two entries with count 0 and empty
            // names.
            d.alloc[i].count = s.alloc != nullptr ? s.alloc[i].count : 0;
            ok = (d.alloc[i].resName = copyText(s.alloc != nullptr ? s.alloc[i].resName : nullptr)) != nullptr;
        }
    }
    ok = ok && (d.rsvId = copyText(s.rsvId)) != nullptr;
    ok = ok && (d.name = copyText(s.name)) != nullptr;
    ok = ok && (d.timeWindow = copyText(s.timeWindow)) != nullptr;
    ok = ok && (d.creator = copyText(s.creator)) != nullptr;
    if (!ok) {
        vqb_freeRsvEventRec(to);
        return nullptr;
    }
    return to;
}

void vqb_freeRsvEventRec(eventRec *rec) {
    if (rec == nullptr || rec->type != EVENT_ADRSV_FINISH) return;
    freeRsvFinishLog(&rec->eventLog.rsvFinishLog);
    free(rec);
}
