// Staging of spooled files in the job spool directory, done inside the
// children of spool_copy.
#pragma once

// Copies `path` of `kind` into the spool directory; fills `record` (8192
// bytes: the absolute source path, then the spool path). 0, or -1.
int copySpoolFile(const char *path, int kind, char *record);

// Removes the spool sub-directory `dir` on `host`. 0, or -1.
int removeSpoolFile(const char *host, const char *dir);

// The host that holds a spool path (a new text the caller frees), or null.
char *getSpoolHostBySpoolFile(const char *spoolPath);
