// The request-side checks of live reconfiguration: before a request leaves
// the client its key-value string is read into the key list of its object
// kind, every key is checked against the action, every value against the
// value grammar, and the kind's own checker looks at limits and names. Each
// problem becomes a message in the caller's 4096-byte message text.
#pragma once

#include <grp.h>

#include "batchconf/liveconf/live_request.h"

// A kind's checker: 0 when the request passes, -1 when it fails.
typedef int (*LiC_checkObjectFn)(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);

// One row of the check table; all null for kinds without checks.
struct LiC_checkParseFuncs {
    confKeyEnt *(*keyListInit)(void);
    const liveKeyActions *(*keyActions)(int *count);
    LiC_checkObjectFn checkObject;
};

// One entry of a guaranteed pool's DISTRIBUTION.
struct LiC_guarDistEnt {
    char *name;
    int amount;
    int kind;  // 1 slots, 2 a percentage
};

// The check table, one row per object kind.
const LiC_checkParseFuncs *LiC_initCheckParseFuncs(void);

// 0 when the request passes, -1 (batch error 431) when it fails. The key
// list it makes is handed back through keyList (the caller frees it with
// LiC_freeKeyList, also on failure). Kinds without checks are sent
// unchecked (the daemon validates them): 0 with no key list.
int LiC_parseCheckKeyValues(liveConfRequest *req, confKeyEnt **keyList, int mode, char *msgBuf);
// -1 for a null request, identity or buffer, or (batch error 431) the
// identity "-"; else 0.
int LiC_checkIdentity(liveConfRequest *req, char *msgBuf);

// Numbers of users and user groups (keys 1 to 3), of queues (keys 1 to 4):
// 0 when msgBuf is still empty afterwards, else -1.
int LiC_checkULimits(confKeyEnt *keyList, char *msgBuf);
int LiC_checkQLimits(confKeyEnt *keyList, char *msgBuf);
// Members of a host group: 0 when msgBuf is empty afterwards, -1 when it
// holds a message or GROUP_MEMBER has no value.
int LiC_checkHostGroupMember(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf);
// The parsed DISTRIBUTION (new array, caller frees with
// LiC_freeGuarDistribution) and its count; null (count 0) when invalid.
LiC_guarDistEnt *LiC_checkGuarPoolDistribution(confKeyEnt *keyList, char *msgBuf, int *count);
void LiC_freeGuarDistribution(LiC_guarDistEnt *dist, int count);

int LiC_parseCheckKeyValues4User(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
int LiC_parseCheckKeyValues4UserGrp(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
int LiC_parseCheckKeyValues4HostGrp(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
int LiC_parseCheckKeyValues4Queue(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);
int LiC_parseCheckKeyValues4GuarPool(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode);

// 1 when the name may name a new user group, else 0 with a message.
int LiC_checkUGnameValid(const char *name, char *msgBuf);
// The UNIX group entry when the name denotes a UNIX group that is not a
// user (a name ending in '/' always asks the group database), else null.
struct group *LiC_isANewUnixusergroup(const char *name);
