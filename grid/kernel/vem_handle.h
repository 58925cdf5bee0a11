// The kernel client handle: one TCP connection (TLS when configured) to the
// first master of the configured list that answers, with everything the
// client keeps per connection, and its opening with master fail-over.
//
// Fail-over: a process-wide cache remembers, per master list and port, the
// host that last answered, and it is tried first. Then the list is walked in
// order, except that hosts with a failed-connection marker file
// ("/tmp/RUKCONN_<short host>_<port>_<uid>", shared by all processes of the
// user) are deferred behind the others. A failed connect creates the marker;
// a successful connect to a deferred host removes it.
#pragma once

#include <cstdint>
#include <ctime>
#include <pthread.h>

#include <openssl/ssl.h>

#include "grid/kernel/vem_conf.h"
#include "grid/transport/grid_hash.h"
#include "grid/transport/link_list.h"
#include "grid/transport/sec_context.h"

struct vem_registerreq;  // the client's registration

// Parameters of vem_open: the configuration file (null: the default search)
// and a number the client keeps without using it.
struct vem_openparams {
    char *confPath;
    int32_t reserved;
};

// What the recovery after a master fail-over keeps: backups of the client's
// allocations, containers and hosts (17 buckets each) and the logon copies.
struct vem_recoverdata {
    hashtab_t *allocBackup;
    hashtab_t *containerBackup;
    hashtab_t *hostBackup;
    char *userName;
    char *password;
};

struct vem_handle {
    int sock;                   // -1 when none
    struct sockaddr *peerAddr;  // 256-byte buffer: the connected master
    vem_libconf_t *conf;
    vem_openparams *openParams;
    vem_registerreq *registration;  // set by registration, which releases it
    link_t *messages;               // vem_message records not yet read
    pthread_mutex_t mutex;
    int mutexCreated;
    pthread_t thread;  // background thread of a registered client
    int threadStarted;
    int closing;
    sec_ctx *secCtx;  // null while not logged on
    vem_recoverdata *recover;
    int recovering;  // requests are refused meanwhile
    time_t lastTraffic;
    int awaitingReply;  // a request written, its header not yet read
    int transportSec;
    SSL_CTX *sslCtx;
    SSL *ssl;
    char *tsParams;
    int32_t credLifetime;
    int32_t clientFlags;  // 2: reclaims arrive in extended form
    pthread_key_t threadKey;
    int threadKeyCreated;
};

// Reads the configuration from the parameters' file and opens; keeps a copy
// of the parameters. Null with the configuration's or the open's error, or 2.
vem_handle *vem_open(const vem_openparams *params);

// Tries the configurations in order; the first handle that opens. Error 1
// for a bad count or array, or for an entry without master list or port
// (which ends the call); otherwise the last attempt's error.
vem_handle *vem_openbyname(int count, const vem_libconf_t *confs);

// Opens with fail-over; the configuration becomes the handle's (released on
// failure too). Null with error 2, 25 (no master answered), 26 or a TLS error.
vem_handle *vem_open2(vem_libconf_t *conf);

// Logs off, stops the background thread and releases the handle; null ignored.
void vem_close(vem_handle *h);
// Releases the handle and everything it owns; null ignored.
void vem_free_handle(vem_handle *h);

// Creates the handle's thread key once; 0, or -1 with error 117.
int vem_usetls(vem_handle *h);

// "/tmp/RUKCONN_<short host>_<port>_<uid>" into path (1024 bytes): the host
// up to its first dot, lower-cased, with characters other than letters,
// digits, '-' and '_' replaced by '_'. false when it does not fit.
bool getConnPath(int port, const char *host, char *path);
// A marker exists: a regular file owned by the real user id.
bool hostConnFailed(int port, const char *host);
// Success removes the host's marker; failure creates it (never through a
// symbolic link, mode 0600). Errors are ignored.
void setHostConnStatus(int port, const char *host, int success);

// Releases the master cache (vem_finalize); a later open creates it anew.
void vem_freeMasterCache(void);

// Forwarders of the naming cache's proxy look-ups.
int rukns_getProxy_wrapper(const char *host, int port, char **proxyHost, int *proxyPort, char **errText);
void rukns_getProxyLastError_wrapper(char **errText);
