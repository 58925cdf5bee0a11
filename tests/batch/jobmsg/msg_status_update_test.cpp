// Job status-update messages and the diagnose requests: layouts against
// bytes written from the wire tables, null texts going out empty, size
// routines, and partial records after failed decodes.
#include "batch/jobmsg/msg_status_update.h"

#include <gtest/gtest.h>

#include <vector>

#include "batch/jobmsg/msg_diagnose.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::decodeAt;
using vqtest::encodeAt;
using vqtest::hexText;
using vqtest::releaseAt;
using vqtest::Wire;

TEST(DiagnoseRequests, EmptyListsAndNullFileName) {
    diagnoseJobReq none{};
    EXPECT_EQ(hexText(encodeAt(27, xdr_diagnoseJobReq, &none).bytes), hexText(Wire().w(0).b));
    EXPECT_EQ(xdrsize_diagnoseJobReq(&none), 4);
    EXPECT_EQ(xdrsize_diagnoseJobReq(nullptr), 0);

    diagnoseQueryReq q{nullptr, 10, DIAGNOSE_QUERY_STOP};
    EXPECT_EQ(hexText(encodeAt(27, xdr_diagnoseQueryReq, &q).bytes), hexText(Wire().w(10).w(1).w(0).b));
    EXPECT_EQ(xdrsize_diagnoseQueryReq(&q), 16);
}

// Job 5[2], flags 1, info ("i1", 7, "i2", "", "i4"), two lines, progress "p".
const Bytes kReq = Wire()
                       .w(5)
                       .w(2)
                       .w(1)
                       .s("i1")
                       .w(7)
                       .s("i2")
                       .s("")
                       .s("i4")
                       .w(2)
                       .elem(Wire().s("line1"))
                       .elem(Wire().s(""))
                       .s("p")
                       .b;

TEST(StatusUpdateRequest, LayoutSizesAndNullTexts) {
    Bytes in = Wire().w(1).elem(kReq).b;
    qlyJobStatusUpdateReqArray a{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_qlyJobStatusUpdateReqArray, &a));
    ASSERT_EQ(a.numReqs, 1);
    qlyJobStatusUpdateReq &r = a.reqs[0];
    EXPECT_EQ(r.jobId, (int64_t{2} << 32) | 5);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.jobInfo.value, 7);
    EXPECT_STREQ(r.jobInfo.text4, "i4");
    ASSERT_EQ(r.numStatus, 2);
    EXPECT_STREQ(r.statusList[0].text, "line1");
    EXPECT_STREQ(r.progress.text, "p");
    EXPECT_EQ(hexText(encodeAt(27, xdr_qlyJobStatusUpdateReqArray, &a).bytes), hexText(in));
    // info 8 + 4 + 8 + 8 + 8, progress 8, 16, lines (12 + 4) + (8 + 4).
    EXPECT_EQ(xdrsize_qlyJobStatusUpdateReq(&r), 36 + 8 + 16 + 16 + 12);
    EXPECT_EQ(xdrsize_qlyJobStatusUpdateReqArray(&a), 4 + 88 + 4);
    qlyFreeStatusUpdateReqArray(&a, nullptr);
    EXPECT_EQ(a.reqs, nullptr);

    // No lines: a 0 count between the info block and the progress; null
    // texts go out empty.
    qlyJobStatusUpdateReq bare{};
    bare.jobId = 9;
    EXPECT_EQ(hexText(encodeAt(27, xdr_qlyJobStatusUpdateReq, &bare).bytes),
              hexText(Wire().w(9).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).b));
}

TEST(StatusUpdateReply, AlwaysThreeAcksAndFailures) {
    qlyJobStatusUpdateReply rep{};
    rep.jobId = 4;
    rep.acks[1].code = 2;
    rep.acks[1].text = const_cast<char *>("ok");
    Wire ack0 = Wire().w(0).w(0);
    Bytes body = Wire().w(4).w(0).elem(ack0).elem(Wire().w(2).s("ok")).elem(ack0).b;
    EXPECT_EQ(hexText(encodeAt(27, xdr_qlyJobStatusUpdateReply, &rep).bytes), hexText(body));
    // 8 + (12 + 4) + 2 * (12 + 4).
    EXPECT_EQ(xdrsize_qlyJobStatusUpdateReply(&rep), 56);

    Bytes in = Wire().w(2).elem(body).elem(body).b;
    qlyJobStatusUpdateReplyArray a{};
    ASSERT_TRUE(decodeAt(in, 27, xdr_qlyJobStatusUpdateReplyArray, &a));
    ASSERT_EQ(a.numReplies, 2);
    EXPECT_EQ(a.replies[1].jobId, 4);
    EXPECT_STREQ(a.replies[1].acks[1].text, "ok");
    EXPECT_STREQ(a.replies[1].acks[2].text, "");
    EXPECT_EQ(xdrsize_qlyJobStatusUpdateReplyArray(&a), 4 + 2 * (56 + 4));
    qlyFreeStatusUpdateReplyArray(&a, nullptr);

    // Cut short, or counts the stream cannot carry: the partial record is
    // left consistent and released by its owner.
    std::vector<Bytes> bad = {Bytes(in.begin(), in.end() - 6), Wire().w(0x7fffffff).b,
                              Wire().w(0xffffffff).b};
    for (const Bytes &b : bad) {
        qlyJobStatusUpdateReplyArray f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_qlyJobStatusUpdateReplyArray, &f));
        qlyFreeStatusUpdateReplyArray(&f, nullptr);
    }
    std::vector<Bytes> badReq = {
        Wire().w(1).elem(Bytes(kReq.begin(), kReq.end() - 4)).b,
        Wire().w(1).elem(Wire().w(5).w(2).w(1).s("").w(7).s("").s("").s("").w(0x7fffffff)).b};
    for (const Bytes &b : badReq) {
        qlyJobStatusUpdateReqArray f{};
        EXPECT_FALSE(decodeAt(b, 27, xdr_qlyJobStatusUpdateReqArray, &f));
        qlyFreeStatusUpdateReqArray(&f, nullptr);
    }
}

}  // namespace
