// Parameter words of the stand-in plug-ins: "key=value" or "flag" words
// separated by blanks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace plugparam {

inline bool word(const std::string &param, const char *key, std::string *value) {
    std::string padded = " " + param;
    size_t at = padded.find(std::string(" ") + key);
    if (at == std::string::npos) return false;
    std::string rest = padded.substr(at + 1 + strlen(key));
    *value = rest.substr(0, rest.find(' '));
    return true;
}

inline std::string text(const std::string &param, const char *key) {
    std::string v;
    return word(param, key, &v) ? v : "";
}

inline bool flag(const std::string &param, const char *name) {
    std::string v;
    return word(param, name, &v) && v.empty();
}

// Appends a line to the file named by path (nothing when empty).
inline void note(const std::string &path, const std::string &line) {
    if (path.empty()) return;
    FILE *f = fopen(path.c_str(), "a");
    if (f == nullptr) return;
    fputs((line + "\n").c_str(), f);
    fclose(f);
}

}  // namespace plugparam
