// Access-control roles against a loopback corekd: the permission's wire
// order, request layouts, the checks made before anything is sent, and the
// lists with empty and cut replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_rbac.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

TEST(VemRbacTest, PermissionWireOrder) {
    char x[] = "x", y[] = "y", z[] = "z";
    vem_permission p = {7, x, y, z};
    vemHeader hdr = gridtest::hdrOf(6);
    Bytes wire = vqtest::hexBytes("00000007 00000001 79000000 00000001 78000000 00000001 7a000000");
    EXPECT_EQ(gridtest::encode([&](XDR *s) { return xdr_vem_permission(s, &p, &hdr); }), wire);
    vem_permission back = {};
    ASSERT_TRUE(vqtest::decode(wire, [&](XDR *s) { return xdr_vem_permission(s, &back, &hdr); }));
    EXPECT_EQ(back.code, 7);
    EXPECT_STREQ(back.textA, "x");
    EXPECT_STREQ(back.textB, "y");
    vem_clear_permission(&back);
    // Short texts: the bound still counts each element's length word.
    vem_permission perms[] = {{1, x, nullptr, y}, {2, nullptr, nullptr, nullptr}};
    vem_rbac_role role = {x, nullptr, 2, perms};
    Bytes enc = gridtest::encode([&](XDR *s) { return xdr_vem_rbac_role(s, &role, &hdr); });
    EXPECT_LE(enc.size(), static_cast<size_t>(xdrsize_vem_rbac_role(&role)));
}

TEST(VemRbacTest, RequestsAndErrorNumbers) {
    char p1[] = "p1", s1[] = "s1", u1[] = "u1", u2[] = "u2", name[] = "R";
    char *users[] = {u1, u2};
    vem_permission perm = {7, p1, s1, nullptr};
    Bytes reqWire = Wire().s("p1").s("s1").b;
    struct {
        const char *name;
        std::function<int(vem_handle *)> call;
        int op;
        Bytes body;
        Bytes replyBody;
        int rc, err;
    } cases[] = {
        {"allowed",
         [&](vem_handle *h) {
             vem_rbacreq r = {p1, s1};
             return vem_isallowed(h, &r, "a", "b");
         },
         132, vqtest::cat({reqWire, Wire().s("a").s("b").b}), Wire().w(0).b, 0, 0},
        {"allowed, no body",
         [&](vem_handle *h) {
             vem_rbacreq r = {p1, nullptr};
             return vem_isallowed(h, &r, "a", "b");
         },
         132,
         Wire().s("p1").s("").s("a").s("b").b,
         {},
         -1,
         VEME_XDR},
        {"allowed, no primary",
         [&](vem_handle *h) {
             vem_rbacreq r = {nullptr, s1};
             return vem_isallowed(h, &r, "a", "b");
         },
         0,
         {},
         {},
         -1,
         VEME_BAD_ARGS},
        {"permissions without request",
         [&](vem_handle *h) {
             vem_permission *p = nullptr;
             return vem_getpermissions(h, nullptr, &p);
         },
         0,
         {},
         {},
         -1,
         VEME_XDR},
        {"role add",
         [&](vem_handle *h) {
             vem_rbac_role r = {name, nullptr, 1, &perm};
             return vem_roleadd(h, &r);
         },
         134,
         Wire().s("R").s("").w(1).elem(Wire().w(7).s("s1").s("p1").s("")).b,
         {},
         0,
         0},
        {"role modify",
         [&](vem_handle *h) {
             vem_rbac_role r = {name, nullptr, 0, nullptr};
             return vem_rolemodify(h, &r);
         },
         136,
         Wire().s("R").s("").w(0).b,
         {},
         0,
         0},
        {"role delete", [](vem_handle *h) { return vem_roledel(h, "R"); }, 138, Wire().s("R").b, {}, 0, 0},
        {"roles, no request",
         [](vem_handle *h) {
             vem_rbac_role *r = nullptr;
             return vem_getrbacroles(h, nullptr, &r);
         },
         140,
         {},
         Wire().w(0).b,
         0,
         9},
        {"assign",
         [&](vem_handle *h) {
             vem_rbacreq r = {p1, s1};
             vem_userlist_t l = {2, users};
             return vem_assignusers2rbacrole(h, &r, &l, 4);
         },
         146,
         vqtest::cat({reqWire, Wire().w(2).s("u1").s("u2").w(4).b}),
         {},
         0,
         0},
        {"unassign",
         [&](vem_handle *h) {
             vem_rbacreq r = {p1, s1};
             vem_userlist_t l = {2, users};
             return vem_unassignusers4rbacrole(h, &r, &l, 4);
         },
         148,
         vqtest::cat({reqWire, Wire().w(2).s("u1").s("u2").w(4).b}),
         {},
         0,
         0},
        {"assign, no users",
         [&](vem_handle *h) {
             vem_rbacreq r = {p1, s1};
             return vem_assignusers2rbacrole(h, &r, nullptr, 4);
         },
         0,
         {},
         {},
         -1,
         VEME_BAD_ARGS},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k(c.op ? "request op " + std::to_string(c.op) + "\nreply " + message(c.op + 1, c.replyBody) +
                            "\n"
                      : "");
        ASSERT_NE(k.h, nullptr);
        vemerrno = 9;
        EXPECT_EQ(c.call(k.h), c.rc);
        EXPECT_EQ(vemerrno, c.err);
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), c.op ? 1u : 0u);
        if (c.op) {
            EXPECT_EQ(reqs[0].bytes, request(c.op, c.body));
        }
    }
    Corekd k("request op 138\nreply " + message(110, {}, 113) + "\n");
    EXPECT_EQ(vem_roledel(k.h, "R"), -1);
    EXPECT_EQ(vemerrno, VEME_NO_CLUSTER);
}

TEST(VemRbacTest, Lists) {
    Bytes perm = Wire().w(1).s("b").s("a").s("c").b;
    Bytes role = Wire().s("R").s("t").w(1).elem(perm).b;
    struct {
        const char *name;
        int op;
        Bytes body;
        int rc;
    } cases[] = {
        {"permissions", 130, Wire().w(2).elem(perm).elem(perm).b, 2},
        {"permissions cut", 130, Wire().w(2).elem(perm).w(20).w(1).b, -1},
        {"roles for user", 142, Wire().w(1).elem(role).b, 1},
        {"roles none", 142, Wire().w(0).b, 0},
        {"users", 144, Wire().w(3).s("a").s("b").s("c").b, 3},
        {"users, third cut", 144, Wire().w(3).s("a").s("b").w(9).b, -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op " + std::to_string(c.op) + "\nreply " + message(c.op + 1, c.body) + "\n");
        char p1[] = "p";
        vem_rbacreq req = {p1, nullptr};
        int n = -5;
        vemerrno = 9;
        if (c.op == 130) {
            vem_permission *perms = nullptr;
            n = vem_getpermissions(k.h, &req, &perms);
            if (n > 0) {
                EXPECT_STREQ(perms[1].textA, "a");
            }
            EXPECT_EQ(perms == nullptr, n <= 0);
            vem_permissioninfo_reply r = {n > 0 ? n : 0, perms};
            vem_clear_permissionInfoReply(&r);
        } else if (c.op == 142) {
            vem_rbac_role *roles = nullptr;
            n = vem_getrbacroles4user(k.h, &req, &roles);
            if (n > 0) {
                EXPECT_STREQ(roles[0].permissions[0].textC, "c");
            }
            EXPECT_EQ(roles == nullptr, n <= 0);
            vem_rbacroleinfo_reply r = {n > 0 ? n : 0, roles};
            vem_clear_rbacroleInfoReply(&r);
        } else {
            char **names = nullptr;
            n = vem_getusers4rbacrole(k.h, &req, &names);
            if (n > 0) {
                EXPECT_STREQ(names[2], "c");
            }
            EXPECT_EQ(names == nullptr, n <= 0);
            vem_userlist_t l = {n > 0 ? n : 0, names};
            vem_clear_userlist(&l);
        }
        EXPECT_EQ(n, c.rc);
        EXPECT_EQ(vemerrno, c.rc < 0 ? VEME_XDR : 9);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(c.op, Wire().s("p").s("").b));
    }
}
