// Host control, activation and host groups against a loopback corekd: the
// request layouts, the flag that lets text3 travel, the error number each
// call leaves, and the port of a "host:port" text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_hostctl.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

TEST(VemHostCtlTest, RequestsAndErrorNumbers) {
    char h1[] = "h1", t[] = "t", g[] = "grp", t1[] = "t1", t2[] = "t2", t3[] = "t3";
    vem_hostconf members[] = {{h1, 3}};
    vem_hostgroupconf plain = {g, t1, 4, 0, t2, 1, members, t3};
    vem_hostgroupconf withText3 = {g, t1, 4, VEM_HOSTGROUP_TEXT3, t2, 1, members, t3};
    Bytes confHead = Wire().s("grp").s("t1").w(4).b;
    Bytes confTail = Wire().s("t2").w(1).elem(Wire().s("h1").w(3)).b;
    struct {
        const char *name;
        int op;  // request opcode the peer answers
        std::function<int(vem_handle *)> call;
        Bytes body;    // expected request body
        int status;    // reply status
        int rc;        // result
        int errAfter;  // error number after the call (starts at 9)
    } cases[] = {
        {"control", 43,
         [&](vem_handle *h) {
             vem_controlhostreq r = {h1, 5, t};
             return vem_controlhost(h, &r);
         },
         Wire().s("h1").w(5).s("t").b, 0, 0, 9},
        {"activate", 127,
         [&](vem_handle *h) {
             vem_activatehostreq r = {h1, 1, 2, nullptr};
             return vem_activatehost(h, &r);
         },
         Wire().s("h1").w(1).w(2).s("").b, 0, 0, 9},
        {"activate refused", 127,
         [&](vem_handle *h) {
             vem_activatehostreq r = {h1, 1, 2, nullptr};
             return vem_activatehost(h, &r);
         },
         Wire().s("h1").w(1).w(2).s("").b, 91, -1, 91},
        {"add without text3", 117, [&](vem_handle *h) { return vem_addhostgroup(h, &plain); },
         vqtest::cat({confHead, Wire().w(0).b, confTail}), 0, 0, 0},
        {"set with text3", 119, [&](vem_handle *h) { return vem_sethostgroup(h, &withText3); },
         vqtest::cat({confHead, Wire().w(2).b, confTail, Wire().s("t3").b}), 0, 0, 0},
        {"delete unnamed", 121,
         [&](vem_handle *h) {
             vem_hostgroupreq r = {nullptr};
             return vem_delhostgroup(h, &r);
         },
         Wire().s("").b, 0, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op " + std::to_string(c.op) + "\nreply " +
                 message(c.op + 1, Wire().w(1).b, c.status) + "\n");
        ASSERT_NE(k.h, nullptr);
        vemerrno = 9;
        EXPECT_EQ(c.call(k.h), c.rc);
        EXPECT_EQ(vemerrno, c.errAfter);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].bytes, request(c.op, c.body));
    }
    // An error reply: the add and delete calls report 25, control its status.
    Corekd k("request op 121\nreply " + message(110, {}, 30) + "\nrequest op 43\nreply " +
             message(110, {}, 30) + "\n");
    vem_hostgroupreq del = {g};
    EXPECT_EQ(vem_delhostgroup(k.h, &del), -1);
    EXPECT_EQ(vemerrno, VEME_NO_CLUSTER);
    vem_controlhostreq ctl = {h1, 0, nullptr};
    EXPECT_EQ(vem_controlhost(k.h, &ctl), -1);
    EXPECT_EQ(vemerrno, 30);
    // Refused before anything is sent.
    ctl.host = nullptr;
    char empty[] = "";
    vem_hostslotinfo4group_req slots = {empty, 0, nullptr, 0};
    vem_hostslotinfo4group_reply out = {};
    std::function<int()> refused[] = {[&] { return vem_addsethostgroup(k.h, &plain, 118); },
                                      [&] { return vem_controlhost(k.h, &ctl); },
                                      [&] { return vem_gethostslotinfo4group(k.h, &slots, &out); },
                                      [&] { return vem_delhostgroup(k.h, nullptr); }};
    for (auto &call : refused) {
        vemerrno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    }
    EXPECT_EQ(k.peer.requests().size(), 2u);
    vem_activatehostreq act = {strdup("h"), 1, 2, strdup("x")};
    vem_clear_activatehostreq(&act);
    EXPECT_EQ(act.value1, 1);
    EXPECT_EQ(act.value2, 0);
    EXPECT_EQ(act.host, nullptr);
}

TEST(VemHostCtlTest, GroupAndSlotReplies) {
    Bytes conf =
        Wire().s("grp").s("").w(0).w(2).s("").w(2).elem(Wire().s("a").w(1)).elem(Wire().s("b").w(2)).s("x").b;
    Bytes group = Wire().s("grp").s("gt").w(5).w(6).add(conf).b;
    struct {
        const char *name;
        Bytes body;
        int rc;
    } cases[] = {
        {"none", Wire().w(0).b, 0},
        {"one", Wire().w(1).elem(group).b, 1},
        {"negative", Wire().w(~0u).b, -1},
        {"cut", Wire().w(2).elem(group).w(40).s("g").b, -1},
        // The record decodes whole, then its length word turns out too short.
        {"frame too short", Wire().w(1).w(8).add(group).b, -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 74\nreply " + message(75, c.body) + "\n");
        char name[] = "grp";
        vem_hostgroupreq req = {name};
        vem_hostgroupinfo *groups = reinterpret_cast<vem_hostgroupinfo *>(1);
        vemerrno = 9;
        EXPECT_EQ(vem_gethostgroupinfo(k.h, &req, &groups), c.rc);
        EXPECT_EQ(vemerrno, c.rc < 0 ? VEME_XDR : 0);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(74, Wire().s("grp").b));
        if (c.rc == 0) {
            EXPECT_EQ(groups, nullptr);
        }
        if (c.rc == 1) {
            EXPECT_EQ(groups[0].value2, 6);
            ASSERT_EQ(groups[0].conf->numHosts, 2);
            EXPECT_STREQ(groups[0].conf->hosts[1].host, "b");
            EXPECT_STREQ(groups[0].conf->text3, "x");
            vem_free_hostgroupinfo_reply(groups, 1);
        }
    }
    Corekd k("request op 227\nreply " + message(228, Wire().w(7).w(2).s("a").w(1).w(2).s("b").w(3).w(4).b) +
             "\n");
    char g[] = "grp", a[] = "a", b[] = "b";
    char *hosts[] = {a, b};
    vem_hostslotinfo4group_req req = {g, 2, hosts, 9};
    vem_hostslotinfo4group_reply out = {};
    ASSERT_EQ(vem_gethostslotinfo4group(k.h, &req, &out), 0);
    EXPECT_EQ(k.peer.requests().at(0).bytes, request(227, Wire().s("grp").w(2).s("a").s("b").w(9).b));
    EXPECT_EQ(out.value, 7);
    ASSERT_EQ(out.numHosts, 2);
    EXPECT_STREQ(out.hosts[1].host, "b");
    EXPECT_EQ(out.hosts[1].value2, 4);
    vem_clear_hostslotinfo4groupReply(&out);
    EXPECT_EQ(out.numHosts, 0);
}

TEST(VemHostCtlTest, PortOfVirtualHost) {
    struct {
        const char *text;
        int kind;
        int port;
    } cases[] = {{"h:7870", 0, 7870}, {"h:7870", 1, 7873}, {"h:7870", 2, -1}, {"h", 0, 7869},
                 {"h", 1, 7872},      {"h:", 0, 0},        {"h:x1", 0, 0},    {"h: -5z", 0, -5},
                 {"h:1:2", 0, 1},     {nullptr, 0, 7869}};
    for (auto &c : cases) {
        EXPECT_EQ(getPortByVHost(c.text, c.kind, 7869), c.port) << (c.text ? c.text : "null");
    }
}
