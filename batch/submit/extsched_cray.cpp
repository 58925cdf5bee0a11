/*
 * Finds an X1[...] or CRAYLINUX[...] section in an option string, checks it and turns result codes
 * into messages. Both checkers have getExtSection cut the section out as a heap copy, which they
 * release before returning. The X1 copy is read item by item, while the CRAYLINUX text is
 * duplicated into the caller's record without a look inside. Each message function writes to a
 * static buffer of its own, so a later call of the same function overwrites the text a caller
 * still points at.
 */
#include "batch/submit/extsched_cray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/runtime/i18n.h"
#include "batch/submit/extsched_pset.h"
#include "batch/submit/extsched_words.h"

using extsched_::sameWord;
using extsched_::split;
using extsched_::strip;

namespace {

char x1Text[512];
char craylinuxText[512];

int parseX1Options(const char *section, int32_t *mode) {
    if (section == nullptr || mode == nullptr) return -3;
    try {
        const std::string text = strip(section);
        if (text.empty()) return 1;
        bool msp = false, ssp = false;
        for (const std::string &raw : split(text, ';')) {
            const std::string item = strip(raw);
            if (item.empty()) continue;
            const size_t eq = item.find('=');
            // Without '=', eq is npos and substr takes the whole item as the key.
            const std::string key = strip(item.substr(0, eq));
            const bool isMsp = sameWord(key, "MSP");
            // The name is tested before the '=', so "FOO=1" gives -5 and "MSP=1" gives -6.
            if (!isMsp && !sameWord(key, "SSP")) return -5;
            if (eq != std::string::npos) return -6;
            // Repetition is tested before conflict: "MSP;MSP" gives -4, "MSP;SSP" gives -7.
            if (isMsp ? msp : ssp) return -4;
            if (isMsp ? ssp : msp) return -7;
            (isMsp ? msp : ssp) = true;
            *mode = isMsp ? X1_MODE_MSP : X1_MODE_SSP;
        }
        return 1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

}  // namespace

int crayX1SyntaxCheck(const char *options, int32_t *mode, confParamEnt *params) {
    (void)params;
    if (options == nullptr || options[0] == '\0') return 0;
    char *section = nullptr;
    int cc = getExtSection(options, "X1[", &section);
    if (cc != 1) return cc;
    // A local takes the mode because parseX1Options may set it before it refuses: "MSP;SSP" stores
    // MSP, then returns -7. The caller's *mode changes only when the result is 1; "X1[]" is
    // accepted and yields X1_MODE_NONE.
    int32_t value = X1_MODE_NONE;
    cc = parseX1Options(section, &value);
    free(section);
    if (cc == 1 && mode != nullptr) *mode = value;
    return cc;
}

char *crayX1StrError(int code) {
    struct Text {
        int code, msg;
        const char *text;
    } static const texts[] = {
        {-1, 6275, "Failed to allocate memory"},
        {-2, 6276, "Syntax error, square brackets are mismatched in the X1 external scheduler option"},
        {-3, 6278, "Incorrect function parameters"},
        {-4, 6279, "Syntax error, you can specify only one X1 external scheduler option"},
        {-5, 6281, "Syntax error, unknown X1 option"},
        {-6, 6282, "Syntax error, incorrect X1 option format"},
        {-7, 6280, "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option"},
        {-100, 6277, "External scheduler options syntax error"},
    };
    // A code that is not in the table leaves this empty string.
    x1Text[0] = '\0';
    for (const Text &t : texts)
        if (t.code == code) snprintf(x1Text, sizeof x1Text, "%s", _i18n_msg_get(vq_catd, 37, t.msg, t.text));
    return x1Text;
}

int craylinuxSyntaxCheck(const char *options, craylinuxExtSchedOpt *out, confParamEnt *params) {
    (void)params;
    if (options == nullptr) return 0;
    char *section = nullptr;
    const int cc = getExtSection(options, "CRAYLINUX[", &section);
    if (cc != 1) return cc;
    std::unique_ptr<char, decltype(&free)> hold(section, &free);
    if (out == nullptr) return 1;
    // The record needs a copy of its own, since hold frees section on return.
    char *copy = strdup(section);
    if (copy == nullptr) return -1;
    out->craylinuxOptions = copy;
    return 1;
}

char *craylinuxStrError(int code) {
    struct Text {
        int code, msg;
        const char *text;
    } static const texts[] = {
        {-1, 7500, "Failed to allocate memory"},
        {-2, 7501, "Syntax error, square brackets are mismatched in the CRAYLINUX external scheduler option"},
        {-3, 7503, "Incorrect function parameters"},
        {-4, 7504, "Syntax error, you can specify only one CRAYLINUX external scheduler option"},
        {-5, 7505, "Syntax error, unknown CRAYLINUX option"},
        {-6, 7506, "Syntax error, incorrect CRAYLINUX option format"},
        {-100, 7502, "External scheduler options syntax error"},
    };
    for (const Text &t : texts)
        if (t.code == code) {
            snprintf(craylinuxText, sizeof craylinuxText, "%s", _i18n_msg_get(vq_catd, 38, t.msg, t.text));
            return craylinuxText;
        }
    // Here the message itself is the format, so it must hold one %d for the code.
    snprintf(craylinuxText, sizeof craylinuxText,
             _i18n_msg_get(vq_catd, 38, 7507, "Syntax error, Unknown Error <%d>"), code);
    return craylinuxText;
}
