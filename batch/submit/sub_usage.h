// Usage texts of the submit, modify and restart commands, which share one
// submission record and one option parser.
#pragma once

#include <cstdint>

// Prints the usage chosen by the record's first option word (SUB_RESTART:
// restart; else SUB_MODIFY: modify; else submit) on standard error and ends
// the process with status 255. With a message sink (errMsg not null) it
// prints nothing and returns.
void subUsage_(uint32_t options, char **errMsg);
