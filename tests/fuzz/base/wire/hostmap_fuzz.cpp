// Feeds arbitrary bytes to the virtual-cluster hostmap reader as the file's
// contents, looking up a fixed host name and one taken from the input.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/wire/log_setup.h"

namespace {

void lookup(const std::string &data, const char *host) {
    if (data.empty()) return;
    std::string copy = data;
    FILE *fp = fmemopen(copy.data(), copy.size(), "r");
    if (fp == nullptr) return;
    int count = 0;
    vcHostmapLookup_(fp, host, &count);
    fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    lookup(text, "hostA");
    // The first line's first blank-free run as the host name.
    size_t end = text.find_first_of(" \t\r\n");
    std::string host = text.substr(0, end == std::string::npos ? text.size() : end);
    lookup(text, host.c_str());
    return 0;
}
