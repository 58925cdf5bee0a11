// Copying a file with an external program when the file service cannot: a
// remote shell that runs `cat` on the destination host with the local source
// as its input, or the remote copy program. Programs run through exec with an
// argument vector; no local shell sees the arguments, and the destination
// path reaches the remote shell as one quoted literal word.
#pragma once

#include "rexec/file_xfer.h"

// Longest remote command of the remote-shell copy.
#define XFER_RCMD_MAXLEN 511
// Most output of a remote-shell child that is collected.
#define XFER_OUTPUT_MAX 1024

// The remote-shell copy (the new-file bit or XFER_APPEND): RUK_RSH first
// when set, then plain `rsh`; else the remote copy program
// (VQD_REMOTE_COPY_CMD, or `rcp -p`) with srcArg and dstArg. 0 or -1.
int doXferRcp(xferInfo *x, int mode);

// The remote command writing `path` on the remote host: "cat > 'path'" (new
// file) or "cat >>! 'path'", the path single-quoted. False when it would be
// longer than XFER_RCMD_MAXLEN.
bool xferRemoteCmd_(const char *path, bool newFile, char *out, int size);
