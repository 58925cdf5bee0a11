// The library side of one run of the site's master submission filter
// "mesift" in VQD_SERVERDIR, inside the user-information child.
#pragma once

#include "base/wire/xdr_prim.h"

struct submit;

// 0 when the request goes on (also when no master filter is installed: the
// record is then left untouched), -1 when it must not be sent (vqberrno 54:
// the parameter file cannot be created; 120: the filter refused). eData
// receives the filter's standard output.
int runBatchEsift(lenData *eData, const submit *req);
