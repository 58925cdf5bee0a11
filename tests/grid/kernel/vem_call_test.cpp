// The request and reply exchange and the notice queue against a loopback
// corekd: notices before a reply, error replies, silence, hostile lengths,
// the recovery refusal, and vem_read of what follows a reply.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_notice.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"
#include "tests/support/xdr_bytes.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

using corekdtest::gridHeader;
using corekdtest::gridMessage;

const Bytes kHostNotice = Wire().s("hostA").w(2).s("a1").s("cli").s("/c").w(4).b;
const Bytes kContainerNotice = Wire().s("c7").w(4).s("txt").s("cli").w(0).w(143).b;

// A header-only request of the opcode, framed by the client's own routines.
Bytes request(int opcode) {
    Bytes buf(VEM_HEADER_LEN);
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buf.data()), VEM_HEADER_LEN, XDR_ENCODE);
    EXPECT_TRUE(xdr_encodemsg(&xdrs, nullptr, &hdr, nullptr));
    xdr_destroy(&xdrs);
    return buf;
}

int call(vem_handle *h, int opcode, vemHeader *hdr, char **body, int expected) {
    Bytes req = request(opcode);
    return callcorekd(h, reinterpret_cast<const char *>(req.data()), static_cast<int>(req.size()), hdr, body,
                      expected);
}

using corekdtest::Session;

}  // namespace

TEST(VemCallTest, NoticesBeforeTheReplyAreQueued) {
    Session s;
    ASSERT_TRUE(s.open("request op 30\nreply " + gridMessage(52, kHostNotice) + " " +
                       gridMessage(210, Wire().w(5).b) + " " + gridMessage(51, kContainerNotice) + " " +
                       gridMessage(31, Wire().w(7).b) + "\n"));
    vemHeader hdr;
    char *body = nullptr;
    ASSERT_EQ(call(s.h, 30, &hdr, &body, 31), 4) << vem_strerror(vemerrno);
    EXPECT_EQ(hdr.opcode, 31);
    EXPECT_EQ(hdr.status, 0);
    EXPECT_EQ(Bytes(body, body + 4), Wire().w(7).b);
    free(body);
    // The request went out as framed: version 6, opcode 30, nothing else.
    ASSERT_TRUE(s.peer.waitForRequests(1));
    EXPECT_EQ(s.peer.requests().at(0).bytes,
              vqtest::hexBytes("00000006 0000001e 00000000 00000000 00000000 00000000 00000000"));

    // 52 then 51 queued in arrival order; 210 is dropped during a call.
    ASSERT_EQ(s.h->messages->count, 2);
    struct timeval zero = {0, 0};
    EXPECT_EQ(vem_select(s.h, &zero), 1);
    vem_message msg;
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    ASSERT_EQ(msg.kind, VEM_MSG_HOSTSTATE);
    auto *hs = static_cast<vem_hoststatechange *>(msg.notice);
    EXPECT_STREQ(hs->host, "hostA");
    EXPECT_EQ(hs->slots, 4);
    vem_clear_message(&msg);
    EXPECT_EQ(msg.notice, nullptr);
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    ASSERT_EQ(msg.kind, VEM_MSG_CONTAINERSTATE);
    EXPECT_STREQ(static_cast<vem_containerstatechg *>(msg.notice)->containerId, "c7");
    vem_clear_message(&msg);
    EXPECT_EQ(vem_select(s.h, &zero), 0);
    EXPECT_EQ(vem_select(nullptr, &zero), -1);
    EXPECT_EQ(vemerrno, 1);
}

TEST(VemCallTest, ReplyOutcomes) {
    Session s;
    ASSERT_TRUE(s.open("request op 40\nreply " + gridMessage(110, Wire().w(9).b, 45) + "\nrequest op 42\nreply " +
                       gridMessage(43, {}, 19) + "\nrequest op 70\nreply " + gridMessage(205) +
                       "\nrequest op 44\nreply " + vqtest::hexText(gridHeader(45, -1).b) + "\n"));
    vemHeader hdr;
    char *body = nullptr;
    // An error reply fails the call with its status; its body is consumed.
    EXPECT_EQ(call(s.h, 40, &hdr, &body, 41), -1);
    EXPECT_EQ(vemerrno, 45);
    EXPECT_STREQ(vem_strerror(vemerrno), "Not logged on");
    EXPECT_EQ(body, nullptr);
    // The connection is still in step; a status is the caller's to report.
    EXPECT_EQ(call(s.h, 42, &hdr, nullptr, 43), 0);
    EXPECT_EQ(hdr.status, 19);
    // 205 answers a call that expects 71.
    EXPECT_EQ(call(s.h, 70, &hdr, &body, 71), 0);
    EXPECT_EQ(hdr.opcode, 205);
    // A negative body length is a bad protocol message.
    vemerrno = 0;
    EXPECT_EQ(call(s.h, 44, &hdr, &body, 45), -1);
    EXPECT_EQ(vemerrno, 13);
}

TEST(VemCallTest, FailedExchanges) {
    Session s;
    // op 50 gets no answer; op 52 gets a header announcing more than comes.
    ASSERT_TRUE(s.open("request op 52\nclose-after 32 " + gridMessage(53, Wire().w(1).w(2).b) + "\n", 1));
    vemHeader hdr;
    EXPECT_EQ(call(s.h, 50, &hdr, nullptr, 51), -1);
    EXPECT_EQ(vemerrno, 27);
    EXPECT_EQ(s.h->awaitingReply, 1);
    EXPECT_EQ(call(s.h, 52, &hdr, nullptr, 53), -1);
    EXPECT_EQ(vemerrno, 26);
}

TEST(VemCallTest, RecoveringHandleSendsNothing) {
    Session s;
    ASSERT_TRUE(s.open("request op 60\nreply " + gridMessage(61) + "\n"));
    vemHeader hdr;
    s.h->recovering = 1;
    EXPECT_EQ(call(s.h, 58, &hdr, nullptr, 59), -1);
    EXPECT_EQ(vemerrno, 64);
    s.h->recovering = 0;
    EXPECT_EQ(call(s.h, 60, &hdr, nullptr, 61), 0);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 1u);  // the refused request never reached the daemon
    EXPECT_EQ(reqs[0].bytes, request(60));
}

TEST(VemCallTest, ReadAfterTheReply) {
    Session s;
    ASSERT_TRUE(s.open("request op 80\nreply " + gridMessage(81) + " " + gridMessage(107) + " " +
                       gridMessage(210, Wire().w(5).b) + " " + gridMessage(52, kHostNotice) + " " +
                       gridMessage(99, Wire().w(1).b) + "\n"));
    vemHeader hdr;
    EXPECT_EQ(call(s.h, 80, &hdr, nullptr, 81), 0);
    vem_message msg = {};
    EXPECT_EQ(vem_read(s.h, &msg), -2);  // the keep-alive answer
    EXPECT_EQ(msg.kind, 0);
    EXPECT_EQ(msg.notice, nullptr);
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    ASSERT_EQ(msg.kind, VEM_MSG_CLIENTDATA);
    EXPECT_EQ(static_cast<vem_datachgnotify *>(msg.notice)->dataKind, 5);
    vem_clear_message(&msg);
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    EXPECT_EQ(msg.kind, VEM_MSG_HOSTSTATE);
    vem_clear_message(&msg);
    EXPECT_EQ(vem_read(s.h, &msg), -1);
    EXPECT_EQ(vemerrno, 13);
    EXPECT_EQ(vem_read(s.h, nullptr), -1);
    EXPECT_EQ(vemerrno, 1);
}

TEST(VemCallTest, ThreadsOnOneHandleEachGetTheirReply) {
    Session s;
    ASSERT_TRUE(s.open("request op 30 repeat\nreply " + gridMessage(31, Wire().w(31).b) +
                       "\nrequest op 40 repeat\nreply " + gridMessage(41, Wire().w(41).w(41).b) + "\n"));
    struct Worker {
        vem_handle *h;
        int opcode;
        int wrong = 0;
    } workers[2] = {{s.h, 30}, {s.h, 40}};
    auto run = [](void *arg) -> void * {
        auto *w = static_cast<Worker *>(arg);
        for (int i = 0; i < 200; i++) {
            vemHeader hdr;
            char *body = nullptr;
            int len = call(w->h, w->opcode, &hdr, &body, w->opcode + 1);
            int expectLen = w->opcode == 30 ? 4 : 8;
            if (len != expectLen || hdr.opcode != w->opcode + 1 || body == nullptr ||
                Bytes(body, body + 4) != Wire().w(static_cast<uint32_t>(w->opcode + 1)).b)
                w->wrong++;
            free(body);
        }
        return nullptr;
    };
    pthread_t t[2];
    for (int i = 0; i < 2; i++) ASSERT_EQ(pthread_create(&t[i], nullptr, run, &workers[i]), 0);
    for (pthread_t &th : t) pthread_join(th, nullptr);
    EXPECT_EQ(workers[0].wrong, 0);
    EXPECT_EQ(workers[1].wrong, 0);
}
