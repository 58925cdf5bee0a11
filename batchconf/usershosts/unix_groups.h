// UNIX groups as user groups: a process-wide copy of the system's group
// database, and UNIX groups turned into user groups of the users reader.
//
// The database is reached through a seam so that a program (or a test) can
// supply its own.
#pragma once

#include <grp.h>

// The group database operations.
struct groupDbSeam {
    void (*setgrent)(void);
    struct group *(*getgrent)(void);
    void (*endgrent)(void);
    struct group *(*getgrnam)(const char *name);
};

// Installs a table of operations (copied); null restores the system's.
void vq_setGroupDbSeam_(const groupDbSeam *ops);

// Drops the cache; the next look-up loads the database again.
void freeUnixGrpCache_(void);

// The cached entry of the name, else the database's own answer; null when
// neither has it. The caller must not free it. The first call loads the
// whole database into the cache.
struct group *mygetgrnam(const char *name);

// While on (1), names the database did not know are remembered and not asked
// again; switching it on or off forgets them. The users reader keeps it on
// for the length of a read.
void rememberUnixGrpMisses_(int on);

// A deep copy, or null (nothing left allocated) when memory runs out.
struct group *copyUnixGrp(const struct group *entry);
void freeUnixGrp(struct group *entry);

// Makes the UNIX group a user group (named groupName, else the entry's own
// name) of its members that the system knows: before the last group with
// insert 1, else at the end. The new group, or null.
struct groupInfoEnt *addUnixGrp(struct group *entry, const char *groupName, const char *fileName, int lineNum,
                                const char *context, int insert);
