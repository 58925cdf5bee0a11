// The HostPartition section of the hosts file: one host partition in the
// horizontal KEY = VALUE form (HPART_NAME, HOSTS, USER_SHARES), inserted into
// the hosts reader's working partition table.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

struct confHandle;

// Longest partition name the reader takes (names of 60 characters or more
// are refused).
#define HPART_NAME_LIMIT 60

// Reads one section. Option 0x8 leaves HOSTS with '~' unresolved. 1 when a
// partition was defined; 0 when the section was ignored (batch error 98) or
// failed (55).
int do_hPartition(struct confHandle *conf, const char *fileName, int *lineNum, int options);

// Appends a record that takes over the partition's texts and arrays. 1; 0
// with batch error 55 (the partition's contents released).
int addHpart(hostPartInfoEnt *partition, const char *fileName, int *lineNum);

// Empty name, everything else none or 0; nothing for null.
void initHpartInfo(hostPartInfoEnt *partition);
// Frees hostList, the share names and array, configuredHosts, and clears
// them; nothing for null.
void freeHpartInfo(hostPartInfoEnt *partition);
