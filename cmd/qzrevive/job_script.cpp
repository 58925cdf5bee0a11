#include "cmd/qzrevive/job_script.h"

int parseScript(FILE *in, int *embedArgc, char ***embedArgv, int flags, char *unused) {
    (void)in;
    (void)flags;
    (void)unused;
    if (embedArgc != nullptr) *embedArgc = 0;
    if (embedArgv != nullptr) *embedArgv = nullptr;
    fputs("Job scripts are not supported by this command", stderr);
    return -1;
}

int parseLine(char *line, int *embedArgc, char ***embedArgv, int flags) {
    (void)line;
    (void)flags;
    if (embedArgc != nullptr) *embedArgc = 0;
    if (embedArgv != nullptr) *embedArgv = nullptr;
    return -1;
}
