// The sequential readers of event files and their record families; see
// batch/events/event_record.h.
//
// Each family reads into one record and one line buffer of its own that are
// reused from call to call: reading a line allocates nothing once the buffer
// has grown to the longest line (a line of a plain stream or of a bounded
// one that needs no change is parsed where it lies in the stream's or the
// handle's buffer), and the texts and name lists of a body
// mostly take the blocks the record before held
// (batch/events/event_text_blocks.h).
#include <syslog.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/line_reader.h"
#include "base/runtime/byte_scan.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_text_blocks.h"

namespace {

constexpr int kNoMem = VQBE_NO_MEM;
constexpr int kBoundary = 455;  // the bounded stream reached its byte limit
constexpr int kNotCopied = VQBE_LIB_INTERNAL;
constexpr int kBaseNoMem = 23;  // vqerrno of the line readers
constexpr int kBaseUnreadable = 80;

struct Family {
    const char *name;  // the routine named in trace lines
    eventRec rec{};
    eventParseCtx ctx{};
    char *line = nullptr;  // the line buffer of families 1 and 2
    size_t cap = 0;
    eventTextBlocks_ blocks{};  // the record's text blocks, handed on
    // The record's blocks are bound to it once: the family is never moved.
    Family(const char *routine, int badHeadTexts) : name(routine) {
        blocks.recStart = &rec;
        blocks.recEnd = &rec + 1;
        ctx.textBlocks = &blocks;
        ctx.badHeadTexts = badHeadTexts;
    }
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;
};

// vqb_geteventrec, vqb_geteventrec_ex, vqb_geteventrec2
Family gRec{"vqb_geteventrec", 0};
// vqb_geteventrecord, vqb_geteventrecordEx
Family gRecord{"vqb_geteventrecord()", 1};
// vqb_geteventrecord2, vqb_geteventrecordEx2 (the lines are the stream's)
Family gBounded{"vqb_geteventrecord2()", 1};
eventRec gByLine;
eventRec gNewJob;

// Releases a family's record and leaves a zero-filled one.
void renew(eventRec *rec) {
    freeLogRec(rec);
    *rec = eventRec{};
}

[[gnu::always_inline]] inline void publish(const eventParseCtx &ctx) {
    version = ctx.version;
    // Mostly the head's short description: its first 32 bytes hold the NUL.
    memcpy(vqbEventErrMsg, ctx.errMsg, 32);
    if ((byteScan::equal16(ctx.errMsg, '\0') | byteScan::equal16(ctx.errMsg + 16, '\0')) != 0) return;
    memcpy(vqbEventErrMsg, ctx.errMsg, strnlen(ctx.errMsg, sizeof vqbEventErrMsg - 1) + 1);
    vqbEventErrMsg[sizeof vqbEventErrMsg - 1] = '\0';
}

// Room for `need` bytes in the family's line buffer. False when memory
// runs out (the buffer stays as it was).
bool lineRoom(Family *f, size_t need) {
    if (need <= f->cap) return true;
    size_t cap = f->cap < 128 ? 128 : f->cap;
    while (cap < need) cap = cap <= SIZE_MAX / 2 ? cap * 2 : need;
    auto *grown = static_cast<char *>(realloc(f->line, cap));
    if (grown == nullptr) return false;
    f->line = grown;
    f->cap = cap;
    return true;
}

// The stream's bytes up to and including the next newline (or up to the end
// of the file) into the family's line buffer, white space already turned
// into blanks, without the trailing blanks cut and without a NUL. The bytes
// are taken from the stream's own buffer, one run per buffer fill, so the
// stream stays positioned right after the line. Its length, or -1 at the
// end of the file or on a failed read (ferror tells) with nothing read, or
// -2 when memory runs out.
ssize_t takeLine(Family *f, FILE *fp) {
    const bool locked = osStreamLock_(fp);
    size_t n = 0;
    ssize_t result;
    for (;;) {
        const char *at;
        const size_t avail = osStreamBuffered_(fp, &at);
        if (avail == 0) {
            // The buffer is used up: one read fills it again.
            if (osStreamFill_(fp) <= 0) {
                result = n > 0 ? static_cast<ssize_t>(n) : -1;
                break;
            }
            continue;
        }
        const auto *nl = static_cast<const char *>(memchr(at, '\n', avail));
        const size_t take = nl != nullptr ? static_cast<size_t>(nl - at) + 1 : avail;
        if (!lineRoom(f, n + take + 1)) {
            result = -2;
            break;
        }
        eventBlankCopy_(f->line + n, at, take);
        osStreamSkip_(fp, take);
        n += take;
        if (nl != nullptr) {
            result = static_cast<ssize_t>(n);
            break;
        }
    }
    osStreamUnlock_(fp, locked);
    return result;
}

// The next line of the stream when it lies whole in the stream's buffer and
// reads the same normalised: the stream is moved on past it and the line
// left where it is, in the buffer, which stays as it is until the stream is
// read again. Only while the process runs one thread: another could read
// the stream meanwhile. Its length without the trailing blanks (no NUL
// follows it), or -1 when the line is to be taken as below.
ssize_t lineInPlace(FILE *fp, const char **line) {
    if (!__libc_single_threaded || ferror_unlocked(fp)) return -1;
    const char *at;
    const size_t avail = osStreamBuffered_(fp, &at);
    size_t n = eventPlainLine_(at, avail);
    if (n == SIZE_MAX) return -1;
    osStreamSkip_(fp, n + 1);
    while (n > 0 && at[n - 1] == ' ') n--;
    *line = at;
    return static_cast<ssize_t>(n);
}

// The next line of a plain stream, copied and normalised; lines of blanks
// are passed over when `skipBlank`. False with vqberrno 47 or 55, or 54
// when the stream cannot be read (errno tells why): a failed read is never
// an end.
__attribute__((noinline)) bool copiedLine(Family *f, FILE *fp, bool skipBlank, const char **line,
                                          size_t *len) {
    for (;;) {
        const ssize_t got = fp != nullptr ? takeLine(f, fp) : -1;
        if (got == -2) {
            vqberrno = kNoMem;
            return false;
        }
        // A read that failed part-way hands back the cut line: no line.
        if (fp != nullptr && ferror_unlocked(fp)) {
            vqberrno = VQBE_SYS_CALL;
            return false;
        }
        if (got < 0) {
            vqberrno = VQBE_EOF;
            return false;
        }
        size_t n = static_cast<size_t>(got);
        while (n > 0 && f->line[n - 1] == ' ') n--;
        f->line[n] = '\0';
        if (skipBlank && n == 0) continue;
        *line = f->line;
        *len = n;
        return true;
    }
}

// The same, but unless `copy`, a line that needs no change is handed as it
// lies in the stream's buffer, without a NUL after it.
inline bool streamLine(Family *f, FILE *fp, bool skipBlank, bool copy, const char **line, size_t *len) {
    if (!copy && fp != nullptr) {
        for (;;) {
            const ssize_t n = lineInPlace(fp, line);
            if (n < 0) break;
            if (skipBlank && n == 0) continue;
            *len = static_cast<size_t>(n);
            return true;
        }
    }
    return copiedLine(f, fp, skipBlank, line, len);
}

// The next line of a bounded stream when it lies whole in the handle's
// buffer, within its byte limit, and reads the same as _getNextLine3_ would
// give it (no white space but blanks and no NUL before its newline): the
// handle is moved on past it, as _getNextLine3_ moves it, and the line left
// where it is, which stays as it is until the handle is read again. Its
// length without the trailing blanks (no NUL follows it), or -1 when the
// line is to be read by _getNextLine3_.
ssize_t handleLineInPlace(fileHandler *h, const char **line) {
    if (h == nullptr || h->fp == nullptr || h->pos >= h->fill) return -1;
    if (__libc_single_threaded ? ferror_unlocked(h->fp) : ferror(h->fp)) return -1;
    int64_t avail = h->fill - h->pos;
    if (h->byteLimit > 0) {
        const int64_t allowed = h->byteLimit - h->delivered;
        if (allowed <= 0) return -1;
        if (allowed < avail) avail = allowed;
    }
    const char *at = h->buf + h->pos;
    size_t n = eventPlainTextLine_(at, static_cast<size_t>(avail));
    if (n == SIZE_MAX) return -1;
    vqerrno = 0;
    h->pos += static_cast<int32_t>(n + 1);
    h->delivered += static_cast<int64_t>(n + 1);
    while (n > 0 && at[n - 1] == ' ') n--;
    *line = at;
    return static_cast<ssize_t>(n);
}

// The next line of a bounded stream. False with vqberrno 47, 55 or 455, or
// 54 when the file cannot be read (errno tells why). Unless `copy`, a line
// that needs no change is handed as it lies in the handle's buffer, without
// a NUL after it.
bool boundedLine(fileHandler *h, bool copy, const char **line, size_t *len) {
    if (!copy) {
        const ssize_t n = handleLineInPlace(h, line);
        if (n >= 0) {
            *len = static_cast<size_t>(n);
            return true;
        }
    }
    int count = 0;
    int ended = 0;
    char *got = h != nullptr ? _getNextLine3_(h, &count, 0, &ended) : nullptr;
    if (got == nullptr) {
        if (vqerrno == kBaseNoMem)
            vqberrno = kNoMem;
        else if (vqerrno == kBaseUnreadable)
            vqberrno = VQBE_SYS_CALL;
        else
            vqberrno = ended || h == nullptr ? VQBE_EOF : kBoundary;
        return false;
    }
    *len = strlen(got);
    // A line of blanks comes back as one blank: read as an empty line.
    if (*len == 1 && got[0] == ' ') *len = 0;
    got[*len] = '\0';
    *line = got;
    return true;
}

// What a family's call asks besides the record.
struct LineCopy {
    char *buf = nullptr;  // vqb_geteventrec_ex: the caller's buffer
    size_t size = 0;
    char **text = nullptr;  // the Ex readers: the caller's text, replaced
};

// One sequential read: the family's record renewed, one more for the line
// counter, comment lines passed over, the line handed to the caller as
// asked and parsed. `next` gives the next line or sets vqberrno.
template <typename Next>
__attribute__((always_inline)) inline eventRec *readFamily(Family *f, int *lineNum, const LineCopy &copy,
                                                           Next next) {
    eventTextReclaim_(&f->blocks);
    eventClearRecord_(&f->rec);
    if (lineNum != nullptr) (*lineNum)++;
    const bool trace = (logclass & LC_TRACE) != 0;
    const char *line = nullptr;
    size_t len = 0;
    // The trace writes the line as a string: it is then always copied.
    do {
        if (!next(trace, &line, &len)) return nullptr;
    } while (len > 0 && line[0] == '#');
    if (copy.buf != nullptr && copy.size > 0) {
        size_t n = len < copy.size - 1 ? len : copy.size - 1;
        memcpy(copy.buf, line, n);
        copy.buf[n] = '\0';
    }
    if (copy.text != nullptr) {
        char *text = strndup(line, len);
        if (text == nullptr) {
            vqberrno = kNoMem;
            return nullptr;
        }
        free(*copy.text);
        *copy.text = text;
    }
    if (trace) vq_syslog(LOG_DEBUG2, "%s: line=%s", f->name, line);
    int err = eventParseIntoClear_(line, len, &f->rec, &f->ctx);
    if (trace && f->rec.type > 0) vq_syslog(LOG_DEBUG2, "%s: log.type=%x", f->name, f->rec.type);
    publish(f->ctx);
    vqberrno = err;
    return err == 0 ? &f->rec : nullptr;
}

eventRec *plainRead(FILE *fp, int *lineNum, const LineCopy &copy) {
    return readFamily(&gRec, lineNum, copy, [&](bool copy, const char **l, size_t *n) {
        return streamLine(&gRec, fp, true, copy, l, n);
    });
}

__attribute__((always_inline)) inline eventRec *recordRead(FILE *fp, int *lineNum, char **text) {
    LineCopy copy;
    copy.text = text;
    return readFamily(&gRecord, lineNum, copy, [&](bool copy, const char **l, size_t *n) {
        return streamLine(&gRecord, fp, false, copy, l, n);
    });
}

eventRec *boundedRead(fileHandler *h, int *lineNum, char **text) {
    LineCopy copy;
    copy.text = text;
    return readFamily(&gBounded, lineNum, copy,
                      [&](bool copy, const char **l, size_t *n) { return boundedLine(h, copy, l, n); });
}

}  // namespace

eventRec *vqb_geteventrec(FILE *fp, int *lineNum) { return plainRead(fp, lineNum, LineCopy{}); }

eventRec *vqb_geteventrec_ex(FILE *fp, int *lineNum, char *line, size_t lineSize) {
    LineCopy copy;
    copy.buf = line;
    copy.size = lineSize;
    return plainRead(fp, lineNum, copy);
}

eventRec *vqb_geteventrec2(FILE *fp, int *lineNum) {
    eventRec *rec = plainRead(fp, lineNum, LineCopy{});
    if (rec == nullptr) return nullptr;
    auto *own = static_cast<eventRec *>(calloc(1, sizeof(eventRec)));
    if (own == nullptr) {
        vqberrno = kNoMem;
        return nullptr;
    }
    int rc = cpEventRecord(own, rec);
    if (rc != 0) {
        // A copy that ran out of memory holds what it made; one of a type
        // that is not copied holds nothing.
        if (rc == kNoMem) freeLogRec(own);
        free(own);
        vqberrno = rc == kNoMem ? kNoMem : kNotCopied;
        return nullptr;
    }
    return own;
}

eventRec *vqb_geteventrecord(FILE *fp, int *lineNum) { return recordRead(fp, lineNum, nullptr); }

eventRec *vqb_geteventrecordEx(FILE *fp, int *lineNum, char **line) { return recordRead(fp, lineNum, line); }

eventRec *vqb_geteventrecord2(fileHandler *handle, int *lineNum) {
    return boundedRead(handle, lineNum, nullptr);
}

eventRec *vqb_geteventrecordEx2(fileHandler *handle, int *lineNum, char **line) {
    return boundedRead(handle, lineNum, line);
}

int vqb_geteventrecbyline(const char *line, eventRec *rec) {
    renew(&gByLine);
    if (line == nullptr || rec == nullptr) return -1;
    if (line[0] == '#') {
        vqberrno = VQBE_BAD_EVENT;
        vq_syslog(LOG_DEBUG2, "vqb_geteventrecbyline: readEventRecord fail");
        return -1;
    }
    if (vqb_readeventrecord(line, &gByLine) != 0) return -1;
    *rec = gByLine;
    return 0;
}

eventRec *vqb_getnewjob_from_string(const char *line) {
    static const char kFunc[] = "vqb_getnewjob_from_string";
    renew(&gNewJob);
    vqbEventErrMsg[0] = '\0';
    if (line == nullptr || line[0] == '\0') {
        vqberrno = VQBE_BAD_EVENT;
        return nullptr;
    }
    const size_t len = strlen(line);
    eventParseCtx ctx{};
    ctx.badHeadTexts = 2;
    int err = parseEventLineN_(line, len, &gNewJob, &ctx, 0);
    publish(ctx);
    if (err != 0) {
        vqberrno = err;
        return nullptr;
    }
    const bool trace = (logclass & LC_TRACE) != 0;
    if (trace) vq_syslog(LOG_DEBUG3, "%s: log.type=%x, Event Sting = %s", kFunc, gNewJob.type, ctx.bodyStart);
    const char *reader = nullptr;
    eventLog &b = gNewJob.eventLog;
    if (gNewJob.type == EVENT_JOB_NEW) {
        reader = "readJobNew";
        err = readJobNewCtx_(ctx.bodyStart, line + len, &b.jobNewLog, &ctx);
    } else if (gNewJob.type == EVENT_JOB_ACCEPT) {
        reader = "readJobAccept";
        err = readJobAcceptCtx_(ctx.bodyStart, line + len, &b.jobAcceptLog, &ctx);
    } else {
        vq_syslog(LOG_ERR, "%s: Unsupported Job Event in Child HBD%d", kFunc, gNewJob.type);
        return nullptr;
    }
    publish(ctx);
    if (err != 0) {
        vqberrno = err;
        if (trace)
            vq_syslog(LOG_DEBUG3, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), kFunc, reader);
        return nullptr;
    }
    return &gNewJob;
}
