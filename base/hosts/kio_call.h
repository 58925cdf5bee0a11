// The information-daemon call layer: every question the base library puts to
// the daemon kio goes through callKio_. It frames the request behind a
// RUKHeader, chooses the daemon and the transport (datagrams to the local,
// master, named or server hosts; a stream connection to the master), sends,
// waits, retries, falls back to the server hosts, follows the daemon's
// wrong-master redirection, decodes the reply and turns a refusing reply code
// into vqerrno.
//
// A datagram reply is taken only when it carries the request's reference
// number and comes from an address the request was sent to in this call;
// anything else is ignored and the call keeps waiting. Redirections within
// one call are bounded (the number of master candidates plus one); beyond
// that the call fails with vqerrno 12.
//
// The four channels and their peer addresses (base/hosts/kio_slots.h) stay open
// across calls. All state is process-wide and unlocked: one thread at a time.
#pragma once

#include <sys/socket.h>

#include "base/hosts/kio_msg_host.h"
#include "base/hosts/kio_slots.h"
#include "base/wire/msg_header.h"

struct vqdLiveConf;

// Options of callKio_.
#define KIO_CALL_NOREPLY 0x1   // datagram: return after sending
#define KIO_CALL_LOCAL 0x2     // the local host's daemon (without server hosts)
#define KIO_CALL_TCP 0x4       // the master's daemon by TCP, with retries
#define KIO_CALL_KEEPCONN 0x8  // keep the TCP connection after the call
#define KIO_CALL_PRIMARY 0x10  // a named host is called on PRIMARY, not UNBOUND

// Reply codes the layer acts on itself.
#define KIOE_NO_ERR 1
#define KIOE_WRONG_MASTER 2
#define KIOE_MASTER_UNKNOWN 8
#define KIOE_CONF_NOTREADY 26

// Buffer sizes: the encoded request, the reply, one received datagram.
#define KIO_SENDBUF_SIZE 131072
#define KIO_RECVBUF_SIZE 262144
#define KIO_DGRAM_MAX 8192

// The master as the daemon named it last (host name, address bytes, TCP port
// in network order).
extern masterInfo masterInfo_;
// 1 once the master's address has been learned.
extern int masterknown_;
// 0 at the start of every callKio_; 1 (with vqerrno 5) when the master's
// daemon refused a TCP connection and this host is no master candidate, so
// that vq_sysmsg prints "Master KIO is down; try later".
extern int masterKioDown;
// The version byte of the last reply header callKio_ decoded.
extern int vqd_kio_version;

// Sends request reqCode (body req coded by reqCodec; null for none) and
// decodes the reply into reply with replyCodec (the reply header is handed to
// the codec for version gates). With a host name the request goes to that
// host's daemon by datagram; KIO_CALL_TCP asks the master by TCP (the host
// name is then not used); otherwise the master's daemon, or while the master
// is unknown the local daemon and then the server hosts. On success the reply
// header is copied to replyHdr when given. 0, or -1 with vqerrno set.
int callKio_(int reqCode, void *req, vqdBodyCodec reqCodec, void *reply,
             vqdBodyCodec replyCodec, const char *host, int options, RUKHeader *replyHdr);

// callKio_ with KIO_CALL_TCP added.
int daemonCallKio_(int reqCode, void *req, vqdBodyCodec reqCodec, void *reply,
                   vqdBodyCodec replyCodec, const char *host, int options, RUKHeader *replyHdr);

// One TCP exchange with the named host's daemon for a request the caller has
// encoded (header included). *replyBody receives the reply body (the
// caller's, freed with free; null for an empty body) and *replyHdr its
// header. The body length, or -1 with vqerrno (46 bad host, 5 refused, or the
// channel layer's).
int cmdCallKIO_(const char *host, char *req, int reqLen, char **replyBody, RUKHeader *replyHdr);

// One-time set-up of the family, the port and the slot addresses. 0, or -1
// (vqerrno 26 for a zero port or no "kio" service).
int initKioSock_(void);

// A datagram channel of the layer's family, connected to addr when given.
// The channel id, or -1.
int createKioSock_(struct sockaddr *addr);

// The daemon's TCP port in network order, or 65535 (vqerrno 26 for a zero
// port or no "kio" service).
int getKioTcpPort_(void);

// Receives one datagram of at most KIO_DGRAM_MAX bytes on the channel with
// the receive time-out. chanRcvDgramExt_'s result.
int rcvKioDgram_(int chfd, char *buf, int unused);

// Sets vqerrno for a refusing reply code (47 -> 139, unknown codes -> code +
// 10000).
void err_return_(int replyCode);

// AF_INET6 when both families are usable and the dual-stack preference is
// "y", else the usable one (AF_INET first); -1 when neither is.
int getMyAddressFamily(void);

// The number of attempts of a call, from VQD_KIO_API_NTRIES (1 ... 65535;
// unset or invalid: 1). Worked out once.
int getRetryNum(void);

// The datagram optimisation switch (read by the master-name request).
int vq_callKioUdpOptimize(int on);
int vq_isCallKioUdpOptimize(void);
// Forces multicast while the master's channel is open.
void callKioUdpEnforceMulticast_(int on);
int isCallKioUdpEnforceMulticast_(void);

// Frees the server-host list derived from the master list. 0.
int cleanupMasterList(void);

// Stores the daemon-mode flag; nothing in the library reads it. Returns it.
int setKioMode(int mode);

// Releases the record's text, keys and values (the record stays the
// caller's); with a count but no keys or values only the text is freed and
// the invalid parameter is logged.
void freeupVqdLiveConf(vqdLiveConf *conf);

// Puts the layer back to its state at process start (closing its channels).
// For tests; the library never calls it.
void resetKioCall_(void);
