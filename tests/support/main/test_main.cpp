// Entry point of every test executable: log time stamps and date forms depend
// on the time zone and on NLSPATH, so both are fixed before any case runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char **argv) {
    setenv("TZ", "UTC", 1);
    unsetenv("NLSPATH");
    tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
