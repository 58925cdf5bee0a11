// The channel table: one slot per descriptor the process may hold, each
// wrapping a socket used for a daemon conversation. The channel id is the
// slot's index. This module owns the table, its slots and states, and the
// client side of channels: client sockets (with privileged source ports),
// connects with a time-out, non-blocking opens, datagram sends and receives,
// and closing. Queues, readiness and request/reply are in base/wire/chan_io.h.
//
// Errors: the open, close and queue calls set `cherrno`; every other failure
// sets `vqerrno` (2 send/receive, 5 refused connected datagram receive,
// 7 socket or bind, 12 time-out, 23 memory, 70 connect, 71 select,
// 81 out of channels, 82 bad channel, 83 bad id, kind, state or family).
//
// The table is process-wide and unlocked: one thread at a time.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// Socket kinds of a channel slot.
#define CHTYPE_DGRAM 0
#define CHTYPE_STREAM 1
#define CHTYPE_LISTENER 3

// Channel states.
#define CH_FREE 0
#define CH_UNCONNECTED 1
#define CH_CONNECTING 2
#define CH_CONNECTED 3
#define CH_LISTENING 4
#define CH_INACTIVE 5

// Readiness bits left in `events` by chanPoll_ and chanPoll2_.
#define CHEV_READ 1
#define CHEV_WRITE 4
#define CHEV_EXCEPT 8

// Option bit of the client sockets and the opens: bind a privileged source
// port.
#define CHOPT_PRIVPORT 1
// Server side: no queues (chanOpenSock_), non-blocking descriptor
// (chanOpenSock_), SO_REUSEADDR before binding (server sockets).
#define CHOPT_NOQUEUES 4
#define CHOPT_NONBLOCK 0x10
#define CHOPT_REUSEADDR 0x40

// Why the queued-mode engine gave up on a channel (`chanerr`).
#define CHERR_WRITE 2
#define CHERR_HEADER 7
#define CHERR_READ 11
#define CHERR_NOMEM 23

// One message buffer of a channel queue, and the head (sentinel) of a queue.
// A queue is circular through its sentinel; an empty queue's sentinel points
// at itself both ways.
struct chanBuf {
    chanBuf *next;
    chanBuf *prev;
    char *data;   // the message bytes, owned by the node
    int pos;      // bytes already written (send) or read (receive)
    int len;      // total bytes of the message
    int stashed;  // non-zero: chanFreeBuf_ leaves the buffer alone
};

// One slot of the table; the channel id is its index.
struct chanEntry {
    int socket;      // -1 marks a free slot
    int type;        // CHTYPE_*
    int state;       // CH_*
    int prestate;    // state kept while CH_INACTIVE
    int chanerr;     // CHERR_* once the engine failed; 0 when handed out
    chanBuf *send;   // send-queue sentinel; null outside queued mode
    chanBuf *recv;   // receive-queue sentinel; null outside queued mode
    int events;      // CHEV_* left by the poll calls
    int familyFlag;  // bit 0: IPv6 datagram server socket (IPv4 peers mapped)
};

// How many slots have been handed out so far; every walk stops here.
extern int chanIndex;
// The channel error number of the open, close and queue calls:
// 2 no socket or connect in progress, 3 socket/non-blocking switch/connect
// failed, 4 no peer address, 5 no free channel, 6 memory while joining
// buffers, 8 id outside the table, 9 no usable socket, 10 nothing received.
extern int cherrno;

// ---- The table ----

// Makes the table on the first call (after start-up, after chanCleanup_ or
// after a failed call): one slot per file the process may open, 256 when the
// system reports no limit, at most 65535, every socket -1. 0, or -1 when
// memory runs out. Other calls return 0 at once.
int chanInit_(void);

// Grows the table (and its descriptor reservations) when the open-file limit
// has risen; new slots are free. 0, or -1 when memory runs out (the table is
// then unchanged).
int chanRealloc_(void);

// Closes every open channel, frees the table, its descriptor array and the
// poll work arrays, and resets the table's size and index, so that the next
// chanInit_ builds anew. Always 0.
int chanCleanup_(void);

// The lowest free slot (reset: socket -1, CH_FREE, no queues, chanerr and
// events 0), or -1 when the table is full (chanIndex is then chanMaxSize).
// The slot counts as free until the caller stores a socket in it.
int findAFreeChannel(void);

// A new queue node pointing at itself, no data, counters 0; null when memory
// runs out. The caller frees it (with its data).
chanBuf *newBuf(void);

// ---- Client sockets and connects ----

// A client socket (IPv4 only, protocol 0) bound to the wildcard address, on
// a descending privileged port with CHOPT_PRIVPORT (dropped when
// nonPrivilegedPorts() answers true), never on descriptors 0 to 2,
// close-on-exec. The channel id (CH_UNCONNECTED), or -1 with vqerrno 83
// (family), 81 (no slot) or 7 (socket or bind).
int chanClientSocket_(int family, int type, int options);
// The same for AF_INET or AF_INET6 and the given protocol; the privileged
// port is dropped under non-privileged ports unless the administration
// override holds, and forced when enforcePPort() answers true.
int chanClientSocketExt_(int family, int type, int protocol, int options);

// Connects a CH_UNCONNECTED channel to peer. A stream channel waits at most
// timeoutMs / 1000 whole seconds (0, or less than a second: the system's own
// limit; a negative time-out also means no limit of ours). A datagram channel
// connects without waiting. 0 (CH_CONNECTED), or -1 with vqerrno 83, 12
// (timed out) or 70.
int chanConnect_(int chfd, struct sockaddr_in *peer, int timeoutMs);
int chanConnectExt_(int chfd, struct sockaddr *peer, int timeoutMs, int unused);

// Opens a non-blocking stream connection on a new channel: the id, connected
// at once (queued mode) or with the connect in progress (CH_CONNECTING); -1
// with cherrno 4 (no address), 5 (no slot) or 3, or vqerrno 23 (queues).
// chanOpen_ takes the IPv4 address and the port in network order;
// chanOpenExt_ copies the peer address and stores the port (network order)
// into the copy.
int chanOpen_(uint32_t addr, uint16_t port, int options);
int chanOpenExt_(struct sockaddr *peer, uint16_t port, int options);

// Starts a non-blocking connect on a CH_UNCONNECTED channel made by
// chanClientSocketExt_. The channel id when connected at once (queued mode),
// 0 while the connect is in progress (CH_CONNECTING), -1 on failure
// (vqerrno 83 for a bad channel, cherrno 4 without peer, cherrno 3; the
// channel is then closed). Since 0 is also a channel id, callers that need to
// tell the two apart read the channel's state.
int chanOpen2Ext_(int chfd, struct sockaddr *peer, int unused);

// ---- Datagrams ----

// Sends one datagram on a CHTYPE_DGRAM channel: to its connected peer when
// CH_CONNECTED, else to peer. An IPv4 peer of an IPv6 datagram server channel
// (familyFlag bit 0) is sent to its IPv4-mapped form (Ext only). 0, or -1
// with vqerrno 83 (not a datagram channel) or 2.
int chanSendDgram_(int chfd, char *buf, int len, struct sockaddr_in *peer);
int chanSendDgramExt_(int chfd, char *buf, int len, struct sockaddr *peer);

// Receives one datagram of at most bufLen bytes into buf and leaves its
// sender's address in `from` (16 bytes for chanRcvDgram_, room for 256 for
// the Ext form; null: not wanted), also on a connected channel. A negative
// time-out receives at once (blocking); 0 waits for readiness without limit;
// a positive one at most that many milliseconds. 0, or -1 with vqerrno 83,
// 71 (wait failed), 12 (timed out), 5 (refused on a connected channel) or 2.
// The datagram's length is not reported: the caller frames by its header.
int chanRcvDgram_(int chfd, char *buf, int bufLen, struct sockaddr_in *from, int timeoutMs);
int chanRcvDgramExt_(int chfd, char *buf, int bufLen, struct sockaddr *from, int timeoutMs);

// ---- Closing ----

// Closes the socket, frees both queues and frees the slot. 0, or -1 with
// vqerrno 83 (id outside the table) or cherrno 9 (no socket).
int chanClose_(int chfd);
// chanClose_ on *chfd, which becomes -1 on success; -1 for null, 0 (nothing
// done) for an id of -1.
int chanClose2_(int *chfd);
// Closes every channel that is not CH_FREE and marks the information
// daemon's channel slots closed. 0.
int chanCloseAll_(void);
// Closes every channel that is not CH_FREE except `keep`; the information
// daemon's slots are not touched. Returns chanIndex.
int chanCloseAllBut_(int keep);

// ---- Looking at channels ----

// The channel's socket, or -1 with vqerrno 82 for an id outside the table.
int chanSock_(int chfd);
// Hands out the table itself; 0, or -1 when there is none.
int chanData_(chanEntry **table);
// chanIndex.
int chanIndex_(void);
// The number of slots of the table (0 when there is none).
int getChanMaxSize_(void);
// The descriptor reservations of the relocating accepts (one entry per slot,
// -1 when free), or null without a table; and the mark that makes chanClose_
// free a closed socket's reservation. For the server side of the table.
int *chanAcceptFds_(void);
void chanSetAcceptDup_(void);
// 0 when the channel is free, inactive or its socket still answers as a
// socket; -1 with vqerrno 83 (id) or cherrno 9.
int checkChan_(int chfd);
// Logs the channel and the totals of its queues at `level`; nothing for -1.
void printChanData(const char *prefix, int level, int chfd);

// ---- Test seams ----

// Replaces the open-file limit query of chanInit_ and chanRealloc_ (null
// restores sysconf(_SC_OPEN_MAX)).
void chanSetOpenMaxSource_(long (*fn)(void));
