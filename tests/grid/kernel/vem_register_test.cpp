// Registration and unregistration against a loopback corekd: the request
// bytes, the daemon's copy and lists, the reply versions, the argument checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_register.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"

using corekdtest::gridMessage;
using corekdtest::gridRequest;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// Sessions here give up on a silent daemon after 3 seconds.
struct Session : corekdtest::Session {
    Session() : corekdtest::Session(3) {}
};

// A registration reply: the daemon's copy, no allocations, no containers,
// and (from version 4 on) an empty reclaim list.
Bytes registerReply(const std::string &name, int flags = 0) {
    return Wire()
        .elem(Wire().s(name).s("txt").w(static_cast<uint32_t>(flags)).w(0))
        .elem(Wire().w(0))
        .elem(Wire().w(0))
        .elem(Wire().w(0))
        .b;
}

}  // namespace

TEST(VemRegisterTest, DaemonNamesTheClientAndUnregisterNamesIt) {
    Session s;
    ASSERT_TRUE(s.open("request op 4\nreply " + gridMessage(5, registerReply("cli-7")) +
                       "\nrequest op 6\nreply " + gridMessage(7) + "\n"));
    EXPECT_EQ(vem_unregister(s.h), -1);  // not registered: nothing is sent
    EXPECT_EQ(vemerrno, 19);
    vem_registerreq req = {nullptr, const_cast<char *>("txt"), nullptr, 2, 35791394};
    vem_allocation_info_reply allocs;
    vem_container_info_reply containers;
    ASSERT_EQ(vem_register(s.h, &req, &allocs, &containers), 0) << vem_strerror(vemerrno);
    ASSERT_NE(req.clientName, nullptr);
    EXPECT_STREQ(req.clientName, "cli-7");
    ASSERT_NE(s.h->registration, nullptr);
    EXPECT_STREQ(s.h->registration->clientName, "cli-7");
    EXPECT_EQ(allocs.numAllocations, 0);
    EXPECT_EQ(containers.numContainers, 0);
    EXPECT_FALSE(s.h->threadStarted);  // no callback table, no thread
    // A second registration changes nothing.
    EXPECT_EQ(vem_register(s.h, &req, &allocs, &containers), -1);
    EXPECT_EQ(vemerrno, 1);
    ASSERT_EQ(vem_unregister(s.h), 0);
    EXPECT_EQ(s.h->registration, nullptr);
    free(req.clientName);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].bytes, gridRequest(4, Wire().w(0).s("txt").w(2).w(35791394).b));
    EXPECT_EQ(reqs[1].bytes, gridRequest(6, Wire().s("cli-7").b));
}

TEST(VemRegisterTest, ArgumentChecksSendNothing) {
    Session s;
    ASSERT_TRUE(s.open(""));
    vem_allocation_info_reply allocs;
    vem_container_info_reply containers;
    struct Case {
        int32_t flags, value;
    } cases[] = {{2, 35791395}, {2, -1}, {6, 40000000}};
    for (const Case &c : cases) {
        vem_registerreq req = {const_cast<char *>("me"), nullptr, nullptr, c.flags, c.value};
        EXPECT_EQ(vem_register(s.h, &req, &allocs, &containers), -1);
        EXPECT_EQ(vemerrno, 39);
    }
    vem_registerreq req = {const_cast<char *>("me"), nullptr, nullptr, 0, 0};
    EXPECT_EQ(vem_register(s.h, &req, nullptr, &containers), -1);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_register(nullptr, &req, &allocs, &containers), -1);
    EXPECT_EQ(vemerrno, 1);
    s.peer.stop();
    EXPECT_TRUE(s.peer.requests().empty());
}

TEST(VemRegisterTest, ReclaimListByReplyVersion) {
    Session s;
    Bytes v3 = Wire().elem(Wire().s("me").s("").w(0).w(99)).elem(Wire().w(0)).elem(Wire().w(0)).b;
    ASSERT_TRUE(s.open(
        "request op 4\nreply " + gridMessage(5, v3, 0, 3) + "\nrequest op 6\nreply " + gridMessage(7) +
        "\nrequest op 129\nreply " +
        gridMessage(5, Wire().add(v3).elem(Wire().w(1).s("a1").s("c").w(1).w(0).w(2).s("x").s("y").w(5)).b) +
        "\n"));
    vem_registerreq req = {const_cast<char *>("me"), nullptr, nullptr, 0, 0};
    vem_allocation_info_reply allocs;
    vem_container_info_reply containers;
    vem_reclaim_info_reply reclaims;
    memset(&reclaims, 0xff, sizeof(reclaims));
    // A version-3 daemon sends no reclaim list: it comes back empty.
    ASSERT_EQ(vem_register2(s.h, &req, &allocs, &containers, &reclaims), 0) << vemerrno;
    EXPECT_EQ(reclaims.numReclaims, 0);
    EXPECT_EQ(reclaims.reclaims, nullptr);
    EXPECT_EQ(s.h->registration->flagValue, 99);
    ASSERT_EQ(vem_unregister(s.h), 0);
    // Extended registration: the handle reads extended reclaims from now on.
    vem_reclaim_ext_info_reply ext;
    ASSERT_EQ(vem_register3(s.h, &req, &allocs, &containers, &ext), 0) << vemerrno << s.peer.log();
    EXPECT_EQ(s.h->clientFlags & 2, 2);
    ASSERT_EQ(ext.numReclaims, 1);
    EXPECT_EQ(ext.reclaims[0]->wholeAllocation, 1);
    EXPECT_STREQ(ext.reclaims[0]->texts[1], "y");
    EXPECT_EQ(ext.reclaimValues[0], 5);
    vem_clear_reclaimextInfoReply(&ext);
}
