// A private plug-in directory for the grid plug-in tests: built plug-ins are
// copied into it under the names a case needs. The grid layer loads a
// plug-in only when every directory above it is safe (no world-writable
// /tmp on the way), so the directory is made in the build tree's tests
// folder, not under the temporary directory.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vqtest {

class PluginDir {
public:
    PluginDir() {
        std::string tmpl = std::string(VQ_TEST_PEERS_DIR) + "/../plugins.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::path(buf.data()).lexically_normal().string();
    }
    ~PluginDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PluginDir(const PluginDir &) = delete;
    PluginDir &operator=(const PluginDir &) = delete;

    const std::string &path() const { return path_; }
    // Copies the built library to name inside the directory; its path.
    std::string add(const std::string &built, const std::string &name, int mode = 0755) const {
        std::string to = file(name);
        std::ifstream in(built, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        chmod(to.c_str(), static_cast<mode_t>(mode));
        return to;
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace vqtest
