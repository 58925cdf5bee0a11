#include "grid/transport/text_scan.h"

#include <cctype>
#include <cstring>
#include <string>

char *_getNextWord_r(char **cursor, char *buffer) {
    if (cursor == nullptr || *cursor == nullptr || buffer == nullptr) return nullptr;
    const char *p = *cursor;
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0') {
        *cursor = const_cast<char *>(p);
        return nullptr;
    }
    size_t n = 0;
    while (p[n] != '\0' && !isspace(static_cast<unsigned char>(p[n]))) n++;
    memcpy(buffer, p, n);
    buffer[n] = '\0';
    *cursor = const_cast<char *>(p + n);
    return buffer;
}

void _stripSpaces_(char *text) {
    if (text == nullptr || text[0] == '\0') return;
    size_t len = strlen(text);
    while (len > 0 && isspace(static_cast<unsigned char>(text[len - 1]))) len--;
    text[len] = '\0';
    size_t start = 0;
    while (start < len && isspace(static_cast<unsigned char>(text[start]))) start++;
    if (start > 0) memmove(text, text + start, len - start + 1);
}

namespace {

bool isBlank(int c) { return isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool readLogicalLine(FILE *fp, std::string &line) {
    line.clear();
    int c;
    bool any = false;
    bool comment = false;
    while ((c = fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') {
            comment = false;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.find_first_not_of(' ') != std::string::npos) return true;
            line.clear();
            continue;
        }
        if (comment) continue;
        if (c == '#') {
            comment = true;
            continue;
        }
        if (c == '\\') {
            int d = fgetc(fp);
            if (d == '\n') continue;
            if (d == EOF) break;  // a backslash ending the file is dropped (unless the read failed)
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
