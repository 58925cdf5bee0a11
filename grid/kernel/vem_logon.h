// Logon, log-off and credentials of a kernel client handle: the token
// exchange with the kernel daemon through the process's security plug-in,
// credential refresh, the silent re-logon on a new master after a fail-over,
// and the password record's codec.
//
// User names, passwords, tokens and credentials are never logged or written
// anywhere; the copies a handle keeps for the re-logon are wiped when freed.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// 1 once a logon loaded the security plug-in; vem_finalize releases it.
extern int sec_init;

// Longest lifetime a service logon asks for; a longer one is cut to it.
#define VEM_MAX_CRED_LIFETIME 5270400

// Logs the handle on (92 answered by 93, as many rounds as the plug-in
// needs). With cred, a credential it holds is offered first, and on success
// *cred receives the plug-in's fresh credential (the caller frees it; null
// when the plug-in hands none out). Without a configured plug-in and no
// loadable "sec_ruk_default" the handle stays anonymous and 0 is returned.
// -1 with error 1, 50 (already logged on), 137 or 49 (plug-in), 2, 66
// (expired credential without user name or password), 43, 66 or 67
// (refused), 3, 25 (no answer or an error reply), the reply's status, or 13
// (a reply without token). After a failure other than 50 the handle is
// anonymous and *cred unchanged.
int vem_logon(vem_handle *h, const char *user, const char *password, char **cred);

// As vem_logon with a credential lifetime (the plug-in's unit), cut to
// VEM_MAX_CRED_LIFETIME. A lifetime of 0 or below: error 1, nothing changes.
int vem_logon_as_service(vem_handle *h, const char *user, const char *password, char **cred,
                         int32_t lifetime);

// Tells the daemon (94, answered by 95) and ends the handle's security
// context. 0 (also without a context: nothing is sent); -1 with error 1,
// 2, 3, 25 (no answer), the daemon's status, or 43 (the context would not end).
int vem_logoff(vem_handle *h);

// The plug-in's local user name of the logged-on handle into *user (the
// caller frees it). -1 with error 1, 45 (not logged on), 2 or 43.
int vem_getlogonuser(vem_handle *h, char **user);

// Exchanges the handle's credential for a new one (108 answered by 109) and
// a new context; *cred receives the new credential. -1 with error 1, 45, 64
// (recovery runs, before or after the exchange) or the exchange's error.
int vem_refreshcredential(vem_handle *h, char **cred);

// The token exchange into *ctx (no plug-in loading, no check of the handle's
// context): 92/93, or 108/109 when refresh is non-zero. On success *cred,
// when given, receives the new credential. 0, or -1 with the error set.
int _vem_common_logon(vem_handle *h, sec_ctx **ctx, const char *user, const char *password, char **cred,
                      int refresh);

// The re-logon on a newly connected master while the handle recovers, with
// the kept user name and password and the current credential. 0 (the new
// context replaces the old one); -1 when another connection is worth trying;
// -2 when the logon is refused for good. The error number says why.
int recover_logon(vem_handle *h);

// The lifetime text the plug-in receives: "480" for a lifetime of 0 or
// below, else the number. buf holds at least 12 bytes. 0.
int getCredttl(vem_handle *h, char *buf);

// Grid error of a plug-in failure reason: 2 gives 66, 3 gives 67, any other 43.
int secreason2veme(int reason);

// The password record; no operation sends it.
struct setpass_req {
    char *user;
    int32_t count;
    char *bytes;  // count bytes
};

// User name (string), count, bytes as XDR opaque data. Decoding refuses a
// count below 1 or beyond the stream.
bool_t xdr_setpass_req(XDR *xdrs, setpass_req *req, vemHeader *hdr);
int xdrsize_setpass_req(const setpass_req *req);
