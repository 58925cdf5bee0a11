// Event record lines; see batch/events/event_record.h.
#include "batch/events/event_record.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>


#include "base/runtime/byte_scan.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_release.h"
#include "batch/events/event_types.h"

float version;
char vqbEventErrMsg[EVENT_ERRMSG_LEN];

namespace {

float versionOf(const char *text, size_t len, eventParseCtx *ctx);

int readProvisionStartBody(const char *p, const char *e, jobProvisionStartLog *b, eventParseCtx *x) {
    return readJobProvisionStartCtx_(p, e, b, x, nullptr);
}

// What this module knows of a record code: the reader of its body (null
// for a code it reads no body of: the body stays zeroed), the bytes of the
// body that reader may write (its member of the union), and whether the
// reader keeps nothing when it only judges a body (such a record has
// nothing to release).
struct BodyRow {
    int (*read)(const char *pos, const char *end, eventRec *rec, eventParseCtx *ctx);
    size_t bytes;
    bool judgedKeepsNothing;
};

template <auto Member>
constexpr size_t kMemberBytes = sizeof(std::declval<eventLog &>().*Member);

// A row whose reader takes the text, its end, its body and the context.
template <auto Read, auto Member>
constexpr BodyRow onText(bool judgedKeepsNothing = false) {
    return {[](const char *p, const char *e, eventRec *r, eventParseCtx *x) {
                return Read(p, e, &(r->eventLog.*Member), x);
            },
            kMemberBytes<Member>, judgedKeepsNothing};
}

// The same for a reader that also takes the record's TIME.
template <auto Read, auto Member>
constexpr BodyRow onTimedText(bool judgedKeepsNothing = false) {
    return {[](const char *p, const char *e, eventRec *r, eventParseCtx *x) {
                return Read(p, e, &(r->eventLog.*Member), r->eventTime, x);
            },
            kMemberBytes<Member>, judgedKeepsNothing};
}

constexpr bool kKeepsNothing = true;

struct TypeRow {
    int type;
    BodyRow body;
};

// One row per record code this module reads the body of.
constexpr TypeRow kBodyRows[] = {
    {EVENT_QUEUE_CTRL, onText<readQueueCtrlCtx_, &eventLog::queueCtrlLog>()},
    {EVENT_HOST_CTRL, onText<readHostCtrlCtx_, &eventLog::hostCtrlLog>()},
    {EVENT_HGHOST_CTRL, onText<readHgHostCtrlCtx_, &eventLog::hgHostCtrlLog>()},
    {EVENT_HBD_DIE, onText<readHbdDieCtx_, &eventLog::hbdDieLog>()},
    {EVENT_HBD_START, onText<readHbdStartCtx_, &eventLog::hbdStartLog>()},
    {EVENT_LOG_SWITCH, onText<readLogSwitchCtx_, &eventLog::logSwitchLog>()},
    {EVENT_JOB_NEW, onText<readJobNewCtx_, &eventLog::jobNewLog>(kKeepsNothing)},
    {EVENT_JOB_MODIFY, onText<readJobNewCtx_, &eventLog::jobNewLog>(kKeepsNothing)},
    {EVENT_JOB_START, onText<readJobStartCtx_, &eventLog::jobStartLog>(kKeepsNothing)},
    {EVENT_PRE_EXEC_START, onText<readJobStartCtx_, &eventLog::jobStartLog>(kKeepsNothing)},
    {EVENT_JOB_ROUTE, onText<readJobStartCtx_, &eventLog::jobStartLog>(kKeepsNothing)},
    {EVENT_JOB_FINISH, onTimedText<readJobFinishCtx_, &eventLog::jobFinishLog>(kKeepsNothing)},
    {EVENT_JOB_ACCEPT, onText<readJobAcceptCtx_, &eventLog::jobAcceptLog>()},
    {EVENT_JOB_EXT_MSG, onText<readJobExternalMsgCtx_, &eventLog::jobExternalMsgLog>()},
    {EVENT_JOB_ATTA_DATA, onText<readJobAttaDataCtx_, &eventLog::jobExternalMsgLog>()},
    {EVENT_JOB_ATTR_SET, onText<readJobAttrSetCtx_, &eventLog::jobAttrSetLog>()},
    {EVENT_TASK_FINISH, onTimedText<readTaskFinishCtx_, &eventLog::taskFinishLog>()},
    {EVENT_JOB_RESIZE_NOTIFY_START, onText<readJobResizeNotifyStartCtx_, &eventLog::jobResizeNotifyStartLog>()},
    {EVENT_JOB_RESIZE_NOTIFY_ACCEPT, onText<readJobResizeNotifyAcceptCtx_, &eventLog::jobResizeNotifyAcceptLog>()},
    {EVENT_JOB_RESIZE_NOTIFY_DONE, onText<readJobResizeNotifyDoneCtx_, &eventLog::jobResizeNotifyDoneLog>()},
    {EVENT_JOB_RESIZE_RELEASE, onText<readJobResizeReleaseCtx_, &eventLog::jobResizeReleaseLog>()},
    {EVENT_JOB_RESIZE_CANCEL, onText<readJobResizeCancelCtx_, &eventLog::jobResizeCancelLog>()},
    {EVENT_JOB_RESIZE, onText<readJobResizeCtx_, &eventLog::jobResizeLog>()},
    {EVENT_JOB_CHUNK, onText<readJobChunkCtx_, &eventLog::jobChunkLog>()},
    {EVENT_CPUPROFILE_STATUS, onText<readCpuProfileStatusCtx_, &eventLog::cpuProfileStatusLog>()},
    {EVENT_ADRSV_FINISH, onText<readRsvFinishCtx_, &eventLog::rsvFinishLog>()},
    {EVENT_JOB_OCCUPY_REQ, onText<readJobOccupyReqCtx_, &eventLog::jobOccupyReqLog>()},
    {EVENT_JOB_VACATED, onText<readJobVacatedCtx_, &eventLog::jobVacatedLog>()},
    {EVENT_JOB_STATUS, onText<readJobStatusCtx_, &eventLog::jobStatusLog>(kKeepsNothing)},
    {EVENT_JOB_SWITCH, onText<readJobSwitchCtx_, &eventLog::jobSwitchLog>()},
    {EVENT_JOB_MOVE, onText<readJobMoveCtx_, &eventLog::jobMoveLog>()},
    {EVENT_UNFULFILL, onText<readUnfulfillCtx_, &eventLog::unfulfillLog>()},
    {EVENT_LOAD_INDEX, onText<readLoadIndexCtx_, &eventLog::loadIndexLog>()},
    {EVENT_CHKPNT, onText<readChkpntCtx_, &eventLog::chkpntLog>()},
    {EVENT_MIG, onText<readmigCtx_, &eventLog::migLog>()},
    {EVENT_CAL_NEW, onText<readCalNewCtx_, &eventLog::calNewLog>()},
    {EVENT_CAL_MODIFY, onText<readCalNewCtx_, &eventLog::calNewLog>()},
    {EVENT_CAL_DELETE, onText<readCalNewCtx_, &eventLog::calNewLog>()},
    {EVENT_CAL_UNDELETE, onText<readCalNewCtx_, &eventLog::calNewLog>()},
    {EVENT_JOB_EXECUTE, onText<readJobExecuteCtx_, &eventLog::jobExecuteLog>()},
    {EVENT_JOB_REQUEUE, onText<readJobRequeueCtx_, &eventLog::jobRequeueLog>()},
    {EVENT_JOB_SIGACT, onText<readJobSigactCtx_, &eventLog::jobSigactLog>()},
    {EVENT_NBD_JOB_STATUS, onText<readNbdJobStatusCtx_, &eventLog::nbdJobStatusLog>()},
    {EVENT_JOB_START_ACCEPT, onText<readJobStartAcceptCtx_, &eventLog::jobStartAcceptLog>()},
    {EVENT_JOB_CLEAN, onText<readJobCleanCtx_, &eventLog::jobCleanLog>()},
    {EVENT_JOB_EXCEPTION, onText<readJobExceptionCtx_, &eventLog::jobExceptionLog>()},
    {EVENT_GRP_ADD, onText<readGrpAddCtx_, &eventLog::grpAddLog>()},
    {EVENT_GRP_MOD, onText<readGrpAddCtx_, &eventLog::grpAddLog>()},
    {EVENT_GRP_CTRL, onText<readGrpCtrlCtx_, &eventLog::grpCtrlLog>()},
    {EVENT_JOB_MODIFY2, onText<readJobModify2Ctx_, &eventLog::jobModify2Log>()},
    {EVENT_GRP_STATUS, onText<readGrpStatusCtx_, &eventLog::grpStatusLog>()},
    {EVENT_NBD_UNREPORTED_STATUS, onText<readNbdUnreportedStatusCtx_, &eventLog::nbdUnreportedStatusLog>()},
    {EVENT_JOB_SWITCH2, onText<readJobSwitch2Ctx_, &eventLog::jobSwitch2Log>()},
    {EVENT_JOB_FORWARD, onText<readJobForwardCtx_, &eventLog::jobForwardLog>()},
    {EVENT_JOB_ACCEPTACK, onText<readJobAcceptAckCtx_, &eventLog::jobAcceptAckLog>()},
    {EVENT_JOB_STAT_ACK, onText<readJobStatAckCtx_, &eventLog::jobStatAckLog>()},
    {EVENT_JOB_SIGNAL, onText<readJobSignalCtx_, &eventLog::jobSignalLog>()},
    {EVENT_JOB_MSG, onText<readJobMsgCtx_, &eventLog::jobMsgLog>()},
    {EVENT_JOB_MSG_ACK, onText<readJobMsgCtx_, &eventLog::jobMsgLog>()},
    {EVENT_JOB_FORCE, onText<readJobForceCtx_, &eventLog::jobForceLog>()},
    {EVENT_JOB_PROVISION_START, onText<readProvisionStartBody, &eventLog::jobProvisionStartLog>()},
    {EVENT_JOB_PROVISION_END, onText<readJobProvisionEndCtx_, &eventLog::jobProvisionEndLog>()},
    {EVENT_JOB_FANOUT_INFO, onText<readJobFanoutInfoCtx_, &eventLog::fanoutInfoEntry>()},
};

// The rows by record code; an empty row for a code without one.
constexpr auto kBodyByType = [] {
    std::array<BodyRow, EVENT_TYPE_MAX + 1> byType{};
    for (const TypeRow &r : kBodyRows) byType[static_cast<size_t>(r.type)] = r.body;
    return byType;
}();

const BodyRow &bodyRowOf(int type) {
    static constexpr BodyRow kNone{};
    return type >= 0 && type <= EVENT_TYPE_MAX ? kBodyByType[static_cast<size_t>(type)] : kNone;
}

// The body dispatch; types without a reader keep a zeroed body.
int readBody(const char *pos, const char *end, eventRec *rec, eventParseCtx *ctx) {
    const BodyRow &row = bodyRowOf(rec->type);
    return row.read != nullptr ? row.read(pos, end, rec, ctx) : 0;
}

// A head text: NAME or VERSION, of at most `max` characters, into `dest`
// (max + 1 bytes) with its length in *len.
bool readHeadText(EventCursor_ *c, char *dest, size_t max, bool strictRest, size_t *len) {
    if (c->pos >= c->end) return false;
    if (*c->pos == '"') {
        // Mostly a short text that starts at the cursor: copied while its
        // closing quote is looked for.
        const char *p = c->pos + 1;
        const size_t room = static_cast<size_t>(c->end - p);
        const size_t most = room < max ? room : max;
        size_t n = 0;
        while (n < most && p[n] != '"') {
            dest[n] = p[n];
            n++;
        }
        if (n < room && p[n] == '"' && (n + 1 == room || p[n + 1] != '"')) {
            const size_t consumed = n + 2;
            if (strictRest && consumed == static_cast<size_t>(c->end - c->pos)) return false;
            dest[n] = '\0';
            *len = n;
            c->advance(consumed + 1);
            return true;
        }
        // A doubled quote, or no closing quote among the first max + 1
        // bytes: read as below.
    }
    const char *q = *c->pos == '"' ? c->pos : eventQuoteIn_(c->pos, c->end);
    if (q == nullptr) return false;
    size_t n = 0;
    const char *p = q + 1;
    for (;;) {
        const char *close = eventQuoteIn_(p, c->end);
        const size_t run = static_cast<size_t>((close != nullptr ? close : c->end) - p);
        // A text that is not closed, or too long, is no head text.
        if (close == nullptr || run > max - n) return false;
        memcpy(dest + n, p, run);
        n += run;
        if (close + 1 < c->end && close[1] == '"') {  // a doubled quote
            if (n == max) return false;
            dest[n++] = '"';
            p = close + 2;
            continue;
        }
        p = close;
        break;
    }
    size_t consumed = static_cast<size_t>(p - c->pos) + 1;
    if (strictRest && consumed == static_cast<size_t>(c->end - c->pos)) return false;
    dest[n] = '\0';
    *len = n;
    c->advance(consumed + 1);
    return true;
}

// The NAME of the head as it stands in the line when it holds no doubled
// quote (else unquoted into `scratch`, EVENT_NAME_MAX + 1 bytes): the same
// checks and cursor move as readHeadText.
bool readHeadName(EventCursor_ *c, char *scratch, bool strictRest, const char **name, size_t *len) {
    if (c->pos >= c->end) return false;
    const char *q = *c->pos == '"' ? c->pos : eventQuoteIn_(c->pos, c->end);
    if (q == nullptr) return false;
    const char *close = eventQuoteIn_(q + 1, c->end);
    if (close == nullptr) return false;
    if (close + 1 < c->end && close[1] == '"') {
        *name = scratch;
        return readHeadText(c, scratch, EVENT_NAME_MAX, strictRest, len);
    }
    const size_t run = static_cast<size_t>(close - (q + 1));
    if (run > EVENT_NAME_MAX) return false;
    size_t consumed = static_cast<size_t>(close - c->pos) + 1;
    if (strictRest && consumed == static_cast<size_t>(c->end - c->pos)) return false;
    *name = q + 1;
    *len = run;
    c->advance(consumed + 1);
    return true;
}

// The head kept in the context that `line` (`len` characters) begins with
// and goes on past, or null.
[[gnu::always_inline]] inline const eventParseCtx::Head *knownHead(const eventParseCtx *ctx, const char *line,
                                                                   size_t len) {
    if (len <= 8) return nullptr;
    uint64_t first;
    memcpy(&first, line, sizeof first);
    constexpr int kHeads = sizeof ctx->heads / sizeof ctx->heads[0];
    for (int i = 0; i < kHeads; i++) {
        if (ctx->headLead[i] != first) continue;
        const eventParseCtx::Head &h = ctx->heads[i];
        if (h.len == 0 || h.len >= len) continue;
        // The rest eight characters at a time, the last eight overlapping.
        uint64_t diff = 0, w, v;
        size_t k = 8;
        for (; k + 8 <= h.len; k += 8) {
            memcpy(&w, h.text + k, sizeof w);
            memcpy(&v, line + k, sizeof v);
            diff |= w ^ v;
        }
        if (k < h.len) {
            memcpy(&w, h.text + h.len - 8, sizeof w);
            memcpy(&v, line + h.len - 8, sizeof v);
            diff |= w ^ v;
        }
        if (diff == 0) return &h;
    }
    return nullptr;
}

// Keeps the head of `line`, [line, line + len): its NAME (in the line) and
// VERSION, read as told.
void keepHead(eventParseCtx *ctx, const char *line, size_t len, const char *name, size_t nameLen,
              const char *versionText, size_t versionLen, int32_t type) {
    eventParseCtx::Head &h = ctx->heads[ctx->nextHead];
    if (len < 8 || len > sizeof h.text || name < line || name + nameLen > line + len) return;
    memcpy(&ctx->headLead[ctx->nextHead], line, sizeof ctx->headLead[0]);
    ctx->nextHead = (ctx->nextHead + 1) % static_cast<int>(sizeof ctx->heads / sizeof ctx->heads[0]);
    memcpy(h.text, line, len);
    h.len = static_cast<uint8_t>(len);
    h.nameAt = static_cast<uint8_t>(name - line);
    h.nameLen = static_cast<uint8_t>(nameLen);
    h.versionLen = static_cast<uint8_t>(versionLen);
    memset(h.named, 0, sizeof h.named);
    memcpy(h.named, name, nameLen);
    h.named[nameLen] = ' ';
    memset(h.versionText, 0, sizeof h.versionText);
    memcpy(h.versionText, versionText, versionLen + 1);
    h.version = ctx->version;
    h.type = type;
}

// The number of a VERSION text; lines of one file mostly share a few
// VERSION texts, so the last conversions are kept.
float versionOf(const char *text, size_t len, eventParseCtx *ctx) {
    constexpr int kSlots = sizeof ctx->lastVersion / sizeof ctx->lastVersion[0];
    for (int i = 0; i < kSlots; i++) {
        const char *known = ctx->lastVersionText[i];
        size_t k = 0;
        while (k < len && known[k] == text[k]) k++;
        if (k == len && known[k] == '\0') return ctx->lastVersion[i];
    }
    int slot = ctx->nextVersionSlot;
    ctx->nextVersionSlot = (slot + 1) % kSlots;
    size_t n = strnlen(text, EVENT_VERSION_MAX);
    memcpy(ctx->lastVersionText[slot], text, n);
    ctx->lastVersionText[slot][n] = '\0';
    return ctx->lastVersion[slot] = verStr2Float(text);
}

// The TIME at p as eventScanTime_ reads it, mostly ten digits whose first
// eight are those of the TIME read before: their value is kept in the
// context.
[[gnu::always_inline]] inline size_t headTime(eventParseCtx *ctx, const char *p, const char *end,
                                              int32_t *out) {
    const auto digit = [](char ch) { return static_cast<unsigned char>(ch - '0') < 10; };
    const ptrdiff_t room = end - p;
    uint64_t lead = 0;
    if (room >= 10) {
        memcpy(&lead, p, sizeof lead);
        // A lead is kept only when its first digit is not 0: a value of 0
        // is a context that has none yet.
        const unsigned d8 = static_cast<unsigned char>(p[8] - '0'),
                       d9 = static_cast<unsigned char>(p[9] - '0');
        if (lead == ctx->timeLead && ctx->timeLeadValue != 0 && ((d8 < 10) & (d9 < 10)) &&
            (room == 10 || !digit(p[10]))) {
            const long long v = ctx->timeLeadValue * 100LL + d8 * 10 + d9;
            *out = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
            return 10;
        }
    }
    const bool ten = room >= 10 && digit(p[8]) && digit(p[9]) && (room == 10 || !digit(p[10]));
    const size_t took = eventScanTime_(p, end, out);
    if (!ten || took != 10 || p[0] == '0') return took;
    int32_t value = 0;
    for (int i = 0; i < 8; i++) {
        if (!digit(p[i])) return took;
        value = value * 10 + (p[i] - '0');
    }
    ctx->timeLead = lead;
    ctx->timeLeadValue = value;
    return took;
}

// The head's description "NAME TIME" (as "%s %d"), written for every record
// read with its body.
void headText(char (&out)[EVENT_ERRMSG_LEN], const char *name, size_t nameLen, int32_t when) {
    size_t n = nameLen;  // at most EVENT_NAME_MAX
    memcpy(out, name, n);
    out[n++] = ' ';
    *std::to_chars(out + n, out + sizeof out - 1, when).ptr = '\0';
}

// The same with the TIME as the line writes it, [time, time + took) as
// eventScanInt_ took it, when that is how "%d" writes the value: digits
// without a leading zero, a '-' before any but 0, no value cut to 32 bits.
void headTextAt(char (&out)[EVENT_ERRMSG_LEN], const char *name, size_t nameLen, int32_t when,
                const char *time, size_t took) {
    const char *end = time + took;
    while (time < end && eventIsSpace_(static_cast<unsigned char>(*time))) time++;
    const char *digits = time < end && *time == '-' ? time + 1 : time;
    const bool asWritten = digits < end && end - digits <= 10 && *time != '+' &&
                           (*digits != '0' || (end - digits == 1 && digits == time)) && when != INT32_MAX &&
                           when != INT32_MIN;
    if (!asWritten) {
        headText(out, name, nameLen, when);
        return;
    }
    const size_t timeLen = static_cast<size_t>(end - time);
    memcpy(out, name, nameLen);
    out[nameLen] = ' ';
    memcpy(out + nameLen + 1, time, timeLen);
    out[nameLen + 1 + timeLen] = '\0';
}

}  // namespace

float verStr2Float(const char *text) {
    if (text == nullptr || text[0] == '\0') return 0.0f;
    return static_cast<float>(atof(text));
}

void eventBlankCopy_(char *to, const char *from, size_t n) {
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16) byteScan::blankCopy16(to + i, from + i);
        // The last bytes with the 16 that end the run, written again alike.
        if (i < n) byteScan::blankCopy16(to + n - 16, from + n - 16);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(from[i]);
        to[i] = eventIsSpace_(c) ? ' ' : static_cast<char>(c);
    }
}

namespace {
// Bit i set when byte i of the sixteen at `at` is white space other than
// the blank (or, with kNul, a NUL).
template <bool kNul>
inline uint32_t spaceBits16(const char *at) {
    uint32_t stop = byteScan::controlSpaces16(at);
    if constexpr (kNul) stop |= byteScan::equal16(at, '\0');
    return stop;
}
}  // namespace

namespace {

// eventPlainLine_, and with kNul eventPlainTextLine_.
template <bool kNul>
size_t plainLine(const char *at, size_t avail) {
    // The first white space, found 32 bytes at a time, then sixteen, the
    // last sixteen overlapping the ones before (their bytes already looked
    // at are masked off); the line reads the same when it is the newline.
    if (avail >= 16) {
        size_t i = 0;
        unsigned spaces = 0;
        for (; i + 32 <= avail; i += 32)
            if ((spaces = spaceBits16<kNul>(at + i) | spaceBits16<kNul>(at + i + 16) << 16) != 0) break;
        if (spaces == 0) {
            for (; i + 16 <= avail; i += 16)
                if ((spaces = spaceBits16<kNul>(at + i)) != 0) break;
            if (spaces == 0) {
                if (i == avail) return SIZE_MAX;
                spaces = spaceBits16<kNul>(at + avail - 16) >> (i - (avail - 16));
                if (spaces == 0) return SIZE_MAX;
            }
        }
        const size_t k = i + static_cast<size_t>(__builtin_ctz(spaces));
        return at[k] == '\n' ? k : SIZE_MAX;
    }
    for (size_t i = 0; i < avail; i++) {
        const unsigned char c = static_cast<unsigned char>(at[i]);
        if (c == '\n') return i;
        if (eventIsSpace_(c) || (kNul && c == '\0')) return SIZE_MAX;
    }
    return SIZE_MAX;
}

}  // namespace

size_t eventPlainLine_(const char *at, size_t avail) { return plainLine<false>(at, avail); }

size_t eventPlainTextLine_(const char *at, size_t avail) { return plainLine<true>(at, avail); }

size_t normalizeEventLine_(char *line, size_t len) {
    if (len >= 16) {
        size_t i = 0;
        for (; i + 16 <= len; i += 16)
            if (byteScan::controlSpaces16(line + i) != 0) byteScan::blankCopy16(line + i, line + i);
        // The last bytes with the 16 that end the line (blanks stay blanks).
        if (i < len) byteScan::blankCopy16(line + len - 16, line + len - 16);
    } else {
        for (size_t i = 0; i < len; i++)
            if (eventIsSpace_(static_cast<unsigned char>(line[i]))) line[i] = ' ';
    }
    while (len > 0 && line[len - 1] == ' ') len--;
    line[len] = '\0';
    return len;
}

int eventHasBodyReader_(int type) { return bodyRowOf(type).read != nullptr; }

int eventJudgedKeepsNothing_(int type) { return bodyRowOf(type).judgedKeepsNothing; }

namespace {

int parseLine(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx, int withBody, bool zeroBody);

}  // namespace

int parseEventLineN_(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx, int withBody) {
    return parseLine(line, len, rec, ctx, withBody, withBody != 0);
}

namespace {

// eventClearRecord_'s release and clearing of a body that holds something
// to release, or of a type not told apart below.
[[gnu::noinline]] void clearReleased(eventRec *rec) {
    freeLogRec(rec);
    memset(&rec->eventLog, 0, bodyRowOf(rec->type).bytes);
}

// The commonest bodies are told to hold nothing for freeLogRec to release
// by the fields it releases (their texts mostly taken back already by the
// sequential readers) and cleared by their own size, sixteen bytes a store
// (the last overlapping the one before): for bodies of these sizes the
// string store or the call a memset becomes costs more to start than the
// stores themselves. Any other body is left to clearReleased. False when
// the body is to be released.
template <typename Body, typename... Owned>
bool clearBody(Body *body, const Owned *...owned) {
    if (((owned != nullptr) || ...)) return false;
    constexpr size_t n = sizeof *body;
    auto *at = reinterpret_cast<char *>(body);
    if constexpr (n < 16) {
        memset(at, 0, n);
    } else {
        static constexpr char kZeros[16] = {};
#pragma GCC unroll 16
        for (size_t i = 0; i + 16 <= n; i += 16) memcpy(at + i, kZeros, 16);
        if constexpr (n % 16 != 0) memcpy(at + n - 16, kZeros, 16);
    }
    return true;
}

}  // namespace

void eventClearRecord_(eventRec *rec) {
    eventLog &b = rec->eventLog;
    bool cleared;
    switch (rec->type) {
        case EVENT_JOB_START:
        case EVENT_PRE_EXEC_START:
        case EVENT_JOB_ROUTE: {
            const jobStartLog &s = b.jobStartLog;
            cleared = clearBody(&b.jobStartLog, s.execHosts, s.queuePreCmd, s.queuePostCmd, s.userGroup,
                                s.additionalInfo, s.effectiveResReq, s.srcCluster, s.dstCluster, s.networks,
                                s.affinity);
            break;
        }
        case EVENT_JOB_ACCEPT:
            cleared = clearBody(&b.jobAcceptLog, b.jobAcceptLog.cluster, b.jobAcceptLog.dstCluster);
            break;
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            cleared = clearBody(&b.jobExternalMsgLog, b.jobExternalMsgLog.desc, b.jobExternalMsgLog.fileName);
            break;
        case EVENT_LOG_SWITCH:
            cleared = clearBody(&b.logSwitchLog);
            break;
        default:
            cleared = false;
            break;
    }
    if (!cleared) clearReleased(rec);
    memset(rec->version, 0, sizeof rec->version);
    rec->type = 0;
    rec->eventTime = 0;
}

int eventParseIntoClear_(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx) {
    return parseLine(line, len, rec, ctx, 1, false);
}

namespace {

int parseLine(const char *line, size_t len, eventRec *rec, eventParseCtx *ctx, int withBody, bool zeroBody) {
    ctx->errMsg[0] = '\0';
    ctx->lineStart = line;
    // A body is always zeroed before anything can fail, so that the caller
    // can release it whatever the result.
    if (zeroBody) memset(&rec->eventLog, 0, sizeof rec->eventLog);
    EventCursor_ c{line, line + len, ctx};
    char scratch[EVENT_NAME_MAX + 1];
    const char *name = nullptr;
    size_t nameLen = 0, versionLen = 0;
    const int mode = ctx->badHeadTexts;
    int32_t type = 0;
    bool badVersion = false;
    const eventParseCtx::Head *seen = knownHead(ctx, line, len);
    if (seen != nullptr) {
        name = line + seen->nameAt;
        nameLen = seen->nameLen;
        static_assert(sizeof rec->version == sizeof seen->versionText);
        memcpy(rec->version, seen->versionText, sizeof rec->version);  // zero-filled past the text
        ctx->version = seen->version;
        type = seen->type;
        c.pos = line + seen->len;
    } else {
        if (!readHeadName(&c, scratch, mode == 1 || mode == 2, &name, &nameLen)) {
            if (mode == 1) snprintf(ctx->errMsg, sizeof ctx->errMsg, "bad eventName");
            return VQBE_BAD_EVENT;
        }
        if (!readHeadText(&c, rec->version, EVENT_VERSION_MAX, mode == 1, &versionLen)) {
            if (mode == 1) snprintf(ctx->errMsg, sizeof ctx->errMsg, "bad eventVersion");
            return VQBE_BAD_EVENT;
        }
        // Written so that a VERSION reading as NaN ("nan") is refused too.
        nameLen = strnlen(name, nameLen);  // a NUL ends the NAME
        badVersion = !((ctx->version = versionOf(rec->version, versionLen, ctx)) > 0.0f);
        if (badVersion && mode != 3) {
            if (mode != 0) snprintf(ctx->errMsg, sizeof ctx->errMsg, "bad eventVersion");
            return VQBE_BAD_EVENT;
        }
        if (!badVersion) {
            type = eventTypeCodeN_(name, nameLen);
            // A head the line goes on past (the cursor was not held at its
            // end) reads the same in any line that begins with it.
            if (c.pos < c.end)
                keepHead(ctx, line, static_cast<size_t>(c.pos - line), name, nameLen, rec->version,
                         versionLen, type);
        }
    }
    int32_t when = 0;
    size_t took = headTime(ctx, c.pos, c.end, &when);
    if (took == 0) {
        if (mode == 1 || mode == 2) snprintf(ctx->errMsg, sizeof ctx->errMsg, "bad eventTimeStamp");
        return VQBE_BAD_EVENT;
    }
    if (badVersion) {  // judged after the TIME, with the head's description
        headText(ctx->errMsg, name, nameLen, when);
        return VQBE_BAD_EVENT;
    }
    rec->eventTime = when;
    const char *timeAt = c.pos;
    c.advance(took + 1);
    ctx->bodyStart = c.pos;
    rec->type = type;
    if (ctx->keepBody != nullptr) ctx->checkOnly = !ctx->keepBody(rec->type);
    // The head's description, which body failures extend. A pass without
    // bodies (most lines of a file, read without a failure) leaves it out;
    // a line given as a string always has it.
    if (rec->type < 0 || withBody || mode == 2) {
        // Mostly a known head and a TIME of ten digits as "%d" writes them,
        // copied in fixed runs.
        constexpr size_t kTime = 16;
        static_assert(sizeof seen->named + kTime <= sizeof ctx->errMsg);
        if (seen != nullptr && took == 10 && static_cast<unsigned char>(timeAt[0] - '1') < 9 &&
            when != INT32_MAX && c.end - timeAt >= static_cast<ptrdiff_t>(kTime)) {
            memcpy(ctx->errMsg, seen->named, sizeof seen->named);
            memcpy(ctx->errMsg + nameLen + 1, timeAt, kTime);
            ctx->errMsg[nameLen + 1 + took] = '\0';
        } else {
            headTextAt(ctx->errMsg, name, nameLen, when, timeAt, took);
        }
    }
    if (rec->type < 0) return VQBE_UNKNOWN_EVENT;
    // A type without a reader keeps its zeroed body: the dispatch passes
    // it over.
    if (!withBody) return 0;
    return readBody(c.pos, c.end, rec, ctx);
}

}  // namespace

namespace {
// The line noted last: its start and its end, compared, never read.
const char *gLineStart = nullptr;
const char *gLineEnd = nullptr;
}  // namespace

void eventSetLineStart_(const char *line) {
    gLineStart = line;
    gLineEnd = line != nullptr ? line + strlen(line) : nullptr;
}

int readEventRecord(const char *text, eventRec *rec) {
    if (text == nullptr || rec == nullptr) return vqberrno = VQBE_BAD_EVENT;
    eventParseCtx ctx{};
    ctx.version = version;
    const size_t len = strlen(text);
    const auto at = reinterpret_cast<uintptr_t>(text);
    const bool inLine = gLineStart != nullptr && reinterpret_cast<uintptr_t>(gLineStart) <= at &&
                        at <= reinterpret_cast<uintptr_t>(gLineEnd);
    ctx.lineStart = inLine ? gLineStart : text;
    eventCopyErr_(ctx.errMsg, vqbEventErrMsg);
    EventCursor_ c{text, text + len, &ctx};
    int err = eventHasBodyReader_(rec->type) ? readBody(c.pos, c.end, rec, &ctx) : 0;
    eventCopyErr_(vqbEventErrMsg, ctx.errMsg);
    vqberrno = err;
    return err;
}

int parseEventLine_(const char *line, eventRec *rec, eventParseCtx *ctx) {
    return parseEventLineN_(line, strlen(line), rec, ctx, 1);
}

int vqb_readeventrecord(const char *line, eventRec *rec) {
    if (line == nullptr || rec == nullptr) return -1;
    *rec = eventRec{};
    eventParseCtx ctx{};
    ctx.badHeadTexts = 3;
    int err = parseEventLine_(line, rec, &ctx);
    version = ctx.version;
    memcpy(vqbEventErrMsg, ctx.errMsg, sizeof vqbEventErrMsg);
    vqberrno = err;
    return err == 0 ? 0 : -1;
}
