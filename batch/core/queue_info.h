// The batch view of queues: the queue query to the master batch daemon
// (request code 6).
//
// Results live in the queue-reply decoder's storage and are replaced by the
// next query. Process-wide and unlocked: one thread per process.
#pragma once

#include "batch/objmsg/msg_queue.h"
#include "batch/objmsg/parameter_info.h"

// Query options.
#define QUEUE_INFO_ALL 0x1      // all queues
#define QUEUE_INFO_DEFAULT 0x2  // the default queue
#define QUEUE_INFO_HOST 0x80    // a host or host-group name follows the names
#define QUEUE_INFO_USER 0x100   // a user name follows the names

// Longest queue name and longest user and host names.
#define QUEUE_INFO_NAME_MAX 254
#define QUEUE_INFO_USER_MAX 511
#define QUEUE_INFO_HOST_MAX 254

// `queues`: names or null; *numQueues on entry the number of names (0: all
// queues; 1 with null names: the default queue); `hostName` a host, host
// group or cluster name (a cluster name sends the query to that cluster's
// master) and `userName` a user, both optional. On success the records and
// *numQueues their number. Null with vqberrno: 35 (bad count), 18 with
// *numQueues the index of the unknown name, 16 (user name too long), 23
// (host name too long), 61, the routing's number or the reply status.
// From a master older than protocol version 5, with no unit for limits
// configured, the size limits arrive in bytes and are turned into kilobytes.
queueInfoEnt *vqb_queueinfo(char **queues, int *numQueues, const char *hostName, const char *userName,
                            int options);

// Releases the queue query's request names, reply storage and record table;
// registered under "vqb_queueinfo". 0.
int free4queueinfo(void);

// The parameter query (request code 20): `names` (or null) and *numNames
// (null: 0) are passed to the master with `options`. The library's record,
// valid until the next call; null with vqberrno 55, 61, the routing's number
// or the reply status. A reply status of 16 still returns the record, with
// vqberrno 16.
parameterInfo *vqb_parameterinfo(char **names, int *numNames, int options);
// Clean-ups of the parameter query: the library's own one-slot name array,
// and the record's texts. 0.
int free4inforeq(void);
int free4parameterinfo(void);
