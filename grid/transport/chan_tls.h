// TLS for the grid clients' blocking connections: a client context made from
// the TLS parameter text, the client handshake within a time-out with the
// check of the server's certificate name, and whole-buffer reads and writes.
//
// Parameter text: "SSL[KEY=value,...]" (prefix in any case) with the keys
// CERTIFICATE, PRIVATE_KEY, SERVER_AUTH, CAFILE, CAPATH, FILETYPE and CIPHER;
// an absent key, or a null text, reads as empty. SERVER_AUTH: empty or "NONE"
// (no check), "HOST" (the certificate's common name must be one of the host
// names the caller connected to), or "{default CN} daemon{CN} ..." (the
// common name given for the expected daemon, else the default). The context
// uses the TLS library's default protocol versions and cipher list unless
// CIPHER names another.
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
int sslreadblock(SSL *conn, char *buf, int n);
int sslwriteblock(SSL *conn, const char *buf, int n);

void chan_SSL_free(SSL *conn);
void chan_SSL_CTX_free(SSL_CTX *ctx);

// The value of one key of a parameter text into value (1024 bytes): 0 (an
// absent key gives ""), -1 when the text is not a valid parameter text.
int chanSSLParam(const char *params, const char *key, char value[1024]);
