// Transport-security sub-parameters and server-authentication settings.
#include "base/runtime/sub_param.h"

#include <strings.h>

#include <cstring>

namespace {

const char *const kSslNames[] = {"CERTIFICATE", "PRIVATE_KEY", "SERVER_AUTH", "CAFILE",
                                 "CAPATH",      "FILETYPE",    "CIPHER",      nullptr};

void emptyBuf(char *buf, int size) {
    if (buf != nullptr && size > 0) buf[0] = '\0';
}

}  // namespace

const twcSubParamMeta SSLMeta = {"SSL", kSslNames};

int twc_getsubparam(const char *value, const twcSubParamMeta *meta, const char *name, char *buf, int size) {
    if (value == nullptr) {
        emptyBuf(buf, size);
        return 0;
    }
    if (name != nullptr && (buf == nullptr || size < 1)) return -1;
    if (meta != nullptr) {
        size_t klen = strlen(meta->key);
        if (strlen(value) <= klen || strncasecmp(value, meta->key, klen) != 0 || value[klen] != '[')
            return -1;
    }
    const char *p = strchr(value, '[');
    if (p == nullptr) return -1;
    ++p;
    for (;;) {
        if (*p == '=') return -1;
        const char *eq = strchr(p, '=');
        if (eq == nullptr) return -1;
        size_t nlen = static_cast<size_t>(eq - p);
        if (name != nullptr && strncmp(name, p, nlen) == 0) {
            const char *end = strchr(eq + 1, ',');
            if (end == nullptr) end = strchr(eq + 1, ']');
            if (end == nullptr) return -1;
            size_t vlen = static_cast<size_t>(end - (eq + 1));
            if (vlen + 1 > static_cast<size_t>(size)) return -1;
            memcpy(buf, eq + 1, vlen);
            buf[vlen] = '\0';
            return 0;
        }
        if (meta != nullptr) {
            bool allowed = false;
            for (const char *const *n = meta->names; *n != nullptr && !allowed; ++n)
                allowed = strncmp(*n, p, nlen) == 0;
            if (!allowed) return -1;
        }
        const char *comma = strchr(eq, ',');
        if (comma == nullptr) {
            if (strchr(eq, ']') == nullptr) return -1;
            emptyBuf(buf, size);
            return 0;
        }
        p = comma + 1;
    }
}

int twc_getTsVerify(const char *setting, const char *selector, twcTsVerify *result) {
    if (setting == nullptr) return -1;
    if (result != nullptr) result->text[0] = '\0';
    if (strcasecmp(setting, "NONE") == 0 || strcasecmp(setting, "HOST") == 0) {
        if (result != nullptr)
            result->mode = strcasecmp(setting, "NONE") == 0 ? TS_VERIFY_NONE : TS_VERIFY_HOST;
        return 0;
    }
    const char *p = setting;
    if (*p == '{') {
        const char *close = strchr(p, '}');
        if (close == nullptr) return -1;
        size_t len = static_cast<size_t>(close - p - 1);
        if (len > TS_VERIFY_TEXT_SIZE - 2) return -1;
        if (result != nullptr) {
            memcpy(result->text, p + 1, len);
            result->text[len] = '\0';
        }
        p = close + 1;
    }
    for (;;) {
        const char *open = strchr(p, '{');
        if (open == nullptr) break;
        if (open == p) return -1;
        size_t nlen = static_cast<size_t>(open - p);
        const char *close = strchr(open, '}');
        if (selector != nullptr && strncmp(selector, p, nlen) == 0) {
            if (close == nullptr) return -1;
            size_t len = static_cast<size_t>(close - open - 1);
            if (len == 0 || len >= TS_VERIFY_TEXT_SIZE) return -1;
            if (result != nullptr) {
                memcpy(result->text, open + 1, len);
                result->text[len] = '\0';
                result->mode = TS_VERIFY_TEXT;
            }
            return 0;
        }
        if (close == nullptr) return -1;
        p = close + 1;
    }
    if (result == nullptr) return *p == '\0' ? 0 : -1;
    if (result->text[0] == '\0') return -1;
    result->mode = TS_VERIFY_TEXT;
    return 0;
}
