// Arbitrary bytes through the grid text scanner's value and word readers,
// the section helpers, the log-class words and a time-window definition
// made of the first six words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/transport/log_class.h"
#include "grid/transport/text_scan.h"
#include "grid/transport/time_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // up to the first NUL, as C callers see it
    std::string work = text;
    char *cursor = work.data();
    while (_getNextValue_(&cursor) != nullptr) {
    }
    vem_setlogclass(text.c_str());
    vem_checklogclass(text.c_str());

    confKeyEnt keys[] = {{"A", nullptr, 0}, {"B", nullptr, 0}, {"C", nullptr, 0}, {nullptr, nullptr, 0}};
    std::string title = "A B C", values = text;
    if (_keyMatch_(keys, title.data(), 1)) _mapValues_(keys, values.data());
    for (confKeyEnt *k = keys; k->name != nullptr; k++) free(k->value);

    windoz_def *def = static_cast<windoz_def *>(calloc(1, sizeof(windoz_def)));
    char **fields[] = {&def->startDay, &def->startHour, &def->startMin, &def->endDay, &def->endHour, &def->endMin};
    std::string words = text;
    char *wc = words.data();
    for (char **f : fields) {
        char *w = _getNextWord_(&wc);
        *f = w != nullptr && strcmp(w, "-") != 0 ? strdup(w) : nullptr;
    }
    if (windoz_t *w = mkwindoz_(def)) {
        iswindozopen(w);
        shutwindoz_(w);
    }
    shutwindozdef(def);

    std::vector<char> in(text.begin(), text.end());
    if (!in.empty()) {
        FILE *fp = fmemopen(in.data(), in.size(), "r");
        if (fp != nullptr) {
            int lc = 0;
            while (char *line = _getNextLineC_(fp, &lc, 1)) _isSectionEnd_(line, "f", &lc, "S");
            fclose(fp);
        }
    }
    return 0;
}
