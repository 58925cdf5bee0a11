// The host-partition query of the listing command qzzones: the master's host
// partitions, all or by name, with their hosts and share accounts.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

// Longest partition name a request carries.
#define HPART_QUERY_NAME_MAX 254

// The partitions named in `names` (*numNames of them; none or 0 asks for
// every partition). Returns the decoded entries, the library's until the
// next host-partition reply is decoded, with *numNames set to their count;
// null on failure with the batch error number set. With 26 (no such host
// partition) *numNames gets the position of the name refused.
hostPartInfoEnt *vqb_hostpartinfo(char **names, int *numNames);
