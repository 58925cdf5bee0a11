// Readiness waits bound by one deadline on the monotonic clock: the rule
// every transfer that must end by a fixed time follows (the reads and
// writes of a whole reply or request, the grid transport's block reads and
// TLS block moves, the information daemon's datagram replies).
//
// Until the deadline a wait polls for the time left; an interrupted wait goes
// on with what remains. Once the deadline has passed a wait never blocks, but
// what already arrived is still taken: the clock runs on while the process is
// stopped, and a reply that came in time may still be sitting in the
// descriptor. A wait without time decides, and from the moment the deadline
// is first seen passed the reads may take only what was queued then (the
// bytes of a stream; for datagrams, the memory of the receive queue), so that
// a peer that trickles fails within the time it takes to read that queue.
// A late wait after one that let nothing be taken reports the time-out, so a
// descriptor that polls ready but yields nothing ends the call too. A write
// past its deadline fails at once: nothing of it is waiting.
#pragma once

#include <cstddef>
#include <cstdint>

// What the descriptor queues.
enum DeadlineQueue {
    DLQ_STREAM,  // bytes: a stream socket, a pipe
    DLQ_DGRAM,   // datagrams
};

// The state of one deadline's waits. Every read of one reply (or request)
// shares one, so that the queue seen when the deadline first passed bounds
// them all.
struct DeadlineWait {
    int64_t deadlineMs = 0;   // on the clock of deadlineNowMs_; 0: none
    bool late = false;        // the deadline was seen passed
    bool took = false;        // something was taken since the last late wait
    DeadlineQueue kind = DLQ_STREAM;
    int64_t allowance = 0;    // once late: bytes (datagram queue memory) still to take
};

// The monotonic clock of the deadlines, in milliseconds.
int64_t deadlineNowMs_(void);

// Milliseconds left until deadlineMs as a poll() time-out: -1 without a
// deadline (0), 0 once it passed.
int deadlineMsLeft_(int64_t deadlineMs);

// A fresh state for deadlineMs (0: no deadline).
DeadlineWait deadlineWaitFor_(int64_t deadlineMs);

// Waits until fd is readable under w's deadline. 1 ready; 0 time-out with
// errno ETIMEDOUT; -1 failed wait with poll's errno (EBADF for a descriptor
// poll refuses).
int deadlineReadable_(DeadlineWait *w, int fd, DeadlineQueue kind);

// The same for writing: past the deadline the time-out at once.
int deadlineWritable_(DeadlineWait *w, int fd);

// The most a stream read may ask for now: want, and once late no more than
// the bytes still allowed.
size_t deadlineRoom_(const DeadlineWait *w, size_t want);

// Counts what a read took: n bytes of a stream, or one datagram of n bytes.
void deadlineTaken_(DeadlineWait *w, size_t n);
