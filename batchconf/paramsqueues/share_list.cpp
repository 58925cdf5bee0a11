#include "batchconf/paramsqueues/share_list.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

namespace {

std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

int vqb_parseShares(const char *list, const char *fileName, int *lineNum, char ***names, int **shares,
                    const char *, char *, int options) {
    if (!names || !shares) return 0;
    *names = nullptr;
    *shares = nullptr;
    std::vector<std::pair<std::string, int>> pairs;
    std::string text = list ? trimmed(list) : "";
    if (text.empty()) {
        if (!(options & 0x200))
            vq_syslog(
                LOG_INFO,
                "%s: File %s Line %d: USER_SHARES not specified. All users are eligible and possess the same "
                "amount of shares",
                "vqb_parseShares", fileName ? fileName : "", lineNum ? *lineNum : 0);
        pairs.emplace_back("default", 1);
    }
    size_t pos = 0;
    while ((pos = text.find('[', pos)) != std::string::npos) {
        size_t close = text.find(']', pos);
        if (close == std::string::npos) break;
        std::string inside = text.substr(pos + 1, close - pos - 1);
        size_t comma = inside.find(',');
        std::string name = trimmed(inside.substr(0, comma));
        if (comma != std::string::npos && !name.empty()) {
            std::string share = trimmed(inside.substr(comma + 1));
            pairs.emplace_back(name, my_atoi(share.c_str(), 2147483647, -1));
        }
        pos = close + 1;
    }
    if (pairs.empty()) return 0;
    auto **n = static_cast<char **>(calloc(pairs.size(), sizeof(char *)));
    auto *s = static_cast<int *>(calloc(pairs.size(), sizeof(int)));
    bool ok = n && s;
    for (size_t i = 0; ok && i < pairs.size(); i++) {
        n[i] = strdup(pairs[i].first.c_str());
        s[i] = pairs[i].second;
        ok = n[i] != nullptr;
    }
    if (!ok) {
        for (size_t i = 0; n && i < pairs.size(); i++) free(n[i]);
        free(n);
        free(s);
        vqberrno = 55;
        return -1;
    }
    *names = n;
    *shares = s;
    return static_cast<int>(pairs.size());
}
