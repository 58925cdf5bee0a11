// The hosts a host sub-command works on: the batch host records of the names
// collected from the command line, of all hosts, or of the local host.
#pragma once

#include "batch/objmsg/msg_host.h"

// Host status bits the sub-commands test.
#define HOST_STAT_BUSY 0x1
#define HOST_STAT_WIND 0x2
#define HOST_STAT_DISABLED 0x8
#define HOST_STAT_FULL 0x10
#define HOST_STAT_UNREACH 0x20
#define HOST_STAT_UNAVAIL 0x40
#define HOST_STAT_LOCKED_MASTER 0x400
#define HOST_STAT_CU_EXCLUSIVE 0x40000
// Attribute bit of hosts the sub-commands pass over silently.
#define HOST_ATTR_SKIP 0x4

// The name of the pseudo host that collects jobs whose hosts are gone.
#define LOST_AND_FOUND "lost_and_found"

// Records of the `count` names (none: the local host; `all`: every host)
// with the query options; the batch library's storage, null with vqberrno as
// vqb_hostinfo_ex sets it.
hostInfoEnt *queryHostNames(char **names, int count, int all, int options, int *numHosts);

// 1 when the name is the pseudo host LOST_AND_FOUND.
int isLostAndFound(const char *name);
