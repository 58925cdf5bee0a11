// Shared pieces of the long job display; see cmd/support/job_display_text.h.
#include "cmd/support/job_display_text.h"

#include <cstdlib>
#include <strings.h>

#include "base/runtime/i18n.h"
#include "batch/core/name_list.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/column_print.h"
#include "cmd/support/str_format.h"

// Turns catalogue texts, times and host lists into string pieces for the long job display and
// passes finished pieces on to prtLine. Texts and both time forms are looked up through vq_catd,
// and settings are read from vqbParams at each call, where a null value counts as off. Host lists
// go through one shared walker, so the joined form and the piece-by-piece form hold the same
// pieces.
const char *jdMsg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

std::string jdDispTime(time_t t) { return jdStr(i18n_ctime(vq_catd, vqbDisplayYear ? 1 : 3, &t)); }

std::string jdFullTime(time_t t) { return jdStr(i18n_ctime(vq_catd, 1, &t)); }

// An escaped "%%" is stepped over as a pair, so "100%% of %d" becomes "100%% of %lld". Only a bare
// "%d" matches, "%5d" stays as it is, and the caller must then pass a long long.
std::string jdWide(std::string f) {
    for (size_t i = 0; i + 1 < f.size(); i++) {
        if (f[i] != '%') continue;
        if (f[i + 1] == '%') {
            i++;
            continue;
        }
        if (f[i + 1] == 'd') return f.insert(i + 1, "ll");
    }
    return f;
}

void jdPrt(const std::string &piece) { prtLine(piece.c_str()); }

bool jdShortHostList(void) {
    const char *v = vqbParams[BP_VQB_SHORT_HOSTLIST].paramValue;
    return v != nullptr && v[0] == '1' && v[1] == '\0';
}

bool jdParamIsY(int pos) {
    const char *v = vqbParams[pos].paramValue;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

bool jdHideHypervisors(void) { return jdParamIsY(BP_VQB_VC_QZLIST_DISABLE_HV_NAME); }

nameCountList *jdCompress(char **names, int count, bool second) {
    nameCountList *list = second ? vqb_compressStrList2(names, count) : vqb_compressStrList(names, count);
    if (list == nullptr) exit(99);
    return list;
}

namespace {

// Each host piece of a list in turn.
template <typename F>
void eachHostPiece(char **names, int count, const nameCountList *compressed, F use) {
    // A compressed list takes precedence, and names and count are then not looked at. Without one,
    // a null names array yields no pieces whatever the count.
    if (compressed != nullptr) {
        for (int i = 0; i < compressed->count; i++)
            use(strFormat(" <%d*%s>", compressed->counts[i], jdStr(compressed->names[i])));
        return;
    }
    for (int i = 0; i < count && names != nullptr; i++) use(strFormat(" <%s>", jdStr(names[i])));
}

}  // namespace

std::string jdHostPieces(char **names, int count, const nameCountList *compressed) {
    std::string out;
    eachHostPiece(names, count, compressed, [&](const std::string &piece) { out += piece; });
    return out;
}

void jdPrtHostPieces(char **names, int count, const nameCountList *compressed) {
    eachHostPiece(names, count, compressed, [](const std::string &piece) { jdPrt(piece); });
}
