#include "batchconf/usershosts/host_patterns.h"

#include <cstring>

namespace {

struct hostPatternState {
    hgUpdFunc_t hgUpd = nullptr;
    int condHostGroup = 0;
};

hostPatternState g_patterns;

}  // namespace

int isRegExp(const char *word) {
    if (!word) return 0;
    if (strchr(word, '*')) return 1;
    const char *open = strchr(word, '[');
    return open && strchr(open + 1, ']') ? 1 : 0;
}

void setHGUpdFunc(hgUpdFunc_t func) { g_patterns.hgUpd = func; }
hgUpdFunc_t getHGUpdFunc_(void) { return g_patterns.hgUpd; }

int haveCondHostGroup(void) { return g_patterns.condHostGroup; }
void setCondHostGroup_(int value) { g_patterns.condHostGroup = value; }
