// The information-daemon channel slots: the four channels of the channel
// table that the information-daemon call layer keeps open across calls, each
// with the address of the daemon it talks to. The call layer opens, re-aims
// and closes the slots; the channel layer marks them all closed when it has
// closed every channel; the descriptor test of the socket pool reads them.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// Slot indices.
enum kioSlot {
    PRIMARY = 0,  // datagram: the local host's daemon (loopback, datagram port)
    MASTER = 1,   // datagram: the master host's daemon
    UNBOUND = 2,  // datagram: the host addressed last by a named call or multicast
    TCP = 3       // stream: the master's TCP port (wildcard, port 0 until learned)
};

#define KIO_NSLOTS 4

// A 256-byte socket-address buffer, usable as either family.
union kioSockAddr {
    struct sockaddr sa;
    struct sockaddr_in in4;
    struct sockaddr_in6 in6;
    struct sockaddr_storage ss;
    char raw[256];
};

// Channel id of each slot; -1 when not open (the initial value).
extern int32_t kiochans_[KIO_NSLOTS];
// Peer address of each slot, same index.
extern kioSockAddr sockIds_[KIO_NSLOTS];

// Marks all four slots not open (-1) without closing anything; the peer
// addresses stay as they are.
void resetKioChans_(void);
