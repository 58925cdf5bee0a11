// The Host section of the cluster file: one line per host giving its name,
// model and type, disk count, load thresholds (one column per load index of
// the shared file), resources, run windows, remote execution priority and
// server flag. Every good line becomes a hostInfo record appended to the
// host list of the cluster configuration (cConf). Boolean resources go to
// the host's resource list; every other resource written on a host line
// becomes a resource-map instance located on that host.
//
// Also the key-list builder whose first columns are the load indices,
// shared with the batch configuration readers.
#pragma once

#include <cstdio>

#include "base/conf/conf_records.h"
#include "base/conf/section_reader.h"

// Number of host columns after the load-index columns of the Host section.
#define VQ_HOST_COLUMNS 10

// The infinite load of a threshold (2147483647 as a float, 2^31).
#define VQ_INFINIT_LOAD ((float)2147483647)

// Reads the section after its Begin line with the reader's reordered
// information record (dynamic resources first). 1 when read to its End line
// or to the end of the file, 0 when abandoned or rejected.
int do_Hosts(FILE *fp, const char *fileName, int *lineNum, vqInfo *info);

// Appends the record (its strings and arrays move into the list) and
// returns 1; 0, after freeing the record's members, when a host of the same
// name (equalHost_) is listed (logged) or when the list cannot grow
// (vqerrno 23). The list grows geometrically and duplicates are found
// through a name index: a section of n hosts is read in time linear in n.
int addHost(hostInfo *host, const char *fileName, int *lineNum);
// Forgets the list addHost grew and its name index; the cluster record's
// clean-up calls it when it frees the host list.
void clusterHostsReset_(void);

// Stores the threshold of load index `index`: the default when the column
// is absent (position -1) or the value empty, else the value read with
// atof. Nothing for a NULL record.
void putThreshold(int index, hostInfo *host, int position, const char *value, float def);

// Names entries 0 to count-1 of the key list with the load-index names of
// the information record (dynamic numeric resources in table order), or,
// without one, with the built-in load indices; clears the values and
// positions of entries 0 to size-1. Names are not copied.
void initkeylist(confKeyEnt *keyList, int count, int size, const vqInfo *info);

// The Host section's column names, in key-list order.
extern const char *const hostColumnNames[VQ_HOST_COLUMNS];
