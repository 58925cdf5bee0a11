// Feeds arbitrary words to the condensed host-name check and expansion: the
// check's count must equal the number of names expanded, and no word may
// crash, hang or overrun. Huge ranges are checked but not expanded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batch/core/condensed_hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string word(reinterpret_cast<const char *>(data), size);
    word = word.c_str();  // a word ends at its first NUL
    int err = 0;
    int n = checkHostPattern(word.c_str(), &err);
    if (n < 0 && (err < 341 || err > 349)) abort();
    if (n < 0 || n > 5000) return 0;
    char **names = nullptr;
    int count = 0;
    if (expandCondensedHosts_r(word.c_str(), &count, 5000, &err, &names) != 0) abort();
    if (count != n) abort();
    for (int i = 0; i < count; i++) free(names[i]);
    free(names);
    return 0;
}
