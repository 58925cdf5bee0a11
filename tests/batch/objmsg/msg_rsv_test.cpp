// The advance-reservation messages: byte layouts against vectors written by
// hand from the field tables, the version gates on both sides, the size
// bounds, and decoders that refuse hostile counts and leave nothing
// allocated when they fail (the sanitizer build checks the leaks).
#include "batch/objmsg/msg_rsv.h"
#include "batch/rsv/rsv_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::hexBytes;
using vqtest::hexText;

// Encodes under version 27. `out` is overwritten even when the codec fails, so a test must not
// rely on its former contents after a refusal.
template <typename T>
bool encode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, Bytes *out) {
    VQDHeader h = header(27);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h); });
    *out = e.bytes;
    return e.ok;
}

// Decodes `in` under a header of `version`; `used` gets the bytes read.
template <typename T>
bool decode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, const Bytes &in, int version,
            size_t *used = nullptr) {
    VQDHeader h = header(static_cast<unsigned>(version));
    u_int pos = 0;
    bool ok = vqtest::decode(in, [&](XDR *x) { return codec(x, rec, &h); }, &pos);
    // Set on failure too, so the position is meaningful only together with the result.
    if (used != nullptr) *used = pos;
    return ok;
}

// Runs the codec in its free direction. The version defaults to 27, so a record decoded under an
// older header is normally freed under a newer one.
template <typename T>
bool release(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, int version = 27) {
    VQDHeader h = header(static_cast<unsigned>(version));
    return vqtest::freeWith([&](XDR *x) { return codec(x, rec, &h); });
}

std::string hex(const Bytes &b) { return hexText(b); }
// Converts the hand-written vector to bytes and back, which brings both sides of a comparison to
// the same spacing.
std::string hex(const char *h) { return hexText(hexBytes(h)); }

// ---- Pre and post command ----

TEST(RsvExecCmd, TextWithoutActionsTravelsAsNoRecord) {
    // The wire form starts with the event count, and a count of zero ends it. A command text
    // without events is therefore lost in transit and looks exactly like a null command.
    char text[] = "/bin/cmd";
    rsvExecCmd cmd{text, 0, nullptr};
    rsvExecCmd *p = &cmd;
    Bytes out;
    ASSERT_TRUE(encode(xdr_rsvExecCmd, &p, &out));
    EXPECT_EQ(hex(out), hex("00000000"));

    rsvExecCmd *none = nullptr;
    ASSERT_TRUE(encode(xdr_rsvExecCmd, &none, &out));
    EXPECT_EQ(hex(out), hex("00000000"));

    // The old target is a stack object, so a decoder that tried to free it would crash here.
    rsvExecCmd *got = &cmd;  // decoding stores null without releasing
    ASSERT_TRUE(decode(xdr_rsvExecCmd, &got, hexBytes("00000000"), 27));
    EXPECT_EQ(got, nullptr);
}

// An event is its type, a flag and, only when the flag is 1, the shift value. The first event
// takes 12 bytes and the second 8; with the count and the text that makes 32.
const char kExecHex[] =
    "00000002"                    // two events
    "00000002 61620000"           // "ab"
    "00000001 00000001 ffffffe2"  // pre, shift -30
    "00000002 00000000";          // post, no shift

// Takes one command through all directions. The decoded shift is a separate allocation, and a null
// pointer stands for "no shift", so the free direction has to walk the events before it drops
// their array.
TEST(RsvExecCmd, EncodesDecodesAndFrees) {
    char text[] = "ab";
    int32_t shift = -30;
    rsvExecEvent events[] = {{RSV_EXEC_PRE, 1, &shift}, {RSV_EXEC_POST, 0, nullptr}};
    rsvExecCmd cmd{text, 2, events};
    rsvExecCmd *p = &cmd;
    Bytes out;
    ASSERT_TRUE(encode(xdr_rsvExecCmd, &p, &out));
    EXPECT_EQ(hex(out), hex(kExecHex));
    // For this text bound and wire length agree: 8 for "ab", 4 for the count, 8 for each event and
    // 4 for the one shift.
    EXPECT_EQ(xdrsize_rsvExecCmd(&cmd), 32u);
    EXPECT_EQ(xdrsize_rsvExecCmd(nullptr), 0u);

    rsvExecCmd *got = nullptr;
    size_t used = 0;
    ASSERT_TRUE(decode(xdr_rsvExecCmd, &got, hexBytes(kExecHex), 27, &used));
    EXPECT_EQ(used, hexBytes(kExecHex).size());
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->command, "ab");
    ASSERT_EQ(got->numEvents, 2);
    EXPECT_EQ(got->events[0].type, 1);
    ASSERT_NE(got->events[0].shift, nullptr);
    EXPECT_EQ(*got->events[0].shift, -30);
    EXPECT_EQ(got->events[1].type, 2);
    EXPECT_EQ(got->events[1].shift, nullptr);
    ASSERT_TRUE(release(xdr_rsvExecCmd, &got));
    EXPECT_EQ(got, nullptr);
}

// A shift is accepted only for the pre and post types, so type 3 with its flag set is refused by
// encoder and decoder alike. The decoder has already read the text by then and must hand back a
// null pointer.
TEST(RsvExecCmd, ShiftOnAnUnknownTypeFailsBothWays) {
    char text[] = "ab";
    int32_t shift = 5;
    rsvExecEvent events[] = {{3, 1, &shift}};
    rsvExecCmd cmd{text, 1, events};
    rsvExecCmd *p = &cmd;
    Bytes out;
    EXPECT_FALSE(encode(xdr_rsvExecCmd, &p, &out));

    rsvExecCmd *got = nullptr;
    EXPECT_FALSE(decode(xdr_rsvExecCmd, &got, hexBytes("00000001 00000002 61620000 00000003 00000001 00000005"), 27));
    EXPECT_EQ(got, nullptr);
    // Without a shift the type is carried as it is.
    ASSERT_TRUE(decode(xdr_rsvExecCmd, &got, hexBytes("00000001 00000002 61620000 00000003 00000000"), 27));
    EXPECT_EQ(got->events[0].type, 3);
    EXPECT_EQ(vqb_freeRsvExecCmd(&got), 0);
}

TEST(RsvExecCmd, RefusesHostileCountsAndTruncation) {
    const char *cases[] = {
        "ffffffff 00000002 61620000",            // negative count
        "7fffffff 00000002 61620000",            // more events than bytes
        "00000002 00000002 61620000 00000001 00000001 00000005 00000002",  // cut in the second event
        "00000001 00000002 61620000 00000001 00000001",                    // shift value missing
    };
    // The first two inputs fail on the count itself. The third fails with one event already
    // decoded, shift value included, so the decoder must release that part too.
    for (const char *c : cases) {
        rsvExecCmd *got = nullptr;
        EXPECT_FALSE(decode(xdr_rsvExecCmd, &got, hexBytes(c), 27)) << c;
        EXPECT_EQ(got, nullptr) << c;
    }
}

TEST(RsvExecCmd, FreeStopsAtAShiftedEventOfUnknownType) {
    // Built with calloc and strdup because the free routine returns these blocks to the C heap;
    // stack or `new` memory would not do here.
    auto *cmd = static_cast<rsvExecCmd *>(calloc(1, sizeof(rsvExecCmd)));
    cmd->command = strdup("x");
    cmd->numEvents = 1;
    cmd->events = static_cast<rsvExecEvent *>(calloc(1, sizeof(rsvExecEvent)));
    cmd->events[0] = {7, 1, static_cast<int32_t *>(calloc(1, sizeof(int32_t)))};
    rsvExecCmd *p = cmd;
    // The routine reports -1 and leaves the caller's pointer set, so the record can still be
    // reached. Giving the event a known type below lets a second call release it.
    EXPECT_EQ(vqb_freeRsvExecCmd(&p), -1);
    EXPECT_EQ(p, cmd);
    cmd->events[0].type = RSV_EXEC_POST;
    EXPECT_EQ(vqb_freeRsvExecCmd(&p), 0);
    EXPECT_EQ(p, nullptr);
    rsvExecCmd *none = nullptr;
    // A pointer to null and a null pointer both count as nothing to do, which is success.
    EXPECT_EQ(vqb_freeRsvExecCmd(&none), 0);
    EXPECT_EQ(vqb_freeRsvExecCmd(nullptr), 0);
}

// ---- Add, modify and remove requests ----

const char kAddHexV19[] =
    "00080001"            // options
    "00000002 75310000"   // name "u1"
    "00000002 00000003"   // minNumProcs, maxNumProcs
    "00000001"            // one asked host
    "00000002 68410000"   // "hA"
    "00000000"            // resReq: null sent as ""
    "00000003 312d3200";  // timeWindow "1-2"
// Kept apart from the older form so tests can send a message with or without it. It adds 16 bytes:
// 44 become 60.
const char kAddHexV20Tail[] =
    "00000001 64000000"   // description "d"
    "00000002 72310000";  // rsvName "r1"

// The encoder treats null texts differently by field: a null resReq travels as an empty text,
// while a missing name or time window makes it fail. Callers must fill those two.
TEST(AddRsvRequest, EncodesTheFieldTable) {
    char name[] = "u1", host[] = "hA", tw[] = "1-2", desc[] = "d", rname[] = "r1";
    char *hosts[] = {host};
    addRsvRequest req{0x80001, name, {2, 3}, 1, hosts, nullptr, tw, nullptr, desc, rname};
    Bytes out;
    ASSERT_TRUE(encode(xdr_addRsvRequest, &req, &out));
    EXPECT_EQ(hex(out), hex((std::string(kAddHexV19) + kAddHexV20Tail).c_str()));
    // A bound again, 8 above the 60 bytes sent: 16 fixed, 8 each for "u1", the null resReq, "d",
    // "r1" and the host, and 12 for "1-2".
    EXPECT_EQ(xdrsize_addRsvRequest(&req), 68u);
    EXPECT_EQ(xdrsize_addRsvRequest(nullptr), 0u);

    addRsvRequest noWindow = req;
    noWindow.timeWindow = nullptr;
    EXPECT_FALSE(encode(xdr_addRsvRequest, &noWindow, &out));
    addRsvRequest noName = req;
    noName.name = nullptr;
    EXPECT_FALSE(encode(xdr_addRsvRequest, &noName, &out));
    // The host count is still 1 here, so a null array contradicts it and must be refused, not
    // followed.
    addRsvRequest noHosts = req;
    noHosts.askedHosts = nullptr;
    EXPECT_FALSE(encode(xdr_addRsvRequest, &noHosts, &out));
}

TEST(AddRsvRequest, VersionTwentyGatesDescriptionAndName) {
    Bytes v19 = hexBytes(kAddHexV19);
    Bytes v20 = hexBytes((std::string(kAddHexV19) + kAddHexV20Tail).c_str());

    // Version 19 reads no further and keeps what the record held.
    addRsvRequest req{};
    // On the heap because the release further down frees the description with the rest, although
    // version 19 never read it.
    char *keepDesc = strdup("keep");
    req.description = keepDesc;
    size_t used = 0;
    ASSERT_TRUE(decode(xdr_addRsvRequest, &req, v20, 19, &used));
    EXPECT_EQ(used, v19.size());
    EXPECT_EQ(req.options, 0x80001);
    EXPECT_STREQ(req.name, "u1");
    EXPECT_EQ(req.procRange.minNumProcs, 2);
    EXPECT_EQ(req.procRange.maxNumProcs, 3);
    ASSERT_EQ(req.numAskedHosts, 1);
    EXPECT_STREQ(req.askedHosts[0], "hA");
    EXPECT_STREQ(req.resReq, "");
    EXPECT_STREQ(req.timeWindow, "1-2");
    // A field behind the gate is left alone, unlike the gated counts of the host records, which
    // are set to 0. A caller decoding old messages must clear the record first.
    EXPECT_EQ(req.description, keepDesc);
    EXPECT_EQ(req.rsvName, nullptr);
    ASSERT_TRUE(release(xdr_addRsvRequest, &req));
    EXPECT_EQ(req.name, nullptr);
    EXPECT_EQ(req.askedHosts, nullptr);
    EXPECT_EQ(req.numAskedHosts, 0);
    EXPECT_EQ(req.description, nullptr);

    // Version 20 reads both, and misses them in the shorter form.
    addRsvRequest full{};
    ASSERT_TRUE(decode(xdr_addRsvRequest, &full, v20, 20, &used));
    EXPECT_EQ(used, v20.size());
    EXPECT_STREQ(full.description, "d");
    EXPECT_STREQ(full.rsvName, "r1");
    ASSERT_TRUE(release(xdr_addRsvRequest, &full));

    // All 44 bytes of the older form decode under version 20 before the description turns out to
    // be missing, so the texts and the host array must be released again.
    addRsvRequest cut{};
    EXPECT_FALSE(decode(xdr_addRsvRequest, &cut, v19, 20));
    EXPECT_EQ(cut.name, nullptr);
    EXPECT_EQ(cut.askedHosts, nullptr);
    EXPECT_EQ(cut.timeWindow, nullptr);
}

TEST(AddRsvRequest, RefusesHostileHostCounts) {
    // The three counts are -1, the largest positive value, and 0x40000000. The last one times 4
    // bytes is 2^32, which is 0 in 32 bits, so a check that multiplies in 32 bits would let it
    // through.
    for (const char *count : {"ffffffff", "7fffffff", "40000000"}) {
        std::string h = std::string("00000001 00000002 75310000 00000001 00000001 ") + count +
                        "00000002 68410000 00000000 00000000";
        addRsvRequest req{};
        EXPECT_FALSE(decode(xdr_addRsvRequest, &req, hexBytes(h), 27)) << count;
        EXPECT_EQ(req.name, nullptr);
        EXPECT_EQ(req.askedHosts, nullptr);
    }
}

// Each element starts with a byte length that includes the length word itself: 4 + 4 + 4 = 12 for
// the two empty texts, and 4 + 40 = 44 for the add request.
const char kModHex[] =
    "0000000c 00000000 00000000"  // element: disableStr "", rsvId ""
    "0000002c"                    // element of the add request, 44 bytes
    "00001000 00000001 75000000 00000000 00000000 00000000"  // options, "u", 0, 0, no hosts
    "00000000 00000000 00000000 00000000";                   // resReq, window, description, name

TEST(ModRsvRequest, EncodesAbsentTextsEmptyInTheirOwnElement) {
    char name[] = "u", empty[] = "";
    modRsvRequest req{};
    req.options = 0x1000;
    req.name = name;
    // Given as an empty text, not null, because an add request with a null window cannot be
    // encoded; the other texts may stay null.
    req.timeWindow = empty;
    Bytes out;
    ASSERT_TRUE(encode(xdr_modRsvRequest, &req, &out));
    EXPECT_EQ(hex(out), hex(kModHex));
    // add: S("u") 8 + 16 + resReq, description, rsvName 8 each + S("") 8 = 56;
    // then 8 + 8 + 128, and 4 + 4 for the two absent texts.
    EXPECT_EQ(xdrsize_modRsvRequest(&req), 208u);

    char id[] = "r#1";
    req.rsvId = id;
    ASSERT_TRUE(encode(xdr_modRsvRequest, &req, &out));
    // The first element grows from 12 to 16 bytes: its length word, the empty disableStr, and
    // "r#1" with its length and one byte of padding.
    EXPECT_EQ(hex(Bytes(out.begin(), out.begin() + 16)), hex("00000010 00000000 00000003 72233100"));
    // The total is still 208: "r#1" takes 12, where the absent text took 8 and then 4 more.
    EXPECT_EQ(xdrsize_modRsvRequest(&req), 56u + 8 + 12 + 128 + 4);
    EXPECT_EQ(xdrsize_modRsvRequest(nullptr), 0u);

    // A null stream is refused before anything is read through it.
    EXPECT_FALSE(xdr_modRsvRequest(nullptr, &req, nullptr));
}

// Texts that were null at the sender arrive as empty strings, so a receiver cannot tell absent
// from empty.
TEST(ModRsvRequest, DecodesBothElementsAndFrees) {
    Bytes in = hexBytes(kModHex);
    modRsvRequest req{};
    size_t used = 0;
    ASSERT_TRUE(decode(xdr_modRsvRequest, &req, in, 27, &used));
    EXPECT_EQ(used, in.size());
    EXPECT_STREQ(req.disableStr, "");
    EXPECT_STREQ(req.rsvId, "");
    EXPECT_EQ(req.options, 0x1000);
    EXPECT_STREQ(req.name, "u");
    EXPECT_STREQ(req.description, "");
    ASSERT_TRUE(release(xdr_modRsvRequest, &req));
    EXPECT_EQ(req.rsvId, nullptr);
    EXPECT_EQ(req.disableStr, nullptr);
    EXPECT_EQ(req.name, nullptr);

    // An add element that claims fewer bytes than its fields take fails and
    // leaves nothing behind.
    Bytes shortElem = in;
    // Byte 15 is the low byte of the second element's length, turning 44 into 16. That leaves 12
    // bytes for fields, used up by the options and the name, so the next number lies outside. The
    // first element has already been decoded and its two texts must go as well.
    shortElem[15] = 0x10;
    modRsvRequest bad{};
    EXPECT_FALSE(decode(xdr_modRsvRequest, &bad, shortElem, 27));
    EXPECT_EQ(bad.rsvId, nullptr);
    EXPECT_EQ(bad.disableStr, nullptr);
    EXPECT_EQ(bad.name, nullptr);
    EXPECT_EQ(bad.resReq, nullptr);
}

// The request is a bare text without a record around it, so the codec works on the `char *` itself
// and the free direction sets that pointer to null.
TEST(RmRsvRequest, IsOneText) {
    char id[] = "u1#3";
    char *p = id;
    Bytes out;
    ASSERT_TRUE(encode(xdr_rmRsvRequest, &p, &out));
    EXPECT_EQ(hex(out), hex("00000004 75312333"));
    const char *cp = id;
    // The bound rounds (4 + 1) down to 4 and adds 8, giving 12 for a message of 8 bytes.
    EXPECT_EQ(xdrsize_rmRsvRequest(&cp), 12u);
    EXPECT_EQ(xdrsize_rmRsvRequest(nullptr), 0u);

    char *got = nullptr;
    ASSERT_TRUE(decode(xdr_rmRsvRequest, &got, out, 27));
    EXPECT_STREQ(got, "u1#3");
    ASSERT_TRUE(release(xdr_rmRsvRequest, &got));
    EXPECT_EQ(got, nullptr);
}

// ---- Reservation listing ----

const char kHostHexV19[] = "00000001 68000000 00000004 00000002 00000008 00000010";
// slots reserved 4, job placements 2, host integers 8 and 16; slots in use 3

TEST(HostRsvInfoEnt, WireOrderAndSlotsInUseGate) {
    char h[] = "h";
    // Memory order and wire order differ. The record holds CPUs 8, job limit 16, reserved 4, in
    // use 3, placements 2; the wire sends 4, 2, 8, 16 and last 3, so the gated value is at the
    // end.
    hostRsvInfoEnt ent{h, 8, 16, 4, 3, 2};
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostRsvInfoEnt, &ent, &out));
    EXPECT_EQ(hex(out), hex((std::string(kHostHexV19) + "00000003").c_str()));
    EXPECT_EQ(xdrsize_hostRsvInfoEnt(&ent), 28u);

    struct Case {
        int version;
        size_t used;
        int32_t usedProcs;
    } cases[] = {{19, 24, 0}, {20, 28, 3}, {27, 28, 3}};
    for (const Case &c : cases) {
        hostRsvInfoEnt got{};
        // The leftover 99 shows that a version 19 decode writes 0 into the field instead of
        // leaving it untouched.
        got.numUsedProcs = 99;
        size_t used = 0;
        ASSERT_TRUE(decode(xdr_hostRsvInfoEnt, &got, out, c.version, &used)) << c.version;
        EXPECT_EQ(used, c.used);
        EXPECT_STREQ(got.host, "h");
        EXPECT_EQ(got.numRsvProcs, 4);
        EXPECT_EQ(got.numJobSlots, 2);
        EXPECT_EQ(got.hostCpus, 8);
        EXPECT_EQ(got.hostMaxJobs, 16);
        EXPECT_EQ(got.numUsedProcs, c.usedProcs);
        ASSERT_TRUE(release(xdr_hostRsvInfoEnt, &got, c.version));
        EXPECT_EQ(got.host, nullptr);
    }
    // The host name is allocated before the missing last word is noticed, so a failed decode must
    // free it.
    hostRsvInfoEnt cut{};
    EXPECT_FALSE(decode(xdr_hostRsvInfoEnt, &cut, hexBytes(kHostHexV19), 20));
    EXPECT_EQ(cut.host, nullptr);
}

// One reservation, written from the entry's table: version 20 form.
const char kEntHex[] =
    "00000001"                         // options
    "00000003 72233100"                // rsvId "r#1"
    "00000001 75000000"                // name "u"
    "00000001"                         // one host
    "00000020 00000001 68000000 00000004 00000002 00000008 00000010 00000003"
    "00000003 312d3200"                // timeWindow "1-2"
    "00000001 000004d2 00000005 00000004"  // one job: 1234, index 5, status 4
    "00000001 00000002 64310000"       // disabled periods: "d1"
    "00000000"                         // description: absent, sent as ""
    "00000004"                         // state
    "00000000"                         // nextInstance: absent, sent as ""
    "00000001 63000000";               // creator "c"

// The entry points into the fixture's own arrays, so a copied fixture would still refer to the
// original. Use it in place and let it outlive every encode.
struct EntFixture {
    char rsvId[4] = "r#1", name[2] = "u", host[2] = "h", tw[4] = "1-2", d1[3] = "d1", creator[2] = "c";
    hostRsvInfoEnt hosts[1] = {{host, 8, 16, 4, 3, 2}};
    // One 64-bit id packs the array index into the upper half and the job number into the lower.
    // On the wire they are two words, job number first: 1234, then 5.
    int64_t jobIds[1] = {(int64_t{5} << 32) | 1234};
    int32_t jobStatus[1] = {4};
    // The list has no count field; the null entry ends it, and the encoder derives the count of 1
    // from that.
    char *disabled[2] = {d1, nullptr};
    rsvInfoEnt ent{RSV_OPT_USER, rsvId, name, 1, hosts, tw, 1, jobIds, jobStatus,
                   nullptr, disabled, 4, nullptr, creator};
};

TEST(RsvInfoEnt, EncodesTheFieldTable) {
    EntFixture f;
    Bytes out;
    ASSERT_TRUE(encode(xdr_rsvInfoEnt, &f.ent, &out));
    EXPECT_EQ(hex(out), hex(kEntHex));
    // 12 + 8 + 12 + (28 + 4) + 12 + 20 + 4 + (8 + 8) + 8 + 4 + 8 + 8, and 4
    // more for each of the absent description and next period.
    EXPECT_EQ(xdrsize_rsvInfoEnt(&f.ent), 152u);
    EXPECT_EQ(xdrsize_rsvInfoEnt(nullptr), 0u);

    rsvInfoReply reply{1, &f.ent};
    ASSERT_TRUE(encode(xdr_rsvInfoReply, &reply, &out));
    // 0x74 is 116: the 112 bytes of the entry plus its own length word.
    EXPECT_EQ(hex(out), hex((std::string("00000001 00000074") + kEntHex).c_str()));
    // The entry's 152 plus 4 for the count and 4 for the length word.
    EXPECT_EQ(xdrsize_rsvInfoReply(&reply), 160u);

    f.ent.disabledDurations = nullptr;
    ASSERT_TRUE(encode(xdr_rsvInfoEnt, &f.ent, &out));
    // Offset 80 lies just behind the job. A null list is sent as a count of 0, and the second zero
    // word is the empty description that follows it.
    EXPECT_EQ(hex(Bytes(out.begin() + 80, out.begin() + 88)), hex("00000000 00000000"));
}

TEST(RsvInfoEnt, DecodesEveryFieldAtVersionTwenty) {
    rsvInfoEnt e;
    // Every pointer is garbage at this point, so a decoder that freed or kept an old value would
    // crash or fail below.
    memset(&e, 0xff, sizeof e);  // decoding clears the record first
    size_t used = 0;
    ASSERT_TRUE(decode(xdr_rsvInfoEnt, &e, hexBytes(kEntHex), 20, &used));
    EXPECT_EQ(used, hexBytes(kEntHex).size());
    EXPECT_EQ(e.options, 1);
    EXPECT_STREQ(e.rsvId, "r#1");
    EXPECT_STREQ(e.name, "u");
    ASSERT_EQ(e.numRsvHosts, 1);
    EXPECT_STREQ(e.rsvHosts[0].host, "h");
    EXPECT_EQ(e.rsvHosts[0].numUsedProcs, 3);
    EXPECT_STREQ(e.timeWindow, "1-2");
    ASSERT_EQ(e.numRsvJobs, 1);
    EXPECT_EQ(e.jobIds[0], (int64_t{5} << 32) | 1234);
    EXPECT_EQ(e.jobStatus[0], 4);
    ASSERT_NE(e.disabledDurations, nullptr);
    EXPECT_STREQ(e.disabledDurations[0], "d1");
    // Only the count and the text are on the wire; the decoder allocates one slot more for the
    // closing null that readers of the list depend on.
    EXPECT_EQ(e.disabledDurations[1], nullptr);
    EXPECT_STREQ(e.description, "");
    EXPECT_EQ(e.state, 4);
    EXPECT_STREQ(e.nextInstance, "");
    EXPECT_STREQ(e.creator, "c");
    ASSERT_TRUE(release(xdr_rsvInfoEnt, &e, 20));
    EXPECT_EQ(e.rsvId, nullptr);
    EXPECT_EQ(e.rsvHosts, nullptr);
    EXPECT_EQ(e.numRsvHosts, 0);
    EXPECT_EQ(e.jobIds, nullptr);
    EXPECT_EQ(e.disabledDurations, nullptr);
    EXPECT_EQ(e.creator, nullptr);
}

// The same full message is read under older headers, and the position shows where each one stops.
// The single host's element still counts its full 32 bytes, although a version 19 host reads only
// 24 of its 28, so the element length moves the reader past the rest.
TEST(RsvInfoEnt, OlderVersionsEndAfterTheJobsOrTheWindow) {
    Bytes all = hexBytes(kEntHex);
    // Up to the time window: 4 + 8 + 8 + 4 + 32 + 8 bytes; the jobs take 16.
    struct Case {
        int version;
        size_t used;
        int32_t jobs;
    } cases[] = {{14, 64, 0}, {15, 80, 1}, {19, 80, 1}};
    for (const Case &c : cases) {
        rsvInfoEnt e{};
        size_t used = 0;
        ASSERT_TRUE(decode(xdr_rsvInfoEnt, &e, all, c.version, &used)) << c.version;
        EXPECT_EQ(used, c.used) << c.version;
        EXPECT_EQ(e.numRsvJobs, c.jobs);
        EXPECT_EQ(e.rsvHosts[0].numUsedProcs, 0);  // the host gate is 20 as well
        EXPECT_EQ(e.disabledDurations, nullptr);
        EXPECT_EQ(e.description, nullptr);
        EXPECT_EQ(e.state, 0);
        EXPECT_EQ(e.nextInstance, nullptr);
        EXPECT_EQ(e.creator, nullptr);
        ASSERT_TRUE(release(xdr_rsvInfoEnt, &e, c.version));
        EXPECT_EQ(e.jobIds, nullptr);
    }
}

// Puts a big-endian word into the bytes at `at`.
void putWord(Bytes *b, size_t at, uint32_t v) {
    // Stores the highest byte first, as XDR does: 0x100 becomes 00 00 01 00. The vector must
    // already reach `at + 4`.
    for (int i = 0; i < 4; i++) (*b)[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST(RsvInfoEnt, HostileCountsFailWithNothingLeft) {
    // Offsets in kEntHex of the host count, the job count and the disabled
    // period count.
    struct Case {
        size_t at;
        uint32_t value;
    } cases[] = {
        {20, 0xffffffff}, {20, 0x7fffffff}, {20, 2},
        {64, 0xffffffff}, {64, 0x7fffffff}, {64, 0x15555556},
        {80, 0xffffffff}, {80, 0x7fffffff}, {80, 0x3fffffff}, {80, 3},
    };
    for (const Case &c : cases) {
        Bytes in = hexBytes(kEntHex);
        putWord(&in, c.at, c.value);
        rsvInfoEnt e{};
        EXPECT_FALSE(decode(xdr_rsvInfoEnt, &e, in, 27)) << c.at << " " << c.value;
        EXPECT_EQ(e.rsvId, nullptr);
        EXPECT_EQ(e.rsvHosts, nullptr);
        EXPECT_EQ(e.jobIds, nullptr);
        EXPECT_EQ(e.jobStatus, nullptr);
        EXPECT_EQ(e.disabledDurations, nullptr);
    }
    // Cut anywhere: nothing stays allocated.
    Bytes all = hexBytes(kEntHex);
    // Cuts at every word boundary, from no bytes at all to one word short, so each field in turn
    // is the first one missing.
    for (size_t n = 0; n < all.size(); n += 4) {
        rsvInfoEnt e{};
        EXPECT_FALSE(decode(xdr_rsvInfoEnt, &e, Bytes(all.begin(), all.begin() + n), 27)) << n;
        EXPECT_EQ(e.name, nullptr);
        EXPECT_EQ(e.rsvHosts, nullptr);
    }
}

// Three reservations, each with two hosts, as the master sends them.
Bytes threeEntryReply(std::vector<size_t> *starts) {
    char ids[3][4] = {"r#1", "r#2", "r#3"};
    char user[] = "user1", tw[] = "100-200", hA[] = "hostA", hB[] = "hostB";
    hostRsvInfoEnt hosts[2] = {{hA, 1, 2, 3, 4, 5}, {hB, 6, 7, 8, 9, 10}};
    rsvInfoEnt ents[3];
    // The entries share one host array and the same texts, which works because encoding only reads
    // them. The absent texts and the empty lists take one zero word each at the end of an entry.
    for (int i = 0; i < 3; i++) ents[i] = rsvInfoEnt{RSV_OPT_USER, ids[i], user, 2, hosts, tw, 0, nullptr,
                                                     nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    rsvInfoReply reply{3, ents};
    Bytes out;
    // EXPECT is used because ASSERT returns without a value and is not allowed in a function that
    // returns one.
    EXPECT_TRUE(encode(xdr_rsvInfoReply, &reply, &out));
    // Each entry: its length word, then options, rsvId, name, the host count.
    size_t at = 4;
    for (int i = 0; i < 3; i++) {
        starts->push_back(at);
        uint32_t len = uint32_t(out[at]) << 24 | uint32_t(out[at + 1]) << 16 | uint32_t(out[at + 2]) << 8 | out[at + 3];
        // The length covers its own word, so adding it lands on the next entry. Each entry has 140
        // bytes here, which gives starts at 4, 144 and 284 and an end at 424.
        at += len;
    }
    // Confirms that the walk over the lengths used up the message exactly; otherwise the recorded
    // starts could not be relied on.
    EXPECT_EQ(at, out.size());
    return out;
}

TEST(RsvInfoReply, DecodesAndFrees) {
    std::vector<size_t> starts;
    Bytes in = threeEntryReply(&starts);
    rsvInfoReply reply{};
    ASSERT_TRUE(decode(xdr_rsvInfoReply, &reply, in, 27));
    ASSERT_EQ(reply.numRsvs, 3);
    EXPECT_STREQ(reply.rsvInfo[2].rsvId, "r#3");
    ASSERT_EQ(reply.rsvInfo[2].numRsvHosts, 2);
    EXPECT_STREQ(reply.rsvInfo[2].rsvHosts[1].host, "hostB");
    // The creator was null when encoded and arrives as an empty text.
    EXPECT_STREQ(reply.rsvInfo[0].creator, "");
    ASSERT_TRUE(release(xdr_rsvInfoReply, &reply));
    EXPECT_EQ(reply.numRsvs, 0);
    EXPECT_EQ(reply.rsvInfo, nullptr);

    // A count of 0 succeeds and leaves the array null, so readers must go by the count.
    ASSERT_TRUE(decode(xdr_rsvInfoReply, &reply, hexBytes("00000000"), 27));
    EXPECT_EQ(reply.numRsvs, 0);
    EXPECT_EQ(reply.rsvInfo, nullptr);
}

// Two complete entries with their hosts exist when the third one fails, so the decoder has to undo
// nested allocations, not just the array.
TEST(RsvInfoReply, AFailedThirdEntryLeavesNothingAllocated) {
    std::vector<size_t> starts;
    Bytes full = threeEntryReply(&starts);
    size_t third = starts[2];
    // The entry's host count sits behind its length word, options, rsvId
    // "r#3" and name "user1"; its first host's name behind the count and
    // that host's length word.
    Bytes truncated(full.begin(), full.begin() + third + 40);
    Bytes badCount = full;
    // The offset adds the length word 4, options 4, "r#3" 8 and "user1" 12, which reaches the host
    // count at 28 bytes into the entry.
    putWord(&badCount, third + 4 + 4 + 8 + 12, 0xffffffff);
    Bytes badHost = full;
    putWord(&badHost, third + 4 + 4 + 8 + 12 + 4 + 4, 0x7ffffff0);
    Bytes badCreator = full;  // the last field of the last entry
    // The creator is absent and ends the message as a zero word. Claiming 256 characters there
    // makes the decode fail at its very last field, when everything else is already allocated.
    putWord(&badCreator, full.size() - 4, 0x100);
    for (const Bytes *in : {&truncated, &badCount, &badHost, &badCreator}) {
        rsvInfoReply reply{};
        EXPECT_FALSE(decode(xdr_rsvInfoReply, &reply, *in, 27));
        EXPECT_EQ(reply.numRsvs, 0);
        EXPECT_EQ(reply.rsvInfo, nullptr);
        // The free direction over the failed reply is harmless.
        EXPECT_TRUE(release(xdr_rsvInfoReply, &reply));
    }
    // The entries behind the count stay valid, so only the count can cause the refusal. 0x0aaaaaab
    // is positive, about 179 million entries against a message of 424 bytes.
    for (uint32_t count : {0xffffffffu, 0x7fffffffu, 0x0aaaaaabu}) {
        Bytes in = full;
        putWord(&in, 0, count);
        rsvInfoReply reply{};
        EXPECT_FALSE(decode(xdr_rsvInfoReply, &reply, in, 27)) << count;
        EXPECT_EQ(reply.rsvInfo, nullptr);
    }
}

// ---- Host allocations ----

TEST(ResAlloc, SecondInUseCountFromVersionTwenty) {
    char h[] = "h";
    ResAlloc a{h, 4, 1, 2};
    Bytes out;
    ASSERT_TRUE(encode(xdr_ResAlloc, &a, &out));
    EXPECT_EQ(hex(out), hex("00000001 68000000 00000004 00000001 00000002"));
    EXPECT_EQ(xdrsize_ResAlloc(&a), 20u);
    EXPECT_EQ(xdrsize_ResAlloc(nullptr), 0u);

    ResAlloc got{};
    // The old 9 must become 0 at version 19, where the message ends for the reader after 16 bytes.
    got.usedSlots2 = 9;
    size_t used = 0;
    ASSERT_TRUE(decode(xdr_ResAlloc, &got, out, 19, &used));
    EXPECT_EQ(used, 16u);
    EXPECT_EQ(got.usedSlots2, 0);
    // Needed before the record is decoded into again, or the first host name would leak.
    ASSERT_TRUE(release(xdr_ResAlloc, &got));
    ASSERT_TRUE(decode(xdr_ResAlloc, &got, out, 20, &used));
    EXPECT_EQ(used, 20u);
    EXPECT_EQ(got.usedSlots2, 2);
    ASSERT_TRUE(release(xdr_ResAlloc, &got));
    EXPECT_EQ(got.hostName, nullptr);

    // Without its last word the message suits version 19 but not 20; the name read before the
    // failure must not remain.
    EXPECT_FALSE(decode(xdr_ResAlloc, &got, Bytes(out.begin(), out.begin() + 16), 20));
    EXPECT_EQ(got.hostName, nullptr);
}

// ---- Reservation policies ----

const char kPolicyReplyHex[] =
    "00000001 00000003"   // one policy; the error-208 position
    "00000020"            // element of 32 bytes
    "00000001 70000000 00000001 75000000 00000001 68000000 00000000";  // "p" "u" "h" ""

TEST(RsvPolicyReply, EncodesDecodesAndFrees) {
    char p[] = "p", u[] = "u", h[] = "h", tw[] = "";
    rsvPolicyInfoEnt pol{p, u, h, tw};
    // The record holds the error position before the count, while the wire sends the count first:
    // 1, then 3.
    rsvPolicyReply reply{3, 1, &pol};
    Bytes out;
    ASSERT_TRUE(encode(xdr_rsvPolicyReply, &reply, &out));
    EXPECT_EQ(hex(out), hex(kPolicyReplyHex));
    EXPECT_EQ(xdrsize_rsvPolicyInfoEnt(&pol), 32u);
    // The policy's bound of 32, its length word and the two leading words: 32 + 4 + 8. The message
    // itself has 40 bytes, since an empty text counts 8 in the bound and takes 4.
    EXPECT_EQ(xdrsize_rsvPolicyReply(&reply), 44u);
    EXPECT_EQ(xdrsize_rsvPolicyReply(nullptr), 0u);

    rsvPolicyReply got{};
    ASSERT_TRUE(decode(xdr_rsvPolicyReply, &got, out, 27));
    EXPECT_EQ(got.badPolicy, 3);
    ASSERT_EQ(got.numPolicies, 1);
    EXPECT_STREQ(got.policies[0].name, "p");
    EXPECT_STREQ(got.policies[0].users, "u");
    EXPECT_STREQ(got.policies[0].hosts, "h");
    EXPECT_STREQ(got.policies[0].timeWindow, "");
    ASSERT_TRUE(release(xdr_rsvPolicyReply, &got));
    EXPECT_EQ(got.policies, nullptr);
    EXPECT_EQ(got.numPolicies, 0);

    // Unlike many texts of a reservation entry, a policy's user list may not be null when it is
    // sent.
    rsvPolicyInfoEnt noUsers{p, nullptr, h, tw};
    EXPECT_FALSE(encode(xdr_rsvPolicyInfoEnt, &noUsers, &out));
}

TEST(RsvPolicyReply, AFailedPolicyReleasesTheOthers) {
    Bytes one = hexBytes(kPolicyReplyHex);
    Bytes two = one;
    putWord(&two, 0, 2);
    // Appends the first policy's element again without its last word. Its length still claims 32
    // bytes while only 28 follow, so the failure comes after the first policy and three texts of
    // the second.
    two.insert(two.end(), one.begin() + 8, one.end() - 4);  // second policy cut in its last text
    rsvPolicyReply reply{};
    EXPECT_FALSE(decode(xdr_rsvPolicyReply, &reply, two, 27));
    EXPECT_EQ(reply.policies, nullptr);
    EXPECT_EQ(reply.numPolicies, 0);

    // The last count is small and plausible, but just one policy follows, so the decoder must also
    // fail cleanly when the input simply ends.
    for (uint32_t count : {0xffffffffu, 0x7fffffffu, 2u}) {
        Bytes in = one;
        putWord(&in, 0, count);
        EXPECT_FALSE(decode(xdr_rsvPolicyReply, &reply, in, 27)) << count;
        EXPECT_EQ(reply.policies, nullptr);
    }

    rsvPolicyInfoEnt pol{};
    // Stops after two of the four texts. The entry codec cleans up after itself even when called
    // without the reply around it.
    EXPECT_FALSE(decode(xdr_rsvPolicyInfoEnt, &pol, hexBytes("00000001 70000000 00000001 75000000"), 27));
    EXPECT_EQ(pol.name, nullptr);
    EXPECT_EQ(pol.users, nullptr);
    rsvPolicy_clearRsvPolicyInfo(nullptr);
}

// ---- Calendar days ----

TEST(TmDay, FourIntsInOrder) {
    // Month 6 and year 2025 go out as they are, 0x7e9 being 2025.
    tmDay d{15, 0, 6, 2025};
    Bytes out;
    ASSERT_TRUE(encode(xdr_tmDay, &d, &out));
    EXPECT_EQ(hex(out), hex("0000000f 00000000 00000006 000007e9"));
    tmDay got{};
    // Decoding under version 3 gives the same result, as no field depends on the version.
    ASSERT_TRUE(decode(xdr_tmDay, &got, out, 3));
    EXPECT_EQ(got.year, 2025);
    EXPECT_EQ(got.month, 6);
    EXPECT_TRUE(release(xdr_tmDay, &got));
    // The record owns no memory, so the free direction succeeds and leaves the values in place.
    EXPECT_EQ(got.mday, 15);
    EXPECT_FALSE(xdr_tmDay(nullptr, &got));
}

TEST(RsvCodecs, RefuseAMissingHeader) {
    std::vector<char> buf(64);
    XDR x;
    // The stream is valid and has 64 readable bytes, so the missing header is the only possible
    // reason for a refusal.
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    rsvInfoReply reply{};
    rsvInfoEnt ent{};
    addRsvRequest add{};
    ResAlloc a{};
    EXPECT_FALSE(xdr_rsvInfoReply(&x, &reply, nullptr));
    EXPECT_FALSE(xdr_rsvInfoEnt(&x, &ent, nullptr));
    EXPECT_FALSE(xdr_addRsvRequest(&x, &add, nullptr));
    EXPECT_FALSE(xdr_ResAlloc(&x, &a, nullptr));
    // Position 0 shows that the codecs check the header before they consume any input.
    EXPECT_EQ(xdr_getpos(&x), 0u);
    xdr_destroy(&x);
}

// The entry's bound, worked out by hand: 48, the seven texts, each
// allocation's bound + 4, 12 per disabled duration, the command's bound and
// 32 per job.
TEST(RsvEnt, SizeBound) {
    EXPECT_EQ(xdrsize_RsvEnt(nullptr), 0u);

    char version[] = "9.11", id[] = "alice#3", name[] = "alice", window[] = "1000-2000", next[] = "";
    char hA[] = "hA", h22[] = "host22", run[] = "run";
    ResAlloc allocs[2] = {{hA, 1, 0, 0}, {h22, 4, 1, 1}};
    int32_t shift = 10;
    rsvExecEvent ev{RSV_EXEC_PRE, 1, &shift};
    rsvExecCmd cmd{run, 1, &ev};
    // Only the count is set, not the names: the bound charges a flat 12 per duration and must not
    // look at the list itself.
    namedList disabled{};
    disabled.numEnts = 3;
    RsvEnt ent{};
    ent.version = version;
    ent.rsvId = id;
    ent.name = name;
    ent.timeWindow = window;
    // The creator is a fixed array inside the entry, so it is copied in and, unlike the other
    // texts, can never be null.
    strcpy(ent.creator, "bob");
    ent.nextInstance = next;  // description stays null
    ent.numAlloc = 2;
    ent.alloc = allocs;
    ent.disabledDurations = &disabled;
    ent.execCmd = &cmd;
    // No job arrays are set either; the bound works from the count alone, at 32 per job.
    ent.numRsvJobs = 2;
    // texts 12 + 16 + 12 + 16 + 12 (creator) + 8 (null) + 8 = 84;
    // allocations (8 + 12 + 4) + (12 + 12 + 4) = 52; durations 36;
    // command 12 + 4 + 8 + 4 = 28; jobs 64.
    EXPECT_EQ(xdrsize_RsvEnt(&ent), 48u + 84 + 52 + 36 + 28 + 64);

    // An empty entry: 48, six absent texts and an empty creator at 8 each.
    // Negative counts add nothing; a creator filling its buffer counts 40
    // characters.
    RsvEnt bare{};
    bare.numAlloc = -1;
    bare.numRsvJobs = -5;
    EXPECT_EQ(xdrsize_RsvEnt(&bare), 48u + 7 * 8);
    // Leaves the array without a terminator, so its length must be limited by the buffer. 40
    // characters count (41 & ~3) + 8 = 48, which brings the total to 144.
    memset(bare.creator, 'c', sizeof bare.creator);
    EXPECT_EQ(xdrsize_RsvEnt(&bare), 48u + 6 * 8 + 48);
}

}  // namespace
