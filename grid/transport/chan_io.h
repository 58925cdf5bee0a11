// Grid messages over the channels of the channel table: per-channel queues
// of framed messages (a 28-byte header and its body), the receive and send
// steps of a channel, and the poll loop that serves the caller's own
// descriptors and every active channel at once. All of it runs on the poll
// thread; nothing is locked.
#pragma once

#include <poll.h>

#include "grid/transport/chan_table.h"

// Largest body a channel accepts from a peer (bytes after the header); a
// header announcing more, or a negative length, fails the channel. Set
// before polling when a service exchanges larger messages.
extern int chanMaxBody_;

// Queues the caller's heap block of length bytes (the node owns it from now
// on): on `chunk` in chunk mode (flag bit 1), else on `send`. 0.
int _chanEnque_(chan_entry *chan, char *data, int length);
// Queues a header-only message with the operation code and status; 0, or
// -1 for a null channel or an encoding failure.
int chanEnqueHeader(chan_entry *chan, int opcode, int status);
// Joins the chunk queue, oldest first, behind one header with the operation
// code into a single message on `send` and leaves chunk mode; 0, or -1 when
// the block cannot be allocated (nothing changed).
int chanMerge(chan_entry *chan, int opcode);
// The buffer of `recv`, left queued; 0, or -1 when `recv` is empty.
int _chanPeek_(chan_entry *chan, chan_buf **buf);
// The buffer of `recv`, taken off the queue, or null; free it with _chanFreeBuf_.
chan_buf *_chanDequeue_(chan_entry *chan);
void _chanFreeBuf_(chan_buf *buf);

// Decodes the fixed header at the front of data, which holds at least
// VEM_HEADER_LEN bytes.
bool chanDecodeHeader(const char *data, vemHeader *hdr);
// One receive into the unread room of b (pos up to len); false when nothing
// came: a peer that closed or a failing socket sets ready to CHAN_ERROR, an
// interrupted or would-block receive leaves it as it is.
bool chanRecvSome(chan_entry *chan, chan_buf *b);
// The block framed as a message with the operation code: a new heap block
// (free with free) of *len bytes, or null after logging "<me>: out of
// memory" (a negative block length counts as that; *noMemory set) or
// "<me>: failed encode message" (*noMemory clear).
char *chanFrameLendata(vem_lendata *block, int opcode, const char *me, int *len, bool *noMemory);

// The receive step (ReadToken while the channel authenticates; a complete
// message of a channel with a security context is restored by dataUnwrap,
// and nothing is handed over once its peer was declined or its protection
// failed): 0, or -1 after a header that cannot be decoded,
// an operation code checkOpcode refuses or a length above chanMaxBody_
// (ready is then CHAN_ERROR). A complete message the caller has not taken
// yet stays as it is: the step reads nothing and reports it ready again.
int _doread_(chan_entry *chan);
// The send step: pending tokens first (WriteToken); else up to writeBatch + 1
// whole messages, oldest first, each protected by dataWrap on a channel with
// a security context; after the channel's authentication or protection
// failed only header-only control replies (-2, -3, -5) go out, other
// messages are dropped. 0, or -1 after a write failure.
int _dowrite_(chan_entry *chan);

// Polls the caller's entries (copied to the front of chanTable_.socks, where
// their returned events are read afterwards) and every active channel, runs
// the channels' steps and stores the `active` list through *active. The
// number of events, 0 on time-out, -1 on failure (errno from poll) or when
// the entries do not fit the poll array (EINVAL).
int _chanPoll_(struct pollfd *entries, int count, list_t **active, int timeoutMs);

// chanWriteBlock: sslwriteblock on a TLS channel, else writeblock.
int chanWriteBlock(chan_entry *chan, const char *buf, int n);
