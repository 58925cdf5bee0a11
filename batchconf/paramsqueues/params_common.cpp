// Field access, messages and the handlers many keywords share.
#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/usershosts/conf_msg.h"

// Supplies what the keyword handlers share: a row's byte offset becomes a reference into the
// record, text is parsed, and the outcome is either stored there or reported through a message.
// The shared handlers cast row.rule to the type they expect, so a table row must pair its handler
// with the matching rule and field type. A refused value still returns PARAM_NEXT, so one bad
// keyword does not end the section, while PARAM_NOMEM comes from paramNoMem_ alone.
int32_t &paramInt(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(c.rec) + row.field);
}

float &paramFloat(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<float *>(reinterpret_cast<char *>(c.rec) + row.field);
}

char *&paramText(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<char **>(reinterpret_cast<char *>(c.rec) + row.field);
}

namespace {

// Formats text with routine, file and End line in place of its first three
// conversions, then the arguments.
std::string formatParamMsg(const paramCtx &c, int num, const char *text, va_list ap) {
    const char *fmt = CONF_MSG(13, num, text);
    const std::string line = std::to_string(c.lineNum);
    const char *prefix[] = {"do_Param", c.fileName != nullptr ? c.fileName : "", line.c_str()};
    std::string f;
    int seen = 0;
    for (const char *p = fmt; *p != '\0'; p++) {
        // Exactly one character is skipped after the percent sign, so the first three conversions
        // must be two characters long, such as %s or %d. A literal %% is not counted as one of
        // them.
        if (seen < 3 && p[0] == '%' && p[1] != '\0' && p[1] != '%') {
            // The result is used as a format again, so a percent sign in the file name is doubled:
            // "a%b" goes in as "a%%b" and prints as "a%b".
            for (const char *v = prefix[seen]; *v != '\0'; v++) f += (*v == '%') ? "%%" : std::string(1, *v);
            seen++;
            p++;
            continue;
        }
        f += *p;
        // Both characters of a %% pair are copied together, otherwise the second one would be
        // taken for the start of a conversion.
        if (p[0] == '%' && p[1] == '%') f += *++p;
    }
    va_list again;
    // The measuring call below uses up ap, so the formatting call needs its own copy.
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, f.c_str(), ap);
    // A negative n (format failure) or zero gives an empty string. Otherwise the string holds n
    // characters and the terminator lands on the one it already keeps past its end.
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, f.c_str(), again);
    va_end(again);
    return out;
}

}  // namespace

void paramLog_(const paramCtx &c, int level, int num, const char *text, ...) {
    va_list ap;
    va_start(ap, text);
    std::string out = formatParamMsg(c, num, text, ap);
    va_end(ap);
    // The finished text goes through "%s" because keyword values in it may contain percent signs.
    vq_syslog(level, "%s", out.c_str());
}

void paramWarn_(const paramCtx &c, int level, int num, const char *text, ...) {
    va_list ap;
    va_start(ap, text);
    std::string out = formatParamMsg(c, num, text, ap);
    va_end(ap);
    vq_syslog(level, "%s", out.c_str());
    vqberrno = 98;
}

// The conversions in m.text after the first three must agree in order and type with the arguments
// m.args selects, since the compiler cannot check them here.
void paramRefuse_(const paramCtx &c, const paramMsg &m, const char *value, const char *key) {
    switch (m.args) {
        case MA_NONE:
            // Returning here skips the vqberrno assignment after the switch, so such a row refuses
            // silently.
            return;
        case MA_V:
            paramLog_(c, m.level, m.num, m.text, value);
            break;
        case MA_VK:
            paramLog_(c, m.level, m.num, m.text, value, key);
            break;
        case MA_VKK:
            paramLog_(c, m.level, m.num, m.text, value, key, key);
            break;
        case MA_VN:
            paramLog_(c, m.level, m.num, m.text, value, m.n[0]);
            break;
        case MA_VKN:
            paramLog_(c, m.level, m.num, m.text, value, key, m.n[0]);
            break;
        case MA_VKNN:
            paramLog_(c, m.level, m.num, m.text, value, key, m.n[0], m.n[1]);
            break;
        case MA_VKNNN:
            paramLog_(c, m.level, m.num, m.text, value, key, m.n[0], m.n[1], m.n[2]);
            break;
        case MA_K:
            paramLog_(c, m.level, m.num, m.text, key);
            break;
    }
    vqberrno = 98;
}

int paramNoMem_(const char *value) {
    vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "do_Param", "malloc", static_cast<int>(strlen(value) + 1));
    vqberrno = 55;
    return PARAM_NOMEM;
}

int paramSetText_(char *&field, const char *value) {
    // The copy is made before the old text is freed, so a memory failure leaves the field with its
    // earlier value.
    char *copy = strdup(value);
    if (copy == nullptr) return paramNoMem_(value);
    free(field);
    field = copy;
    return PARAM_NEXT;
}

void paramClearText_(char *&field) {
    free(field);
    field = nullptr;
}

std::vector<std::string> paramWords_(const char *value) {
    std::vector<std::string> out;
    const char *p = value;
    for (;;) {
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
        // An empty or all-blank value ends here at once with no words; trailing blanks likewise
        // add no empty word.
        if (*p == '\0') return out;
        const char *s = p;
        while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) p++;
        out.emplace_back(s, p);
    }
}

int paramWordBits_(const char *value, const paramWordBit *table, size_t n,
                   std::vector<std::string> *unknown) {
    int bits = 0;
    for (const std::string &w : paramWords_(value)) {
        bool known = false;
        for (size_t i = 0; i < n; i++) {
            // The scan goes on after a match, so a word listed in several rows collects the bits
            // of all of them.
            if (strcasecmp(w.c_str(), table[i].word) == 0) {
                bits |= table[i].bit;
                known = true;
            }
        }
        if (!known) unknown->push_back(w);
    }
    return bits;
}

int paramYesNo_(const char *value, bool words, bool *yes) {
    if (strcasecmp(value, "y") == 0 || (words && strcasecmp(value, "yes") == 0)) {
        *yes = true;
        return 1;
    }
    if (strcasecmp(value, "n") == 0 || (words && strcasecmp(value, "no") == 0)) {
        *yes = false;
        return 1;
    }
    return 0;
}

// Widens the closed range by one on each side: 1..2047 is passed as the bounds 2048 and 0.
// INT32_MAX cannot be widened without overflow, and it is also the failure result, so it can never
// be an accepted value. For the same reason lo must be above INT32_MIN.
int paramAtoi_(const char *value, int lo, int hi) {
    // my_atoi accepts strictly between its bounds.
    return my_atoi(value, hi == INT32_MAX ? INT32_MAX : hi + 1, lo - 1);
}

int hInt(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramRange *>(row.rule);
    int v = paramAtoi_(value, r.lo, r.hi);
    if (v != INT32_MAX) {
        paramInt(c, row) = v;
        return PARAM_NEXT;
    }
    // With PARAM_KEEP the field still holds its default or whatever was stored before.
    if (r.onRefuse != PARAM_KEEP) paramInt(c, row) = r.onRefuse;
    paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hFloat(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramRange *>(row.rule);
    // Only whether r.lo is zero matters here; r.hi and r.onRefuse are not consulted, and a refused
    // value leaves the field alone.
    float v = my_atof(value, 2147483648.0f, r.lo == 0 ? 0.0f : -0.001f);
    if (v != PARAM_FLOAT_UNSET) {
        paramFloat(c, row) = v;
        return PARAM_NEXT;
    }
    paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hFlag(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramFlag *>(row.rule);
    bool yes = false;
    int store = paramYesNo_(value, r.words, &yes) ? (yes ? r.yes : r.no) : r.other;
    if (store != PARAM_KEEP) paramInt(c, row) = store;
    // The value is parsed again because store cannot tell a refusal: r.other may equal r.yes or
    // r.no. An unrecognized value can therefore both store r.other and be reported.
    if (!paramYesNo_(value, r.words, &yes)) paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hText(paramCtx &c, int, const paramKeyRow &row, char *value) {
    return paramSetText_(paramText(c, row), value);
}

int hTextSoft(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    free(field);
    // A failed copy leaves the field NULL and the walk continues, where hText would keep the old
    // text and return PARAM_NOMEM.
    field = strdup(value);
    return PARAM_NEXT;
}
