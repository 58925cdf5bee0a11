// The grid channel table: a fixed pool of channel records, one per socket
// the process may hold, each a listening socket or a connection, kept on the
// lists `inactive` (free) and `active` (in use). Each channel owns its queues
// of framed grid messages; the poll loop serves every active channel at once
// and moves closed (CHAN_DORMANT) records back to `inactive`. All channel
// operations run on one thread; the table has no lock. Records are made once
// by _chanInit_ and never freed.
#pragma once

#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/time.h>

#include "grid/kernel/vem_header.h"
#include "grid/transport/chan_socket.h"
#include "grid/transport/grid_list.h"
#include "grid/transport/port_set.h"
#include "grid/transport/sec_plugin.h"

#define CHAN_MAX_AUTH 10
// Room for an IPv4 or IPv6 peer address.
#define CHAN_PEER_LEN 256

// Channel states.
#define CHAN_DORMANT 0
#define CHAN_CONNECTED 1
#define CHAN_CONNECTING 2
#define CHAN_AUTH_CLIENT 3
#define CHAN_AUTH_SERVER 4

// Poll outcomes in `ready`.
#define CHAN_READY 1
#define CHAN_ERROR 8

// Channel flag bits.
#define CHAN_FLAG_CHUNK 1
#define CHAN_FLAG_AUTH_CLIENT 2
#define CHAN_FLAG_AUTH_SERVER 4
#define CHAN_FLAG_UNAUTH_DATA 8
#define CHAN_FLAG_AUTH_FAILED 16
#define CHAN_FLAG_INTEGRITY 32

// One security plug-in entry of the channel parameters.
struct chan_auth_ent {
    int kind;              // 1 server side, else client side
    char *pluginName;      // plug-in file to load
    char *registeredName;  // file name the plug-in is registered under; null when none
    char *principal;       // answered for callback id 1
    char *principal2;      // answered for callback id 2
    char *pluginParam;     // optional parameter text
};

// Channel parameters, copied by _chanInit_.
struct chan_prm {
    int debug;         // trace messages at information level
    int sockBufSize;   // send-buffer size of listening sockets when positive
    int sockBufSize2;  // applied after sockBufSize, with the same option
    int keepAlive;     // SO_KEEPALIVE on accepted and opened connections
    int maxSock;       // set by _chanInit_: open-file limit less 12
    int (*checkOpcode)(vemHeader *hdr);
    int writeBatch;  // whole messages written per send step, less one
    int portLow;     // client port range, in force when both are non-zero;
                     // _chanInit_ cuts it to 1-65535
    int portHigh;
    chan_auth_ent authEnt[CHAN_MAX_AUTH];
    int nAuth;
};

// One buffer of a channel queue; owns its data block.
struct chan_buf {
    chan_buf *forw;
    chan_buf *back;
    char *data;
    int pos;  // bytes already sent or received
    int len;  // bytes of the whole message
};

struct chan_entry;
typedef void (*chanConnectCb)(chan_entry *chan, int ok);

struct chan_entry {
    chan_entry *forw;
    chan_entry *back;
    int sock;  // -1 after a close
    int state;
    int isConn;  // 1 connection, 0 listening socket
    list_t *send;
    list_t *recv;
    list_t *chunk;
    char peer[CHAN_PEER_LEN];  // the peer's socket address, zero-filled when none
    int port;                  // local port taken from the client range, -1 when none
    char who[CHAN_WHO_LEN];
    int ready;
    int secType;  // 0 plain, 1 TLS
    int sslState;
    void *ssl;  // TLS connection, or TLS context of a TLS listener
    char *sslParam;
    struct timeval deadline;  // of an asynchronous connect; tv_sec 0: none
    chanConnectCb connectCb;
    int flags;
    // Authentication.
    int authStarted;
    list_t *auth_recv;
    list_t *auth_send;
    const char *authPlugin;  // not owned
    sec_ctx *secCtx;
    char *remoteUser;
    sec_callback callbacks[3];
};

// State of the channel layer (one per process), shared with the poll loop.
struct chanTableState {
    chan_prm prm;  // all zero until _chanInit_
    list_t *inactive;
    list_t *active;
    struct pollfd *socks;  // the poll array
    int nsocks;            // its room
    chan_entry **map;      // descriptor -> channel
    int mapSize;
    set_t *portSet;  // client ports in use, member n = portLow + n
};
extern chanTableState chanTable_;

// 1 when the client port range is in force.
int chanPortRangeOn_(void);

// Builds the table; 0. Called once per process before any other channel
// operation.
int _chanInit_(chan_prm *prm);
// A listening channel on the first port of first..last (last 0: first only)
// that binds; the socket, or -1 (bind), -2 (socket options), -3 (listen, or
// no free record). The channel goes through *out when out is set.
int _chanServerSocket2(int first, int last, chan_entry **out);
int _chanServerSocket_(int first, int last);
// The next pending connection as a channel, or null (errno ENFILE when no
// record was free: the connection is dropped).
chan_entry *_chanAccept_(chan_entry *listener);
// 1 when another connection is pending on the listener now.
int hasMoreAccept4Chan(chan_entry *listener);
chan_entry *_chanOpen_(const struct sockaddr *peer, int timeoutMs);
chan_entry *_chanOpenAsync_(const struct sockaddr *peer, int timeoutMs, chanConnectCb cb);
void connectNotify(chan_entry *chan, int ok);
// Releases what the channel holds and marks it CHAN_DORMANT; harmless twice.
void _chanClose_(chan_entry *chan);
int chanSecurityType(const chan_entry *chan);
int chanNoDelay(chan_entry *chan);
