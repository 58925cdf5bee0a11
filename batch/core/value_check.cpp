// Number parsers and name checks; see batch/core/value_check.h.
#include "batch/core/value_check.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"

int ext_atoi(const char *s) {
    if (!isint_(s)) return EXT_ATOI_NOT_INT;
    return static_cast<int>(strtol(s, nullptr, 10));
}

int my_atop(const char *s, int upper, int lower) {
    if (s == nullptr) return 2147483647;
    const char *pct = strchr(s, '%');
    if (pct == nullptr || pct[1] != '\0') return 2147483647;
    return my_atoi(std::string(s, static_cast<size_t>(pct - s)).c_str(), upper, lower);
}

int my_isfloateq(float a, float b) {
    const float d = a - b;
    return d > -0.0001f && d < 0.0001f ? 1 : 0;
}

int checkJgrpOption(const char *path) {
    if (path == nullptr || path[0] != '/') return 0;
    const size_t len = strlen(path);
    if (len > 1 && path[len - 1] == '/') return 0;
    if (strstr(path, "//") != nullptr || strchr(path, ' ') != nullptr) return 0;
    return 1;
}

int supportJobNamePattern(const char *name) {
    if (name == nullptr) return 0;
    for (const char *p = name; *p != '\0'; p++)
        if (*p == '*' && p[1] != '\0' && p[1] != '/' && p[1] != '*') return -1;
    return 0;
}

int handleMultiCharOptWithoutArg(int *argc, char **argv, const char *word) {
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", "handleMultiCharOptWithoutArg");
    if (word == nullptr) return -1;
    for (int i = 1; i < *argc; i++) {
        if (argv[i] == nullptr || strcmp(argv[i], word) != 0) continue;
        for (int j = i; j < *argc; j++) argv[j] = argv[j + 1];
        (*argc)--;
        return 1;
    }
    return 0;
}
