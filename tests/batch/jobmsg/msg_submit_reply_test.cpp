// Submission replies, pack replies and the bulk forms: bytes against vectors
// written by hand from the field tables, the version gates, and the library
// buffers a single reply decodes into.
#include "batch/jobmsg/msg_submit_reply.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::Wire;

bool decodeReply(submitHbdReply *r, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    return vqtest::decode(in, [&](XDR *x) { return xdr_submitHbdReply(x, r, &h); });
}

TEST(SubmitHbdReply, LongTextComesBackThroughTheSet) {
    const std::string text300(300, 't');
    char queue[] = "normal";
    std::string text = text300;
    submitHbdReply reply{(int64_t{2} << 32) | 55, queue, 3, text.data()};
    VQDHeader h = header(27);
    const Bytes want = Wire().w(55).w(3).s("normal").s("").w(2).w(1).w(11).s(text300).b;
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_submitHbdReply(x, &reply, &h); }).bytes, want);

    submitHbdReply back{};
    ASSERT_TRUE(decodeReply(&back, want, 19));
    EXPECT_EQ(back.errorText, text300);
    EXPECT_STREQ(back.queue, "normal");
    EXPECT_EQ(back.jobId, (int64_t{2} << 32) | 55);
    // Version 18: no set, the text arrives empty.
    ASSERT_TRUE(decodeReply(&back, Wire().w(55).w(3).s("normal").s("").w(2).b, 18));
    EXPECT_STREQ(back.errorText, "");
    // Version 7: no array index, the id is the job number alone.
    ASSERT_TRUE(decodeReply(&back, Wire().w(55).w(3).s("q").s("why").b, 7));
    EXPECT_EQ(back.jobId, 55);
    EXPECT_STREQ(back.errorText, "why");

    // Two replies in a row share the library's buffers.
    submitHbdReply first{};
    ASSERT_TRUE(decodeReply(&first, Wire().w(1).w(0).s("q1").s("a").w(0).w(0).b, 27));
    submitHbdReply second{};
    ASSERT_TRUE(decodeReply(&second, Wire().w(2).w(0).s("q2").s("b").w(0).w(0).b, 27));
    EXPECT_EQ(first.queue, second.queue);
    EXPECT_STREQ(first.queue, "q2");

    // Bounds: a queue of 60 characters and a set text of 4096 are refused.
    EXPECT_FALSE(decodeReply(&back, Wire().w(1).w(0).s(std::string(60, 'q')).s("").w(0).w(0).b, 27));
    vqberrno = 0;
    EXPECT_FALSE(
        decodeReply(&back, Wire().w(1).w(0).s("q").s("").w(0).w(1).w(11).s(std::string(4096, 'x')).b, 27));
    EXPECT_EQ(vqberrno, 61);
    EXPECT_EQ(xdrsize_submitHbdReply(reply), 16 + 308 + 12);
}

TEST(PackSubmitHbdReply, ErrorCodesFollowTheReplies) {
    auto reply = [](int job, const char *q) {
        return Wire().w(static_cast<uint32_t>(job)).w(0).s(q).s("").w(0).w(0);
    };
    const Bytes want = Wire()
                           .w(3)
                           .elem(reply(101, "q1"))
                           .elem(reply(0, "q2"))
                           .elem(reply(103, "q3"))
                           .elem(Wire().w(0))
                           .elem(Wire().w(18))
                           .elem(Wire().w(0))
                           .b;
    packSubmitHbdReply pack{};
    VQDHeader h = header(27);
    ASSERT_TRUE(vqtest::decode(want, [&](XDR *x) { return xdr_packSubmitHbdReply(x, &pack, &h); }));
    ASSERT_EQ(pack.numReplies, 3);
    EXPECT_EQ(pack.errorCodes[0], 0);
    EXPECT_EQ(pack.errorCodes[1], 18);
    EXPECT_EQ(pack.errorCodes[2], 0);
    EXPECT_STREQ(pack.replies[0].queue, "q1");  // texts of its own
    EXPECT_STREQ(pack.replies[2].queue, "q3");
    EXPECT_EQ(pack.replies[2].jobId, 103);
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_packSubmitHbdReply(x, &pack, &h); }).bytes, want);
    vqtest::release([&](XDR *x) { return xdr_packSubmitHbdReply(x, &pack, &h); });

    Bytes cut = want;
    cut.resize(cut.size() - 8);
    packSubmitHbdReply bad{};
    EXPECT_FALSE(vqtest::decode(cut, [&](XDR *x) { return xdr_packSubmitHbdReply(x, &bad, &h); }));
    EXPECT_EQ(bad.replies, nullptr);
}

TEST(BulkSubmission, RequestElementsAndReplies) {
    bulkSubReqElem elems[2] = {};
    for (bulkSubReqElem &e : elems) {
        e.auth.uid = 500;
        e.auth.gid = 100;
        strcpy(e.auth.userName, "u");
        e.auth.kind = 0;
        e.auth.options = 2;
        ASSERT_EQ(allocSubmitReqBuffers_(&e.req), 0);
        for (char **f :
             {&e.req.jobName,        &e.req.queue,       &e.req.resReq,         &e.req.dependCond,
              &e.req.timeEvent,      &e.req.command,     &e.req.preExecCmd,     &e.req.mailUser,
              &e.req.projectName,    &e.req.loginShell,  &e.req.schedHostType,  &e.req.userGroup,
              &e.req.exceptList,     &e.req.rsvId,       &e.req.extsched,       &e.req.warningAction,
              &e.req.jobGroup,       &e.req.sla,         &e.req.licenseProject, &e.req.app,
              &e.req.apsString,      &e.req.postExecCmd, &e.req.requeueEValues, &e.req.notifyCmd,
              &e.req.jobDescription, &e.req.flow_id,     &e.req.subcwd,         &e.req.outdir,
              &e.req.vcTmpls,        &e.req.vcVmActions})
            *f = strdup("");
    }
    bulkSubReq bulk{2, elems};
    VQDHeader h = header(27);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return xdr_bulkSubReq(x, &bulk, &h); }, 65536);
    ASSERT_TRUE(e.ok);
    EXPECT_NE(elems[0].req.options3 & SUB3_BULK_SUBMIT, 0);
    EXPECT_NE(elems[1].req.options3 & SUB3_BULK_SUBMIT, 0);
    // The count, then per element its length word, the block as an element
    // (uid, gid, name, kind, the filler element, options) and the request
    // as an element.
    const Bytes auth = Wire().w(500).w(100).s("u").w(0).w(8).w(0).w(2).b;
    ASSERT_GE(e.bytes.size(), 16u + auth.size());
    EXPECT_EQ(Bytes(e.bytes.begin(), e.bytes.begin() + 4), Wire().w(2).b);
    EXPECT_EQ(Bytes(e.bytes.begin() + 8, e.bytes.begin() + 12),
              Wire().w(static_cast<uint32_t>(auth.size() + 4)).b);
    EXPECT_EQ(Bytes(e.bytes.begin() + 12, e.bytes.begin() + 12 + static_cast<long>(auth.size())), auth);
    // The request's options3 word carries the bulk bit: its element starts
    // with options, the queue ...; found by decoding the element.
    bulkSubReq counted{};
    ASSERT_TRUE(vqtest::decode(e.bytes, [&](XDR *x) { return xdr_bulkSubReq(x, &counted, &h); }));
    EXPECT_EQ(counted.numReqs, 2);
    EXPECT_EQ(counted.elems, nullptr);
    EXPECT_GT(xdrsize_bulkSubReq(&bulk), static_cast<int>(e.bytes.size()));
    for (bulkSubReqElem &el : elems) {
        vqtest::release([&](XDR *x) { return xdr_submitReq(x, &el.req, &h); });
        freeSubmitReqBuffers_(&el.req);
    }

    const Bytes replyWire =
        Wire()
            .w(1)
            .elem(Wire()
                      .elem(vqtest::hex("00 00 00 00 1b 00 00 00 00 00 00 00 00 00 00 00"))
                      .elem(Wire().s("normal").s("").w(0).w(77).w(1)))
            .b;
    bulkSubReply reply{};
    ASSERT_TRUE(vqtest::decode(replyWire, [&](XDR *x) { return xdr_bulkSubReply(x, &reply, &h); }));
    ASSERT_EQ(reply.numReplies, 1);
    EXPECT_EQ(reply.elems[0].hdr.version, 27);
    EXPECT_STREQ(reply.elems[0].reply.queue, "normal");
    EXPECT_EQ(reply.elems[0].reply.jobId, (int64_t{1} << 32) | 77);
    EXPECT_EQ(vqtest::encode([&](XDR *x) { return xdr_bulkSubReply(x, &reply, &h); }).bytes, replyWire);
    EXPECT_EQ(xdrsize_bulkSubReply(1, reply.elems), ((4 + 4 + (((16 + 16 + 8 + 12 + 8) & ~3) + 4)) & ~3) + 4);
    vqtest::release([&](XDR *x) { return xdr_bulkSubReply(x, &reply, &h); });
    EXPECT_EQ(reply.elems, nullptr);
}

}  // namespace
