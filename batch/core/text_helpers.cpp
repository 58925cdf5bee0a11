#include "batch/core/text_helpers.h"

#include <cctype>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

void stripQuotes(const char *text, char **result) {
    if (text == nullptr || text[0] == '\0' || result == nullptr) return;
    while (*text != '\0' && isspace(static_cast<unsigned char>(*text))) text++;
    if (*text == '"') text++;
    std::string rest = text;
    while (!rest.empty() && isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    if (!rest.empty() && rest.back() == '"') rest.pop_back();
    char *copy = putstr_(rest.c_str());
    if (copy == nullptr) {
        vqberrno = 55;
        return;
    }
    *result = copy;
}
