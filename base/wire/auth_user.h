// Authentication of the calling user: fills the authentication block of a
// request for the calling process. The kind comes from VQD_AUTH of the main
// environment file: unset or any unknown value the default kind (0), "ident"
// the ident kind (1), "idgate" the site's external authentication program
// (3), whose output, run as "VQD_SERVERDIR/idgate -c <server host>", becomes
// the block's credential.
//
// The credential is a secret: it never appears in a log line or an error
// text, at any level.
#pragma once

#include "base/wire/auth_block.h"

// Fills uid, gid (the real ids of the process), the product user name
// (getVQDUser_) and the kind of the caller-zeroed block; for the idgate kind
// also the credential (getIdgate), which the caller then releases.
// 0; -1 with vqerrno 29 (no product user name) or that of getIdgate.
// `serverHost` names the host whose daemon will receive the request.
int getAuth_(vqdAuth *auth, const char *serverHost);

// Runs "VQD_SERVERDIR/idgate -c <serverHost>" as the calling user, with the
// caller's environment (set VQD_IDGATE_CLIENT and VQD_IDGATE_SERVER first),
// and stores its whole output, byte for byte, as the credential: len bytes
// followed by a NUL that len does not count. 0; -1 with vqerrno 79 when the
// program cannot be run, fails, or prints nothing; -1 with vqerrno unchanged
// when the copy cannot be allocated.
int getIdgate(vqdAuthToken *cred, const char *serverHost);

// Set VQD_IDGATE_CLIENT, VQD_IDGATE_SERVER, VQD_IDGATE_STARTMODE,
// VQD_IDGATE_AUX_DATA and VQD_IDGATE_AUX_STATUS in the environment,
// overwriting; null sets the empty text. The result of putEnv (0 on success).
int putIdgateClientEnvVar(const char *value);
int putIdgateServerEnvVar(const char *value);
int putIdgateStartModeEnvVar(const char *value);
int putIdgateAuxDataEnvVar(const char *value);
int putIdgateAuxStatusEnvVar(const char *value);

// The raw value of VQD_AUTH, or null when unset. Points into the parameter
// table.
const char *getVQDAuthKind(void);
