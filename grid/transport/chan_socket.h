// The grid socket layer: plain functions on socket descriptors that the grid
// kernel and service controller clients use for their blocking connections,
// and on which the channel table (grid/transport/chan_table.h) builds. A
// client socket can be bound from the configured client port range (in force
// once _chanInit_ has set both ends); connects run within a time-out in
// milliseconds. Diagnostics go to the grid log; connect failures only at
// debug level, so a caller that wants a message prints its own.
#pragma once

#include <sys/socket.h>

// Room of chan_entry's who text.
#define CHAN_WHO_LEN 64

// A blocking, unconnected TCP socket of family AF_INET or AF_INET6, bound to
// port (0: a free port of the range when one is in force, else any). -1 on a
// bad family, socket or bind failure; -2 when SO_REUSEADDR cannot be set.
int _chanClientSocket_(int family, int port);
// Connects within timeoutMs (0: a plain blocking connect); the socket, left
// blocking, or -1 (the caller closes the socket).
int _chanConnect_(int sock, const struct sockaddr *peer, int timeoutMs);
// Starts a non-blocking connect; the socket (still non-blocking) or -1. A
// connect in progress counts as success.
int _chanConnectAsync_(int sock, const struct sockaddr *peer);
// TCP_NODELAY on; 0, or -1 (logged).
int sockNoDelay(int sock);
// The socket's local port in host order, -1 when it cannot be read.
int sockfd_getport(int sock);
// SO_KEEPALIVE on when the channel parameters ask for keep-alive.
void sockfd_setkeepalive(int sock);
// "port@address" of a peer into who (CHAN_WHO_LEN bytes), "<unknown>" for an
// address that cannot be formatted.
void chanwho(const struct sockaddr *sa, char *who);
// Moves the descriptor to the lowest free number from 12 up to maxSock - 1,
// closing the old one; -1 with ENFILE (descriptor closed) when none is free.
int dup2_(int fd);
