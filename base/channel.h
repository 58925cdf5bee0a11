// The channel table: one slot per descriptor the process may hold, each
// wrapping a socket used for a daemon conversation. This module builds and
// destroys the table; the connection and I/O calls join it later.
#pragma once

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

// One message buffer of a channel queue, and the head (sentinel) of a queue.
struct chanBuf {
    chanBuf *next;
    chanBuf *prev;
    char *data;
    int pos;
    int len;
    int stashed;
};

// One slot of the table; the channel id is its index.
struct chanEntry {
    int socket;      // -1 marks a free slot
    int type;        // CHTYPE_*
    int state;       // CH_*
    int prestate;
    int chanerr;
    chanBuf *send;
    chanBuf *recv;
    int events;
    int familyFlag;
};

// How many slots have been handed out so far.
extern int chanIndex;

// Makes the table on the first call (after start-up, after chanCleanup_ or
// after a failed call): one slot per file the process may open, 256 when the
// system reports no limit, at most 65535, every socket -1. 0, or -1 when
// memory runs out. Other calls return 0 at once.
int chanInit_(void);

// Closes every open channel, frees the table and its descriptor array and
// resets the table's size and index, so that the next chanInit_ builds anew.
// Always 0.
int chanCleanup_(void);

// The number of slots of the table (0 when there is none).
int getChanMaxSize_(void);

// chanIndex.
int chanIndex_(void);
