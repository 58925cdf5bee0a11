// Resource plans, intervals, available resources and parameters against a
// loopback corekd: request layouts (the zero-padded available-resources
// body), the path trimmed in the caller's string, and the error numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_resplan.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

TEST(VemResPlanTest, RequestsAndReplies) {
    char n1[] = "n1", v1[] = "v1";
    char *names[] = {n1}, *values[] = {v1};
    struct {
        const char *name;
        int op;
        Bytes replyBody;
        std::function<int(vem_handle *)> call;
        Bytes body;
        int rc, err;
    } cases[] = {
        {"plan, no path", 111, Wire().s("plan").b,
         [](vem_handle *h) {
             vem_resplanreq r = {nullptr};
             char *text = nullptr;
             int rc = vem_getresourceplan(h, &r, &text);
             EXPECT_STREQ(text, "plan");
             free(text);
             return rc;
         },
         Wire().s("").b, 0, 9},
        {"intervals", 102, Wire().s("t").b,
         [](vem_handle *h) {
             char *text = nullptr;
             int rc = vem_gettimeintervals(h, "q", &text);
             EXPECT_STREQ(text, "t");
             free(text);
             return rc;
         },
         Wire().s("q").b, 0, 9},
        {"intervals, no body",
         102,
         {},
         [](vem_handle *h) {
             char *text = nullptr;
             return vem_gettimeintervals(h, "q", &text);
         },
         Wire().s("q").b,
         -1,
         VEME_XDR},
        {"available, padded", 123, Wire().w(1).w(2).w(3).w(4).b,
         [](vem_handle *h) {
             vem_get_avail_resources_for_consumer_reply r = {};
             int rc = vem_get_avail_resources_for_consumer(h, "c", nullptr, &r);
             EXPECT_EQ(r.values[3], 4);
             return rc;
         },
         Wire().s("c").s("").w(0).b, 0, 9},
        {"policy, no pairs", 125, Wire().w(1).b,
         [](vem_handle *h) {
             vem_params p = {0, nullptr, nullptr};
             return vem_setpolicyparams(h, &p);
         },
         Wire().w(0).b, 0, 0},
        {"cluster params",
         208,
         {},
         [&](vem_handle *h) {
             vem_params p = {1, names, values};
             return vem_setclusterparams(h, &p);
         },
         Wire().w(1).s("n1").s("v1").b,
         0,
         0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op " + std::to_string(c.op) + "\nreply " + message(c.op + 1, c.replyBody) + "\n");
        ASSERT_NE(k.h, nullptr);
        vemerrno = 9;
        EXPECT_EQ(c.call(k.h), c.rc);
        EXPECT_EQ(vemerrno, c.err);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].bytes, request(c.op, c.body));
    }
}

TEST(VemResPlanTest, PlanPathTrimmedInPlace) {
    struct {
        const char *path;
        const char *after;
        bool sent;
    } cases[] = {{"/dept/", "/dept", true}, {"/dept", "/dept", true}, {"/a//", "/a/", true},
                 {"/", "", false},          {"//", "/", false},       {"dept", "dept", false}};
    Corekd k("request op 104 repeat\nreply " + message(105) + "\n");
    ASSERT_NE(k.h, nullptr);
    size_t sent = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.path);
        char path[16];
        strcpy(path, c.path);
        vemerrno = 9;
        EXPECT_EQ(vem_setresourceplan(k.h, path, "P"), c.sent ? 0 : -1);
        EXPECT_EQ(vemerrno, c.sent ? 9 : VEME_BAD_ARGS);
        EXPECT_STREQ(path, c.after);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), sent += c.sent);
        if (c.sent) {
            EXPECT_EQ(reqs.back().bytes, request(104, Wire().s(c.after).s("P").b));
        }
    }
    // No consumer: no room for the body, nothing sent.
    vem_get_avail_resources_for_consumer_reply r = {};
    EXPECT_EQ(vem_get_avail_resources_for_consumer(k.h, nullptr, "x", &r), -1);
    EXPECT_EQ(vemerrno, VEME_XDR);
    EXPECT_EQ(k.peer.requests().size(), sent);
    Corekd err("request op 125\nreply " + message(110, {}, 48) + "\n");
    vem_params p = {0, nullptr, nullptr};
    EXPECT_EQ(vem_setpolicyparams(err.h, &p), -1);
    EXPECT_EQ(vemerrno, VEME_NO_CLUSTER);
}
