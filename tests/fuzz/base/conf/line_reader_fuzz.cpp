// Feeds arbitrary text to the logical-line readers (memory text, stream,
// descriptor and file handle, with and without comment handling, a tiny read
// buffer and a byte limit, in narrow and wide steps) and checks that they
// agree with each other (a file's readers pass over a byte-order mark at its
// start, a text in memory keeps it), that lines hold no white space other
// than blanks, that every newline is counted, and that a failed read is never
// taken for the end of the file.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/conf/line_reader.h"
#include "base/runtime/vq_errno.h"

namespace {

using Lines = std::vector<std::string>;

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A NUL byte of the input stands inside the stored line and hides its end.
bool g_hasNul = false;

void checkLine(const char *line) {
    size_t n = std::strlen(line);
    for (size_t i = 0; i < n; ++i) {
        if (isWhite(line[i]) && line[i] != ' ') abort();
    }
    if (!g_hasNul && n > 1 && line[n - 1] == ' ') abort();
}

Lines bufLines(const std::string &text, int flag, int *count) {
    std::string copy = text;
    char *cursor = copy.data();
    Lines out;
    *count = 0;
    while (char *line = getBufNextLineD_(&cursor, count, flag)) {
        checkLine(line);
        out.emplace_back(line);
    }
    if (*cursor != '\0') abort();
    return out;
}

int g_failAt = 0;
int g_reads = 0;

int failingRead() { return ++g_reads == g_failAt ? EIO : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const int flag = data[0] & 1;
    const int tinyBuf = 1 + (data[0] >> 1) % 8;
    const int64_t limit = data[1] % 2 ? 0 : data[1] % (size + 1);
    std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
    const bool hasNul = text.find('\0') != std::string::npos;
    g_hasNul = hasNul;
    std::string cText = text.substr(0, text.find('\0'));

    // Memory text: every newline before the terminator is counted once.
    int count = 0;
    Lines expect = bufLines(cText, flag, &count);
    if (count != static_cast<int>(std::count(cText.begin(), cText.end(), '\n'))) abort();
    // Sixteen-byte steps read what the widest steps read; the file readers
    // below use the width the first byte picks.
    vq_setLineWideBlocks_(0);
    int narrowCount = 0;
    if (bufLines(cText, flag, &narrowCount) != expect || narrowCount != count) abort();
    vq_setLineWideBlocks_(data[0] >> 7);
    int skipCount = 0;
    std::string copy = cText;
    char *cursor = copy.data();
    while (char *line = getBufNextLineC_(&cursor, &skipCount, flag)) {
        if (std::strspn(line, " ") == std::strlen(line)) abort();
    }
    if (skipCount != count) abort();

    // The file readers read the file as if a byte-order mark at its start
    // were not there; a handle sees the mark only when its first read and
    // its byte limit hold all of it.
    const bool marked = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string fileText = marked ? text.substr(3) : text;
    int fileCount = 0;
    const Lines fileExpect = bufLines(fileText.substr(0, fileText.find('\0')), flag, &fileCount);

    int fd = memfd_create("line_reader_fuzz", 0);
    if (fd < 0) return 0;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Stream reader with the raw copy.
    if (lseek(fd, 0, SEEK_SET) != 0) abort();
    FILE *fp = fdopen(dup(fd), "r");
    if (fp == nullptr) abort();
    Lines got;
    int streamCount = 0;
    char *raw = nullptr;
    while (char *line = getNextLineD2_(fp, &streamCount, flag, &raw, 1)) {
        checkLine(line);
        if (raw == nullptr) abort();
        size_t n = std::strlen(line);
        if (std::strlen(raw) < n && !hasNul) abort();
        for (size_t i = 0; i < n && raw[i] != '\0'; ++i) {
            if (line[i] == ' ' ? !isWhite(raw[i]) : raw[i] != line[i]) abort();
        }
        got.emplace_back(line);
    }
    if (raw != nullptr) abort();
    fclose(fp);
    size_t newlines = std::count(text.begin(), text.end(), '\n');
    if (streamCount < static_cast<int>(newlines) || streamCount > static_cast<int>(newlines) + 1) abort();
    if (!hasNul && got != fileExpect) abort();

    // Stream reader whose first or second read fails: the lines before the
    // failure are whole lines of the others, then NULL with vqerrno 80 and
    // the stream marked failed; the end of the file is never reached.
    g_failAt = 1 + (data[1] >> 7);
    g_reads = 0;
    vq_setLineReadFault_(failingRead);
    if (lseek(fd, 0, SEEK_SET) != 0) abort();
    fp = fdopen(dup(fd), "r");
    if (fp == nullptr) abort();
    Lines before;
    int failCount = 0;
    while (char *line = getNextLineD_(fp, &failCount, flag)) before.emplace_back(line);
    vq_setLineReadFault_(nullptr);
    // An empty file is read whole by its first read.
    if (g_failAt == 1 || !text.empty()) {
        if (vqerrno != 80 || !ferror(fp) || g_reads != g_failAt) abort();
    } else if (vqerrno != 0 || ferror(fp) || before != got) {
        abort();
    }
    if (before.size() > got.size()) abort();
    if (!hasNul && !std::equal(before.begin(), before.end(), got.begin())) abort();
    fclose(fp);

    // Descriptor reader.
    if (lseek(fd, 0, SEEK_SET) != 0) abort();
    fp = fdopen(dup(fd), "r");
    if (fp == nullptr) abort();
    got.clear();
    int fdCount = 0;
    while (char *line = _getNextLine_(fp, &fdCount, flag)) {
        checkLine(line);
        got.emplace_back(line);
    }
    fclose(fp);
    if (fdCount != static_cast<int>(newlines)) abort();
    if (!hasNul && got != fileExpect) abort();

    // File handle with a tiny buffer and a byte limit: the lines of the
    // limited prefix; the end-of-file mark only when the file really ended.
    fileHandler *h = _openfile_(path.c_str(), "r", tinyBuf, 0, limit);
    if (h == nullptr) abort();
    got.clear();
    int hCount = 0;
    int eof = 0;
    while (char *line = _getNextLine3_(h, &hCount, flag, &eof)) {
        checkLine(line);
        got.emplace_back(line);
    }
    _closefile_(h);
    const bool limited = limit > 0 && static_cast<size_t>(limit) < text.size();
    if (eof != (limited ? 0 : 1)) abort();
    if (!hasNul) {
        int prefixCount = 0;
        std::string seen = limited ? text.substr(0, static_cast<size_t>(limit)) : text;
        if (marked && tinyBuf >= 3 && (limit <= 0 || limit >= 3)) seen.erase(0, 3);
        Lines prefix = bufLines(seen, flag, &prefixCount);
        if (got != prefix || hCount != prefixCount) abort();
    }

    close(fd);
    free4words();
    return 0;
}
