// Feeds arbitrary event-log text to the resource-usage reader (and to its
// in-place and judge-only forms, which must agree with it) and pushes
// whatever it read through the writer, the conversion to the system record
// and the adding rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/rusage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    vqdRusage ru;
    cleanVqdRusage(&ru);
    int consumed = -1;
    int n = str2vqdRu(text.c_str(), &ru, &consumed);
    if (n > 19) abort();
    if (n == 19 && (consumed < 0 || static_cast<size_t>(consumed) > text.size())) abort();
    if (n != 19 && consumed != -1) abort();
    // Read in place, and only judged: the same count, length and values.
    vqdRusage inPlace;
    cleanVqdRusage(&inPlace);
    int inPlaceConsumed = -1, judgedConsumed = -1;
    const char *end = text.c_str() + strlen(text.c_str());
    if (str2vqdRuN_(text.c_str(), end, &inPlace, &inPlaceConsumed) != n || inPlaceConsumed != consumed)
        abort();
    if (memcmp(&inPlace, &ru, sizeof ru) != 0) abort();
    if (str2vqdRuJudge_(text.c_str(), end, &judgedConsumed) != n || judgedConsumed != consumed) abort();

    static FILE *sink = fopen("/dev/null", "w");
    if (sink != nullptr) vqdRu2Str(sink, &ru);
    struct rusage u;
    cleanRusage(&u);
    vq_ruvqd2unix(&ru, &u);
    if (u.ru_utime.tv_usec <= -1000000 || u.ru_utime.tv_usec >= 1000000) abort();
    vqdRusage acc = ru;
    vqdRusageAdd_(&acc, &ru);
    vq_ruvqd2unix(&acc, &u);
    return 0;
}
