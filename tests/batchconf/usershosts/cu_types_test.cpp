/*
 * Checks how a list of compute unit types becomes a table whose levels follow the order written,
 * and how a refused list is reported. The table is state shared by the calls: a list has to be
 * accepted before a type can be looked up, and a reset empties the table again.
 */
#include "batchconf/usershosts/cu_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComputeUnitTypes, TypesGetLevelsInOrder) {
    char bad[512] = {0};
    // The '!' marks the default and is not part of the name: rack is second, so the default is 2,
    // and a look-up of "rack!" finds nothing.
    ASSERT_EQ(checkCU_param_types("enclosure rack! cluster", bad), 0);
    EXPECT_EQ(getCU_numTypes_(), 3);
    EXPECT_EQ(getCUTypeDefault(), 2);
    int level = 0;
    EXPECT_EQ(checkCU_type("  cluster ", "f", 1, 0, &level), 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(checkCU_type("rack!", "f", 1, 0, &level), 0);
    resetCU_info();
    EXPECT_EQ(getCU_numTypes_(), 0);
    EXPECT_EQ(checkCU_type("rack", "f", 1, 0, &level), 0);
}

TEST(ComputeUnitTypes, FirstRefusedNameLeavesNoTable) {
    struct Case {
        std::string list;
        int code;
        std::string bad;
    } cases[] = {
        {"rack rack", -2, "rack"},
        {"a b:c", -3, "b:c"},
        {"a " + std::string(60, 'x'), -4, std::string(60, 'x')},
        {"a! b!", -5, "b!"},
        {"a!b", -5, "a!b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        char bad[512] = {0};
        EXPECT_EQ(checkCU_param_types(c.list.c_str(), bad), c.code);
        EXPECT_EQ(std::string(bad), c.bad);
        EXPECT_EQ(getCU_numTypes_(), 0);
    }
    EXPECT_EQ(checkCU_param_types(nullptr, nullptr), -28);
}

}  // namespace
