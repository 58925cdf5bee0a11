// The server side of the channel table: listening stream channels, datagram
// server channels, accepted connections registered as channels, and the
// suspension of a channel so the readiness calls leave it alone.
//
// vqerrno: 7 socket, bind, listen, accept or mode switch failed; 23 no
// memory for the queues; 81 no free channel; 83 accept on a channel that is
// not a listener. A failed call leaves no channel behind.
#pragma once

#include <sys/socket.h>

// A server channel on the IPv4 wildcard address and port (host order); with
// backlog >= 1 a stream socket listens. The id, or -1 (no slot, socket
// failed), -2 (bind failed), -3 (listen failed).
int chanServSocket_(int type, int port, int backlog, int options);
// The same over the passive address of IPv6 (when enabled) or IPv4; an IPv6
// datagram channel gets familyFlag bit 0. The id, -1, or -3.
int chanServSocketExt_(int type, int port, int backlog, int options);
// Wraps a server socket made elsewhere. The id, or -1.
int chanAddServSocket_(int sock, int type, int familyFlag);

// Accept a connection on a listening channel into a non-blocking queued
// channel; the peer's address goes to from (16 bytes for the IPv4 calls, 256
// for the Ext calls). The "2" calls move the connection to a free descriptor
// number 32 or more above the accepted one and reserve it until the
// channel's close. The new id, or -1.
int chanAccept_(int chfd, struct sockaddr_in *from);
int chanAccept2_(int chfd, struct sockaddr_in *from);
int chanAcceptExt_(int chfd, struct sockaddr *from);
int chanAccept2Ext_(int chfd, struct sockaddr *from);

// Registers a connected descriptor as a stream channel (queued unless
// CHOPT_NOQUEUES; non-blocking with CHOPT_NONBLOCK). The id, or -1: the
// descriptor stays the caller's when no slot is free or the mode switch
// fails, and is closed when the queues cannot be made.
int chanOpenSock_(int fd, int options);

// Suspend a channel (its state kept) and give it back its state.
void chanInactivate_(int chfd);
void chanActivate_(int chfd);
