// Blocking I/O and the channel queues, receive and send steps and poll loop,
// against the loopback peer speaking 28-byte grid headers. Expected bytes
// are written by hand from the header's seven big-endian words.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/transport/block_io.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/grid_log.h"
#include "tests/grid/transport/chan_fixture.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

using chantest::hdrHex;
using chantest::loopback;
using chantest::sa;

// Checks the blocking socket helpers on plain sockets, then the channel layer on top of them:
// queuing, merging, sending, receiving and polling. A scripted loopback peer sends exact bytes and
// records what it gets, so both directions are compared with headers written by hand. The channel
// tests call init() first, because it sets up the shared chanTable_ that opening and polling work
// on. Waits are bounded by a deadline or a fixed number of polls, so a lost message fails a test
// instead of hanging it.
std::vector<uint8_t> bytesOf(const chan_buf *b) {
    return std::vector<uint8_t>(b->data, b->data + b->len);
}

// The opcode check handed to the table: nonzero accepts a header, 0 makes the receive step abort
// the connection.
int refuse12345(vemHeader *h) { return h->opcode != 12345; }

// Copies the characters without a terminator, as the queue works with the length it is given. The
// channel takes over the block.
char *heapCopy(const std::string &s) {
    char *p = static_cast<char *>(malloc(s.size()));
    memcpy(p, s.data(), s.size());
    return p;
}

// Opens the log at debug level and captures descriptor 2, which the tests of refused headers
// search for the expected lines.
class ChanIoTest : public ::testing::Test {
protected:
    void SetUp() override { vem_openlog("chaniotest", nullptr, 1, "LOG_DEBUG"); }
    void TearDown() override { vem_closelog(); }

    void init(int writeBatch = 0, int (*check)(vemHeader *) = nullptr) {
        // Members not set below stay zero, so the table has no authentication entries and these
        // channels are plain ones.
        chan_prm prm = {};
        prm.writeBatch = writeBatch;
        prm.checkOpcode = check;
        ASSERT_EQ(_chanInit_(&prm), 0);
    }

    // Opens a channel to the peer, sends one request so that its script
    // block runs, and returns the channel.
    chan_entry *openAndAsk(vqtest::TestPeer &peer, int opcode = 1) {
        struct sockaddr_in a = loopback(peer.port());
        chan_entry *c = _chanOpen_(sa(a), 5000);
        // EXPECT with an explicit return, because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_NE(c, nullptr);
        if (c == nullptr) return nullptr;
        std::vector<uint8_t> req = vqtest::hexBytes(hdrHex(opcode, 0));
        // Written straight to the socket, past the send queue, so that the polls which follow only
        // have to receive.
        EXPECT_EQ(writeblock(c->sock, reinterpret_cast<const char *>(req.data()), 28), 28);
        return c;
    }

    // Polls until the channel is ready or failed (at most 5 s).
    int pollUntilSet(chan_entry *c) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        list_t *active = nullptr;
        while (std::chrono::steady_clock::now() < end) {
            _chanPoll_(nullptr, 0, &active, 100);
            // Any value but 0 ends the wait, CHAN_ERROR included, so callers compare the result
            // with the state they expect; 0 means that the time ran out.
            if (c->ready != 0) return c->ready;
        }
        return 0;
    }

    vqtest::CaptureFd err_{2};
};

}  // namespace

// The peer sends 10 of the 28 header bytes and closes. A partial read has to count as a failure,
// not as a short success.
TEST(BlockIo, PeerClosingEarlyAndEmptyCounts) {
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request\nclose-after 10 " + hdrHex(2, 0) + "\n", o));
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = loopback(peer.port());
    ASSERT_EQ(connect(s, sa(a), sizeof(a)), 0);
    std::vector<uint8_t> req = vqtest::hexBytes(hdrHex(1, 0));
    // A count of 0 returns 0 and sends nothing; otherwise the peer would see more than the one
    // request.
    EXPECT_EQ(writeblock(s, reinterpret_cast<const char *>(req.data()), 0), 0);
    EXPECT_EQ(writeblock(s, reinterpret_cast<const char *>(req.data()), 28), 28);
    // Waits for the reply to begin, with 1 or more meaning that the socket is readable.
    ASSERT_GE(socktimer(s, 5000), 1);
    char buf[28];
    EXPECT_EQ(readblock(s, buf, 0), 0);
    // Cleared so that the code checked below must come from this readblock call.
    errno = 0;
    EXPECT_EQ(readblock(s, buf, 28), -1);
    EXPECT_EQ(errno, ECONNRESET);
    close(s);
}

// The connection stays open but goes silent after 10 bytes, so only the timeout can end the read.
TEST(BlockIo, StalledReplyEndsAtTheIoTimeout) {
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request\nstall-after 10 " + hdrHex(2, 0) + "\n", o));
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = loopback(peer.port());
    ASSERT_EQ(connect(s, sa(a), sizeof(a)), 0);
    ASSERT_EQ(sockSetIoTimeout_(s, 200), 0);
    std::vector<uint8_t> req = vqtest::hexBytes(hdrHex(1, 0));
    EXPECT_EQ(writeblock(s, reinterpret_cast<const char *>(req.data()), 28), 28);
    char buf[28];
    EXPECT_EQ(readblock(s, buf, 28), -1);  // ten bytes, then nothing: not a hang
    // Tells a stalled peer from one that closed, which gives ECONNRESET in the test above.
    EXPECT_EQ(errno, EAGAIN);
    close(s);
}

// Also switches the descriptor between non-blocking and blocking mode and reads the flag back
// after each change.
TEST(BlockIo, SocktimerTimesOutOnASilentPeer) {
    vqtest::TestPeer peer;
    ASSERT_TRUE(peer.start("request\nsilence\n"));
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = loopback(peer.port());
    ASSERT_EQ(connect(s, sa(a), sizeof(a)), 0);
    // 0 stands for no event within the 50 ms.
    EXPECT_EQ(socktimer(s, 50), 0);
    EXPECT_EQ(_ioublock_(s), 0);
    EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    char buf[4];
    EXPECT_EQ(writenonblock(s, buf, 4), 4);
    EXPECT_EQ(_ioblock_(s), 0);
    EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    close(s);
}

TEST_F(ChanIoTest, MergedChunksGoOutAsOneMessage) {
    init();
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request\nsilence\n", o));
    struct sockaddr_in a = loopback(peer.port());
    chan_entry *c = _chanOpen_(sa(a), 5000);
    ASSERT_NE(c, nullptr);
    // While this flag is set, queued pieces are held back and not placed on the send queue, as the
    // count of 0 below shows.
    c->flags |= CHAN_FLAG_CHUNK;
    _chanEnque_(c, heapCopy("AAAAA"), 5);
    _chanEnque_(c, heapCopy("BBBBBBB"), 7);
    _chanEnque_(c, heapCopy("CCCCCCCCC"), 9);
    EXPECT_EQ(c->send->count, 0);
    // Joins the pieces under one header with opcode 77 and ends the chunk mode.
    ASSERT_EQ(chanMerge(c, 77), 0);
    EXPECT_EQ(c->flags & CHAN_FLAG_CHUNK, 0);
    ASSERT_EQ(c->send->count, 1);
    // One header and the three pieces: 28 + 5 + 7 + 9 = 49 bytes, of which the header's length
    // field counts 21.
    EXPECT_EQ(reinterpret_cast<chan_buf *>(c->send->forw)->len, 49);
    list_t *active = nullptr;
    // At most 50 polls of 100 ms, about 5 s, and it stops as soon as the queue is empty.
    for (int i = 0; i < 50 && c->send->count > 0; i++) _chanPoll_(nullptr, 0, &active, 100);
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(vqtest::hexText(peer.requests().at(0).bytes),
              vqtest::hexText(vqtest::hexBytes(hdrHex(77, 21) + "4141414141 42424242424242 434343434343434343")));
}

// With writeBatch 0 each poll sends one message, so a long queue on one channel cannot hold up the
// loop.
TEST_F(ChanIoTest, OneMessagePerPollWithWriteBatchZero) {
    init(0);
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request repeat\nsilence\n", o));
    struct sockaddr_in a = loopback(peer.port());
    chan_entry *c = _chanOpen_(sa(a), 5000);
    ASSERT_NE(c, nullptr);
    // Opcodes 100 to 109 number the messages, which makes their order visible at the peer.
    for (int i = 0; i < 10; i++) ASSERT_EQ(chanEnqueHeader(c, 100 + i, 0), 0);
    list_t *active = nullptr;
    // Ten are queued, so 9 remain after the first poll and 0 after the tenth.
    for (int left = 9; left >= 0; left--) {
        _chanPoll_(nullptr, 0, &active, 1000);
        EXPECT_EQ(c->send->count, left);
    }
    ASSERT_TRUE(peer.waitForRequests(10));
    std::vector<vqtest::PeerRequest> got = peer.requests();
    for (int i = 0; i < 10; i++)  // oldest first
        EXPECT_EQ(vqtest::hexText(got.at(static_cast<size_t>(i)).bytes),
                  vqtest::hexText(vqtest::hexBytes(hdrHex(100 + i, 0))));
}

TEST_F(ChanIoTest, ReceivesPiecesIntoOneBlockAndKeepsItWhole) {
    init();
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    // A header dripped byte by byte, a body in two pieces, then a second
    // message right behind it.
    ASSERT_TRUE(peer.start("request\ndrip 2 " + hdrHex(5, 6) + "\nreply 6162\ndelay 50\nreply 63646566 " +
                               hdrHex(6, 0) + "\n",
                           o));
    chan_entry *c = openAndAsk(peer);
    ASSERT_NE(c, nullptr);
    // The descriptor must be closed on exec, or a started program would keep the connection open.
    EXPECT_EQ(vqtest::inheritableFds().count(c->sock), 0u);  // not handed to started programs
    chan_buf *b = nullptr;
    // Nothing has been received yet, so there is no message to look at.
    EXPECT_EQ(_chanPeek_(c, &b), -1);
    ASSERT_EQ(pollUntilSet(c), CHAN_READY);
    // Peeking leaves the message in the channel; it can be looked at again below.
    ASSERT_EQ(_chanPeek_(c, &b), 0);
    EXPECT_EQ(vqtest::hexText(bytesOf(b)), vqtest::hexText(vqtest::hexBytes(hdrHex(5, 6) + "616263646566")));
    // The second message is waiting on the socket: the first stays whole
    // until the caller takes it.
    list_t *active = nullptr;
    _chanPoll_(nullptr, 0, &active, 200);
    EXPECT_EQ(c->ready, CHAN_READY);
    ASSERT_EQ(_chanPeek_(c, &b), 0);
    // 28 header bytes and 6 of body. A larger value would mean that the next header had been
    // appended to this message.
    EXPECT_EQ(b->len, 34);
    EXPECT_EQ(vqtest::hexText(bytesOf(b)), vqtest::hexText(vqtest::hexBytes(hdrHex(5, 6) + "616263646566")));
    // Taking the message makes room for the next one, which the following polls then read.
    _chanFreeBuf_(_chanDequeue_(c));
    // A header-only message is ready in the step that completes it.
    ASSERT_EQ(pollUntilSet(c), CHAN_READY);
    b = _chanDequeue_(c);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vqtest::hexText(bytesOf(b)), vqtest::hexText(vqtest::hexBytes(hdrHex(6, 0))));
    _chanFreeBuf_(b);
    EXPECT_EQ(_chanDequeue_(c), nullptr);
}

// Each header must put the channel into the error state with its own log line, whether the opcode
// is refused, the length is impossible or the peer reports a failure.
TEST_F(ChanIoTest, RefusedAndHostileHeaders) {
    // The length is unsigned on the wire but logged as signed, so 0xffffffff appears as -1.
    struct Case {
        int opcode;
        unsigned length;
        const char *log;
    } cases[] = {
        {12345, 0, "_doread_(): invalid 12345 operation code received socket %d from %s, abort connection"},
        {7, 0xffffffffu, "_doread_(): invalid message length -1 from %s"},
        {7, 0x7fffffffu, "_doread_(): invalid message length 2147483647 from %s"},
        {-2, 0, "_doread_(): Operations were declined by %s, since authenticaiton is required."},
        {-5, 0, "_doread_(): connection of %s closed due to message-integrity failure."},
    };
    init(0, refuse12345);
    for (const Case &k : cases) {
        vqtest::TestPeer peer;
        vqtest::PeerOptions o;
        o.headerLen = 28;
        ASSERT_TRUE(peer.start("request\nreply " + hdrHex(k.opcode, k.length) + "\n", o));
        chan_entry *c = openAndAsk(peer);
        ASSERT_NE(c, nullptr);
        // The integrity reply is expected on a channel that has authenticated, so the flag is set
        // by hand before the first poll.
        if (k.opcode == -5) c->flags |= CHAN_FLAG_AUTH_CLIENT;
        EXPECT_EQ(pollUntilSet(c), CHAN_ERROR) << k.opcode;
        char text[256];
        // The one format that takes the socket number in front of the peer's name.
        if (k.opcode == 12345)
            snprintf(text, sizeof(text), k.log, c->sock, c->who);
        else
            snprintf(text, sizeof(text), k.log, c->who);
        EXPECT_NE(err_.text().find(text), std::string::npos) << text << "\n" << err_.text();
        // Closed after each case, so the failed channel does not take part in the polls of the
        // next.
        _chanClose_(c);
    }
}

TEST_F(ChanIoTest, PollWithCallerEntriesAndFailedConnect) {
    init();
    list_t *active = nullptr;
    EXPECT_EQ(_chanPoll_(nullptr, 0, &active, 0), 0);
    // The list handed back is the table's own, not a copy, so the caller must not free it.
    EXPECT_EQ(active, chanTable_.active);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    struct pollfd mine = {fds[0], POLLIN, 0};
    EXPECT_EQ(_chanPoll_(&mine, 1, &active, 0), 1);
    // The caller's entries are placed at the start of the table's poll array, and the result is
    // read there, at index 0.
    EXPECT_NE(chanTable_.socks[0].revents & POLLIN, 0);
    close(fds[0]);
    close(fds[1]);

    // A refused asynchronous connect: the callback hears 0 and the channel
    // is dormant, then moved to `inactive` by the next poll.
    static int heard = -1;
    // The initialiser above runs once per process, so a repeated run needs this reset.
    heard = -1;
    int port = vqtest::reservedPort();
    struct sockaddr_in a = loopback(port);
    chan_entry *c = _chanOpenAsync_(sa(a), 2000, [](chan_entry *, int ok) { heard = ok; });
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 50 && heard == -1; i++) _chanPoll_(nullptr, 0, &active, 100);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(c->state, CHAN_DORMANT);
    int inactiveBefore = chanTable_.inactive->count;
    // The callback runs while the channel is still on the active list; one further poll moves it,
    // which raises the count by exactly one.
    _chanPoll_(nullptr, 0, &active, 0);
    EXPECT_EQ(chanTable_.inactive->count, inactiveBefore + 1);
}

// Puts a plain channel into the authenticating state by hand and has the peer send ordinary data,
// which must be answered with a decline.
TEST_F(ChanIoTest, AuthenticatingChannelDeliversNoPlainData) {
    init();
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request\nreply " + hdrHex(8, 0) + "\n", o));
    chan_entry *c = openAndAsk(peer);
    ASSERT_NE(c, nullptr);
    // Set after the open and before the first poll, so the peer's data meets a channel that is
    // still authenticating.
    c->state = CHAN_AUTH_SERVER;
    c->flags |= CHAN_FLAG_AUTH_SERVER;
    // The data is declined (-2) and never handed over.
    list_t *active = nullptr;
    // The peer's second request is the decline. Checking ready after every poll also catches a
    // message that would be handed over just briefly.
    for (int i = 0; i < 50 && peer.requests().size() < 2; i++) {
        _chanPoll_(nullptr, 0, &active, 100);
        EXPECT_NE(c->ready, CHAN_READY);
    }
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_EQ(peer.requests().at(1).bytes, vqtest::hexBytes(hdrHex(-2, 0)));
    EXPECT_NE(c->flags & CHAN_FLAG_AUTH_FAILED, 0);
    EXPECT_EQ(_chanDequeue_(c), nullptr);
}
