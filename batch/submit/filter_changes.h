// Applying the changes that the site's submission filter asked for, through
// its two modification files, to the submission record.
//
// The two files live in the temporary directory under names of this process
// (".vqbsubdeltaparm.<pid>.<uid>." and ".vqbsubdeltaenv.<pid>.<uid>." with a
// random suffix). They are created empty, new and owner-only before the
// filter runs, so nobody else can plant or redirect them; the filter finds
// them through VQB_SUB_MODIFY_FILE and VQB_SUB_MODIFY_ENVFILE and writes
// (or replaces) them. Only a regular file owned by the real user and not
// writable by others is read back.
#pragma once

#include <cstdio>

struct submit;

// Markers: set when this process pointed VQB_SUB_MODIFY_FILE or
// VQB_SUB_MODIFY_ENVFILE at its own files.
extern int modifyFileSet_;
extern int modifyEnvFileSet_;

// Prepares the modification files for a filter run: forgets and removes
// those of an earlier run, creates new ones and points the variables at
// them unless the user's environment already names files.
void makeCleanToRunEsift(void);

// Applies the modification files to `req`, then removes them; the transfer
// records end compacted. Rejected lines are logged as warnings and skipped.
// Always 0.
int modifyJobInformation(submit *req);

// Applies the lines of a parameter modification stream to `req` (no
// compaction, the stream is not closed) and returns the number of lines
// read. Used by modifyJobInformation.
int applyParamModifyFile_(FILE *fp, submit *req);

// Sets the variables of an environment modification stream.
void applyEnvModifyFile_(FILE *fp);

// Empties each modification-file variable whose marker is set and removes
// this process's modification files that are still there.
void clearModifyFileVars(void);
