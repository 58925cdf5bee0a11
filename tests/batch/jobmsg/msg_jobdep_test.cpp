// Dependency, network, identifier, group and usage messages: bytes against
// vectors written by hand from the field tables.
#include "batch/jobmsg/msg_jobdep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/jobmsg/msg_affinity.h"
#include "batch/jobmsg/msg_jobgroup.h"
#include "batch/jobmsg/msg_jobusage.h"
#include "batch/jobmsg/msg_network.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::Wire;

using jmtest::dec;
using jmtest::enc;
using jmtest::rel;

// The halves travel as two words, 1234 and then 3.
const int64_t kJob = (int64_t{3} << 32) | 1234;

TEST(JobDependency, LinksSendTheFourthValueBeforeTheThird) {
    char t[] = "done", t2[] = "x";
    jobDepJob job{kJob, t, 1};
    // The values 3 and 4 differ so that a swap of the two on either side would be caught.
    jobDepLink link{7, t, 1, 2, 3, t2, 4, kJob};
    jobDependency dep{0x1, 1, &job, 0x2, 1, &link};
    const Bytes jobElem = Wire().w(1234).w(3).s("done").w(1).b;
    // The link's own id, 7, is a full job id and takes two words, 7 and 0. Then 4 goes out before
    // 3, the reverse of the member order in the struct.
    const Bytes linkElem = Wire().w(7).w(0).s("done").w(1).w(2).w(4).w(3).s("x").w(1234).w(3).b;
    const Bytes want = Wire().w(1).w(1).elem(jobElem).w(2).w(1).elem(linkElem).b;
    EXPECT_EQ(enc(xdr_jobDependency, &dep), want);
    // The parts add up to 164, already a multiple of 4, so the mask changes nothing and the result
    // is 168.
    EXPECT_EQ(xdrsize_jobDependency(&dep), ((32 + 28 + 16 + 60 + 16 + 12) & ~3) + 4);

    jobDependency back{};
    ASSERT_TRUE(dec(xdr_jobDependency, &back, want));
    EXPECT_EQ(back.links[0].value3, 3);
    EXPECT_EQ(back.links[0].value4, 4);
    EXPECT_EQ(back.links[0].linkedJobId, kJob);
    EXPECT_EQ(back.jobs[0].jobId, kJob);
    rel(xdr_jobDependency, &back);

    // One job, no links: the record ends after the zero link count.
    dep.numLinks = 0;
    // The links pointer is still set here; the count alone decides that nothing follows.
    EXPECT_EQ(enc(xdr_jobDependency, &dep), Wire().w(1).w(1).elem(jobElem).w(2).w(0).b);
    // No job at all cannot be coded.
    dep.numJobs = 0;
    // The call bypasses enc because that helper expects success. The error number is cleared
    // first, so that the 61 can only come from this encode.
    VQDHeader h = header(27);
    vqberrno = 0;
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_jobDependency(x, &dep, &h); }).ok);
    EXPECT_EQ(vqberrno, 61);

    jobDepRequest req{kJob, 5, 6};
    EXPECT_EQ(enc(xdr_jobDepRequest, &req), Wire().w(1234).w(3).w(5).w(6).b);
    longId id = kJob;
    EXPECT_EQ(enc(xdr_longId, &id), Wire().w(1234).w(3).b);
    EXPECT_EQ(xdrsize_longId(&id), 8);
    // The codec refuses a missing header even though the record itself is good.
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_longId(x, &id, nullptr); }).ok);
}

TEST(NetworkCodec, ProtocolsTravelOnlyWithACount) {
    char list[] = "mpi(2),lapi";
    networkReq req{0x7, 1, 3, list};
    EXPECT_EQ(enc(xdr_networkReq, &req), Wire().w(7).w(1).w(3).s("mpi(2),lapi").b);
    EXPECT_EQ(xdrsize_networkReq(&req), 12 + 20);
    // The count is 0 while the list pointer is still set, which shows that the count governs and
    // the text is left out without even an empty length word.
    networkReq none{0x7, 1, 0, list};
    EXPECT_EQ(enc(xdr_networkReq, &none), Wire().w(7).w(1).w(0).b);
    networkReq back{};
    back.protocols = nullptr;
    ASSERT_TRUE(dec(xdr_networkReq, &back, Wire().w(7).w(1).w(0).b));
    EXPECT_EQ(back.protocols, nullptr);

    char id[] = "net1";
    networkAlloc alloc{id, 4};
    // The number goes ahead of the identifier, although the struct holds them the other way round.
    EXPECT_EQ(enc(xdr_networkAlloc, &alloc), Wire().w(4).s("net1").b);
    EXPECT_EQ(xdrsize_networkAlloc(&alloc), 4 + 12);
    networkAlloc ab{};
    ASSERT_TRUE(dec(xdr_networkAlloc, &ab, Wire().w(4).s("net1").b));
    EXPECT_STREQ(ab.networkId, "net1");
    rel(xdr_networkAlloc, &ab);
    // Releasing a null record has to be harmless. The type is spelled out because it cannot be
    // deduced from a bare null pointer.
    rel<networkAlloc>(xdr_networkAlloc, nullptr);
}

TEST(JobInfoGroup, ItemsAreElementsAndAFailedDecodeLeavesNothing) {
    char gname[] = "g", iname[] = "it";
    jobInfoGroupItem item{3, iname, 1, 2, 3, 4};
    jobInfoGroup group{gname, 1, 1.5f, &item};
    // Inside the item the name goes before its number 3, the reverse of the struct. The element
    // form puts a length word in front of each item.
    const Bytes want = Wire().s("g").w(1).f(1.5f).elem(Wire().s("it").w(3).w(1).w(2).w(3).w(4)).b;
    EXPECT_EQ(enc(xdr_jobInfoGroup, &group), want);
    jobInfoGroup back{};
    ASSERT_TRUE(dec(xdr_jobInfoGroup, &back, want));
    EXPECT_STREQ(back.items[0].name, "it");
    EXPECT_EQ(back.items[0].itemNum, 3);
    EXPECT_FLOAT_EQ(back.value, 1.5f);
    rel(xdr_jobInfoGroup, &back);
    Bytes cut = want;
    // Dropping 4 bytes removes the item's last word, so the failure comes after the group name and
    // the item array were already set up. Both pointers must be null again afterwards.
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(dec(xdr_jobInfoGroup, &back, cut));
    EXPECT_EQ(back.name, nullptr);
    EXPECT_EQ(back.items, nullptr);
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_jobInfoGroup(x, &group, nullptr); }).ok);
}

TEST(UsagePack, HostEntriesNamedNullAreNotSent) {
    // The middle entry is a real record with the literal text NULL as its host name, not a null
    // pointer; that text is what keeps it off the wire.
    hRusage hosts[3] = {{strdup("h1"), 1, 2, 3, 4, {0, strdup("t"), nullptr}},
                        {strdup("NULL"), 1, 2, 3, 4, {0, strdup("t"), nullptr}},
                        {strdup("h3"), 5, 6, 7, 8, {0, strdup("t"), nullptr}}};
    jRusage ru{10, 20, 30, 40, 0, nullptr, 0, nullptr, 2};
    jRusage ru2{11, 21, 31, 41, 0, nullptr, 0, nullptr, 1};
    jRusagePackBody body{&ru, &ru2, 3, hosts, 9};
    vqbMsgHdr h{501, kJob, 1, 2, strdup("s"), strdup("d")};
    jRusagePack pack{&h, &body};
    const Bytes host1 = Wire().s("h1").w(1).w(2).w(3).w(4).w(0).s("t").b;
    const Bytes host3 = Wire().s("h3").w(5).w(6).w(7).w(8).w(0).s("t").b;
    // The body says 3 host entries but the stream says 2: the encoder must count the entries it
    // will really send before writing the count, or the decoder would look for a third element.
    // The 9 stands between the second usage and that count.
    const Bytes want = Wire()
                           .w(1)
                           .w(501)
                           .w(1234)
                           .w(2)
                           .s("s")
                           .s("d")
                           .w(3)
                           .w(10)
                           .w(20)
                           .w(30)
                           .w(40)
                           .w(0)
                           .w(0)
                           .w(2)  // usage, no lists, threads
                           .w(11)
                           .w(21)
                           .w(31)
                           .w(41)
                           .w(0)
                           .w(0)
                           .w(1)  // second usage, scalars only
                           .w(9)
                           .w(2)
                           .elem(host1)
                           .elem(host3)
                           .b;
    EXPECT_EQ(enc(xdr_jRusagePack, &pack), want);
    // The inner part rounds the extended values down to a multiple of 4 and adds 8; the name h1
    // accounts for the first 8.
    EXPECT_EQ(xdrsize_hRusage(&hosts[0]), 8 + 48 + ((xdrsize_PKVPs(&hosts[0].extendInfo) & ~3) + 8));

    vqbMsgHdr h2{};
    // The header and its name buffers are supplied by the caller, while the body starts as null
    // and is allocated by the decoder. The release below clears both the body and the name.
    h2.src = static_cast<char *>(calloc(129, 1));
    h2.dest = static_cast<char *>(calloc(129, 1));
    jRusagePack back{&h2, nullptr};
    ASSERT_TRUE(dec(xdr_jRusagePack, &back, want));
    // The receiver sees only the two entries sent, so h3 moves from place 2 to place 1.
    ASSERT_EQ(back.body->numHostRusage, 2);
    EXPECT_STREQ(back.body->hostRusage[1].host, "h3");
    EXPECT_EQ(back.body->rusage2->swap, 21);
    EXPECT_EQ(h2.jobId, kJob);
    rel(xdr_jRusagePack, &back);
    EXPECT_EQ(back.body, nullptr);
    EXPECT_EQ(h2.src, nullptr);

    // Version 23: no host entries and no extended values.
    VQDHeader v23 = header(23);
    hRusage one{};
    // At version 23 the record ends after the four numbers, so the decoder must set the extended
    // count to 0 itself and not read on.
    ASSERT_TRUE(vqtest::decode(Wire().s("h").w(1).w(2).w(3).w(4).b,
                               [&](XDR *x) { return xdr_hRusage(x, &one, &v23); }));
    EXPECT_EQ(one.extendInfo.count, 0);
    vqtest::release([&](XDR *x) { return xdr_hRusage(x, &one, &v23); });

    // Encoding does not take over the host entries, so all three are freed here, including the one
    // that was never sent.
    for (hRusage &hr : hosts) {
        free(hr.host);
        free_PKVPs(&hr.extendInfo);
    }
    free(h.src);
    free(h.dest);
}

TEST(Affinity, ProcessingUnitListCarriesUnsignedShortElements) {
    // numIds 2, then each id as an element: length word 8, the id as one word.
    const Bytes want = vqtest::hex("00 00 00 02  00 00 00 08 00 00 00 07  00 00 00 08 00 00 ff ff");
    uint16_t ids[2] = {7, 0xffff};
    AffinityPUList list{2, ids};
    EXPECT_EQ(enc(xdr_affinityAlloc4PU, &list), want);

    AffinityPUList back{};
    ASSERT_TRUE(dec(xdr_affinityAlloc4PU, &back, want));
    ASSERT_EQ(back.numIds, 2);
    EXPECT_EQ(back.ids[0], 7);
    EXPECT_EQ(back.ids[1], 0xffff);
    rel(xdr_affinityAlloc4PU, &back);
    EXPECT_EQ(back.ids, nullptr);

    // A count the stream cannot hold, a negative count and a list cut short
    // all fail without leaving an array behind.
    for (const char *bad : {"7f ff ff ff 00 00 00 08 00 00 00 07", "ff ff ff ff",
                            "00 00 00 02  00 00 00 08 00 00 00 07  00 00 00 08"}) {
        AffinityPUList out{};
        EXPECT_FALSE(dec(xdr_affinityAlloc4PU, &out, vqtest::hex(bad))) << bad;
        EXPECT_EQ(out.ids, nullptr) << bad;
    }
}

TEST(Affinity, LevelsAreElementsAndTheTaskCountPrecedesTheMemory) {
    uint16_t ids[2] = {0, 3};
    AffinityPUData pu{2, ids};
    // The 3 stands behind the pointer in the struct but right after the 4 on the wire.
    AffinitySubtaskData sub{4, 1, &pu, 3, 1};
    // The 0 and the null pointer in the middle of the task leave nothing on the wire; its element
    // holds two words and then the subtasks.
    AffinityTaskData task{1, 0, nullptr, 1, &sub};
    char name[] = "hA";
    AffinityHostData host{name, nullptr, 512.0f, 1, &task};
    AffinityResReqData rr{4, 1, 1, &host};
    const Bytes puElem = Wire().w(2).elem(Wire().w(0)).elem(Wire().w(3)).b;
    const Bytes subElem = Wire().w(4).w(3).w(1).w(1).elem(puElem).b;
    const Bytes taskElem = Wire().w(1).w(1).elem(subElem).b;
    const Bytes hostElem = Wire().s("hA").w(1).f(512.0f).elem(taskElem).b;
    // The host count goes first, ahead of the 4, which is why a record without hosts can shrink to
    // a single zero word.
    const Bytes want = Wire().w(1).w(4).w(1).elem(hostElem).b;
    EXPECT_EQ(enc(xdr_affinityAlloc4ResreqData, &rr), want);
    // The parts add up to 172 for this tree of one host, one task, one subtask and one unit list.
    EXPECT_EQ(xdrsize_affinityAlloc4ResreqData(&rr), 28 + 36 + 8 + 36 + 28 + 20 + 16);
    EXPECT_EQ(xdrsize_affinityAlloc4ResreqData(nullptr), 0);

    AffinityResReqData back{};
    ASSERT_TRUE(dec(xdr_affinityAlloc4ResreqData, &back, want));
    ASSERT_EQ(back.numHosts, 1);
    EXPECT_STREQ(back.hosts[0].hostName, "hA");
    EXPECT_FLOAT_EQ(back.hosts[0].memSize, 512.0f);
    // This walks down the nested levels to the last id, so an error at any depth of the decode
    // would show here.
    EXPECT_EQ(back.hosts[0].tasks[0].subtasks[0].pus[0].ids[1], 3);
    EXPECT_EQ(back.level, 4);
    rel(xdr_affinityAlloc4ResreqData, &back);
    EXPECT_EQ(back.hosts, nullptr);

    // A null record is one word of 0; no hosts is the count alone.
    EXPECT_EQ(enc<AffinityResReqData>(xdr_affinityAlloc4ResreqData, nullptr), Wire().w(0).b);
    AffinityResReqData empty{4, 1, 0, nullptr};
    EXPECT_EQ(enc(xdr_affinityAlloc4ResreqData, &empty), Wire().w(0).b);
    // A tree cut short leaves nothing behind.
    Bytes cut = want;
    // The missing word is the last id, 3, at the deepest level. The failure has to undo every
    // level above it, up to the host array.
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(dec(xdr_affinityAlloc4ResreqData, &back, cut));
    EXPECT_EQ(back.hosts, nullptr);
}

}  // namespace
