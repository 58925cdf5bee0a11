// Channel I/O: buffers and queues, the queued-mode engine driven by the
// select and poll calls, and the blocking request/reply exchange. Streams are
// socketpairs or loopback connections inside the test process; one exchange
// runs against the loopback test peer.
#include "base/wire/chan_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/channel.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/peer_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Normal-mode headers written by hand from the header's field table:
// opCode|refCode, version 26 << 24, length, flags.
const Bytes kHdrLen0 = vqtest::hexBytes("00 01 00 07  1a 00 00 00  00 00 00 00  00 00 00 00");
// The third word is the body length in big-endian order, here 3. The constant holds only the 16
// header bytes, so a test appends the body itself with cat().
const Bytes kHdrLen3 = vqtest::hexBytes("00 01 00 07  1a 00 00 00  00 00 00 03  00 00 00 00");
const Bytes kHdrLen5 = vqtest::hexBytes("00 01 00 07  1a 00 00 00  00 00 00 05  00 00 00 00");
// The length word 0x20000001 is 536,870,913, one byte above 512 MiB, while kHdrLimit below holds
// exactly 536,870,912. Together they test both sides of the limit without sending a body.
const Bytes kHdrTooLong = vqtest::hexBytes("00 01 00 07  1a 00 00 00  20 00 00 01  00 00 00 00");
const Bytes kHdrLimit = vqtest::hexBytes("00 01 00 07  1a 00 00 00  20 00 00 00  00 00 00 00");

// The first argument is taken by value, so appending to it leaves the shared header constants
// unchanged.
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
// An empty vector writes 0 bytes and passes, which the end-of-file case relies on.
void put(int fd, const Bytes &b) { ASSERT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

// MSG_DONTWAIT makes this return what has already arrived instead of waiting for more. End of
// file, an error and an empty socket all end the loop alike, so a caller cannot tell them apart.
Bytes takeAll(int fd) {
    Bytes out;
    uint8_t buf[256];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Reads the count of unread bytes without consuming them, so a test can see how far the engine has
// read. The result stays -1 if the ioctl fails.
int pendingBytes(int fd) {
    int n = -1;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// Each test gets a freshly initialised channel table and gives it back at the end. The fixture
// owns the far ends listed in peers_: a test that closes one itself must also take it off the
// list, or TearDown closes the number a second time, when it may already belong to another
// descriptor.
class ChanIo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chanInit_(), 0); }
    void TearDown() override {
        for (int fd : peers_) close(fd);
        chanCleanup_();
    }

    // The id indexes the table without a range check, so pass only ids that a channel call has
    // returned.
    chanEntry &entry(int id) {
        chanEntry *t = nullptr;
        EXPECT_EQ(chanData_(&t), 0);
        return t[id];
    }

    // A connected stream channel over a socketpair; `peer` is the far end.
    int pairChannel(int *peer, bool queued = true) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        // The entry is filled in by hand, with no connect involved. The socket has to be stored
        // before chanSetMode_ runs, because that call changes the blocking flag of the channel's
        // descriptor.
        int id = findAFreeChannel();
        chanEntry &e = entry(id);
        e.socket = sv[0];
        e.type = CHTYPE_STREAM;
        e.state = CH_CONNECTED;
        if (queued) {
            EXPECT_EQ(chanSetMode_(id, CHMODE_QUEUED), 0);
        }
        *peer = sv[1];
        peers_.push_back(sv[1]);
        return id;
    }

    // One select pass with no wait: the count, out filled.
    int selectNow(chanFdSets *out) {
        // The input sets are cleared for each pass because chanSelect_ reports caller descriptors
        // in them; old bits would otherwise be watched again. The zero timeval makes the pass
        // return at once.
        in_ = chanFdSets{};
        timeval tv{0, 0};
        return chanSelect_(&in_, out, &tv);
    }

    std::vector<int> peers_;
    chanFdSets in_{};
};

// ---- Buffers and queues ----

TEST_F(ChanIo, BuffersAndQueueLinks) {
    // A new buffer has length 0 whatever its capacity, has zeroed data and is linked to itself,
    // which is how a node outside a queue looks.
    chanBuf *b = nullptr;
    ASSERT_EQ(chanAllocBuf_(&b, 8), 0);
    EXPECT_EQ(b->len, 0);
    EXPECT_EQ(b->next, b);
    EXPECT_EQ(std::string(b->data, 8), std::string(8, '\0'));

    // The queue is a circular list and q is its head. After b and c are added at the tail, q->next
    // is the oldest entry and q->prev the newest; taking b out joins q and c directly.
    chanBuf *q = newBuf();
    chanBuf *c = newBuf();
    enqueueTail_(b, q);
    enqueueTail_(c, q);
    EXPECT_EQ(q->next, b);
    EXPECT_EQ(q->prev, c);
    dequeue_(b);
    EXPECT_EQ(q->next, c);
    EXPECT_EQ(c->prev, q);
    EXPECT_EQ(b->next, c);  // the node's own links stay

    // A stashed buffer is skipped by chanFreeBuf_, which still returns 0, and has to go through
    // chanFreeStashedBuf_. The two also differ on null: the plain call accepts it, the stashed one
    // returns -1.
    b->stashed = 1;
    EXPECT_EQ(chanFreeBuf_(b), 0);  // left alone
    EXPECT_EQ(chanFreeStashedBuf_(b), 0);
    EXPECT_EQ(chanFreeStashedBuf_(nullptr), -1);
    EXPECT_EQ(chanFreeBuf_(nullptr), 0);
    chanFreeBuf_(c);
    chanFreeBuf_(q);
}

TEST_F(ChanIo, QueueCallsCheckTheChannel) {
    chanBuf *b = nullptr;
    ASSERT_EQ(chanAllocBuf_(&b, 1), 0);
    // The error variable is cleared before each call, so the code checked afterwards must come
    // from that call.
    cherrno = 0;
    EXPECT_EQ(chanEnqueue_(-1, b), -1);
    EXPECT_EQ(cherrno, 8);
    int peer;
    int plain = pairChannel(&peer, false);
    cherrno = 0;
    EXPECT_EQ(chanQueueOk_(plain), -1);
    EXPECT_EQ(cherrno, 2);

    // This channel has queues but no message, so the dequeue gives 10, unlike the 2 for a channel
    // that has no queues.
    int id = pairChannel(&peer);
    chanBuf *got = nullptr;
    cherrno = 0;
    EXPECT_EQ(chanDequeue_(id, &got), -1);
    EXPECT_EQ(cherrno, 10);
    // The enqueue on channel -1 failed, so b was never linked and still belongs to the test.
    chanFreeBuf_(b);

    vqerrno = 0;
    // The table size is the first id past the end, as ids start at 0. This failure is reported in
    // vqerrno, not in cherrno as the queue calls do.
    EXPECT_EQ(chanSetMode_(getChanMaxSize_(), CHMODE_QUEUED), -1);
    EXPECT_EQ(vqerrno, 82);
}

TEST_F(ChanIo, SetModeSwitchesBlocking) {
    int peer;
    int id = pairChannel(&peer, false);
    // Queued mode does two things: it makes the descriptor non-blocking and creates both queues.
    // Going back to blocking mode undoes only the first.
    ASSERT_EQ(chanSetMode_(id, CHMODE_QUEUED), 0);
    EXPECT_NE(fcntl(chanSock_(id), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(entry(id).send, nullptr);
    EXPECT_NE(entry(id).recv, nullptr);
    ASSERT_EQ(chanSetMode_(id, CHMODE_BLOCKING), 0);
    EXPECT_EQ(fcntl(chanSock_(id), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(chanQueueOk_(id), 0);  // the queues stay
}

// ---- The read engine ----

TEST_F(ChanIo, HeaderInTwoPiecesCompletesWithItsLastByte) {
    int peer;
    int id = pairChannel(&peer);
    chanFdSets out{};
    put(peer, Bytes(kHdrLen3.begin(), kHdrLen3.begin() + 15));
    EXPECT_EQ(selectNow(&out), 0);  // readable socket, no message yet
    EXPECT_FALSE(vqFdIsSet(id, &out.readSet));
    // The partial message waits at the front of the receive queue, and pos counts the bytes
    // received so far. The next pass resumes from there, so the entry must survive between passes.
    EXPECT_EQ(entry(id).recv->next->pos, 15);

    // The last header byte and the body arrive together: one step does both.
    put(peer, cat(Bytes(kHdrLen3.begin() + 15, kHdrLen3.end()), vqtest::hexBytes("61 62 63")));
    EXPECT_EQ(selectNow(&out), 1);
    EXPECT_TRUE(vqFdIsSet(id, &out.readSet));
    // The channel is in both the read and the write set, yet the count above is 1.
    EXPECT_TRUE(vqFdIsSet(id, &out.writeSet));

    chanBuf *msg = nullptr;
    ASSERT_EQ(chanDequeue_(id, &msg), 0);
    // The length covers header and body, 16 + 3 = 19. The message is complete when pos has reached
    // len.
    EXPECT_EQ(msg->len, 19);
    EXPECT_EQ(msg->pos, 19);
    EXPECT_EQ(Bytes(msg->data, msg->data + msg->len), cat(kHdrLen3, vqtest::hexBytes("61 62 63")));
    chanFreeBuf_(msg);
}

TEST_F(ChanIo, EmptyBodyAndUntakenMessages) {
    int peer;
    int id = pairChannel(&peer);
    put(peer, cat(kHdrLen0, kHdrLen0));
    chanFdSets out{};
    EXPECT_EQ(selectNow(&out), 1);
    EXPECT_TRUE(vqFdIsSet(id, &out.readSet));
    // Of the 32 bytes sent, one pass takes just the first 16-byte message. The second stays in the
    // socket until the first has been dequeued.
    EXPECT_EQ(pendingBytes(chanSock_(id)), 16);
    // Nobody took it: readable again, nothing more read from the socket.
    EXPECT_EQ(selectNow(&out), 1);
    EXPECT_TRUE(vqFdIsSet(id, &out.readSet));
    EXPECT_EQ(pendingBytes(chanSock_(id)), 16);
    chanBuf *msg = nullptr;
    ASSERT_EQ(chanDequeue_(id, &msg), 0);
    EXPECT_EQ(msg->len, 16);
    chanFreeBuf_(msg);
}

TEST_F(ChanIo, EngineFailuresSetChanerr) {
    // Each row gives the bytes sent, whether the peer then ends its stream, and the expected
    // chanerr. The last row sends a header alone: the length in it is enough for the refusal.
    struct Case {
        const char *what;
        Bytes bytes;
        bool closePeer;
        int chanerr;
    } cases[] = {
        {"end of file", {}, true, 11},
        {"end of file inside the header", Bytes(kHdrLen0.begin(), kHdrLen0.begin() + 4), true, 11},
        {"end of file inside the body", cat(kHdrLen5, vqtest::hexBytes("01 02")), true, 11},
        {"body above 512 MiB", kHdrTooLong, false, 7},
    };
    for (const Case &c : cases) {
        int peer;
        int id = pairChannel(&peer);
        put(peer, c.bytes);
        // Only the sending direction is shut, so the engine meets the data first and end of file
        // after it, while the descriptor stays open for TearDown to close.
        if (c.closePeer) shutdown(peer, SHUT_WR);
        chanFdSets out{};
        // Data and the end of file behind it may be seen in different passes, so up to three are
        // allowed before the exception must show.
        for (int i = 0; i < 3 && !vqFdIsSet(id, &out.exceptSet); ++i) selectNow(&out);
        EXPECT_TRUE(vqFdIsSet(id, &out.exceptSet)) << c.what;
        EXPECT_FALSE(vqFdIsSet(id, &out.readSet)) << c.what;
        EXPECT_EQ(entry(id).chanerr, c.chanerr) << c.what;
        EXPECT_GE(chanSock_(id), 0) << c.what;  // the engine never closes
        chanClose_(id);
    }
}

TEST_F(ChanIo, BodyOfExactlyTheLimitIsAccepted) {
    int peer;
    int id = pairChannel(&peer);
    put(peer, kHdrLimit);
    chanFdSets out{};
    EXPECT_EQ(selectNow(&out), 0);
    EXPECT_FALSE(vqFdIsSet(id, &out.exceptSet));
    // The expected length is 16 + 536,870,912 = 536,870,928, which still fits an int. No body was
    // sent, so the message stays unfinished and the pass counts nothing.
    EXPECT_EQ(entry(id).recv->next->len, 16 + 0x20000000);
}

TEST_F(ChanIo, PollReportsMessagesAndEndOfFile) {
    int peerA;
    int peerB;
    int a = pairChannel(&peerA);
    int b = pairChannel(&peerB);
    // Channel a gets a whole message of 19 bytes, b only 10 of its 16 header bytes. Both sockets
    // are therefore readable, but only a may be reported as such.
    put(peerA, cat(kHdrLen3, vqtest::hexBytes("01 02 03")));
    put(peerB, Bytes(kHdrLen0.begin(), kHdrLen0.begin() + 10));

    chanEntry *table = nullptr;
    int nready = -1;
    // The list has room for each channel in the table, and the -1 filling makes an entry that was
    // not written recognisable.
    std::vector<int> ready(static_cast<size_t>(getChanMaxSize_()), -1);
    timeval tv{0, 0};
    EXPECT_EQ(chanPoll2_(nullptr, 0, &table, &tv, &nready, ready.data()), 1);
    EXPECT_EQ(nready, 1);
    EXPECT_EQ(ready[0], a);
    EXPECT_EQ(table[a].events, CHEV_READ | CHEV_WRITE);
    EXPECT_EQ(table[b].events, CHEV_WRITE);

    // Closing the far end cuts b off inside its header, which must turn into an exception. The
    // descriptor leaves peers_ so that TearDown does not close it again.
    close(peerB);
    peers_.erase(std::find(peers_.begin(), peers_.end(), peerB));
    table = nullptr;
    ASSERT_GE(chanPoll_(nullptr, 0, &table, &tv), 1);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table[b].events & CHEV_EXCEPT, 0);
    // The message still waiting on a is not disturbed by the failure of b.
    EXPECT_EQ(table[a].events & CHEV_EXCEPT, 0);
}

TEST_F(ChanIo, EndOfFileOnTheReadPathOfPoll) {
    int peer;
    int id = pairChannel(&peer);
    shutdown(peer, SHUT_WR);  // half-closed: readable end of file, no hang-up
    chanEntry *table = nullptr;
    timeval tv{0, 0};
    ASSERT_GE(chanPoll_(nullptr, 0, &table, &tv), 0);
    EXPECT_NE(table[id].events & CHEV_EXCEPT, 0);
    // The code is 11, the same as the select-driven passes give for end of file, so a caller can
    // treat both readiness calls alike.
    EXPECT_EQ(table[id].chanerr, 11);
}

TEST_F(ChanIo, PollWithNothingToWatchReturnsAtOnce) {
    chanEntry *table = nullptr;
    timeval tv{3600, 0};  // would be an hour
    EXPECT_EQ(chanPoll_(nullptr, 0, &table, &tv), 0);

    // Microseconds are not used: an idle channel with 0.999999 s is a 0 ms poll.
    int peer;
    pairChannel(&peer);
    timeval tv2{0, 999999};
    EXPECT_EQ(chanPoll_(nullptr, 0, &table, &tv2), 0);

    // The caller's own descriptors get their revents back.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    put(p[1], {1});
    // poll ignores an entry with descriptor -1. Placing it first shows that the results return to
    // the matching index, not merely to the first entry.
    pollfd mine[2] = {{-1, POLLIN, 0}, {p[0], POLLIN, 0}};
    EXPECT_EQ(chanPoll_(mine, 2, &table, &tv2), 1);
    EXPECT_EQ(mine[1].revents & POLLIN, POLLIN);
    close(p[0]);
    close(p[1]);
}

TEST_F(ChanIo, Select2WatchesNoCallerDescriptorWithoutChannels) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    put(p[1], {1});
    chanFdSets in{};
    chanFdSets out{};
    vqFdSetBit(p[0], &in.readSet);
    timeval tv{0, 0};
    // The pipe already holds a byte, so a result of 0 means that it was not watched, not that it
    // was not ready.
    EXPECT_EQ(chanSelect2_(&in, &out, &tv), 0);
    // chanSelect_ watches every descriptor: the caller's pipe is reported in
    // the input set, which keeps the caller's bits.
    in = chanFdSets{};
    vqFdSetBit(p[0], &in.readSet);
    EXPECT_EQ(chanSelect_(&in, &out, &tv), 1);
    EXPECT_TRUE(vqFdIsSet(p[0], &in.readSet));
    close(p[0]);
    close(p[1]);
}

TEST_F(ChanIo, DescriptorSetHelpersReachBeyond1024) {
    chanFdSets s{};
    // 8192 bytes are 65,536 bits, so descriptors 0 to 65535 fit. The loop below takes both ends,
    // the step from 1023 to 1024 and a value well beyond it.
    EXPECT_EQ(sizeof(s.readSet), 8192u);
    for (int n : {0, 1023, 1024, 4097, 65535}) {
        vqFdSetBit(n, &s.readSet);
        EXPECT_TRUE(vqFdIsSet(n, &s.readSet)) << n;
        vqFdClrBit(n, &s.readSet);
        EXPECT_FALSE(vqFdIsSet(n, &s.readSet)) << n;
    }
    vqFdSetBit(65536, &s.readSet);  // outside: ignored
    vqFdSetBit(-1, &s.readSet);
    EXPECT_FALSE(vqFdIsSet(65536, &s.readSet));
    // 65536 is one past the last bit. Had it wrapped round it would have set bit 0, and the first
    // word would no longer be zero.
    EXPECT_EQ(s.readSet.bits[0], 0ul);

    // A queued channel on a descriptor above 1024 is watched by select.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    // Descriptor 2000 needs a limit of at least 2001. The soft limit can be raised without
    // privileges only as far as the hard limit, so a low hard limit leads to the skip below.
    if (rl.rlim_cur <= 2000) {
        rl.rlim_cur = rl.rlim_max < 4096 ? rl.rlim_max : 4096;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    if (rl.rlim_cur <= 2000) GTEST_SKIP() << "descriptor limit too low";
    int peer;
    int id = pairChannel(&peer);
    // Both numbers refer to the same open socket, so the non-blocking flag set by pairChannel
    // carries over to 2000. The low number can then be closed, and the entry needs only its new
    // descriptor.
    int high = dup2(chanSock_(id), 2000);
    ASSERT_EQ(high, 2000);
    close(chanSock_(id));
    entry(id).socket = high;
    put(peer, kHdrLen0);
    chanFdSets out{};
    EXPECT_EQ(selectNow(&out), 1);
    EXPECT_TRUE(vqFdIsSet(id, &out.readSet));
}

// ---- The write engine ----

TEST_F(ChanIo, SendQueueGoesOutAndJoins) {
    int peer;
    int id = pairChannel(&peer);
    chanBuf *a = nullptr;
    chanBuf *b = nullptr;
    ASSERT_EQ(chanAllocBuf_(&a, 4), 0);
    ASSERT_EQ(chanAllocBuf_(&b, 2), 0);
    memcpy(a->data, "ABCD", 4);
    a->len = 4;
    // pos marks what is already written, so sending must start at 'C'. After the join len is 4 + 2
    // = 6, and 6 - 2 = 4 bytes remain to go out.
    a->pos = 2;  // half written already
    memcpy(b->data, "ef", 2);
    b->len = 2;
    ASSERT_EQ(chanEnqueue2_(id, a), 0);  // empty queue: linked as it is
    ASSERT_EQ(chanEnqueue2_(id, b), 0);  // joined behind a's end
    EXPECT_EQ(entry(id).send->next, a);
    EXPECT_EQ(a->next, entry(id).send);
    EXPECT_EQ(a->len, 6);

    chanFdSets out{};
    selectNow(&out);
    EXPECT_EQ(takeAll(peer), Bytes({'C', 'D', 'e', 'f'}));
    // An empty queue is a head that points at itself; the buffer is unlinked once its last byte
    // has been written.
    EXPECT_EQ(entry(id).send->next, entry(id).send);
    EXPECT_TRUE(vqFdIsSet(id, &out.writeSet));
}

TEST_F(ChanIo, WriteToAVanishedPeerIsAnExceptionNotASignal) {
    int peer;
    int id = pairChannel(&peer);
    chanBuf *a = nullptr;
    ASSERT_EQ(chanAllocBuf_(&a, 3), 0);
    // The data is left zeroed, since only the attempt to write matters here.
    a->len = 3;
    ASSERT_EQ(chanEnqueue_(id, a), 0);
    close(peer);
    peers_.clear();
    chanFdSets out{};
    bool except = false;
    for (int i = 0; i < 3 && !except; ++i) {
        selectNow(&out);
        except = vqFdIsSet(id, &out.exceptSet);
    }
    EXPECT_TRUE(except);
    // Either the failed write (2) or the end of file (11) may be noticed first, so both codes are
    // accepted. Reaching this line also shows that no SIGPIPE ended the program.
    EXPECT_TRUE(entry(id).chanerr == 2 || entry(id).chanerr == 11) << entry(id).chanerr;
}

TEST_F(ChanIo, FlushWritesTheWholeQueue) {
    int peer;
    int id = pairChannel(&peer);
    // The queues made by pairChannel survive the switch, so buffers can still be enqueued while
    // the descriptor itself blocks.
    ASSERT_EQ(chanSetMode_(id, CHMODE_BLOCKING), 0);
    for (const char *text : {"one", "two"}) {
        chanBuf *b = nullptr;
        ASSERT_EQ(chanAllocBuf_(&b, 3), 0);
        memcpy(b->data, text, 3);
        b->len = 3;
        ASSERT_EQ(chanEnqueue_(id, b), 0);
    }
    // The first byte of "one" is marked as written, so the flush must send "ne" and then "two".
    entry(id).send->next->pos = 1;
    EXPECT_EQ(chanFlush_(id), 0);
    EXPECT_EQ(takeAll(peer), Bytes({'n', 'e', 't', 'w', 'o'}));
    EXPECT_EQ(chanFlush_(id), 0);
}

// ---- Connects completing in the readiness calls ----

TEST_F(ChanIo, ConnectCompletesInSelectAndPoll) {
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname below writes it back into a. It
    // stays in network byte order, the form in which chanOpen_ is given it.
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    listen(lfd, 8);
    socklen_t len = sizeof(a);
    getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);

    int viaSelect = chanOpen_(a.sin_addr.s_addr, a.sin_port, 0);
    ASSERT_GE(viaSelect, 0);
    // A loopback connect may already be finished when chanOpen_ returns; there is then nothing to
    // complete, and the checks are skipped. The listener never accepts, because the kernel
    // completes the handshake from its backlog.
    if (entry(viaSelect).state == CH_CONNECTING) {
        chanFdSets in{};
        chanFdSets out{};
        timeval tv{1, 0};
        EXPECT_GE(chanSelect_(&in, &out, &tv), 1);
        // Becoming writable is the sign of a finished connect. The same pass moves the entry to
        // CH_CONNECTED, and its queues are usable from then on.
        EXPECT_TRUE(vqFdIsSet(viaSelect, &out.writeSet));
        EXPECT_EQ(entry(viaSelect).state, CH_CONNECTED);
        EXPECT_EQ(chanQueueOk_(viaSelect), 0);
    }
    chanClose_(viaSelect);

    int viaPoll = chanOpen_(a.sin_addr.s_addr, a.sin_port, 0);
    ASSERT_GE(viaPoll, 0);
    if (entry(viaPoll).state == CH_CONNECTING) {
        chanEntry *table = nullptr;
        int nready = -1;
        std::vector<int> ready(static_cast<size_t>(getChanMaxSize_()), -1);
        timeval tv{1, 0};
        EXPECT_GE(chanPoll2_(nullptr, 0, &table, &tv, &nready, ready.data()), 1);
        EXPECT_EQ(table[viaPoll].state, CH_CONNECTED);
        EXPECT_EQ(table[viaPoll].events, CHEV_WRITE);
        // A finished connect counts in the return value but not in the ready list, which got the
        // channel holding a message in the earlier poll test.
        EXPECT_EQ(nready, 0);
    }
    close(lfd);
}

// ---- Request and reply ----

TEST_F(ChanIo, RpcSendsTheExtraBlockBehindItsLength) {
    int peer;
    int id = pairChannel(&peer, false);
    chanBuf req{};
    chanBuf extra{};
    char reqBytes[] = "0123456789";
    char extraBytes[] = "ABCDE";
    req.data = reqBytes;
    req.len = 10;
    // A next pointer to another buffer makes the call send a second block: 10 request bytes, the
    // extra length 5 as four big-endian bytes, then the 5 bytes, 19 in all.
    req.next = &extra;
    extra.data = extraBytes;
    extra.len = 5;
    EXPECT_EQ(chanRpc_(id, &req, nullptr, nullptr, 0), 0);  // one way
    EXPECT_EQ(takeAll(peer), vqtest::hexBytes("30 31 32 33 34 35 36 37 38 39  00 00 00 05  41 42 43 44 45"));

    // A request made by chanAllocBuf_ points at itself: no extra block.
    chanBuf *own = nullptr;
    ASSERT_EQ(chanAllocBuf_(&own, 2), 0);
    memcpy(own->data, "hi", 2);
    own->len = 2;
    EXPECT_EQ(chanRpc_(id, own, nullptr, nullptr, 0), 0);
    EXPECT_EQ(takeAll(peer), vqtest::hexBytes("68 69"));
    chanFreeBuf_(own);
}

TEST_F(ChanIo, RpcReplyLengths) {
    // The len column shows how far a failed call got. reply.len starts at -7 and keeps that value
    // when the header is incomplete or refused; with a short body it is already 5, because the
    // length is stored before the body has fully arrived.
    struct Case {
        const char *what;
        Bytes reply;
        int rc;
        int err;
        int len;
        Bytes body;
    } cases[] = {
        {"empty body", kHdrLen0, 0, 0, 0, {}},
        {"three bytes", cat(kHdrLen3, vqtest::hexBytes("aa bb cc")), 0, 0, 3, vqtest::hexBytes("aa bb cc")},
        {"above 512 MiB", kHdrTooLong, -1, 84, -7, {}},
        {"short body", cat(kHdrLen5, vqtest::hexBytes("aa bb")), -1, 2, 5, {}},
        {"short header", Bytes(kHdrLen0.begin(), kHdrLen0.begin() + 10), -1, 2, -7, {}},
    };
    for (const Case &c : cases) {
        int peer;
        int id = pairChannel(&peer, false);
        put(peer, c.reply);
        // The end of the stream turns a short reply into a read error (2) instead of a wait for
        // the time-out.
        shutdown(peer, SHUT_WR);
        chanBuf reply{};
        reply.len = -7;
        reply.data = reinterpret_cast<char *>(&reply);  // must not survive as is
        RUKHeader hdr{};
        vqerrno = 0;
        // Without a request the call only reads, and the reply already lies in the socket.
        EXPECT_EQ(chanRpc_(id, nullptr, &reply, &hdr, 1000), c.rc) << c.what;
        EXPECT_EQ(vqerrno, c.err) << c.what;
        EXPECT_EQ(reply.len, c.len) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(hdr.opCode, 1) << c.what;
            EXPECT_EQ(hdr.refCode, 7) << c.what;
            if (c.body.empty()) {
                EXPECT_EQ(reply.data, nullptr) << c.what;
            } else {
                EXPECT_EQ(Bytes(reply.data, reply.data + reply.len), c.body) << c.what;
                // The body was allocated by chanRpc_ and belongs to the caller, who releases it
                // with free().
                free(reply.data);
            }
        } else if (c.err == 2 && c.len == 5) {
            // The buffer for the unfinished body is not handed over: the pointer is null although
            // the length says 5, so check the return code before using either.
            EXPECT_EQ(reply.data, nullptr) << c.what;
        }
        EXPECT_GE(chanSock_(id), 0) << c.what;  // the channel stays open
        if (c.err == 84) {
            EXPECT_STREQ(vq_sysmsg(), "Protocol error with server");
        }
        chanClose_(id);
    }
}

TEST_F(ChanIo, RpcWaitsForTheReplyWithinItsTimeOut) {
    int peer;
    int id = pairChannel(&peer, false);
    chanBuf reply{};
    RUKHeader hdr{};
    vqerrno = 0;
    // Nothing is ever sent by the far end, so the 20 ms run out and the call gives the time-out
    // code 12.
    EXPECT_EQ(chanRpc_(id, nullptr, &reply, &hdr, 20), -1);
    EXPECT_EQ(vqerrno, 12);
}

TEST_F(ChanIo, RpcAgainstTheLoopbackPeer) {
    // The peer echoes the request's reference number into its reply.
    vqtest::TestPeer tp;
    // The item req:2:2 stands for two bytes of the request from offset 2, here 12 34. The length
    // word is 2, and 6f 6b is the body "ok".
    ASSERT_TRUE(tp.start("request tcp\nreply 00 01 req:2:2 1a 00 00 00 00 00 00 02 00 00 00 00 6f 6b\n"));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(tp.tcpPort()));
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(chanConnect_(id, &a, 2000), 0);

    Bytes request = vqtest::hexBytes("00 04 12 34  1a 00 00 00  00 00 00 00  00 00 00 00");
    chanBuf req{};
    req.data = reinterpret_cast<char *>(request.data());
    req.len = static_cast<int>(request.size());
    chanBuf reply{};
    RUKHeader hdr{};
    ASSERT_EQ(chanRpc_(id, &req, &reply, &hdr, 2000), 0);
    EXPECT_EQ(hdr.refCode, 0x1234);
    EXPECT_EQ(hdr.version, 26);
    ASSERT_EQ(reply.len, 2);
    EXPECT_EQ(std::string(reply.data, 2), "ok");
    free(reply.data);
    ASSERT_TRUE(tp.waitForRequests(1));
    // The peer must have received exactly the request's 16 bytes; without an extra block the call
    // adds nothing.
    EXPECT_EQ(tp.requests().at(0).bytes, request);
}

TEST_F(ChanIo, BlockingTransfers) {
    int peer;
    int id = pairChannel(&peer, false);
    char out[] = "abc";
    EXPECT_EQ(chanWrite_(id, out, 3), 3);
    EXPECT_EQ(takeAll(peer), Bytes({'a', 'b', 'c'}));
    put(peer, {'x', 'y'});
    char in[2];
    EXPECT_EQ(chanRead_(id, in, 2), 2);
    EXPECT_EQ(std::string(in, 2), "xy");
    vqerrno = 0;
    EXPECT_EQ(chanRead_(-1, in, 2), -1);
    EXPECT_EQ(vqerrno, 82);

    put(peer, {'z'});
    // The read leaves the descriptor in non-blocking mode, as the next check shows, so later calls
    // on the channel have to expect that.
    EXPECT_EQ(chanReadNonBlock_(id, in, 1, 1), 1);
    EXPECT_NE(fcntl(chanSock_(id), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(in[0], 'z');
}


// ---- Exchanges with a peer that misbehaves ----

namespace {

// The monotonic clock keeps the measured spans right when the system time is changed. Seconds are
// widened to 64 bits before being multiplied.
int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A stream channel connected to the loopback peer.
int peerChannel(const vqtest::TestPeer &tp) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(tp.tcpPort()));
    int id = chanClientSocket_(AF_INET, SOCK_STREAM, 0);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
    // id is returned anyway.
    EXPECT_GE(id, 0);
    EXPECT_EQ(chanConnect_(id, &a, 2000), 0);
    return id;
}

// Far above every time-out used below: only a hang exceeds it.
const int64_t kHangMs = 15000;

// A complete message with an empty body. Its bytes 2 and 3 are the reference number, which the
// peer scripts copy into their replies.
const char *kRequest16 = "00 04 12 34  1a 00 00 00  00 00 00 00  00 00 00 00";

// One request/reply exchange: the request's bytes and the records chanRpc_
// fills (the reply body is freed with it).
struct Exchange {
    // req.data points into the request vector of the same object. A copy would still point at the
    // first object's bytes and would free the same reply twice, hence the deleted copy operations.
    explicit Exchange(Bytes bytes) : request(std::move(bytes)) {
        req.data = reinterpret_cast<char *>(request.data());
        req.len = static_cast<int>(request.size());
    }
    ~Exchange() { free(reply.data); }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;
    // With wait false a null reply is passed, which makes the exchange one way.
    int run(int id, int timeoutMs, bool wait = true) {
        return chanRpc_(id, &req, wait ? &reply : nullptr, &hdr, timeoutMs);
    }
    Bytes request;
    chanBuf req{};
    chanBuf reply{};
    RUKHeader hdr{};
};

}  // namespace

TEST_F(ChanIo, RpcReplyStalledPartWayFailsAsOneThatNeverCame) {
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "ab ";
    // In the third row the length word 0x64 announces 100 bytes, and stall-after 56 lets through
    // the 16 header bytes and 40 of the body. In the last row 5 bytes arrive, then 3 more after
    // 300 ms, so the header stops at 8 of 16.
    struct Case {
        const char *what;
        std::string actions;
    } cases[] = {
        {"silence", "silence"},
        {"8 of the 16 header bytes", "stall-after 8 00 01 req:2:2 1a 00 00 00 00 00 00 00 00 00 00 00"},
        {"40 of a 100-byte body", "stall-after 56 00 01 req:2:2 1a 00 00 00 00 00 00 64 00 00 00 00 " + forty},
        {"header in two pieces, then nothing", "reply 00 01 req:2:2 1a\ndelay 300\nstall-after 3 00 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vqtest::TestPeer tp;
        ASSERT_TRUE(tp.start("request tcp\n" + c.actions + "\n"));
        int id = peerChannel(tp);
        Exchange ex(vqtest::hexBytes(kRequest16));
        vqerrno = 0;
        int64_t start = nowMs();
        EXPECT_EQ(ex.run(id, 1000), -1);
        EXPECT_LT(nowMs() - start, kHangMs);
        EXPECT_EQ(vqerrno, 12);
        EXPECT_STREQ(vq_sysmsg(), "Communication time out");
        // Even with 40 body bytes already received, the caller gets no partial body to free.
        EXPECT_EQ(ex.reply.data, nullptr);
        chanClose_(id);
    }
}

TEST_F(ChanIo, RpcReplyDrippingWithinTheTimeOutArrives) {
    vqtest::TestPeer tp;
    ASSERT_TRUE(tp.start("request tcp\ndrip 40 00 01 req:2:2 1a 00 00 00 00 00 00 02 00 00 00 00 6f 6b\n"));
    int id = peerChannel(tp);
    Exchange ex(vqtest::hexBytes(kRequest16));
    // 18 bytes 40 ms apart: about 0.7 s, well within 5 s.
    ASSERT_EQ(ex.run(id, 5000), 0);
    EXPECT_EQ(ex.hdr.refCode, 0x1234);
    ASSERT_EQ(ex.reply.len, 2);
    EXPECT_EQ(std::string(ex.reply.data, 2), "ok");
    chanClose_(id);
}

// A guarded read has one deadline for the whole read: a peer that sends a
// byte now and then gets no fresh time-out with each one.
TEST_F(ChanIo, NonBlockingReadEndsAtOneDeadlineForTheWholeRead) {
    const std::string twenty = "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39";
    struct Case {
        const char *what;
        int dripMs;
        int rc;
    } cases[] = {
        {"one byte every 0.4 s: 8 s in all", 400, -1},
        {"one byte every 20 ms", 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vqtest::TestPeer tp;
        ASSERT_TRUE(tp.start("request tcp\ndrip " + std::to_string(c.dripMs) + " " + twenty + "\n"));
        int id = peerChannel(tp);
        Bytes req = vqtest::hexBytes(kRequest16);
        // The peer starts its drip only after a request, so one is written before the timed read.
        ASSERT_EQ(chanWrite_(id, reinterpret_cast<char *>(req.data()), static_cast<int>(req.size())), 16);
        char buf[20];
        vqerrno = 0;
        int64_t start = nowMs();
        // The last argument is in seconds. At 400 ms a byte, only about five of the 20 bytes
        // arrive within 2 s and the read fails; at 20 ms all of them are there after about 0.4 s.
        EXPECT_EQ(chanReadNonBlock_(id, buf, 20, 2), c.rc);
        int64_t took = nowMs() - start;
        EXPECT_LT(took, kHangMs);
        if (c.rc < 0) {
            EXPECT_EQ(vqerrno, 12);
            EXPECT_GE(took, 1900) << "ended before its time-out";
        } else {
            EXPECT_EQ(std::string(buf, 20), "01234567890123456789");
        }
        chanClose_(id);
    }
}

// A request far larger than the socket buffers, framed for the peer.
Bytes bigRequest(uint32_t bodyLen) {
    Bytes r(16 + bodyLen, 0x5a);
    Bytes h = vqtest::hexBytes("00 04 12 34  1a 00 00 00");
    std::copy(h.begin(), h.end(), r.begin());
    // Writes the length in big-endian order: 64 MiB is 0x04000000 and becomes 04 00 00 00. The
    // flags after it are then cleared, since the fill value 0x5a covers the header as well.
    for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<uint8_t>(bodyLen >> (24 - 8 * i));
    for (int i = 12; i < 16; ++i) r[i] = 0;
    return r;
}

TEST_F(ChanIo, RpcWriteToAPeerThatStopsReadingEndsWithTheTimeOut) {
    vqtest::TestPeer tp;
    ASSERT_TRUE(tp.start("read-limit 16\n"));
    int id = peerChannel(tp);
    Exchange ex(bigRequest(64u << 20));
    vqerrno = 0;
    int64_t start = nowMs();
    // The peer takes 16 bytes and then stops. Once the socket buffers are full the write can go no
    // further, so the time-out has to cover sending as well as waiting for the reply.
    EXPECT_EQ(ex.run(id, 1000), -1);
    EXPECT_LT(nowMs() - start, kHangMs);
    EXPECT_EQ(vqerrno, 12);
    chanClose_(id);
}

TEST_F(ChanIo, RpcWriteToAPeerThatClosesIsAnErrorNotASignal) {
    // The default action of SIGPIPE would end this test program.
    auto old = signal(SIGPIPE, SIG_DFL);
    vqtest::TestPeer tp;
    ASSERT_TRUE(tp.start("close-reading 4096\n"));
    int id = peerChannel(tp);
    Exchange ex(bigRequest(16u << 20));
    vqerrno = 0;
    errno = 0;
    int64_t start = nowMs();
    EXPECT_EQ(ex.run(id, 5000), -1);
    // Which of the two errors appears depends on whether the write meets the closed connection or
    // the reset first. errno is checked straight after the call, before another call can change
    // it.
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << strerror(errno);
    EXPECT_LT(nowMs() - start, kHangMs);
    EXPECT_EQ(vqerrno, 7);
    chanClose_(id);
    // The blocking form, without a time-out, too.
    vqtest::TestPeer tp2;
    ASSERT_TRUE(tp2.start("close-reading 4096\n"));
    id = peerChannel(tp2);
    EXPECT_EQ(ex.run(id, 0, false), -1);
    EXPECT_EQ(vqerrno, 7);
    chanClose_(id);
    signal(SIGPIPE, old);
}

namespace {
// A handler may portably write only this type; volatile makes the main code read the current
// value.
volatile sig_atomic_t g_ticks = 0;
void onTick(int) {
    // Stops itself after 8 s, so that a wait restarted in full at every
    // signal ends too, late.
    g_ticks = g_ticks + 1;
    if (g_ticks >= 80) {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
}
}  // namespace

TEST_F(ChanIo, RpcWaitInterruptedBySignalsKeepsItsDeadline) {
    vqtest::TestPeer tp;
    ASSERT_TRUE(tp.start("request tcp\nsilence\n"));
    int id = peerChannel(tp);
    struct sigaction sa{};
    struct sigaction old{};
    sa.sa_handler = onTick;
    sa.sa_flags = 0;  // no restart: every wait sees EINTR
    // The handler is installed before the timer starts, because the default action of SIGALRM ends
    // the process. For the same reason the timer is stopped below before the old action returns.
    sigaction(SIGALRM, &sa, &old);
    g_ticks = 0;
    // The first tick comes after 100 ms and the rest at the same spacing, so a 500 ms wait is
    // interrupted several times.
    itimerval every{{0, 100000}, {0, 100000}};
    setitimer(ITIMER_REAL, &every, nullptr);

    Exchange ex(vqtest::hexBytes(kRequest16));
    int64_t start = nowMs();
    EXPECT_EQ(ex.run(id, 500), -1);
    int64_t took = nowMs() - start;

    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(vqerrno, 12);
    // The bound lies between the two outcomes: about 0.5 s if the deadline holds, and more than 8
    // s if each signal starts the wait afresh.
    EXPECT_LT(took, 5000);  // the ticks alone last 8 s
    chanClose_(id);
}

}  // namespace
