// Consumer hosts against a loopback corekd: the leaves of the reply folded
// per consumer up to the one asked about, host slots added up, and the
// path order that puts a consumer before its descendants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "grid/kernel/vem_consumerhosts.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

using Hosts = std::map<std::string, int>;

struct Entry {
    std::string consumer;
    Hosts hosts;
};

Bytes leaves(const std::vector<Entry> &entries) {
    Wire w;
    w.w(static_cast<uint32_t>(entries.size()));
    for (const Entry &e : entries) {
        w.s(e.consumer).w(static_cast<uint32_t>(e.hosts.size()));
        for (const auto &[host, slots] : e.hosts) w.s(host).w(static_cast<uint32_t>(slots));
    }
    return w.b;
}

}  // namespace

TEST(VemConsumerHostsTest, FoldsLeavesPerConsumer) {
    // Leaves sent out of order; /A/K/y lists h1 twice.
    Bytes example = Wire()
                        .w(3)
                        .s("/A/Z")
                        .w(1)
                        .s("h2")
                        .w(1)
                        .s("/A/K/y")
                        .w(3)
                        .s("h1")
                        .w(0)
                        .s("h2")
                        .w(3)
                        .s("h1")
                        .w(1)
                        .s("/A/K/x")
                        .w(1)
                        .s("h1")
                        .w(2)
                        .b;
    std::vector<Entry> folded = {{"/A", {{"h1", 3}, {"h2", 4}}},
                                 {"/A/K", {{"h1", 3}, {"h2", 3}}},
                                 {"/A/K/x", {{"h1", 2}}},
                                 {"/A/K/y", {{"h1", 1}, {"h2", 3}}},
                                 {"/A/Z", {{"h2", 1}}}};
    struct {
        const char *name;
        const char *path;
        Bytes reply;
        int rc;
        std::vector<Entry> entries;
        int err;
    } cases[] = {
        {"asked /A", "/A", example, 5, folded, 0},
        {"no path", nullptr, example, 5, folded, 0},
        {"asked /A/K",
         "/A/K",
         leaves({{"/A/K/x", {{"h", 1}}}, {"/A/K/y", {{"h", 2}}}}),
         3,
         {{"/A/K", {{"h", 3}}}, {"/A/K/x", {{"h", 1}}}, {"/A/K/y", {{"h", 2}}}},
         0},
        {"none", "/A", Wire().w(0).b, 0, {}, 0},
        {"negative count", "/A", Wire().w(~0u).b, -1, {}, VEME_XDR},
        {"cut", "/A", Wire().w(2).s("/A/x").w(1).s("h").w(1).s("/A/y").w(3).b, -1, {}, VEME_XDR},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 72\nreply " + message(73, c.reply) + "\n");
        ASSERT_NE(k.h, nullptr);
        char *path = c.path ? strdup(c.path) : nullptr;
        vem_consumerhosts *out = nullptr;
        vemerrno = 9;
        int n = vem_getconsumerhosts(k.h, &path, &out);
        EXPECT_EQ(n, c.rc);
        EXPECT_EQ(vemerrno, c.err);
        EXPECT_EQ(k.peer.requests().at(0).bytes, request(72, Wire().s(c.path ? c.path : "").b));
        if (n < 0) {
            EXPECT_EQ(out, nullptr);
        }
        for (int i = 0; i < n && i < static_cast<int>(c.entries.size()); i++) {
            EXPECT_EQ(out[i].consumer, c.entries[i].consumer);
            Hosts got;
            for (int j = 0; j < out[i].numHosts; j++) got[out[i].hosts[j].host] += out[i].hosts[j].slots;
            EXPECT_EQ(static_cast<size_t>(out[i].numHosts), got.size());
            EXPECT_EQ(got, c.entries[i].hosts) << out[i].consumer;
        }
        vem_clear_consumerhosts_reply(&out, n);
        free(path);
    }
    vem_consumerhosts *none = nullptr;
    EXPECT_EQ(vem_getconsumerhosts(nullptr, nullptr, &none), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
}

TEST(VemConsumerHostsTest, PathOrder) {
    std::vector<std::string> paths = {"/A/k2", "/A/k/c", "/B", "/A/k", "/A", "A/b", "A"};
    std::vector<vem_consumerhosts> e(paths.size());
    for (size_t i = 0; i < paths.size(); i++) e[i] = {const_cast<char *>(paths[i].c_str()), 0, nullptr};
    std::sort(e.begin(), e.end(),
              [](const vem_consumerhosts &a, const vem_consumerhosts &b) { return chostcmp(&a, &b) < 0; });
    std::vector<std::string> got;
    for (auto &x : e) got.push_back(x.consumer);
    EXPECT_EQ(got, (std::vector<std::string>{"/A", "/A/k", "/A/k/c", "/A/k2", "/B", "A", "A/b"}));
    vem_consumerhosts a = {const_cast<char *>("/A/k"), 0, nullptr}, b = a;
    EXPECT_EQ(chostcmp(&a, &b), 0);
}
