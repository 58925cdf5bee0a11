// Feeds arbitrary text to the asked host and cluster list parsers (without
// name resolution) and checks that every word is a non-empty, bounded text
// and that a handed-over array is the caller's to free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/asked_hosts.h"

namespace {

void checkWords(char **list, int n, size_t max) {
    if (n < 0 || (n > 0 && list == nullptr)) abort();
    for (int i = 0; i < n; ++i) {
        size_t len = strlen(list[i]);
        if (len == 0 || len > max) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);

    char **list = nullptr;
    int n = 0, bad = 0;
    if (getAskedHosts_(text.c_str(), &list, &n, &bad, 0) != 0) abort();
    checkWords(list, n, 4095);

    if (getAskedHosts2_(text.c_str(), &list, &n, &bad, 0) != 0) abort();
    checkWords(list, n, 4095);
    for (int i = 0; i < n; ++i) free(list[i]);
    free(list);

    if (getAskedClusters_(text.c_str(), &list, &n) != 0) abort();
    checkWords(list, n, 256);
    return 0;
}
