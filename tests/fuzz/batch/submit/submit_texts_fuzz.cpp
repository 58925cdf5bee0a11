// Feeds arbitrary text to the submission library's small grammars: the
// first byte picks the reader (resource requirement folding, time texts,
// account map lines, the retry setting), the rest is the text. None may
// crash, hang or overrun; the results keep their promised shapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "batch/core/vqb_init.h"
#include "batch/submit/acct_map.h"
#include "batch/submit/be_times.h"
#include "batch/submit/resreq_sections.h"
#include "batch/submit/submit_retry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    text = text.c_str();  // a text ends at its first NUL
    switch (data[0] % 4) {
        case 0: {
            const size_t half = text.size() / 2;
            const std::string a = text.substr(0, half), b = text.substr(half);
            char *merged = getMergedResReq(a.c_str(), b.c_str());
            free(merged);
            break;
        }
        case 1: {
            time_t t = 0;
            const int cc = gettimeforTodayNew(text.data(), &t);
            if (cc != 0 && cc != -1 && cc != -2) abort();
            if (cc == 0 && (t < 0 || t > 2147483646)) abort();
            break;
        }
        case 2: {
            char *h = nullptr, *u = nullptr, *d = nullptr;
            if (vqb_parseAcctMappingLine(text.c_str(), &h, &u, &d) == 0) {
                if (h == nullptr || u == nullptr || strchr(h, '"') != nullptr || u[0] == '\0') abort();
                if (d != nullptr && strcmp(d, "send") != 0 && strcmp(d, "recv") != 0) abort();
            }
            free(h);
            free(u);
            free(d);
            break;
        }
        default: {
            free(vqbParams[BP_VQB_QZPOST_ERR_RETRY].paramValue);
            vqbParams[BP_VQB_QZPOST_ERR_RETRY].paramValue = strdup(text.c_str());
            char *list = nullptr;
            const int n = getRetryTimesAndTypes(&list);
            if (n < 0 || n > 50 || list == nullptr || strlen(list) > text.size()) abort();
            free(list);
            break;
        }
    }
    return 0;
}
