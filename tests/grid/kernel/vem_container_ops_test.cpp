// Container operations against a loopback corekd: the start request's
// layout and defaults, the checks made before anything is sent, the signal
// in portable numbering, and the container list's order.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_cluster.h"
#include "grid/kernel/vem_container_ops.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using kernelops::specWire;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

Bytes startBody(const std::string &controller, int wait, int flags, int value1) {
    return Wire()
        .s("a")
        .s("b")
        .s("")
        .elem(specWire("run", controller, wait))
        .w(static_cast<uint32_t>(flags))
        .s("")
        .w(0)
        .w(0)
        .w(static_cast<uint32_t>(value1))
        .b;
}

// One container as the daemon reports it, with a fresh specification and
// no usage entries.
Bytes containerWire(const std::string &id) {
    Bytes rusage(152, 0);
    Wire usage = Wire().w(1).w(2).w(3).w(4).w(0).w(0).w(0);
    return Wire()
        .s(id)
        .w(2)
        .s("t2")
        .s("ct")
        .s("t4")
        .w(0)
        .w(0)
        .w(0)
        .w(0)
        .s("t5")
        .elem(specWire("cmd", "", 0))
        .w(1)
        .w(2)
        .s("t6")
        .w(3)
        .w(4)
        .w(5)
        .w(6)
        .w(7)
        .w(8)
        .elem(usage)
        .elem(rusage)
        .s("t7")
        .w(9)
        .b;
}

}  // namespace

TEST(VemContainerOpsTest, StartLayoutDefaultsAndChecks) {
    Corekd k("request op 14 repeat\nreply " + message(15, Wire().s("42").w(1).w(2).w(3).b) + "\n");
    ASSERT_NE(k.h, nullptr);
    struct {
        const char *controller;
        int flags;
        int wait;
        int sent;
    } cases[] = {{"x", 0, 0, 120}, {"", 0, 0, 0}, {"", 1, 0, 120}, {"x", 1, 30, 30}, {nullptr, 0, -4, -4}};
    size_t sent = 0;
    for (auto &c : cases) {
        vem_container_spec *spec = vem_create_containerSpec();
        spec->command = strdup("run");
        spec->jobController = c.controller ? strdup(c.controller) : nullptr;
        spec->controlWaitPeriod = c.wait;
        char a[] = "a", b[] = "b", t4[] = "ignored", data[] = "zz";
        vem_container_start_req req = {a, b, nullptr, spec, c.flags, 7, t4, 2, data, 5};
        char *id = nullptr;
        ASSERT_EQ(vem_startcontainer(k.h, &req, &id), 0) << c.wait;
        EXPECT_STREQ(id, "42");
        EXPECT_EQ(spec->controlWaitPeriod, c.sent);
        vem_free_containerId(id);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), ++sent);
        EXPECT_EQ(reqs.back().bytes,
                  request(14, startBody(c.controller ? c.controller : "", c.sent, c.flags, 7)));
        vem_free_containerSpec(spec);
    }
    // Refused before anything is sent; rlim_max plays no part.
    struct {
        const char *command;
        int64_t cur, max;
        bool textsSet;
        int rc;
    } checks[] = {{"", -1, -1, true, -1},   {nullptr, -1, -1, true, -1}, {"run", -2, -1, true, -1},
                  {"run", -1, -5, true, 0}, {"run", 10, 5, true, 0},     {"run", -1, -1, false, -1}};
    for (auto &c : checks) {
        vem_container_spec *spec = vem_create_containerSpec();
        spec->command = c.command ? strdup(c.command) : nullptr;
        spec->rlimits[3] = {c.cur, c.max};
        char a[] = "a", b[] = "b";
        vem_container_start_req req = {a, c.textsSet ? b : nullptr, nullptr, spec, 0, 0, nullptr, 0, nullptr,
                                       0};
        EXPECT_EQ(checkStartReq(&req), c.rc);
        vemerrno = 0;
        char *id = nullptr;
        if (c.rc != 0) {
            EXPECT_EQ(vem_startcontainer(k.h, &req, &id), -1);
            EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
        }
        vem_free_containerSpec(spec);
    }
    EXPECT_EQ(k.peer.requests().size(), sent);
}

TEST(VemContainerOpsTest, StartBodyByVersionAndSignal) {
    // A version-4 body ends after the data; both trailing values stay 0.
    Bytes v4 =
        Wire().s("a").s("b").s("c").elem(specWire("run", "", 0)).w(1).s("").w(3).add({'x', 'y', 'z', 0}).b;
    for (int version : {4, 6}) {
        Bytes in = version == 4 ? v4 : Wire().add(v4).w(8).w(9).b;
        vemHeader hdr;
        initheader(&hdr);
        hdr.version = version;
        vem_container_start_req *r = nullptr;
        u_int pos = 0;
        ASSERT_TRUE(vqtest::decode(
            in, [&](XDR *x) { return xdr_vem_container_start_req(x, &r, &hdr); }, &pos));
        EXPECT_EQ(pos, in.size());
        EXPECT_EQ(memcmp(r->data, "xyz", 3), 0);
        EXPECT_EQ(r->startValue2, version == 4 ? 0 : 8);
        EXPECT_EQ(r->startValue1, version == 4 ? 0 : 9);
        vem_free_containerStartReq(r);
    }
    Corekd k("request op 16\nreply " + message(17, Wire().s("ok").b) + "\nrequest op 16\nreply " +
             message(17, {}, 16) + "\n");
    char id[] = "c1";
    vem_container_signal_req sig = {id, SIGUSR1, 5};
    EXPECT_EQ(vem_signalcontainer(k.h, &sig), 0);
    sig.signal = SIGKILL;
    EXPECT_EQ(vem_signalcontainer(k.h, &sig), -1);
    EXPECT_EQ(vemerrno, 16);
    sig.containerId = nullptr;
    EXPECT_EQ(vem_signalcontainer(k.h, &sig), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    auto reqs = k.peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].bytes, request(16, Wire().s("c1").w(31).w(5).b));
    EXPECT_EQ(reqs[1].bytes, request(16, Wire().s("c1").w(9).w(5).b));
}

TEST(VemContainerOpsTest, ListSortedOrReleased) {
    struct {
        const char *name;
        Bytes body;
        int rc;
        std::vector<std::string> ids;
    } cases[] = {
        {"none", Wire().w(0).b, 0, {}},
        {"three",
         Wire().w(3).elem(containerWire("10")).elem(containerWire("9")).elem(containerWire("100")).b,
         0,
         {"9", "10", "100"}},
        {"cut", Wire().w(2).elem(containerWire("10")).w(12).w(1).b, -1, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 18\nreply " + message(19, c.body) + "\n");
        vem_container_info_reply r;
        memset(&r, 0x5a, sizeof r);
        EXPECT_EQ(vem_containerinfo(k.h, &r), c.rc);
        ASSERT_EQ(r.numContainers, static_cast<int>(c.ids.size()));
        if (c.ids.empty()) {
            EXPECT_EQ(r.containers, nullptr);
        }
        for (size_t i = 0; i < c.ids.size(); i++) {
            EXPECT_EQ(r.containers[i].containerId, c.ids[i]);
        }
        if (!c.ids.empty()) {
            EXPECT_STREQ(r.containers[0].text7, "t7");
        }
        vem_clear_containerInfoReply(&r);
        if (c.rc != 0) {
            EXPECT_EQ(vemerrno, VEME_XDR);
        }
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(18));
    }
    vem_container none = {};
    vem_container some = {};
    some.containerId = const_cast<char *>("1");
    EXPECT_LT(containerCmp(&none, &some), 0);
    EXPECT_GT(containerCmp(&some, &none), 0);
    EXPECT_EQ(containerCmp(&none, &none), 0);
}
