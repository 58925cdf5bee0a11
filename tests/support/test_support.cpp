/*
 * Provides guards that undo their change when they go out of scope (a temporary directory,
 * environment variables, a redirected descriptor) and helpers that read files and descriptor
 * lists. CaptureFd points a descriptor at a temporary file and reads it back by path, which
 * requires flushing stdio whenever the target changes or the text is fetched. The descriptor
 * helpers work on lists of one number per line, so a test can compare what a child held with what
 * it was allowed.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vqtest {

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vqtest.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // With an error code given, a failed removal is not thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &content, int mode) const {
    std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    {
        // The inner block closes the stream, so the content is written out before the mode changes
        // and before a caller uses the path.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << content;
    }
    chmod(p.c_str(), mode);
    return p;
}

EnvGuard::~EnvGuard() {
    for (auto &[name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

// Only the first call for a name records a value. If X is "a" and is set to "b" and then "c", the
// guard restores "a". An empty optional means the variable was unset, which differs from set but
// empty.
void EnvGuard::remember(const std::string &name) {
    if (saved_.count(name))
        return;
    const char *v = getenv(name.c_str());
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
}

void EnvGuard::set(const std::string &name, const std::string &value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void EnvGuard::unset(const std::string &name) {
    remember(name);
    unsetenv(name.c_str());
}

CaptureFd::CaptureFd(int fd) : fd_(fd) {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vqcap.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int t = mkstemp(buf.data());
    if (t < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = buf.data();
    // Text buffered earlier belongs to the old target and must leave before the switch.
    fflush(fd == 1 ? stdout : stderr);
    // Close-on-exec keeps the saved descriptor out of programs the test starts, while the copy
    // dup2 puts on fd is inherited.
    saved_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    dup2(t, fd);
    close(t);
}

CaptureFd::~CaptureFd() {
    // Flushed while fd_ still leads to the file, so late output does not reach the restored
    // target.
    fflush(fd_ == 1 ? stdout : stderr);
    dup2(saved_, fd_);
    close(saved_);
    unlink(path_.c_str());
}

std::string CaptureFd::text() {
    fflush(fd_ == 1 ? stdout : stderr);
    return readFile(path_).value_or("");
}

// A file that cannot be opened gives nullopt; an empty one gives an empty string.
std::optional<std::string> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "a\nb" and "a\nb\n" both give two lines; blank lines in between are kept.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::set<int> inheritableFds() {
    std::set<int> out;
    std::vector<int> seen;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (struct dirent *e = readdir(d)) {
            char *end = nullptr;
            const long n = strtol(e->d_name, &end, 10);
            // Leaves out "." and "..", which are not numbers, and the descriptor opendir itself
            // uses.
            if (end != e->d_name && *end == '\0' && n != dirfd(d)) seen.push_back(static_cast<int>(n));
        }
        closedir(d);
    }
    for (int fd : seen) {
        // Checked after the listing is closed; a number no longer open makes fcntl fail and is
        // skipped.
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) out.insert(fd);
    }
    return out;
}

std::set<int> fdsListed(const std::string &listing) {
    std::set<int> out;
    for (const std::string &line : splitLines(listing)) out.insert(atoi(line.c_str()));
    return out;
}

// Compares the leading number but keeps the whole line: with 0, 1 and 2 allowed, "2\n5 x\n" gives
// "5 x\n". An empty result means nothing extra was listed.
std::string fdsBeyond(const std::string &listing, const std::set<int> &allowed) {
    std::string out;
    for (const std::string &line : splitLines(listing))
        if (allowed.count(atoi(line.c_str())) == 0) out += line + "\n";
    return out;
}

}  // namespace vqtest
