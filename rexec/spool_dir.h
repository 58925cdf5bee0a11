// Local spool-directory helpers of the remote execution library: removing a
// spool directory with its files, creating the directory of a spool file or
// every missing directory of a path, the access check against the effective
// ids, and cutting a text that holds a Unix and a Windows path apart. None
// of them touches the network.
//
// Paths come from job submissions, so the helpers that create or remove
// refuse a path with a ".." component or a "." after its first component,
// and never follow a symbolic link to reach what they create or remove. An
// existing ancestor that is a link owned by root or the running user and
// leading to a directory (as /var/run) is followed by createFullPath.
#pragma once

#include <cstddef>

// rmDirAndFilesEx without recursion.
int rmDirAndFiles(const char *path);

// Removes the directory's entries and then the directory: 0 when the
// directory itself was removed, -1 otherwise. A path that is a symbolic link
// loses only the link. With recurse set, sub-directories are emptied first;
// without it a sub-directory that still holds entries stays, and so does the
// directory. Links among the entries are removed, never followed. What was
// removed before a failure stays removed.
int rmDirAndFilesEx(const char *path, int recurse);

// Makes sure the directory part of a spool file's path exists (up to two
// levels): 0 when it exists afterwards or the path has no directory part,
// -1 when a creation fails or the path is absent or unsafe. "/" and "\" both
// separate.
int createSpoolSubDir(const char *path);

// In place: the part of the text before the first occurrence of pattern
// (getUnixPath) or after it (getNTPath), trimmed of white space; the text
// stays as it is when the pattern does not occur.
void getUnixPath(char *text, const char *pattern);
void getNTPath(char *text, const char *pattern);

// Creates every missing directory of path (mode 0700 under the file-creation
// mask) and checks read, write and search access to the last one. The number
// of directories created (0 when all existed), or -1 with a message in msg
// (at most size bytes with its terminator); on failure the directories it
// created are removed again.
int createFullPath(const char *path, char *msg, size_t size);

// 0 when the caller's effective ids may access path with mode (4 read,
// 2 write, 1 execute or search, 0 existence), -1 when refused or the file's
// status cannot be read. retry extra attempts are made at once when the
// check or the status read fails.
int my_access(const char *path, int mode, int retry);
