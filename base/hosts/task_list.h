// Task eligibility lists: which commands may be sent to run on another host
// (remote tasks, each with an optional resource requirement) and which must
// run locally. They are loaded on first use from up to three task files, each
// adding to and removing from what the earlier said:
//   $VQD_CONFDIR/vqd.task, $VQD_CONFDIR/vqd.task.<cluster>, $HOME/.vqdtask
//
// A task text is a name, optionally followed by the separator (the first
// character of VQD_TRS when set and not empty, else '/') and a requirement.
// Process-wide, unguarded state: single-threaded callers.
#pragma once

#include "base/runtime/hash_table.h"

// The remote and local lists (key: task name; data: owned requirement or
// null).
extern hashTable rtask_table;
extern hashTable ltask_table;

// 1 when the task may run remotely, else 0. resreq (at least 512 bytes)
// receives the task's requirement (at most 511 characters; empty when none).
// Without VQD_TRS only the part after the task's last '/' is looked up. Mode
// 2: remote unless listed as local; any other mode: remote only when listed
// as remote. 0 when the lists cannot be loaded (vqerrno 9).
int vq_eligible(const char *task, char *resreq, int mode);

// The requirement of a listed remote task (library storage; empty when it
// has none), or null when the task is not listed as remote.
char *vq_resreq(const char *task);

// Add a task text; 0, or -1. A remote requirement must pass the information
// daemon's syntax check (its vqerrno on failure).
int vq_insertrtask(const char *task);
int vq_insertltask(const char *task);
// Remove a task; 0, or -1 with vqerrno 3 when it is not listed.
int vq_deletertask(const char *task);
int vq_deleteltask(const char *task);

// Point *list at the library's null-terminated list of task texts (replaced
// by the next listing) and return the count; 0 for an empty list (*list
// untouched); -1 when the lists cannot be loaded. sort: ascending byte order.
int vq_listrtask(char ***list, int sort);
int vq_listltask(char ***list, int sort);

// Reads one task file into the tables (the removal tables, which may be
// null, are used only when keepRemovals is set: a removal of a task the
// section does not list is kept there). 0, or -1 with vqerrno 69 (cannot
// open), 9 (bad section structure, or end of file inside a section) or 21
// (bad entry); the entries before the fault stay.
int readtaskfile_(const char *path, hashTable *localRemovals, hashTable *remoteRemovals,
                  hashTable *localTasks, hashTable *remoteTasks, int keepRemovals);

// Writes the tables as a task file (each group sorted), replacing the file
// whole. 0, or -1 with vqerrno 69. Any table may be null.
int writetaskfile_(const char *path, hashTable *localRemovals, hashTable *remoteRemovals,
                   hashTable *localTasks, hashTable *remoteTasks);

// Releases both lists; 0.
int cleanupTaskTabs(void);

// Internals, exported for the readers and writers above.
int inittasklists_(void);
int inserttask_(const char *task, hashTable *table);
int deletetask_(const char *task, hashTable *table);
int listtask_(char ***list, hashTable *table, int sort);
int tcomp_(const void *a, const void *b);

// Forgets the loaded state so the next call loads again. For tests.
void resetTaskLists_(void);
