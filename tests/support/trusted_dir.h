// A private temporary directory that code loading may trust: a library is
// loaded only when every directory above it is safe (no world-writable
// /tmp on the way), so the directory is made in the build tree's tests
// folder, not under the temporary directory. Removed with what it holds when
// the object goes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vqtest {

class TrustedDir {
public:
    TrustedDir() {
        std::string tmpl = std::string(VQ_TEST_PEERS_DIR) + "/../trusted.XXXXXX";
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

}  // namespace vqtest
