// Line reader: logical lines from streams, memory texts and file handles.
#include "base/conf/line_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/conf/reader_buffers.h"
#include "base/runtime/byte_scan.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

using namespace readerBuffers;

constexpr size_t kLineBufSize = 4352;   // first size of every line buffer
constexpr int kGetc2Size = 32768;       // process-wide buffer of _getNextLine_
constexpr int kHandleBufSize = 32768;   // default read buffer of a fileHandler


// How a byte source reports that it has no byte to give.
constexpr int kEndOfInput = -1;  // the input ended
constexpr int kByteLimit = -2;   // a file handle's byte limit was reached
constexpr int kReadError = -3;   // a read failed (errno tells why)

// The line buffers of the readers and the read-ahead of _getNextLine_.
struct LineReaderState {
    char *lineD2;            // getNextLineD2_ line
    size_t lineD2Size;
    char *rawD2;             // getNextLineD2_ raw copy
    size_t rawD2Size;
    char *bufLine;           // getBufNextLineD_
    size_t bufLineSize;
    char *fdLine;            // _getNextLine_
    size_t fdLineSize;
    unsigned char getc2Buf[kGetc2Size];
    int getc2Pos;
    int getc2Fill;
    int (*readFault)(void);  // test hook consulted before every read
};

LineReaderState g_lr;

// A line buffer kept between calls: allocated at its first size when
// missing. False when memory cannot be had.
bool keptBuf(char *&slot, size_t &size) {
    if (slot != nullptr) {
        return true;
    }
    slot = static_cast<char *>(std::malloc(kLineBufSize));
    size = slot != nullptr ? kLineBufSize : 0;
    return slot != nullptr;
}

void countLine(int *lineCounter) {
    if (lineCounter != nullptr) {
        ++*lineCounter;
    }
}

// True, with errno set, when the test hook says that the read about to be
// made is to fail.
bool readFaultInjected() {
    if (g_lr.readFault == nullptr) {
        return false;
    }
    int err = g_lr.readFault();
    if (err == 0) {
        return false;
    }
    errno = err;
    return true;
}

// The byte-order mark that some editors write at the start of a text file
// (UTF-8's EF BB BF). The readers read a file that begins with it as the
// same file without it: the mark is passed over where a file's offset 0 is
// read, never elsewhere, and only whole (EF BB followed by another byte is
// data). It must lie whole in the bytes of the read that takes offset 0; a
// read buffer of fewer than three bytes (an unbuffered stream, a handle
// opened with such a buffer) therefore gives it as data.
constexpr size_t kMarkSize = 3;

bool startsWithMark(const char *p, size_t n) {
    return n >= kMarkSize && static_cast<unsigned char>(p[0]) == 0xEF &&
           static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF;
}

// True when the next read of the descriptor takes the file's offset 0 (a
// descriptor without a position never does); errno is kept.
bool readsFileStart(int fd) {
    const int saved = errno;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    errno = saved;
    return at == 0;
}

// One read() of a descriptor into buf, restarted after a signal; the test
// hook may fail it.
ssize_t readBlock(int fd, void *buf, size_t size) {
    if (readFaultInjected()) {
        return -1;
    }
    ssize_t n;
    do {
        n = read(fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// ---------------------------------------------------------------------------
// Scanning blocks of bytes
//
// The logical-line algorithm looks for the next byte that needs a decision
// (a newline, and with comment handling a double quote, a '#' or a
// backslash) sixteen bytes at a time (base/runtime/byte_scan.h), storing
// each block into the line as it goes, white space made blanks; the bytes
// after the last whole block are taken one at a time.
//
// A block scanner offers two steps on the block at p:
//   take(p, line, raw, flag): stores the block into line with white space
//     made blanks (and as it is into raw, unless NULL) and returns one bit
//     for each byte that needs a decision (bit i for p[i]);
//   newlines(p): one bit for each newline of the block.
// ---------------------------------------------------------------------------

inline bool needsDecision(char c, int flag) {
    return c == '\n' || (flag != 0 && (c == '"' || c == '#' || c == '\\'));
}

// A white-space byte other than blank and newline (tab, vertical tab, form
// feed, carriage return) becomes a blank in a line.
inline char blanked(char c) { return static_cast<unsigned char>(c - 9) < 5 && c != '\n' ? ' ' : c; }

struct Blocks {
    static constexpr size_t kWidth = byteScan::kBytes;

    static uint32_t take(const char *p, char *line, char *raw, int flag) {
        // Bytes 9 to 13 (the newline among them) become blanks: a newline
        // stops the block's use at its place anyway.
        byteScan::blankCopy16(line, p);
        if (raw != nullptr) memcpy(raw, p, kWidth);
        uint32_t stop = byteScan::equal16(p, '\n');
        if (flag != 0)
            stop |= byteScan::equal16(p, '"') | byteScan::equal16(p, '#') | byteScan::equal16(p, '\\');
        return stop;
    }

    static uint32_t newlines(const char *p) { return byteScan::equal16(p, '\n'); }
};

// ---------------------------------------------------------------------------
// Logical lines
// ---------------------------------------------------------------------------

// The buffers a line is built in, kept by the caller: the line and, for
// getNextLineD2_, its raw copy (raw NULL when there is none). They grow,
// doubling, up to max bytes. The module's own buffers have constant stores,
// which the scan reads without building them for every line.
struct LineStore {
    char *&line;
    size_t &lineSize;
    char **raw;
    size_t *rawSize;
    size_t max;

    // The bytes both buffers hold.
    size_t room() const { return raw == nullptr || lineSize < *rawSize ? lineSize : *rawSize; }

    // Grows both buffers to at least need bytes; false when one cannot grow
    // (what they hold stays).
    [[gnu::noinline]] bool grow(size_t need) const {
        return growOne(line, lineSize, need) && (raw == nullptr || growOne(*raw, *rawSize, need));
    }

private:
    bool growOne(char *&buf, size_t &size, size_t need) const {
        if (need <= size) {
            return true;
        }
        if (need > max) {
            return false;
        }
        size_t newSize = size < kLineBufSize ? kLineBufSize : size;
        while (newSize < need) {
            newSize = newSize > max / 2 ? max : 2 * newSize;
        }
        char *p = static_cast<char *>(std::realloc(buf, newSize));
        if (p == nullptr) {
            return false;
        }
        buf = p;
        size = newSize;
        return true;
    }
};

enum class LineEnd { Newline, Comment, Input, Full };

// The logical-line algorithm over any byte source, a block at a time (see
// the block scanners above). A source offers its bytes as a run [p, end)
// that the scan consumes by advancing p; fill() makes at least one byte
// available, or returns a negative end code, which is stored into endCode.
// The line's length ends in *lenOut; it is not terminated. When the
// buffers cannot grow, the line ends with what they hold (LineEnd::Full).
//
// The line and its position are kept in locals: a store through a byte
// pointer could change any object's fields as far as the compiler knows.
template <class Blocks, bool kRaw, class Source>
LineEnd scanLine(Source &src, int *lineCounter, int flag, const LineStore &store, size_t *lenOut,
                 int &endCode) {
    constexpr size_t kWidth = Blocks::kWidth;
    char *line = store.line;
    char *raw = kRaw ? *store.raw : nullptr;
    size_t room = store.room();
    size_t len = 0;
    const char *p = src.p;
    const char *end = src.end;
    bool inQuotes = false;

    // Room for n more characters and the terminator.
    auto reserve = [&](size_t n) {
        size_t need = len + n + 1;
        if (need <= room) {
            return true;
        }
        bool grown = store.grow(need);
        line = store.line;
        raw = kRaw ? *store.raw : nullptr;
        room = store.room();
        return grown;
    };
    auto put = [&](char c, char rawc) {
        line[len] = c;
        if constexpr (kRaw) {
            raw[len] = rawc;
        }
        ++len;
    };
    // At least one byte in [p, end); false at the end of the input.
    auto more = [&]() {
        if (p != end) {
            return true;
        }
        src.p = p;
        int rc = src.fill();
        p = src.p;
        end = src.end;
        if (rc < 0) {
            endCode = rc;
            return false;
        }
        return true;
    };
    // Whole blocks: true when p stopped at a byte that needs a decision,
    // false when less than a block is left or the buffers lack room for
    // one. A double quote, and a '#' between quotes, is kept as it was
    // stored; only the quoting changes.
    auto takeBlocks = [&]() {
        while (static_cast<size_t>(end - p) >= kWidth) {
            if (len + kWidth + 1 > room && !reserve(kWidth)) {
                return false;
            }
            uint32_t hits = Blocks::take(p, line + len, kRaw ? raw + len : nullptr, flag);
            while (hits != 0) {
                unsigned k = static_cast<unsigned>(__builtin_ctz(hits));
                char c = p[k];
                if (c == '"') {
                    inQuotes = !inQuotes;
                } else if (c != '#' || !inQuotes) {
                    p += k;
                    len += k;
                    return true;
                }
                hits &= hits - 1;
            }
            p += kWidth;
            len += kWidth;
        }
        return false;
    };
    // Past the newline that ends a comment.
    auto skipComment = [&]() {
        for (;;) {
            if constexpr (kWidth != 0) {
                while (static_cast<size_t>(end - p) >= kWidth) {
                    uint32_t nl = Blocks::newlines(p);
                    if (nl != 0) {
                        p += __builtin_ctz(nl) + 1;
                        countLine(lineCounter);
                        return LineEnd::Comment;
                    }
                    p += kWidth;
                }
            }
            const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
            if (nl != nullptr) {
                p = static_cast<const char *>(nl) + 1;
                countLine(lineCounter);
                return LineEnd::Comment;
            }
            p = end;
            // A comment that runs into the end of the input ends the input.
            if (!more()) {
                return LineEnd::Input;
            }
        }
    };

    LineEnd how;
    for (;;) {
        bool stopped = false;
        if constexpr (kWidth != 0) {
            stopped = takeBlocks();
        }
        if (!stopped) {
            // What is left of the run after the blocks, a byte at a time.
            bool roomy = true;
            for (; p != end && !needsDecision(*p, flag); ++p) {
                roomy = reserve(1);
                if (!roomy) {
                    break;
                }
                put(blanked(*p), *p);
            }
            if (!roomy) {
                how = LineEnd::Full;
                break;
            }
            if (p == end) {
                if (!more()) {
                    how = LineEnd::Input;
                    break;
                }
                continue;
            }
        }
        if (!reserve(2)) {
            how = LineEnd::Full;
            break;
        }
        char c = *p++;
        if (c == '\n') {
            countLine(lineCounter);
            how = LineEnd::Newline;
            break;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '#' && !inQuotes) {
            how = skipComment();
            break;
        } else if (c == '\\') {
            if (!more()) {
                how = LineEnd::Input;
                break;
            }
            char d = *p++;
            if (d == '\n') {
                countLine(lineCounter);
                put(' ', '\n');
            } else if (isWhite(static_cast<unsigned char>(d))) {
                put(' ', d);
            } else {
                put('\\', '\\');
                put(d, d);
            }
            continue;
        }
        put(c, c);
    }
    src.p = p;
    *lenOut = len;
    return how;
}

// Reads one logical line into the store; true when a line is to be
// returned. countUnfinished: an unfinished last line counts as one line.
// *endCode receives the source's end code when the input ended the line,
// else 0. The line is terminated with its trailing blanks cut (a line of
// blanks keeps its first one), the raw copy as it is.
template <class Blocks, bool kRaw, class Source>
bool readLogical(Source &src, int *lineCounter, int flag, const LineStore &store, bool countUnfinished,
                 int *endCode) {
    int code = 0;
    size_t len = 0;
    LineEnd how = scanLine<Blocks, kRaw>(src, lineCounter, flag, store, &len, code);
    src.commit();
    *endCode = (how == LineEnd::Input) ? code : 0;
    char *line = store.line;
    if (how == LineEnd::Input) {
        // A line cut short by a failed read is no line; nor is one of
        // blanks only.
        if (code == kReadError) {
            return false;
        }
        size_t i = 0;
        while (i < len && line[i] == ' ') {
            ++i;
        }
        if (i == len) {
            return false;
        }
        if (countUnfinished) {
            countLine(lineCounter);
        }
    }
    if constexpr (kRaw) {
        (*store.raw)[len] = '\0';
    }
    while (len > 1 && line[len - 1] == ' ') {
        --len;
    }
    line[len] = '\0';
    return true;
}

// A stream, read straight from its buffer; the stream is locked by the
// caller. Whatever the scan consumed is marked read by commit().
struct StreamSource {
    FILE *fp;
    const char *p = nullptr;  // NULL: nothing of the buffer is looked at
    const char *end = nullptr;

    int fill() {
        commit();
        const bool fileStart = osStreamAtFileStart_(fp);
        int rc = take();
        if (rc == 0 && fileStart && startsWithMark(p, static_cast<size_t>(end - p))) {
            p += kMarkSize;
            if (p == end) {
                rc = take();
            }
        }
        return rc;
    }

    // The buffered bytes, refilling the buffer when it is used up.
    int take() {
        commit();
        p = end = nullptr;
        const char *start;
        size_t n = osStreamBuffered_(fp, &start);
        if (n == 0) {
            if (readFaultInjected()) {
                osStreamSetError_(fp);
                return kReadError;
            }
            int rc = osStreamFill_(fp);
            if (rc <= 0) {
                return rc == 0 ? kEndOfInput : kReadError;
            }
            n = osStreamBuffered_(fp, &start);
        }
        p = start;
        end = start + n;
        return 0;
    }

    void commit() {
        if (p != nullptr) {
            const char *start;
            osStreamBuffered_(fp, &start);
            osStreamSkip_(fp, static_cast<size_t>(p - start));
        }
    }
};

// A text in memory up to its terminating NUL, looked at in windows that
// grow while one line goes on, so that no call looks far past its line.
struct BufSource {
    char **cursor;
    const char *p = nullptr;
    const char *end = nullptr;
    size_t window = 256;

    int fill() {
        commit();
        if (cursor == nullptr || *cursor == nullptr) {
            return kEndOfInput;
        }
        p = *cursor;
        end = p + strnlen(p, window);
        if (window < (size_t{1} << 20)) {
            window *= 2;
        }
        return p == end ? kEndOfInput : 0;
    }

    void commit() {
        if (p != nullptr) {
            *cursor = const_cast<char *>(p);
        }
    }
};

// The stream's descriptor through the process-wide buffer of _getNextLine_.
// At the end of the file or on a read error the buffer is emptied for the
// next file.
struct FdSource {
    FILE *fp;
    const char *p = nullptr;
    const char *end = nullptr;

    int fill() {
        LineReaderState &s = g_lr;
        commit();
        while (s.getc2Pos >= s.getc2Fill) {
            const bool fileStart = readsFileStart(fileno(fp));
            ssize_t n = readBlock(fileno(fp), s.getc2Buf, sizeof s.getc2Buf);
            if (n < 1) {
                s.getc2Pos = 0;
                s.getc2Fill = 0;
                if (n < 0) {
                    osStreamSetError_(fp);
                    return kReadError;
                }
                return kEndOfInput;
            }
            s.getc2Fill = static_cast<int>(n);
            s.getc2Pos = fileStart && startsWithMark(reinterpret_cast<const char *>(s.getc2Buf),
                                                     static_cast<size_t>(n))
                             ? static_cast<int>(kMarkSize)
                             : 0;
        }
        p = reinterpret_cast<const char *>(s.getc2Buf) + s.getc2Pos;
        end = reinterpret_cast<const char *>(s.getc2Buf) + s.getc2Fill;
        return 0;
    }

    void commit() {
        if (p != nullptr) {
            g_lr.getc2Pos = static_cast<int>(p - reinterpret_cast<const char *>(g_lr.getc2Buf));
        }
    }
};

// Refills a handle's used-up read buffer: 1 when bytes came, 0 at the end of
// the file, -1 on a read error (the stream is then marked failed). A mark at
// the file's start is passed over and counts as delivered (the byte limit
// counts the file's bytes); a mark the limit cuts is data.
int refillHandle(fileHandler *h) {
    for (;;) {
        // Nothing delivered of a handle that began at offset 0: this read
        // takes the file's start.
        const bool fileStart = h->startOffset <= 0 && h->delivered == 0;
        ssize_t n = readBlock(fileno(h->fp), h->buf, static_cast<size_t>(h->bufSize));
        if (n < 1) {
            h->fill = 0;
            h->pos = 0;
            if (n < 0) {
                osStreamSetError_(h->fp);
                return -1;
            }
            return 0;
        }
        h->fill = static_cast<int32_t>(n);
        h->pos = 0;
        if (fileStart && startsWithMark(h->buf, static_cast<size_t>(n)) &&
            (h->byteLimit <= 0 || h->byteLimit >= static_cast<int64_t>(kMarkSize))) {
            h->pos = static_cast<int32_t>(kMarkSize);
            h->delivered = static_cast<int64_t>(kMarkSize);
        }
        if (h->pos < h->fill) {
            return 1;
        }
    }
}

// A file handle: its read buffer, offered up to the byte limit.
struct HandleSource {
    fileHandler *h;
    const char *p = nullptr;
    const char *end = nullptr;

    int fill() {
        commit();
        if (h->pos >= h->fill) {
            int rc = refillHandle(h);
            if (rc <= 0) {
                return rc == 0 ? kEndOfInput : kReadError;
            }
        }
        int64_t avail = h->fill - h->pos;
        if (h->byteLimit > 0) {
            int64_t allowed = h->byteLimit - h->delivered;
            if (allowed <= 0) {
                return kByteLimit;
            }
            avail = allowed < avail ? allowed : avail;
        }
        p = h->buf + h->pos;
        end = p + avail;
        return 0;
    }

    void commit() {
        if (p != nullptr) {
            int32_t taken = static_cast<int32_t>(p - (h->buf + h->pos));
            h->pos += taken;
            h->delivered += taken;
            p = end = nullptr;
        }
    }
};

// ---------------------------------------------------------------------------
// The line readers' bodies, compiled with the block scanner: run is
// the body, called through runBlocks.
// ---------------------------------------------------------------------------

// The body with the block scanner, inlined into one routine.
template <class Reader, class... Args>
[[gnu::flatten, gnu::noinline]] char *runBlocks(Args... args) {
    return Reader::template run<Blocks>(args...);
}

// getNextLineD2_, with the raw copy (kRaw) or without it.
template <bool kRaw>
struct StreamLines {
    template <class Blocks>
    static char *run(FILE *fp, int *lineCounter, int flag, char **rawOut) {
        LineReaderState &s = g_lr;
        vqerrno = 0;
        auto done = [rawOut]() -> char * {
            releaseBuf(g_lr.lineD2, g_lr.lineD2Size);
            releaseBuf(g_lr.rawD2, g_lr.rawD2Size);
            if constexpr (kRaw) {
                *rawOut = nullptr;
            }
            return nullptr;
        };
        if (!kRaw && s.rawD2 != nullptr) {
            releaseBuf(s.rawD2, s.rawD2Size);
        }
        if (!keptBuf(s.lineD2, s.lineD2Size) || (kRaw && !keptBuf(s.rawD2, s.rawD2Size))) {
            vqerrno = kNoMemory;
            return done();
        }
        if (fp == nullptr) {
            return done();
        }
        static constexpr LineStore store{g_lr.lineD2, g_lr.lineD2Size, kRaw ? &g_lr.rawD2 : nullptr,
                                         &g_lr.rawD2Size, SIZE_MAX};
        StreamSource src{fp};
        int endCode = 0;
        bool locked = osStreamLock_(fp);
        // A stream that failed once stays failed: what follows the failed
        // block is no continuation of what came before it.
        bool got = false;
        if (ferror_unlocked(fp)) {
            endCode = kReadError;
        } else {
            got = readLogical<Blocks, kRaw>(src, lineCounter, flag, store, true, &endCode);
        }
        osStreamUnlock_(fp, locked);
        if (!got) {
            if (endCode == kReadError) {
                vqerrno = kUnreadable;
            }
            return done();
        }
        if constexpr (kRaw) {
            *rawOut = s.rawD2;
        }
        return s.lineD2;
    }
};

// getBufNextLineD_.
struct BufLines {
    template <class Blocks>
    static char *run(char **cursor, int *lineCounter, int flag) {
        LineReaderState &s = g_lr;
        vqerrno = 0;
        if (!keptBuf(s.bufLine, s.bufLineSize)) {
            vqerrno = kNoMemory;
            return nullptr;
        }
        static constexpr LineStore store{g_lr.bufLine, g_lr.bufLineSize, nullptr, nullptr, SIZE_MAX};
        BufSource src{cursor};
        int endCode = 0;
        if (!readLogical<Blocks, false>(src, lineCounter, flag, store, false, &endCode)) {
            return nullptr;
        }
        return s.bufLine;
    }
};

// _getNextLine_.
struct FdLines {
    template <class Blocks>
    static char *run(FILE *fp, int *lineCounter, int flag) {
        LineReaderState &s = g_lr;
        vqerrno = 0;
        if (!keptBuf(s.fdLine, s.fdLineSize)) {
            vqerrno = kNoMemory;
            return nullptr;
        }
        if (fp == nullptr) {
            return nullptr;
        }
        if (ferror(fp)) {
            vqerrno = kUnreadable;
            return nullptr;
        }
        static constexpr LineStore store{g_lr.fdLine, g_lr.fdLineSize, nullptr, nullptr, SIZE_MAX};
        FdSource src{fp};
        int endCode = 0;
        if (!readLogical<Blocks, false>(src, lineCounter, flag, store, false, &endCode)) {
            if (endCode == kReadError) {
                vqerrno = kUnreadable;
            }
            return nullptr;
        }
        return s.fdLine;
    }
};

// _getNextLine3_.
struct HandleLines {
    template <class Blocks>
    static char *run(fileHandler *handle, int *lineCounter, int flag, int *eofOut) {
        vqerrno = 0;
        if (handle == nullptr || handle->fp == nullptr) {
            return nullptr;
        }
        if (handle->line == nullptr) {
            handle->line = static_cast<char *>(std::malloc(kLineBufSize));
            if (handle->line == nullptr) {
                handle->lineSize = 0;
                vqerrno = kNoMemory;
                return nullptr;
            }
            handle->lineSize = static_cast<int32_t>(kLineBufSize);
        }
        if (ferror(handle->fp)) {
            vqerrno = kUnreadable;
            return nullptr;
        }
        size_t size = static_cast<size_t>(handle->lineSize);
        LineStore store{handle->line, size, nullptr, nullptr, static_cast<size_t>(INT32_MAX)};
        HandleSource src{handle};
        int endCode = 0;
        bool got = readLogical<Blocks, false>(src, lineCounter, flag, store, false, &endCode);
        handle->lineSize = static_cast<int32_t>(size);
        if (!got) {
            if (endCode == kEndOfInput && eofOut != nullptr) {
                *eofOut = 1;
            } else if (endCode == kReadError) {
                vqerrno = kUnreadable;
            }
            return nullptr;
        }
        return handle->line;
    }
};

}  // namespace

void vq_setLineReadFault_(int (*hook)(void)) { g_lr.readFault = hook; }

int vq_lineReadFault_(void) { return g_lr.readFault != nullptr ? g_lr.readFault() : 0; }

int vq_setLineWideBlocks_(int) { return 0; }

char *getNextLineD2_(FILE *fp, int *lineCounter, int flag, char **rawOut, int wantRaw) {
    if (wantRaw != 0 && rawOut != nullptr) {
        return runBlocks<StreamLines<true>>(fp, lineCounter, flag, rawOut);
    }
    return runBlocks<StreamLines<false>>(fp, lineCounter, flag, rawOut);
}

char *getNextLineD_(FILE *fp, int *lineCounter, int flag) {
    return runBlocks<StreamLines<false>>(fp, lineCounter, flag, static_cast<char **>(nullptr));
}

char *getNextLineC_(FILE *fp, int *lineCounter, int flag) {
    char *line;
    while ((line = getNextLineD_(fp, lineCounter, flag)) != nullptr) {
        for (const char *p = line; *p != '\0'; ++p) {
            if (*p != ' ') {
                return line;
            }
        }
    }
    return nullptr;
}

char *getNextLine_(FILE *fp, int flag) {
    int lines = 0;
    return getNextLineC_(fp, &lines, flag);
}

int skipStreamMark_(FILE *fp) {
    if (fp == nullptr) {
        return 0;
    }
    const bool locked = osStreamLock_(fp);
    int rc = 1;
    if (osStreamAtFileStart_(fp)) {
        // The caller's own reads never ask the test seam, nor does this one.
        const char *start;
        if (osStreamBuffered_(fp, &start) == 0) {
            rc = osStreamFill_(fp);
        }
        if (rc > 0) {
            const size_t n = osStreamBuffered_(fp, &start);
            if (startsWithMark(start, n)) {
                osStreamSkip_(fp, kMarkSize);
            }
        }
    }
    osStreamUnlock_(fp, locked);
    return rc < 0 ? -1 : 0;
}

int getbufc(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr || **cursor == '\0') {
        return -1;
    }
    return static_cast<unsigned char>(*(*cursor)++);
}

char *getBufNextLineD_(char **cursor, int *lineCounter, int flag) {
    return runBlocks<BufLines>(cursor, lineCounter, flag);
}

char *getBufNextLineC_(char **cursor, int *lineCounter, int flag) {
    char *line;
    while ((line = getBufNextLineD_(cursor, lineCounter, flag)) != nullptr) {
        for (const char *p = line; *p != '\0'; ++p) {
            if (*p != ' ') {
                return line;
            }
        }
    }
    return nullptr;
}

char *_getNextLine_(FILE *fp, int *lineCounter, int flag) {
    return runBlocks<FdLines>(fp, lineCounter, flag);
}

char *_getNextLine3_(fileHandler *handle, int *lineCounter, int flag, int *eofOut) {
    return runBlocks<HandleLines>(handle, lineCounter, flag, eofOut);
}

void subNewLine_(char *text) {
    if (text == nullptr) {
        return;
    }
    char *out = text;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p != '\n') {
            *out++ = *p;
        }
    }
    *out = '\0';
}

// ---------------------------------------------------------------------------
// File handle
// ---------------------------------------------------------------------------

fileHandler *_openfile_(const char *path, const char *mode, int bufSize, int64_t startOffset,
                        int64_t byteLimit) {
    if (path == nullptr || mode == nullptr || bufSize < 0) {
        return nullptr;
    }
    auto *h = static_cast<fileHandler *>(std::calloc(1, sizeof(fileHandler)));
    if (h == nullptr) {
        return nullptr;
    }
    h->bufSize = (bufSize == 0) ? kHandleBufSize : bufSize;
    h->path = strdup(path);
    h->buf = static_cast<char *>(std::malloc(static_cast<size_t>(h->bufSize)));
    if (h->path == nullptr || h->buf == nullptr) {
        _closefile_(h);
        return nullptr;
    }
    h->fp = std::fopen(path, mode);
    if (h->fp == nullptr) {
        _closefile_(h);
        return nullptr;
    }
    // A position that cannot be taken would silently deliver the wrong bytes.
    if (startOffset > 0 && lseek(fileno(h->fp), static_cast<off_t>(startOffset), SEEK_SET) < 0) {
        _closefile_(h);
        return nullptr;
    }
    h->startOffset = startOffset;
    h->byteLimit = byteLimit;
    h->delivered = 0;
    return h;
}

int _getc3(fileHandler *h) {
    if (h == nullptr || h->fp == nullptr || ferror(h->fp)) {
        return -1;
    }
    if (h->pos >= h->fill && refillHandle(h) <= 0) {
        return -1;
    }
    if (h->byteLimit > 0 && h->delivered + 1 > h->byteLimit) {
        return -2;
    }
    ++h->delivered;
    return static_cast<unsigned char>(h->buf[h->pos++]);
}

void _closefile_(fileHandler *h) {
    if (h == nullptr) {
        return;
    }
    if (h->fp != nullptr) {
        std::fclose(h->fp);
    }
    std::free(h->buf);
    std::free(h->path);
    std::free(h->line);
    std::free(h);
}

void wipeLineWords_(void) {
    wipeWordBuffers_();
    wipeValueBuffers_();
    wipeNameBuffers_();
    LineReaderState &s = g_lr;
    // A line buffer keeps what a longer line before left past the terminator.
    if (s.lineD2 != nullptr) explicit_bzero(s.lineD2, s.lineD2Size);
    if (s.rawD2 != nullptr) explicit_bzero(s.rawD2, s.rawD2Size);
    if (s.bufLine != nullptr) explicit_bzero(s.bufLine, s.bufLineSize);
    if (s.fdLine != nullptr) explicit_bzero(s.fdLine, s.fdLineSize);
}

int free4words(void) {
    LineReaderState &s = g_lr;
    releaseValueQ_();
    releaseBuf(s.lineD2, s.lineD2Size);
    releaseBuf(s.rawD2, s.rawD2Size);
    releaseBuf(s.bufLine, s.bufLineSize);
    releaseBuf(s.fdLine, s.fdLineSize);
    return 0;
}
