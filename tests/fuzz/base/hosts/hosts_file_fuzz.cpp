// Feeds arbitrary text to the hosts-file line reader and every name field it
// yields to the range grammar, as the scans and the cache loading do. Checks
// that fields hold no blank, tab, newline or comment, that no line is longer
// than the reader reads, and that the names of a field are never repeated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/hosts/hosts_file.h"

namespace {

void checkField(const char *field) {
    if (*field == '\0' || strlen(field) > NS_HOSTS_LINE_MAX) abort();
    for (const char *p = field; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '#') abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (fp == nullptr) return 0;
    char line[NS_HOSTS_LINE_MAX + 1];
    char *addr = nullptr;
    char *names[NS_HOSTS_MAX_NAMES];
    int nNames = 0;
    while (readHostsFileLine(fp, line, &addr, names, NS_HOSTS_MAX_NAMES, &nNames) == 1) {
        checkField(addr);
        if (nNames < 0 || nNames > NS_HOSTS_MAX_NAMES) abort();
        for (int i = 0; i < nNames; ++i) {
            checkField(names[i]);
            checkRangeSyntax(names[i]);
            std::set<std::string> seen;
            char buf[NS_RANGE_NAME_SIZE] = "";
            for (int n = 0; n < 64 && nextAlphaNumericRange(buf, names[i]) != nullptr; ++n) {
                if (strlen(buf) >= NS_RANGE_NAME_SIZE) abort();
                if (!seen.insert(buf).second) abort();
                nodeInAlphaNumericRange(buf, names[i]);
            }
        }
    }
    fclose(fp);
    return 0;
}
