// A private plug-in directory for the grid plug-in tests: built plug-ins are
// copied into it under the names a case needs. It lies where the grid layer
// may load from (see trusted_dir.h).
#pragma once

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/trusted_dir.h"

namespace vqtest {

class PluginDir {
public:
    const std::string &path() const { return dir_.path(); }
    // Copies the built library to name inside the directory; its path.
    std::string add(const std::string &built, const std::string &name, int mode = 0755) const {
        return dir_.copy(built, name, mode);
    }
    std::string file(const std::string &name) const { return dir_.file(name); }

private:
    TrustedDir dir_;
};

}  // namespace vqtest
