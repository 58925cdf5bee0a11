// The job file: the Bourne shell script the execution side runs for a batch
// job. It re-creates the submitting user's environment, runs the user's
// command, makes the command's exit status the script's, and carries the
// submission filter's output after its text. It travels inside the request
// (jobFileData: the text, its terminating NUL and the external data bytes).
#pragma once

#include "base/wire/xdr_prim.h"

struct submit;

// Protocol version written into the file as VQD_VERSION.
#define JOBFILE_VQD_VERSION 27

// Builds the job file of `req` (its command and options are read) into *jf:
// "#! /bin/sh", the held account map (VQB_ACCT_MAP, released after
// writing), VQD_VERSION, each environment entry as name='value'; export name
// (single quotes inside written as '\''; entries of the batch system's own
// variables, HOME, PWD, USER, and TERM/TERMCAP of a non-interactive job left
// out; a name that is no shell identifier skipped), the command between the
// user input markers, the exit line and the filter output (eData). 0, or -1
// with vqberrno 55 and *jf empty.
int createJobInfoFile(const submit *req, lenData *jf);

// Appends "# VQBATCH: edata\n", the length of `ed` and "\n" to the text in
// *jf, then places the terminating NUL and ed's bytes after it; jf->len
// becomes the text length plus one plus ed->len. 0, or -1 with vqberrno 55.
int appendEData(lenData *jf, const lenData *ed);
