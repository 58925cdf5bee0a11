// Parses arbitrary bytes as event record lines, one line per line end, the
// way the history search does: the line as it stands first, then as the
// line reader hands it out (the body read by the reader of the record's
// type), kept and only judged (which must give the same result and error
// text), then through the readers of one line given as text; the pass over a
// file must never read or write outside the line. A record read whole is
// written back, deep-copied and released, and what was written must read
// again. Last, the bytes are read as a file by the sequential readers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_writer.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

// Writes the record, reads the line back, and copies and releases it.
void roundTrip(eventRec *rec) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buf, &size);
    int rc = vqb_puteventrec(mem, rec);
    fclose(mem);
    if (rc == 0 && size > 0) {
        std::string line(buf, size - 1);
        eventRec again{};
        eventParseCtx ctx{};
        // A body read under an older VERSION is written in the newest
        // layout, which the older VERSION reads only in part; what is read
        // must still be sound.
        parseEventLineN_(line.c_str(), line.size(), &again, &ctx, 1);
        freeLogRec(&again);
    }
    free(buf);
    eventRec copy{};
    if (cpEventRecord(&copy, rec) >= 0) freeLogRec(&copy);
}

}  // namespace


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Each line in an allocation of its own, so that a read past it is caught.
        std::string line = text.substr(start, end - start);
        char *copy = new char[line.size() + 1];
        memcpy(copy, line.c_str(), line.size() + 1);
        eventParseCtx ctx{};
        ctx.badHeadTexts = 1;
        eventRec rec;
        parseEventLineN_(copy, line.size(), &rec, &ctx, 0);
        size_t len = normalizeEventLine_(copy, line.size());
        int kept = parseEventLineN_(copy, len, &rec, &ctx, 1);
        std::string keptErr = ctx.errMsg;
        if (kept == 0) {
            roundTrip(&rec);
            vqb_freeRsvEventRec(vqb_dupRsvEventRec(&rec));
        }
        freeLogRec(&rec);
        {
            // The sequential reader parses a line where it lies in the
            // stream's buffer, with no NUL after it: the line in an
            // allocation of its very length reads the same.
            char *bare = new char[len];
            memcpy(bare, copy, len);
            eventParseCtx bareCtx{};
            bareCtx.badHeadTexts = 1;
            int got = parseEventLineN_(bare, len, &rec, &bareCtx, 1);
            if (kept != 55 && got != 55 && (got != kept || keptErr != bareCtx.errMsg)) abort();
            freeLogRec(&rec);
            delete[] bare;
        }
        ctx.checkOnly = 1;
        int judged = parseEventLineN_(copy, len, &rec, &ctx, 1);
        if (judged != kept && kept != 55) abort();
        if (kept != 55 && keptErr != ctx.errMsg) abort();
        freeLogRec(&rec);
        ctx.checkOnly = 0;
        eventRec shallow;
        vqb_geteventrecbyline(copy, &shallow);
        vqb_getnewjob_from_string(copy);
        delete[] copy;
        start = end + 1;
    }
    // The same bytes through the sequential reader, whose record hands its
    // blocks on from one line to the next, good lines and bad mixed.
    if (size > 0) {
        FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
        if (fp != nullptr) {
            int line = 0;
            for (size_t calls = 0; calls <= size; calls++) {
                eventRec *rec = vqb_geteventrecord(fp, &line);
                if (rec == nullptr && (feof(fp) || ferror(fp))) break;
            }
            fclose(fp);
        }
    }
    // And through the bounded reader, which reads a line that needs no
    // change where it lies in the handle's buffer: each line it parses must
    // be the one the line reader hands out (a line of blanks read as an
    // empty one, comment lines passed over), whatever the buffer's size and
    // the byte limit.
    const char *path = fuzzfile::scratchPath("event_line_fuzz");
    if (size > 0 && fuzzfile::writeScratch(path, data, size)) {
        const int bufSize = 16 + data[size - 1] % 64;
        const int64_t limit = data[0] % 3 == 0 ? static_cast<int64_t>(size / 2) : 0;
        fileHandler *h = _openfile_(path, "r", bufSize, 0, limit);
        fileHandler *ref = _openfile_(path, "r", bufSize, 0, limit);
        if (h != nullptr && ref != nullptr) {
            int line = 0, refLine = 0, ended = 0;
            char *text = nullptr;
            for (size_t calls = 0; calls <= size; calls++) {
                const char *want = nullptr;
                size_t wantLen = 0;
                while ((want = _getNextLine3_(ref, &refLine, 0, &ended)) != nullptr) {
                    wantLen = strlen(want);
                    if (wantLen == 1 && want[0] == ' ') wantLen = 0;
                    if (wantLen == 0 || want[0] != '#') break;
                }
                eventRec *rec = vqb_geteventrecordEx2(h, &line, &text);
                if (want == nullptr) {
                    if (rec != nullptr) abort();
                    break;
                }
                if (text == nullptr || strlen(text) != wantLen || memcmp(text, want, wantLen) != 0) abort();
            }
            free(text);
        }
        _closefile_(h);
        _closefile_(ref);
    }
    return 0;
}
