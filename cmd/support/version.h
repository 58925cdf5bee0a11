// The version banner of the programs, for a "-V" option met anywhere on the
// command line.
#pragma once

// Writes the version banner to standard error and ends the process with
// status 0.
[[noreturn]] void cmdPrintVersion(const char *argv0);
