// The invoker's own rights in a run that has more: giving them up for good in
// a child that acts for the invoker, taking on a named user's identity before
// a program starts as that user, and opening a file the invoker names with
// the invoker's rights alone.
//
// A set-user-ID or set-group-ID program keeps its raised ids as effective and
// saved ids. Every file an invoker names, and every child that runs the
// invoker's commands or reads the invoker's files, must see only the real
// ids; otherwise the invoker reads, through the program, what it could not
// read itself.
#pragma once

#include <stdio.h>
#include <sys/types.h>

// Gives up every raised right for good, in this order, each step checked:
// the supplementary groups (only while the effective user is root: set to the
// invoker's own list), the group (real, effective and saved group ids become
// the real one), then the user (likewise). Then checks that neither the old
// effective group nor the old effective user can be taken back. In a run
// without raised rights nothing changes. 0, or -1 with errno set (the
// process may then hold only part of the drop: a caller exits).
int osDropToInvoker_(void);

// Takes on the identity of user `uid` with primary group `gid` for good:
// the supplementary groups become those the group database gives `name`
// (only `gid` when `name` is null or has none), then the group ids, then
// the user ids, each checked, and checks that the old effective user cannot
// be taken back unless it is `uid`. Needs an effective user id of root unless
// the ids are already those asked. 0, or -1 with errno set.
int osBecomeUser_(uid_t uid, gid_t gid, const char *name);

// open(2) with the invoker's rights: in a privileged run (osPrivilegedRun_)
// the effective group and user ids are set to the real ones around the open
// and put back after it; otherwise a plain open. O_CLOEXEC is always added.
// A FIFO or device is never waited on: the open is made non-blocking, and the
// flag is taken off the descriptor afterwards unless `flags` asks for it. The
// descriptor, or -1 with errno set (EACCES when the invoker may not open it).
// If the raised ids cannot be put back the process exits: it must not go on
// with rights it does not expect.
int osOpenAsInvoker_(const char *path, int flags, mode_t mode);

// osOpenAsInvoker_ for reading, refusing anything but a regular file (errno
// EISDIR for a directory, EINVAL for any other kind), as a read stream. Null
// with errno set.
FILE *osFopenAsInvoker_(const char *path);
