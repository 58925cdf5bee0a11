// Field access, messages and the handlers many keywords share.
#include <strings.h>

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

int32_t &paramInt(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(c.rec) + row.field);
}

float &paramFloat(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<float *>(reinterpret_cast<char *>(c.rec) + row.field);
}

char *&paramText(paramCtx &c, const paramKeyRow &row) {
    return *reinterpret_cast<char **>(reinterpret_cast<char *>(c.rec) + row.field);
}

void paramLog_(const paramCtx &c, int level, int num, const char *text, ...) {
    const char *fmt = CONF_MSG(13, num, text);
    // The prefix arguments come first in every text: format them through a
    // va_list that carries the rest.
    std::string out(256, '\0');
    va_list ap;
    for (int pass = 0; pass < 2; pass++) {
        va_start(ap, text);
        va_list rest;
        va_copy(rest, ap);
        // Replace the first three conversions by their values, then the rest.
        char head[64];
        snprintf(head, sizeof(head), "%d", c.lineNum);
        std::string f = fmt;
        std::string prefixed;
        int seen = 0;
        for (size_t i = 0; i < f.size(); i++) {
            if (seen < 3 && f[i] == '%' && i + 1 < f.size()) {
                if (f[i + 1] == '%') {
                    prefixed += "%%";
                    i++;
                    continue;
                }
                const char *v = seen == 0 ? "do_Param" : seen == 1 ? (c.fileName ? c.fileName : "") : head;
                for (const char *p = v; *p; p++) prefixed += (*p == '%') ? std::string("%%") : std::string(1, *p);
                seen++;
                i++;
                continue;
            }
            prefixed += f[i];
        }
        int n = vsnprintf(out.data(), out.size(), prefixed.c_str(), rest);
        va_end(rest);
        va_end(ap);
        if (n < 0) return;
        if (static_cast<size_t>(n) < out.size()) {
            out.resize(n);
            break;
        }
        out.assign(n + 1, '\0');
    }
    vq_syslog(level, "%s", out.c_str());
}

void paramRefuse_(const paramCtx &c, const paramMsg &m, const char *value, const char *key) {
    switch (m.args) {
        case MA_NONE: return;
        case MA_V: paramLog_(c, m.level, m.num, m.text, value); break;
        case MA_VK: paramLog_(c, m.level, m.num, m.text, value, key); break;
        case MA_VKK: paramLog_(c, m.level, m.num, m.text, value, key, key); break;
        case MA_VN: paramLog_(c, m.level, m.num, m.text, value, m.n[0]); break;
        case MA_VKN: paramLog_(c, m.level, m.num, m.text, value, key, m.n[0]); break;
        case MA_VKNN: paramLog_(c, m.level, m.num, m.text, value, key, m.n[0], m.n[1]); break;
        case MA_VKNNN: paramLog_(c, m.level, m.num, m.text, value, key, m.n[0], m.n[1], m.n[2]); break;
        case MA_K: paramLog_(c, m.level, m.num, m.text, key); break;
    }
    vqberrno = 98;
}

int paramNoMem_(const char *value) {
    vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "do_Param", "malloc", static_cast<int>(strlen(value) + 1));
    vqberrno = 55;
    return PARAM_NOMEM;
}

int paramSetText_(char *&field, const char *value) {
    char *copy = strdup(value);
    if (copy == nullptr) return paramNoMem_(value);
    free(field);
    field = copy;
    return PARAM_NEXT;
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
    if (r.onRefuse != PARAM_KEEP) paramInt(c, row) = r.onRefuse;
    paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hFloat(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramRange *>(row.rule);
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
    if (!paramYesNo_(value, r.words, &yes)) paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hText(paramCtx &c, int, const paramKeyRow &row, char *value) { return paramSetText_(paramText(c, row), value); }

int hTextSoft(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    free(field);
    field = strdup(value);
    return PARAM_NEXT;
}
