#include "cmd/support/version.h"

#include <cstdlib>

#include "base/runtime/option_scanner.h"

void cmdPrintVersion(const char *argv0) {
    // The base library's version option prints the banner and ends the
    // program; it is handed a vector holding only the option.
    char opt[] = "-V";
    char *args[] = {const_cast<char *>(argv0 != nullptr ? argv0 : "vq"), opt, nullptr};
    vq_checkOptionV(2, args);
    exit(0);
}
