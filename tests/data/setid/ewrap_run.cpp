// A program that starts the execution wrapper as an execution daemon does,
// for the tests that install it set-user-ID: the server directory is the
// argument, the data block "data". Exit 0 once the wrapper ended, 1 when it
// could not be started, 3 for a usage error.
#include <cstring>

#include "base/conf/env_file.h"
#include "base/runtime/str_util.h"
#include "base/wire/hook_prog.h"

int main(int argc, char **argv) {
    if (argc != 2) return 3;
    genParams_[GP_VQD_SERVERDIR].paramValue = putstr_(argv[1]);
    char block[] = "data";
    lenData d{static_cast<int32_t>(strlen(block)), block};
    return runEwrap_("", 1, &d, nullptr) == 0 ? 0 : 1;
}
