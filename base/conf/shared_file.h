// The shared file ("vqd.shared", or "ruk.shared" for the grid layer): what
// every cluster of a site has in common, read into the one shared
// configuration record (sConf) and its information record. Sections:
// Resource, NewIndex, HostType, HostModel and Cluster; "#include" lines
// before the first section pull in further files of the same sections.
#pragma once

#include <cstdio>

#include "base/conf/conf_records.h"

// The path of the "#include" line being processed.
extern char vqdIncFile[4096];

// Reads the shared file; every call rebuilds the whole record. The record
// (always the same address), or NULL with vqerrno 80 (no path, file cannot
// be opened) or 23 (no memory). A missing HostType, HostModel, Resource or
// Cluster section is only logged.
sharedConf *vq_readshared(const char *path);

// Reads the sections of an included file into the same record, setting the
// found flag of each section read successfully. An included file that
// cannot be opened or has an incomplete section is logged and not read.
void vq_readIncludeshared(const char *fileName, int lineNum, const char *path, char *hostModelFound,
                          char *resourceFound, char *clusterFound, char *hostTypeFound);

// Handles the rest of an "#include" line: 1 when the named file was read (or
// tried), 0 when the line or the file was refused.
int vq_doinclude(FILE *fp, int *lineNum, const char *fileName, const char *rest, char *hostModelFound,
                 char *resourceFound, char *clusterFound, char *hostTypeFound);
