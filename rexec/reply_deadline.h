// Time limits on the replies the remote execution client reads. A reply is
// read whole within its limit, so that a server (or I/O server, or file
// server) that sends part of an answer and then stalls fails the call rather
// than holding the process for ever; waiting only for readability would not
// do, since one byte makes a socket readable.
#pragma once

#include <cstdint>

// The limit of a reply whose Part names none: VQD_JEX_TIMEOUT seconds when
// the key is set and above 0, else 120.
int jexReplyWait_(void);

// While an object lives, jexReadFix_ reads under a deadline `seconds` from
// its creation. When a deadline is in force already the earlier one stays,
// so that every read of one reply shares the reply's limit. One thread at a
// time, like the rest of the client.
class JexReplyDeadline {
public:
    explicit JexReplyDeadline(int seconds);
    ~JexReplyDeadline();
    JexReplyDeadline(const JexReplyDeadline &) = delete;
    JexReplyDeadline &operator=(const JexReplyDeadline &) = delete;

    // True when a read under this deadline ran out of time.
    bool expired() const;

private:
    int64_t saved_;
    bool savedExpired_;
};

// The read routine of the client's replies: b_read_fix_until under the
// deadline in force (errno ETIMEDOUT and vqerrno 12 once it passes), else
// b_read_fix. len on success, -1 on failure.
int jexReadFix_(int fd, char *buf, int len);
