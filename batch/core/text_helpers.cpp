#include "batch/core/text_helpers.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

namespace {

bool isWhite(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Cuts the text at its first '|' and the white space before it.
char *unixPart(char *dir) {
    char *bar = strchr(dir, '|');
    if (bar == nullptr) return dir;
    while (bar > dir && isWhite(bar[-1])) bar--;
    *bar = '\0';
    return dir;
}

// Scratch buffer used to measure formatted texts; reset when it cannot grow.
struct ScratchState {
    char *buf = nullptr;
    size_t size = 0;
};
ScratchState scratch;

}  // namespace

void stripQuotes(const char *text, char **result) {
    if (text == nullptr || text[0] == '\0' || result == nullptr) return;
    while (*text != '\0' && isWhite(*text)) text++;
    if (*text == '"') text++;
    std::string rest = text;
    while (!rest.empty() && isWhite(rest.back())) rest.pop_back();
    if (!rest.empty() && rest.back() == '"') rest.pop_back();
    char *copy = putstr_(rest.c_str());
    if (copy == nullptr) {
        vqberrno = 55;
        return;
    }
    *result = copy;
}

void stripSpaces(char *text) {
    if (text == nullptr || text[0] == '\0') return;
    char *start = text;
    while (*start != '\0' && isWhite(*start)) start++;
    size_t len = strlen(start);
    while (len > 0 && isWhite(start[len - 1])) len--;
    memmove(text, start, len);
    text[len] = '\0';
}

char *longer_strcpy(char *oldBuf, const char *text) {
    if (text == nullptr) return nullptr;
    size_t len = strlen(text);
    size_t size = len >= 256 ? len + 1 : 256;
    char *buf = static_cast<char *>(calloc(size, 1));
    if (buf == nullptr) return nullptr;
    memcpy(buf, text, len);
    free(oldBuf);
    return buf;
}

int rsprintfcat(char **str, const char *fmt, ...) {
    if (str == nullptr || fmt == nullptr) return -1;
    if (scratch.buf == nullptr) {
        scratch.buf = static_cast<char *>(malloc(32769));
        if (scratch.buf == nullptr) return -1;
        scratch.size = 32769;
    }
    int len = -1;
    for (int tries = 0;; tries++) {
        va_list ap;
        va_start(ap, fmt);
        len = vsnprintf(scratch.buf, scratch.size - 1, fmt, ap);
        va_end(ap);
        if (len >= 0 && static_cast<size_t>(len) < scratch.size - 1) break;
        if (tries == 6) {
            free(scratch.buf);
            scratch = ScratchState{};
            return -1;
        }
        char *grown = static_cast<char *>(realloc(scratch.buf, scratch.size * 2));
        if (grown == nullptr) return -1;
        scratch.buf = grown;
        scratch.size *= 2;
    }
    size_t cur = *str != nullptr ? strlen(*str) : 0;
    char *grown = static_cast<char *>(realloc(*str, cur + static_cast<size_t>(len) + 1));
    if (grown == nullptr) return -1;
    grown[cur] = '\0';
    *str = grown;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(grown + cur, static_cast<size_t>(len) + 1, fmt, ap);
    va_end(ap);
    return n < 0 ? -1 : 0;
}

int countWords(const char *text) {
    if (text == nullptr) return -1;
    int words = 0;
    bool inWord = false;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            words++;
        }
    }
    return words;
}

char *replaceStr(const char *text, const char *pattern, const char *replacement) {
    if (text == nullptr) return nullptr;
    std::string out;
    size_t plen = pattern != nullptr ? strlen(pattern) : 0;
    if (plen == 0) {
        out = text;
    } else {
        const char *rep = replacement != nullptr ? replacement : "";
        const char *p = text;
        for (const char *hit; (hit = strstr(p, pattern)) != nullptr; p = hit + plen) {
            out.append(p, static_cast<size_t>(hit - p));
            out.append(rep);
        }
        out.append(p);
    }
    char *copy = static_cast<char *>(malloc(out.size() + 1));
    if (copy == nullptr) return const_cast<char *>(text);
    memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

char *getUnixSpoolDir(char *dir) {
    if (dir == nullptr || dir[0] == '\0') return nullptr;
    if (strchr(dir, '|') != nullptr) return unixPart(dir);
    return dir[0] == '/' ? dir : nullptr;
}

char *getNTSpoolDir(char *dir) {
    if (dir == nullptr || dir[0] == '\0') return nullptr;
    char *bar = strchr(dir, '|');
    if (bar != nullptr) {
        bar++;
        while (*bar == ' ') bar++;
        return bar;
    }
    return (dir[0] == '\\' || dir[1] == ':') ? dir : nullptr;
}

char *getUnixCwdDir(char *dir) {
    if (dir == nullptr) return nullptr;
    return unixPart(dir);
}

char *getNTCwdDir(char *dir) {
    if (dir == nullptr) return nullptr;
    char *bar = strchr(dir, '|');
    if (bar == nullptr) return dir;
    bar++;
    while (*bar != '\0' && isWhite(*bar)) bar++;
    return bar;
}

void convertPathByOSType(char *path, int osType) {
    if (path == nullptr) return;
    char from = osType == 1 ? '/' : '\\';
    char to = osType == 1 ? '\\' : '/';
    for (size_t i = 0; i < 4096 && path[i] != '\0'; i++) {
        if (path[i] == from) path[i] = to;
    }
}
