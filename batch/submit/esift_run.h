// The library side of one run of the site's master submission filter
// "mesift" in VQD_SERVERDIR, inside the user-information child: the
// parameter file that shows the filter every option of the request, the
// filter's environment, and its verdict.
#pragma once

#include <string>

#include "base/wire/xdr_prim.h"

struct submit;

// 0 when the request goes on (also when no master filter is installed: the
// record is then left untouched), -1 when it must not be sent (vqberrno 54:
// the parameter file cannot be created; 120: the filter refused, was killed
// or could not be run). eData receives the filter's standard output.
int runBatchEsift(lenData *eData, const submit *req);

// The parameter file's text for `req`: one "KEY=value\n" line per item in
// the file's fixed order. singleQuote puts the project name and the job
// description between single quotes; withCommand adds the command name and
// command line (the site asked for them with VQB_SUB_COMMANDNAME). *additional
// receives the request's filter-method text (null when it has none).
std::string esiftParamText_(const submit *req, bool singleQuote, bool withCommand, const char **additional);

// The first word of a job command, or of the script inside a wrapped
// command (empty when there is none).
std::string esiftCommandName_(const char *command);
