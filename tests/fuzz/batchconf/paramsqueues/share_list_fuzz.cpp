// Feeds arbitrary share lists to the share-list parser: the first byte picks
// the option word, the rest is the list. The result must be consistent (a
// count of at least -1, one name and share per entry, shares 1 to
// 2147483646, the list itself unchanged, no entry in check-only mode) for
// any input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/paramsqueues/share_list.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzlog::quietSyslog();
    if (size == 0) return 0;
    const int optionWords[] = {0, 1, 0x2, 0x20, 0x40, 0x80, 0x400, 0x800 | 0x1, 0x100 | 0x20, 0x200};
    int options = optionWords[data[0] % 10];
    std::string list(reinterpret_cast<const char *>(data + 1), size - 1);
    list = list.c_str();
    std::string before = list;
    char **names = nullptr;
    int *shares = nullptr;
    int line = 1;
    int n = vqb_parseShares(list.c_str(), "fuzz", &line, &names, &shares, " fuzz", nullptr, options);
    if (n < -1 || list != before) abort();
    if ((options & 0x40) && !list.empty() && n != 0) abort();  // check only: never an entry
    for (int i = 0; i < n; i++) {
        if (!names[i] || shares[i] < 1 || shares[i] > 2147483646) abort();
        free(names[i]);
    }
    if (n > 0) {
        free(names);
        free(shares);
    }
    return 0;
}
