// The key-value job query (request code 161): a named key-value list goes to
// the master batch daemon and its answer, a key-value list, comes back in
// the same record. The job counters (batch/core/job_counters.h) are asked
// this way.
#pragma once

#include "base/wire/xdr_prim.h"

// Sends `list` to the master of `cluster` (null: the local cluster) on the
// job-query session channel (vqbJobInfoChan_, left as the routing layer left
// it: the caller closes it). The list's contents are released once sent; for
// reply statuses 0 and 463 it then holds the decoded reply, otherwise it
// stays empty. 1 when a reply came, with vqberrno its status; -1 with
// vqberrno set when none came, the request could not be encoded (61) or the
// reply not decoded (61).
int vqb_queryjobinfo2(PKVPs *list, const char *cluster);
