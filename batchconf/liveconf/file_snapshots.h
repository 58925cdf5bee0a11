// Backups, working copies and snapshots of the configuration files the
// engine may rewrite. The engine never edits a file where the daemon read
// it: it saves the file once per run as "<dir>/<name>.bak" and writes the
// edited model to "<dir>/<name>". Snapshots (size and modification time) of
// the files read and of the working copies written let the daemon notice
// edits made behind the engine's back. Every file is written whole or not
// at all (LiC_replaceFile).
#pragma once

#include <sys/stat.h>

#include "base/runtime/hash_table.h"
#include "batchconf/liveconf/line_model.h"

struct confCheckSumEntry {
    char *fileName;
    struct stat fileStatus;  // all zero when stat failed
    int backedUp;
    int inWorkingDir;
};

// Snapshot table, path -> confCheckSumEntry (23 buckets once created).
extern struct hashTable LiC_ConfCheckSum;
// The working directory; the hook that gives the path a file was read from.
extern char *LiC_Psis_confWorkingDir;
extern const char *(*LiC_Psis_whichFileReading)(const char *fileName);

void LiC_CreateObjectConfControlSum(void);
struct confCheckSumEntry *LiC_CreateAConfControlSum(const char *path, const char *fileName, int workingCopy);
int LiC_CheckObjectConfControlSum(void);
int LiC_backUpConfFile(const char *fileName);
int LiC_dumpFile(const char *path, struct namedList *lineList);
int LiC_dumpWorkingFile(struct operationEntry *op);
void LiC_freeACheckSum(void *entry);
void LiC_freeConfCheckSum(void);
