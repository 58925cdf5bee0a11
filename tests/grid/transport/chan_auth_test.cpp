// Channel authentication and message protection: the token and reply
// frames against bytes written by hand, the client against the loopback
// peer, and client and server channels of this library exchanging tokens
// through the parameter-driven test security plug-in, all driven by the poll
// loop with deadlines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grid/transport/chan_auth.h"
#include "grid/transport/chan_io.h"
#include "grid/transport/chan_protect.h"
#include "grid/transport/chan_table.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/log_class.h"
#include "grid/transport/sec_plugin.h"
#include "tests/grid/plugin_dir.h"
#include "tests/grid/transport/chan_fixture.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Drives the authentication exchange and the protection of messages, from single frames on a
// hand-built channel up to live client and server channels in one process. The fixture fills a
// parameter block with copies of a stub plug-in, _chanInit_ loads them into the shared chanTable_,
// and pollUntil then runs the poll loop and accepts the server side. A test therefore adds its
// entries first, initialises the table next and connects last. The outcome of a connect arrives
// through the global below: -1 while undecided, then the callback's 0 or 1. Log expectations
// search the text captured from descriptor 2.
int gConnectOk = -1;
// Runs inside _chanPoll_, so a test has to set gConnectOk back to -1 before each further connect
// or it would read the previous result.
void onConnect(chan_entry *, int ok) { gConnectOk = ok; }

using chantest::hdrHex;
using chantest::loopback;
using chantest::sa;

// A token message: the header, the XDR opaque (length twice, the bytes, the padding).
std::string tokenHex(const std::string &bytesHex, unsigned n) {
    // Rounds up to a multiple of four: 66 bytes give 69 / 4 * 4 = 68, 2 bytes give 4, and 0 stays
    // 0.
    unsigned padded = (n + 3) / 4 * 4;
    char lens[32];
    snprintf(lens, sizeof(lens), " %08x %08x ", n, n);
    std::string pad;
    for (unsigned i = n; i < padded; i++) pad += " 00";
    // The header's length counts the two length words and the padding, while the length words hold
    // the unpadded n. For n = 66 that is 8 + 68 = 76 in the header and 66 in both words.
    return hdrHex(-1, 8 + padded) + lens + bytesHex + pad;
}

// Each byte gets a leading blank, so the text can be appended straight after other hex text.
std::string zeros(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += " 00";
    return s;
}

// Copies the bytes, so the result stays usable after the buffer is freed or rewrapped.
std::vector<uint8_t> bytesOf(const chan_buf *b) { return std::vector<uint8_t>(b->data, b->data + b->len); }

// The list is a ring whose head is itself a node, so an empty queue is one whose back link points
// at the head. The cast works because a chan_buf begins with the two list links.
chan_buf *oldest(list_t *q) { return q->back != q ? reinterpret_cast<chan_buf *>(q->back) : nullptr; }

// Uses malloc because the block is released with free. After _chanEnque_ the tests no longer touch
// it; in the direct dataWrap tests the test frees b.data itself.
char *heapCopy(const std::vector<uint8_t> &v) {
    char *p = static_cast<char *>(malloc(v.size()));
    memcpy(p, v.data(), v.size());
    return p;
}

// _chanAuthServerSocket_ returns just a descriptor, so the entry is found by walking the ring of
// active channels until the head comes round again.
chan_entry *channelOf(int sock) {
    for (list_t *e = chanTable_.active->forw; e != chanTable_.active; e = e->forw) {
        auto *c = reinterpret_cast<chan_entry *>(e);
        if (c->sock == sock) return c;
    }
    return nullptr;
}

// Fixture for one table and at most one listener, with one accepted channel at a time. Call
// entry() as often as needed, then _chanInit_(&prm_), then connectPair() or listen(); entries
// added after the initialisation reach the table only if the test copies them there itself.
class ChanAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        gConnectOk = -1;
        // Values from the shell that started the test must not influence how the plug-ins are
        // found or set up.
        env_.unset("RUK_LIBDIR");
        env_.unset("SEC_PLUGIN_PARAM");
        // Opened at debug level because several tests look for debug lines as well as errors.
        vem_openlog("authtest", nullptr, 1, "LOG_DEBUG");
    }
    void TearDown() override { vem_closelog(); }

    // Entry i of the parameters: the stub copied under file, kind 1 (server)
    // or 0 (client).
    void entry(int kind, const std::string &file, const char *param, const char *p1 = "alice",
               const char *p2 = "bob") {
        // Each entry gets its own copy of the stub, and the file name is what becomes the
        // registered name: "p" here is the name that a client later passes to _chanAuthOpenAsync_.
        std::string path = plugins_.add(VQ_SEC_STUB, file);
        names_.push_back(path);
        // Entries take slots in call order, which tests rely on when they address authEnt[0] or
        // authEnt[1] directly.
        chan_auth_ent &e = prm_.authEnt[prm_.nAuth++];
        e.kind = kind;
        // Points into names_, so the string must neither move nor go away while prm_ is in use;
        // the constructor's reserve sees to that.
        e.pluginName = const_cast<char *>(names_.back().c_str());
        // The parameter and principals are stored as bare pointers too. Callers pass string
        // literals, which outlive the test.
        e.pluginParam = const_cast<char *>(param);
        e.principal = const_cast<char *>(p1);
        e.principal2 = const_cast<char *>(p2);
    }

    // An authenticating listener on a port of the system's choice.
    void listen() {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // getsockname below finds out which one it was.
        int s = _chanAuthServerSocket_(0, 0);
        ASSERT_GE(s, 0);
        listener_ = channelOf(s);
        ASSERT_NE(listener_, nullptr);
        // Large enough for either address family, as the listener may be an IPv6 or an IPv4
        // socket.
        struct sockaddr_storage ss;
        socklen_t len = sizeof(ss);
        ASSERT_EQ(getsockname(s, reinterpret_cast<struct sockaddr *>(&ss), &len), 0);
        port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<struct sockaddr_in6 *>(&ss)->sin6_port
                                               : reinterpret_cast<struct sockaddr_in *>(&ss)->sin_port);
    }

    // Polls (accepting on the listener) until done() holds; false after 5 s.
    bool pollUntil(const std::function<bool()> &done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        list_t *active = nullptr;
        while (std::chrono::steady_clock::now() < end) {
            // Tested before polling, so a condition that already holds returns without another
            // step of the loop.
            if (done()) return true;
            // The 50 ms limit keeps an idle poll from running far past the deadline.
            _chanPoll_(nullptr, 0, &active, 50);
            // Accepts one connection and then leaves the listener alone while server_ is set. A
            // test that wants a second connection sets server_ back to null first.
            if (listener_ != nullptr && listener_->ready == CHAN_READY && server_ == nullptr)
                server_ = _chanAccept_(listener_);
        }
        // One last look, since the final poll may have fulfilled the condition just as the time
        // ran out.
        return done();
    }

    // Client and server channels through a completed exchange.
    void connectPair(const char *name = "p") {
        listen();
        struct sockaddr_in a = loopback(port_);
        // Returns before the exchange has run; the tokens travel during the polls below.
        client_ = _chanAuthOpenAsync_(sa(a), 5000, onConnect, nullptr, nullptr, name);
        ASSERT_NE(client_, nullptr);
        // Both ends are awaited because they need not finish in the same poll: the client's
        // callback may run while the server has not yet reached CHAN_CONNECTED, or the other way
        // round.
        ASSERT_TRUE(pollUntil([&] { return gConnectOk != -1 && server_ != nullptr && server_->state == CHAN_CONNECTED; }))
            << err_.text();
        ASSERT_EQ(gConnectOk, 1);
    }

    // Sends one message from a channel and polls until the other side has a
    // whole message or fails.
    bool carry(chan_entry *from, chan_entry *to, const std::vector<uint8_t> &msg) {
        // The channel takes over the copy, so msg can be used again for another direction.
        _chanEnque_(from, heapCopy(msg), static_cast<int>(msg.size()));
        // A failure on either side also ends the wait and yields true. Callers must therefore
        // check ready or the flags themselves to learn whether the message arrived.
        return pollUntil([&] { return to->ready == CHAN_READY || to->ready == CHAN_ERROR || from->ready == CHAN_ERROR; });
    }

    vqtest::EnvGuard env_;
    vqtest::PluginDir plugins_;
    // Owns the paths that pluginName points to.
    std::vector<std::string> names_ = std::vector<std::string>();
    chan_prm prm_ = {};
    // Null until listen() has run; pollUntil then skips accepting, as in the tests against the
    // scripted peer.
    chan_entry *listener_ = nullptr;
    // Set by pollUntil when it accepts, so it can still be null after a wait that did not ask for
    // it.
    chan_entry *server_ = nullptr;
    chan_entry *client_ = nullptr;
    int port_ = 0;
    // Being a member, it starts capturing before SetUp opens the log, so the log's first lines are
    // caught too.
    vqtest::CaptureFd err_{2};

public:
    // Reserving up front stops push_back from reallocating within that capacity. A reallocation
    // would move the strings and could leave earlier pluginName pointers dangling.
    ChanAuthTest() { names_.reserve(CHAN_MAX_AUTH); }
};

// Opcode 7 with an 8-byte body, 28 + 8 = 36 bytes in all. The body holds the readable word
// "hello", which a later test searches for in the log.
const std::vector<uint8_t> kMessage = vqtest::hexBytes(hdrHex(7, 8) + " 68 65 6c 6c 6f 21 00 00");

}  // namespace

// Calls the packing, reply and text functions on a channel built on the stack, without connection
// or poll loop, so each frame can be compared byte for byte.
TEST_F(ChanAuthTest, TokenAndReplyFrames) {
    entry(0, "p", "serverok");
    ASSERT_EQ(_chanInit_(&prm_), 0);
    // The registered name is the last part of the plug-in's path, not the whole path.
    EXPECT_STREQ(chanTable_.prm.authEnt[0].registeredName, "p");
    chan_entry c = {};
    c.auth_send = listmake("auth_send");
    c.send = listmake("send");
    // The state decides the queue: while authenticating, replies go to auth_send, and once
    // connected they go to send.
    c.state = CHAN_AUTH_CLIENT;
    char field[CHAN_AUTH_NAMELEN] = "p";
    // With a name field the token is preceded by 64 bytes of name: 64 + 2 = 66 (0x42) bytes of
    // payload, padded to 68, plus the two length words makes 76 (0x4C) in the header.
    ASSERT_EQ(PackToken(&c, "AB", 2, field), 0);
    EXPECT_EQ(bytesOf(oldest(c.auth_send)),
              vqtest::hexBytes("00000006 FFFFFFFF 0000004C" + zeros(16) + " 00000042 00000042 70" + zeros(63) +
                               " 41 42 00 00"));
    void *tok = nullptr;
    int n = 0;
    // Unpacking strips the length words and the padding but not the name field, so the token
    // itself starts at offset 64 of a block that the caller frees.
    ASSERT_EQ(UnpackToken(&c, oldest(c.auth_send), &tok, &n), 0);
    EXPECT_EQ(n, 66);
    EXPECT_EQ(memcmp(static_cast<char *>(tok) + 64, "AB", 2), 0);
    free(tok);
    _chanFreeBuf_(reinterpret_cast<chan_buf *>(listpop(c.auth_send)));

    // A decline is a bare header with opcode -2 and length 0, and queuing it also marks the
    // channel as failed.
    ASSERT_EQ(_chanauthErrorReply_(&c, -2), 0);
    EXPECT_EQ(bytesOf(oldest(c.auth_send)), vqtest::hexBytes("00000006 FFFFFFFE 00000000" + zeros(16)));
    EXPECT_EQ(c.flags, CHAN_FLAG_AUTH_FAILED);
    // With writeBatch 0 one send step writes one whole message.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    c.sock = sv[0];
    // Without a name field just the token is packed. It now waits behind the -2 reply, giving the
    // queue two messages.
    ASSERT_EQ(PackToken(&c, "AB", 2, nullptr), 0);
    EXPECT_EQ(WriteToken(&c), 0);
    // One message is left, and the bytes read next are the -2 header: the reply queued first has
    // gone out first.
    EXPECT_EQ(c.auth_send->count, 1);
    char got[28];
    ASSERT_EQ(read(sv[1], got, sizeof(got)), 28);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 28), vqtest::hexBytes(hdrHex(-2, 0)));
    close(sv[0]);
    close(sv[1]);
    // The descriptor is closed, so the entry must not keep its number, which the system may hand
    // out again.
    c.sock = -1;
    // Cleared so that the refused codes below can be seen to set no flag.
    c.flags = 0;
    // -4 is the opcode of a protected message and 3 is no reply code either. Both are refused,
    // with nothing queued.
    EXPECT_EQ(_chanauthErrorReply_(&c, -4), -1);
    EXPECT_EQ(_chanauthErrorReply_(&c, 3), -1);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.auth_send->count, 1);
    c.state = CHAN_CONNECTED;  // a connected channel queues behind its messages
    ASSERT_EQ(_chanauthErrorReply_(&c, -5), 0);
    EXPECT_EQ(c.send->count, 1);
    // Code -5 sets the integrity flag where -2 set CHAN_FLAG_AUTH_FAILED.
    EXPECT_EQ(c.flags, CHAN_FLAG_INTEGRITY);

    // Texts of the result codes.
    char buf[512];
    parseErrorMsg(buf, sizeof(buf), 19, "a", "b", "x.so");
    EXPECT_STREQ(buf, "Cannot get the credential of principal a. Or name format of a and b are not supported.");
    // A code without a text must still empty the buffer, which holds the previous message at this
    // point.
    parseErrorMsg(buf, sizeof(buf), 9, "a", "b", "x.so");
    EXPECT_STREQ(buf, "");
    parseDebugMsg(buf, sizeof(buf), 21, "a", "b", "x.so");
    EXPECT_STREQ(buf, "No such plug-in x.so");
    // Null names are accepted for a text that does not mention them.
    parseDebugMsg(buf, sizeof(buf), 13, nullptr, nullptr, nullptr);
    EXPECT_STREQ(buf, "No plug-in initialization funcion");
    void *out = nullptr;
    int len = 0;
    // Request 2 hands back an allocated copy of the name with its length, 3 for "bob", leaving out
    // any terminator; the caller frees it. Other requests, or a null name, are answered with 1.
    EXPECT_EQ(channelcallback(2, const_cast<char *>("bob"), &out, &len), 0);
    EXPECT_EQ(std::string(static_cast<char *>(out), static_cast<size_t>(len)), "bob");
    free(out);
    EXPECT_EQ(channelcallback(3, const_cast<char *>("bob"), &out, &len), 1);
    EXPECT_EQ(channelcallback(1, nullptr, &out, &len), 1);
    // listfree gets no function for the elements, so the buffers still queued are popped and freed
    // first.
    for (list_t *q : {c.auth_send, c.send}) {
        while (list_t *e = listpop(q)) _chanFreeBuf_(reinterpret_cast<chan_buf *>(e));
        listfree(q, nullptr);
    }
}

// Replays a two-round exchange from a script, so the bytes that the client puts on the wire can be
// checked without the library's own server side.
TEST_F(ChanAuthTest, ClientAgainstTheLoopbackPeer) {
    // The peer answers the first token with S1 and the second with OK.
    std::string name64(64, 'n');
    entry(0, name64, nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    vqtest::TestPeer peer;
    vqtest::PeerOptions o;
    // The size of the grid header, seven words of four bytes, which the peer needs to split the
    // stream into requests.
    o.headerLen = 28;
    ASSERT_TRUE(peer.start("request\nreply " + tokenHex("53 31", 2) + "\nrequest\nreply " + tokenHex("4f 4b", 2) + "\n", o));
    struct sockaddr_in a = loopback(peer.port());
    chan_entry *c = _chanAuthOpenAsync_(sa(a), 5000, onConnect, nullptr, nullptr, name64.c_str());
    ASSERT_NE(c, nullptr);
    // The open returns while the connect is still under way; nothing has been sent yet.
    EXPECT_EQ(c->state, CHAN_CONNECTING);
    ASSERT_TRUE(pollUntil([&] { return gConnectOk != -1; }));
    EXPECT_EQ(gConnectOk, 1);
    EXPECT_EQ(c->state, CHAN_CONNECTED);
    ASSERT_TRUE(peer.waitForRequests(2));
    std::string nameHex;
    for (int i = 0; i < 64; i++) nameHex += " 6e";  // the field holds the whole name, no terminator
    // The first token carries the plug-in name in front: 64 + 2 = 66 bytes.
    EXPECT_EQ(vqtest::hexText(peer.requests().at(0).bytes), vqtest::hexText(vqtest::hexBytes(tokenHex(nameHex + " 43 31", 66))));
    // From the second token on the name is left out, so 2 bytes of payload remain and the header
    // says 8 + 4 = 12.
    EXPECT_EQ(peer.requests().at(1).bytes, vqtest::hexBytes(tokenHex("43 32", 2)));
}

TEST_F(ChanAuthTest, ClientRefusedByThePeer) {
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    // The log member is a format that takes the peer's name, or null where no particular line is
    // expected.
    struct Case {
        std::string reply;
        const char *log;
    };
    // Four ways to fail during the exchange: a decline, an empty token, a length far too large to
    // be read, and ordinary data sent before authentication is complete.
    const std::vector<Case> cases = {
        {hdrHex(-2, 0), "ReadToken(): authentication request was declined by %s."},
        {tokenHex("", 0), nullptr},  // an empty token ends the exchange
        {hdrHex(-1, 0x7fffffff), "ReadToken(): invalid message length 2147483647 from %s"},
        {hdrHex(7, 4) + " 61 62 63 64", "ReadToken(): unauthenticated data from %s before authentication completed"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.reply);
        // The callback's result from the previous case would otherwise end the wait below at once.
        gConnectOk = -1;
        vqtest::TestPeer peer;
        vqtest::PeerOptions o;
        o.headerLen = 28;
        ASSERT_TRUE(peer.start("request\nreply " + k.reply + "\n", o));
        struct sockaddr_in a = loopback(peer.port());
        chan_entry *c = _chanAuthOpenAsync_(sa(a), 5000, onConnect, nullptr, nullptr, "p");
        ASSERT_NE(c, nullptr);
        // Copied because the expected log text needs the name as it stood before the failure.
        std::string who = c->who;
        ASSERT_TRUE(pollUntil([&] { return gConnectOk != -1; }));
        EXPECT_EQ(gConnectOk, 0);  // the connect callback hears of the failure
        // The failed entry stays readable after the callback, so state and flags can be checked;
        // the test closes it at the end of the case.
        EXPECT_EQ(c->state, CHAN_DORMANT);
        EXPECT_NE(c->flags & CHAN_FLAG_AUTH_FAILED, 0);
        if (k.log != nullptr) {
            char text[256];
            snprintf(text, sizeof(text), k.log, who.c_str());
            EXPECT_NE(err_.text().find(text), std::string::npos) << text << "\n" << err_.text();
        }
        _chanClose_(c);
    }
    // Nothing needs to listen there: "q" is not a registered name, and the open fails with null on
    // that account.
    struct sockaddr_in a = loopback(1);
    EXPECT_EQ(_chanAuthOpenAsync_(sa(a), 5000, onConnect, nullptr, nullptr, "q"), nullptr);
    EXPECT_NE(err_.text().find("Plug-in q has not been load in"), std::string::npos);
}

// Runs both ends with different principals through the full exchange, then sends a message each
// way and finally looks at the protected form itself.
TEST_F(ChanAuthTest, TwoRoundExchangeBetweenChannels) {
    entry(1, "p", "serverok");
    entry(0, "p", nullptr, "carol", "dave");
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    EXPECT_EQ(client_->state, CHAN_CONNECTED);
    EXPECT_STREQ(server_->remoteUser, "remote-user");
    EXPECT_EQ(server_->flags & (CHAN_FLAG_UNAUTH_DATA | CHAN_FLAG_AUTH_FAILED), 0);
    // Messages cross both ways protected (XOR) and arrive unchanged; the
    // protection's debug lines name the peer, never the bytes.
    vemlogclass |= VEM_LC_AUTH;
    ASSERT_TRUE(carry(client_, server_, kMessage));
    std::string err = err_.text();
    EXPECT_NE(err.find("dataWrap(): protecting a message to " + std::string(client_->who)), std::string::npos) << err;
    EXPECT_NE(err.find("dataUnwrap(): restored a message from " + std::string(server_->who)), std::string::npos) << err;
    EXPECT_EQ(err.find("hello"), std::string::npos);
    ASSERT_EQ(server_->ready, CHAN_READY);
    // Dequeuing passes the buffer to the test, which has to free it.
    chan_buf *got = _chanDequeue_(server_);
    EXPECT_EQ(bytesOf(got), kMessage);
    _chanFreeBuf_(got);
    ASSERT_TRUE(carry(server_, client_, kMessage));
    got = _chanDequeue_(client_);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(bytesOf(got), kMessage);
    _chanFreeBuf_(got);

    // On the wire a message is a -4 frame; one already protected is not protected again.
    chan_buf b = {nullptr, nullptr, heapCopy(kMessage), 0, static_cast<int>(kMessage.size())};
    // Works on a buffer outside any queue, so the frame can be inspected; data and len are
    // replaced by those of the protected message.
    ASSERT_EQ(dataWrap(client_, &b), 0);
    std::vector<uint8_t> wrapped = bytesOf(&b);
    // The last word is the new length, 0x2c = 44: two length words (8 bytes) and the 36 bytes of
    // the protected original, header included.
    EXPECT_EQ(std::vector<uint8_t>(wrapped.begin(), wrapped.begin() + 12), vqtest::hexBytes("00000006 fffffffc 0000002c"));
    EXPECT_EQ(wrapped.size(), 28u + 8 + 36);
    // The -4 opcode marks the buffer as done, so a second call succeeds and changes nothing.
    ASSERT_EQ(dataWrap(client_, &b), 0);
    EXPECT_EQ(bytesOf(&b), wrapped);
    // Frees the block that dataWrap left behind, not necessarily the one that heapCopy made.
    free(b.data);
    _chanClose_(client_);
}

// The client knows its plug-in but the server does not. The server has to answer with a decline
// rather than leave the client waiting.
TEST_F(ChanAuthTest, UnknownPluginNameIsDeclined) {
    entry(1, "p", nullptr);
    entry(0, "q", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    listen();
    struct sockaddr_in a = loopback(port_);
    client_ = _chanAuthOpenAsync_(sa(a), 5000, onConnect, nullptr, nullptr, "q");
    ASSERT_NE(client_, nullptr);
    // The server's side of the table forgets q, as a server without that
    // entry would (both sides share one table here).
    char *q = chanTable_.prm.authEnt[1].registeredName;
    // Cleared after the open, which needs the name to find the client's entry, and before the
    // first poll, in which the server looks it up.
    chanTable_.prm.authEnt[1].registeredName = nullptr;
    std::string who = client_->who;
    ASSERT_TRUE(pollUntil([&] { return gConnectOk != -1; }));
    EXPECT_EQ(gConnectOk, 0);
    std::string err = err_.text();
    EXPECT_NE(err.find("doServerAuthentication(): server security plug-in q not found."), std::string::npos) << err;
    EXPECT_NE(err.find("ReadToken(): authentication request was declined by " + who + "."), std::string::npos) << err;
    ASSERT_NE(server_, nullptr);
    // The server stays in the authenticating state with the failure flag set and no security
    // context, so it never counts as connected.
    EXPECT_EQ(server_->state, CHAN_AUTH_SERVER);
    EXPECT_NE(server_->flags & CHAN_FLAG_AUTH_FAILED, 0);
    EXPECT_EQ(server_->secCtx, nullptr);
    // Gives the table its name back, as the table owns that string.
    chanTable_.prm.authEnt[1].registeredName = q;
}

// Sends a plain message to an authenticating listener twice, first with unauthenticated data
// refused and then with it allowed. Table and listener are set up in the first pass and kept for
// the second.
TEST_F(ChanAuthTest, UnauthenticatedDataIsDeclinedUnlessAllowed) {
    for (int allow : {0, 1}) {
        SCOPED_TRACE(allow);
        chanAuthAllowUnauth_ = allow;
        // No entries at all: neither side has a plug-in in this test.
        chan_prm prm = {};
        if (allow == 0) {
            ASSERT_EQ(_chanInit_(&prm), 0);
        }
        if (listener_ == nullptr) listen();
        // Lets pollUntil accept the connection of this pass; it would otherwise keep the channel
        // from the pass before.
        server_ = nullptr;
        struct sockaddr_in a = loopback(port_);
        chan_entry *plain = _chanOpen_(sa(a), 5000);
        ASSERT_NE(plain, nullptr);
        _chanEnque_(plain, heapCopy(kMessage), static_cast<int>(kMessage.size()));
        if (allow == 0) {
            // The sender learns of the refusal from the reply and goes into the error state.
            ASSERT_TRUE(pollUntil([&] { return plain->ready == CHAN_ERROR; }));
            EXPECT_NE(err_.text().find("Operations were declined by"), std::string::npos);
            ASSERT_NE(server_, nullptr);
            // The refused message must not reach the receiver's queue, even though it arrived
            // whole.
            EXPECT_NE(server_->ready, CHAN_READY);
            EXPECT_EQ(server_->recv->count, 0);
            EXPECT_NE(server_->flags & CHAN_FLAG_AUTH_FAILED, 0);
        } else {
            ASSERT_TRUE(pollUntil([&] { return server_ != nullptr && server_->ready == CHAN_READY; }));
            EXPECT_EQ(server_->state, CHAN_CONNECTED);
            // The channel counts as connected, but the flag and the missing remote user tell the
            // caller that nobody was authenticated.
            EXPECT_NE(server_->flags & CHAN_FLAG_UNAUTH_DATA, 0);
            EXPECT_EQ(server_->remoteUser, nullptr);
            chan_buf *got = _chanDequeue_(server_);
            EXPECT_EQ(bytesOf(got), kMessage);
            _chanFreeBuf_(got);
        }
        _chanClose_(plain);
        _chanClose_(server_);
    }
}

// Each case makes one entry fail at a different step and expects -1, no registered name and a log
// line naming the cause.
TEST_F(ChanAuthTest, InitialisationFailuresStopTheTable) {
    struct Case {
        std::string file;
        const char *param;
        std::string log;
    };
    // One character more than the 64-byte name field holds; a name of exactly 64 is accepted in
    // the loopback peer test.
    std::string name65(65, 'x');
    const std::vector<Case> cases = {
        {name65, nullptr, "_AuthServerInit_(): plug-in name " + name65 + " too long."},
        {"p", "clientstart=11",
         "_AuthClientInit_(): Authentication failed: With principal a and b. Restart daemon after error is fixed"},
        {"p", "clientinit=19",
         "_AuthClientInit_(): client security plug-in initialization failed. Cannot get the credential of principal "
         "a. Or name format of a and b are not supported. Restart daemon after error is fixed."},
        {"p", "init=23",
         "_AuthClientInit_(): channel security plug-in initialization failed. RUK_AUTH_CONF is not properly defined. "
         "Restart daemon after error is fixed."},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.log);
        // Sets nAuth back to 0, so that entry() fills slot 0 again.
        prm_ = chan_prm{};
        entry(i == 0 ? 1 : 0, c.file, c.param, "a", "b");
        int rc;
        if (i == 0) {
            rc = _chanInit_(&prm_);
        } else {
            if (i == 1) {
                // The table's own copies of the first entry make way for the test's.
                chan_auth_ent &o = chanTable_.prm.authEnt[0];
                // Needed in the second case alone. After the first, slot 0 holds strings allocated
                // by _chanInit_; later it holds the test's own pointers, which must not be freed.
                for (char *p : {o.pluginName, o.principal, o.principal2, o.pluginParam}) free(p);
            }
            // Copies the pointers, not the strings, so names_ still owns the path.
            chanTable_.prm.authEnt[0] = prm_.authEnt[0];
            chanTable_.prm.nAuth = 1;
            rc = chanAuthInitEntries_();
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(chanTable_.prm.authEnt[0].registeredName, nullptr);
        EXPECT_NE(err_.text().find(c.log), std::string::npos) << err_.text();
    }
    // A plug-in file others may write is not loaded.
    prm_ = chan_prm{};
    entry(0, "open", nullptr);
    // Done after entry(), which creates the copy. Mode 0777 makes the file writable for group and
    // others.
    chmod(names_.back().c_str(), 0777);
    chanTable_.prm.authEnt[0] = prm_.authEnt[0];
    EXPECT_EQ(chanAuthInitEntries_(), -1);
    EXPECT_NE(err_.text().find("channel security plug-in initialization failed. Cannot open " + names_.back() + "."),
              std::string::npos)
        << err_.text();
}

// With a plug-in that leaves the data as it is, messages travel without the -4 frame and are still
// accepted.
TEST_F(ChanAuthTest, IdentityPluginLeavesMessagesUnwrapped) {
    entry(1, "p", "serverok identity");
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    chan_buf b = {nullptr, nullptr, heapCopy(kMessage), 0, static_cast<int>(kMessage.size())};
    // Comparing the pointer shows that the very same block is kept, not an equal copy.
    char *before = b.data;
    ASSERT_EQ(dataWrap(client_, &b), 0);
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(bytesOf(&b), kMessage);
    free(b.data);
    ASSERT_TRUE(carry(client_, server_, kMessage));
    chan_buf *got = _chanDequeue_(server_);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(bytesOf(got), kMessage);
    _chanFreeBuf_(got);
}

// The client protects its message while the server has no protection set up. The server drops it
// and the failure reaches the client as well.
TEST_F(ChanAuthTest, ProtectedMessageWhereNoProtectionIsConfiguredFailsTheChannel) {
    entry(1, "p", "serverok identity=server");
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    ASSERT_TRUE(carry(client_, server_, kMessage));
    // A second wait, because carry may already have ended before the server's reply got back to
    // the client.
    ASSERT_TRUE(pollUntil([&] { return client_->ready == CHAN_ERROR; }));
    EXPECT_NE(server_->ready, CHAN_READY);
    EXPECT_NE(server_->flags & CHAN_FLAG_INTEGRITY, 0);
    EXPECT_EQ(server_->recv->count, 0);
    std::string err = err_.text();
    EXPECT_NE(err.find("dataUnwrap(): message-integrity check is not configured"), std::string::npos) << err;
    EXPECT_NE(err.find("closed due to message-integrity failure."), std::string::npos) << err;
    // Nothing but control replies leaves the failed channel.
    _chanEnque_(server_, heapCopy(kMessage), static_cast<int>(kMessage.size()));
    // Calls the send step directly. The queue is empty afterwards because the message was
    // discarded, not because it was sent.
    _dowrite_(server_);
    EXPECT_EQ(server_->send->count, 0);
}

TEST_F(ChanAuthTest, FailedProtectionDropsTheMessage) {
    // The setting is given on the server's entry, yet it is the client's wrap that fails: in this
    // test it affects both sides.
    entry(1, "p", "serverok cryptfail=11");
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    _chanEnque_(client_, heapCopy(kMessage), static_cast<int>(kMessage.size()));
    ASSERT_TRUE(pollUntil([&] { return client_->ready == CHAN_ERROR; }));
    EXPECT_NE(client_->flags & CHAN_FLAG_INTEGRITY, 0);
    // The message is thrown away; sending it unprotected instead would defeat the protection.
    EXPECT_EQ(client_->send->count, 0);
    EXPECT_NE(err_.text().find("dataWrap(): failed to get message signature"), std::string::npos);
}

TEST_F(ChanAuthTest, PlainMessageWhereProtectionIsRequiredFailsTheChannel) {
    // Here the client sends its message plain while the server expects protection, the reverse of
    // the mismatch tested above.
    entry(1, "p", "serverok identity=client decryptfail=11");
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    ASSERT_TRUE(carry(client_, server_, kMessage));
    ASSERT_TRUE(pollUntil([&] { return client_->ready == CHAN_ERROR; }));
    EXPECT_NE(server_->flags & CHAN_FLAG_INTEGRITY, 0);
    // The plain message is not queued for the caller, although its header and body are well
    // formed.
    EXPECT_EQ(server_->recv->count, 0);
    EXPECT_NE(err_.text().find("dataUnwrap(): message-integrity check is unavailable on remote node " +
                               std::string(server_->who)),
              std::string::npos)
        << err_.text();
}

TEST_F(ChanAuthTest, ExpiredCredentialEndsTheChannelQuietly) {
    // Differs from the failed-protection test in the result code alone, 18 instead of 11, which is
    // treated as an expired credential.
    entry(1, "p", "serverok cryptfail=18");
    entry(0, "p", nullptr);
    ASSERT_EQ(_chanInit_(&prm_), 0);
    connectPair();
    _chanEnque_(client_, heapCopy(kMessage), static_cast<int>(kMessage.size()));
    ASSERT_TRUE(pollUntil([&] { return client_->ready == CHAN_ERROR; }));
    // The channel fails, but neither the integrity flag nor the error line of the other failures
    // appears.
    EXPECT_EQ(client_->flags & CHAN_FLAG_INTEGRITY, 0);
    EXPECT_EQ(client_->send->count, 0);
    EXPECT_EQ(err_.text().find("failed to get message signature"), std::string::npos);
    _chanEnque_(server_, heapCopy(kMessage), static_cast<int>(kMessage.size()));
    _dowrite_(server_);
    EXPECT_EQ(server_->state, CHAN_DORMANT);  // the server side closes without a reply
}
