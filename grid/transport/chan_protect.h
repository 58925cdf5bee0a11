// Protection of the messages of an authenticated channel: once the token
// exchange (grid/transport/chan_auth.h) has given a channel its security
// context, the send step passes every ordinary message through dataWrap and
// the receive step every complete message through dataUnwrap, until the
// channel fails authentication (flag 16) or protection (flag 32). A
// protected message is a grid message with operation code -4 whose body is
// the plug-in's protected form of the whole original message. A plug-in that
// hands its input back unchanged applies no protection. Messages are never
// written to the log, only the function and the peer.
#pragma once

#include "grid/transport/chan_table.h"

// Protects the buffer in place; 0 (write it) or -1 (drop it).
int dataWrap(chan_entry *chan, chan_buf *buf);
// Restores the first message of recv in place; 0, or -1 (the receive step
// drops it).
int dataUnwrap(chan_entry *chan);
