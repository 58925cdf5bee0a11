// Feeds arbitrary text to the reservation state reader: the first byte
// picks a state line (read, and a line that reads must write back to a line
// that reads to the same text) or a whole identifier file. Nothing may
// crash, hang or overrun.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_state.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        fuzzlog::quietSyslog();
        ready = true;
    }
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        text = text.c_str();  // a line ends at its first NUL
        RsvEnt *ent = RsvEnt_newByString(text.c_str());
        if (ent == nullptr) return 0;
        char *line = RsvEnt_ToString(ent);
        if (line == nullptr) abort();
        RsvEnt *again = RsvEnt_newByString(line);
        // A whole line (a creator without quotes, a description) must come
        // back as it was written.
        const bool whole = ent->creator[0] != '\0' && strchr(ent->creator, '"') == nullptr && ent->description != nullptr;
        if (again == nullptr && whole) abort();
        if (again != nullptr) {
            char *line2 = RsvEnt_ToString(again);
            if (line2 == nullptr) abort();
            if (whole && std::string(line) != line2) abort();
            free(line2);
            RsvEnt_destroy(again);
            free(again);
        }
        free(line);
        RsvEnt_destroy(ent);
        free(ent);
        return 0;
    }
    char path[] = "/tmp/rsv_state_fuzz.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (ok) initRsvIdTbl(path);
    unlink(path);
    RsvId_reset();
    return 0;
}
