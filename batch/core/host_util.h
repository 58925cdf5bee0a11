// Host names as the batch library handles them: official names (with an
// optional "@cluster" part), comparison against "host@cluster" texts, the
// names of queues of the standard queueing system NQS ("nqs://host:queue"),
// a plain blocking TCP connect, and the two resources the batch system adds
// to the cluster's resource table.
#pragma once

#include <cstdint>

#include "base/hosts/kio_msg_host.h"

// A new official name of `host` (the caller frees it): the official name
// of the host part (cut at its first '.'; no look-up when it holds ':'),
// followed by "@cluster" when the name had one. "lost_and_found" is copied
// as it is. Not found: a copy of a name with a cluster part, else null.
// Null with batch error 55 when memory runs out.
char *generateHostOfficialName(const char *host);

// strcmp of the two names, the second cut at its first '@' unless the
// first holds an '@'.
int cmpHost(const char *host1, const char *host2);

// Writes "nqs://<host>:<queue>" for "queue@host" into buf. 0, or -1 when the
// text has no '@' or the buffer holds fewer than its length + 7 bytes.
int getNqsHostName(const char *name, char *buf, int size);
// 1 when the text begins with "nqs://".
int isNqsHostName(const char *name);

// A TCP socket connected to host:port (port in host order), without a
// time-out; -1 with the base error 46 (unknown host), 7 (no socket) or 70
// (connect failed).
int BlockingTcpConnect_(const char *host, uint16_t port);

// Appends the built-in resources "slots" and "maxslots" to the resource
// table; on no memory the table is left as it was (and the failure logged).
void addBatchBuiltInResource(vqInfo *info);
