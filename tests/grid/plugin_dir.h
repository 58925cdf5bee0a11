// A private plug-in directory for the grid plug-in tests: built plug-ins are
// copied into it under the names a case needs.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace vqtest {

class PluginDir {
public:
    const std::string &path() const { return dir_.path(); }
    // Copies the built library to name inside the directory; its path.
    std::string add(const std::string &built, const std::string &name, int mode = 0755) const {
        std::string to = dir_.file(name);
        std::ifstream in(built, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        chmod(to.c_str(), static_cast<mode_t>(mode));
        return to;
    }
    std::string file(const std::string &name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

}  // namespace vqtest
