// Forwarding of the user's Kerberos ticket-granting ticket with a
// submission. The Kerberos libraries are loaded at run time from a list of
// directories (the batch library is not linked against them); the ticket is
// exported as the bytes of a file credential cache, and a ticket in a named
// cache can be renewed before it expires.
//
// Loader state is process-wide and unguarded: one thread of control.
#pragma once

#include "base/wire/xdr_prim.h"

// Flag word bit: the main library is an archive member ("libkrb5.a(libkrb5.a.so)").
#define KRB5_LIB_ARCHIVE 0x1

// Loads the four Kerberos libraries from the first directory of `dirs`
// (separators blank, ";", ":", ","; null: /lib64, /usr/lib64,
// /usr/local/lib64) that gives all four and all the calls needed. 1 when
// already loaded, 0 when loaded now, -1 when no directory gave a load.
int krb5Init(const char *dirs, int flag);
// One directory: 0 after a complete load, else -1 with everything closed
// and the state cleared.
int krb5Init_real(const char *dir, int flag);
// A library opened with immediate binding, or null (logged under LC2_KRB).
void *openkrb5Lib(const char *path);
// A function's address in the library, or null.
void *getkrb5Symbol(void *handle, const char *name);
// Closes the libraries and clears the state; 0.
int krb5_unload(void);

// Exports the user's ticket-granting ticket from the default credential
// cache as the bytes of a file cache into *tgt (data owned by the caller;
// null when the cache file came out empty). The cache file is a private
// temporary file (owner-only, under TMPDIR or /tmp) that is removed on every
// path; its bytes are never logged. In a privileged run the default cache
// is the invoker's to choose, so the export runs in a child that has given
// up the raised rights for good and hands the bytes back. 0, or -1 with *tgt
// untouched.
int krb5_getforwardable_ticket(lenData *tgt);

// Renews the ticket-granting ticket in the named cache when it ends within
// `renewInterval` seconds. 1 renewed, 0 not needed yet, -1 expired or a
// step failed.
int krb5_trytoNewTicket(const char *cacheName, long renewInterval);

// Creates a new private temporary file "<TMPDIR or /tmp>/<prefix>XXXXXX"
// (mode 0600, exclusive) and returns its name in a buffer the next call
// overwrites, or null when it cannot be created.
const char *krb5TmpCacheName(const char *prefix);
