// The range grammar on arbitrary patterns and names: validation, membership
// and enumeration from the first name and from an arbitrary name. Checks that
// enumeration never repeats a name (so it always ends, node[1-3,2] included),
// that every name it gives stays within the buffer and is a member of a valid
// pattern, and that an invalid pattern stands only for itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/hosts/hosts_file.h"

namespace {

void walk(const char *pattern, const char *start, bool valid) {
    std::set<std::string> seen;
    char buf[NS_RANGE_NAME_SIZE] = "";
    strncpy(buf, start, sizeof(buf) - 1);
    if (*start != '\0') seen.insert(buf);
    for (int n = 0; n < 256 && nextAlphaNumericRange(buf, pattern) != nullptr; ++n) {
        if (strlen(buf) >= NS_RANGE_NAME_SIZE) abort();
        if (!seen.insert(buf).second) abort();
        if (valid && nodeInAlphaNumericRange(buf, pattern) != 1) abort();
        if (!valid && (n > 0 || strncmp(buf, pattern, NS_RANGE_NAME_SIZE - 1) != 0)) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Pattern, then a NUL and a name to start from.
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t nul = input.find('\0');
    std::string pattern = input.substr(0, nul);
    std::string host = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    host = host.substr(0, host.find('\0'));
    bool valid = checkRangeSyntax(pattern.c_str()) == 1;
    std::string field = pattern;
    int kind = chkRangeField(field.data());
    if (kind < -1 || kind > 1) abort();
    nodeInAlphaNumericRange(host.c_str(), pattern.c_str());
    walk(pattern.c_str(), "", valid);
    if (host.size() < NS_RANGE_NAME_SIZE) walk(pattern.c_str(), host.c_str(), valid);
    return 0;
}
