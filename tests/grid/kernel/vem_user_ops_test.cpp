// Users and roles against a loopback corekd: request layouts, the checks
// made before anything is sent, the error number each call leaves, and the
// lists with empty, negative and cut replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_user_ops.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::messageV;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

TEST(VemUserOpsTest, AccountAndGrantRequests) {
    char u[] = "u", pw[] = "p", empty[] = "";
    struct {
        const char *name;
        std::function<int(vem_handle *)> call;
        int op;  // 0: nothing may be sent
        Bytes body;
        int status;  // of an error reply (110) when non-zero
        int err;     // error number after the call (starts at 9)
    } cases[] = {
        {"add",
         [&](vem_handle *h) {
             vem_user x = {u, pw, nullptr, nullptr, nullptr, 7};
             return vem_useradd(h, &x);
         },
         76, Wire().s("u").s("p").s("").s("").s("").w(7).b, 0, 9},
        {"add, empty password",
         [&](vem_handle *h) {
             vem_user x = {u, empty, nullptr, nullptr, nullptr, 0};
             return vem_useradd(h, &x);
         },
         0,
         {},
         0,
         VEME_BAD_ARGS},
        {"add, no name",
         [&](vem_handle *h) {
             vem_user x = {empty, pw, nullptr, nullptr, nullptr, 0};
             return vem_useradd(h, &x);
         },
         0,
         {},
         0,
         VEME_BAD_ARGS},
        {"modify, no password",
         [&](vem_handle *h) {
             vem_user x = {u, nullptr, u, nullptr, nullptr, 0};
             return vem_usermodify(h, &x);
         },
         78, Wire().s("u").s("").s("u").s("").s("").w(0).b, 0, 9},
        {"add refused",
         [&](vem_handle *h) {
             vem_user x = {u, pw, nullptr, nullptr, nullptr, 0};
             return vem_useradd(h, &x);
         },
         76, Wire().s("u").s("p").s("").s("").s("").w(0).b, 52, 52},
        {"delete", [](vem_handle *h) { return vem_userdel(h, "u"); }, 80, Wire().s("u").b, 0, 9},
        {"grant", [](vem_handle *h) { return vem_addroleuser(h, 3, "admin", 1, "u"); }, 88,
         Wire().s("u").w(1).w(3).s("admin").b, 0, 9},
        {"withdraw", [](vem_handle *h) { return vem_delroleuser(h, 3, "admin", 1, "u"); }, 90,
         Wire().s("u").w(1).w(3).s("admin").b, 0, 9},
        {"withdraw refused", [](vem_handle *h) { return vem_delroleuser(h, 3, "admin", 1, "u"); }, 90,
         Wire().s("u").w(1).w(3).s("admin").b, 53, VEME_NO_CLUSTER},
        {"grant, no user",
         [](vem_handle *h) { return vem_addroleuser(h, 3, "admin", 1, nullptr); },
         0,
         {},
         0,
         VEME_BAD_ARGS},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string answer = c.status ? message(110, {}, c.status) : message(c.op + 1, Wire().w(1).b);
        Corekd k(c.op ? "request op " + std::to_string(c.op) + "\nreply " + answer + "\n" : "");
        ASSERT_NE(k.h, nullptr);
        vemerrno = 9;
        EXPECT_EQ(c.call(k.h), c.op && !c.status ? 0 : -1);
        EXPECT_EQ(vemerrno, c.err);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), c.op ? 1u : 0u);
        if (c.op) {
            EXPECT_EQ(reqs[0].bytes, request(c.op, c.body));
        }
    }
}

TEST(VemUserOpsTest, Lists) {
    // The element holds a sixth word; a version-5 reply leaves it unread.
    Wire user = Wire().s("u1").s("").s("i1").s("i2").s("i3").w(7);
    for (int version : {5, 6}) {
        Corekd k("request op 82\nreply " + messageV(version, 83, Wire().w(2).elem(user).elem(user).b) + "\n");
        vem_user *users = nullptr;
        ASSERT_EQ(vem_userlist(k.h, &users), 2);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(82));
        EXPECT_STREQ(users[1].info3, "i3");
        EXPECT_EQ(users[1].infoValue, version == 5 ? 0 : 7);
        vem_userinfo_reply all = {2, users};
        vem_clear_userInfoReply(&all);
        EXPECT_EQ(all.users, nullptr);
    }
    Bytes role = Wire().w(1).s("r1").b;
    struct {
        const char *name;
        Bytes body;
        int rc;
    } roles[] = {
        {"none", Wire().w(0).b, 0},
        {"two", Wire().w(2).elem(role).elem(role).b, 2},
        {"negative", Wire().w(~0u).b, -1},
        {"second cut", Wire().w(2).elem(role).w(12).w(1).b, -1},
        {"frame too short", Wire().w(1).w(8).add(role).b, -1},
    };
    for (auto &c : roles) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 84\nreply " + message(85, c.body) + "\nrequest op 86\nreply " +
                 message(87, c.body) + "\n");
        vem_role *list = reinterpret_cast<vem_role *>(1);
        vemerrno = 9;
        int n = vem_getroles4user(k.h, "u", &list);
        EXPECT_EQ(n < 0 ? -1 : n, c.rc);
        EXPECT_EQ(vemerrno, c.rc < 0 ? VEME_XDR : 9);
        EXPECT_EQ(list == nullptr, c.rc <= 0);
        if (n > 0) {
            EXPECT_STREQ(list[1].name, "r1");
        }
        vem_free_role_array(&list, n);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(84, Wire().s("u").b));
        // The users of a role are plain texts: the role entries do not decode.
        char **names = nullptr;
        n = vem_getusers4role(k.h, 2, nullptr, &names);
        EXPECT_EQ(k.peer.requests().at(1).bytes, request(86, Wire().w(2).s("").b));
        vem_free_user_array(&names, n);
    }
    Corekd k("request op 86\nreply " + message(87, Wire().w(2).s("a").s("b").b) + "\n");
    char **names = nullptr;
    ASSERT_EQ(vem_getusers4role(k.h, 2, "r", &names), 2);
    EXPECT_STREQ(names[1], "b");
    vem_free_user_array(&names, 0);  // a count of 0 keeps the array
    ASSERT_NE(names, nullptr);
    vem_free_user_array(&names, 2);
    EXPECT_EQ(names, nullptr);
}
