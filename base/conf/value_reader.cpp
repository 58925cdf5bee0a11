// Values cut from a line; see base/conf/value_reader.h.
#include "base/conf/value_reader.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/conf/reader_buffers.h"
#include "base/conf/word_reader.h"
#include "base/runtime/vq_errno.h"

namespace {

using namespace readerBuffers;

constexpr size_t kValueBufSize = 512;  // first size of the value buffers

// The result buffers of the value readers.
struct ValueReaderState {
    char *valueQ;      // getNextValueQ_
    char *valueQLong;  // getNextValueQLong_
    char *valueQEx;    // getNextValueQEx_
    char *valueQ2;     // getNextValueQ2_
};

ValueReaderState g_values;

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

    // Appends n bytes (after one blank when asked), growing by at least
    // n + 512, and at least doubling, when they do not fit; false when the
    // buffer cannot grow (the value so far stays).
    bool append(const char *s, size_t n, bool blankBefore = false) {
        size_t need = n + (blankBefore ? 1 : 0);
        if (len_ + need + 1 > size_) {
            size_t newSize = size_ + n + kValueBufSize;
            if (newSize < 2 * size_) {
                newSize = 2 * size_;
            }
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

// Position of the first close character at nesting depth 0, or -1. The
// scan goes on from *from at *depth (both 0 for a scan from the start) and
// leaves them where it stopped, so that a value that grows is scanned once
// in all, with the result of a scan from its start.
long depthZeroClose(const char *v, size_t len, char open, char close, size_t *from, long *depth) {
    for (size_t i = *from; i < len; ++i) {
        if (v[i] == close) {
            if (*depth == 0) {
                *from = i;
                return static_cast<long>(i);
            }
            --*depth;
        } else if (v[i] == open) {
            ++*depth;
        }
    }
    *from = len;
    return -1;
}

}  // namespace

namespace {

// How a word-gathering value reader reads the words after the first and
// finds the close character.
struct ValueRules {
    bool asRead;  // the words with the white space before them, joined as read (else by one blank)
    bool nested;  // the close character at nesting depth 0 (else the first, then the last of a word)
    bool strict;  // the close character must end its word (else the value is cut there)
};

// The next word, or when it opens a value, the words up to the one that
// closes it, gathered in `slot` by the rules.
char *wordValue(char **cursor, char open, char close, char *&slot, ValueRules rules) {
    vqerrno = 0;
    bool opened;
    char *w = firstValueWord(cursor, open, &opened);
    if (w == nullptr || !opened) {
        return w;
    }
    ValueBuf v(slot);
    size_t n = std::strlen(w);
    if (!v.start(n)) {
        return nullptr;
    }
    v.append(w, n);
    size_t scanned = 0;
    long depth = 0;
    for (bool firstWord = true;; firstWord = false) {
        size_t at = 0;  // where the text appended last starts
        if (!firstWord) {
            w = rules.asRead ? getNextWordNoStrip_(cursor) : getNextWord_(cursor);
            if (w == nullptr) {
                v.fail(kBadSyntax);
                return nullptr;
            }
            if (w[0] == close && w[1] == '\0') {
                return v.data();
            }
            at = v.len();
            if (!v.appendWord(w, !rules.asRead)) {
                return v.data();
            }
        }
        long pos;
        if (rules.nested) {
            pos = depthZeroClose(v.data(), v.len(), open, close, &scanned, &depth);
        } else {
            // The value holds no close character before the text appended
            // last, so its first (in the first word) or its last one can
            // only be there.
            const void *hit = firstWord ? std::strchr(v.data(), close) : memrchr(v.data() + at, close, v.len() - at);
            pos = hit != nullptr ? static_cast<const char *>(hit) - v.data() : -1;
        }
        if (pos < 0) {
            continue;
        }
        if (rules.strict && static_cast<size_t>(pos) + 1 != v.len()) {
            v.fail(kBadSyntax);
            return nullptr;
        }
        v.cut(static_cast<size_t>(pos));
        return v.data();
    }
}

}  // namespace

char *getNextValueQ_(char **cursor, char open, char close) {
    return wordValue(cursor, open, close, g_values.valueQ, {false, false, true});
}

char *getNextValueInPlace_(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr) {
        return getNextValueQ_(cursor, '(', ')');
    }
    char *p = *cursor;
    while (isWhite(static_cast<unsigned char>(*p))) {
        ++p;
    }
    *cursor = p;
    if (*p == '(') {
        return getNextValueQ_(cursor, '(', ')');
    }
    char *end = p;
    while (*end != '\0' && !isWhite(static_cast<unsigned char>(*end))) {
        ++end;
    }
    if (static_cast<size_t>(end - p) >= kNextWordRoom_ - 1) {
        return getNextValueQ_(cursor, '(', ')');  // refused as getNextWord_ refuses it
    }
    vqerrno = 0;
    if (end == p) {
        return nullptr;
    }
    if (*end != '\0') {
        *end++ = '\0';
    }
    *cursor = end;
    return p;
}

char *getNextValueQLong_(char **cursor, char open, char close) {
    return wordValue(cursor, open, close, g_values.valueQLong, {true, false, false});
}

char *getNextValueQEx_(char **cursor, char open, char close) {
    return wordValue(cursor, open, close, g_values.valueQEx, {false, true, true});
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
    ValueBuf v(g_values.valueQ2);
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

void releaseValueQ_(void) { releaseBuf(g_values.valueQ); }

void wipeValueBuffers_(void) {
    // A value buffer holds a text up to its terminator; nothing of a value
    // lies beyond it.
    for (char *value : {g_values.valueQ, g_values.valueQLong, g_values.valueQEx, g_values.valueQ2})
        if (value != nullptr) explicit_bzero(value, std::strlen(value));
}
