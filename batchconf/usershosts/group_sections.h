// The group sections shared by the users and hosts files: UserGroup,
// HostGroup and ComputeUnit rows read into group records `groupInfoEnt`, and
// the group record's life cycle.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

struct confHandle;

// groupInfoEnt.flags bits.
#define GRP_CONDENSE_N 0x001
#define GRP_CONDENSE_Y 0x002
#define GRP_PATTERN_MEMBERS 0x004
#define GRP_COMPUTE_UNIT 0x010
#define GRP_EGATHER 0x020
#define GRP_IN_INDEX 0x100
#define GRP_HASHED 0x400
#define GRP_HIDDEN 0x1000

// Longest user, group or member name the readers take.
#define MAX_CONF_NAME_LEN 511

// Every pointer null, every count, flags and cuType 0. Null does nothing.
void initGroupInfo(groupInfoEnt *group);
// Frees what the record holds and clears it; the record stays.
void freeGroupInfo(groupInfoEnt *group);

// Reads one group section into the table of 4096 group pointers and its
// count: the working user-group table for UserGroup, the working host-group
// table for HostGroup and (with option 0x10) ComputeUnit. 1 when read to its
// End line or the end of the file, 0 otherwise.
int do_Groups(groupInfoEnt **table, struct confHandle *conf, const char *fileName, int *lineNum, int *count,
              int options);

// A new group record of that name in the table: at slot *count, or, with
// beforeLast, just before the last record. User groups enter the name index
// while it exists. The record, or null (batch error 55).
groupInfoEnt *addGroup(groupInfoEnt **table, const char *name, int *count, int beforeLast);

// Adds the member words of a row to the group (kind 1 user group, 2 host
// group). 0, or -1 when memory ran out.
int handleMemberAdd(groupInfoEnt *group, char *members, const char *fileName, int *lineNum, int kind,
                    int options, int allRemoteOnly, int exclusionResult);

// dst grown by src (see the group sections); dst unchanged when src is null or
// memory runs out.
char *appendString(char *dst, const char *src);

// The group-enhancement switch: while on, user members skip the duplicate test.
void setVqdGroupEnh(int value);
int getVqdGroupEnh(void);

// 1 when the name is a member word, or an administrator word (words cut at
// '['), of one of the first count groups of the table.
int isGroupMemberWord_(groupInfoEnt **table, int count, const char *name);
int isGroupAdminWord_(groupInfoEnt **table, int count, const char *name);
