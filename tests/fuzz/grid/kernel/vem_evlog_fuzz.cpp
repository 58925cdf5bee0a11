// Feeds arbitrary bytes to the event-log reader as a whole file, read line by
// line to its end, and unquotes the fields of every line (and of the whole
// input as one text) into buffers of exactly the room the unquoting routines
// ask for: the length of the source plus 1.
//
// First byte: bit 0 opens the file through zlib (which reads a plain file as
// it is, so seeds may be compressed or not), bits 1-7 the read buffer size
// (1 to 128 bytes) so that lines and continuations straddle refills.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_evlog.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

const size_t kMaxInput = 65536;

// Unquotes the first field, then takes the fields one after the other as a
// reader of a status line does.
void fields(const char *text) {
    size_t len = strlen(text);
    char *dest = static_cast<char *>(malloc(len + 1));
    if (dest == nullptr) return;
    int used = vem_stripQStr(text, dest);
    if (used > static_cast<int>(len)) __builtin_trap();
    if (used > 0 && strlen(dest) >= static_cast<size_t>(used)) __builtin_trap();
    char *pos = const_cast<char *>(text);
    for (size_t taken = 0;; taken++) {
        if (taken > len) __builtin_trap();  // every field consumes at least its two quotes
        char *field = vem_extractQStr(&pos, dest);
        if (field == nullptr) break;
        if (pos < text || pos > text + len) __builtin_trap();
        if (strcmp(field, dest) != 0) __builtin_trap();
        free(field);
    }
    free(dest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const bool compressed = (data[0] & 1) != 0;
    const int bufferSize = (data[0] >> 1) + 1;
    const char *path = fuzzfile::scratchPath("evlogfuzz");
    if (!fuzzfile::writeScratch(path, data + 1, size - 1)) return 0;

    EvLogHandle *h =
        compressed ? vem_gzopenevlog(path, "r", bufferSize) : vem_openevlog(path, "r", bufferSize);
    if (h == nullptr) return 0;
    size_t lines = 0;
    char *line;
    while ((line = vem_nextlogline(h)) != nullptr) {
        if (vemerrno != 0) __builtin_trap();
        // Every line consumes at least one byte of a plain file.
        if (++lines > size && !compressed) __builtin_trap();
        fields(line);
    }
    if (vemerrno != 34 && vemerrno != 31) __builtin_trap();
    if (vem_closeevlog(h) != 0) vem_closeevlog(h);

    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    fields(text.c_str());
    return 0;
}
