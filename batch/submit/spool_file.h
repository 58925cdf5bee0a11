// Staging of spooled files (-is, -Zs) in the job spool directory, done
// inside the children of spool_copy with the user's real identity.
//
// A spool path is <spool dir>/<kind dir>/<subhost>.<spoolhost>.<secs>.<pid>/
// <file>, the kind directory "vqd_indir" (kind 0) or "vqd_cmddir" (kind 1).
// The kind directories are shared by all users and sticky; the per-file
// directory is always made new by this process (never reused) and owned by
// it before the copy goes in, so no other user can replace a spooled file.
#pragma once

#include <ctime>

// Copies `path` of `kind` into the spool directory; fills `record` (8192
// bytes: the absolute source path, then the spool path). 0, or -1 with
// vqberrno (35 bad argument, 54 system call, 150 no source, 152 copy failed).
int copySpoolFile(const char *path, int kind, char *record);

// The spool directory for `host` (process-wide text): the master's
// JOB_SPOOL_DIR (its part before "|", trimmed), else the last value seen,
// else defaultSpoolDir, else the temporary directory. Null with vqberrno 35
// for a null host.
char *findSpoolDir(const char *host);

// Copies `src` to `target` on this host: 0, 1 when `target` exists already,
// -1 on failure. The target's directory is made new here (1 when it exists).
int cpLocalFiles(const char *src, const char *target);

// Copies `src` into `dir`/`file` on `host`: on this host (its official name
// the local one) by cpLocalFiles, else by cpRemoteFiles. 0, 1 when the
// target exists already, -1 with vqberrno 35 (null argument) or 152 (the copy
// failed); a spool path over 4094 characters is printed and logged, -1 with
// vqberrno unchanged.
int copyFileToHost(const char *src, const char *host, const char *dir, const char *file);

// Copies `src` to `target` (a path under `dir`) on another host through that
// host's execution server's file service, falling back to the remote-shell
// copy; SIGINT, SIGUSR1, SIGTTIN and SIGTTOU are ignored meanwhile and their
// handlers put back. 0, 1 when the target exists there, -1 on failure.
int cpRemoteFiles(const char *src, const char *host, const char *dir, const char *target);

// Removes the spool sub-directory or file `path` on `host`. 0, or -1 with
// vqberrno (35, 153, 154, 158).
int removeSpoolFile(const char *host, const char *path);

// The host that holds a spool path (a new text the caller frees), or null
// with vqberrno 35 for a path that is not a spool path.
char *getSpoolHostBySpoolFile(const char *spoolPath);

// The local host's official name (kept once found), or null.
char *getLocalHostOfficialName(void);

// The ordered list of candidate spool hosts.
struct listElement {
    char *name;
    listElement *next;
};
struct listHeader {
    time_t creationTime;
    listElement *first;
    listElement *best;
};
listHeader *createListHeader(void);
int deleteListHeader(listHeader *header);
int deleteList(listHeader *header);
listElement *createListElement(const char *name);
int deleteListElement(listElement *element);
listElement *addElementToList(const char *name, listHeader *header);
int removeElementFromList(listElement *element, listHeader *header);
int setBestListElement(listElement *element, listHeader *header);
listElement *getBestListElement(listHeader *header);
extern listHeader *okHostsListPtr_;
