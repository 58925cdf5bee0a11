// Sending request 136 to the loopback test master: the bytes on the wire
// (written by hand from the field tables), the reply codes and texts, and the
// requests the checks stop before anything is sent. Also the settling of the
// error number, the compaction of messages and the small request tests.
#include "batchconf/liveconf/live_send.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/liveconf/live_request.h"
#include "batchconf/liveconf/msg_compaction.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

using bctest::BatchEnv;
using bctest::handshakeBlock;
using bctest::hdrHex;
using bctest::kHandshakeHex;
using bctest::plainAuth;
using bctest::replyBlock;
using vqtest::Bytes;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::Wire;

namespace {

// Header (code 136, version 27), authentication block, then the body:
// actions, object_type, identity, key_value, comments, seq_number.
Bytes request136(int action, int kind, const std::string &id, const std::string &kv,
                 const std::string &comments, int seq) {
    // The header carries the length of the authentication block and the body together, so both are
    // built before it. A wrong length would put the two sides out of step, not just spoil one
    // field.
    Bytes auth = plainAuth();
    Bytes body = Wire().w(action).w(kind).s(id).s(kv).s(comments).w(seq).b;
    return vqtest::cat({hexBytes(hdrHex(136, static_cast<unsigned>(auth.size() + body.size()))), auth, body});
}

// A reply carrying one XDR text.
std::string textReply(int status, const std::string &text) {
    // The length in the reply header is that of the encoded text, with the XDR length word and
    // padding, not text.size().
    Bytes b = Wire().s(text).b;
    return replyBlock(status, hexText(b), static_cast<unsigned>(b.size()));
}

// Two scripted peers stand in for the daemons: kio runs from SetUp, while hubd gets its script
// from each test through start(), which must come before send(). The message returned by the last
// send() stays in msg, and the fixture owns it.
class LiveSend : public ::testing::Test {
protected:
    // Cluster "clA"; master "localhost".
    void SetUp() override { ASSERT_TRUE(bctest::startClusterKio(kio, &kioPort_)); }
    // This frees only the last message. A test that sends more than once frees the earlier ones
    // itself.
    void TearDown() override { free(msg); }

    // The peer is started before the configuration is written because masterConf needs the port
    // that hubd listens on. The helper returns void because the ASSERT macros leave the function
    // with a plain return.
    void start(const std::string &script) {
        ASSERT_TRUE(hubd.start(script));
        env = std::make_unique<BatchEnv>(bctest::masterConf(hubd.port(), kioPort_), false);
        ASSERT_TRUE(bctest::startAsLocalHost(*env, "127.0.0.1 localhost\n"));
    }

    // This skips the handshake the peer received, so a test compares the request bytes alone.
    Bytes sent() { return bctest::requestAfterHandshake(hubd); }

    // Sends one request and returns the call's result, leaving the reply text in msg. A null id or
    // kv stays null in the request instead of becoming an empty text, since the two are different
    // input.
    int send(int action, int kind, const char *id, const char *kv, const char *comments = nullptr,
             int seq = 0) {
        // The request takes writable char pointers, so the texts are copied into members that
        // outlive the call.
        id_ = id ? id : "";
        kv_ = kv ? kv : "";
        liveConfRequest req{
            action, kind, id ? id_.data() : nullptr, kv ? kv_.data() : nullptr, const_cast<char *>(comments),
            seq};
        int r = vqb_liveconfig(&req, &msg);
        // Whatever action code the checks work with, the caller's request must come back with the
        // code it was given; action 5 is the case that matters here.
        EXPECT_EQ(req.actions, action);
        return r;
    }

    // Set by SetUp and read by start(), which writes it into the cluster configuration.
    int kioPort_ = 0;
    vqtest::TestPeer kio, hubd;
    // Built in start() and not in SetUp, because its configuration depends on the port of hubd.
    std::unique_ptr<BatchEnv> env;
    // Backing store for the request's identity and key_value pointers; each send() overwrites it.
    std::string id_, kv_;
    char *msg = nullptr;
};

// The key-value text is tidied before it is sent: " ;MAX_JOBS=10" loses its leading blank and
// empty part and travels as "MAX_JOBS=10". The message after a plain success is an empty text, not
// null.
TEST_F(LiveSend, AcceptedRequestTravelsAsRequest136) {
    start(handshakeBlock() + replyBlock(0));
    EXPECT_EQ(send(2, 0, "u1", " ;MAX_JOBS=10", "why", 42), 0) << vqb_sysmsg();
    EXPECT_EQ(vqberrno, 0);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(hexText(sent()), hexText(request136(2, 0, "u1", "MAX_JOBS=10", "why", 42)));
}

// With status 430 the result is the number of messages, so "a; b; c" gives 3, while 432 gives 0
// and 453 gives 1, each with its text. Status 1 without a text gives -1 and an empty message. A
// 430 whose text is absent cannot be read as a reply, so it gives -1, error 61 and no message.
TEST_F(LiveSend, ReplyCodesAndTexts) {
    struct Case {
        std::string reply;
        int result, err;
        const char *text;
    } cases[] = {
        {textReply(430, "a; b; c"), 3, 430, "a; b; c"},
        {textReply(432, "done, see history"), 0, 432, "done, see history"},
        {textReply(453, "restart"), 1, 453, "restart"},
        {replyBlock(1), -1, 1, ""},
        {replyBlock(430), -1, 61, nullptr},
    };
    // Each send() opens with its own handshake, so the script repeats the handshake block in front
    // of every reply, in the order of the cases.
    std::string script;
    for (const Case &c : cases) script += handshakeBlock() + c.reply;
    start(script);
    for (const Case &c : cases) {
        // The next send() overwrites msg, so the old text is freed first. Setting it to null also
        // makes the null check of the last case meaningful.
        free(msg);
        msg = nullptr;
        EXPECT_EQ(send(2, 0, "u1", "MAX_JOBS=1"), c.result) << c.reply;
        EXPECT_EQ(vqberrno, c.err) << c.reply;
        if (c.text == nullptr)
            EXPECT_EQ(msg, nullptr);
        else
            EXPECT_STREQ(msg, c.text);
    }
}

// A reply of 150,000 messages, the size a daemon may send: each message of
// the first half comes again in the second and is dropped; what is left
// comes back in the daemon's order.
TEST_F(LiveSend, ReplyOfManyMessagesIsCompactedWhole) {
    // The messages differ in the key number, which stands outside the brackets, so no two of the
    // 75,000 can be merged into one. Only the exact repeats in the second half may go.
    const int n = 75000;
    std::string once;
    for (int i = 0; i < n; i++)
        once += (i ? "; " : "") + std::string("Key K") + std::to_string(i) + " is unknown for <u" +
                std::to_string(i % 7) + ">";
    start(handshakeBlock() + textReply(430, once + "; " + once));
    // The result counts the messages as the daemon sent them, 2 * 75,000 = 150,000, although the
    // text handed back holds half of them.
    EXPECT_EQ(send(2, 0, "u1", "MAX_JOBS=1"), 2 * n);
    EXPECT_EQ(vqberrno, 430);
    ASSERT_NE(msg, nullptr);
    // Compared as a plain truth value so that a failure prints the length and not megabytes of
    // text.
    EXPECT_TRUE(msg == once) << strlen(msg);
}

// The wire must carry 5 and not the other delete code, 4. The null key-value and comment texts
// travel as empty XDR texts.
TEST_F(LiveSend, SecondDeleteCodeIsCheckedAsDeleteAndSentAs5) {
    start(handshakeBlock() + replyBlock(0));
    EXPECT_EQ(send(5, 1, "ug1", nullptr), 0) << vqb_sysmsg();
    EXPECT_EQ(hexText(sent()), hexText(request136(5, 1, "ug1", "", "", 0)));
}

// "anything" has no key=value form, yet it goes out byte for byte. With status 0 the message stays
// null here, unlike the empty text a checked request gets.
TEST_F(LiveSend, DisableIsSentUnchecked) {
    start(handshakeBlock() + replyBlock(0));
    EXPECT_EQ(send(6, 4, "x", "anything"), 0) << vqb_sysmsg();
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(hexText(sent()), hexText(request136(6, 4, "x", "anything", "", 0)));
}

// No test master is started, so these results can come only from the checks. The result is the
// number of messages found, except that a bad identity gives -1.
TEST(LiveSendChecks, RefusedRequestsAreNotSent) {
    struct Case {
        int action, kind;
        const char *id, *kv;
        int result, err;
        const char *text;
    } cases[] = {
        {3, 0, "u1", "MAX_JOBS=1", 1, 431,
         "Live reconfiguration does not support <create> for the object <user> "},
        {2, 0, "-", "MAX_JOBS=1", -1, 431, "<-> is not a vaild value for object <user>"},
        {2, 0, "u1", "MAX_JOBS=2147483647;MAX_PEND_JOBS=x", 2, 431,
         "<x> is not valid value for the key <MAX_PEND_JOBS>; <2147483647> for keyword <MAX_JOBS> must be a "
         "valid "
         "value between 0 and 2147483646"},
        {2, 0, "u1", "NOPE=1", 1, 431, "Key-value string contains unknown keyword <NOPE>"},
        // %4094: a word of 4094 characters, which the readers would not read
        // back whole from the file.
        {2, 1, "g1", "GROUP_MEMBER=(u1 %4094)", 1, 431,
         "Key-value string contains a word longer than 4093 characters after keyword <GROUP_MEMBER>"},
        {2, 3, "hg1", "GROUP_MEMBER=%4094", 1, 431,
         "Key-value string contains a word longer than 4093 characters after keyword <GROUP_MEMBER>"},
    };
    for (const Case &c : cases) {
        std::string id = c.id, kv = c.kv;
        // The five characters "%4094" give way to 4094 letters, one more than the 4093 a word may
        // have. This is done before kv.data() is taken, since the longer text may move the buffer.
        if (size_t at = kv.find("%4094"); at != std::string::npos) kv.replace(at, 5, std::string(4094, 'x'));
        liveConfRequest req{c.action, c.kind, id.data(), kv.data(), nullptr, 0};
        char *msg = nullptr;
        EXPECT_EQ(vqb_liveconfig(&req, &msg), c.result) << c.kv;
        EXPECT_EQ(vqberrno, c.err) << c.kv;
        EXPECT_STREQ(msg, c.text) << c.kv;
        free(msg);
    }
    // No identity is a bad argument, not "No error".
    liveConfRequest none{2, 0, nullptr, nullptr, nullptr, 0};
    // Both calls fail before any message is made. The second passes no request at all and must
    // still leave msg null.
    char *msg = nullptr;
    EXPECT_EQ(vqb_liveconfig(&none, &msg), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_liveconfig(nullptr, &msg), -1);
    EXPECT_EQ(msg, nullptr);
}

// Each row gives the error number before, whether some key holds a value, the message text, and
// the number after. A number already set is kept. From 0, a text gives 430 if a key still has a
// value and 431 if none has; an empty text leaves 0.
TEST(LiveSendRules, SettlingTheErrorNumber) {
    struct Case {
        int before;
        bool value;
        const char *text;
        int after;
    } cases[] = {
        {0, true, "m", 430},    {0, false, "m", 431}, {453, true, "m", 453},  {431, true, "m", 431},
        {432, false, "m", 432}, {0, true, "", 0},     {430, false, "m", 430},
    };
    for (const Case &c : cases) {
        confKeyEnt *keys = LiC_init_user_keylist();
        // One filled key is enough to count as something left to apply, which is what separates
        // 430 from 431.
        if (c.value) keys[1].val = strdup("1");
        vqberrno = c.before;
        LiC_setRetErrCode(keys, c.text);
        EXPECT_EQ(vqberrno, c.after) << c.before << c.value << c.text;
    }
    vqberrno = 0;
    // Without a key list the number stays 0 even though there is a text.
    LiC_setRetErrCode(nullptr, "m");
    EXPECT_EQ(vqberrno, 0);
}

// Messages that differ in one bracketed value are merged and the values joined, with the wording
// turned to the plural where it is known. A difference in two brackets keeps them apart. Merging
// runs from the front: "k <a> <z>" first takes in "k <a> <y>" as <z y>, and "k <b> <y>" then
// differs from that in both places and stays alone.
TEST(LiveSendRules, Compaction) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"Unknown user <a> cannot join the group; Unknown user <b> cannot join the group",
         "Unknown users <a b> cannot join the group"},
        {"x <1>;x <1>", "x <1>"},
        {"m <a> <b>; m <c> <d>", "m <a> <b>; m <c> <d>"},
        {"<h1> is not a direct member of host group <g>; <h2> is not a direct member of host group <g>; "
         "other",
         "<h1 h2> are not direct members of host group <g>; other"},
        {"k <a> <z>; k <b> <z>; k <c> <y>", "k <a b> <z>; k <c> <y>"},
        {"k <a> <z>; k <a> <y>; k <b> <y>", "k <a> <z y>; k <b> <y>"},
        {"a;b;c;d;a", "a; b; c; d"},
        {"no separator <x>", "no separator <x>"},
        {"", ""},
    };
    for (const Case &c : cases) {
        // The text is passed by address because the call may put another buffer in its place, so
        // it must be heap memory and not a literal.
        char *text = strdup(c.in);
        LiC_compactMsgText(&text);
        EXPECT_STREQ(text, c.out) << c.in;
        free(text);
    }
    LiC_compactMsgText(nullptr);
}

// Of the requests tried, delete code 4 needs confirmation for kinds 1 and 2, while code 5 does
// not. Kind 14 is not taken for a host by the host delete test.
TEST(LiveSendRules, ConfirmationAndInvokeLevel) {
    liveConfRequest delUg{4, 1, nullptr, nullptr, nullptr, 0}, del5{5, 1, nullptr, nullptr, nullptr, 0},
        delHost{4, 2, nullptr, nullptr, nullptr, 0}, delHost14{4, 14, nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(LiC_isConfirmNeededReq(&delUg), 1);
    EXPECT_EQ(LiC_isConfirmNeededReq(&del5), 0);
    EXPECT_EQ(LiC_isConfirmNeededReq(&delHost), 1);
    EXPECT_EQ(LiC_isDelHostReq(&delHost14), 0);
    EXPECT_EQ(LiC_isConfirmNeededReq(nullptr), 0);

    // At level 0 the answer is 1 for full success and 2 for partial. Either a message or an error
    // number already set, such as 430 with an empty text, is enough for 2.
    vqberrno = 0;
    LiC_setInvokeLevel(0);
    EXPECT_EQ(LiC_succeedPartiallyOrTotally(""), 1);
    EXPECT_EQ(LiC_succeedPartiallyOrTotally("m"), 2);
    vqberrno = 430;
    EXPECT_EQ(LiC_succeedPartiallyOrTotally(""), 2);
    // At level 1 the same message that gave 2 above gives 0.
    LiC_setInvokeLevel(1);
    EXPECT_EQ(LiC_getInvokeLevel(), 1);
    EXPECT_EQ(LiC_succeedPartiallyOrTotally("m"), 0);
    // The level outlives the test, so it is put back for the tests that follow.
    LiC_setInvokeLevel(0);
}

TEST(LiveSendRules, ClearLogRecord) {
    qzliveHistRec rec{};
    rec.version = strdup("1");
    rec.user = strdup("u");
    // The nested request and the results come from the heap like the texts, since the record owns
    // all of them.
    rec.request = static_cast<liveConfRequest *>(calloc(1, sizeof(liveConfRequest)));
    rec.request->identity = strdup("g");
    // The count must match the array allocated below, because it is the only thing that tells how
    // many results there are.
    rec.numResult = 2;
    rec.results = static_cast<liveConfResult *>(calloc(2, sizeof(liveConfResult)));
    // Only the second result has a text. The first stays all null from calloc, so clearing must
    // cope with empty entries and still reach the later ones.
    rec.results[1].keyValues = strdup("A=1");
    rec.reserved = strdup("");
    LiC_clearLogRec(&rec);
    // The pointers must read null afterwards, so that a cleared record no longer refers to its old
    // memory.
    EXPECT_EQ(rec.version, nullptr);
    EXPECT_EQ(rec.request, nullptr);
    EXPECT_EQ(rec.results, nullptr);
    EXPECT_EQ(rec.reserved, nullptr);
    LiC_clearLogRec(nullptr);
}

}  // namespace
