// The connection table of a process that works with the remote execution
// servers of several hosts, and the portable form of a resource limit.
//
// The table holds one entry per host, keyed by the host's official name
// (ns_getHostNameByName_), with the socket of its connection, a second value
// recorded with it and the sequence number of its last request; a socket
// index maps sockets back to host names. The remote execution client records
// connections here and walks them; the placement call names every connected
// host.
//
// Resource limits travel as vqdLimit (base/wire/xdr_prim.h): each 64-bit value
// split into a low and a high 32-bit word; the system's unlimited value
// travels as 0xFFFFFFFF / 0x7FFFFFFF (2^63 - 1).
//
// Only the result lists set vqerrno (23, no memory). State is process-wide
// and unlocked.
#pragma once

#include <sys/resource.h>

#include "base/runtime/hash_table.h"
#include "base/wire/xdr_prim.h"

// The bound the result lists once had; they now list every connection and
// the name is kept for callers that size buffers with it.
#define CONN_LIST_MAX 256
// Room a caller of gethostbysock_ provides: a host name and its terminator.
#define CONN_HOSTNAME_AREA 1025

// Data of one table entry; each field -1 until set.
struct connHostData {
    int sock;
    int aux;
    int seqNo;
};

// One node of the socket index. hostName points at the key text of the
// table entry (not a copy), or is whatever text hostIndex_ was given.
struct HostSock {
    int sock;
    char *hostName;
    HostSock *next;
};

// One connection as _findmyconnections_ lists it; hostName is the entry's key.
struct connInfo {
    char *hostName;
    int sock;
    int aux;
};

// The table: official host name -> connHostData (owned by the entry).
extern hashTable conn_table;

// Creates conn_table with the default size (an existing table is released
// first, together with the socket index).
void initconntbl_(void);
// Empties the socket index, freeing its nodes.
void inithostsock_(void);

// Records or updates the host's entry (the caller passes the official name):
// each value that is 0 or more replaces the stored one; a socket also gets a
// socket-index node. 0, or -1 when memory for a new entry cannot be had.
int connected_(const char *hostName, int sock, int aux, int seqNo);
// Links a node {sock, hostName} at the head of the socket index and returns
// the socket. Without memory it logs and ends the process (status 255).
int hostIndex_(char *hostName, int sock);
// Unlinks and frees the first node with the socket: 0, or -1 when none.
int delhostbysock_(int sock);
// Copies the host name of the socket into buf, which must hold
// CONN_HOSTNAME_AREA bytes (longer names are cut), and returns 0. -1 with
// "VQD_HOST_NULL" copied when no node has the socket and a name; -1 without
// copying for a null buffer.
int gethostbysock_(int sock, char *buf);

// Look-ups by any form of a host name (resolved to the official name): the
// entry's data, or null.
connHostData *_gethostdata_(const char *hostName);
// 1 with {sock, aux} copied into out (may be null) when the host has an
// entry, else 0.
int _isconnected_(const char *hostName, int *out);
// The host's sequence number, or -1 without an entry.
int _getcurseqno_(const char *hostName);
// Stores the sequence number when the host has an entry.
void _setcurseqno_(const char *hostName, int seqNo);
// 1 when the host has an entry, else 0 (also for a name that does not resolve).
int vq_isconnected(const char *hostName);
// Forgets the host's connection (entry and every socket-index node of it)
// and returns its socket; -1 when there was none.
int getConnectionNum_(const char *hostName);

// The number of connections listed (every one of the table) in a list of
// this module that the next call overwrites; *list is pointed at it when
// there is at least one and left alone otherwise. -1 with vqerrno 23 when
// memory for the list runs out.
int _findmyconnections_(connInfo **list);
// The host names of all the connections, ended by a null pointer, in a list
// of this module that the next call overwrites; null with vqerrno 23 when
// memory for the list runs out.
char **vq_findmyconnections(void);

// System limit <-> portable form. Limit numbers 6 and 7 (the open-file
// limits) decode to at most max(65536, the system's open-file maximum).
void rlimitEncode_(vqdLimit *out, const struct rlimit *lim, int limitNo);
void rlimitDecode_(const vqdLimit *in, struct rlimit *out, int limitNo);
// Replaces the source of the system's open-file maximum (sysconf
// _SC_OPEN_MAX) that rlimitDecode_ reads; null restores it. For tests.
void vq_setOpenMaxSource_(long (*fn)(void));

// Releases the table, the socket index and the lists (for the clean-up and
// for tests).
void resetConnTable_(void);
