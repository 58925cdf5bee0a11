// The User section of the users file: job limits per user, per user group as
// a whole and per member of a user group, added to the working user table.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

struct confHandle;

// Unset values of a user entry.
#define USER_LIMIT_UNSET 2147483647
#define USER_PROCLIMIT_UNSET 2147483648.0f

// Name set to null, every other field unset.
void initUserInfoEnt(userInfoEnt *ent);
// Frees the name and sets it to null.
void freeUserInfoEnt(userInfoEnt *ent);

// Reads one User section (the handle positioned after its Begin line). 1 when
// read up to its End line, else 0.
int do_Users(struct confHandle *conf, const char *fileName, int *lineNum, int options);

// Adds the user entry, or replaces its limits when replace is set. 1 when
// added or replaced, else 0 (batch error 98 for a refused duplicate, 55 on no
// memory). fileName is quoted in the duplicate message; null silences it.
int addUser(const char *name, int maxJobs, int maxPendJobs, const char *fileName, int replace,
            float procJobLimit);
