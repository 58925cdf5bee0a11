// Scrambled event lines and the timed reader; see batch/events/event_scramble.h.
#include "batch/events/event_scramble.h"

#include <sys/times.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_types.h"
#include "batch/events/event_writer.h"

#ifndef VQ_EVENT_SCRAMBLE_KEY
#define VQ_EVENT_SCRAMBLE_KEY 76543
#endif

int internalKey = VQ_EVENT_SCRAMBLE_KEY;
char *evlogdEventBuf = nullptr;

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kUnknown = VQBE_UNKNOWN_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr size_t kHeadWordMax = 20;  // "_" and the scrambled head

bool writtenScrambled(int type) {
    return (type >= 1 && type <= 30) || type == 32 || (type >= 34 && type <= 50) || type == 72 || type == 73;
}

// A scrambled part reads back as it was written: one word of one line (no
// NUL, no white space) that unscrambles to the plain text. A "~" comes back
// as the blank it scrambles like, which leaves the record as it was inside
// a quoted text only; outside one it would split a word of the record.
bool readsBack(const std::string &scrambled, const std::string &plain, int key) {
    for (const char c : scrambled)
        if (c == '\0' || eventIsSpace_(static_cast<unsigned char>(c))) return false;
    std::string back = scrambled;
    decryptRecord(back.data(), key, static_cast<int>(back.size()));
    if (back.size() != plain.size()) return false;
    bool quoted = false;  // a doubled quote inside a text leaves it quoted
    for (size_t i = 0; i < plain.size(); i++) {
        if (plain[i] == '"') quoted = !quoted;
        if (plain[i] == '~' && quoted) {
            if (back[i] != ' ') return false;
        } else if (back[i] != plain[i]) {
            return false;
        }
    }
    return true;
}

int fail(int err) {
    vqberrno = err;
    return -1;
}

}  // namespace

int eventScrambleShift_(int key) {
    const int32_t shifted = static_cast<int32_t>(static_cast<uint32_t>(key) << 8);
    const int32_t r = shifted % 94;
    return r < 0 ? -r : r;
}

int encryptRecord(char *text, int key) {
    if (text == nullptr || text[0] == '\0') {
        vq_syslog(LOG_DEBUG, "%s: no record need to be encrypted", "encryptRecord");
        return -1;
    }
    const size_t n = strlen(text);
    int v = static_cast<signed char>(text[0]) + eventScrambleShift_(key);
    if (v > 125) v -= 94;
    text[0] = static_cast<char>(v);
    for (size_t i = 1; i < n; i++) {
        v = static_cast<signed char>(text[i]) + static_cast<signed char>(text[i - 1]) - 32;
        if (v > 125) v -= 94;
        text[i] = static_cast<char>(v);
    }
    for (size_t i = 0; i < n; i++) text[i] = static_cast<char>(text[i] + 1);
    return 1;
}

int decryptRecord(char *text, int key, int len) {
    if (text == nullptr || len < 1) {
        vq_syslog(LOG_DEBUG, "%s: no record need to be decrypted", "decryptRecord");
        return -1;
    }
    for (int i = 0; i < len; i++) text[i] = static_cast<char>(text[i] - 1);
    for (int i = len - 1; i >= 1; i--) {
        int v = static_cast<signed char>(text[i]) - static_cast<signed char>(text[i - 1]) + 32;
        if (v < 32) v += 94;
        text[i] = static_cast<char>(v);
    }
    int v = static_cast<signed char>(text[0]) - eventScrambleShift_(key);
    if (v < 32) v += 94;
    text[0] = static_cast<char>(v);
    return 1;
}

int vqb_puteventrec_encrypt(FILE *fp, eventRec *rec) {
    if (rec == nullptr || !writtenScrambled(rec->type)) return fail(kUnknown);
    const char *name = eventTypeName_(rec->type);
    if (name == nullptr) return fail(kUnknown);
    // The plain line, formatted in memory: "NAME" "VERSION" TIME fields.
    char *plain = nullptr;
    size_t len = 0;
    if (int rc = eventFormatRecord_(rec, &plain, &len)) return fail(rc);
    len = normalizeEventLine_(plain, len);
    std::string line(plain, len);
    free(plain);
    const std::string quoted = std::string("\"") + name + "\"";
    char head[EVENT_VERSION_MAX + 32];
    snprintf(head, sizeof head, "\"%s\" %d", rec->version, static_cast<int>(rec->eventTime));
    // The body part: the quoted NAME and the fields that follow the head.
    const size_t fieldsAt = quoted.size() + 1 + strlen(head);
    std::string body = quoted + (fieldsAt < line.size() ? line.substr(fieldsAt) : std::string());
    char *text = strdup(line.c_str());
    if (text == nullptr) return fail(kNoMem);

    std::string scrambledHead = head;
    encryptRecord(scrambledHead.data(), internalKey);
    const std::string plainBody = body;
    encryptRecord(body.data(), static_cast<int>(rec->eventTime));
    // Bytes above 127 can scramble into a line end, NUL or blank, which
    // would split the line or its two words, and into bytes that do not
    // unscramble to what they were; a "~" outside a quoted text would come
    // back as a blank between two words: such a record cannot be written
    // scrambled (the caller may write it plain).
    if (!readsBack(scrambledHead, head, internalKey) ||
        !readsBack(body, plainBody, static_cast<int>(rec->eventTime))) {
        free(text);
        return fail(VQBE_SYS_CALL);
    }
    const std::string out = "_" + scrambledHead + " " + body + "\n";
    if (int rc = eventAppendWhole_(fp, out.data(), out.size())) {
        free(text);
        return fail(rc);
    }
    free(evlogdEventBuf);
    evlogdEventBuf = text;
    vqberrno = 0;
    return 0;
}

int decryptLine(char **pos, eventRec *rec) {
    if (pos == nullptr || *pos == nullptr || rec == nullptr) return fail(kBad);
    char *line = *pos;
    size_t word = 0;
    while (line[word] != '\0' && !eventIsSpace_(static_cast<unsigned char>(line[word]))) word++;
    if (word > kHeadWordMax || word < 2) return fail(kBad);
    decryptRecord(line + 1, internalKey, static_cast<int>(word - 1));
    // The head: "VERSION" TIME, within the word.
    const char *end = line + word;
    const char *q = static_cast<const char *>(memchr(line + 1, '"', word - 1));
    if (q == nullptr) return fail(kBad);
    const char *close = static_cast<const char *>(memchr(q + 1, '"', static_cast<size_t>(end - q - 1)));
    if (close == nullptr || static_cast<size_t>(close - q - 1) > EVENT_VERSION_MAX) return fail(kBad);
    memcpy(rec->version, q + 1, static_cast<size_t>(close - q - 1));
    rec->version[close - q - 1] = '\0';
    version = verStr2Float(rec->version);
    if (!(version > 0.0f)) return fail(kBad);
    int32_t when = 0;
    const char *t = close + 1;
    size_t took = eventScanInt_(t, end, &when);
    if (took == 0) return fail(kBad);
    rec->eventTime = when;
    // The separator and a body must follow the TIME.
    char *bodyText = line + word + 1;
    if (line[word] == '\0' || *bodyText == '\0') return fail(kBad);
    decryptRecord(bodyText, when, static_cast<int>(strlen(bodyText)));
    if ((logclass & LC_TRACE) != 0) vq_syslog(LOG_DEBUG2, "%s: line=%s", "decryptLine", bodyText);
    memset(vqbEventErrMsg, 0, sizeof vqbEventErrMsg);
    eventSetLineStart_(bodyText);
    char *nameBuf = static_cast<char *>(malloc(strlen(bodyText) + 1));
    if (nameBuf == nullptr) return fail(kNoMem);
    int used = stripQStr(bodyText, nameBuf);
    if (used < 0 || strlen(nameBuf) > EVENT_NAME_MAX) {
        free(nameBuf);
        return fail(kBad);
    }
    snprintf(vqbEventErrMsg, sizeof vqbEventErrMsg, "%s", nameBuf);
    const size_t rest = strlen(bodyText);
    *pos = bodyText + (static_cast<size_t>(used) + 1 < rest ? static_cast<size_t>(used) + 1 : rest);
    int kind = 0;
    rec->type = getEventTypeAndKind(nameBuf, &kind);
    free(nameBuf);
    if (rec->type < 0) return -1;  // vqberrno 45
    if ((logclass & LC_TRACE) != 0) vq_syslog(LOG_DEBUG2, "%s: log.type=%x", "decryptLine", rec->type);
    return 1;
}

namespace {

// The timed reader's steps and their user and system seconds.
enum Step { kReadEvent, kFreeLogRec, kCalloc, kGetLine, kSteps };
const char *const kStepNames[kSteps] = {"readEvent", "freeLogRec", "calloc logRec", "getNextLine_"};

struct TimedReader {
    eventRec *rec = nullptr;
    char *line = nullptr;
    size_t cap = 0;
    long ticks = 0;  // per second, asked once
    float user[kSteps] = {};
    float sys[kSteps] = {};
};
TimedReader gTimed;

// Runs `step`, adding its processor time to the step's sums while timing
// is on.
template <typename F>
auto timed(Step s, F step) {
    const bool on = timinglevel > 0 && gTimed.ticks > 0;
    struct tms before {};
    if (on) times(&before);
    auto result = step();
    if (on) {
        struct tms after {};
        times(&after);
        gTimed.user[s] += static_cast<float>(after.tms_utime - before.tms_utime) / static_cast<float>(gTimed.ticks);
        gTimed.sys[s] += static_cast<float>(after.tms_stime - before.tms_stime) / static_cast<float>(gTimed.ticks);
    }
    return result;
}

void report() {
    if (timinglevel <= 0) return;
    for (int s = 0; s < kSteps; s++) {
        vq_syslog(LOG_INFO, "%s: %s time u %4.2f s %4.2f", "vqb_geteventrec_decrypt()", kStepNames[s],
                  static_cast<double>(gTimed.user[s]), static_cast<double>(gTimed.sys[s]));
        gTimed.user[s] = gTimed.sys[s] = 0;
    }
}

}  // namespace

eventRec *vqb_geteventrec_decrypt(FILE *fp, int *lineNum) {
    if (gTimed.ticks == 0) gTimed.ticks = sysconf(_SC_CLK_TCK);
    if (gTimed.rec != nullptr) {
        timed(kFreeLogRec, [] {
            freeLogRec(gTimed.rec);
            return 0;
        });
        free(gTimed.rec);
        gTimed.rec = nullptr;
    }
    gTimed.rec = timed(kCalloc, [] { return static_cast<eventRec *>(calloc(1, sizeof(eventRec))); });
    if (gTimed.rec == nullptr) {
        vqberrno = kNoMem;
        return nullptr;
    }
    if (lineNum != nullptr) (*lineNum)++;
    bool first = true;
    ssize_t got;
    for (;;) {
        errno = 0;
        got = timed(kGetLine, [fp] { return fp != nullptr ? getline(&gTimed.line, &gTimed.cap, fp) : -1; });
        // A failed read, even one that cut a line short, is an error, never
        // the end of the file.
        if (fp != nullptr && ferror(fp)) {
            vqberrno = VQBE_SYS_CALL;
            return nullptr;
        }
        if (got < 0) {
            vqberrno = errno == ENOMEM ? kNoMem : VQBE_EOF;
            if (first) report();
            return nullptr;
        }
        first = false;
        got = static_cast<ssize_t>(normalizeEventLine_(gTimed.line, static_cast<size_t>(got)));
        if (got > 0 && gTimed.line[0] != '#') break;
    }
    if ((logclass & LC_TRACE) != 0) vq_syslog(LOG_DEBUG2, "%s: line=%s", "vqb_geteventrec_decrypt()", gTimed.line);
    eventParseCtx ctx{};
    int err = timed(kReadEvent, [&ctx, got] {
        return parseEventLineN_(gTimed.line, static_cast<size_t>(got), gTimed.rec, &ctx, 1);
    });
    version = ctx.version;
    eventCopyErr_(vqbEventErrMsg, ctx.errMsg);
    vqberrno = err;
    return err == 0 ? gTimed.rec : nullptr;
}
