// A private temporary directory that code loading may trust: a library is
// loaded only when every directory above it is safe (no world-writable
// /tmp on the way), so the directory is made in the build tree's tests
// folder (or another safe place when the build lies below a shared
// directory), not under the temporary directory. Removed with what it holds when
// the object goes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vqtest {

// True when `dir` and every directory above it belong to root or to this
// user and no group or other user may write them.
inline bool safeAncestry(const std::string &dir) {
    std::filesystem::path p = std::filesystem::weakly_canonical(dir);
    for (;;) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0) return false;
        if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
        if (p == p.root_path() || p.empty()) return true;
        p = p.parent_path();
    }
}

// The build tree's tests folder when the build lies below safe directories
// only; else, for a build below a shared directory, the first safe one of
// /run (as root) and the home directory.
inline std::string trustedBase() {
    const std::string build = std::string(VQ_TEST_PEERS_DIR) + "/..";
    std::vector<std::string> candidates = {build};
    if (geteuid() == 0) candidates.push_back("/run");
    if (const char *home = getenv("HOME")) candidates.push_back(home);
    for (const std::string &c : candidates)
        if (safeAncestry(c)) return c;
    return build;
}

class TrustedDir {
public:
    TrustedDir() {
        std::string tmpl = trustedBase() + "/trusted.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::path(buf.data()).lexically_normal().string();
    }
    ~TrustedDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TrustedDir(const TrustedDir &) = delete;
    TrustedDir &operator=(const TrustedDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Copies the file from to name inside the directory with the mode; its path.
    std::string copy(const std::string &from, const std::string &name, int mode = 0755) const {
        std::string to = file(name);
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        chmod(to.c_str(), static_cast<mode_t>(mode));
        return to;
    }

private:
    std::string path_;
};

// A library the build made, at a path a loader may trust: the built file
// itself when the build lies below safe directories only; else a copy under
// the same name in one directory of the process's, removed at exit.
inline std::string loadable(const std::string &built) {
    const std::filesystem::path p(built);
    if (safeAncestry(p.parent_path().string())) return built;
    // Removed by the process that made it only: a forked child that exits
    // leaves it to its parent.
    struct ProcessCopies {
        TrustedDir *dir = new TrustedDir;
        pid_t owner = getpid();
        ~ProcessCopies() {
            if (getpid() == owner) delete dir;
        }
    };
    static ProcessCopies copies;
    const std::string name = p.filename().string();
    const std::string to = copies.dir->file(name);
    if (access(to.c_str(), F_OK) != 0) copies.dir->copy(built, name);
    return to;
}

}  // namespace vqtest
