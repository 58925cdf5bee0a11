// Helpers shared by the tests: temporary directories, environment guards and
// capture of the standard streams.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vqtest {

// A fresh directory under TMPDIR (or /tmp), removed with its contents when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // Path of a file inside the directory.
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file inside the directory (creating sub-directories) and returns its path.
    std::string write(const std::string &name, const std::string &content, int mode = 0644) const;

private:
    std::string path_;
};

// Sets or unsets environment variables for the life of the object and puts
// the previous values back afterwards.
class EnvGuard {
public:
    EnvGuard() = default;
    ~EnvGuard();
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

    void set(const std::string &name, const std::string &value);
    void unset(const std::string &name);

private:
    void remember(const std::string &name);
    std::map<std::string, std::optional<std::string>> saved_;
};

// Redirects a standard descriptor (1 or 2) into a temporary file while alive;
// text() flushes the C streams and returns what was written so far.
class CaptureFd {
public:
    explicit CaptureFd(int fd);
    ~CaptureFd();
    CaptureFd(const CaptureFd &) = delete;
    CaptureFd &operator=(const CaptureFd &) = delete;

    std::string text();

private:
    int fd_;
    int saved_;
    std::string path_;
};

// Whole contents of a file, or std::nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string &path);

// Splits a text into lines (without their newlines).
std::vector<std::string> splitLines(const std::string &text);

// The program that lists the descriptors it was started with (tests/peers/fdlist.cpp).
inline const std::string kFdList = std::string(VQ_TEST_PEERS_DIR) + "/fdlist";

// Descriptors of this process that a program it starts would inherit: open
// and without close-on-exec.
std::set<int> inheritableFds();

// The descriptor numbers of a listing fdlist wrote ("N TARGET" lines).
std::set<int> fdsListed(const std::string &listing);

// The lines of a listing whose descriptor is not in `allowed`, for messages.
std::string fdsBeyond(const std::string &listing, const std::set<int> &allowed);

}  // namespace vqtest
