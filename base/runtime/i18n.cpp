#include "base/runtime/i18n.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/runtime/vq_errno.h"

nl_catd vq_catd = nullptr;
int I18nInitFlag = 0;
int I18nRunningFlag = 0;

const char *const i18n_ct_format[I18N_CT_NFORMS] = {
    "%Ec\n", "%a %b %d %T %Y", "%b %d %T %Y", "%a %b %d %T", "%b %d %H:%M", "%m/%d/%Y", "%H:%M:%S",
};

const int i18n_ct_format_ID[I18N_CT_NFORMS] = {1, 2, 3, 4, 5, 6, 7};

const char *i18nCTFormatStr[I18N_CT_NFORMS] = {
    i18n_ct_format[0], i18n_ct_format[1], i18n_ct_format[2], i18n_ct_format[3],
    i18n_ct_format[4], i18n_ct_format[5], i18n_ct_format[6],
};

namespace {

// Module numbers accepted by _i18n_init in catalogue mode.
constexpr int kMinModule = 1;
constexpr int kMaxModule = 11;

constexpr size_t kDateSize = 80;
constexpr size_t kPrintfSize = 1024;

struct I18nState {
    char date[kDateSize];
    char printfBuf[kPrintfSize];
    // Result of _i18n_msgArray_get in catalogue mode: copies owned here.
    char **msgArray;
    // Copies of the date formats made by _i18n_ctime_init in catalogue mode.
    char *ctFormatCopy[I18N_CT_NFORMS];
};

I18nState i18nState;

bool catalogueOpen(nl_catd catd) { return catd != nullptr && catd != reinterpret_cast<nl_catd>(-1); }

void freeMsgArray() {
    if (i18nState.msgArray == nullptr)
        return;
    for (char **p = i18nState.msgArray; *p != nullptr; ++p)
        free(*p);
    free(i18nState.msgArray);
    i18nState.msgArray = nullptr;
}

void freeFormatCopies() {
    for (int i = 0; i < I18N_CT_NFORMS; ++i) {
        free(i18nState.ctFormatCopy[i]);
        i18nState.ctFormatCopy[i] = nullptr;
        i18nCTFormatStr[i] = i18n_ct_format[i];
    }
}

// Copies text into a date buffer, cut to the buffer.
char *setDate(std::string_view text, char *buf, size_t size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return buf;
}

}  // namespace

int _i18n_init(int modNum) {
    if (I18nInitFlag == 1)
        return 0;
    if (getenv("NLSPATH") == nullptr) {
        I18nRunningFlag = 0;
        return 0;
    }
    I18nRunningFlag = 1;
    if (modNum > kMaxModule || modNum < kMinModule)
        return -1;
    vq_catd = nullptr;
    I18nInitFlag = 1;
    return 0;
}

int _i18n_end(nl_catd) {
    // The library never opens a catalogue; closing an empty handle fails.
    if (!catalogueOpen(vq_catd))
        return -1;
    int rc = catclose(vq_catd);
    vq_catd = nullptr;
    return rc;
}

const char *_i18n_msg_get(nl_catd catd, int setNum, int msgNum, const char *defaultText) {
    if (I18nInitFlag == 0) {
        _i18n_init(1);
        I18nInitFlag = 1;
    }
    if (I18nRunningFlag == 0)
        return defaultText;
    nl_catd handle = catd != nullptr ? catd : vq_catd;
    if (!catalogueOpen(handle))
        return defaultText;
    return catgets(handle, setNum, msgNum, defaultText);
}

const char **_i18n_msgArray_get(nl_catd catd, int setNum, const int *msgNums, const char **defaultTexts) {
    if (I18nRunningFlag == 0)
        return defaultTexts;

    freeMsgArray();
    size_t n = 0;
    if (defaultTexts != nullptr)
        while (defaultTexts[n] != nullptr)
            ++n;

    char **texts = static_cast<char **>(calloc(n + 2, sizeof(char *)));
    if (texts == nullptr) {
        vqerrno = 97;
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        int msgNum = msgNums != nullptr ? msgNums[i] : static_cast<int>(i);
        const char *text = _i18n_msg_get(catd, setNum, msgNum, defaultTexts[i]);
        texts[i] = strdup(text != nullptr ? text : "");
        if (texts[i] == nullptr) {
            for (size_t j = 0; j < i; ++j)
                free(texts[j]);
            free(texts);
            vqerrno = 97;
            return nullptr;
        }
    }
    i18nState.msgArray = texts;
    return const_cast<const char **>(texts);
}

int _i18n_ctime_init(nl_catd catd) {
    freeFormatCopies();
    if (I18nRunningFlag == 1) {
        for (int i = 0; i < I18N_CT_NFORMS; ++i) {
            const char *fmt = _i18n_msg_get(catd, I18N_CT_SETN, i18n_ct_format_ID[i], i18n_ct_format[i]);
            char *copy = strdup(fmt != nullptr ? fmt : i18n_ct_format[i]);
            if (copy == nullptr)
                continue;  // keep the built-in format
            i18nState.ctFormatCopy[i] = copy;
            i18nCTFormatStr[i] = copy;
        }
    }
    return I18N_CT_NFORMS;
}

char *i18n_ctime(nl_catd catd, int form, const time_t *t) {
    tzset();
    return i18n_ctime_r(catd, form, t, i18nState.date, kDateSize);
}

char *i18n_ctime_r(nl_catd, int form, const time_t *t, char *buf, size_t size) {
    if (buf == nullptr || size == 0)
        return buf;
    buf[0] = '\0';
    if (t == nullptr)
        return buf;

    struct tm tm;
    if (I18nRunningFlag == 1) {
        if (form < 0 || form >= I18N_CT_NFORMS)
            form = 0;
        if (localtime_r(t, &tm) == nullptr)
            return buf;
        if (strftime(buf, size, i18nCTFormatStr[form], &tm) == 0)
            buf[0] = '\0';
        return buf;
    }

    char ct[64];
    if (ctime_r(t, ct) == nullptr)
        return buf;
    std::string_view text(ct);
    switch (form) {
    case 1:
        return setDate(text.substr(0, 24), buf, size);
    case 2:
        return setDate(text.size() > 4 ? text.substr(4, 20) : std::string_view(), buf, size);
    case 3:
        return setDate(text.substr(0, 19), buf, size);
    case 4:
        return setDate(text.size() > 4 ? text.substr(4, 12) : std::string_view(), buf, size);
    case 5:
    case 6:
        if (localtime_r(t, &tm) == nullptr)
            return buf;
        if (form == 5)
            snprintf(buf, size, "%.2d/%.2d/%.4d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
        else
            snprintf(buf, size, "%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        return buf;
    default:
        return setDate(text, buf, size);
    }
}

char *_i18n_printf(const char *fmt, ...) {
    i18nState.printfBuf[0] = '\0';
    if (fmt == nullptr)
        return i18nState.printfBuf;
    va_list ap;
    va_start(ap, fmt);
    if (vsnprintf(i18nState.printfBuf, kPrintfSize, fmt, ap) < 0)
        i18nState.printfBuf[0] = '\0';
    va_end(ap);
    return i18nState.printfBuf;
}

void _i18n_reset_(void) {
    freeMsgArray();
    freeFormatCopies();
    if (catalogueOpen(vq_catd))
        catclose(vq_catd);
    vq_catd = nullptr;
    I18nInitFlag = 0;
    I18nRunningFlag = 0;
}
