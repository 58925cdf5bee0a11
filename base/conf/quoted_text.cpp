// The quoted-string notation of one-line records; see
// base/conf/quoted_text.h.
#include "base/conf/quoted_text.h"

#include <climits>
#include <cstring>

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
        // The extra quote goes out before the quote itself, so that stripQStr can tell a quote in
        // the text from the closing one.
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
            // Two quotes in a row stand for one; a lone quote ends the string. A blank followed by
            // "a""b" gives a"b and returns 7.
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
    // The source ended before a closing quote; the destination has no terminator at this point.
    return -1;
}

