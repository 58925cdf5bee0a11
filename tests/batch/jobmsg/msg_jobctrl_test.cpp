// Job control messages, the requeue list, external job messages and the
// shared null-tolerant text routines: bytes against vectors written by hand
// from the field tables, the index gate at version 8, and decoders that
// refuse what does not fit.
#include "batch/jobmsg/msg_jobctrl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire/user_identity.h"
#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_jobextmsg.h"
#include "batch/jobmsg/msg_requeue.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::Wire;

using jmtest::dec;
using jmtest::enc;
using jmtest::rel;

// The low half, 1234, travels as the job number and the high half, 3, as a separate index word,
// which many messages place at their very end.
const int64_t kJob = (int64_t{3} << 32) | 1234;  // 1234[3]

// ---- Text routines ----

TEST(TextRoutines, NullGoesOutAsOneZeroWordAndSizesFollowTheRule) {
    // A null text and an empty one look the same on the wire: one zero length word and no
    // characters.
    char *none = nullptr;
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_VAR_stringA(x, &none); }).bytes, Wire().w(0).b);
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_var_string2(x, &none); }).bytes, Wire().w(0).b);
    // The plain routine refuses a null text where the other two write a zero. A null address of
    // the text pointer is a different case and fails even in the tolerant routine.
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_var_string(x, &none); }).ok);
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_var_string2(x, nullptr); }).ok);
    // The size makes room for a closing zero byte: 5 characters and the zero round up to 8, plus
    // the length word gives 12. The empty text counts 8 although it takes only 4 bytes on the
    // wire, so the result is an upper bound.
    EXPECT_EQ(xdrsize_string_("abcde"), 12);
    EXPECT_EQ(xdrsize_string_(nullptr), 8);
    EXPECT_EQ(xdrsize_string_(""), 8);

    // Starting from null makes the decoder allocate the text; the release sets the pointer back to
    // null, so the same variable can serve the failing decodes below.
    char *text = nullptr;
    ASSERT_TRUE(vqtest::decode(Wire().s("hello").b, [&](XDR *x) { return xdr_VAR_stringA(x, &text); }));
    EXPECT_STREQ(text, "hello");
    vqtest::release([&](XDR *x) { return xdr_VAR_stringA(x, &text); });
    EXPECT_EQ(text, nullptr);
    // A length word the rest of the message cannot hold is refused before
    // anything is allocated.
    EXPECT_FALSE(vqtest::decode(Wire().w(0x7ffffff0).b, [&](XDR *x) { return xdr_VAR_stringA(x, &text); }));
    // The length word promises 9 characters but only 2 follow. The pointer must still be null
    // afterwards, or the caller would hold a half-read text.
    EXPECT_FALSE(
        vqtest::decode(Wire().w(9).add({'a', 'b'}).b, [&](XDR *x) { return xdr_VAR_stringA(x, &text); }));
    EXPECT_EQ(text, nullptr);
}

// ---- signalReq ----

TEST(SignalReq, PeriodAndFlagsTravelOnlyWithTheCheckpointActions) {
    // The three negative values carry the period and flags; 9 stands for an ordinary signal, whose
    // message is two words shorter.
    for (int sig : {-1, -3, -27, 9}) {
        signalReq req{sig, kJob, 600, 5, 2};
        Wire w;
        w.w(static_cast<uint32_t>(sig)).w(1234);
        if (sig != 9) w.w(600).w(5);
        w.w(3).w(2);
        EXPECT_EQ(enc(xdr_signalReq, &req), w.b) << sig;

        // The values 77, 88 and 99 are markers. For signal 9 the first two must survive the
        // decode, which proves that the decoder neither reads nor clears members that were not
        // sent.
        signalReq back{0, 0, 77, 88, 99};
        ASSERT_TRUE(dec(xdr_signalReq, &back, w.b));
        EXPECT_EQ(back.jobId, kJob);
        EXPECT_EQ(back.chkPeriod, sig != 9 ? 600 : 77);
        EXPECT_EQ(back.actFlags, sig != 9 ? 5 : 88);
        EXPECT_EQ(back.sigOptions, 2);
    }
    // Version 7: no index word, no options word (left as they were).
    signalReq old{0, 0, 0, 0, 99};
    // With no index word the job id is the bare number 1234, and the 99 in the options shows that
    // the member was not touched.
    ASSERT_TRUE(dec(xdr_signalReq, &old, Wire().w(15).w(1234).b, 7));
    EXPECT_EQ(old.jobId, 1234);
    EXPECT_EQ(old.sigOptions, 99);
}

// ---- small fixed messages ----

TEST(FixedMessages, PeekSwitchMoveAttrCancel) {
    jobPeekReq peek{kJob};
    EXPECT_EQ(enc(xdr_jobPeekReq, &peek), Wire().w(1234).w(3).b);

    jobSwitchReq sw{kJob, "night"};
    EXPECT_EQ(enc(xdr_jobSwitchReq, &sw), Wire().w(1234).s("night").w(3).b);
    // The size is the same for a null request, so it does not depend on the queue name or read the
    // record.
    EXPECT_EQ(xdrsize_jobSwitchReq(&sw), 76);
    EXPECT_EQ(xdrsize_jobSwitchReq(nullptr), 76);
    jobSwitchReq back{};
    // At version 7 the message ends after the queue name, and the index half of the id becomes 0.
    ASSERT_TRUE(dec(xdr_jobSwitchReq, &back, Wire().w(5).s("q").b, 7));
    EXPECT_EQ(back.jobId, 5);
    EXPECT_STREQ(back.queue, "q");
    // A queue name of 61 characters is refused even though the rest of the message is complete.
    EXPECT_FALSE(dec(xdr_jobSwitchReq, &back, Wire().w(5).s(std::string(61, 'q')).w(0).b));

    jobMoveReq mv{1, kJob, 4};
    // The index word comes last, behind the 4, and not next to the job number it belongs to.
    EXPECT_EQ(enc(xdr_jobMoveReq, &mv), Wire().w(1).w(1234).w(4).w(3).b);

    jobAttrReq attr{kJob, 6000, "hA"};
    EXPECT_EQ(enc(xdr_jobAttrReq, &attr), Wire().w(1234).w(6000).s("hA").w(3).b);

    jobResizeCancel cancel{kJob};
    EXPECT_EQ(enc(xdr_jobResizeCancel, &cancel), Wire().w(1234).w(3).b);
    jobResizeCancel cb{};
    // The index is read even at version 7, unlike in the switch request above, so a version check
    // added here would break the exchange.
    ASSERT_TRUE(dec(xdr_jobResizeCancel, &cb, Wire().w(1234).w(3).b, 7));  // no gate here
    EXPECT_EQ(cb.jobId, kJob);
}

// The replies own allocated texts, so each successful decode is paired with a release before the
// record is used again.
TEST(FixedMessages, PeekReplyAndVqbMsg) {
    jobPeekReply reply{};
    ASSERT_TRUE(dec(xdr_jobPeekReply, &reply, Wire().s("out").s("err").b));
    EXPECT_STREQ(reply.text, "out");
    EXPECT_STREQ(reply.text2, "err");
    rel(xdr_jobPeekReply, &reply);
    // At version 7 only one text arrives. The second member becomes an empty text and not null, so
    // a reader can use it without a check.
    ASSERT_TRUE(dec(xdr_jobPeekReply, &reply, Wire().s("out").b, 7));
    EXPECT_STREQ(reply.text2, "");
    rel(xdr_jobPeekReply, &reply);
    // A first text of 257 characters is refused, and the pointer stays null, so no release is
    // needed after this failure.
    EXPECT_FALSE(dec(xdr_jobPeekReply, &reply, Wire().s(std::string(257, 'x')).s("").b));
    EXPECT_EQ(reply.text, nullptr);

    vqbMsgHdr h{501, kJob, 9, 2, strdup("src"), strdup("dst")};
    char text[] = "hello";
    vqbMsg msg{&h, text};
    // The 9 is the header's third member but goes first, ahead of the 501. The index 3 follows the
    // message text, outside the run of header fields.
    const Bytes want = Wire().w(9).w(501).w(1234).w(2).s("src").s("dst").s("hello").w(3).b;
    EXPECT_EQ(enc(xdr_vqbMsg, &msg), want);
    vqbMsgHdr h2{};
    // The receiving header is given zeroed heap buffers for its two names. The release below takes
    // them over and clears src, so they must come from the heap and must not be freed here again.
    h2.src = static_cast<char *>(calloc(129, 1));
    h2.dest = static_cast<char *>(calloc(129, 1));
    vqbMsg back{&h2, nullptr};
    ASSERT_TRUE(dec(xdr_vqbMsg, &back, want));
    EXPECT_EQ(h2.jobId, kJob);
    EXPECT_STREQ(h2.dest, "dst");
    EXPECT_STREQ(back.msg, "hello");
    rel(xdr_vqbMsg, &back);
    EXPECT_EQ(h2.src, nullptr);
    // Encoding leaves the sender's header alone, so its two copied names are still the test's to
    // free.
    free(h.src);
    free(h.dest);
}

// ---- migReq ----

TEST(MigReq, LongNamesTravelWithTheirPlaces) {
    // The lengths sit on both sides of the limit: 254 characters still count as short, while 255
    // and 300 count as long.
    const std::string long300(300, 'L');
    const std::string n254(254, 's');
    const std::string n255(255, 'm');
    std::vector<std::string> names = {"h0", n254, long300, "h3", n255};
    std::vector<char *> ptrs;
    for (auto &n : names) ptrs.push_back(n.data());
    migReq req{kJob, 8, 5, ptrs.data(), 2};
    // The short names h0, n254 and h3 go first without positions. After the index word 3 come the
    // count of long names, 2, and each one behind its place: 2 for long300 and 4 for n255. The
    // decoder adds 3 + 2 to get five hosts and lets the short names fill the free places 0, 1 and
    // 3 in order.
    const Bytes want =
        Wire().w(1234).w(8).w(3).s("h0").s(n254).s("h3").w(3).w(2).w(2).s(long300).w(4).s(n255).w(2).b;
    EXPECT_EQ(enc(xdr_migReq, &req), want);

    migReq back{};
    ASSERT_TRUE(dec(xdr_migReq, &back, want));
    ASSERT_EQ(back.numAskedHosts, 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(back.askedHosts[i], names[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(back.vxAction, 2);
    EXPECT_EQ(back.jobId, kJob);
    // The decoder allocates each name and the array itself, and the caller frees both, names
    // first.
    for (int i = 0; i < 5; i++) free(back.askedHosts[i]);
    free(back.askedHosts);

    // Older messages: no long names below 22, no vxAction below 26.
    migReq old{};
    // At version 21 the message stops after the index word. The action then reads as -1, which
    // tells a request without one apart from an action of 0.
    ASSERT_TRUE(dec(xdr_migReq, &old, Wire().w(1).w(0).w(1).s("h0").w(0).b, 21));
    ASSERT_EQ(old.numAskedHosts, 1);
    EXPECT_EQ(old.vxAction, -1);
    free(old.askedHosts[0]);
    free(old.askedHosts);
}

// Long names must have strictly rising places inside the combined list. Otherwise two names could
// claim one slot or a slot could stay unfilled.
TEST(MigReq, PositionsOutsideTheListOrOutOfOrderFail) {
    struct Case {
        const char *what;
        std::vector<int> at;
    };
    const Case cases[] = {
        {"beyond the total", {5}},
        {"negative", {-1}},
        {"repeated", {1, 1}},
        {"descending", {2, 1}},
    };
    for (const Case &c : cases) {
        Wire w;
        // Two short names come first, so with one long name the total is 3 and the valid places
        // are 0 to 2; 5 and -1 both fall outside.
        w.w(1).w(0).w(2).s("a").s("b").w(0).w(static_cast<uint32_t>(c.at.size()));
        for (int at : c.at) w.w(static_cast<uint32_t>(at)).s("LONG");
        w.w(0);
        migReq back{};
        EXPECT_FALSE(dec(xdr_migReq, &back, w.b)) << c.what;
        // The short names were already read when the bad place turns up, yet the failed decode
        // must leave no array for the caller.
        EXPECT_EQ(back.askedHosts, nullptr) << c.what;
    }
    // A short name of 256 characters does not fit its buffer.
    migReq back{};
    EXPECT_FALSE(dec(xdr_migReq, &back, Wire().w(1).w(0).w(1).s(std::string(256, 'x')).w(0).w(0).w(0).b));
}

// ---- runJobReq ----

TEST(RunJobReq, SlotsTravelBehindAHash) {
    // The second host name holds a hash of its own, so the test shows which hash separates the
    // slot count.
    char h1[] = "hostA", h2[] = "rack#7";
    char *hosts[] = {h1, h2};
    int32_t slots[] = {0, 4};
    runJobReq req{kJob, 2, hosts, 1, slots};
    // A slot count of 0 adds no suffix, so hostA goes out bare, while 4 slots turn rack#7 into
    // rack#7#4. The decoder has to split at the last hash; splitting at the first would give the
    // host rack.
    const Bytes want = Wire().w(2).w(1234).w(1).s("hostA").s("rack#7#4").w(3).b;
    EXPECT_EQ(enc(xdr_runJobReq, &req), want);

    runJobReq back{};
    ASSERT_TRUE(dec(xdr_runJobReq, &back, want));
    ASSERT_EQ(back.numHosts, 2);
    EXPECT_STREQ(back.hostname[0], "hostA");
    EXPECT_EQ(back.slots[0], 0);
    EXPECT_STREQ(back.hostname[1], "rack#7");
    EXPECT_EQ(back.slots[1], 4);
    rel(xdr_runJobReq, &back);
    EXPECT_EQ(back.numHosts, 0);
    EXPECT_EQ(back.hostname, nullptr);

    // The suffix is also split off at version 7; only the index word is absent, so the job id is
    // plain 9.
    ASSERT_TRUE(dec(xdr_runJobReq, &back, Wire().w(1).w(9).w(2).s("rack#7#2").b, 7));
    EXPECT_STREQ(back.hostname[0], "rack#7");
    EXPECT_EQ(back.slots[0], 2);
    EXPECT_EQ(back.jobId, 9);
    rel(xdr_runJobReq, &back);

    // The count claims 100000 hosts but one short name follows. The decode fails and leaves no
    // host array.
    EXPECT_FALSE(dec(xdr_runJobReq, &back, Wire().w(100000).w(9).w(2).s("a").b));
    EXPECT_EQ(back.hostname, nullptr);
}

// ---- lists of jobs ----

TEST(JobLists, BulkSignalCleanAndResize) {
    // The id -1 is a special case: it travels as 0xffffffff with index 0, not with an index of all
    // ones, and must come back as -1 and not as 4294967295.
    int64_t jobs[] = {kJob, -1};
    signalBulkJobs bulk{9, 2, jobs, 1};
    const Bytes bulkWire = Wire().w(9).w(2).w(1).w(1234).w(3).w(0xffffffff).w(0).b;
    EXPECT_EQ(enc(xdr_signalBulkJobs, &bulk), bulkWire);
    signalBulkJobs bb{};
    ASSERT_TRUE(dec(xdr_signalBulkJobs, &bb, bulkWire));
    EXPECT_EQ(bb.jobs[1], -1);
    rel(xdr_signalBulkJobs, &bb);

    char t1[] = "a", t2[] = "", t3[] = "ccc", t4[] = "dddd";
    jobCleanReq clean{1, 2, 2, jobs, t1, t2, t3, t4};
    EXPECT_EQ(enc(xdr_jobCleanReq, &clean),
              Wire().w(1).w(2).w(2).w(1234).w(3).w(0xffffffff).w(0).s("a").s("").s("ccc").s("dddd").b);
    // 56, the exact texts 8 + 4 + 8 + 8, two jobs 16: 100, + 4.
    EXPECT_EQ(xdrsize_jobCleanReq(&clean), 104);

    // Both ids come first as number and index pairs, 1234 with 3 and 7 with 0, and the two
    // results, 0 and 55, follow as a separate run.
    const Bytes replyWire = Wire().w(5).w(2).w(1234).w(3).w(7).w(0).w(0).w(55).b;
    jobCleanReply reply{};
    ASSERT_TRUE(dec(xdr_jobCleanReply, &reply, replyWire));
    EXPECT_EQ(reply.jobIds[0], kJob);
    EXPECT_EQ(reply.jobIds[1], 7);
    EXPECT_EQ(reply.results[1], 55);
    EXPECT_EQ(enc(xdr_jobCleanReply, &reply), replyWire);
    EXPECT_EQ(xdrsize_jobCleanReply(&reply), 52);
    rel(xdr_jobCleanReply, &reply);

    char hA[] = "hA", hB[] = "hB", cmd[] = "notify";
    char *hosts[] = {hA, hB};
    int32_t slots[] = {2, 3};
    jobResizeRelease rr{kJob, 0x2, 2, hosts, slots, cmd};
    // Both host names travel before both slot counts, so the decoder has to keep the host count
    // for two separate lists.
    const Bytes rrWire = Wire().w(1234).w(3).w(2).w(2).s("hA").s("hB").w(2).w(3).s("notify").b;
    EXPECT_EQ(enc(xdr_jobResizeRelease, &rr), rrWire);
    // The parts add up to 64, which the mask leaves unchanged, and the final 4 makes 68.
    EXPECT_EQ(xdrsize_jobResizeRelease(&rr), ((16 + 2 * (4 + 8) + 8 + 4 + 12) & ~3) + 4);
    // With no hosts both arrays may be null; the zero count is followed directly by the command
    // text, which is still sent when empty.
    jobResizeRelease none{kJob, 0, 0, nullptr, nullptr, t2};
    const Bytes noneWire = Wire().w(1234).w(3).w(0).w(0).s("").b;
    EXPECT_EQ(enc(xdr_jobResizeRelease, &none), noneWire);
    jobResizeRelease back{};
    ASSERT_TRUE(dec(xdr_jobResizeRelease, &back, noneWire));
    EXPECT_EQ(back.hosts, nullptr);
    EXPECT_EQ(back.slots, nullptr);
    rel(xdr_jobResizeRelease, &back);
    ASSERT_TRUE(dec(xdr_jobResizeRelease, &back, rrWire));
    EXPECT_STREQ(back.hosts[1], "hB");
    rel(xdr_jobResizeRelease, &back);  // names and command; the arrays are the owner's
    free(back.hosts);
    free(back.slots);
}

// ---- requeue list ----

TEST(Requeue, EntriesTravelAsElements) {
    requeue empty{0, nullptr};
    EXPECT_EQ(enc(xdr_requeue, &empty), Wire().w(0).b);
    // On the wire each entry has a length word of 16, which covers itself and the three words
    // after it.
    requeueEStruct e[2] = {{1, 3, 1}, {REQUEUE_END_KIND, 0, 1}};
    requeue list{2, e};
    const Bytes want = Wire().w(2).w(16).w(1).w(3).w(1).w(16).w(255).w(0).w(1).b;
    EXPECT_EQ(enc(xdr_requeue, &list), want);
    requeue back{};
    ASSERT_TRUE(dec(xdr_requeue, &back, want));
    EXPECT_EQ(back.reqValues[1].type, REQUEUE_END_KIND);
    rel(xdr_requeue, &back);
    // The count says two entries but the stream ends after one. The decoder must drop the entry it
    // has read and reset both count and pointer.
    EXPECT_FALSE(dec(xdr_requeue, &back, Wire().w(2).w(16).w(1).w(3).w(1).b));
    EXPECT_EQ(back.numReqValues, 0);
    EXPECT_EQ(back.reqValues, nullptr);
}

// ---- external job messages ----

TEST(ExternalMsg, UserNameFromVersion9OrLookedUp) {
    // The uid word, 500, is sent even when the name is, and the name comes last, behind the index
    // word.
    char name[] = "job1", desc[] = "d", user[] = "alice";
    jobExternalMsgReq req{EXT_MSG_POST, kJob, name, 2, desc, 500, 1024, 77, user};
    const Bytes want = Wire().w(1234).w(1).s("job1").w(2).s("d").w(500).w(1024).w(77).w(3).s("alice").b;
    EXPECT_EQ(enc(xdr_jobExternalMsgReq, &req), want);
    EXPECT_EQ(xdrsize_jobExternalMsgReq(&req), 36 + 12 + 8 + 12);

    char me[64] = "";
    // The expected name is looked up at run time, so the test needs an account for the uid it runs
    // under.
    ASSERT_EQ(getVQDUserByUid_(getuid(), me, sizeof me), 0);
    jobExternalMsgReq back{};
    // A version 8 message ends with the index word; the decoder fills in the name from the uid it
    // carries.
    const Bytes v8 = Wire().w(1234).w(1).s("job1").w(2).s("d").w(getuid()).w(0).w(77).w(3).b;
    ASSERT_TRUE(dec(xdr_jobExternalMsgReq, &back, v8, 8));
    EXPECT_STREQ(back.userName, me);
    rel(xdr_jobExternalMsgReq, &back);

    // No such user: the request gets the empty text, the reply fails.
    const uint32_t nobody = 0x7ffffff0u;
    ASSERT_TRUE(dec(xdr_jobExternalMsgReq, &back,
                    Wire().w(1234).w(1).s("job1").w(2).s("d").w(nobody).w(0).w(77).w(3).b, 8));
    EXPECT_STREQ(back.userName, "");
    rel(xdr_jobExternalMsgReq, &back);
    jobExternalMsgReply reply{};
    EXPECT_FALSE(dec(xdr_jobExternalMsgReply, &reply,
                     Wire().w(1234).w(2).s("d").w(nobody).w(0).w(77).w(EXT_DATA_AVAIL).w(3).b, 8));
    // The release also runs after the failed decode, to give back what the reply may still hold.
    rel(xdr_jobExternalMsgReply, &reply);
    const Bytes reply9 = Wire().w(1234).w(2).s("d").w(1).w(9).w(77).w(EXT_DATA_AVAIL).w(3).s("bob").b;
    ASSERT_TRUE(dec(xdr_jobExternalMsgReply, &reply, reply9));
    EXPECT_STREQ(reply.userName, "bob");
    EXPECT_EQ(reply.jobId, kJob);
    EXPECT_EQ(xdrsize_jobExternalMsgReply(&reply), 36 + 8 + 12);
    rel(xdr_jobExternalMsgReply, &reply);
}

}  // namespace
