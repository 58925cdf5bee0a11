#include "batch/submit/resreq_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"

char *replaceDashwithTypeEqualAny(char *text) {
    if (text == nullptr) return nullptr;
    char *start = text;
    while (isspace(static_cast<unsigned char>(*start))) start++;
    size_t len = strlen(start);
    while (len > 0 && isspace(static_cast<unsigned char>(start[len - 1]))) len--;
    memmove(text, start, len);
    text[len] = '\0';
    const char *body = len == 0 ? "select[]" : (strcmp(text, "-") == 0 ? "type == any" : text);
    size_t size = 2 * len + 2 > 12 ? 2 * len + 2 : 12;
    if (strlen(body) + 1 > size) size = strlen(body) + 1;
    char *copy = static_cast<char *>(calloc(1, size));
    if (copy == nullptr) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "replaceDashwithTypeEqualAny",
                "calloc");
        fputc('\n', stderr);
        return nullptr;
    }
    memcpy(copy, body, strlen(body));
    return copy;
}
