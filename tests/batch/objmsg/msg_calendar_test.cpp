// Calendar, event and NQS status messages: layouts against bytes written
// from the wire tables, version gates, the job id words, the NQS buffers and
// their bounds, and release after failed decodes.
#include "batch/objmsg/msg_calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/objmsg/msg_nqs.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

// value1 1, two names, value2 2, text2 "b", text1 "a", text3 "c", names,
// then the two last words 3 and 4.
const Bytes kCalReqHead = Wire().w(1).w(2).w(2).s("b").s("a").s("c").s("n1").s("n2").b;
// 52 bytes of head plus the two tail words make 60 bytes.
const Bytes kCalReq = Wire().add(kCalReqHead).w(3).w(4).b;

TEST(CalendarReq, FieldOrderAndTheTailFromVersion5) {
    calendarReq r{};
    ASSERT_TRUE(decodeAt(kCalReq, 5, xdr_calendarReq, &r));
    EXPECT_EQ(r.value1, 1);
    EXPECT_EQ(r.value2, 2);
    // text2 travels ahead of text1. These reads catch a codec that takes the texts in number
    // order; the round trip below would not, since an encoder with the same mistake would restore
    // the bytes.
    EXPECT_STREQ(r.text1, "a");
    EXPECT_STREQ(r.text2, "b");
    EXPECT_STREQ(r.text3, "c");
    ASSERT_EQ(r.numNames, 2);
    EXPECT_STREQ(r.names[1], "n2");
    EXPECT_EQ(r.value3, 3);
    EXPECT_EQ(r.value4, 4);
    vqtest::Encoded e = encodeAt(4, xdr_calendarReq, &r);  // encoders always send the tail
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(kCalReq));
    // Release clears the pointer and the count along with the memory, so no stale count is left
    // beside a null array.
    releaseAt(27, xdr_calendarReq, &r);
    EXPECT_EQ(r.names, nullptr);
    EXPECT_EQ(r.numNames, 0);

    // A version-4 request ends after the names; the last words keep their values.
    calendarReq old{};
    // A marker: starting from 0, the test could not tell an untouched field from one the decoder
    // cleared.
    old.value3 = 77;
    u_int pos = 0;
    ASSERT_TRUE(decodeAt(kCalReqHead, 4, xdr_calendarReq, &old, &pos));
    // The decoder must stop right after the names, or whatever follows the request in the stream
    // would be read from the wrong place.
    EXPECT_EQ(pos, kCalReqHead.size());
    EXPECT_EQ(old.value3, 77);
    releaseAt(4, xdr_calendarReq, &old);

    // Cut anywhere, or a name count the stream cannot carry: nothing is kept.
    std::vector<Bytes> bad = {kCalReqHead, Bytes(kCalReq.begin(), kCalReq.begin() + 30),
                              Wire().w(1).w(0x7fffffff).w(2).s("b").s("a").s("c").b,
                              Wire().w(1).w(0xffffffff).w(2).s("b").s("a").s("c").b};
    // Read at version 5, the head alone lacks its tail. The cut at byte 30 falls in the length
    // word of text3, when text2 and text1 are already decoded. The last two claim 2147483647 names
    // and, taken as a signed count, -1.
    for (const Bytes &in : bad) {
        calendarReq f{};
        EXPECT_FALSE(decodeAt(in, 5, xdr_calendarReq, &f));
        EXPECT_EQ(f.names, nullptr);
        EXPECT_EQ(f.text1, nullptr);
        EXPECT_EQ(f.numNames, 0);
    }
}

TEST(CalendarReplies, InfoOccurrencesAndOperation) {
    // Texts go first, second, fourth, third.
    Wire ent = Wire().s("t1").s("t2").s("t4").s("t3").w(1).w(2).w(3).w(4).w(100).w(200);
    // The number of entries goes first and value1 second, ahead of the entries themselves.
    Bytes in = Wire().w(1).w(9).elem(ent).b;
    calendarInfoReply r{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_calendarInfoReply, &r));
    EXPECT_EQ(r.value1, 9);
    ASSERT_EQ(r.numCalendars, 1);
    // As with the request, the two swapped texts are read by name, because a round trip alone
    // would hide a swap made in both directions.
    EXPECT_STREQ(r.calendars[0].text3, "t3");
    EXPECT_STREQ(r.calendars[0].text4, "t4");
    EXPECT_EQ(r.calendars[0].value4, 4);
    EXPECT_EQ(r.calendars[0].time2, 200);
    vqtest::Encoded e = encodeAt(27, xdr_calendarInfoReply, &r);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(in));
    releaseAt(27, xdr_calendarInfoReply, &r);
    EXPECT_EQ(r.calendars, nullptr);

    // No entries: two words, nothing allocated.
    calendarInfoReply none{};
    none.value1 = 5;
    EXPECT_EQ(hexText(encodeAt(27, xdr_calendarInfoReply, &none).bytes), hexText(Wire().w(0).w(5).b));
    ASSERT_TRUE(decodeAt(Wire().w(0).w(5).b, 27, xdr_calendarInfoReply, &none));
    EXPECT_EQ(none.calendars, nullptr);

    // A second entry cut short releases the first.
    calendarInfoReply cut{};
    // The second entry has only one short text, far less than an entry needs.
    EXPECT_FALSE(decodeAt(Wire().w(2).w(9).elem(ent).w(20).s("x").b, 27, xdr_calendarInfoReply, &cut));
    EXPECT_EQ(cut.numCalendars, 0);
    EXPECT_EQ(cut.calendars, nullptr);

    calendarOccsReply occ{};
    Bytes occIn = Wire().w(3).w(10).w(20).w(0xffffffff).b;
    ASSERT_TRUE(decodeAt(occIn, 27, xdr_calendarOccsReply, &occ));
    ASSERT_EQ(occ.numOccs, 3);
    // Occurrences are signed words: 0xffffffff reads back as -1.
    EXPECT_EQ(occ.occs[2], -1);
    EXPECT_EQ(hexText(encodeAt(27, xdr_calendarOccsReply, &occ).bytes), hexText(occIn));
    releaseAt(27, xdr_calendarOccsReply, &occ);
    EXPECT_EQ(occ.occs, nullptr);
    // Three occurrences are announced and one is present, so the array must not survive half
    // filled.
    EXPECT_FALSE(decodeAt(Wire().w(3).w(1).b, 27, xdr_calendarOccsReply, &occ));
    EXPECT_EQ(occ.occs, nullptr);

    calendarOpReply op{};
    ASSERT_TRUE(decodeAt(Wire().s("done").b, 27, xdr_calendarOpReply, &op));
    EXPECT_STREQ(op.message, "done");
    releaseAt(27, xdr_calendarOpReply, &op);
}

TEST(EventMessages, RequestAndJobIdWords) {
    Bytes reqIn = Wire().w(4).w(1).s("txt").s("ev1").b;
    eventReq q{};
    ASSERT_TRUE(decodeAt(reqIn, 27, xdr_eventReq, &q));
    EXPECT_EQ(q.value1, 4);
    EXPECT_STREQ(q.text, "txt");
    ASSERT_EQ(q.numNames, 1);
    EXPECT_STREQ(q.names[0], "ev1");
    EXPECT_EQ(hexText(encodeAt(27, xdr_eventReq, &q).bytes), hexText(reqIn));
    releaseAt(27, xdr_eventReq, &q);
    // Two names are announced and one is present. The text and the first name were read before the
    // fault and have to be released.
    EXPECT_FALSE(decodeAt(Wire().w(4).w(2).s("txt").s("ev1").b, 27, xdr_eventReq, &q));
    EXPECT_EQ(q.text, nullptr);

    // Job id (7 << 32) | 12: number 12 first, then index 7.
    eventInfoReply r{};
    // Built by hand from string literals and a local entry, so r is only encoded; passing it to
    // releaseAt would free memory that was never allocated.
    r.numEvents = 1;
    eventInfoEnt ent{};
    ent.text1 = const_cast<char *>("a");
    ent.text2 = const_cast<char *>("b");
    ent.text3 = const_cast<char *>("c");
    ent.value1 = 1;
    ent.value2 = 2;
    ent.value3 = 3;
    ent.time1 = 10;
    ent.time2 = 20;
    // 7 is widened before the shift, because shifting a 32-bit int by 32 is undefined. The id is 7
    // * 4294967296 + 12 = 30064771084.
    ent.jobId = (int64_t{7} << 32) | 12;
    r.events = &ent;
    Wire body = Wire().s("a").s("b").s("c").w(1).w(2).w(3).w(10).w(20).w(12).w(7);
    Bytes in = Wire().w(1).w(0).elem(body).b;
    vqtest::Encoded e = encodeAt(27, xdr_eventInfoReply, &r);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(hexText(e.bytes), hexText(in));

    eventInfoReply d{};
    // Version 8 already carries the index word, so bytes encoded at 27 decode here without change.
    ASSERT_TRUE(decodeAt(in, 8, xdr_eventInfoReply, &d));
    EXPECT_EQ(d.events[0].jobId, ent.jobId);
    EXPECT_STREQ(d.events[0].text3, "c");
    releaseAt(8, xdr_eventInfoReply, &d);

    // A version-7 entry has no index word.
    Bytes v7 = Wire().w(1).w(0).elem(Wire().s("a").s("b").s("c").w(1).w(2).w(3).w(10).w(20).w(12)).b;
    ASSERT_TRUE(decodeAt(v7, 7, xdr_eventInfoReply, &d));
    // Without an index word the upper half of the id must be zero, leaving the plain job number.
    EXPECT_EQ(d.events[0].jobId, 12);
    releaseAt(7, xdr_eventInfoReply, &d);
}

TEST(NqsStatus, RequestBuffersReplyBoundsAndOrder) {
    // The arguments stand in wire order: after the four words the third text leads, followed by
    // the first and the second.
    auto reqBytes = [](const std::string &t3, const std::string &t1, const std::string &t2) {
        return Wire().w(1).w(2).w(3).w(4).s(t3).s(t1).s(t2).b;
    };
    nqsStatusReq a{};
    ASSERT_TRUE(decodeAt(reqBytes("third", "first", "second"), 27, xdr_nqsStatusReq, &a));
    EXPECT_EQ(a.value4, 4);
    EXPECT_STREQ(a.text1, "first");
    EXPECT_STREQ(a.text2, "second");
    EXPECT_STREQ(a.text3, "third");
    EXPECT_EQ(hexText(encodeAt(27, xdr_nqsStatusReq, &a).bytes),
              hexText(reqBytes("third", "first", "second")));
    nqsStatusReq b{};
    // This decode overwrites the texts a points to, so a caller has to copy what it wants to keep
    // before the next request is decoded.
    ASSERT_TRUE(decodeAt(reqBytes("z", "", "y"), 27, xdr_nqsStatusReq, &b));
    EXPECT_EQ(a.text1, b.text1);  // the same library buffers
    EXPECT_EQ(a.text3, b.text3);
    EXPECT_STREQ(a.text1, "");
    EXPECT_STREQ(a.text3, "z");

    // Bounds: 255, 255 and 59 characters pass; one more fails.
    const std::string l255(255, 'x'), l256(256, 'x'), l59(59, 's'), l60(60, 's');
    // In wire order the limits are 255 for text3, 255 for text1 and 59 for text2. Each failing
    // line below makes just one text a character too long, so each limit is tested on its own.
    EXPECT_TRUE(decodeAt(reqBytes(l255, l255, l59), 27, xdr_nqsStatusReq, &b));
    EXPECT_FALSE(decodeAt(reqBytes(l256, "", ""), 27, xdr_nqsStatusReq, &b));
    EXPECT_FALSE(decodeAt(reqBytes("", l256, ""), 27, xdr_nqsStatusReq, &b));
    EXPECT_FALSE(decodeAt(reqBytes("", "", l60), 27, xdr_nqsStatusReq, &b));

    // The reply reads into the caller's buffers in wire order 1, 2, 3, 4, 7, 6, 5.
    char t1[256], t2[60], t3[512], t4[512], t5[60], t6[512], t7[512];
    nqsStatusReply r{t1, t2, t3, t4, t5, t6, t7, 0, 0};
    const std::string l511(511, 'm'), l512(512, 'm');
    Bytes in = Wire().w(50).w(6).s("one").s("two").s("three").s(l511).s("seven").s("six").s("five").b;
    ASSERT_TRUE(decodeAt(in, 27, xdr_nqsStatusReply, &r));
    EXPECT_EQ(r.time, 50);
    EXPECT_EQ(r.value, 6);
    EXPECT_STREQ(t5, "five");
    EXPECT_STREQ(t6, "six");
    EXPECT_STREQ(t7, "seven");
    EXPECT_EQ(std::string(t4), l511);
    EXPECT_EQ(hexText(encodeAt(27, xdr_nqsStatusReply, &r).bytes), hexText(in));
    // 512 characters need 513 bytes with the closing null, one more than t3 has.
    Bytes tooLong = Wire().w(50).w(6).s("one").s("two").s(l512).b;
    EXPECT_FALSE(decodeAt(tooLong, 27, xdr_nqsStatusReply, &r));
    // The second text has no buffer. Decoding must fail there, neither writing through the null
    // pointer nor allocating a buffer the caller does not expect.
    nqsStatusReply noBuf{t1, nullptr, t3, t4, t5, t6, t7, 0, 0};
    EXPECT_FALSE(decodeAt(in, 27, xdr_nqsStatusReply, &noBuf));
}

}  // namespace
