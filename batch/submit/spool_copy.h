// Spooled input and command files: copied into, and removed from, the job
// spool directory by a child process that runs with the submitting user's
// real user id.
#pragma once

// Kinds of spooled file.
#define SPOOL_KIND_INPUT 0
#define SPOOL_KIND_COMMAND 1
#define SPOOL_RECORD_HALF 4096

// Copies `path` of `kind` to the spool directory as the real user. A
// process-wide 8192-byte record (the absolute source path, then the spool
// path), overwritten by the next call, or null with vqberrno 54.
char *chUserCopySpoolFile(const char *path, int kind);

// Removes the spool sub-directory of `spoolPath` on `host` as the real user.
// 0, or -1 with vqberrno 54.
int chUserRemoveSpoolFile(const char *host, const char *spoolPath);

// 1 when VQB_DISABLE_DEFAULT_SPOOL_DIR is "y" and the cluster names no job
// spool directory, else 0.
int isDefaultSpoolDirDisabled(void);

// VQB_SHAREDIR "/" cluster name, in a process-wide buffer; null when the
// cluster name cannot be had.
char *getDefaultSpoolDir(void);
extern char *defaultSpoolDir;
