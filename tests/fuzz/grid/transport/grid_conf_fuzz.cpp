// Reads arbitrary bytes as a grid configuration file: logical lines (comments,
// continuation) split into key and value with buffers sized as the reader
// sizes them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "grid/transport/grid_conf.h"
#include "grid/transport/text_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::vector<char> in(data, data + size);
    FILE *fp = fmemopen(in.data(), in.size(), "r");
    if (fp == nullptr) return 0;
    std::string line;
    while (readLogicalLine(fp, line)) {
        std::string key(line.size() + 1, '\0');
        std::string value(line.size() + 1, '\0');
        _parseKeyValue_(line.c_str(), key.data(), value.data());
        std::vector<char> words(line.begin(), line.end());
        words.push_back('\0');
        std::vector<char> word(words.size());
        char *cursor = words.data();
        while (_getNextWord_r(&cursor, word.data(), word.size()) != nullptr) {}
    }
    fclose(fp);
    return 0;
}
