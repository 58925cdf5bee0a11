// Copying one file between two hosts for the batch user: the transfer record
// `xferInfo`, the parser of transfer arguments ("[user@]host:path" or a local
// path), the copy through the remote file service (`copyFile`) with its
// same-file test, and the fall-back through an external remote shell or
// remote copy program (`doXferRcp`, rexec/xfer_rcp.h).
#pragma once

#include <netdb.h>
#include <sys/stat.h>

#include <cstdint>

// Append to the destination instead of replacing it.
#define XFER_APPEND 8
// Copy mode bit: the destination is a new file (created exclusively by
// copyFile; a replacing redirection in doXferRcp).
#define XFER_NEWFILE 1
// Size of the copy buffer a caller passes to copyFile.
#define XFER_BUFSIZE 1048576

struct xferInfo {
    char *srcArg;
    char *dstArg;
    char *srcUser;
    char *dstUser;
    char *srcHost;
    char *dstHost;
    int32_t numFiles;
    char *srcPath;
    char *dstPath;
    struct addrinfo *srcAddrs;
    struct addrinfo *dstAddrs;
    int32_t options;
};

// numFiles 1, options 0, no address lists; the texts are left alone. 0.
int createXfer(xferInfo *x);
// Splits a transfer argument into new copies of user, host (official name
// when the name service knows it, else as written) and path. 0; -1 for an
// empty argument or path, a host beginning with '-', or a batch user that
// cannot be found (outputs already set stay set).
int parseXferArg(const char *arg, char **user, char **host, char **path);
// Releases what the fields own (the fields are not cleared). 0.
int destroyXfer(xferInfo *x);
// Copies srcPath on srcHost to dstPath on dstHost through the file service
// using the caller's XFER_BUFSIZE buffer. 0 when complete or when both name
// the same file; -1 with vqerrno (69 unless the file service set another),
// also when reading the source or closing the destination fails (a failed
// close of the source does not fail the copy). Neither host local: -1, 69.
int copyFile(xferInfo *x, char *buf, int mode);
// 0 same file, 1 different files, -1 cannot tell.
int equivalentXferFile(xferInfo *x, const char *localPath, const char *remotePath, struct stat *localSt,
                       struct stat *remoteSt, const char *remoteHost);
