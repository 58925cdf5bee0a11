// A copy of the sample checkpoint directory (tests/data/qzrevive/ckpt) in a
// directory of the test, for the restart program's runs.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace qzrevivetest {

struct Checkpoint {
    vqtest::TempDir dir;
    std::string path = dir.path() + "/ckpt";
    Checkpoint() {
        std::filesystem::copy(std::string(VQ_TEST_DATA_DIR) + "/qzrevive/ckpt", path,
                              std::filesystem::copy_options::recursive);
    }
};

}  // namespace qzrevivetest
