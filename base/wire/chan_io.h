// Channel I/O: message buffers and the two queues of a channel, the
// queued-mode engine (reads whole framed messages into the receive queue and
// writes the send queue out as the socket accepts it), the readiness calls
// over the whole channel table and the caller's own descriptors (one with
// select()'s descriptor sets, one with poll()'s array; both wait with
// poll()), and the blocking calls: fixed-length reads and
// writes, flushing a send queue, and chanRpc_, the request/reply exchange.
//
// A message is a header of H bytes (16, or 24 in strict-checking mode)
// followed by the header's `length` body bytes. A body above 0x20000000
// bytes is a protocol error: chanRpc_ fails with vqerrno 84, the engine
// reports an exception with chanerr 7, both before allocating anything.
//
// The engine never closes a channel: a failure puts the channel into the
// exception report with `chanerr` set (2 write, 7 bad header, 11 end of file
// or read failure, 23 memory) and leaves the closing to the caller.
//
// Process-wide and unlocked, like the table: one thread at a time.
#pragma once

#include <poll.h>
#include <sys/time.h>

#include "base/wire/channel.h"
#include "base/wire/msg_header.h"

// ---- Descriptor sets ----

// A 65536-bit set laid out as the system's descriptor set (bit n of word
// n / bits-per-word), larger than the system's own 1024 bits. Bits are set
// by hand through the helpers below; numbers outside 0..65535 are ignored
// (and never reported set).
#define VQ_FDSET_BITS 65536
struct vqFdSet {
    unsigned long bits[VQ_FDSET_BITS / (8 * sizeof(unsigned long))];
};
void vqFdZero(vqFdSet *set);
void vqFdSetBit(int n, vqFdSet *set);
void vqFdClrBit(int n, vqFdSet *set);
int vqFdIsSet(int n, const vqFdSet *set);

// What chanSelect_ and chanSelect2_ take, once as input (bit n: descriptor
// n) and once as output (bit n: channel id n).
struct chanFdSets {
    vqFdSet readSet;
    vqFdSet writeSet;
    vqFdSet exceptSet;
};

// Mode bits of chanSetMode_.
#define CHMODE_BLOCKING 1
#define CHMODE_QUEUED 2

// ---- Buffers and queues ----

// A new node with dataSize zeroed bytes and len 0 (the caller fills the
// bytes and sets len). 0, or -1 with *buf null when memory runs out.
int chanAllocBuf_(chanBuf **buf, int dataSize);
// Frees the bytes and the node; nothing for null or a stashed buffer. 0.
int chanFreeBuf_(chanBuf *buf);
// Clears the stash mark and frees; -1 for null, else 0.
int chanFreeStashedBuf_(chanBuf *buf);
// Links node at the tail of the queue (in front of the sentinel).
void enqueueTail_(chanBuf *node, chanBuf *queue);
// Unlinks node from its neighbours; the node's own links stay as they were.
void dequeue_(chanBuf *node);

// 0 when the channel may use its queues; -1 with cherrno 8 (id outside the
// table) or 2 (no socket, connect in progress, or not in queued mode).
int chanQueueOk_(int chfd);
// Appends buf to the send queue; the buffer then belongs to the channel.
// 0, or -1 (chanQueueOk_'s cherrno; the buffer stays the caller's).
int chanEnqueue_(int chfd, chanBuf *buf);
// As chanEnqueue_, but joins buf's bytes to the last queued buffer when the
// queue is not empty (buf is then freed). -1 with cherrno 6 when memory runs
// out; buf stays the caller's.
int chanEnqueue2_(int chfd, chanBuf *buf);
// Hands out and unlinks the head of the receive queue, complete or not (call
// it after a readiness call reported the channel readable); the buffer is
// then the caller's (chanFreeBuf_). 0, or -1 with cherrno 10 when empty (or
// chanQueueOk_'s cherrno).
int chanDequeue_(int chfd, chanBuf **buf);

// CHMODE_QUEUED: non-blocking socket and both queues; CHMODE_BLOCKING: a
// blocking socket (the queues stay). 0, or -1 with vqerrno 82 (bad or free
// channel), 7 (mode switch) or 23.
int chanSetMode_(int chfd, int mode);

// ---- Readiness ----

// Watches the caller's descriptors in in->readSet plus the eligible channels
// (listening and datagram server sockets, queued channels, connects in
// progress; never inactive ones), drives the engine and reports per channel
// id in `out`. chanSelect_ watches as select() would over 65536
// descriptors, chanSelect2_ over the highest watched channel socket plus
// one (so the caller's own descriptors above it are not watched). timeout
// null: no limit. Returns select()'s count less the queued channels that
// are not ready; 0 on time-out (out untouched); negative with errno on
// failure. The input sets
// keep the caller's descriptors; a non-queued channel's bit is copied to
// out->readSet / out->writeSet as its socket stands in the input sets.
int chanSelect_(chanFdSets *in, chanFdSets *out, struct timeval *timeout);
int chanSelect2_(chanFdSets *in, chanFdSets *out, struct timeval *timeout);

// The same over poll(): the caller's pollfds (descriptor >= 0) get their
// revents back; every channel's `events` is rewritten (CHEV_*), *table is the
// table. The time-out counts in whole seconds (microseconds ignored; null:
// no limit). Nothing to watch: 0 at once. -1 with vqerrno 98 when the work
// arrays cannot be made, vqerrno 83 when the caller's descriptors and the
// channels do not fit in the table's size. chanPoll2_ also hands out the
// ready channels in readyList (room for getChanMaxSize_() ids) and their
// number in *nready.
int chanPoll_(struct pollfd *fds, int nfds, chanEntry **table, struct timeval *timeout);
int chanPoll2_(struct pollfd *fds, int nfds, chanEntry **table, struct timeval *timeout, int *nready,
               int *readyList);

// Releases the poll work arrays (chanCleanup_ calls it).
void chanFreePollWork_(void);

// No event-notification facility is used: the switch stays off and there is
// never a descriptor to close.
void setUseEPoll(int on);
void closeEPollSocket(void);

// ---- Blocking transfers ----

// Exactly len bytes from / to the channel's socket (b_read_fix, b_write_fix):
// len, or -1 (vqerrno 82 for an id outside the table; writes set 7).
int chanRead_(int chfd, char *buf, int len);
int chanWrite_(int chfd, char *buf, int len);
// Makes the socket non-blocking (for good) and reads exactly len bytes, each
// piece waited for at most timeoutSec seconds. len, or -1 (vqerrno 69 when
// the switch fails, 12, 71).
int chanReadNonBlock_(int chfd, char *buf, int len, int timeoutSec);
// Writes the send queue out, head first, freeing each buffer written. 0, or
// -1 leaving the unfinished buffer at the head.
int chanFlush_(int chfd);

// Sends request (when given) and, when its `next` names another buffer (not
// the request itself), that extra block behind a 4-byte big-endian length;
// then, when reply is given, waits for the reply, decodes its header into
// *replyHdr and reads the body into reply->data (allocated, the caller's;
// null for an empty body) with reply->len its length. With timeoutMs > 0 the
// sending must end within that many milliseconds, and so must the whole reply,
// counted from the start of the wait: a peer that stalls part-way fails with
// vqerrno 12, as one that never answers. timeoutMs <= 0: no limit. 0, or -1
// with vqerrno 7 (write failed; never SIGPIPE), 71 / 12 (wait), readDecodeHdr_'s
// numbers, 84 (body above 0x20000000), 23 or 2. The channel stays open on
// failure.
int chanRpc_(int chfd, chanBuf *request, chanBuf *reply, RUKHeader *replyHdr, int timeoutMs);
