// Consumers against a loopback corekd: the argument checks made before
// anything is sent, the add/set request layouts in both forms, the error
// number each call leaves, and the consumer reply with empty and cut lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "grid/kernel/vem_consumer_ops.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// Properties with one entry per name list; the texts are the test's.
struct Prop {
    char name[16] = "team";
    char a[4] = "a", b[4] = "b", c[4] = "c", opt[4] = "o";
    char *la[1] = {a}, *lb[1] = {b}, *lc[1] = {c};
    vem_consumer_additional_prop add = {{1, 2, 3, 4}};
    vem_consumer_prop p = {name, 1, la, 1, lb, 1, lc, nullptr, 5, 6, &add};
};

Bytes basic(const std::string &name, const std::string &a = "a", const std::string &c = "c") {
    return Wire().s(name).w(1).s(a).w(1).s("b").w(1).s(c).s("").w(5).w(6).b;
}

}  // namespace

TEST(VemConsumerOpsTest, AddSetDeleteAndChecks) {
    struct {
        const char *name;
        std::function<void(Prop &)> adjust;
        std::function<int(vem_handle *, vem_consumer_prop *)> call;
        int op;      // request sent, 0 for none
        Bytes body;  // its body
        int err;     // error number after the call (starts at 9)
    } cases[] = {
        {"add, name differs", [](Prop &p) { p.name[0] = 'T'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addconsumer(h, p, "/dept/team"); }, 53,
         vqtest::cat({Wire().s("/dept/team").b, basic("Team")}), 0},
        {"set, name differs",
         [](Prop &p) { p.name[0] = 'T'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_setconsumer(h, p, "/dept/team"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"set root",
         [](Prop &p) { p.name[0] = '\0'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_setconsumer(h, p, "/"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"set root extended", [](Prop &p) { p.name[0] = '\0'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_setconsumer_ext(h, p, "/"); }, 152,
         vqtest::cat({Wire().s("/").b, basic(""), Wire().w(1).w(2).w(3).w(4).b}), 0},
        {"extended without block",
         [](Prop &p) { p.p.additional = nullptr; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addconsumer_ext(h, p, "/dept/team"); },
         0,
         {},
         VEME_XDR},
        {"empty namesA entry",
         [](Prop &p) { p.a[0] = '\0'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addconsumer(h, p, "/d/team"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"empty namesC entry", [](Prop &p) { p.c[0] = '\0'; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_setconsumer(h, p, "/d/team"); }, 57,
         vqtest::cat({Wire().s("/d/team").b, basic("team", "a", "")}), 0},
        {"empty optText",
         [](Prop &p) { p.p.optText = p.opt + 1; },
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addconsumer(h, p, "/d/team"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"relative path",
         [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addconsumer(h, p, "d/team"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"unknown opcode",
         [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *p) { return vem_addsetconsumer(h, p, "/d/team", 54); },
         0,
         {},
         VEME_BAD_ARGS},
        {"delete", [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *) { return vem_delconsumer(h, "/d/team"); }, 55,
         Wire().s("/d/team").b, 0},
        {"delete root",
         [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *) { return vem_delconsumer(h, "/"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"delete relative",
         [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *) { return vem_delconsumer(h, "dept/team"); },
         0,
         {},
         VEME_BAD_ARGS},
        {"verify path", [](Prop &) {},
         [](vem_handle *h, vem_consumer_prop *) { return vem_verifyconsumerpath(h, "/d", nullptr); }, 63,
         Wire().s("/d").s("").b, 9},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k(c.op ? "request op " + std::to_string(c.op) + "\nreply " + message(c.op + 1, Wire().w(7).b) +
                            "\n"
                      : "");
        ASSERT_NE(k.h, nullptr);
        Prop p;
        c.adjust(p);
        vemerrno = 9;
        EXPECT_EQ(c.call(k.h, &p.p), c.op ? 0 : -1);
        EXPECT_EQ(vemerrno, c.err);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), c.op ? 1u : 0u);
        if (c.op) {
            EXPECT_EQ(reqs[0].bytes, request(c.op, c.body));
        }
    }
    // The same error reply: 25 for a change, the reply's status for a check.
    Corekd k("request op 55\nreply " + message(110, {}, 30) + "\nrequest op 61\nreply " +
             message(110, {}, 30) + "\nrequest op 219\nreply " + message(220, Wire().w(0).b) +
             "\nrequest op 219\nreply " + message(220, Wire().w(~0u).b) + "\n");
    EXPECT_EQ(vem_delconsumer(k.h, "/d"), -1);
    EXPECT_EQ(vemerrno, VEME_NO_CLUSTER);
    EXPECT_EQ(vem_verifyresreq(k.h, "select[x]"), -1);
    EXPECT_EQ(vemerrno, 30);
    EXPECT_EQ(vem_checkHostInResreq(k.h, "h1"), 0);
    EXPECT_LT(vem_checkHostInResreq(k.h, "h1"), 0);
    EXPECT_EQ(vemerrno, VEME_XDR);
    EXPECT_EQ(k.peer.requests().at(1).bytes, request(61, Wire().s("select[x]").b));
}

TEST(VemConsumerOpsTest, ConsumerReplyAndTree) {
    Bytes entry = vqtest::cat({basic("x"), Wire().w(1).w(2).w(3).w(4).b});
    struct {
        const char *name;
        Bytes body;
        int rc;
        int count;
    } cases[] = {
        {"none", Wire().w(8).w(0).b, 0, 0},
        {"three", vqtest::cat({Wire().w(8).w(3).b, entry, entry, entry}), 0, 3},
        {"third cut", vqtest::cat({Wire().w(8).w(3).b, entry, entry, Wire().s("x").w(1).b}), -1, 0},
        {"no body", {}, -1, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 225\nreply " + message(226, c.body) + "\n");
        vem_consumerreq req = {3};
        vem_consumer_reply out;
        memset(&out, 0x5a, sizeof out);
        out.count = 0;
        out.consumers = nullptr;
        EXPECT_EQ(vem_getconsumer(k.h, &req, &out), c.rc);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(225, Wire().w(3).b));
        ASSERT_EQ(out.count, c.count);
        if (c.count == 0) {
            EXPECT_EQ(out.consumers, nullptr);
        }
        if (c.rc != 0) {
            EXPECT_EQ(vemerrno, VEME_XDR);
        }
        if (c.count == 3) {
            EXPECT_EQ(out.replyValue, 8);
            EXPECT_STREQ(out.consumers[2].namesC[0], "c");
            EXPECT_EQ(out.consumers[2].additional->values[3], 4);
        }
        vem_clear_consumer_reply(&out);
        vem_clear_consumer_reply(&out);
    }
    Corekd k("request op 67\nreply " + message(68, Wire().s("<tree/>").b) + "\n");
    vem_consumertreereq treq = {1};
    char *tree = nullptr;
    ASSERT_EQ(vem_getconsumertree(k.h, &treq, &tree), 0);
    EXPECT_STREQ(tree, "<tree/>");
    free(tree);
}
