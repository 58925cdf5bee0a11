// Opening code to load so that what was checked is what is loaded. A file is
// opened once, walking its path from "/" one component at a time without
// following any symbolic link, and every directory on the way and the file
// itself are checked on the descriptors that were opened; the library is then
// loaded through that descriptor, never by its name again. No other user can
// thus exchange the file, or a directory above it, between the check and the
// load.
#pragma once

#include <string>

// The path lexically cleaned: absolute (a relative path is taken from the
// current directory), with no empty, "." or ".." component. Empty when the
// current directory is unknown. Since trustedOpen_ refuses every symbolic
// link, this is the path it opens.
std::string trustedPath_(const char *path);

// Opens the file at path for reading (close-on-exec), walking the cleaned
// path from "/" with openat and O_NOFOLLOW. Every directory on the way must
// belong to root or to the effective user and be writable by neither group
// nor others (as a strict-modes check has it), and so must the file, which
// must be a regular file. The descriptor, or -1 with errno set: ENOENT when
// a component does not exist, EPERM when a check refuses (with *why, when
// why is not null, set to a fixed text telling which), else as the system
// said (*why then holds its text too).
int trustedOpen_(const char *path, const char **why);

// Loads the shared library open at fd (through /proc/self/fd/N) with the
// dlopen flags; the handle, or null (dlerror tells why). The descriptor
// becomes the loader's: it stays open while the library it brought in stays
// loaded, so that its number, which is the library's name to the dynamic
// loader, names no other file meanwhile; otherwise it is closed here.
void *trustedLoad_(int fd, int flags);

// Releases a handle trustedLoad_ gave (dlclose), closing the descriptor the
// library came through once the library is gone; null is ignored. dlclose's
// result.
int trustedClose_(void *handle);
