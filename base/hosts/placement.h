// Placement advice and the resource-requirement check of the information
// daemon kio: which hosts best satisfy a requirement, among all hosts of the
// cluster or among named hosts and clusters (request 1 over TCP), and whether
// the daemon accepts a requirement's syntax (request 11).
//
// The answer is a list of host names with one entry per task, in the order
// of the daemon's answer. The list and the names belong to the library: they
// live until the next placement call succeeds (or cleanupPlacement).
//
// The host count argument is in: the number of hosts wanted (1 when no
// pointer is given; 0 asks for as many as qualify), and out: the number of
// entries of the returned list. The asking host is the host the tasks come
// from; null means the local host.
//
// Errors (vqerrno): 3 bad arguments (no list, a listed host that does not
// resolve, a host count below 1, a requirement of 512 characters or more),
// 23 no memory, 46 no local host name, 84 an answer whose task count cannot
// be represented; otherwise what the call layer set.
//
// State is process-wide and unlocked: one thread at a time.
#pragma once

#include "base/hosts/kio_msg_host.h"

// Option bit 0: the answer must hold exactly the number of hosts wanted.
#define PLACE_EXACT 0x1

// Hosts asked for by a count of 0 in vq_placereq.
#define PLACE_ALL_HOSTS 99999

// The kept placement answer once a placement call has succeeded, else null.
extern placeReply *placeReplyPtr;

// Advice among all hosts; the request names the asking host and every host
// this process has a connection to. Null with vqerrno set.
char **vq_placereq(const char *resReq, int *numHosts, int options, const char *fromHost);

// Advice among the listed hosts and clusters. Null with vqerrno set.
char **vq_placeofhosts(const char *resReq, int *numHosts, int options, const char *fromHost,
                       char **hostList, int listSize);

// The body both share. Takes over req->names (req->nameCount slots of
// malloc'd texts, slot 0 empty for the asking host) and frees them on every
// path.
char **placement_(const char *resReq, decisionReq *req, const char *fromHost, int *numHosts);

// Builds the result list from an answer: each entry's host name repeated
// taskCount times, in answer order, null-terminated. The list replaces the
// kept one (which is freed) and points into the answer's entries. *numHosts
// (when given) receives the number of tasks. Null with vqerrno 23 (no memory)
// or 84 (a negative count, or more tasks than an int counts).
char **placeHostnames_(const placeReply *reply, int *numHosts);

// Releases the kept answer's entries and the result list. 0.
int cleanupPlacement(void);

// 0 when the daemon accepts the requirement (null: " "), -1 otherwise.
int expSyntax_(const char *resReq);
