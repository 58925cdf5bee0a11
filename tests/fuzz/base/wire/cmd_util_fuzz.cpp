// Fuzzes the command-line splitter and the wildcard matchers.
//
// The input is parsed whole by parseCommandArgs (up to its first NUL), and,
// split at its first newline into a pattern and a name, matched by
// matchNameEx, which is checked against a table-driven reference matcher
// (for texts up to 256 bytes), and
// by matchName and matchNameExWrap. Inputs are cut at 4096 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/cmd_util.h"

namespace {

// Reference: '*' matches any run, everything else itself; dynamic programming
// over (pattern position, name position).
int referenceMatch(const std::string &p, const std::string &n) {
    std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(n.size() + 1, 0));
    m[p.size()][n.size()] = 1;
    for (size_t i = p.size(); i-- > 0;) {
        for (size_t j = n.size() + 1; j-- > 0;) {
            if (p[i] == '*')
                m[i][j] = m[i + 1][j] || (j < n.size() && m[i][j + 1]);
            else
                m[i][j] = j < n.size() && p[i] == n[j] && m[i + 1][j + 1];
        }
    }
    return m[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        size = 4096;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, strlen(text.c_str()));

    std::string line = text;
    char first[] = "first";
    char **argv = parseCommandArgs(size % 2 ? first : nullptr, line.data());
    if (argv == nullptr)
        abort();
    const char *lo = line.data();
    const char *hi = line.data() + line.size();
    for (char **p = argv + (size % 2 ? 1 : 0); *p != nullptr; ++p) {
        // Every argument is terminated inside the rewritten line.
        if (*p < lo || *p > hi || *p + strlen(*p) > hi)
            abort();
    }
    free(argv);

    size_t nl = text.find('\n');
    std::string pattern = text.substr(0, nl);
    std::string name = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    int got = matchNameEx(pattern.c_str(), name.c_str());
    if (pattern.size() <= 256 && name.size() <= 256 && got != referenceMatch(pattern, name))
        abort();
    (void)matchName(pattern.c_str(), name.c_str());
    (void)matchNameExWrap(pattern.c_str(), name.c_str());
    return 0;
}
