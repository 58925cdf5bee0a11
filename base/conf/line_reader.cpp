// Line and word reader: logical lines from streams, memory texts and file
// handles; words and values cut from lines; the quoted-string record notation.
#include "base/conf/line_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

constexpr size_t kLineBufSize = 4352;   // first size of every line buffer
constexpr size_t kGrowStep = 512;       // line and value buffers grow by this
constexpr size_t kValueBufSize = 512;   // first size of the value buffers
constexpr size_t kWordSet2Size = 4608;  // first size of getNextWordSet2's buffer
constexpr int kGetc2Size = 32768;       // process-wide buffer of _getNextLine_
constexpr int kHandleBufSize = 32768;   // default read buffer of a fileHandler

constexpr int kNoMemory = 23;
constexpr int kBadSyntax = 68;
constexpr int kBadQuoted = 126;

// Every result buffer of the module and the read-ahead of _getNextLine_.
struct LineReaderState {
    char word[4096];         // getNextWord_
    char word1[4608];        // getNextWord1_
    char word2[4096];        // getNextWord2_
    char wordNoStrip[4096];  // getNextWordNoStrip_
    char wordSet[4608];      // getNextWordSet
    char str[2048];          // getNextStr_
    char *wordSet2;          // getNextWordSet2
    char *valueQ;            // getNextValueQ_
    char *valueQLong;        // getNextValueQLong_
    char *valueQEx;          // getNextValueQEx_
    char *valueQ2;           // getNextValueQ2_
    char *lineD2;            // getNextLineD2_ line
    char *rawD2;             // getNextLineD2_ raw copy
    char *bufLine;           // getBufNextLineD_
    char *fdLine;            // _getNextLine_
    unsigned char getc2Buf[kGetc2Size];
    int getc2Pos;
    int getc2Fill;
    char *brackets;          // stripBlanksBetweenBrackets
};

LineReaderState g_lr;

void releaseBuf(char *&slot) {
    std::free(slot);
    slot = nullptr;
}

// Releases the old contents of a per-call heap buffer and allocates it afresh.
char *freshBuf(char *&slot, size_t size) {
    releaseBuf(slot);
    slot = static_cast<char *>(std::malloc(size));
    return slot;
}

inline bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void countLine(int *lineCounter) {
    if (lineCounter != nullptr) {
        ++*lineCounter;
    }
}

// ---------------------------------------------------------------------------
// Logical lines
// ---------------------------------------------------------------------------

// The line being built (and, for getNextLineD2_, its raw copy). Both grow in
// steps of kGrowStep up to maxSize; reserve() keeps room for two characters
// and the terminator.
class LineBuilder {
public:
    LineBuilder(char *&line, size_t &lineSize, char **raw, size_t *rawSize, size_t maxSize)
        : line_(line), lineSize_(lineSize), raw_(raw), rawSize_(rawSize), max_(maxSize) {}

    bool reserve() {
        if (len_ + 3 <= lineSize_ && (raw_ == nullptr || len_ + 3 <= *rawSize_)) {
            return true;
        }
        if (lineSize_ > max_ - kGrowStep) {
            return false;
        }
        size_t newSize = lineSize_ + kGrowStep;
        char *p = static_cast<char *>(std::realloc(line_, newSize));
        if (p == nullptr) {
            return false;
        }
        line_ = p;
        lineSize_ = newSize;
        if (raw_ != nullptr) {
            char *r = static_cast<char *>(std::realloc(*raw_, newSize));
            if (r == nullptr) {
                return false;
            }
            *raw_ = r;
            *rawSize_ = newSize;
        }
        return true;
    }

    void put(char c, char rawc) {
        line_[len_] = c;
        if (raw_ != nullptr) {
            (*raw_)[len_] = rawc;
        }
        ++len_;
    }

    // True when the line holds a character other than a blank.
    bool hasContent() const {
        for (size_t i = 0; i < len_; ++i) {
            if (line_[i] != ' ') {
                return true;
            }
        }
        return false;
    }

    // Terminates the raw copy as it is and the line with its trailing blanks
    // cut (a line of blanks keeps its first one).
    void finish() {
        if (raw_ != nullptr) {
            (*raw_)[len_] = '\0';
        }
        size_t n = len_;
        while (n > 1 && line_[n - 1] == ' ') {
            --n;
        }
        line_[n] = '\0';
    }

private:
    char *&line_;
    size_t &lineSize_;
    char **raw_;
    size_t *rawSize_;
    size_t max_;
    size_t len_ = 0;
};

enum class LineEnd { Newline, Comment, Input, Full };

// The logical-line algorithm over any byte source; next() yields a byte
// (0-255) or a negative end code, which is stored into endCode.
template <class Next>
LineEnd scanLine(Next &next, int *lineCounter, int flag, LineBuilder &b, int &endCode) {
    bool inQuotes = false;
    for (;;) {
        if (!b.reserve()) {
            return LineEnd::Full;
        }
        int c = next();
        if (c < 0) {
            endCode = c;
            return LineEnd::Input;
        }
        if (c == '\n') {
            countLine(lineCounter);
            return LineEnd::Newline;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (flag != 0 && c == '#' && !inQuotes) {
            // A comment that runs into the end of the input ends the input.
            while ((c = next()) >= 0 && c != '\n') {
            }
            if (c < 0) {
                endCode = c;
                return LineEnd::Input;
            }
            countLine(lineCounter);
            return LineEnd::Comment;
        } else if (flag != 0 && c == '\\') {
            int d = next();
            if (d < 0) {
                endCode = d;
                return LineEnd::Input;
            }
            if (d == '\n') {
                countLine(lineCounter);
                b.put(' ', '\n');
            } else if (isWhite(d)) {
                b.put(' ', static_cast<char>(d));
            } else {
                b.put('\\', '\\');
                b.put(static_cast<char>(d), static_cast<char>(d));
            }
            continue;
        }
        char ch = static_cast<char>(c);
        b.put(isWhite(c) ? ' ' : ch, ch);
    }
}

// Reads one logical line into b; true when a line is to be returned.
// countUnfinished: an unfinished last line counts as one line.
template <class Next>
bool readLogical(Next &next, int *lineCounter, int flag, LineBuilder &b, bool countUnfinished,
                 int *endCode) {
    int code = 0;
    LineEnd how = scanLine(next, lineCounter, flag, b, code);
    if (endCode != nullptr) {
        *endCode = (how == LineEnd::Input) ? code : 0;
    }
    if (how == LineEnd::Input) {
        if (!b.hasContent()) {
            return false;
        }
        if (countUnfinished) {
            countLine(lineCounter);
        }
    }
    b.finish();
    return true;
}

// Byte source of the stream readers; the stream is locked by the caller.
struct StreamSource {
    FILE *fp;
    int operator()() { return getc_unlocked(fp); }
};

struct BufSource {
    char **cursor;
    int operator()() { return getbufc(cursor); }
};

// Next byte of the stream's descriptor through the process-wide buffer; -1 at
// end of file or on a read error (the buffer is then emptied for the next file).
int getc2(FILE *fp) {
    LineReaderState &s = g_lr;
    if (s.getc2Pos >= s.getc2Fill) {
        ssize_t n;
        do {
            n = read(fileno(fp), s.getc2Buf, sizeof s.getc2Buf);
        } while (n < 0 && errno == EINTR);
        if (n < 1) {
            s.getc2Pos = 0;
            s.getc2Fill = 0;
            return -1;
        }
        s.getc2Fill = static_cast<int>(n);
        s.getc2Pos = 0;
    }
    return s.getc2Buf[s.getc2Pos++];
}

struct FdSource {
    FILE *fp;
    int operator()() { return getc2(fp); }
};

struct HandleSource {
    fileHandler *h;
    int operator()() { return _getc3(h); }
};

}  // namespace

char *getNextLineD2_(FILE *fp, int *lineCounter, int flag, char **rawOut, int wantRaw) {
    LineReaderState &s = g_lr;
    vqerrno = 0;
    bool raw = wantRaw != 0 && rawOut != nullptr;
    releaseBuf(s.rawD2);
    if (freshBuf(s.lineD2, kLineBufSize) == nullptr ||
        (raw && freshBuf(s.rawD2, kLineBufSize) == nullptr)) {
        releaseBuf(s.lineD2);
        if (raw) {
            *rawOut = nullptr;
        }
        vqerrno = kNoMemory;
        return nullptr;
    }
    if (fp == nullptr) {
        releaseBuf(s.lineD2);
        releaseBuf(s.rawD2);
        if (raw) {
            *rawOut = nullptr;
        }
        return nullptr;
    }
    size_t lineSize = kLineBufSize;
    size_t rawSize = kLineBufSize;
    LineBuilder b(s.lineD2, lineSize, raw ? &s.rawD2 : nullptr, &rawSize, SIZE_MAX);
    StreamSource src{fp};
    flockfile(fp);
    bool got = readLogical(src, lineCounter, flag, b, true, nullptr);
    funlockfile(fp);
    if (!got) {
        releaseBuf(s.lineD2);
        releaseBuf(s.rawD2);
        if (raw) {
            *rawOut = nullptr;
        }
        return nullptr;
    }
    if (raw) {
        *rawOut = s.rawD2;
    }
    return s.lineD2;
}

char *getNextLineD_(FILE *fp, int *lineCounter, int flag) {
    return getNextLineD2_(fp, lineCounter, flag, nullptr, 0);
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

int getbufc(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr || **cursor == '\0') {
        return -1;
    }
    return static_cast<unsigned char>(*(*cursor)++);
}

char *getBufNextLineD_(char **cursor, int *lineCounter, int flag) {
    LineReaderState &s = g_lr;
    vqerrno = 0;
    if (freshBuf(s.bufLine, kLineBufSize) == nullptr) {
        vqerrno = kNoMemory;
        return nullptr;
    }
    size_t size = kLineBufSize;
    LineBuilder b(s.bufLine, size, nullptr, nullptr, SIZE_MAX);
    BufSource src{cursor};
    if (!readLogical(src, lineCounter, flag, b, false, nullptr)) {
        return nullptr;
    }
    return s.bufLine;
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
    LineReaderState &s = g_lr;
    vqerrno = 0;
    if (freshBuf(s.fdLine, kLineBufSize) == nullptr) {
        vqerrno = kNoMemory;
        return nullptr;
    }
    if (fp == nullptr) {
        return nullptr;
    }
    size_t size = kLineBufSize;
    LineBuilder b(s.fdLine, size, nullptr, nullptr, SIZE_MAX);
    FdSource src{fp};
    if (!readLogical(src, lineCounter, flag, b, false, nullptr)) {
        return nullptr;
    }
    return s.fdLine;
}

char *_getNextLine3_(fileHandler *handle, int *lineCounter, int flag, int *eofOut) {
    vqerrno = 0;
    if (handle == nullptr) {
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
    size_t size = static_cast<size_t>(handle->lineSize);
    LineBuilder b(handle->line, size, nullptr, nullptr, static_cast<size_t>(INT32_MAX));
    HandleSource src{handle};
    int endCode = 0;
    bool got = readLogical(src, lineCounter, flag, b, false, &endCode);
    handle->lineSize = static_cast<int32_t>(size);
    if (!got) {
        if (endCode == -1 && eofOut != nullptr) {
            *eofOut = 1;
        }
        return nullptr;
    }
    return handle->line;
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
    if (h == nullptr || h->fp == nullptr) {
        return -1;
    }
    if (h->pos >= h->fill) {
        ssize_t n;
        do {
            n = read(fileno(h->fp), h->buf, static_cast<size_t>(h->bufSize));
        } while (n < 0 && errno == EINTR);
        if (n < 1) {
            h->fill = 0;
            h->pos = 0;
            return -1;
        }
        h->fill = static_cast<int32_t>(n);
        h->pos = 0;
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

// ---------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------

namespace {

// Passes over the characters `skip` accepts, copies what follows up to the
// first character `stop` accepts (at most size - 1 characters, size > 0)
// into buf and leaves the cursor where the copy stopped. Null when nothing
// was copied.
template <typename Skip, typename Stop>
char *copyToken(char **cursor, char *buf, size_t size, Skip skip, Stop stop) {
    const char *p = *cursor;
    while (skip(*p)) {
        ++p;
    }
    size_t n = 0;
    while (*p != '\0' && !stop(*p) && n < size - 1) {
        buf[n++] = *p++;
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

bool whiteChar(char c) { return isWhite(static_cast<unsigned char>(c)); }

// Copies the white-space-ended word at *cursor into buf (at most size - 1
// characters) and leaves the cursor where the copy stopped.
char *copyWord(char **cursor, char *buf, size_t size) {
    if (cursor == nullptr || *cursor == nullptr || buf == nullptr || size == 0) {
        return nullptr;
    }
    return copyToken(cursor, buf, size, whiteChar, whiteChar);
}

char *copyWord2(char **cursor, char *buf, size_t size) {
    if (cursor == nullptr || *cursor == nullptr || buf == nullptr || size == 0) {
        return nullptr;
    }
    const char *p = *cursor;
    while (isWhite(static_cast<unsigned char>(*p))) {
        ++p;
    }
    size_t n = 0;
    bool inBrackets = false;
    while (*p != '\0' && n < size - 1) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (inBrackets) {
            if (isWhite(c)) {
                ++p;
                continue;
            }
            if (c == ']') {
                inBrackets = false;
            }
        } else {
            if (isWhite(c)) {
                break;
            }
            if (c == '[') {
                inBrackets = true;
            }
        }
        buf[n++] = *p++;
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

}  // namespace

char *getNextWord_(char **cursor) { return copyWord(cursor, g_lr.word, sizeof g_lr.word); }

char *getNextWord_r(char **cursor, char *buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return nullptr;
    }
    return copyWord(cursor, buffer, static_cast<size_t>(size));
}

char *getNextWord1_(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    return copyToken(cursor, g_lr.word1, sizeof g_lr.word1, whiteChar,
                     [](char c) { return whiteChar(c) || c == ',' || c == '[' || c == ']'; });
}

char *getNextWord2_(char **cursor) { return copyWord2(cursor, g_lr.word2, sizeof g_lr.word2); }

char *getNextWord2_r(char **cursor, char *buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return nullptr;
    }
    return copyWord2(cursor, buffer, static_cast<size_t>(size));
}

char *getNextWordNoStrip_(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    char *buf = g_lr.wordNoStrip;
    const size_t size = sizeof g_lr.wordNoStrip;
    const char *p = *cursor;
    size_t n = 0;
    while (*p != '\0' && isWhite(static_cast<unsigned char>(*p)) && n < size - 1) {
        buf[n++] = *p++;
    }
    while (*p != '\0' && !isWhite(static_cast<unsigned char>(*p)) && n < size - 1) {
        buf[n++] = *p++;
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

int charInSet(char c, const char *set) {
    if (c == '\0' || set == nullptr) {
        return 0;
    }
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

int setInStr(const char *text, const char *set) {
    if (text == nullptr || *text == '\0' || set == nullptr) {
        return 0;
    }
    for (const char *p = set; *p != '\0'; ++p) {
        if (twc_strchr(text, static_cast<unsigned char>(*p)) != nullptr) {
            return 1;
        }
    }
    return 0;
}

char *getNextWordSet(char **cursor, const char *separators) {
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    auto separator = [separators](char c) { return charInSet(c, separators) != 0; };
    return copyToken(cursor, g_lr.wordSet, sizeof g_lr.wordSet, separator, separator);
}

char *getNextWordSet2(char **cursor, const char *separators) {
    LineReaderState &s = g_lr;
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    if (freshBuf(s.wordSet2, kWordSet2Size) == nullptr) {
        vqerrno = kNoMemory;
        return nullptr;
    }
    size_t size = kWordSet2Size;
    const char *p = *cursor;
    while (charInSet(*p, separators) != 0) {
        ++p;
    }
    size_t n = 0;
    while (*p != '\0' && charInSet(*p, separators) == 0) {
        if (n + 1 >= size) {
            char *q = static_cast<char *>(std::realloc(s.wordSet2, size + kGrowStep));
            if (q == nullptr) {
                releaseBuf(s.wordSet2);
                vqerrno = kNoMemory;
                return nullptr;
            }
            s.wordSet2 = q;
            size += kGrowStep;
        }
        s.wordSet2[n++] = *p++;
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    s.wordSet2[n] = '\0';
    return s.wordSet2;
}

char *getNextStr_(char **cursor, const char *quotes) {
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    char *buf = g_lr.str;
    const size_t cap = sizeof g_lr.str - 1;
    char *p = *cursor;
    while (*p == ' ') {
        ++p;
    }
    *cursor = p;
    if (*p == '\0') {
        return nullptr;
    }
    if (charInSet(*p, quotes) != 0) {
        ++p;
        *cursor = p;
        const char *close = nullptr;
        for (const char *q = quotes; *q != '\0' && close == nullptr; ++q) {
            close = std::strchr(p, *q);
        }
        if (close == nullptr || close == p) {
            vqerrno = kBadQuoted;
            return nullptr;
        }
        size_t n = static_cast<size_t>(close - p);
        // Too long for the buffer: refused rather than cut.
        if (n > cap) {
            vqerrno = kBadQuoted;
            return nullptr;
        }
        std::memcpy(buf, p, n);
        buf[n] = '\0';
        *cursor = const_cast<char *>(close) + 1;
        if (std::strspn(buf, " ") == n) {
            vqerrno = kBadQuoted;
            return nullptr;
        }
        return buf;
    }
    size_t n = 0;
    while (*p != '\0' && *p != ' ' && charInSet(*p, quotes) == 0 && n < cap) {
        buf[n++] = *p++;
    }
    *cursor = p;
    if (n == 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

namespace {

// A growing value buffer held in one of the module's slots.
class ValueBuf {
public:
    explicit ValueBuf(char *&slot) : slot_(slot) {}

    // Releases the previous value and allocates room for a first word of
    // length n; false (vqerrno 23) when memory cannot be had.
    bool start(size_t n) {
        size_ = (n < kValueBufSize) ? kValueBufSize : 2 * n + 1;
        if (freshBuf(slot_, size_) == nullptr) {
            vqerrno = kNoMemory;
            return false;
        }
        len_ = 0;
        slot_[0] = '\0';
        return true;
    }

    // Appends n bytes (after one blank when asked), growing by n + 512 when
    // they do not fit; false when the buffer cannot grow (the value so far
    // stays).
    bool append(const char *s, size_t n, bool blankBefore = false) {
        size_t need = n + (blankBefore ? 1 : 0);
        if (len_ + need + 1 > size_) {
            size_t newSize = size_ + n + kValueBufSize;
            char *p = static_cast<char *>(std::realloc(slot_, newSize));
            if (p == nullptr) {
                return false;
            }
            slot_ = p;
            size_ = newSize;
        }
        if (blankBefore) {
            slot_[len_++] = ' ';
        }
        std::memcpy(slot_ + len_, s, n);
        len_ += n;
        slot_[len_] = '\0';
        return true;
    }

    bool appendWord(const char *w, bool blankBefore) { return append(w, std::strlen(w), blankBefore); }

    void cut(size_t at) {
        len_ = at;
        slot_[at] = '\0';
    }

    void fail(int err) {
        releaseBuf(slot_);
        vqerrno = err;
    }

    char *data() const { return slot_; }
    size_t len() const { return len_; }

private:
    char *&slot_;
    size_t size_ = 0;
    size_t len_ = 0;
};

// First steps shared by the word-based value readers: the next word, and
// whether it opens a value. Returns the word; *opened tells whether the open
// character was dropped (or the lone open character replaced by the next
// word). NULL with vqerrno 68 when a lone open character has no word after it.
char *firstValueWord(char **cursor, char open, bool *opened) {
    *opened = false;
    char *w = getNextWord_(cursor);
    if (w == nullptr || w[0] != open) {
        return w;
    }
    *opened = true;
    if (w[1] == '\0') {
        w = getNextWord_(cursor);
        if (w == nullptr) {
            vqerrno = kBadSyntax;
        }
        return w;
    }
    return w + 1;
}

// Position of the first close character at nesting depth 0, or -1.
long depthZeroClose(const char *v, size_t len, char open, char close) {
    int depth = 0;
    for (size_t i = 0; i < len; ++i) {
        if (v[i] == close) {
            if (depth == 0) {
                return static_cast<long>(i);
            }
            --depth;
        } else if (v[i] == open) {
            ++depth;
        }
    }
    return -1;
}

}  // namespace

char *getNextValueQ_(char **cursor, char open, char close) {
    vqerrno = 0;
    bool opened;
    char *w = firstValueWord(cursor, open, &opened);
    if (w == nullptr || !opened) {
        return w;
    }
    ValueBuf v(g_lr.valueQ);
    size_t n = std::strlen(w);
    if (!v.start(n)) {
        return nullptr;
    }
    v.append(w, n);
    const char *first = std::strchr(v.data(), close);
    if (first != nullptr) {
        if (first[1] != '\0') {
            v.fail(kBadSyntax);
            return nullptr;
        }
        v.cut(static_cast<size_t>(first - v.data()));
        return v.data();
    }
    for (;;) {
        w = getNextWord_(cursor);
        if (w == nullptr) {
            v.fail(kBadSyntax);
            return nullptr;
        }
        if (w[0] == close && w[1] == '\0') {
            return v.data();
        }
        if (!v.appendWord(w, true)) {
            return v.data();
        }
        const char *last = std::strrchr(v.data(), close);
        if (last != nullptr) {
            if (last[1] != '\0') {
                v.fail(kBadSyntax);
                return nullptr;
            }
            v.cut(static_cast<size_t>(last - v.data()));
            return v.data();
        }
    }
}

char *getNextValueQLong_(char **cursor, char open, char close) {
    vqerrno = 0;
    bool opened;
    char *w = firstValueWord(cursor, open, &opened);
    if (w == nullptr || !opened) {
        return w;
    }
    ValueBuf v(g_lr.valueQLong);
    size_t n = std::strlen(w);
    if (!v.start(n)) {
        return nullptr;
    }
    v.append(w, n);
    const char *first = std::strchr(v.data(), close);
    if (first != nullptr) {
        v.cut(static_cast<size_t>(first - v.data()));
        return v.data();
    }
    for (;;) {
        w = getNextWordNoStrip_(cursor);
        if (w == nullptr) {
            v.fail(kBadSyntax);
            return nullptr;
        }
        if (w[0] == close && w[1] == '\0') {
            return v.data();
        }
        if (!v.appendWord(w, false)) {
            return v.data();
        }
        const char *last = std::strrchr(v.data(), close);
        if (last != nullptr) {
            v.cut(static_cast<size_t>(last - v.data()));
            return v.data();
        }
    }
}

char *getNextValueQEx_(char **cursor, char open, char close) {
    vqerrno = 0;
    bool opened;
    char *w = firstValueWord(cursor, open, &opened);
    if (w == nullptr || !opened) {
        return w;
    }
    ValueBuf v(g_lr.valueQEx);
    size_t n = std::strlen(w);
    if (!v.start(n)) {
        return nullptr;
    }
    v.append(w, n);
    for (bool firstWord = true;; firstWord = false) {
        if (!firstWord) {
            w = getNextWord_(cursor);
            if (w == nullptr) {
                v.fail(kBadSyntax);
                return nullptr;
            }
            if (w[0] == close && w[1] == '\0') {
                return v.data();
            }
            if (!v.appendWord(w, true)) {
                return v.data();
            }
        }
        long at = depthZeroClose(v.data(), v.len(), open, close);
        if (at >= 0) {
            if (static_cast<size_t>(at) + 1 != v.len()) {
                v.fail(kBadSyntax);
                return nullptr;
            }
            v.cut(static_cast<size_t>(at));
            return v.data();
        }
    }
}

char *getNextValueQ2_(char **cursor, char open, char close) {
    vqerrno = 0;
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    char *p = *cursor;
    while (isWhite(static_cast<unsigned char>(*p))) {
        ++p;
    }
    *cursor = p;
    if (*p == '\0') {
        return nullptr;
    }
    ValueBuf v(g_lr.valueQ2);
    if (!v.start(0)) {
        return nullptr;
    }
    if (*p != open) {
        vqerrno = kBadQuoted;
        char *start = p;
        while (*p != '\0' && !isWhite(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (!v.append(start, static_cast<size_t>(p - start))) {
            v.fail(kNoMemory);
            return nullptr;
        }
        *cursor = p;
        return v.data();
    }
    ++p;
    const char *end = std::strchr(p, close);
    if (end == nullptr) {
        v.fail(kBadSyntax);
        return nullptr;
    }
    for (; p < end; ++p) {
        if (!isWhite(static_cast<unsigned char>(*p)) && !v.append(p, 1)) {
            break;  // the value gathered so far
        }
    }
    *cursor = const_cast<char *>(end) + 1;
    return v.data();
}

// ---------------------------------------------------------------------------
// Quoted strings
// ---------------------------------------------------------------------------

int addQStr(FILE *fp, const char *text) {
    if (fp == nullptr) {
        return -1;
    }
    if (text == nullptr) {
        text = "";
    }
    if (putc(' ', fp) == EOF || putc('"', fp) == EOF) {
        return -1;
    }
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"' && putc('"', fp) == EOF) {
            return -1;
        }
        if (putc(*p, fp) == EOF) {
            return -1;
        }
    }
    return putc('"', fp) == EOF ? -1 : 0;
}

int stripQStr(const char *source, char *destination) {
    if (source == nullptr || destination == nullptr) {
        return -1;
    }
    const char *p = std::strchr(source, '"');
    if (p == nullptr) {
        return -1;
    }
    ++p;
    char *out = destination;
    while (*p != '\0') {
        if (*p == '"') {
            if (p[1] == '"') {
                *out++ = '"';
                p += 2;
                continue;
            }
            *out = '\0';
            long consumed = (p - source) + 1;
            return consumed > INT_MAX ? -1 : static_cast<int>(consumed);
        }
        *out++ = *p++;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Other helpers
// ---------------------------------------------------------------------------

char *reverse_strstr(const char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    const char *last = nullptr;
    const char *p = text;
    const char *hit;
    while ((hit = std::strstr(p, pattern)) != nullptr) {
        last = hit;
        if (*hit == '\0') {
            break;
        }
        p = hit + 1;
    }
    return const_cast<char *>(last);
}

char *stripBlanksBetweenBrackets(const char *name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (std::strchr(name, '[') == nullptr) {
        return putstr_(name);
    }
    char *out = freshBuf(g_lr.brackets, std::strlen(name) + 1);
    if (out == nullptr) {
        return nullptr;
    }
    size_t n = 0;
    bool inBrackets = false;
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '[') {
            inBrackets = true;
        } else if (*p == ']') {
            inBrackets = false;
        } else if (*p == ' ' && inBrackets) {
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
    return out;
}

int free4words(void) {
    LineReaderState &s = g_lr;
    releaseBuf(s.valueQ);
    releaseBuf(s.lineD2);
    releaseBuf(s.rawD2);
    releaseBuf(s.bufLine);
    releaseBuf(s.fdLine);
    return 0;
}
