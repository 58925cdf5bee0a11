// Feeds arbitrary text to the calendar grammar and the name check. An
// accepted calendar is evaluated over one year: its days must ascend within
// the window. A failure must leave nothing tracked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/calendar_eval.h"
#include "base/conf/calendar_parse.h"
#include "base/conf/expr_scanner.h"
#include "base/runtime/set_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);

    char *msg = nullptr;
    int ok = checkNameSpec(text.c_str(), &msg);
    if (msg == nullptr || (ok == 1) != (msg[0] == '\0') || strlen(msg) >= 1024) abort();

    calExprNode *tree = calCreate(text.c_str(), "fuzz");
    if (calAllocHead != nullptr || strlen(yyerr) >= sizeof(yyerr)) abort();
    if (tree == nullptr) {
        if (calerrno == 0) abort();
        return 0;
    }
    const int from = 20080001, to = 20081131;
    int *days = nullptr;
    int n = getCalExprOccs(tree, from, to, &days);
    if ((n > 0) != (days != nullptr)) abort();
    for (int i = 0; i < n; ++i) {
        if (days[i] < from || days[i] > to) abort();
        if (i > 0 && days[i] < days[i - 1]) abort();
    }
    free(days);
    freeCalExpr(tree);
    collectFreeSet();
    return 0;
}
