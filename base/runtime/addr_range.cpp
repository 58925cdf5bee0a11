// Address-range patterns of the host network filter.
#include "base/runtime/addr_range.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"

namespace {

constexpr int kNlSetn = 23;
constexpr size_t kWorkMax = 2047;  // characters an expanded word may hold
const char kMappedPrefix[] = "::ffff:";
constexpr size_t kMappedLen = sizeof(kMappedPrefix) - 1;

// The blank-separated words of a list.
std::vector<std::string> wordsOf(const std::string &list) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && isspace(static_cast<unsigned char>(list[i]))) ++i;
        size_t start = i;
        while (i < list.size() && !isspace(static_cast<unsigned char>(list[i]))) ++i;
        if (i > start) words.push_back(list.substr(start, i - start));
    }
    return words;
}

// Fields of a word split at sep, empty fields skipped (the matching walk).
std::vector<std::string> nonEmptyFields(const std::string &text, char sep) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// strtol in base, clamped to the int range the comparisons use.
long fieldValue(const char *text, int base) {
    long v = strtol(text, nullptr, base);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return v;
}

// Validates one side of a range; on success *value holds it (def for '*').
bool rangeSide(const std::string &side, int base, long maximum, long def, long *value) {
    if (!side.empty() && side[0] == '*') {
        if (side.size() != 1) return false;
        *value = def;
        return true;
    }
    for (char c : side) {
        unsigned char u = static_cast<unsigned char>(c);
        if (base == 10 ? !isdigit(u) : !isxdigit(u)) return false;
    }
    long v = side.empty() ? 0 : strtol(side.c_str(), nullptr, base);
    if (v < 0 || v > maximum) return false;
    *value = v;
    return true;
}

// The family of a word or address: 1, 2, or 0 without separator; *skip is
// the length of an IPv4-mapped prefix.
int familyOf(std::string &text, size_t *skip) {
    *skip = 0;
    if (hasIPv4Separator(text.data())) return ADDR_FAMILY_IPV4;
    if (hasIPv6Separator(text.data())) return ADDR_FAMILY_IPV6;
    if (isIPv4MappedIPv6Format(text.data())) {
        *skip = kMappedLen;
        return ADDR_FAMILY_IPV4;
    }
    return 0;
}

void logBadWord(int msgNum, const char *fmt, const std::string &word) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSetn, msgNum, fmt), "validateAddrRange", word.c_str());
}

bool validateWord(std::string word) {
    size_t skip = 0;
    int family = familyOf(word, &skip);
    char sep = '.';
    int maxFields = 4;
    int vfamily = ADDR_FAMILY_IPV4;
    if (family == ADDR_FAMILY_IPV6) {
        sep = ':';
        vfamily = ADDR_FAMILY_IPV6;
        size_t first = word.find("::");
        if (first != std::string::npos && word.find("::", first + 1) != std::string::npos) return false;
        maxFields = (first == std::string::npos || first == 0) ? 8 : 7;
    } else if (family == 0) {
        sep = ':';
        vfamily = ADDR_FAMILY_IPV6;
        maxFields = 1;
    }
    std::string rest = word.substr(skip);
    int count = 0;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(sep, start);
        if (end == std::string::npos) end = rest.size();
        std::string field = rest.substr(start, end - start);
        if (++count > maxFields) {
            logBadWord(5717, "%s: too many fields in address range <%s>", word);
            return false;
        }
        if (!validateAddrValue(field.c_str(), vfamily)) {
            logBadWord(9999, "%s: invalid address range <%s>\n", word);
            return false;
        }
        start = end + 1;
    }
    if (count < 1 || count > maxFields) {
        logBadWord(5718, "%s: invalid address range <%s>\n", word);
        return false;
    }
    return true;
}

}  // namespace

int hasIPv4Separator(char *text) {
    if (text == nullptr || strchr(text, '.') == nullptr) return 0;
    return isIPv4MappedIPv6Format(text) ? 0 : 1;
}

int hasIPv6Separator(char *text) {
    if (text == nullptr) return 0;
    return strchr(text, ':') != nullptr && strchr(text, '.') == nullptr;
}

int isIPv4MappedIPv6Format(char *text) {
    if (text == nullptr) return 0;
    for (char *p = text; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    if (strncmp(text, kMappedPrefix, kMappedLen) != 0) return 0;
    return hasIPv4Separator(text + kMappedLen);
}

char *convertCompressZeros(char *text) {
    static char result[kWorkMax + 1];
    if (text == nullptr) return nullptr;
    char *gap = strstr(text, "::");
    if (gap == nullptr) {
        if (strlen(text) > kWorkMax) return nullptr;
        strcpy(result, text);
        return result;
    }
    *gap = '\0';
    const char *head = text;
    const char *tail = gap + 2;
    int groups = 0;
    if (*head) {
        groups += 1;
        for (const char *p = head; *p; ++p) groups += *p == ':';
    }
    if (*tail) {
        groups += 1;
        for (const char *p = tail; *p; ++p) groups += *p == ':';
    }
    std::string out = head;
    if (*head) out += ':';
    for (int i = 0; i < 8 - groups; ++i) out += "0:";
    if (*tail == '\0' && !out.empty()) out.pop_back();
    out += tail;
    if (out.size() > kWorkMax) return nullptr;
    memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

int validateAddrValue(const char *field, int family) {
    if (field == nullptr) return 0;
    int base;
    long maximum;
    if (family == ADDR_FAMILY_IPV4) {
        base = 10;
        maximum = 255;
    } else if (family == ADDR_FAMILY_IPV6) {
        base = 16;
        maximum = 65535;
    } else {
        return 0;
    }
    std::string text = field;
    size_t dash = text.find('-');
    long low = 0;
    long high = maximum;
    if (!rangeSide(text.substr(0, dash), base, maximum, 0, &low)) return 0;
    if (dash != std::string::npos && !rangeSide(text.substr(dash + 1), base, maximum, maximum, &high))
        return 0;
    return high >= low ? 1 : 0;
}

int compareAddrValues(const char *pattern, const char *value, int family) {
    static const char fname[] = "compareAddrValues";
    int base;
    if (family == ADDR_FAMILY_IPV4)
        base = 10;
    else if (family == ADDR_FAMILY_IPV6)
        base = 16;
    else
        return 0;
    if (pattern == nullptr || value == nullptr) return 0;
    long v = fieldValue(value, base);
    if (v < 0) {
        vq_syslog(LOG_DEBUG3, _i18n_msg_get(vq_catd, kNlSetn, 5710, "%s: Bad address value <%s>"), fname,
                  value);
        return 0;
    }
    std::string text = pattern;
    size_t dash = text.find('-');
    std::string lowText = text.substr(0, dash);
    std::string highText = dash == std::string::npos ? text : text.substr(dash + 1);
    long high = highText == "*" ? INT_MAX : fieldValue(highText.c_str(), base);
    if (high < 0) {
        vq_syslog(LOG_DEBUG3, _i18n_msg_get(vq_catd, kNlSetn, 5711, "%s: Bad high range value <%s>"), fname,
                  highText.c_str());
        return 0;
    }
    long low = lowText == "*" ? 0 : fieldValue(lowText.c_str(), base);
    if (low < 0) {
        vq_syslog(LOG_DEBUG3, _i18n_msg_get(vq_catd, kNlSetn, 5712, "%s: Bad low range value <%s>"), fname,
                  lowText.c_str());
        return 0;
    }
    vq_syslog(LOG_DEBUG3, _i18n_msg_get(vq_catd, kNlSetn, 5715, "%s: Low <%d> High <%d> Value <%d>"), fname,
              static_cast<int>(low), static_cast<int>(high), static_cast<int>(v));
    return low <= v && v <= high ? 1 : 0;
}

int validateAddrRange(const char *list) {
    if (list == nullptr) return 1;
    for (const std::string &word : wordsOf(list))
        if (!validateWord(word)) return 0;
    return 1;
}

int withinAddrRange(const char *list, const char *address) {
    if (list == nullptr) return 1;
    if (*list == '\0' || address == nullptr || *address == '\0') return 0;
    std::string addr = address;
    size_t skip = 0;
    int addrFamily = familyOf(addr, &skip);
    if (addrFamily == 0) return 0;
    if (addrFamily == ADDR_FAMILY_IPV6) {
        char *expanded = convertCompressZeros(addr.data());
        if (expanded == nullptr) return 0;
        addr = expanded;
    } else {
        addr = addr.substr(skip);
    }
    char sep = addrFamily == ADDR_FAMILY_IPV4 ? '.' : ':';
    std::vector<std::string> addrFields = nonEmptyFields(addr, sep);

    for (std::string word : wordsOf(list)) {
        int wordFamily = familyOf(word, &skip);
        if (wordFamily == ADDR_FAMILY_IPV6) {
            if (word.find("::") != std::string::npos) {
                char *expanded = convertCompressZeros(word.data());
                if (expanded == nullptr) continue;  // too long: no match
                word = expanded;
            }
        } else if (wordFamily == ADDR_FAMILY_IPV4) {
            word = word.substr(skip);
        } else {
            wordFamily = (validateAddrValue(word.c_str(), ADDR_FAMILY_IPV4) ||
                          !validateAddrValue(word.c_str(), ADDR_FAMILY_IPV6))
                             ? addrFamily
                             : ADDR_FAMILY_IPV6;
        }
        if (wordFamily != addrFamily) continue;
        std::vector<std::string> wordFields = nonEmptyFields(word, sep);
        bool matched = true;
        for (size_t i = 0; i < wordFields.size() && i < addrFields.size(); ++i) {
            if (!compareAddrValues(wordFields[i].c_str(), addrFields[i].c_str(), addrFamily)) {
                matched = false;
                break;
            }
        }
        if (matched) return 1;
    }
    return 0;
}

int isAddressRangeAvaileble4Family(const char *list, int family) {
    if (list == nullptr || *list == '\0') return 0;
    if (family != AF_INET && family != AF_INET6) return 0;
    for (std::string word : wordsOf(list)) {
        if (family == AF_INET) {
            if (hasIPv4Separator(word.data()) || isIPv4MappedIPv6Format(word.data()) ||
                !hasIPv6Separator(word.data()))
                return 1;
        } else {
            if (hasIPv6Separator(word.data()) ||
                (!hasIPv4Separator(word.data()) && !isIPv4MappedIPv6Format(word.data())))
                return 1;
        }
    }
    return 0;
}
