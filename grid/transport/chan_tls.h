// TLS for the grid clients' blocking connections: a client context made from
// the TLS parameter text, the client handshake within a time-out with the
// check of the server's certificate name, and whole-buffer reads and writes.
//
// Parameter text: "SSL[KEY=value,...]" (prefix in any case) with the keys
// CERTIFICATE, PRIVATE_KEY, SERVER_AUTH, CAFILE, CAPATH, FILETYPE and CIPHER;
// an absent key, or a null text, reads as empty. SERVER_AUTH: empty or "NONE"
// (no check), "HOST" (the certificate's common name must be one of the host
// names the caller connected to), or "{default CN} daemon{CN} ..." (the
// common name given for the expected daemon, else the default). Nothing
// below TLS 1.2 is negotiated. Without CIPHER the context offers the
// anonymous suite peers of old speak when the TLS library still has it, else
// the library's default list (the server then needs a certificate).
#pragma once

#include <openssl/ssl.h>

// A client (server 0) or server context; null with grid error 2, 85 (bad
// parameters or files) or 86.
SSL_CTX *chanSSLinit(const char *params, int server);

// Client handshake on the connected socket within timeoutMs (0 or less: no
// limit), then the peer check. 0 with the connection stored in *conn; -1 with
// grid error 2, 26, 27, 84 (certificate refused) or 86. The socket stays open.
int chanSSLConnect(SSL_CTX *ctx, SSL **conn, const char *params, const char *peerName, const char *hostNames,
                   int sock, int timeoutMs);

// 0 when the peer passes SERVER_AUTH for peerName and hostNames, else -1.
int sslServerAuth(SSL *conn, const char *params, const char *peerName, const char *hostNames);

// Blocking socket and blocking TLS modes for the connection; its socket.
int sslchanblock(SSL *conn);

// Whole-buffer blocking I/O; n, or -1 on any TLS error (a clean close included).
// When the socket has a receive time-out (a send time-out for the write;
// sockSetIoTimeout_), it bounds the whole block: once it ran out the call
// fails with errno EAGAIN, however the peer trickles its records.
int sslreadblock(SSL *conn, char *buf, int n);
int sslwriteblock(SSL *conn, const char *buf, int n);

// Non-blocking socket and TLS modes for the connection; its socket.
int sslchanunblock(SSL *conn);

struct chan_entry;

// A TLS listening channel on the one port: the socket, -1 with the grid
// error when the context cannot be made, or _chanServerSocket2's code.
// Connections accepted on it shake hands as the poll loop drives them.
int chanSSLServerSocket(int port, const char *params);
// One server handshake step: 0 (finished, or waiting as sslState records),
// or -1.
int chanSSLAccept(chan_entry *chan);
// The TLS receive step: 0 (progress, or a complete message: ready is
// CHAN_READY), -1 while waiting (sslState bit 2 or 8) or on failure
// (ready CHAN_ERROR; also for a length below 0 or above chanMaxBody_).
int sslchanasyncread(chan_entry *chan);
// The TLS send step: the oldest message, or (all set) every queued one; 0,
// or -1 on failure.
int sslchanasyncwrite(chan_entry *chan, int all);

// The TLS library's locks: one mutex per lock it asks for.
void ssl_thread_setup(void);
void pthreads_locking_callback(int mode, int n, const char *file, int line);
void thread_cleanup(void);

void chan_SSL_free(SSL *conn);
void chan_SSL_CTX_free(SSL_CTX *ctx);

// The value of one key of a parameter text into value (1024 bytes): 0 (an
// absent key gives ""), -1 when the text is not a valid parameter text.
int chanSSLParam(const char *params, const char *key, char value[1024]);
