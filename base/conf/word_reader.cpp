// Words cut from a line; see base/conf/word_reader.h.
#include "base/conf/word_reader.h"

#include <cstdlib>
#include <cstring>

#include "base/conf/reader_buffers.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

using namespace readerBuffers;

constexpr size_t kGrowStep = 512;       // getNextWordSet2's buffer grows by this
constexpr size_t kWordSet2Size = 4608;  // first size of getNextWordSet2's buffer

// The result buffers of the word readers.
struct WordReaderState {
    char word[kNextWordRoom_];  // getNextWord_
    char word1[4608];           // getNextWord1_
    char word2[4096];           // getNextWord2_
    char wordNoStrip[4096];     // getNextWordNoStrip_
    char wordSet[4608];         // getNextWordSet
    char str[2048];             // getNextStr_
    char *wordSet2;             // getNextWordSet2
};

WordReaderState g_words;

}  // namespace

void wipeWordBuffers_(void) {
    WordReaderState &s = g_words;
    // Whole: a shorter word after a secret leaves the secret's tail.
    explicit_bzero(s.word, sizeof s.word);
    explicit_bzero(s.word1, sizeof s.word1);
    explicit_bzero(s.word2, sizeof s.word2);
    explicit_bzero(s.wordNoStrip, sizeof s.wordNoStrip);
    explicit_bzero(s.wordSet, sizeof s.wordSet);
    explicit_bzero(s.str, sizeof s.str);
    if (s.wordSet2 != nullptr) explicit_bzero(s.wordSet2, std::strlen(s.wordSet2));
}

namespace {

// A word longer than its buffer is refused whole: the cursor goes past all
// of it and NULL comes back with vqerrno 68, so no piece of it is ever taken
// for a word of its own.
char *refuseWord(char **cursor, const char *end) {
    *cursor = const_cast<char *>(end);
    vqerrno = kBadSyntax;
    return nullptr;
}

// Passes over the characters `skip` accepts, takes what follows up to the
// first character `stop` accepts and copies it into buf when it fits (at most
// size - 1 characters, size > 0), leaving the cursor after it. Null when
// nothing was there, or when it did not fit (refuseWord).
template <typename Skip, typename Stop>
char *copyToken(char **cursor, char *buf, size_t size, Skip skip, Stop stop) {
    const char *p = *cursor;
    while (skip(*p)) {
        ++p;
    }
    const char *start = p;
    while (*p != '\0' && !stop(*p)) {
        ++p;
    }
    const size_t n = static_cast<size_t>(p - start);
    if (n > size - 1) {
        return refuseWord(cursor, p);
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    return buf;
}

bool whiteChar(char c) { return isWhite(static_cast<unsigned char>(c)); }

// Copies the white-space-ended word at *cursor into buf (at most size - 1
// characters) and leaves the cursor after it.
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
    size_t n = 0;  // the word's length; what fits is copied
    bool inBrackets = false;
    while (*p != '\0') {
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
        if (n < size - 1) {
            buf[n] = *p;
        }
        ++n;
        ++p;
    }
    if (n > size - 1) {
        return refuseWord(cursor, p);
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

}  // namespace

char *getNextWord_(char **cursor) { return copyWord(cursor, g_words.word, sizeof g_words.word); }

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
    return copyToken(cursor, g_words.word1, sizeof g_words.word1, whiteChar,
                     [](char c) { return whiteChar(c) || c == ',' || c == '[' || c == ']'; });
}

char *getNextWord2_(char **cursor) { return copyWord2(cursor, g_words.word2, sizeof g_words.word2); }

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
    char *buf = g_words.wordNoStrip;
    const size_t size = sizeof g_words.wordNoStrip;
    const char *start = *cursor;
    const char *p = start;
    while (*p != '\0' && isWhite(static_cast<unsigned char>(*p))) {
        ++p;
    }
    while (*p != '\0' && !isWhite(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const size_t n = static_cast<size_t>(p - start);
    if (n > size - 1) {
        return refuseWord(cursor, p);
    }
    *cursor = const_cast<char *>(p);
    if (n == 0) {
        return nullptr;
    }
    std::memcpy(buf, start, n);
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
    return copyToken(cursor, g_words.wordSet, sizeof g_words.wordSet, separator, separator);
}

char *getNextWordSet2(char **cursor, const char *separators) {
    WordReaderState &s = g_words;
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
    char *buf = g_words.str;
    const size_t cap = sizeof g_words.str - 1;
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
    const char *start = p;
    while (*p != '\0' && *p != ' ' && charInSet(*p, quotes) == 0) {
        ++p;
    }
    *cursor = p;
    const size_t n = static_cast<size_t>(p - start);
    // Too long for the buffer: refused whole, like a quoted text.
    if (n > cap) {
        vqerrno = kBadQuoted;
        return nullptr;
    }
    if (n == 0) {
        return nullptr;
    }
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    return buf;
}

