// The engine's working directory (where working copies and backups of the
// configuration files are written) and the small file helpers the engine
// uses: existence and writability tests, directory creation and a copy that
// keeps the source's times.
#pragma once

#include <cstdio>

// Switches to the manager user / back to the batch user around directory
// work; NULL hooks do nothing (the daemon installs them).
extern void (*LiC_Psis_chToManagerUser)(void);
extern void (*LiC_Psis_chToBatchUser)(void);

// 0 when the directory exists (or was created) and is writable, or in
// persistence check mode; -1 otherwise with persistence failure 7 (cannot
// be created) or 4 (not writable).
int LiC_checkWorkingDir(const char *dir);
// 0 when the directory exists or was created with its missing parents
// (each new one given group 0); -1 otherwise.
int LiC_chkCrtAPathDir(const char *dir);
int LiC_isFileExist(const char *path);
int LiC_isFileWritable(const char *path);
// 1 when a file can be created in the directory. The probe is a uniquely
// named file created exclusively and removed again: no existing file is
// touched.
int LiC_isDirWritable(const char *dir);
int LiC_mkDir(const char *dir);
// 0 when the whole source was copied to the destination (which then gets the
// source's access and modification times), else -1.
int LiC_copyFile(const char *src, const char *dst);

// Every write of the engine's files goes through this seam (fwrite by
// default), so that tests can make writes fall short.
extern size_t (*LiC_Psis_fwrite)(const void *data, size_t size, size_t count, FILE *out);

// Writes a file whole or not at all: fill() writes into a temporary file in
// the target's directory (0 on success), which is flushed to disk and renamed
// over the target. A target that exists keeps its mode and owner; a new one
// takes the mode of modeSource (0644 without one). On any failure the target
// is left as it was and the temporary file removed. 0 or -1.
int LiC_replaceFile(const char *path, int (*fill)(FILE *out, void *arg), void *arg,
                    const char *modeSource = nullptr);
// Removes from the directory the temporary files of the engine's own naming
// that a write killed part-way left behind (none of a writer still running).
// The number removed.
int LiC_removeStaleTempFiles(const char *dir);
