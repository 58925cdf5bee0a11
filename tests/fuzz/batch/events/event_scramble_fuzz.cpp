// Unscrambles arbitrary bytes as a scrambled event line and, when its head
// reads, reads the body by the record's type; neither may read or write
// outside the line, whatever its characters.
#include <cstdint>
#include <cstring>
#include <string>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/event_scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    // A line is handed over without its line end, in writable memory of its
    // own so that a read past it is caught.
    text = text.substr(0, text.find('\n'));
    char *line = new char[text.size() + 2];
    line[0] = '_';
    memcpy(line + 1, text.c_str(), text.size() + 1);
    char *pos = line;
    eventRec rec{};
    if (decryptLine(&pos, &rec) == 1) {
        readEventRecord(pos, &rec);
        freeLogRec(&rec);
    }
    delete[] line;
    return 0;
}
