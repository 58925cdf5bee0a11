// Allocation operations against a loopback corekd, and the codecs of the
// allocation notices, against byte vectors written from the field tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_register.h"
#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_lifetime.h"
#include "grid/kernel/vem_xdr.h"
#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"
#include "tests/grid/kernel/grid_codec.h"

using corekdtest::gridMessage;
using corekdtest::gridRequest;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// Sessions here give up on a silent daemon after 3 seconds.
struct Session : corekdtest::Session {
    Session() : corekdtest::Session(3) {}
};

// A sub-demand at the default API level under header version 6: its four
// fields, then an int32 0 and an empty string where the linger tags and the
// trailing text would go.
Bytes subDemandWire(int slots) { return Wire().w(static_cast<uint32_t>(slots)).w(0).w(0).w(0).w(0).w(0).b; }

// An allocation reply body from a version-6 peer at the default API level.
Bytes allocReplyBody(const std::string &id) { return Wire().s(id).s("cons").w(0).s("").w(0).b; }

// Runs a codec that fills a record the caller supplies. The bytes arrive by value because
// xdrmem_create wants a writable char pointer. Destroying the stream leaves the record alone, so
// whatever the codec allocated stays with the caller after a successful decode.
template <typename T>
bool decode(Bytes bytes, T *rec, int version, bool_t (*codec)(XDR *, T *, vemHeader *)) {
    // The header passed to the codec carries the peer's version, and the codecs choose their
    // layout from it; the version-5 and version-6 allocation replies below differ on that alone.
    vemHeader hdr = gridtest::hdrOf(version);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()),
                  XDR_DECODE);
    bool_t ok = codec(&xdrs, rec, &hdr);
    xdr_destroy(&xdrs);
    return ok;
}

// Counterpart of decode for codecs that allocate the record themselves. A null return means the
// bytes were refused; otherwise the caller must release the record with the free function of its
// type.
template <typename T>
T *decodeA(Bytes bytes, int version, T *(*codec)(XDR *, vemHeader *)) {
    vemHeader hdr = gridtest::hdrOf(version);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()),
                  XDR_DECODE);
    T *rec = codec(&xdrs, &hdr);
    xdr_destroy(&xdrs);
    return rec;
}

}  // namespace

// With flags value 8 the sub-demands decide the slot count: 4 + 3 = 7. A maxSlots of 6 is below
// that and fails with 39, while 10 is accepted and lowered to 7 in the caller's own request.
TEST(VemAllocTest, AllocSetsMaxSlotsToTheSubDemands) {
    Session s;
    // Only one exchange is scripted although vem_alloc is called twice, since the first call has
    // to fail locally.
    ASSERT_TRUE(s.open("request op 8\nreply " + gridMessage(9, allocReplyBody("a1")) + "\n"));
    vem_alloc_sub_demand sd1 = {}, sd2 = {};
    sd1.slots = 4;
    sd2.slots = 3;
    vem_alloc_sub_demand *sds[] = {&sd1, &sd2};
    vem_allocreq req = {};
    req.consumer = const_cast<char *>("c");
    req.minSlots = 1;
    req.maxSlots = 6;
    req.flags = 8;
    req.numSubDemands = 2;
    req.subDemands = sds;
    char *id = nullptr;
    // Below the sum: refused before anything is sent.
    EXPECT_EQ(vem_alloc(s.h, &req, &id), -1);
    EXPECT_EQ(vemerrno, 39);
    req.maxSlots = 10;
    ASSERT_EQ(vem_alloc(s.h, &req, &id), 0) << vem_strerror(vemerrno);
    EXPECT_STREQ(id, "a1");
    free(id);
    EXPECT_EQ(req.maxSlots, 7);
    ASSERT_NE(req.label, nullptr);  // an absent label became ""
    EXPECT_STREQ(req.label, "");
    // The empty label was put into the caller's request by vem_alloc and lives on the heap, so it
    // is released here, separately from the allocation id.
    free(req.label);
    // The leading 0 is the empty label's length word. After the consumer come two more empty
    // strings, then minSlots 1, the lowered maxSlots 7, flags 8, a 0, and the count of 2 ahead of
    // the sub-demands.
    Bytes body =
        Wire().w(0).s("c").w(0).w(0).w(1).w(7).w(8).w(0).w(2).elem(subDemandWire(4)).elem(subDemandWire(3)).b;
    auto reqs = s.peer.requests();
    // A single recorded request confirms that the refused first call never reached the daemon.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].bytes, gridRequest(8, body));
}

// Flags value 8 with no sub-demands makes the sum 0. A maxSlots of -1 is below it and is refused
// with 39; 5 is not, and is lowered to 0.
TEST(VemAllocTest, AllocFlagWithoutSubDemands) {
    Session s;
    ASSERT_TRUE(s.open("request op 8\nreply " + gridMessage(9, allocReplyBody("a2")) +
                       "\nrequest op 8\nreply " + gridMessage(110, {}, 45) + "\n"));
    vem_allocreq req = {};
    req.label = const_cast<char *>("L");
    req.consumer = const_cast<char *>("c");
    req.flags = 8;
    req.maxSlots = -1;
    char *id = nullptr;
    EXPECT_EQ(vem_alloc(s.h, &req, &id), -1);
    EXPECT_EQ(vemerrno, 39);
    req.maxSlots = 5;
    ASSERT_EQ(vem_alloc(s.h, &req, &id), 0);
    free(id);
    EXPECT_EQ(req.maxSlots, 0);
    // An error reply to vem_alloc is the daemon's own number.
    EXPECT_EQ(vem_alloc(s.h, &req, &id), -1);
    EXPECT_EQ(vemerrno, 45);
    req.consumer = nullptr;
    // A missing consumer is caught before sending, which is why two requests are expected below
    // after four calls.
    EXPECT_EQ(vem_alloc(s.h, &req, &id), -1);
    EXPECT_EQ(vemerrno, 1);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // Because flags has the value 8, the sub-demand count is on the wire even when it is 0; it is
    // the last word here.
    EXPECT_EQ(reqs[0].bytes, gridRequest(8, Wire().s("L").s("c").w(0).w(0).w(0).w(0).w(8).w(0).w(0).b));
}

TEST(VemAllocTest, AllocReplyThatCannotBeDecoded) {
    // No body at all, then an allocation id cut short after its length.
    Session s;
    // The second body is a length word of 7 with no characters behind it, so the decoder has to
    // notice the end of the data instead of reading on.
    ASSERT_TRUE(s.open("request op 8\nreply " + gridMessage(9) + "\nrequest op 8\nreply " +
                       gridMessage(9, Wire().w(7).b) + "\n"));
    vem_allocreq req = {};
    req.label = const_cast<char *>("L");
    req.consumer = const_cast<char *>("c");
    // Both failures happen on one session: the first undecodable reply must not stop the second
    // request from getting its own answer. The id has to stay null, as there is nothing for the
    // caller to free.
    for (int i = 0; i < 2; i++) {
        char *id = nullptr;
        EXPECT_EQ(vem_alloc(s.h, &req, &id), -1) << i;
        EXPECT_EQ(vemerrno, VEME_XDR) << i;
        EXPECT_EQ(id, nullptr) << i;
    }
}

// Entries for one host are added together under the spelling seen first: hostA 2 and HOSTA 1 go
// out as hostA 3, and hostB keeps its 4. The same session then checks how the neighbouring calls
// report errors and empty input.
TEST(VemAllocTest, ReleaseCollapsesHostsIgnoringCase) {
    Session s;
    // The replies are consumed in order, so the calls below must keep the sequence release,
    // realloc, free, unblock.
    ASSERT_TRUE(s.open("request op 47\nreply " + gridMessage(48) + "\nrequest op 45\nreply " +
                       gridMessage(110, {}, 45) + "\nrequest op 10\nreply " + gridMessage(11, {}, 18) +
                       "\nrequest op 59\nreply " + gridMessage(60) + "\n"));
    vem_host hosts[] = {
        {const_cast<char *>("hostA"), 2}, {const_cast<char *>("HOSTA"), 1}, {const_cast<char *>("hostB"), 4}};
    vem_releasereq rel = {};
    rel.allocId = const_cast<char *>("a1");
    rel.numHosts = 3;
    rel.hosts = hosts;
    ASSERT_EQ(vem_release(s.h, &rel), 0) << vemerrno;
    EXPECT_EQ(hosts[0].slots, 2);  // the caller's request is left as it was
    // An error reply to a realloc is reported as the cluster not answering.
    vem_reallocreq re = {const_cast<char *>("a1"), 1, 2, 0, 0, nullptr};
    EXPECT_EQ(vem_realloc(s.h, &re), -1);
    // The reply carried 45, yet the caller sees 25. The vem_allocfree call that follows differs:
    // the 18 from its reply comes through unchanged.
    EXPECT_EQ(vemerrno, 25);
    char *id = const_cast<char *>("a1");
    EXPECT_EQ(vem_allocfree(s.h, &id), -1);
    EXPECT_EQ(vemerrno, 18);
    // A host list holding just its null terminator is valid and is sent as a count of 0.
    char *none[] = {nullptr};
    EXPECT_EQ(vem_unblock4alloc(s.h, "a1", none), 0);
    vem_releasereq noId = {};
    // Without an allocation id the release fails with 23 before anything is sent, so the request
    // count stays at four.
    EXPECT_EQ(vem_release(s.h, &noId), -1);
    EXPECT_EQ(vemerrno, 23);
    auto reqs = s.peer.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // Two entries in first-seen order; at the default API level an int32 0
    // stands where the lingers would go.
    EXPECT_EQ(
        reqs[0].bytes,
        gridRequest(
            47, Wire().s("a1").w(2).w(0).elem(Wire().s("hostA").w(3)).elem(Wire().s("hostB").w(4)).w(0).b));
    // One 0 follows the 1 and 2 on the wire, although the structure has two zeros and a null
    // pointer after them.
    EXPECT_EQ(reqs[1].bytes, gridRequest(45, Wire().s("a1").w(1).w(2).w(0).b));
    EXPECT_EQ(reqs[2].bytes, gridRequest(10, Wire().s("a1").b));
    EXPECT_EQ(reqs[3].bytes, gridRequest(59, Wire().s("a1").w(0).b));
}

// Lingers are compared with the hosts being released. The name must match exactly, so HOSTA is
// refused against hostA even though merging hosts ignores case, and a linger may not hold more
// slots than its host releases: 3 against 2 fails.
TEST(VemAllocTest, ReleaseLingersAreCheckedAtTheNewerLevel) {
    // The API level is set without a handle and outlives this test's objects. It goes back to
    // 0x10000 at the end because the byte vectors of other tests are written for the default
    // level.
    vem_initialize_int(0x10206);
    vem_host hosts[] = {{const_cast<char *>("hostA"), 2}};
    char t1[] = "t1", t2[] = "t2", text[] = "x";
    vem_lingertag tag = {t1, t2};
    vem_lingertag *tags[] = {&tag};
    char *texts[] = {text};
    vem_linger l = {};
    l.numTags = 1;
    l.tags = tags;
    l.numTexts = 1;
    l.texts = texts;
    vem_linger *lingers[] = {&l};
    vem_releasereq rel = {};
    rel.allocId = const_cast<char *>("a1");
    rel.numHosts = 1;
    rel.hosts = hosts;
    rel.numLingers = 1;
    rel.lingers = lingers;
    vem_handle h = {};  // the checks fail before anything is sent
    struct Case {
        const char *host;
        int slots;
    } cases[] = {{"HOSTA", 1}, {"hostA", 3}};
    for (const Case &c : cases) {
        l.host = const_cast<char *>(c.host);
        l.slots = c.slots;
        EXPECT_EQ(vem_release(&h, &rel), -1) << c.host;
        EXPECT_EQ(vemerrno, 1);
    }
    vem_initialize_int(0x10000);
}

// Covers the empty answer of one query and the filled answer of the other. The return value is the
// number of allocations, so 0 is a success.
TEST(VemAllocTest, ConsumerAllocations) {
    // Flags is 0 here, so the body stops at the 0 after it and has no sub-demand count, unlike the
    // requests that carry flags value 8.
    Bytes request = Wire().s("L").s("cons").s("").s("").w(1).w(2).w(0).w(0).b;
    Bytes allocation = Wire()
                           .s("a1")
                           .s("t1")
                           .s("t2")
                           .elem(request)
                           .w(1)
                           .elem(Wire().s("h1").w(4))
                           .elem(Wire().w(0))
                           .w(1)
                           .s("x")
                           .b;
    Session s;
    ASSERT_TRUE(s.open("request op 100\nreply " + gridMessage(101, Wire().w(0).b) +
                       "\nrequest op 217\nreply " + gridMessage(218, Wire().w(1).elem(allocation).b) + "\n"));
    char *consumer = const_cast<char *>("cons");
    // A bogus pointer and a stale vemerrno of 5 go in, so the checks after the call prove that an
    // empty answer actively resets both.
    vem_allocation *allocs = reinterpret_cast<vem_allocation *>(1);
    vemerrno = 5;
    EXPECT_EQ(vem_getconsumerallocinfo(s.h, &consumer, &allocs), 0);
    EXPECT_EQ(vemerrno, 0);
    EXPECT_EQ(allocs, nullptr);
    ASSERT_EQ(vem_getconsumerallocinfo2(s.h, &consumer, &allocs), 1);
    EXPECT_STREQ(allocs[0].allocId, "a1");
    EXPECT_STREQ(allocs[0].request->consumer, "cons");
    ASSERT_EQ(allocs[0].numHosts, 1);
    EXPECT_STREQ(allocs[0].hosts[0].host, "h1");
    EXPECT_EQ(allocs[0].hosts[0].slots, 4);
    EXPECT_STREQ(allocs[0].texts[0], "x");
    // Releasing the array also nulls the caller's pointer. The null call further down shows that a
    // missing array is accepted even with a count of 1.
    vem_free_allocation_array(&allocs, 1);
    EXPECT_EQ(allocs, nullptr);
    vem_free_allocation_array(nullptr, 1);
    EXPECT_EQ(s.peer.requests().at(0).bytes, gridRequest(100, Wire().s("cons").b));
}

// Reply 218 carries extended requests: with flags value 32 (and 8) each
// sub-demand holds its preferred hosts before the linger-tag placeholder and
// the trailing text.
TEST(VemAllocTest, ExtendedRequestsKeepTheirPreferredHosts) {
    // In order: 3 slots, two texts, the value 7, a count of 2 with the preferred hosts, then the
    // linger-tag placeholder and the empty trailing text.
    Bytes subDemand = Wire()
                          .w(3)
                          .s("s1")
                          .s("s2")
                          .w(7)
                          .w(2)
                          .elem(Wire().s("ph1").w(5).w(6))
                          .elem(Wire().s("ph2").w(0).w(1))
                          .w(0)
                          .s("")
                          .b;
    // Flags 40 is 32 + 8: the 8 brings in the sub-demand count, and the 32 brings the preferred
    // hosts inside each sub-demand.
    Bytes request = Wire().s("L").s("cons").s("").s("").w(1).w(3).w(40).w(0).w(1).elem(subDemand).b;
    Bytes allocation = Wire().s("a1").s("t1").s("t2").elem(request).w(0).w(0).b;
    Session s;
    ASSERT_TRUE(s.open("request op 217\nreply " + gridMessage(218, Wire().w(1).elem(allocation).b) + "\n"));
    char *consumer = const_cast<char *>("cons");
    vem_allocation *allocs = nullptr;
    ASSERT_EQ(vem_getconsumerallocinfo2(s.h, &consumer, &allocs), 1);
    vem_allocreq *req = allocs[0].request;
    EXPECT_EQ(req->flags, 40);
    ASSERT_EQ(req->numSubDemands, 1);
    vem_alloc_sub_demand *sd = req->subDemands[0];
    EXPECT_EQ(sd->slots, 3);
    EXPECT_STREQ(sd->subText2, "s2");
    EXPECT_EQ(sd->subValue, 7);
    ASSERT_EQ(sd->numPreferHosts, 2);
    EXPECT_STREQ(sd->preferHosts[0]->host, "ph1");
    EXPECT_EQ(sd->preferHosts[0]->value1, 5);
    EXPECT_EQ(sd->preferHosts[0]->value2, 6);
    EXPECT_STREQ(sd->preferHosts[1]->host, "ph2");
    EXPECT_EQ(sd->preferHosts[1]->value2, 1);
    vem_free_allocation_array(&allocs, 1);

    // The same request decoded on its own ends exactly at its last byte.
    vem_allocreq alone;
    // The record has no initializer, so the codec must set its members itself and cannot count on
    // finding zeros or null pointers.
    ASSERT_TRUE(decode(request, &alone, 6, xdr_vem_allocreq_ext));
    EXPECT_EQ(alone.subDemands[0]->numPreferHosts, 2);
    XDR fx;
    // Only the operation is set, since freeing walks the record and neither reads nor writes a
    // stream.
    fx.x_op = XDR_FREE;
    vemHeader hdr = gridtest::hdrOf(6);
    xdr_vem_allocreq_ext(&fx, &alone, &hdr);
    // The last four bytes are the length word of the empty trailing text. Without them the decode
    // must fail, which shows that the codec really consumes that field.
    Bytes cut(request.begin(), request.end() - 4);
    EXPECT_FALSE(decode(cut, &alone, 6, xdr_vem_allocreq_ext));
}

// The same bytes are complete for a version-5 peer and four bytes short for version 6, so the
// header version alone decides whether the decode succeeds.
TEST(VemAllocTest, AllocationReplyByVersion) {
    Bytes hosts = Wire().w(1).elem(Wire().s("h1").w(2)).elem(Wire().w(0)).b;
    Bytes v5 = Wire().s("a1").s("c").add(hosts).s("cli").b;
    vem_allocreply rep;
    // A version-5 peer ends after the client name.
    ASSERT_TRUE(decode(v5, &rep, 5, xdr_allocreply));
    EXPECT_STREQ(rep.hosts[0].host, "h1");
    // This member is not in the version-5 bytes; the codec has to set it to 0 so that later users
    // do not follow unset linger pointers.
    EXPECT_EQ(rep.numLingers, 0);
    XDR fx;
    fx.x_op = XDR_FREE;
    vemHeader hdr = gridtest::hdrOf(6);
    // The record is freed under a version-6 header though it was decoded as version 5, which works
    // because its linger count is 0.
    xdr_allocreply(&fx, &rep, &hdr);
    EXPECT_FALSE(decode(v5, &rep, 6, xdr_allocreply));  // version 6 owes the placeholder
    // Version 6 at the default API level: an int32 0 after the client name.
    Bytes v6 = Wire().add(v5).w(0).b;
    vem_allocreply *a = decodeA(v6, 6, xdr_allocreply_a);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->clientName, "cli");
    vem_allocreply *copy = vem_dup_allocreply(a);
    // The source is freed before the copy is read, so a string or host array shared between them
    // would show up as a use after free.
    vem_free_allocreply(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->hosts[0].host, "h1");
    // Encoding the copy must give back the exact bytes the source was decoded from, which covers
    // the fields not compared one by one.
    EXPECT_EQ(gridtest::encode([&](XDR *x) { return xdr_allocreply(x, copy, &hdr); }), v6);
    vem_free_allocreply(copy);
}

TEST(VemAllocTest, ReclaimNotices) {
    // An entry is allocation id, consumer, whole-allocation mark, host count, then name and slots
    // for each host. The second entry has the mark set and no hosts.
    Bytes entry1 = Wire().s("a1").s("c").w(0).w(1).s("h1").w(3).b;
    Bytes whole = Wire().s("a2").s("c").w(1).w(0).b;
    // The entries are followed by the client name and the reclaim value, 9.
    Bytes plain = Wire().w(2).add(entry1).add(whole).s("cli").w(9).b;
    vem_allocreclaim *r = decodeA(plain, 6, xdr_allocreclaim_a);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->numReclaims, 2);
    EXPECT_STREQ(r->reclaims[0].hosts[0].host, "h1");
    EXPECT_EQ(r->reclaims[0].hosts[0].slots, 3);
    EXPECT_EQ(r->reclaims[1].wholeAllocation, 1);
    EXPECT_EQ(r->reclaims[1].numHosts, 0);
    EXPECT_EQ(r->reclaimValue, 9);
    vem_allocreclaim *copy = vem_dup_allocreclaim(r);
    vem_free_allocreclaim(r);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->reclaims[0].allocId, "a1");
    vem_free_allocreclaim(copy);
    // The second entry cut short: nothing, the first released once (ASan).
    Bytes cut = Wire().w(2).add(entry1).s("a2").b;
    EXPECT_EQ(decodeA(cut, 6, xdr_allocreclaim_a), nullptr);
    // A count of 0xffffffff is -1 as an int32; it has to be refused, not used as an array size.
    EXPECT_EQ(decodeA(Wire().w(0xffffffff).b, 6, xdr_allocreclaim_a), nullptr);
    // The extended entries carry a text list.
    Bytes ext = Wire().w(1).add(entry1).w(2).s("x").s("y").s("cli").w(0).b;
    vem_allocreclaim_ext *e = decodeA(ext, 6, xdr_allocreclaim_ext_a);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->reclaims[0]->numTexts, 2);
    EXPECT_STREQ(e->reclaims[0]->texts[1], "y");
    vem_free_allocreclaim_ext(e);
    // Here the first extended entry is complete with an empty text list and the second ends after
    // its id, so the codec must drop a finished entry along with the partial one.
    EXPECT_EQ(decodeA(Wire().w(2).add(entry1).w(0).s("a2").b, 6, xdr_allocreclaim_ext_a), nullptr);
}

// Each entry is followed by its own value on the wire, but the decoded record keeps entries and
// values in two parallel arrays. A count of 0 leaves both null.
TEST(VemAllocTest, ReclaimInfoReply) {
    vem_reclaim_info_reply info;
    ASSERT_TRUE(decode(Wire().w(0).b, &info, 6, xdr_vem_reclaim_info_reply));
    EXPECT_EQ(info.reclaims, nullptr);
    EXPECT_EQ(info.reclaimValues, nullptr);
    Bytes one = Wire().w(1).s("a1").s("c").w(0).w(1).s("h1").w(3).w(77).b;
    ASSERT_TRUE(decode(one, &info, 6, xdr_vem_reclaim_info_reply));
    EXPECT_EQ(info.reclaimValues[0], 77);
    // The count takes 4. Strings take a length word plus padding to four bytes, so "a1" and "c"
    // are 8 each, the mark and host count 8 together, and the host 8 + 4 = 12. With 4 for the
    // value the total is 44, the length of the bytes above.
    EXPECT_EQ(xdrsize_vem_reclaim_info_reply(&info), 4 + (8 + 8 + 8 + 12) + 4);
    vem_clear_reclaimInfoReply(&info);
    // Skipping the first four bytes drops the old count of 1, so a new count of 2 can stand before
    // the same entry and value. The second entry then ends after its id.
    EXPECT_FALSE(decode(Wire().w(2).add(Bytes(one.begin() + 4, one.end())).s("a2").b, &info, 6,
                        xdr_vem_reclaim_info_reply));
}

TEST(VemAllocTest, ReleaseNotesAreReleasedWhole) {
    // Kind -1 of two entries: identifiers and host names go, nothing else is owned.
    auto *note = static_cast<vem_allocreclaim *>(calloc(1, sizeof(vem_allocreclaim)));
    note->numReclaims = 2;
    note->reclaims = static_cast<vem_reclaim *>(calloc(2, sizeof(vem_reclaim)));
    for (int i = 0; i < 2; i++) {
        note->reclaims[i].allocId = strdup(i == 0 ? "a1" : "a2");
        note->reclaims[i].numHosts = 1;
        note->reclaims[i].hosts = static_cast<vem_host *>(calloc(1, sizeof(vem_host)));
        note->reclaims[i].hosts[0].host = strdup("h1");
        // A string literal cannot be passed to free, so the release would break visibly if it
        // treated this member, or the client name below, as owned.
        note->reclaims[i].consumer = const_cast<char *>("not owned");
    }
    note->clientName = const_cast<char *>("not owned");
    vem_free_allocreclaimbackup(note);
    vem_free_allocreclaimbackup(nullptr);
    vem_free_allocreclaim_extbackup(nullptr);
}

// A registered client gets a note in its own message queue for each successful release or free,
// unless the release carries VEM_RELEASE_NONOTE. The script holds nothing but replies, so the
// queued notes come from the client side.
TEST(VemAllocTest, ReleaseNotesOfARegisteredClient) {
    vem_initialize_int(0x10206);
    Session s;
    // The release is answered by a version-5 daemon; the note still comes
    // from the request as it was sent.
    ASSERT_TRUE(s.open("request op 47\nreply " + gridMessage(48, {}, 0, 5) + "\nrequest op 10\nreply " +
                       gridMessage(11) + "\nrequest op 47\nreply " + gridMessage(48) + "\n"));
    // The registration is filled in by hand, so no register exchange is needed in the script.
    s.h->registration = static_cast<vem_registerreq *>(calloc(1, sizeof(vem_registerreq)));
    s.h->registration->callbacks = static_cast<vem_callbacks *>(calloc(1, sizeof(vem_callbacks)));
    char t1[] = "t1", t2[] = "t2";
    vem_lingertag tag = {t1, t2};
    vem_lingertag *tags[] = {&tag};
    vem_alloc_sub_demand sd = {};
    // Linger tags and a trailing text are given because the raised level has room for them, where
    // the default level sends a 0 and an empty string.
    sd.slots = 2;
    sd.numLingerTags = 1;
    sd.lingerTags = tags;
    sd.subText3 = const_cast<char *>("tail");
    vem_alloc_sub_demand *sds[] = {&sd};
    vem_host hosts[] = {{const_cast<char *>("hostA"), 2}};
    vem_releasereq rel = {};
    rel.allocId = const_cast<char *>("a1");
    rel.numHosts = 1;
    rel.hosts = hosts;
    rel.flags = 8;
    rel.numSubDemands = 1;
    rel.subDemands = sds;
    ASSERT_EQ(vem_release(s.h, &rel), 0) << vemerrno;
    char *id = const_cast<char *>("a2");
    ASSERT_EQ(vem_allocfree(s.h, &id), 0);
    rel.flags = 8 | VEM_RELEASE_NONOTE;  // no note for this one
    ASSERT_EQ(vem_release(s.h, &rel), 0);
    vem_initialize_int(0x10000);
    // Three calls succeeded but only two notes are queued, as the last release asked for none.
    ASSERT_EQ(s.h->messages->count, 2);
    vem_message msg;
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    ASSERT_EQ(msg.kind, VEM_MSG_RELEASENOTE);
    auto *note = static_cast<vem_allocreclaim *>(msg.notice);
    ASSERT_EQ(note->numReclaims, 1);
    EXPECT_STREQ(note->reclaims[0].allocId, "a1");
    ASSERT_EQ(note->reclaims[0].numHosts, 1);
    EXPECT_STREQ(note->reclaims[0].hosts[0].host, "hostA");
    // A release that names hosts is noted as partial and lists them; the vem_allocfree note read
    // next has the whole-allocation mark set.
    EXPECT_EQ(note->reclaims[0].wholeAllocation, 0);
    vem_clear_message(&msg);
    ASSERT_EQ(vem_read(s.h, &msg), 0);
    // Clearing the message released the earlier notice, so the pointer must be taken afresh from
    // the second message. Notes come out in the order of the calls, a1 before a2.
    note = static_cast<vem_allocreclaim *>(msg.notice);
    EXPECT_STREQ(note->reclaims[0].allocId, "a2");
    EXPECT_EQ(note->reclaims[0].wholeAllocation, 1);
    vem_clear_message(&msg);
}

// Builds two lingers with every nested part filled, copies the reply, and checks that contents
// match while the pointers differ. The hosts and slots vary between the two, so a copy that
// repeated the first linger would be caught.
TEST(VemAllocTest, DeepCopyKeepsLingersApart) {
    vem_initialize_int(0x10206);
    // Each part comes from the heap because vem_free_allocreply later releases the whole tree.
    // Members left at zero, such as the client name, also require the copy to cope with null
    // strings.
    auto *rep = static_cast<vem_allocreply *>(calloc(1, sizeof(vem_allocreply)));
    rep->allocId = strdup("a1");
    rep->numLingers = 2;
    rep->lingers = static_cast<vem_linger **>(calloc(2, sizeof(vem_linger *)));
    for (int i = 0; i < 2; i++) {
        vem_linger *l = rep->lingers[i] = static_cast<vem_linger *>(calloc(1, sizeof(vem_linger)));
        l->host = strdup(i == 0 ? "h1" : "h2");
        l->slots = i + 1;
        l->numTags = 1;
        l->tags = static_cast<vem_lingertag **>(calloc(1, sizeof(vem_lingertag *)));
        l->tags[0] = static_cast<vem_lingertag *>(calloc(1, sizeof(vem_lingertag)));
        l->tags[0]->tagText1 = strdup("t1");
        l->tags[0]->tagText2 = strdup("t2");
        l->numTexts = 1;
        l->texts = static_cast<char **>(calloc(1, sizeof(char *)));
        l->texts[0] = strdup("x");
        l->spec = vem_create_containerSpec();
        l->spec->command = strdup("run");
        l->spec->numSpecTexts = 1;
        l->spec->specTexts = static_cast<char **>(calloc(1, sizeof(char *)));
        l->spec->specTexts[0] = strdup("s");
        l->lingerText2 = strdup("tail");
    }
    vem_allocreply *copy = vem_dup_allocreply(rep);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->numLingers, 2);
    for (int i = 0; i < 2; i++) {
        vem_linger *a = rep->lingers[i], *b = copy->lingers[i];
        EXPECT_NE(a, b);
        EXPECT_STREQ(b->host, a->host);
        EXPECT_EQ(b->slots, a->slots);
        EXPECT_NE(b->tags[0], a->tags[0]);
        EXPECT_STREQ(b->tags[0]->tagText2, "t2");
        EXPECT_NE(b->spec, a->spec);
        EXPECT_STREQ(b->spec->command, "run");
        EXPECT_STREQ(b->spec->specTexts[0], "s");
        EXPECT_STREQ(b->texts[0], "x");
        EXPECT_STREQ(b->lingerText2, "tail");
    }
    // Each releases on its own (ASan sees a shared part freed twice).
    vem_free_allocreply(rep);
    // The copy is freed after its source, so this also fails under ASan if the copy still refers
    // to memory of the source.
    vem_free_allocreply(copy);
    vem_initialize_int(0x10000);
}
