#include "base/wire/cmd_util.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/cluster_info.h"
#include "base/runtime/vq_errno.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int matchName(const char *pattern, const char *name) {
    if (pattern == nullptr || name == nullptr)
        return 0;
    size_t i = 0;
    for (; pattern[i] != '\0' && pattern[i] != '['; ++i) {
        if (pattern[i] == '*')
            return 1;
        if (name[i] == '\0' || name[i] == '[' || name[i] != pattern[i])
            return 0;
    }
    return (name[i] == '\0' || name[i] == '[' || name[i] == '/') ? 1 : 0;
}

// Iterative form of the recursive wildcard search: on a mismatch only the
// latest '*' is retried one position further, which finds the same matches as
// trying every position of every '*' without its exponential cost.
int matchNameEx(const char *pattern, const char *name) {
    if (pattern == nullptr || name == nullptr)
        return 0;
    const char *p = pattern;
    const char *n = name;
    const char *star = nullptr;  // pattern position after the latest '*'
    const char *resume = nullptr;  // name position that '*' is tried at next
    while (*n != '\0') {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == '\0')
                return 1;
            star = p;
            resume = n;
        } else if (*p != '\0' && *p == *n) {
            ++p;
            ++n;
        } else if (star != nullptr) {
            p = star;
            n = ++resume;
        } else {
            return 0;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0' ? 1 : 0;
}

int matchNameExWrap(const char *pattern, const char *name) {
    if (pattern == nullptr || name == nullptr)
        return 0;
    std::string p(pattern, strcspn(pattern, "["));
    std::string n(name, strcspn(name, "["));
    if (p.empty() || n.empty())
        return 0;
    return matchNameEx(p.c_str(), n.c_str());
}

char *trimCharInStr(const char *text, const char *set) {
    if (text == nullptr)
        return nullptr;
    const char *sep = set ? set : "";
    size_t len = strlen(text);
    // The joined pieces are never longer than the text; one more byte holds
    // the terminator.
    char *out = static_cast<char *>(malloc(len + 1));
    if (out == nullptr)
        return nullptr;
    size_t k = 0;
    for (size_t i = 0; i < len; ++i)
        if (strchr(sep, text[i]) == nullptr)
            out[k++] = text[i];
    if (k == 0) {
        free(out);
        return nullptr;
    }
    out[k] = '\0';
    return out;
}

char **parseCommandArgs(char *first, char *line) {
    size_t cap = 10;
    size_t count = 0;
    char **vec = static_cast<char **>(malloc(cap * sizeof(char *)));
    if (vec == nullptr)
        return nullptr;
    if (first != nullptr)
        vec[count++] = first;

    // Adds one argument, keeping a free slot for the closing null entry.
    auto add = [&](char *arg) -> bool {
        if (cap - count <= 1) {
            char **bigger = static_cast<char **>(realloc(vec, 2 * cap * sizeof(char *)));
            if (bigger == nullptr)
                return false;
            vec = bigger;
            cap *= 2;
        }
        vec[count++] = arg;
        return true;
    };

    char *src = line;
    if (src != nullptr)
        while (isBlank(*src))
            ++src;
    if (src == nullptr || *src == '\0') {
        vec[count] = nullptr;
        return vec;
    }

    char *dst = src;
    char quote = '\0';
    if (!add(dst)) {
        free(vec);
        return nullptr;
    }
    while (*src != '\0') {
        char c = *src;
        if (isBlank(c) && quote == '\0') {
            ++src;  // before the terminator, which may land on this blank
            *dst = '\0';
            while (isBlank(*src))
                ++src;
            dst = src;
            if (!add(dst)) {
                free(vec);
                return nullptr;
            }
            continue;
        }
        if ((c == '"' || c == '\'') && (quote == '\0' || quote == c)) {
            quote = quote == '\0' ? c : '\0';
            ++src;
            continue;
        }
        if (c == '\\' && quote != '\'') {
            ++src;
            if (*src == '\0')
                break;
            *dst++ = *src++;
            continue;
        }
        *dst++ = *src++;
    }
    *dst = '\0';
    vec[count] = nullptr;
    return vec;
}

int readPassword(char *buf, int size) {
    if (buf == nullptr || size < 1)
        return -1;
    struct termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) < 0)
        return -1;
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) < 0)
        return -1;

    int c;
    do {
        c = getc(stdin);
    } while (c != EOF && isspace(c));
    int n = 0;
    while (c != EOF && !isspace(c)) {
        if (n < size - 1)
            buf[n++] = static_cast<char>(c);
        c = getc(stdin);
    }
    // A read that failed gives no password, not a cut one.
    bool readFailed = c == EOF && ferror(stdin);
    if (c != EOF)
        ungetc(c, stdin);
    buf[n] = '\0';
    if (readFailed)
        buf[0] = '\0';

    int restored = tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return restored < 0 || readFailed ? -1 : 0;
}

int FCLOSEUP(FILE **fp) {
    if (fp == nullptr || *fp == nullptr) {
        vqerrno = 100;
        return 0;
    }
    int rc = fclose(*fp);
    *fp = nullptr;
    if (rc != 0)
        vqerrno = 69;
    return rc;
}

void getExeFileName(void *) {}

int isVNode(const hostInfo *host) {
    if (host == nullptr || host->resources == nullptr)
        return 0;
    for (int i = 0; i < host->nRes; ++i)
        if (host->resources[i] != nullptr && strcmp(host->resources[i], "vnode") == 0)
            return 1;
    return 0;
}
