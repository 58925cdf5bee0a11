/*
 * Reads configuration files as raw bytes and later gives unchanged lines back in exactly that
 * form. A file is read whole, freed of its byte-order mark, split into physical lines and
 * normalised to the form the line model uses. A lineRaw holds both forms in parallel vectors, and
 * LiC_keptText uses the normalised one as the key for finding the original bytes. Matching moves
 * forward only, so lines must be stored in the order they were read.
 */
#include "batchconf/liveconf/raw_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>
#include <unordered_map>

ssize_t (*LiC_Psis_read)(int, void *, size_t) = read;

namespace {

// White space as the line reader knows it.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int LiC_readWholeFile(const char *path, std::string &out) {
    out.clear();
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[65536];
    for (;;) {
        ssize_t n = LiC_Psis_read(fd, buf, sizeof(buf));
        // A read interrupted by a signal has lost nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, so the read's error is saved across it.
            int saved = errno;
            close(fd);
            out.clear();
            errno = saved;
            return -1;
        }
        if (n == 0) break;
        try {
            // Running out of memory is turned into -1 with ENOMEM, so callers have one way of
            // failing to handle.
            out.append(buf, static_cast<size_t>(n));
        } catch (const std::bad_alloc &) {
            close(fd);
            out.clear();
            errno = ENOMEM;
            return -1;
        }
    }
    close(fd);
    return 0;
}

const char LiC_byteOrderMark[3] = {'\xEF', '\xBB', '\xBF'};

bool LiC_takeByteOrderMark(std::string &bytes) {
    // compare stops at the end of a shorter text, so a file of fewer than three bytes just fails
    // to match.
    if (bytes.compare(0, sizeof LiC_byteOrderMark, LiC_byteOrderMark, sizeof LiC_byteOrderMark) != 0)
        return false;
    bytes.erase(0, sizeof LiC_byteOrderMark);
    return true;
}

std::vector<std::string> LiC_splitPhysicalLines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        // The newline belongs to the line it ends: "a\nb" gives "a\n" and "b", and an empty file
        // gives no lines.
        size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
        lines.emplace_back(bytes, start, end - start);
        start = end;
    }
    return lines;
}

std::string LiC_normaliseLine(const std::string &physical) {
    std::string s = physical;
    // Only the final newline is taken off here, and the result has none. As an example, "a\tb
    // \r\n" becomes "a b".
    if (!s.empty() && s.back() == '\n') s.pop_back();
    for (char &c : s)
        if (isWhite(c)) c = ' ';
    size_t n = s.size();
    while (n > 1 && s[n - 1] == ' ') n--;
    s.resize(n);
    // The cut at a NUL comes after the trimming, so blanks that stood just before the NUL are
    // kept.
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

struct lineRaw *LiC_cloneLineRaw(const struct lineRaw *raw) {
    if (!raw) return nullptr;
    try {
        return new lineRaw(*raw);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void LiC_freeLineRaw(struct lineRaw *raw) { delete raw; }

void LiC_appendLineRaw(struct lineRaw *to, const struct lineRaw *from) {
    if (!to || !from) return;
    // Both vectors grow by the same lines, which keeps norm[i] and bytes[i] describing one line.
    to->norm.insert(to->norm.end(), from->norm.begin(), from->norm.end());
    to->bytes.insert(to->bytes.end(), from->bytes.begin(), from->bytes.end());
}

std::string LiC_keptText(const std::string &text, const struct lineRaw *raw) {
    // Vectors of unequal length cannot be paired line by line, so the model's text is returned
    // instead.
    if (!raw || raw->norm.empty() || raw->norm.size() != raw->bytes.size()) return text;
    const size_t n = raw->norm.size();
    std::string out;
    out.reserve(text.size() + 16);
    // Index of each model line among the lines read, built only when an edit
    // moved lines out of step.
    std::unordered_map<std::string_view, std::vector<size_t>> index;
    size_t next = 0;  // the first line read not yet given back
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string_view line(text.data() + start, end - start);
        size_t found = n;
        if (next < n && raw->norm[next] == line) {
            found = next;
        } else {
            // The keys are views into raw->norm, which must not change while the index is in use.
            if (index.empty())
                for (size_t i = 0; i < n; i++) index[raw->norm[i]].push_back(i);
            auto it = index.find(line);
            if (it != index.end()) {
                // Positions were added in rising order, so a binary search finds the first one not
                // yet passed. A line moved up past its old neighbours makes those it jumped over
                // unmatchable, and they are written as the model holds them.
                auto pos = std::lower_bound(it->second.begin(), it->second.end(), next);
                if (pos != it->second.end()) found = *pos;
            }
        }
        if (found < n) {
            out += raw->bytes[found];
            // The file's last line may lack its newline; a line written after
            // it still starts a line of its own.
            if (end < text.size() && (out.empty() || out.back() != '\n')) out += '\n';
            next = found + 1;
        } else {
            out.append(line);
        }
        start = end;
    }
    return out;
}
