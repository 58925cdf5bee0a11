// Services for the program that starts the global policy daemon: whether
// this host is the place to start it (the master host of the policy cluster
// in a multi-cluster site), and a small file in the library's temporary
// directory that keeps one 16-bit status value across restarts.
//
// The status file is "<tmpdir>/.<name>.nbd.grl.status" and holds the value
// as an unsigned decimal number with no line end. A name that contains "/"
// or that makes the path longer than GP_STATUS_PATH_LEN - 1 characters is
// refused. The file is replaced through a temporary file and a rename, so a
// symbolic link planted at the path is replaced, never followed; a file
// that is not a regular file owned by this process's effective user is not
// read. None of these routines sets a batch error number. One thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>

// Room of a status file path.
#define GP_STATUS_PATH_LEN 4096

// Fills `buf` with the status file path of `name` (cut at the buffer's end
// when too long); nothing when an argument is missing or size is 0.
void GP_statusFilePath(char *buf, size_t size, const char *name);

// Writes *status to the file of `name`. 1 written, 0 not (logged).
int GP_persistGrlStatus(const char *name, const uint16_t *status);
// Reads the file of `name` into *status. 1 read; 0 when the file is missing
// (not logged), cannot be used or holds no number from 0 to 65535 (logged),
// leaving *status as it was.
int GP_restoreGrlStatus(const char *name, uint16_t *status);
// Removes the file of `name`; a missing file is not logged.
void GP_removeGrlStatusFile(const char *name);

// 1 when this host may start the policy daemon: it is the master host of its
// cluster, its cluster is the policy cluster and the site has more than one
// cluster; else 0. `myHost` and `master` may be null: they are then asked
// for (the master up to three times, 6 seconds apart after each time-out).
int GP_isHostReady4startGrl(const char *myCluster, const char *grlCluster, const char *myHost,
                            const char *master);
