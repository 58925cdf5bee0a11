// Which host holds the file system of a local path: the host named before
// the ':' of a network mount's resource, or this host for a local file
// system. Read from the system's mount table.
#pragma once

// Mount table read by getmntpt_; "/proc/self/mounts" unless set. Null
// restores the default. The text is copied.
void setMountTablePath_(const char *path);

// The resource of the first mount entry (not of type "swap") whose mount
// point is on the device of the path, and that mount point in *mntpt; null
// when none. Both texts live in buffers of this module until the next call.
// A table that cannot be opened prints "MOUNTED: <system error>" on standard
// error.
char *getmntpt_(const char *path, char **mntpt);

// The official name of the host holding the path's file system (a
// directory, regular file, block device or socket), in a 257-byte buffer of
// this module until the next call; null when it cannot be told.
char *vq_getmnthost(const char *path);
