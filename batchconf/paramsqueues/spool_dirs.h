// Checks of the directory values of the parameters file: a spool directory
// may name one directory for Unix hosts and one for Windows hosts
// ("unix|windows"); an attachment or diagnosis directory must also exist
// on the reading host. Both rewrite the caller's string, which the callers
// then store; neither logs a refusal (the keyword handler does).
#pragma once

// Longest acceptable value.
#define SPOOL_DIR_MAX 4094
// Longest Windows part of the two-part form.
#define SPOOL_NT_DIR_MAX 1023

// 0 when the value is acceptable, -1 when not. A single directory loses its
// leading white space in place.
int checkSpoolDir(char *dir);

// 1 when the value passes checkSpoolDir and names an existing directory,
// else 0. One trailing '/' or '\' is removed in place (never the only
// character).
int checkJobAttaDir(char *dir);
