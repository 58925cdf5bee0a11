// Logon of a service controller connection through the grid security
// plug-in: a token exchange (12 answered by 13) and the log-off (14, 15).
#pragma once

#include "grid/svcctl/rsc_conn.h"

// What the logged-on operations take: user name, password, credential (each
// may be null). A logon through the plug-in replaces the credential with the
// one the plug-in hands back; the caller owns it.
struct rsc_user_info {
    char *user;
    char *password;
    char *credential;
};

// Security input callback: an allocated copy of the entry's value (the text
// bytes without terminator). 1 when a place is missing or there is no value.
int getstaticinput(int id, void *data, void **out, int *outlen);

// Error number of a plug-in failure reason: 2 gives 17, 3 gives 20, 5 gives
// 21, any other 13.
int secreason2rsce(int reason);

// Opens a connection and logs it on with the user, password (credential
// lifetime "480") and, when *cred holds one, the stored credential; on
// success *cred (when cred is given) is replaced by the plug-in's new
// credential. Without a plug-in name configured and no loadable
// "sec_ruk_default", the connection comes back not logged on. Null with the
// connection's error, 16 (plug-in), 2, 1, 17 (expired credential and no
// password), 8 (no answer), 18 (bodiless reply), 3, 13, 20, 21, or the
// controller's status. The password is not kept.
rsc_handle *rsc_logon(const char *user, const char *password, char **cred);

// Ends the logon (14 answered by 15); the connection stays open. 0 at once
// without a logon; -1 with 8, the controller's status, or 13.
int rsc_logoff(rsc_handle *h);
