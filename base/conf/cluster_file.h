// The cluster file ("vqd.cluster.<name>", or "ruk.cluster.<name>" for the
// grid layer): one cluster's administrators (ClusterManager and
// ClusterAdmins sections), hosts (Host section) and shared-resource
// locations (ResourceMap section), read into the one cluster configuration
// record that cConf points to. The shared file must have been read first:
// the Host section's columns and defaults depend on its load indices and
// resources.
#pragma once

#include "base/conf/conf_records.h"

// vq_readcluster_ex with look-up 1.
clusterConf *vq_readcluster(const char *fileName, vqInfo *info);

// Reads the cluster file at the path with the shared file's information
// record (which is not changed). A non-zero look-up expands administrator
// names that are group names to the group's members and requires a
// ClusterManager or ClusterAdmins section. The record (cConf), valid until
// the next read, or NULL: vqerrno 80 (no file name, no information record,
// file cannot be opened), 23 (no memory); NULL with vqerrno unchanged when
// the administrator section is required and missing, or when a Host or
// ResourceMap section failed in a file that has hosts.
clusterConf *vq_readcluster_ex(const char *fileName, vqInfo *info, int lookup);

// Empties the record's texts, counts and lists; nothing is freed.
void initClusterInfo(clusterInfo *info);
// Frees the strings of the record's lists and its administrator arrays.
void freeClusterInfo(clusterInfo *info);
// Zeroes every byte of the record.
void initHostInfo(hostInfo *host);
// Frees the record's type, model, resources, windows, thresholds and
// topology tree, clearing the pointers.
void freeHostInfo(hostInfo *host);
