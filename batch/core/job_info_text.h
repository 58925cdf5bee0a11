// Extra job information that travels inside ordinary text fields of a job:
// the forwarding part "MG[time=..:cluster=..]" of a job the grid broker
// forwarded, the forced-run part "QZFORCEJOB[time=..:user=..]" of a job an
// administrator forced to run (inside additionalInfo), and the provisioning
// part "VX[...]" of a job of the virtual-machine provisioning add-on.
//
// The parsers take the text between the brackets, split it at ':' (empty
// tokens skipped), log a token without '=' at warning level and skip it, and
// ignore unknown keys; keys compare exactly. A key that does not occur
// leaves its output as the caller set it.
#pragma once

#include <cstdint>
#include <ctime>

#include "batch/core/vx_info.h"

// "MG[time=<seconds>:cluster=<name>]", allocated; null for a null cluster
// or when memory runs out.
char *convert_fwdInfo2str(time_t fwdTime, const char *cluster);

// The time (0 for a value that is no number) and a new copy of the cluster.
// A null or empty text sets 0 and null.
void convert_str2fwdInfo(const char *text, time_t *fwdTime, char **cluster);

// The same with the keys time and user.
void convert_str2runJobInfo(const char *text, time_t *runTime, char **user);

// "VX[flag=..:provStartTime=..:provEndTime=..:reqId=..:numVmHosts=..:vmHosts=",
// each VM host followed by a blank, "]"; allocated. Null for a null record,
// a record with neither reqId nor VM hosts, or when memory runs out.
char *convert_vxjobinfo2str(const vxInfo *info);

// A new record from the text, or null for a null or empty text or when
// memory runs out. vmHosts is read only after numVmHosts; a numVmHosts that
// comes once the array exists is ignored, and a negative one counts as 0.
vxInfo *convert_str2vxjobinfo(const char *text);

// Stores one key of the provisioning text. 0, or -1 for a null argument or
// when the host array cannot be allocated.
int setVxInfoField(vxInfo *info, const char *key, const char *value);
