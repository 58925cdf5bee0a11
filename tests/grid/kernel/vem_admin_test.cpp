// Cluster administration requests: codecs against hand-written wire bytes
// (the debug request's field order, elements, counts), hostile replies, and
// each operation against a loopback corekd with its error-number rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_admin.h"
#include "grid/kernel/vem_errno.h"
#include "tests/grid/kernel/grid_codec.h"
#include "tests/grid/svcctl/rsc_fixture.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

// A double as XDR carries it, high word first: 1.5 is 0x3FF8000000000000 and becomes the words
// 0x3FF80000 and 0. The memcpy takes the bits without reading the double through another type.
Bytes dbl(double v) {
    uint64_t u;
    memcpy(&u, &v, sizeof u);
    return Wire().w(static_cast<uint32_t>(u >> 32)).w(static_cast<uint32_t>(u)).b;
}

// A scripted peer and a handle opened on it. The handle stays null when the peer does not start or
// the open fails, so tests assert on h before relying on a reply.
struct Corekd {
    vqtest::TestPeer peer;
    vem_handle *h = nullptr;
    explicit Corekd(const std::string &script) {
        if (corekdtest::startCorekd(peer, script))
            h = corekdtest::openWith(corekdtest::writeConf("admin.conf", "corehost", peer.port()));
    }
    // The destructor body runs before the members go, so the handle is closed while the peer still
    // exists.
    ~Corekd() { vem_close(h); }
    // Request number i, counted from 0, as the peer received it. It waits for i + 1 requests
    // first, because the peer records them on its own time; if too few arrive, the empty result
    // fails the caller's comparison instead of indexing past the end.
    Bytes sent(size_t i = 0) {
        EXPECT_TRUE(peer.waitForRequests(i + 1));
        auto r = peer.requests();
        return i < r.size() ? Bytes(r[i].bytes.begin(), r[i].bytes.end()) : Bytes{};
    }
};

// Decodes at header version 6 and keeps what was allocated, so the caller has to release the
// record. The const_cast is there for the signature of xdrmem_create; a decoding stream reads the
// buffer and does not write it.
template <typename T>
bool decode(const Bytes &b, bool_t (*codec)(XDR *, T *, vemHeader *), T *rec) {
    vemHeader hdr = gridtest::hdrOf(6);
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(const_cast<unsigned char *>(b.data())), static_cast<u_int>(b.size()),
                  XDR_DECODE);
    bool ok = codec(&x, rec, &hdr);
    xdr_destroy(&x);
    return ok;
}

// Runs the codec itself on a freeing stream (never through a pointer cast
// to another function type).
template <typename T>
void release(bool_t (*codec)(XDR *, T *, vemHeader *), T *rec, vemHeader *hdr) {
    XDR x;
    // A freeing pass moves no bytes, so the stream needs no buffer.
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    codec(&x, rec, hdr);
    xdr_destroy(&x);
}

}  // namespace

TEST(VemAdminTest, DebugRequestWireOrder) {
    vem_debugobj objs[] = {{const_cast<char *>("n"), const_cast<char *>("v")}};
    vem_debugreq req = {3, const_cast<char *>("a"), 5, 6, const_cast<char *>("bb"), nullptr, 1, objs};
    // The wire order differs from the struct: the three numbers 3, 5, 6 come first, then text2
    // "bb" ahead of text1 "a". The null text3 travels as an empty string, and the object is framed
    // by a length word.
    Bytes want = Wire().w(3).w(5).w(6).s("bb").s("a").s("").w(1).elem(Wire().s("n").s("v")).b;
    vem_debugreq *p = &req;
    vemHeader hdr = gridtest::hdrOf(6);
    Bytes got = gridtest::encode([&](XDR *x) { return xdr_vem_debugreq(x, &p, &hdr); });
    EXPECT_EQ(got, want);
    EXPECT_GE(xdrsize_vem_debugreq(&req), static_cast<int>(want.size()));
    // The bound adds up to 60, while the bytes above come to 56: 12 for the numbers, 8 + 8 + 4 for
    // the texts, 4 for the count and 20 for the framed object. Changing a field means changing
    // this sum too.
    EXPECT_EQ(xdrsize_vem_debugreq(&req), 8 + 8 + 8 + 16 + (8 + 8) + 4);

    // T is itself a pointer here: the codec allocates the record and stores its address, and the
    // freeing pass below sets it back to null.
    vem_debugreq *back = nullptr;
    ASSERT_TRUE(decode<vem_debugreq *>(want, xdr_vem_debugreq, &back));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, 3);
    EXPECT_STREQ(back->text1, "a");
    EXPECT_STREQ(back->text2, "bb");
    // Null went out and an empty string comes back, so the two cannot be told apart after a round
    // trip.
    EXPECT_STREQ(back->text3, "");
    EXPECT_EQ(back->value2, 6);
    ASSERT_EQ(back->numObjects, 1);
    EXPECT_STREQ(back->objects[0].value, "v");
    release<vem_debugreq *>(xdr_vem_debugreq, &back, &hdr);
    EXPECT_EQ(back, nullptr);

    // Cut or lying bodies decode to nothing and leave no record behind.
    for (const Bytes &bad : {Bytes(want.begin(), want.end() - 4), Wire().w(3).w(5).w(6).s("").s("").s("").w(0x7fffffff).b,
                             Wire().w(3).w(5).w(6).s("").s("").s("").w(1).w(2).b}) {
        // The three bodies lose the last word of "v", claim 0x7fffffff objects, and frame an
        // object with length 2.
        vem_debugreq *none = nullptr;
        EXPECT_FALSE(decode<vem_debugreq *>(bad, xdr_vem_debugreq, &none));
        EXPECT_EQ(none, nullptr);
    }
    vem_debugreq cleared = {};
    // Allocated with strdup because the clearing call frees the texts, unlike the literals used
    // above.
    cleared.text1 = strdup("x");
    vem_clear_debugreq(&cleared);
    // Clearing puts kind back to 1, not to 0.
    EXPECT_EQ(cleared.kind, 1);
    EXPECT_EQ(cleared.text1, nullptr);
}

TEST(VemAdminTest, OtherRecordsOnTheWire) {
    vem_hostpair p1 = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    vem_hostpair *pairs[] = {&p1};
    vem_distancereq dreq = {const_cast<char *>("d"), 1, pairs};
    vemHeader hdr = gridtest::hdrOf(6);
    Bytes want = Wire().s("d").w(1).elem(Wire().s("h1").s("h2")).b;
    EXPECT_EQ(gridtest::encode([&](XDR *x) { return xdr_vem_distancereq(x, &dreq, &hdr); }), want);
    // Here the sum is the exact wire size, 32: 8 for "d", 4 for the count, 16 for the two hosts
    // and 4 for the element's length word.
    EXPECT_EQ(xdrsize_vem_distancereq(&dreq), 8 + 4 + (8 + 8) + 4);
    vem_distancereq dback;
    ASSERT_TRUE(decode(want, xdr_vem_distancereq, &dback));
    EXPECT_STREQ(dback.pairs[0]->host2, "h2");
    release(xdr_vem_distancereq, &dback, &hdr);

    vem_metadata_info items[] = {{const_cast<char *>("k"), const_cast<char *>("v")}};
    vem_metadata_req mreq = {9, 1, items};
    Bytes mwant = Wire().w(9).w(1).elem(Wire().s("k").s("v")).b;
    EXPECT_EQ(gridtest::encode([&](XDR *x) { return xdr_vem_metadata_req(x, &mreq, &hdr); }), mwant);
    EXPECT_EQ(xdrsize_vem_metadata_req(&mreq), 8 + 16 + 4);
    vem_metadata_reply mrep;
    // The reply has the request's layout without the leading number, so skipping the first 4 bytes
    // (the 9) turns the request body into a reply.
    ASSERT_TRUE(decode(Bytes(mwant.begin() + 4, mwant.end()), xdr_vem_metadata_reply, &mrep));
    ASSERT_EQ(mrep.numItems, 1);
    EXPECT_STREQ(mrep.items[0].name, "k");
    vem_clear_metadata_reply(&mrep);
    vem_clear_metadata_reply(&mrep);  // twice is harmless
    EXPECT_EQ(mrep.numItems, 0);

    vem_cluster_admin_info_reply admins;
    ASSERT_TRUE(decode(Wire().w(4).w(2).s("root").s("ann").b, xdr_vem_cluster_admin_info_reply, &admins));
    EXPECT_EQ(admins.value1, 4);
    ASSERT_EQ(admins.numAdmins, 2);
    EXPECT_STREQ(admins.admins[1], "ann");
    // The bound allows 12 bytes for each name, though "root" and "ann" take 8 each on the wire: 32
    // against 24.
    EXPECT_EQ(xdrsize_vem_cluster_admin_info_reply(&admins), 8 + 12 + 12);
    vem_clear_cluster_admin_info_reply(&admins);
    vem_clear_cluster_admin_info_reply(&admins);
    for (const Bytes &bad : {Wire().w(4).w(-1).b, Wire().w(4).w(3).s("a").b, Wire().w(4).w(0x40000000).b}) {
        // The counts are -1, 3 with a single name present, and 0x40000000, which times 4 wraps to
        // 0 in 32 bits. Each must leave an empty record, so that clearing or freeing it later has
        // nothing to follow.
        vem_cluster_admin_info_reply r;
        EXPECT_FALSE(decode(bad, xdr_vem_cluster_admin_info_reply, &r));
        EXPECT_EQ(r.numAdmins, 0);
        EXPECT_EQ(r.admins, nullptr);
    }
    // An element whose length word is below 4 or beyond the body.
    for (const Bytes &bad : {Wire().w(1).w(2).b, Wire().w(1).w(400).s("k").s("v").b}) {
        vem_metadata_reply r;
        EXPECT_FALSE(decode(bad, xdr_vem_metadata_reply, &r));
        EXPECT_EQ(r.items, nullptr);
    }
    char *text = nullptr;
    ASSERT_TRUE(decode(Wire().s("start").b, xdr_vem_startupreq, &text));
    EXPECT_STREQ(text, "start");
    // The decoder allocated the text, and the caller owns it.
    free(text);
}

TEST(VemAdminTest, ConfigurationAndDistances) {
    {
        Corekd k("request op 192\nreply " + rsctest::message(192, Wire().w(2).s("K1").s("v1").s("K2").s("").b) + "\n");
        ASSERT_NE(k.h, nullptr);
        // A non-zero start value shows that a successful vem_get_conf resets the error number.
        vemerrno = 55;
        int count = -1;
        vem_confpair *pairs = nullptr;
        ASSERT_EQ(vem_get_conf(k.h, &count, &pairs), 0);
        EXPECT_EQ(vemerrno, 0);
        EXPECT_EQ(k.sent(), rsctest::request(192));
        ASSERT_EQ(count, 2);
        EXPECT_STREQ(pairs[0].name, "K1");
        EXPECT_STREQ(pairs[1].value, "");
        // Names, values and the array are separate allocations, all owned by the caller.
        for (int i = 0; i < count; i++) {
            free(pairs[i].name);
            free(pairs[i].value);
        }
        free(pairs);
    }
    {
        // A cut reply keeps the pairs decoded so far; a count the body cannot hold gives none.
        Corekd k("request op 192\nreply " + rsctest::message(192, Wire().w(3).s("K1").s("v1").s("K2").b) +
                 "\nrequest op 192\nreply " + rsctest::message(192, Wire().w(0x7fffffff).b) + "\n");
        int count = -1;
        vem_confpair *pairs = nullptr;
        EXPECT_EQ(vem_get_conf(k.h, &count, &pairs), -1);
        EXPECT_EQ(vemerrno, VEME_XDR);
        // The count stays at the announced 3 although just the first pair is whole. The entries
        // that were not reached are null, so the usual loop over count can free them.
        ASSERT_EQ(count, 3);
        EXPECT_STREQ(pairs[0].value, "v1");
        EXPECT_EQ(pairs[2].name, nullptr);
        for (int i = 0; i < count; i++) {
            free(pairs[i].name);
            free(pairs[i].value);
        }
        free(pairs);
        // The same handle serves a second exchange after the decoding failure. pairs still holds
        // the freed address, so the null below shows that the call itself resets it.
        EXPECT_EQ(vem_get_conf(k.h, &count, &pairs), -1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(pairs, nullptr);
    }
    {
        // Each distance travels as a framed element holding the two words of a double.
        Bytes reply = Wire().elem(dbl(1.5)).elem(dbl(0.0)).elem(dbl(-2.25)).b;
        Corekd k("request op 229\nreply " + rsctest::message(230, reply) + "\n");
        vem_hostpair a = {const_cast<char *>("a"), const_cast<char *>("b")}, b = a, c = a;
        vem_hostpair *pairs[] = {&a, &b, &c};
        vem_distancereq req = {nullptr, 3, pairs};
        double *d = nullptr;
        // Success is the number of distances, not 0.
        ASSERT_EQ(vem_getdistance(k.h, &req, &d), 3);
        EXPECT_EQ(d[0], 1.5);
        EXPECT_EQ(d[2], -2.25);
        free(d);
        Bytes pair = Wire().elem(Wire().s("a").s("b")).b;
        // The null name in the request goes out as an empty string.
        EXPECT_EQ(k.sent(), rsctest::request(229, Wire().s("").w(3).add(pair).add(pair).add(pair).b));
    }
    {
        // Two distances of three: the caller keeps what decoded.
        Corekd k("request op 229\nreply " + rsctest::message(230, Wire().elem(dbl(4.0)).elem(dbl(5.0)).b) + "\n");
        vem_hostpair a = {const_cast<char *>("a"), const_cast<char *>("b")};
        // One pair may stand in the list several times.
        vem_hostpair *pairs[] = {&a, &a, &a};
        vem_distancereq req = {const_cast<char *>("n"), 3, pairs};
        double *d = nullptr;
        EXPECT_EQ(vem_getdistance(k.h, &req, &d), -1);
        EXPECT_EQ(vemerrno, VEME_XDR);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d[1], 5.0);
        // The array has room for all three requested distances, and the one that did not arrive
        // reads as zero.
        EXPECT_EQ(d[2], 0.0);
        free(d);
    }
}

TEST(VemAdminTest, OperationsAndTheirErrorNumbers) {
    Bytes admins = Wire().w(1).w(1).s("root").b;
    // The peer works through these nine exchanges in order, so the calls below must keep the same
    // order, and the index given to sent() is the position in this script.
    Corekd k("request op 65\nreply " + rsctest::message(66, Wire().w(9).b) +  //
             "\nrequest op 98\nreply " + rsctest::message(99) +                 //
             "\nrequest op 98\nreply " + rsctest::message(99) +                 //
             "\nrequest op 96\nreply " + rsctest::message(97) +                 //
             "\nrequest op 211\nreply " + rsctest::message(212) +               //
             "\nrequest op 213\nreply " + rsctest::message(214, Wire().w(0).b) +
             "\nrequest op 215\nreply " + rsctest::message(216, admins) +  //
             "\nrequest op 215\nreply " + rsctest::message(216, {}, 44) +  //
             "\nrequest op 213\nreply " + rsctest::message(214) + "\n");
    ASSERT_NE(k.h, nullptr);
    // Removing a client leaves the error number alone on success, whereas setting the master list
    // below resets it to 0. The 9 in the reply body does not show in the result either.
    vemerrno = 77;
    EXPECT_EQ(vem_removeclient(k.h, "cl"), 0);
    EXPECT_EQ(vemerrno, 77);
    EXPECT_EQ(k.sent(0), rsctest::request(65, Wire().s("cl").b));
    EXPECT_EQ(vem_setmasterlist(k.h, nullptr), 0);
    EXPECT_EQ(vemerrno, 0);
    // A null list is sent as a count of 0.
    EXPECT_EQ(k.sent(1), rsctest::request(98, Wire().w(0).b));
    // The list ends at the null entry, which is not counted: two names give a count of 2.
    char *names[] = {const_cast<char *>("alpha"), const_cast<char *>("beta"), nullptr};
    EXPECT_EQ(vem_setmasterlist(k.h, names), 0);
    EXPECT_EQ(k.sent(2), rsctest::request(98, Wire().w(2).s("alpha").s("beta").b));
    vem_debugreq dreq = {2, nullptr, 1, 0, nullptr, nullptr, 0, nullptr};
    vemerrno = 78;
    EXPECT_EQ(vem_debug(k.h, &dreq), 0);
    EXPECT_EQ(vemerrno, 78);
    EXPECT_EQ(k.sent(3), rsctest::request(96, Wire().w(2).w(1).w(0).s("").s("").s("").w(0).b));
    vem_metadata_req mreq = {5, 0, nullptr};
    EXPECT_EQ(vem_setmetadata(k.h, &mreq), 0);
    EXPECT_EQ(k.sent(4), rsctest::request(211, Wire().w(5).w(0).b));
    // Starts at 3 so that the 0 from the reply is seen to replace it.
    vem_metadata_reply mrep = {3, nullptr};
    EXPECT_EQ(vem_getmetadata(k.h, &mreq, &mrep), 0);
    EXPECT_EQ(mrep.numItems, 0);
    vem_cluster_admin_info_reply ar;
    vemerrno = 79;
    EXPECT_EQ(vem_getClusterAdmins(k.h, 12, &ar), 0);
    EXPECT_EQ(vemerrno, 79);
    EXPECT_EQ(k.sent(6), rsctest::request(215, Wire().w(12).b));
    ASSERT_EQ(ar.numAdmins, 1);
    EXPECT_STREQ(ar.admins[0], "root");
    vem_clear_cluster_admin_info_reply(&ar);
    EXPECT_EQ(vem_getClusterAdmins(k.h, 12, &ar), -1);
    // The status in the reply's header, 44, becomes the error number.
    EXPECT_EQ(vemerrno, 44);
    // Without a reply record the exchange still takes place, then decoding fails.
    EXPECT_EQ(vem_getmetadata(k.h, &mreq, nullptr), -1);
    EXPECT_EQ(vemerrno, VEME_XDR);
    EXPECT_TRUE(k.peer.waitForRequests(9));

    // Missing arguments send nothing.
    int count;
    // These stay without values: each call below is refused for a missing argument, before any
    // result is stored.
    vem_confpair *pairs;
    double *d;
    EXPECT_EQ(vem_removeclient(k.h, nullptr), -1);
    EXPECT_EQ(vemerrno, VEME_BAD_ARGS);
    EXPECT_EQ(vem_get_conf(k.h, nullptr, &pairs), -1);
    EXPECT_EQ(vem_getdistance(k.h, nullptr, &d), -1);
    EXPECT_EQ(vem_debug(nullptr, &dreq), -1);
    EXPECT_EQ(vem_getClusterAdmins(k.h, 0, nullptr), -1);
    EXPECT_EQ(vem_setmasterlist(nullptr, nullptr), -1);
    (void)count;
    // Still the nine scripted requests, so none of the refused calls reached the peer.
    EXPECT_EQ(k.peer.requests().size(), 9u);
}

TEST(VemAdminTest, AClusterThatStopsAnswering) {
    // A failed exchange is "not responding" (25) for most operations, its own
    // number for the others.
    struct {
        // The opcode selects the call below; ownNumber marks operations that report something
        // other than VEME_NO_CLUSTER.
        int op;
        bool ownNumber;
    } cases[] = {{65, true}, {96, true}, {98, false}, {192, false}, {211, false}, {215, false}, {229, false}};
    for (const auto &c : cases) {
        // The peer takes the request and then closes without replying, so the failure falls in the
        // wait for the reply and not in the open.
        Corekd k("request op " + std::to_string(c.op) + "\nclose\n");
        ASSERT_NE(k.h, nullptr);
        vem_debugreq dreq = {1, nullptr, 0, 0, nullptr, nullptr, 0, nullptr};
        vem_metadata_req mreq = {0, 0, nullptr};
        vem_cluster_admin_info_reply ar;
        // An empty request is enough, since the connection ends before any distance could be
        // returned.
        vem_distancereq dist = {nullptr, 0, nullptr};
        int count;
        vem_confpair *pairs;
        double *d;
        // Opcode 229 has no test of its own and takes the last branch, so a new row in the table
        // needs a branch here as well.
        int rc = c.op == 65    ? vem_removeclient(k.h, "x")
                 : c.op == 96  ? vem_debug(k.h, &dreq)
                 : c.op == 98  ? vem_setmasterlist(k.h, nullptr)
                 : c.op == 192 ? vem_get_conf(k.h, &count, &pairs)
                 : c.op == 211 ? vem_setmetadata(k.h, &mreq)
                 : c.op == 215 ? vem_getClusterAdmins(k.h, 0, &ar)
                               : vem_getdistance(k.h, &dist, &d);
        EXPECT_EQ(rc, -1) << c.op;
        if (c.ownNumber)
            EXPECT_NE(vemerrno, VEME_NO_CLUSTER) << c.op;
        else
            EXPECT_EQ(vemerrno, VEME_NO_CLUSTER) << c.op;
    }
}
