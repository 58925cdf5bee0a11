// The engine's entry point in a daemon: initialisation with the working
// directory, registration of the daemon's hooks, and release. The daemon
// then registers its files and object kinds (line_model.h), feeds each file
// and takes the snapshots (file_snapshots.h).
#pragma once

#include "batchconf/liveconf/line_model.h"

extern int LiC_Psis_enableThread;  // stored, not read

// Caller "kio" or "hbd"; 0, or -1 (root, lists and working directory may
// still be in place: see the persistence failure).
int LiC_confMappingInit(const char *workingDir, int enableThread, const char *caller);
int LiC_registerGetNameFunc(void (*hook)(const char *sectionName, int newStart, char *nameBuf));
// Both hooks or neither; -1 when either is NULL.
int LiC_registerChUserFunc(void (*toManager)(void), void (*toBatch)(void));
int LiC_registerwhichFileReadingFunc(const char *(*hook)(const char *fileName));
// First registered operation entry of the object kind, or NULL.
struct operationEntry *LiC_getObjectConf(int objectType);
// Section name of that entry, or NULL when no entry serves the kind.
const char *LiC_getObjectTypeString(int objectType);
// Releases the whole engine (when persistence is enabled and the root
// exists); the file-path hook is called with NULL and the history failure
// state cleared. Returns the persistence switch when nothing was released,
// else 0.
int LiC_confMappingFree(void);
