// Lingers against a loopback corekd: the control request's layout, the
// argument checks made before anything is sent, and the list with an
// empty reply, with a second entry that does not decode, and with an entry
// that decodes past its frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_linger.h"
#include "tests/grid/svcctl/rsc_fixture.h"

using rsctest::message;
using rsctest::request;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

struct Corekd {
    vqtest::TestPeer peer;
    vem_handle *h = nullptr;
    explicit Corekd(const std::string &script) {
        if (corekdtest::startCorekd(peer, script))
            h = corekdtest::openWith(corekdtest::writeConf("linger.conf", "corehost", peer.port()));
    }
    ~Corekd() { vem_close(h); }
};

// One linger information entry: three words, a text, one text, the linger
// (with one tag, a fresh description, no texts).
Wire lingerInfo(const char *host) {
    Wire spec;
    spec.w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
    Wire linger = Wire().w(1).s("l1").s(host).w(2).w(1).elem(Wire().s("a").s("b")).elem(spec).w(0).s("l2");
    return Wire().w(1).w(2).w(3).s("info").w(1).s("t").elem(linger);
}

}  // namespace

TEST(VemLingerTest, ControlLayoutAndArgumentChecks) {
    Corekd k("request op 223\nreply " + message(224) + "\n");
    ASSERT_NE(k.h, nullptr);
    char one[] = "x";
    char *texts[] = {one};
    struct vem_linger_control bad[] = {{0, 1, texts, 0, nullptr},
                                       {4, 1, texts, 0, nullptr},
                                       {1, 0, nullptr, 0, nullptr},
                                       {1, 2, nullptr, 1, texts}};
    for (auto &c : bad) {
        EXPECT_EQ(vem_linger_control(k.h, &c), -1);
        EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    }
    struct vem_linger_control ok = {2, 1, texts, 0, nullptr};
    EXPECT_EQ(vem_linger_control(k.h, &ok), 0);
    auto reqs = k.peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].bytes, request(223, Wire().w(2).w(1).w(0).s("x").b));
}

TEST(VemLingerTest, ListsDecodeOrReleaseWhole) {
    struct {
        const char *name;
        Bytes body;
        bool array;
        int count;
    } cases[] = {
        {"none", Wire().w(0).b, true, 0},
        {"two", Wire().w(2).elem(lingerInfo("hA")).elem(lingerInfo("hB")).b, true, 2},
        {"second cut", Wire().w(2).elem(lingerInfo("hA")).w(8).w(1).b, false, 0},
        // The entry decodes whole, then its length word turns out too short:
        // nothing of it may stay behind (the sanitizer build shows a leak).
        {"frame too short", Wire().w(1).w(8).add(lingerInfo("hA").b).b, false, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 221\nreply " + message(222, c.body) + "\n");
        ASSERT_NE(k.h, nullptr);
        int count = -1;
        vem_lingerinfo **list = vem_lingers(k.h, &count);
        EXPECT_EQ(list != nullptr, c.array);
        EXPECT_EQ(count, c.count);
        if (c.count == 2) {
            EXPECT_STREQ(list[1]->linger->host, "hB");
            EXPECT_STREQ(list[0]->linger->tags[0]->tagText2, "b");
            EXPECT_EQ(list[0]->linger->spec->rlimits[0].rlim_cur, -1);
            EXPECT_GE(xdrsize_vem_lingerinfo(list[0]), static_cast<int>(lingerInfo("hA").b.size()));
        }
        for (int i = 0; i < count; i++) vem_free_lingerinfo(list[i]);
        free(list);
    }
}
