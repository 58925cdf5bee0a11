// Parses arbitrary bytes as event record lines, one line per line end, the
// way the history search does: the line as it stands first, then as the
// line reader hands it out, kept and only judged (which must give the same
// result and error text), then through the readers of one line given as
// text; the pass over a file must never read or write outside the line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"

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
        freeLogRec(&rec);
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
    return 0;
}
