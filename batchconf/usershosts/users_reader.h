// The batch users file reader: walks the sections of "vqb.users" (User,
// UserGroup, UserMap), hands each to its section reader and turns the
// working tables into the users bundle `userConf`.
//
// The bundle is one process-wide record, refilled by every read; the working
// tables keep their records (sharing texts with the bundle's entries) until
// the next read, because the hosts and queues readers look users and user
// groups up in them. One read at a time; nothing here is locked.
#pragma once

#include <cstdint>

#include "base/conf/conf_records.h"
#include "base/runtime/hash_table.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/user_map.h"

struct confHandle;

// Slots of the working user-group table.
#define MAX_GROUPS 4096
// Slots of the auxiliary and user-mapping tables.
#define MAX_USER_MAPPINGS 128

// One entry of the auxiliary list: one owned pointer.
struct auxEntry {
    void *data;
};

// The users bundle. Arrays are null when their count is 0.
struct userConf {
    int32_t numUgroups;
    groupInfoEnt *ugroups;
    int32_t numUsers;
    userInfoEnt *users;
    int32_t numAuxEntries;  // always 0 after a read
    auxEntry *auxEntries;
    int32_t numUserMapping;
    userMappingEnt *userMapping;
};

// The reader's working tables and copies of the caller's records.
struct usersReaderState {
    userConf *uConf;                       // the bundle; null before the first read
    groupInfoEnt *usergroups[MAX_GROUPS];  // working user groups
    int numofugroups;
    hashTable *ugroupIndex;  // name index, alive during one read
    userInfoEnt **users;     // working users
    int numofusers;
    int userCapacity;
    void *auxEntries[MAX_USER_MAPPINGS];
    int numAuxEntries;
    userMappingEnt *userMappings[MAX_USER_MAPPINGS];
    int numofusermap;
    sharedConf sConfCopy;  // cluster names for findCluster
};

extern usersReaderState usersReader_;

// Reads the users file of the handle into the bundle. options: the readers'
// option word (0x01 check, 0x02 expand, 0x08 no expand; any bit switches the
// name checks on). The bundle, or null with batch error 97; a successful
// read may end with batch error 98 (something was ignored). The caller must
// not free the bundle.
userConf *vqb_readuser(struct confHandle *conf, int options, clusterConf *clusterConf);

// The same, first remembering the shared configuration's cluster names when
// sharedConf is given (a call without it keeps the earlier copy).
userConf *vqb_readuser_ex(struct confHandle *conf, int options, clusterConf *clusterConf,
                          sharedConf *sharedConf);

// Releases what a bundle holds: with mode 1 each entry's contents too, else
// only the arrays. Counts become 0, arrays null; the record stays.
void freeUConf(userConf *conf, int mode);

// Empties the working tables (mode 1: with the records' contents).
void freeWorkUser(int mode);

// Prepares a read: releases the bundle's contents (or makes the bundle) and
// empties the working tables. 0, or -1 with batch error 97.
int handleUserMem(void);

// Fills the bundle with the single user "default" (no limits). 0, or -1.
int setDefaultUser(void);

// The remembered cluster name equal to the name, or null.
char *findCluster(const char *clusterName);
