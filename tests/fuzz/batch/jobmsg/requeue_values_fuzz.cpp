// Feeds arbitrary lists to the requeue exit-value check and parse in every
// caller kind. A submission list the check accepts must parse into one entry
// per kept code plus the end entry (a repeated 0 or ~0, which the check lets
// through, is the one case the parse refuses).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "batch/jobmsg/requeue_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string list(reinterpret_cast<const char *>(data), size);
    list = list.c_str();
    for (int kind = 0; kind <= 3; kind++) {
        char *text = nullptr;
        int rc = requeueEValuesCheck(&text, list.c_str(), "f", "q", 1, kind);
        int skipped = 0;
        requeueEStruct *ent = nullptr;
        int n = requeueEStructParse(&ent, list.c_str(), &skipped, kind);
        if (n > 0 && ent[n - 1].type != 255) abort();
        free(ent);
        if (kind == 2 && rc == 0 && text != nullptr) {
            // Re-parse the normalised text: every value word gives one entry.
            std::string normal(text);
            int m = requeueEStructParse(&ent, normal.c_str(), nullptr, 2);
            int values = 0;
            for (size_t i = 0; i < normal.size(); i++) {
                if ((i == 0 || normal[i - 1] == ' ') && strncasecmp(normal.c_str() + i, "EXCLUDE(", 8) != 0 &&
                    normal[i] != ')') {
                    values++;
                }
            }
            if (m > 0 && m != values + 1) abort();
            free(ent);
        }
        free(text);
    }
    return 0;
}
