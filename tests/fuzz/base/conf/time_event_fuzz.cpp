// Feeds arbitrary text to the time-event grammar (full and syntax-only) and
// to the week-point reader. Accepted events give sorted hours 0-24 and
// minutes 0-60; the syntax-only check agrees with the full parse on syntax.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/expr_scanner.h"
#include "base/conf/time_event.h"
#include "base/conf/week_point.h"

namespace {

void checkArray(const int *a, int hi) {
    if (a == nullptr || a[0] < 0 || a[0] > TIME_EVENT_MAX_VALUES) abort();
    for (int i = 1; i <= a[0]; ++i) {
        if (a[i] < 0 || a[i] > hi) abort();
        if (i > 1 && a[i] < a[i - 1]) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);

    int syntaxOnly = parseTimeEvent(text.c_str(), nullptr, nullptr, nullptr, nullptr);
    char *name = nullptr;
    int *hours = nullptr, *minutes = nullptr, duration = 0;
    int rc = parseTimeEvent(text.c_str(), &name, &hours, &minutes, &duration);
    if (timAllocHead != nullptr || strlen(yyerr) >= sizeof(yyerr)) abort();
    if (syntaxOnly == -1 && rc == 0) abort();
    if (rc == 0) {
        checkArray(hours, 24);
        checkArray(minutes, 60);
        if (duration < 0) abort();
        free(hours);
        free(minutes);
    } else if (syntaxOnly == 0 && calerrno == 5) {
        abort();
    }
    free(name);

    float minute = 0, hour = 0;
    int day = 0;
    std::string copy = text;
    if (parse_time_ex(copy.data(), &minute, &hour, &day) == 0) {
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || day < 0 || day > 7) abort();
    }
    return 0;
}
