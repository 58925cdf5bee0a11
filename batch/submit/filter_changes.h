// Applying the changes that the site's submission filter asked for, through
// its two modification files, to the submission record.
#pragma once

struct submit;

// Markers: set when this process pointed VQB_SUB_MODIFY_FILE or
// VQB_SUB_MODIFY_ENVFILE at its own files.
extern int modifyFileSet_;
extern int modifyEnvFileSet_;

// Prepares the modification files for a filter run.
void makeCleanToRunEsift(void);

// Applies the modification files to `req`; the transfer records end
// compacted. 0, or -1.
int modifyJobInformation(submit *req);

// Empties each modification-file variable whose marker is set.
void clearModifyFileVars(void);
