// Feeds arbitrary text to the value readers: the record-field notation
// (stripQStr, checked to read back what addQStr writes), the enclosed-value
// readers, getNextStr_ and the word readers. Every reader must stay within
// its buffers and move the cursor forward until it reports the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"

namespace {

constexpr char kEnclosers[][2] = {{'"', '"'}, {'(', ')'}, {'[', ']'}, {'\'', '\''}};

// Calls the reader until it gives NULL; the cursor may never move back or
// stand still while values come, and may never leave the text.
template <class Fn>
void drain(const std::string &text, Fn fn) {
    std::string copy = text;
    char *begin = copy.data();
    char *end = begin + std::strlen(begin);
    char *cursor = begin;
    for (size_t rounds = 0;; ++rounds) {
        char *before = cursor;
        char *v = fn(&cursor);
        if (cursor < before || cursor > end) abort();
        if (v == nullptr) break;
        if (cursor == before || rounds > text.size()) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const char *enc = kEnclosers[data[0] % 4];
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    text = text.substr(0, text.find('\0'));

    // The destination holds exactly as many bytes as remain in the source.
    std::vector<char> dst(text.size() + 1);
    int n = stripQStr(text.c_str(), dst.data());
    if (n > static_cast<int>(text.size())) abort();
    if (n >= 0) {
        if (text[static_cast<size_t>(n) - 1] != '"') abort();
        char *mem = nullptr;
        size_t memSize = 0;
        FILE *fp = open_memstream(&mem, &memSize);
        if (fp == nullptr) return 0;
        if (addQStr(fp, dst.data()) != 0) abort();
        fclose(fp);
        std::vector<char> back(memSize + 1);
        if (stripQStr(mem, back.data()) != static_cast<int>(memSize)) abort();
        if (std::strcmp(back.data(), dst.data()) != 0) abort();
        free(mem);
    }

    drain(text, [&](char **c) { return getNextValueQ_(c, enc[0], enc[1]); });
    drain(text, [&](char **c) { return getNextValueQLong_(c, enc[0], enc[1]); });
    drain(text, [&](char **c) { return getNextValueQEx_(c, enc[0], enc[1]); });
    drain(text, [&](char **c) { return getNextValueQ2_(c, enc[0], enc[1]); });
    drain(text, [](char **c) { return getNextStr_(c, "\"'"); });
    drain(text, [](char **c) { return getNextWord_(c); });
    drain(text, [](char **c) { return getNextWord2_(c); });
    drain(text, [](char **c) { return getNextWordNoStrip_(c); });
    drain(text, [](char **c) { return getNextWordSet(c, ",; "); });
    drain(text, [](char **c) { return getNextWordSet2(c, ",; "); });
    drain(text, [](char **c) {
        char *w = getNextWord1_(c);
        if (w == nullptr && (**c == ',' || **c == '[' || **c == ']')) {
            static char step[] = "";
            ++*c;
            return step;
        }
        return w;
    });

    char *s = stripBlanksBetweenBrackets(text.c_str());
    if (s == nullptr || std::strlen(s) > text.size()) abort();
    if (std::strchr(text.c_str(), '[') == nullptr) free(s);
    if (reverse_strstr(text.c_str(), text.size() > 2 ? text.substr(text.size() - 2).c_str() : "x") == nullptr &&
        text.size() > 2)
        abort();
    free4words();
    return 0;
}
