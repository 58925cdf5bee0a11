#include "batchconf/liveconf/edit_text_guard.h"

#include <cstring>

namespace {

// No control character, no '#', and no backslash before a ';' separator,
// a blank run that ends the text, or the end itself.
bool safeText(const char *text) {
    for (const char *p = text; *p; p++) {
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '#') return false;
        if (c == '\\') {
            const char *q = p + 1;
            while (*q == ' ') q++;
            if (*q == '\0' || *q == ';') return false;
        }
    }
    return true;
}

}  // namespace

int LiC_checkEditText(const char *identity, const char *keyValue) {
    if (!identity) return -1;
    size_t len = strnlen(identity, LIC_MAX_IDENTITY_LEN + 1);
    if (len == 0 || len > LIC_MAX_IDENTITY_LEN || !safeText(identity)) return -1;
    if (keyValue && !safeText(keyValue)) return -1;
    return 0;
}

int LiC_checkPlainWord(const char *text) {
    if (!text || !*text) return -1;
    for (const char *p = text; *p; p++) {
        auto c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f || strchr("()[]=#;\\", c)) return -1;
    }
    return 0;
}
