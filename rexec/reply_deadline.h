// Time limits on the requests the remote execution client writes and the
// replies it reads. A reply is read whole within its limit, so that a server
// (or I/O server, or file server) that sends part of an answer and then
// stalls fails the call rather than holding the process for ever; waiting
// only for readability would not do, since one byte makes a socket readable.
// A request is written whole within its limit the same way, so that a server
// that stops reading fails the call once the socket's buffers are full.
#pragma once

#include <cstdint>

#include "base/wire/deadline_wait.h"

// The limit of a reply whose Part names none: VQD_JEX_TIMEOUT seconds when
// the key is set and above 0, else 120.
int jexReplyWait_(void);

// While an object lives, jexReadFix_ and jexWriteFix_ work under a deadline
// `seconds` from its creation. When a deadline is in force already the
// earlier one stays, so that every read of one reply (every write of one
// request) shares its limit, and past it what was queued when it passed. One thread at a time, like the rest of the
// client.
class JexReplyDeadline {
public:
    explicit JexReplyDeadline(int seconds);
    ~JexReplyDeadline();
    JexReplyDeadline(const JexReplyDeadline &) = delete;
    JexReplyDeadline &operator=(const JexReplyDeadline &) = delete;

    // True when a read or a write under this deadline ran out of time.
    bool expired() const;

private:
    DeadlineWait saved_;  // the state in force before, put back when own_
    bool own_;            // this object's deadline is the one in force
    bool savedExpired_;
};

// The read routine of the client's replies: b_read_fix_until under the
// deadline in force (errno ETIMEDOUT and vqerrno 12 once it passes), else
// b_read_fix. len on success, -1 on failure.
int jexReadFix_(int fd, char *buf, int len);

// The write routine of the client's requests: b_write_fix_until under the
// deadline in force, else under one of jexReplyWait_() seconds from the call
// (errno ETIMEDOUT and vqerrno 12 once it passes; vqerrno 7 for a failed
// write). The socket's flags are left as they are and SIGPIPE is never
// raised. len on success, -1 on failure.
int jexWriteFix_(int fd, char *buf, int len);
