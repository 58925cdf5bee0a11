/*
 * Splits configuration text into lines, words and values, and fits rows of values to a table of
 * keys. A section is read by finding its begin line, matching the title line to the keys, and then
 * mapping each following line until the end line. Matching must come before mapping, because it
 * records in the table the column of each key. Key tables end with an entry whose name is null.
 * Several functions return static storage that their next call overwrites, so callers must copy
 * what they keep.
 */
#include "grid/transport/text_scan.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_log.h"

char *_getNextWord_r(char **cursor, char *buffer, size_t size) {
    if (cursor == nullptr || *cursor == nullptr || buffer == nullptr || size == 0) return nullptr;
    const char *p = *cursor;
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
    // The cursor is left on the terminator, so further calls keep returning null.
    if (*p == '\0') {
        *cursor = const_cast<char *>(p);
        return nullptr;
    }
    // A word longer than the buffer is handed out in pieces: with size 4, "abcdef" gives "abc" and
    // then "def". With size 1 no character fits and the result is null.
    size_t n = 0;
    while (n < size - 1 && p[n] != '\0' && !isspace(static_cast<unsigned char>(p[n]))) n++;
    memcpy(buffer, p, n);
    buffer[n] = '\0';
    *cursor = const_cast<char *>(p + n);
    return n > 0 ? buffer : nullptr;
}

char *_getNextWord_(char **cursor) {
    // Separate from the buffer of gettoken, so a word from each can be held at the same time.
    static char word[4096];
    return _getNextWord_r(cursor, word, sizeof(word));
}

char *gettoken(char **cursor) {
    static char token[4096];
    return _getNextWord_r(cursor, token, sizeof(token));
}

char *nextline_(FILE *fp) {
    static char line[1024];
    if (fp == nullptr) return nullptr;
    // Lines over 1,023 characters arrive in pieces, each tested as a line of its own. The newline
    // that fgets keeps is not removed.
    while (fgets(line, sizeof(line), fp) != nullptr) {
        char *p = line;
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
        if (*p != '\0' && *p != '#') return p;
    }
    return nullptr;
}

void _stripSpaces_(char *text) {
    if (text == nullptr || text[0] == '\0') return;
    // The end is trimmed first, so an all-blank text is already empty when the start is looked
    // for.
    size_t len = strlen(text);
    while (len > 0 && isspace(static_cast<unsigned char>(text[len - 1]))) len--;
    text[len] = '\0';
    size_t start = 0;
    while (start < len && isspace(static_cast<unsigned char>(text[start]))) start++;
    // The extra byte moves the terminator too: "  ab " has len 4 and start 2, so three bytes move.
    if (start > 0) memmove(text, text + start, len - start + 1);
}

namespace {

bool isBlank(int c) { return isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool readLogicalLine(FILE *fp, std::string &line, long *start) {
    line.clear();
    // Gives the offset of the first physical line of the result; it is taken anew after each
    // skipped line but not at a continuation.
    if (start != nullptr) *start = ftell(fp);
    int c;
    bool any = false;
    bool comment = false;
    while ((c = fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') {
            // A comment ends at its newline even after a backslash, since the backslash is skipped
            // with the rest of the comment.
            comment = false;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.find_first_not_of(' ') != std::string::npos) return true;
            line.clear();
            if (start != nullptr) *start = ftell(fp);
            continue;
        }
        if (comment) continue;
        if (c == '#') {
            comment = true;
            continue;
        }
        if (c == '\\') {
            int d = fgetc(fp);
            // The pieces join with nothing between them: "ab\" followed by "cd" gives "abcd".
            if (d == '\n') continue;
            if (d == EOF) break;  // a backslash ending the file is dropped (unless the read failed)
            // Any other escape keeps its backslash, and the character after it is stored untested,
            // so "\#" starts no comment.
            line.push_back('\\');
            c = d;
        }
        line.push_back(isBlank(c) ? ' ' : static_cast<char>(c));
    }
    // A failed read is no end of the file: the line it cut is not handed out.
    if (ferror(fp)) {
        line.clear();
        return false;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return any && line.find_first_not_of(' ') != std::string::npos;
}

int _extendBuffer_(char **buffer, int *size, int increment) {
    if (buffer == nullptr || size == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // Tested by subtraction, because the sum itself could overflow an int.
    if (increment < 0 || *size > INT32_MAX - increment) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    // The result goes to a separate pointer so that the caller's buffer stays valid when realloc
    // fails. Buffer and size change only together.
    char *n = static_cast<char *>(realloc(*buffer, static_cast<size_t>(*size + increment)));
    if (n == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    *buffer = n;
    *size += increment;
    return 0;
}

namespace {

// One logical line into *buffer (see _getNextLineC_r); joinBlank selects
// the process-wide form's escapes (an escaped newline becomes a blank, an
// escaped character loses its backslash).
char *logicalLine(FILE *fp, int *lc, int flag, char **buffer, int *size, bool joinBlank) {
    // The buffer must be null or come from malloc, as it is freed or reallocated here.
    if (*buffer == nullptr || *size <= 0) {
        free(*buffer);
        *buffer = nullptr;
        *size = 0;
        if (_extendBuffer_(buffer, size, 1024) != 0) return nullptr;
    }
    // Each pass reads one logical line; blank and comment-only lines lead to another pass.
    for (;;) {
        int len = 0;
        bool eof = false;
        bool full = false;
        auto put = [&](int c) {
            // Leaves room for this character and the terminator: a buffer of 1,024 grows when len
            // reaches 1,023.
            if (len + 2 > *size && _extendBuffer_(buffer, size, 1024) != 0) {
                full = true;
                return;
            }
            (*buffer)[len++] = isBlank(c) ? ' ' : static_cast<char>(c);
        };
        for (;;) {
            int c = getc(fp);
            if (c == EOF) {
                eof = true;
                break;
            }
            if (c == '\n') {
                // Counts physical lines, joined and skipped ones included, so the counter gives
                // the position in the file for messages.
                if (lc != nullptr) (*lc)++;
                break;
            }
            if (flag && c == '#') {
                while ((c = getc(fp)) != EOF && c != '\n') {
                }
                if (c == '\n' && lc != nullptr) (*lc)++;
                eof = c == EOF;
                break;
            }
            if (flag && c == '\\') {
                int d = getc(fp);
                if (d == EOF) {
                    eof = true;
                    break;
                }
                if (d == '\n') {
                    if (lc != nullptr) (*lc)++;
                    // Here "ab\" followed by "cd" gives "ab cd"; the other form gives "abcd".
                    if (joinBlank) put(' ');
                    if (full) break;
                    continue;
                }
                if (!joinBlank) put('\\');
                if (full) break;
                // The escaped character goes straight to put, so an escaped "#" is text in both
                // forms.
                c = d;
            }
            put(c);
            if (full) break;
        }
        if (ferror(fp)) {
            vemerrno = VEME_SYSTEM;
            return nullptr;
        }
        if (full && !joinBlank) return nullptr;  // grid error 2 is set
        while (len > 0 && (*buffer)[len - 1] == ' ') len--;
        (*buffer)[len] = '\0';
        if (len > 0) return *buffer;
        // Reached only with an empty line; a last line without a newline is returned first and
        // null follows at the next call.
        if (eof) return nullptr;
    }
}

}  // namespace

// The caller keeps and frees *buffer, and must reread the pointer after each call because growth
// may move it.
char *_getNextLineC_r(FILE *fp, int *lineCounter, int flag, char **buffer, int *size) {
    if (fp == nullptr || buffer == nullptr || size == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    return logicalLine(fp, lineCounter, flag, buffer, size, false);
}

char *_getNextLineC_(FILE *fp, int *lineCounter, int flag) {
    static char *line = nullptr;
    static int size = 0;
    // The line returned before becomes invalid here, also when the call comes through
    // _getNextLine2_ or _getBeginLine_.
    free(line);
    line = nullptr;
    size = 0;
    if (fp == nullptr) return nullptr;
    int scratch = 0;
    return logicalLine(fp, lineCounter != nullptr ? lineCounter : &scratch, flag, &line, &size, true);
}

char *_getNextLine2_(FILE *fp, int flag) {
    int counter = 0;
    return _getNextLineC_(fp, &counter, flag);
}

namespace {

// The next word at *cursor, whole, or false.
bool nextWord(char **cursor, std::string &word) {
    // Unlike _getNextWord_r this sets no length limit, and a false result always leaves word
    // empty.
    word.clear();
    if (cursor == nullptr || *cursor == nullptr) return false;
    char *p = *cursor;
    while (*p != '\0' && isBlank(*p)) p++;
    char *b = p;
    while (*p != '\0' && !isBlank(*p)) p++;
    *cursor = p;
    word.assign(b, static_cast<size_t>(p - b));
    return !word.empty();
}

// The table owns its values, so each must be null or from malloc before the first _mapValues_.
// Nulling them makes a second clearing harmless.
void clearValues(confKeyEnt *keys) {
    for (confKeyEnt *k = keys; k->name != nullptr; k++) {
        free(k->value);
        k->value = nullptr;
    }
}

}  // namespace

char *_getBeginLine_(FILE *fp, int *lineCounter) {
    while (char *line = _getNextLineC_(fp, lineCounter, 1)) {
        char *cursor = line;
        std::string word;
        // The result points into the static line just after the word: "Begin Host" gives " Host",
        // valid until the next line is read.
        if (nextWord(&cursor, word) && strcasecmp(word.c_str(), "begin") == 0) return cursor;
    }
    return nullptr;
}

// Any line starting with "end", in either case, closes the section; a missing or different name
// only logs a message.
int _isSectionEnd_(char *line, const char *fileName, int *lineCounter, const char *sectionName) {
    char *cursor = line;
    std::string word;
    if (!nextWord(&cursor, word) || strcasecmp(word.c_str(), "end") != 0) return 0;
    int n = lineCounter != nullptr ? *lineCounter : 0;
    if (!nextWord(&cursor, word))
        vem_syslog(3, "%s(%d): section %s ended without section name, ignored", fileName, n, sectionName);
    else if (strcasecmp(word.c_str(), sectionName) != 0)
        vem_syslog(3, "%s(%d): section %s ended with wrong section name %s,ignored", fileName, n, sectionName,
                   word.c_str());
    return 1;
}

int _keyMatch_(confKeyEnt *keys, char *titleLine, int exact) {
    for (confKeyEnt *k = keys; k->name != nullptr; k++) k->position = -1;
    char *cursor = titleLine;
    std::string word;
    for (int col = 0; nextWord(&cursor, word); col++) {
        confKeyEnt *hit = nullptr;
        // Entries already placed are passed over, so a title given twice needs two entries of that
        // name. For keys HOST and TYPE, the title "type host" puts TYPE in column 0 and HOST in
        // column 1.
        for (confKeyEnt *k = keys; k->name != nullptr && hit == nullptr; k++)
            if (k->position == -1 && strcasecmp(k->name, word.c_str()) == 0) hit = k;
        if (hit == nullptr) return 0;
        hit->position = col;
    }
    // Without exact, keys absent from the title keep position -1 and later get a null value.
    if (exact)
        for (confKeyEnt *k = keys; k->name != nullptr; k++)
            if (k->position == -1) return 0;
    return 1;
}

// The row is taken whole or not at all: with too many or too few values every value is cleared and
// -1 returned. After the title "type host", the row "(a b) -" gives TYPE "a b" and HOST an empty
// text.
int _mapValues_(confKeyEnt *keys, char *valueLine) {
    clearValues(keys);
    int placed = 0;
    for (confKeyEnt *k = keys; k->name != nullptr; k++)
        if (k->position >= 0) placed++;
    char *cursor = valueLine;
    int got = 0;
    while (char *v = _getNextValue_(&cursor)) {
        confKeyEnt *hit = nullptr;
        for (confKeyEnt *k = keys; k->name != nullptr && hit == nullptr; k++)
            if (k->position == got) hit = k;
        if (hit == nullptr) {
            clearValues(keys);
            return -1;
        }
        // The copy is needed because v points into static storage that the next value overwrites.
        hit->value = strdup(strcmp(v, "-") == 0 ? "" : v);
        if (hit->value == nullptr) {
            clearValues(keys);
            return -1;
        }
        got++;
    }
    if (got != placed) {
        clearValues(keys);
        return -1;
    }
    return 0;
}

char *_getNextValueQ_(char **cursor, char open, char close) {
    static std::string value;
    std::string word;
    if (!nextWord(cursor, word)) return nullptr;
    if (word[0] != open) {
        value = word;
        return value.data();
    }
    if (word.size() == 1) {
        // The opening mark stands alone, so the value starts with the next word; "( )" thus gives
        // an empty value.
        if (!nextWord(cursor, value)) return nullptr;
    } else {
        value = word.substr(1);
    }
    for (;;) {
        size_t at = value.find(close);
        if (at != std::string::npos) {
            // Whatever follows the closing mark in the same word is dropped: "(ab)cd" gives "ab".
            value.resize(at);
            return value.data();
        }
        // A value never closed gives null, which _mapValues_ then sees as a missing value.
        if (!nextWord(cursor, word)) return nullptr;
        if (word.size() == 1 && word[0] == close) return value.data();
        // Words are joined by one blank however many separated them. The lone closing mark is
        // caught above so that no trailing blank is added.
        value += ' ';
        value += word;
    }
}

char *_getNextValue_(char **cursor) { return _getNextValueQ_(cursor, '(', ')'); }
