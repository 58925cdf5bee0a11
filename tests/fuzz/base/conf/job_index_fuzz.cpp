// Feeds arbitrary text to the job-array index grammar and checks that an
// accepted list keeps the boundary rules, that a failure leaves nothing
// built and no output written, and that the error text stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/expr_scanner.h"
#include "base/conf/job_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    yybuff = text.c_str();
    indexRange *list = nullptr;
    int limit = -5;
    if (idxparse(&list, &limit) == 0) {
        if (list == nullptr) abort();
        while (list != nullptr) {
            if (list->start < 1 || list->end < list->start || list->step < 1) abort();
            indexRange *next = list->next;
            free(list);
            list = next;
        }
    } else {
        if (list != nullptr || limit != -5) abort();
    }
    if (idxAllocHead != nullptr || strlen(yyerr) >= sizeof(yyerr)) abort();
    if (yysptr < yysbuf || yysptr > yysbuf + YYLMAX) abort();
    return 0;
}
