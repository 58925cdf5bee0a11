// Blocking I/O on bare sockets, as the grid kernel and service controller
// clients run their request and reply exchanges: write a whole request, wait
// for the reply within a time-out, read exactly a header and then its body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire/deadline_wait.h"

// Reads exactly n bytes, retrying interrupted reads; n, or -1 on failure or
// when the peer closed the connection (errno ECONNRESET) or after 3,000 reads
// (300,000 for 3,072,001 bytes or more) without completing. When the socket
// has a receive time-out (sockSetIoTimeout_), it bounds the whole block: once
// it ran out and what was queued then is read, the read fails with errno
// EAGAIN, however the bytes trickle in.
int readblock(int sock, char *buf, int n);

// Puts the socket in blocking mode and writes exactly n bytes, retrying
// interrupted writes; n, or -1 on failure or after 3,000 passes.
int writeblock(int sock, const char *buf, int n);

// Waits until the socket is readable (or hung up, or failed): the poll count,
// 0 when the time-out passed, -1 on failure. A wait interrupted by a signal
// goes on with the time that remains. A negative time-out waits without limit.
int socktimer(int sock, int timeoutMs);

// Writes exactly n bytes without changing the socket's mode, retrying
// interrupted and would-block writes (at most 3,000 passes); n, or -1.
int writenonblock(int sock, const char *buf, int n);

// Status flags: non-blocking only (_ioublock_), or the non-blocking flag
// cleared with the others kept (_ioblock_); fcntl's result.
int _ioublock_(int fd);
int _ioblock_(int fd);

// Bounds every later blocking read and write on the socket by timeoutMs
// (0 or less: no bound): a read or write that waits longer fails, so that
// readblock, writeblock and the TLS block calls return -1 instead of
// hanging on a peer that stops in mid-message. 0, or -1.
int sockSetIoTimeout_(int sock, int timeoutMs);

// The deadline on the monotonic clock, in milliseconds, that the socket's
// receive time-out (send time-out when forWrite) sets for a whole block
// begun now; 0 when the socket has no such time-out. The block reads and the
// TLS block calls end a block that is not done by then.
int64_t sockBlockDeadline_(int sock, bool forWrite);

// Waits until the socket is ready for the poll events (POLLIN, POLLOUT) or
// hung up or failed, under a deadline of sockBlockDeadline_ that one block's
// waits share (base/wire/deadline_wait.h: past it, what the socket held then
// is still read); true, or false with errno EAGAIN once the deadline passed,
// or with poll's errno. A wait interrupted by a signal goes on with the time
// that remains.
bool sockReadyBy_(int sock, short events, DeadlineWait *wait);
