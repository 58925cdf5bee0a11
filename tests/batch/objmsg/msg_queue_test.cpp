// The queue reply: every row of the queue record against bytes written from
// the field table at the versions where the gates differ (the exact-version
// rows, the version-23 import block, the late text of fair-share queues),
// the shared threshold slices, the library's storage across replies, and
// refusal of counts the message cannot carry.
#include "batch/objmsg/msg_queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/clock.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"
#include "tests/batch/objmsg/queue_wire.h"

namespace {

using vqtest::Bytes;
using vqtest::hexText;
using vqtest::Wire;
using namespace queuewire;


// The codecs read `reserved0` as the sub-version of a request, which matters at version 23, where
// sub-version 2 brings the import block.
VQDHeader headerOf(unsigned version, int sub) {
    VQDHeader h = vqtest::header(version);
    h.reserved0 = static_cast<int16_t>(sub);
    return h;
}

// The codec takes a header it could write to, so it gets a local copy; callers can then pass a
// temporary such as `headerOf(27, 0)`.
bool decodeReply(const Bytes &in, const VQDHeader &h, queueInfoReply *r) {
    VQDHeader hdr = h;
    return vqtest::decode(in, [&](XDR *x) { return xdr_queueInfoReply(x, r, &hdr); });
}

// Time stands still at second 0, so a name built from the current time comes out the same on every
// run and can be compared with `kListTime`.
time_t fixedClock() { return 0; }

class QueueReply : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // A change of TZ takes effect in the C library's local-time conversion only through tzset,
        // so this must follow setenv.
        tzset();
        vq_setTimeSource_(fixedClock);
    }
    void TearDown() override {
        vq_setTimeSource_(nullptr);
        // Decoded queues live in storage the library keeps between replies, not in the test's
        // reply record, so it is dropped here and no test starts with another's entries.
        msgQueueCleanup_();
    }
};

// Wire values carry their queue and mostly their row, such as 2033 or "q2r41" for queue 2, so a
// value taken from the wrong queue or row shows up as a wrong number.
TEST_F(QueueReply, DecodesEveryRowAndSlicesTheThresholds) {
    std::vector<QueueSpec> qs(3);
    for (int i = 0; i < 3; i++) {
        qs[i].q = i;
        qs[i].nIdx = 5;
    }
    qs[1].attributes = 0;  // no fair share: no row 110
    queueInfoReply r{};
    ASSERT_TRUE(decodeReply(reply(qs, 5).b, headerOf(27, 0), &r));
    ASSERT_EQ(r.numQueues, 3);
    EXPECT_EQ(r.nIdx, 5);
    // The last entry is the telling one: rows are read one after another, so a row read with the
    // wrong width in any earlier queue shifts everything checked here.
    const queueInfoEnt &e = r.queues[2];
    EXPECT_STREQ(e.name, "queue2");
    EXPECT_STREQ(e.hostSpec, "hs2");
    EXPECT_EQ(e.numLoadIndices, 5);
    // Entry 2 uses floats 10 to 14 of each shared array.
    EXPECT_EQ(e.loadSched, r.queues[0].loadSched + 10);
    EXPECT_EQ(e.loadStop, r.queues[0].loadStop + 10);
    // The value is queue 2 times 100 plus index 4, and the stop thresholds are the same numbers
    // negated, so swapped arrays fail as well as wrong offsets.
    EXPECT_FLOAT_EQ(e.loadSched[4], 204.0f);
    EXPECT_FLOAT_EQ(e.loadStop[4], -204.0f);
    EXPECT_EQ(e.limits[0], 2700);
    EXPECT_EQ(e.limits[11], 2591);
    EXPECT_EQ(e.defLimits[10], 2480);
    EXPECT_EQ(e.defLimits[11], 2592);
    EXPECT_EQ(e.nice, 10);
    EXPECT_FLOAT_EQ(e.procJobLimit, 12.25f);
    EXPECT_STREQ(e.requeueEValues, "q2r28");
    EXPECT_EQ(e.maxRschedTime, 2033);
    EXPECT_STREQ(e.terminateActCmd, "q2r41");
    EXPECT_EQ(e.sigMap[24], 2454);
    EXPECT_EQ(e.sigMap[25], 2053);
    // Stops the test before `shareAccts[0]` is touched if no account was decoded.
    ASSERT_EQ(e.numShareAccts, 1);
    EXPECT_STREQ(e.shareAccts[0].path, "/u0");
    EXPECT_FLOAT_EQ(e.shareAccts[0].priority, 3.5f);
    EXPECT_EQ(e.shareAccts[0].otherCount, 7);
    EXPECT_FLOAT_EQ(e.shareAccts[0].adjust, 8.5f);
    EXPECT_EQ(e.shareAccts[0].otherCount2, 10);
    EXPECT_FLOAT_EQ(e.idleFactor, 62.5f);
    EXPECT_STREQ(e.replyStr1, "q2r66");
    EXPECT_EQ(e.replyInt8, 2723);
    ASSERT_EQ(e.numApsFactors, 1);
    EXPECT_STREQ(e.apsFactors[0].name, "FS");
    EXPECT_EQ(e.apsFactors[0].gracePeriod, 60);
    EXPECT_STREQ(e.apsLongNameMaps[0].value, "d");
    EXPECT_STREQ(e.queueGroup, "q2r82");
    EXPECT_STREQ(e.exclusiveCuName, "q2r93");
    EXPECT_FLOAT_EQ(e.fairshareAdjustmentFactor, 101.5f);
    EXPECT_EQ(e.attributes2, 2108);
    EXPECT_EQ(e.preemptDelay, 3091);
    EXPECT_FLOAT_EQ(e.fwdPendJobFactor, 2.5f);
    EXPECT_EQ(e.absClusterPreference, 1);
    EXPECT_EQ(e.maxRschedWaitTime, 3095);
    EXPECT_STREQ(e.successExitValues, "1 2");
    EXPECT_STREQ(e.networkReq, "");  // an entry without a value
    EXPECT_EQ(e.hostLimitPerJob, 3099);
    EXPECT_STREQ(e.otherStr, "q2r110");
    // At version 27 a queue without fair share gets a null pointer here. Versions below 27 give
    // the text " " instead, as the version table in the next test shows.
    EXPECT_EQ(r.queues[1].otherStr, nullptr);

    // The free direction gets no header at all, so it cannot depend on a version; it must still
    // reset both the pointer and the count.
    vqtest::release([&](XDR *x) { return xdr_queueInfoReply(x, &r, nullptr); });
    EXPECT_EQ(r.queues, nullptr);
    EXPECT_EQ(r.numQueues, 0);
}

TEST_F(QueueReply, GatesAndDefaultsPerVersion) {
    struct Case {
        unsigned version;
        int sub;
        int32_t numShare;  // row 44
        const char *slotPool;
        const char *warning;
        bool replyStrNull;  // row 66
        int32_t acp;        // row 89 / list
        int32_t wait;       // row 90 / list
        int32_t slotBklg;   // row 95 / list
        int32_t preemptDelay;
        const char *other;  // row 110
    };
    // Read the rows in pairs to see a gate. From 12 to 13 the slot pool, the warning action and
    // row 66 appear. Rows 89 and 90 are on the wire at exactly 20, so 21 falls back to -1 and 0.
    // At 26 the same two values return through the parameter list, together with 1093 and 1091,
    // and 27 adds row 110.
    const Case cases[] = {
        {4, 0, 0, "", "", true, -1, 0, -1, -1, " "},
        {12, 0, 1, "", "", true, -1, 0, -1, -1, " "},
        {13, 0, 1, "q0r58", "q0r64", false, -1, 0, -1, -1, " "},
        {20, 0, 1, "q0r58", "q0r64", false, 1, 1095, -1, -1, " "},
        {21, 0, 1, "q0r58", "q0r64", false, -1, 0, -1, -1, " "},
        {23, 2, 1, "q0r58", "q0r64", false, 7, 8, 95, 9, " "},  // only the block's field changes
        {26, 0, 1, "q0r58", "q0r64", false, 1, 1095, 1093, 1091, " "},
        {27, 0, 1, "q0r58", "q0r64", false, 1, 1095, 1093, 1091, "q0r110"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QueueSpec s;
        s.version = c.version;
        s.sub = c.sub;
        queueInfoReply r{};
        VQDHeader h = headerOf(c.version, c.sub);
        // This case decodes a single entry instead of a reply, because only then can the test
        // preset fields and see which ones survive. The presets 7, 8 and 9 must stay, while the
        // slot backlog becomes 95 from the block.
        if (c.version == 23) {
            // The block's field changes; the list's others keep their values.
            queueInfoEnt own{};
            char name[QUEUE_NAME_BUF], spec[QUEUE_NAME_BUF];
            float sched[2], stop[2];
            own.name = name;
            own.hostSpec = spec;
            own.loadSched = sched;
            own.loadStop = stop;
            own.absClusterPreference = 7;
            own.maxRschedWaitTime = 8;
            own.preemptDelay = 9;
            // Must agree with the two floats that `sched` and `stop` hold, since this count tells
            // the codec how many thresholds to read.
            int nIdx = 2;
            ASSERT_TRUE(
                vqtest::decode(queueRows(s).b, [&](XDR *x) { return xdr_queueInfoEnt(x, &own, &h, &nIdx); }));
            EXPECT_EQ(own.absClusterPreference, c.acp);
            EXPECT_EQ(own.maxRschedWaitTime, c.wait);
            EXPECT_EQ(own.imptSlotBklg, c.slotBklg);
            EXPECT_EQ(own.preemptDelay, c.preemptDelay);
            // No list entry for this text arrives at version 23, so it stays null; at 27 an entry
            // without a value gives "" instead.
            EXPECT_EQ(own.networkReq, nullptr);
            EXPECT_STREQ(own.resRsvLimit, "q0r94");
            vqtest::release([&](XDR *x) { return xdr_queueInfoEnt(x, &own, &h, &nIdx); });
            EXPECT_EQ(own.resRsvLimit, nullptr);
            // The checks below look at `r`, which this branch leaves empty.
            continue;
        }
        ASSERT_TRUE(decodeReply(reply({s}, 2).b, h, &r));
        const queueInfoEnt &e = r.queues[0];
        EXPECT_EQ(e.numShareAccts, c.numShare);
        // No accounts must mean a null array, as at version 4; a count of 1 must come with an
        // array.
        EXPECT_EQ(e.shareAccts == nullptr, c.numShare == 0);
        EXPECT_STREQ(e.defaultExtSched, c.version >= 12 ? "q0r55" : " ");
        EXPECT_STREQ(e.slotPool, c.slotPool);
        EXPECT_STREQ(e.warningAction, c.warning);
        EXPECT_EQ(e.replyStr1 == nullptr, c.replyStrNull);
        EXPECT_EQ(e.absClusterPreference, c.acp);
        EXPECT_EQ(e.maxRschedWaitTime, c.wait);
        EXPECT_EQ(e.imptSlotBklg, c.slotBklg);
        EXPECT_EQ(e.preemptDelay, c.preemptDelay);
        EXPECT_STREQ(e.otherStr, c.other);
        // Of the versions that reach this line, 4, 12 and 13 keep the default INT_MAX, and 20, 21,
        // 26 and 27 read 85 from the wire.
        EXPECT_EQ(e.maxJobPreempt, c.version < 20 ? INT_MAX : 85);
        EXPECT_EQ(e.minProcLimit, c.version < 9 ? 1 : 51);
    }
}

TEST_F(QueueReply, EncodesTheFieldTable) {
    // Hand bytes decoded and encoded again give the same bytes: rows 89 and
    // 90 stay off the wire at 27, row 110 goes only for fair-share queues,
    // NETWORK_REQ goes without a value.
    std::vector<QueueSpec> qs(2);
    qs[1].q = 1;
    qs[1].attributes = 0;
    Bytes in = reply(qs, 2).b;
    queueInfoReply r{};
    ASSERT_TRUE(decodeReply(in, headerOf(27, 0), &r));
    VQDHeader h = headerOf(27, 0);
    vqtest::Encoded out = vqtest::encode([&](XDR *x) { return xdr_queueInfoReply(x, &r, &h); }, 1 << 16);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(hexText(out.bytes), hexText(in));
    // The size is an upper bound for choosing a buffer, not the exact length, hence greater than
    // and not equal.
    EXPECT_GT(xdrsize_QueueInfoReply(&r), static_cast<int>(out.bytes.size()));

    // An encoder writes every field; under a header of exactly version 20
    // rows 89 and 90 come in addition, right after row 88.
    VQDHeader h20 = headerOf(20, 0);
    vqtest::Encoded out20 = vqtest::encode([&](XDR *x) { return xdr_queueInfoReply(x, &r, &h20); }, 1 << 16);
    ASSERT_TRUE(out20.ok);
    // Two queues, each with two extra words of 4 bytes, make 16 bytes more.
    EXPECT_EQ(out20.bytes.size(), out.bytes.size() + 2 * 8);

    // A server answering a version-23 request of sub-version 2 adds the
    // import block to each queue: count, element length, "IMPT_SLOTBKLG" and
    // the value text "1093" / "2093".
    clientReqHdr.version = 23;
    clientReqHdr.reserved0 = 2;
    vqtest::Encoded withBlock =
        vqtest::encode([&](XDR *x) { return xdr_queueInfoReply(x, &r, &h); }, 1 << 16);
    // Reset before the first assertion, because a failing ASSERT leaves the function and would
    // carry version 23 into later tests.
    clientReqHdr = VQDHeader{};
    ASSERT_TRUE(withBlock.ok);
    // "IMPT_SLOTBKLG" has 13 characters, padded to 16 plus a length word: 20. A four-digit value
    // takes 4 + 4 = 8. With the count and element length that is 36 per queue, 72 in all.
    EXPECT_EQ(withBlock.bytes.size(), out.bytes.size() + 2 * (4 + 4 + 20 + 8));
}

// The size routine counts every text the encoder writes: long texts in
// SLOT_POOL, SERVICE_INSTANCE_PREEMPTION and QUEUE_GROUP, one at a time and
// together, never make the encoded reply larger than the size.
TEST_F(QueueReply, SizeCoversTheLongTexts) {
    using Q = queueInfoEnt;
    // Pointers to members let one loop swap in any set of text fields; the empty set checks the
    // bound on an unchanged entry.
    const std::vector<std::vector<char *Q::*>> cases = {
        {},
        {&Q::slotPool},
        {&Q::serviceInstancePreemption},
        {&Q::queueGroup},
        {&Q::slotPool, &Q::serviceInstancePreemption, &Q::queueGroup},
    };
    for (const auto &rows : cases) {
        queueInfoReply r{};
        ASSERT_TRUE(decodeReply(reply({QueueSpec{}}, 2).b, headerOf(27, 0), &r));
        queueInfoEnt &e = r.queues[0];
        // Created at full length before any pointer is taken, so the `data()` pointers stay valid
        // until the fields are put back.
        std::vector<std::string> texts(rows.size(), std::string(3000, 'x'));
        std::vector<char *> kept;
        for (size_t i = 0; i < rows.size(); i++) {
            kept.push_back(e.*rows[i]);
            e.*rows[i] = texts[i].data();
        }
        VQDHeader h = headerOf(27, 0);
        vqtest::Encoded out = vqtest::encode([&](XDR *x) { return xdr_queueInfoReply(x, &r, &h); }, 1 << 16);
        const int size = xdrsize_QueueInfoReply(&r);
        // The decoded pointers go back before the assertions, since a failing one returns early
        // and the library's storage would then keep pointers into the dying strings. Both the
        // encoding and the size must be taken before this line.
        for (size_t i = 0; i < rows.size(); i++) e.*rows[i] = kept[i];
        ASSERT_TRUE(out.ok) << rows.size();
        // A text of 3000 characters needs no padding and takes 3004 bytes with its length word, so
        // the full set gives at least 9012.
        EXPECT_GE(out.bytes.size(), 3004 * rows.size());
        EXPECT_GE(size, static_cast<int>(out.bytes.size())) << rows.size();
    }
}

TEST_F(QueueReply, ConvertsTheNewerFields) {
    queueInfoEnt e{};
    e.fwdPendJobFactor = 1.5f;
    char empty[] = "";
    e.networkReq = empty;
    PKVPs list{};
    int size = 0;
    ASSERT_EQ(translatePost80_queueParamsToPKVPs(&e, &list, &size), 1);
    ASSERT_EQ(list.count, 9);
    EXPECT_STREQ(list.name, kListTime);
    EXPECT_STREQ(list.params[1].value, "1.500000");
    EXPECT_STREQ(list.params[7].key, "NETWORK_REQ");
    // An empty text becomes an entry with a null value, which differs from `params[5]`, where a
    // field left zeroed gives an empty string.
    EXPECT_EQ(list.params[7].value, nullptr);
    EXPECT_STREQ(list.params[5].value, "");
    EXPECT_EQ(size, xdrsize_postVQD80_queueInfoEnt(&e));
    // 4 + the time text's allowance + per entry 16 and the allowances.
    int expect = 4 + 32;
    // The allowance rounds generously: "NETWORK_REQ", 11 characters, counts (12 & ~3) + 8 = 20
    // although it takes 16 on the wire. A null value counts 8, so that entry adds 16 + 20 + 8 =
    // 44.
    for (int i = 0; i < 9; i++) {
        const char *v = list.params[i].value;
        expect += 16 + static_cast<int>(((strlen(list.params[i].key) + 1) & ~3u) + 8) +
                  (v ? static_cast<int>(((strlen(v) + 1) & ~3u) + 8) : 8);
    }
    EXPECT_EQ(size, expect);
    free_PKVPs(&list);
    EXPECT_EQ(translatePost80_queueParamsToPKVPs(nullptr, &list, &size), 0);
    EXPECT_EQ(xdrsize_postVQD80_queueInfoEnt(nullptr), 0);
}

TEST_F(QueueReply, ReusesOrReplacesTheStorage) {
    std::vector<QueueSpec> three(3), one(1);
    for (int i = 0; i < 3; i++) three[i].q = i;
    queueInfoReply r{};
    ASSERT_TRUE(decodeReply(reply(three, 2).b, headerOf(27, 0), &r));
    queueInfoEnt *first = r.queues;
    // Decodes into the same record without a release between. One queue fits in the room made for
    // three, so the array must stay where it is.
    ASSERT_TRUE(decodeReply(reply(one, 2).b, headerOf(27, 0), &r));
    EXPECT_EQ(r.queues, first);
    EXPECT_EQ(r.numQueues, 1);
    std::vector<QueueSpec> four(4);
    ASSERT_TRUE(decodeReply(reply(four, 2).b, headerOf(27, 0), &r));
    EXPECT_EQ(r.numQueues, 4);
    // Four queues exceed the three held so far. Reading the last one shows the array has grown;
    // each of the four specs kept the default queue number, hence "queue0".
    EXPECT_STREQ(r.queues[3].name, "queue0");
}

TEST_F(QueueReply, RefusesWhatTheMessageCannotCarry) {
    QueueSpec badLimits;
    badLimits.limitCount = 13;
    Bytes good = reply({QueueSpec{}}, 2).b;
    std::vector<Bytes> bad = {
        Wire().w(0x7fffffff).w(0).w(2).b,     // queues
        Wire().w(0xffffffff).w(0).w(2).b,     // negative count
        Wire().w(1).w(0).w(0x7fffffff).b,     // load indices
        Wire().w(1).w(0).w(0xfffffffe).b,     // negative load indices
        reply({badLimits}, 2).b,              // row 59 other than 12
        Bytes(good.begin(), good.end() - 5),  // cut short
    };
    // As 32-bit words these are the largest positive count and -1. They sit inside an otherwise
    // normal queue, so the refusal happens after earlier rows were read; they become entries 6 and
    // 7 in the trace output.
    for (int64_t count : {int64_t{0x7fffffff}, int64_t{0xffffffff}}) {
        QueueSpec huge;
        huge.shareCount = count;
        bad.push_back(reply({huge}, 2).b);
    }
    for (size_t i = 0; i < bad.size(); i++) {
        SCOPED_TRACE(i);
        queueInfoReply r{};
        EXPECT_FALSE(decodeReply(bad[i], headerOf(27, 0), &r));
        // A caller that ignores the result must find an empty reply, not a count with a dangling
        // or half-filled array.
        EXPECT_EQ(r.numQueues, 0);
        EXPECT_EQ(r.queues, nullptr);
    }
    // A good reply still decodes after the failures.
    queueInfoReply r{};
    EXPECT_TRUE(decodeReply(good, headerOf(27, 0), &r));
}

}  // namespace
