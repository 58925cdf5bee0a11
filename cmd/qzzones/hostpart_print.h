// The printer of the listing command qzzones: each host partition with its
// hosts and the fair-share accounts of its users and groups, grouped by
// parent path.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

// Sorts the partitions by name (ascending byte order).
void sortHostPartitions(hostPartInfoEnt *parts, int count);

// Prints the partitions on standard output, sorted by name; with
// `recursive` every share-account group, else the first one. Each account's
// `user` path is replaced by its own name (a new text).
void printHostPartitions(hostPartInfoEnt *parts, int count, int recursive);
