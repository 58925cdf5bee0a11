// User, group, host-partition and compute-unit replies: byte layouts against
// vectors written by hand from the field tables, the user reply's reordering,
// version gates on both sides, the library's storage, and decoders that
// refuse what the message cannot carry.
#include "batch/objmsg/msg_usergroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::hexBytes;
using vqtest::hexText;
using vqtest::Wire;

// Runs a message codec over one record as a peer of `version` would write it. The codec and the
// record share T, so a mismatched pair does not compile. `out` is replaced whether or not the
// codec succeeds, so one buffer can serve several cases in a row.
template <typename T>
bool encode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version, Bytes *out) {
    VQDHeader h = header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h); });
    *out = e.bytes;
    return e.ok;
}

// Decodes and requires the whole input to be read when it succeeds.
template <typename T>
bool decode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    // `pos` receives how far the codec read. It is compared with the input size only on success,
    // since a refused message may stop at any word. The check is non-fatal, so a codec that leaves
    // bytes unread still returns true here but fails the test.
    u_int pos = 0;
    bool ok = vqtest::decode(in, [&](XDR *x) { return codec(x, rec, &h); }, &pos);
    if (ok) {
        EXPECT_EQ(pos, in.size());
    }
    return ok;
}

// Runs the codec in its freeing mode. What it frees differs by message: group replies give up
// their whole array, while user and partition replies keep theirs in library storage, which only
// msgUserGroupCleanup_ drops.
template <typename T>
void release(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version = 27) {
    VQDHeader h = header(version);
    vqtest::release([&](XDR *x) { return codec(x, rec, &h); });
}

// Fixture for the replies whose arrays the library holds between decodes. Cleaning up after each
// test keeps one test's storage from being reused by the next, which would upset the checks on
// array addresses and leftover contents.
class UserGroup : public ::testing::Test {
protected:
    void TearDown() override { msgUserGroupCleanup_(); }
};

// ---- users ----

std::string hexOfText(const std::string &t) {
    // Gives only the characters and their zero padding to a multiple of 4; the caller writes the
    // length word. A 70-character name becomes 72 bytes.
    std::vector<uint8_t> bytes(t.begin(), t.end());
    while (bytes.size() % 4) bytes.push_back(0);
    return hexText(bytes);
}

class UserReply : public UserGroup {};

// The array starts with the long name first, so the expected bytes appear only if the encoder
// sorts the users into two lists. Every number in the two records differs, so a swapped field
// shows up in the hex.
TEST_F(UserReply, ShortNamesGoFirstAndTheLongListFromVersion22) {
    const std::string longName(70, 'x');
    std::vector<char> name0(longName.begin(), longName.end());
    name0.push_back('\0');
    char name1[] = "abc";
    userInfoEnt users[2] = {
        {name0.data(), 1.0f, 10, 1, {2, 3, 4, 5, 6}, 7, 8},
        {name1, 2.5f, 20, 11, {12, 13, 14, 15, 16}, 17, 18},
    };
    // The element length counts its own word: 4 + 8 for "abc" with its length + 40 for ten numeric
    // words = 52 = 0x34.
    const std::string shortElem =
        "00000034 00000003 61626300 40200000 00000014 0000000b"
        " 0000000c 0000000d 0000000e 0000000f 00000010 00000011 00000012";
    // 4 for the element length + 4 for the name length + 72 of padded text + 40 of numbers = 120 =
    // 0x78. The name length word stays 70 = 0x46, without the padding.
    const std::string longElem = "00000078 00000046 " + hexOfText(longName) +
                                 " 3f800000 0000000a 00000001 00000002 00000003 00000004 00000005 00000006"
                                 " 00000007 00000008";
    struct Case {
        unsigned version;
        std::string hex;
    };
    // The first word counts the short names only, so it is 1 although the reply holds 2 users; the
    // 5 follows it. At version 21 there is no second list, and the user with the long name is left
    // out without the encode failing.
    const Case cases[] = {
        {27, "00000001 00000005 " + shortElem + " 00000001 " + longElem},
        {22, "00000001 00000005 " + shortElem + " 00000001 " + longElem},
        {21, "00000001 00000005 " + shortElem},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Encoding reorders the array it is given, so each version gets a fresh copy in the
        // original order. Sharing one array would hand the later cases an already sorted one.
        userInfoEnt copy[2] = {users[0], users[1]};
        userInfoReply reply{5, 2, copy};
        Bytes out;
        ASSERT_TRUE(encode(xdr_userInfoReply, &reply, c.version, &out));
        EXPECT_EQ(hexText(out), hexText(hexBytes(c.hex)));
        // The caller's array is reordered in place, short names first.
        EXPECT_STREQ(copy[0].user, "abc");
        // Compares addresses, not text: the entry was moved with its name pointer, and the name
        // itself was not copied.
        EXPECT_EQ(copy[1].user, name0.data());
        EXPECT_EQ(copy[1].maxJobs, 10);
    }
}

// One user as a peer of `version` sends it.
Wire userWire(const std::string &name, int version, int base = 0) {
    // Numbers run up from `base` in wire order, so a decoded value tells which word it came from:
    // base + 1 is maxJobs, base + 3 to base + 7 the five counters, base + 9 maxPendJobs. The gates
    // at versions 2, 4 and 14 must match those the decoder applies, or the whole-input check in
    // decode() fails.
    Wire w;
    w.s(name).f(0.5f).w(base + 1).w(base + 2);
    if (version >= 2)
        for (int k = 0; k < 5; k++) w.w(base + 3 + k);
    if (version >= 4) w.w(base + 8);
    if (version >= 14) w.w(base + 9);
    return w;
}

// Lays out a user reply: the short count, one more word, the short users, then from version 22 the
// long count and long users. Below 22 `longUsers` is ignored, so callers can pass the same lists
// for every version. Nothing here checks name lengths; the caller decides which list a user goes
// in.
Wire userReplyWire(const std::vector<Wire> &shortUsers, const std::vector<Wire> &longUsers, int version) {
    Wire w;
    w.w(static_cast<uint32_t>(shortUsers.size())).w(-1);
    for (const Wire &u : shortUsers) w.elem(u);
    if (version >= 22) {
        w.w(static_cast<uint32_t>(longUsers.size()));
        for (const Wire &u : longUsers) w.elem(u);
    }
    return w;
}

TEST_F(UserReply, VersionGatesOnDecode) {
    // What the decoder puts in an integer field that the peer's version does not send. It is one
    // above the lowest 32-bit int, so an absent field can be told from a real zero.
    const int notGiven = -2147483647;
    // The versions come in pairs on either side of each gate: 1 and 2 for the five counters, 3 and
    // 4 for reservedCounter, 13 and 14 for maxPendJobs, 21 and 22 for the long list.
    for (int version : {1, 2, 3, 4, 13, 14, 21, 22}) {
        SCOPED_TRACE(version);
        userInfoReply reply{};
        Bytes in = userReplyWire({userWire("u1", version)}, {userWire(std::string(60, 'l'), version, 100)}, version).b;
        ASSERT_TRUE(decode(xdr_userInfoReply, &reply, in, version));
        ASSERT_EQ(reply.numUsers, version >= 22 ? 2 : 1);
        const userInfoEnt &u = reply.users[0];
        EXPECT_STREQ(u.user, "u1");
        EXPECT_FLOAT_EQ(u.procJobLimit, 0.5f);
        EXPECT_EQ(u.maxJobs, 1);
        EXPECT_EQ(u.jobCounter, 2);
        EXPECT_EQ(u.jobCounters[4], version >= 2 ? 7 : notGiven);
        EXPECT_EQ(u.reservedCounter, version >= 4 ? 8 : notGiven);
        EXPECT_EQ(u.maxPendJobs, version >= 14 ? 9 : notGiven);
        if (version >= 22) {
            EXPECT_EQ(std::string(reply.users[1].user), std::string(60, 'l'));
            // The long user was built with base 100, so its last word is 109. Seeing it at index 1
            // shows that the second list is appended after the first.
            EXPECT_EQ(reply.users[1].maxPendJobs, 109);
        }
        // reply.users points into the library's storage, so this comes after the last look at it.
        // Starting each version without old storage means a value left from the previous pass
        // cannot pass for one this version had to set.
        msgUserGroupCleanup_();
    }
}

// The long count comes on the wire after the short users, so room for all 5 users is needed once
// the first 2 have been read. The names "a" and "b" must still be right after any move that takes.
// Names this short in the long list also show that the decoder does not tie a list to a name
// length.
TEST_F(UserReply, StorageGrowsKeepingNamesAndIsReused) {
    userInfoReply reply{};
    ASSERT_TRUE(decode(xdr_userInfoReply, &reply,
                       userReplyWire({userWire("a", 27), userWire("b", 27)},
                                     {userWire("c", 27), userWire("d", 27), userWire("e", 27)}, 27)
                           .b,
                       27));
    ASSERT_EQ(reply.numUsers, 5);
    const char *expect[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(reply.users[i].user, expect[i]);
    // Names lie side by side in slots of 512 bytes, so the fifth starts 4 * 512 = 2048 bytes after
    // the first.
    EXPECT_EQ(reply.users[4].user - reply.users[0].user, 4 * 512);
    userInfoEnt *storage = reply.users;

    ASSERT_TRUE(decode(xdr_userInfoReply, &reply, userReplyWire({userWire("z", 27)}, {}, 27).b, 27));
    EXPECT_EQ(reply.numUsers, 1);
    // A smaller reply is decoded into the same array, so pointers taken from an earlier reply now
    // see the new contents. A caller that needs both must copy the first.
    EXPECT_EQ(reply.users, storage);
    EXPECT_STREQ(reply.users[0].user, "z");

    // 511 characters and the terminating null fill a 512-byte slot exactly; the refusal test below
    // covers 512 characters.
    std::string longest(511, 'n');
    ASSERT_TRUE(decode(xdr_userInfoReply, &reply, userReplyWire({}, {userWire(longest, 27)}, 27).b, 27));
    EXPECT_EQ(reply.numUsers, 1);
    EXPECT_EQ(std::string(reply.users[0].user), longest);

    // Freeing leaves the library's storage alone.
    release(xdr_userInfoReply, &reply);
    EXPECT_EQ(std::string(reply.users[0].user), longest);
}

TEST_F(UserReply, RefusesHostileCountsAndLongNames) {
    // A valid reply with one user in each list. Cut by one word it is the truncated case, and
    // whole it checks that decoding still works after each refusal.
    Bytes good = userReplyWire({userWire("a", 27)}, {userWire("b", 27)}, 27).b;
    Wire negativeLong;
    // The short list here is valid, so the bad long count is met only after a user has been
    // decoded. The reply must still end with a count of 0 and not 1.
    negativeLong.w(1).w(0).elem(userWire("a", 27)).w(-1);
    Wire hugeLong;
    hugeLong.w(1).w(0).elem(userWire("a", 27)).w(0x7fffffff).elem(userWire("b", 27));
    const struct {
        const char *what;
        Bytes in;
    } cases[] = {
        {"negative short count", hexBytes("ffffffff 00000000 00000000")},
        {"short count beyond the message", Wire().w(0x7fffffff).w(0).elem(userWire("a", 27)).b},
        {"negative long count", negativeLong.b},
        {"long count beyond the message", hugeLong.b},
        {"truncated", Bytes(good.begin(), good.end() - 4)},
        {"name of 512 characters", userReplyWire({userWire(std::string(512, 'n'), 27)}, {}, 27).b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        userInfoReply reply{};
        EXPECT_FALSE(decode(xdr_userInfoReply, &reply, c.in, 27));
        EXPECT_EQ(reply.numUsers, 0);
        // The same reply is decoded again after the failure, so a refused message must leave the
        // library's storage in a state the next decode can use.
        ASSERT_TRUE(decode(xdr_userInfoReply, &reply, good, 27));
        EXPECT_STREQ(reply.users[1].user, "b");
    }
}

// ---- host partitions ----

class PartitionReply : public UserGroup {};

// The wire order is not the struct order: `started` goes before `priority`, though the struct has
// them the other way round. Element lengths include their own word and anything nested: the
// account is 4 + 8 + 28 = 40 = 0x28, and the partition 4 + 8 + 12 + 4 + 40 = 68 = 0x44.
TEST_F(PartitionReply, EncodesTheFieldTable) {
    char user[] = "u1";
    hostPartShareAcct acct{user, 10, 0.5f, 2, 1.5f, 3, 60, 0.25f};
    char hosts[] = "hA hB";
    hostPartInfoEnt part{};
    // The partition name is an array inside the record, which is why it is copied in and has a
    // length limit; the host list is a pointer.
    strcpy(part.hostPart, "hp1");
    part.hostList = hosts;
    part.numUsers = 1;
    part.users = &acct;
    hostPartInfoReply reply{0, 1, &part};
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostPartInfoReply, &reply, 27, &out));
    const char *hex =
        "00000001 00000000"                             // numHostParts, badPart
        "00000044 00000003 68703100"                    // element, "hp1"
        "00000005 68412068 42000000 00000001"           // "hA hB", one account
        "00000028 00000002 75310000 0000000a 00000002"  // element, "u1", SHARES, STARTED
        "3f000000 3fc00000 00000003 0000003c 3e800000"; // PRIORITY, CPU_TIME, RESERVED, RUN_TIME, ADJUST
    EXPECT_EQ(hexText(out), hexText(hexBytes(hex)));

    hostPartInfoReply back{};
    ASSERT_TRUE(decode(xdr_hostPartInfoReply, &back, out, 27));
    ASSERT_EQ(back.numHostParts, 1);
    EXPECT_STREQ(back.hostParts[0].hostPart, "hp1");
    EXPECT_STREQ(back.hostParts[0].hostList, "hA hB");
    ASSERT_EQ(back.hostParts[0].numUsers, 1);
    const hostPartShareAcct &a = back.hostParts[0].users[0];
    EXPECT_STREQ(a.user, "u1");
    EXPECT_EQ(a.shares, 10);
    EXPECT_EQ(a.started, 2);
    EXPECT_FLOAT_EQ(a.priority, 0.5f);
    EXPECT_FLOAT_EQ(a.cpuTime, 1.5f);
    EXPECT_EQ(a.reserved, 3);
    EXPECT_EQ(a.runTime, 60);
    EXPECT_FLOAT_EQ(a.adjustment, 0.25f);
    // Releasing frees what hangs from each partition and nulls those pointers, but the partition
    // array stays with the library. That is why back.hostParts[0] can still be read below.
    release(xdr_hostPartInfoReply, &back);
    EXPECT_EQ(back.hostParts[0].hostList, nullptr);
    EXPECT_EQ(back.hostParts[0].users, nullptr);
}

// An empty reply still carries its second word, here 4. Decoding it sets the two numbers and
// leaves the array from the previous reply as it was, strings included, so only numHostParts tells
// a caller how many entries are valid.
TEST_F(PartitionReply, NoPartitionsIsTwoWordsAndKeepsTheLastArray) {
    hostPartInfoReply empty{4, 0, nullptr};
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostPartInfoReply, &empty, 27, &out));
    EXPECT_EQ(hexText(out), hexText(hexBytes("00000000 00000004")));

    Wire one;
    one.w(1).w(0).elem(Wire().s("hp").s("h").w(0));
    hostPartInfoReply reply{};
    ASSERT_TRUE(decode(xdr_hostPartInfoReply, &reply, one.b, 27));
    hostPartInfoEnt *kept = reply.hostParts;
    ASSERT_TRUE(decode(xdr_hostPartInfoReply, &reply, out, 27));
    EXPECT_EQ(reply.numHostParts, 0);
    EXPECT_EQ(reply.badPart, 4);
    EXPECT_EQ(reply.hostParts, kept);
    EXPECT_STREQ(kept[0].hostList, "h");
}

// The values 1 to 7 follow the wire order, so each decoded field shows which word it was read
// from. The two words from version 4 and the one from version 22 must match the decoder's own
// gates.
Wire accountWire(int version) {
    Wire w;
    w.s("u").w(1).w(2).f(3.0f).f(4.0f);
    if (version >= 4) w.w(5).w(6);
    if (version >= 22) w.f(7.0f);
    return w;
}

TEST_F(PartitionReply, AccountGatesOnDecode) {
    for (int version : {3, 4, 21, 22}) {
        SCOPED_TRACE(version);
        Wire in;
        in.w(1).w(0).elem(Wire().s("hp").s("h").w(1).elem(accountWire(version)));
        hostPartInfoReply reply{};
        ASSERT_TRUE(decode(xdr_hostPartInfoReply, &reply, in.b, version));
        const hostPartShareAcct &a = reply.hostParts[0].users[0];
        EXPECT_FLOAT_EQ(a.cpuTime, 4.0f);
        // Absent integers get the same marker as in the user reply, but an absent `adjustment`
        // becomes 0.0, so that field cannot tell a missing value from a real zero.
        EXPECT_EQ(a.reserved, version >= 4 ? 5 : -2147483647);
        EXPECT_EQ(a.runTime, version >= 4 ? 6 : -2147483647);
        EXPECT_FLOAT_EQ(a.adjustment, version >= 22 ? 7.0f : 0.0f);
    }
}

TEST_F(PartitionReply, FailedDecodeReleasesTheNewArray) {
    Wire part;
    part.s("hp").s("hosts").w(1).elem(accountWire(27));
    Wire good;
    good.w(2).w(0).elem(part).elem(part);
    // Dropping 8 bytes removes the last two words of the second partition's account. The first
    // partition is complete by then, so the failure comes when strings and accounts have already
    // been made.
    Bytes truncated(good.b.begin(), good.b.end() - 8);
    Wire badCount;
    badCount.w(1).w(0).elem(Wire().s("hp").s("h").w(-1));
    Wire hugeCount;
    // Claims 65536 accounts while the message holds one.
    hugeCount.w(1).w(0).elem(Wire().s("hp").s("h").w(0x10000).elem(accountWire(27)));
    Wire longName;
    longName.w(1).w(0).elem(Wire().s(std::string(61, 'p')).s("h").w(0));
    const struct {
        const char *what;
        Bytes in;
    } cases[] = {
        {"negative partition count", hexBytes("ffffffff 00000000")},
        {"partition count beyond the message", hexBytes("00100000 00000000 00000000")},
        {"second partition truncated", truncated},
        {"negative account count", badCount.b},
        {"account count beyond the message", hugeCount.b},
        {"name of 61 characters", longName.b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hostPartInfoReply reply{};
        // A good reply goes first, so the failing decode starts with an array already held and a
        // count of 2. The count must drop to 0 and not keep the old value.
        ASSERT_TRUE(decode(xdr_hostPartInfoReply, &reply, good.b, 27));
        EXPECT_FALSE(decode(xdr_hostPartInfoReply, &reply, c.in, 27));
        EXPECT_EQ(reply.numHostParts, 0);
    }
    // A name of 60 characters fits.
    Wire sixty;
    // Together with the 61-character case above, this pins the limit: 60 is the longest name
    // accepted.
    sixty.w(1).w(0).elem(Wire().s(std::string(60, 'p')).s("h").w(0));
    hostPartInfoReply reply{};
    EXPECT_TRUE(decode(xdr_hostPartInfoReply, &reply, sixty.b, 27));
}

// ---- groups ----

class GroupReply : public ::testing::Test {};

// The one group of the vectors below.
struct OwnGroup {
    // `ent` points at the other members of this same object, so a copy would still point into the
    // original. Build one where it is needed and keep it alive as long as any reply that refers to
    // it.
    char name[3] = "g1";
    char members[6] = "u1 u2";
    char shareName[3] = "u1";
    userShares share{shareName, 10};
    char policy[2] = "p";
    char *policies[1] = {policy};
    groupInfoEnt ent;
    OwnGroup() {
        // Clears the whole record first, so any field not set below is zero or null when the
        // encoder reads it.
        memset(&ent, 0, sizeof ent);
        ent.group = name;
        ent.memberList = members;
        ent.numUserShares = 1;
        ent.userShares = &share;
        ent.flags = GROUPINFO_COMPUTE_UNIT;
        ent.adminList = nullptr;  // goes as ""
        ent.cuType = 2;
        ent.numFsPolicy = 1;
        ent.fsPolicy = policies;
    }
};

// The group's length is 4 + 8 for "g1" + 12 for "u1 u2" + 4 for the share count + 16 for the share
// + 12 for flags, admins and CU type + 4 for the policy count + 8 for "p" = 68 = 0x44. Shares are
// elements with their own length word; policies are plain strings without one.
const char *const kGroupElemHex =
    "00000044 00000002 67310000 00000005 75312075 32000000"  // element, "g1", "u1 u2"
    "00000001 00000010 00000002 75310000 0000000a"           // one share: element, "u1", 10
    "00000010 00000000 00000002"                             // flags, admins "", CU type
    "00000001 00000001 70000000";                            // one policy, "p"

TEST_F(GroupReply, EncodesTheFieldTable) {
    OwnGroup g;
    groupInfoReply reply{1, &g.ent};
    Bytes out;
    ASSERT_TRUE(encode(xdr_groupInfoReply, &reply, 27, &out));
    EXPECT_EQ(hexText(out), hexText(hexBytes(std::string("00000001 ") + kGroupElemHex)));

    groupInfoReply back{};
    ASSERT_TRUE(decode(xdr_groupInfoReply, &back, out, 27));
    ASSERT_EQ(back.numGroups, 1);
    const groupInfoEnt &e = back.groups[0];
    EXPECT_STREQ(e.group, "g1");
    EXPECT_STREQ(e.memberList, "u1 u2");
    ASSERT_EQ(e.numUserShares, 1);
    EXPECT_STREQ(e.userShares[0].user, "u1");
    EXPECT_EQ(e.userShares[0].shares, 10);
    EXPECT_EQ(e.flags, GROUPINFO_COMPUTE_UNIT);
    // The group was encoded with a null admin list and comes back with an empty string, so null
    // does not survive the round trip.
    EXPECT_STREQ(e.adminList, "");
    EXPECT_EQ(e.cuType, 2);
    ASSERT_EQ(e.numFsPolicy, 1);
    EXPECT_STREQ(e.fsPolicy[0], "p");
    // Unlike users and partitions, the group array belongs to the reply: releasing frees it, nulls
    // the pointer and zeroes the count. These tests therefore need no library cleanup.
    release(xdr_groupInfoReply, &back);
    EXPECT_EQ(back.numGroups, 0);
    EXPECT_EQ(back.groups, nullptr);
}

TEST_F(GroupReply, BelowVersion15NothingTravels) {
    OwnGroup g;
    groupInfoReply reply{1, &g.ent};
    Bytes out;
    ASSERT_TRUE(encode(xdr_groupInfoReply, &reply, 14, &out));
    EXPECT_TRUE(out.empty());
    groupInfoReply back{};
    // A stale count shows that the decoder clears the reply itself, even though it has no bytes to
    // read at this version.
    back.numGroups = 3;
    ASSERT_TRUE(decode(xdr_groupInfoReply, &back, Bytes{}, 14));
    EXPECT_EQ(back.numGroups, 0);
    EXPECT_EQ(back.groups, nullptr);
}

// One group as a peer of `version` sends it; `encodeForm` adds the plain
// gates an encoder always writes.
Wire groupWire(int version, bool encodeForm = false) {
    // The two forms differ between versions 15 and 26. At 20, for example, the encoder's form is
    // names, shares, flags and the policy list, while the form given to the decoder stops after
    // the flags.
    Wire w;
    w.s("g1").s("u1 u2");
    if (encodeForm || version >= 5) w.w(1).elem(Wire().s("u1").w(10));
    w.w(0x10);
    if (version >= 21) w.s("adm");
    if (version >= 22) w.w(2);
    if (encodeForm || version >= 27) w.w(1).s("p");
    return w;
}

TEST_F(GroupReply, VersionGatesOnBothSides) {
    for (int version : {15, 20, 21, 22, 26, 27}) {
        SCOPED_TRACE(version);
        OwnGroup g;
        char admins[] = "adm";
        // OwnGroup leaves the admin list null; real text is needed here to match the "adm" that
        // groupWire writes from version 21.
        g.ent.adminList = admins;
        groupInfoReply reply{1, &g.ent};
        Bytes out;
        ASSERT_TRUE(encode(xdr_groupInfoReply, &reply, version, &out));
        EXPECT_EQ(hexText(out), hexText(Wire().w(1).elem(groupWire(version, true)).b));
    }
    for (int version : {15, 20, 21, 22, 26, 27}) {
        SCOPED_TRACE(version);
        groupInfoReply back{};
        ASSERT_TRUE(decode(xdr_groupInfoReply, &back, Wire().w(1).elem(groupWire(version)).b, version));
        const groupInfoEnt &e = back.groups[0];
        EXPECT_EQ(e.numUserShares, 1);
        EXPECT_EQ(e.flags, 0x10);
        // Absent fields get different defaults: the admin list becomes an empty string, the CU
        // type and policy count 0, and the policy array null.
        EXPECT_STREQ(e.adminList, version >= 21 ? "adm" : "");
        EXPECT_EQ(e.cuType, version >= 22 ? 2 : 0);
        EXPECT_EQ(e.numFsPolicy, version >= 27 ? 1 : 0);
        EXPECT_EQ(e.fsPolicy == nullptr, version < 27);
        release(xdr_groupInfoReply, &back, version);
    }
    // The shares gate lies below the reply's own; the group record alone shows it.
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        groupInfoEnt e{};
        // The record's codec reads only the body, so the bytes go in without the element length
        // that the reply puts around each group.
        ASSERT_TRUE(decode(xdr_groupInfoEnt, &e, groupWire(version).b, version));
        EXPECT_EQ(e.numUserShares, version >= 5 ? 1 : 0);
        EXPECT_EQ(e.userShares == nullptr, version < 5);
        release(xdr_groupInfoEnt, &e);
    }
}

TEST_F(GroupReply, RefusesHostileCountsAndFailedPolicies) {
    Wire badShares;
    badShares.s("g").s("m").w(-1);
    Wire hugeShares;
    // 0x40000000 entries of 4 bytes or more come to at least 2^32 bytes, and a 32-bit product of
    // count and 4 would wrap to 0. The count has to be refused by comparing it with what the
    // message holds.
    hugeShares.s("g").s("m").w(0x40000000).elem(Wire().s("u").w(1));
    Wire hugePolicies;
    hugePolicies.s("g").s("m").w(0).w(0).s("").w(0).w(0x40000000).s("p");
    Wire failedPolicy;
    // Announces three policies, gives two, and ends with a length of 9 that has no text after it.
    // In its case a complete group comes first, so the decoder must undo one whole group, a share
    // and two policy strings.
    failedPolicy.s("g").s("m").w(1).elem(Wire().s("u").w(1)).w(0).s("a").w(0).w(3).s("p1").s("p2").w(9);
    const struct {
        const char *what;
        Bytes in;
    } cases[] = {
        {"negative group count", hexBytes("ffffffff")},
        {"group count beyond the message", hexBytes("10000000 00000000")},
        {"negative share count", Wire().w(1).elem(badShares).b},
        {"share count beyond the message", Wire().w(1).elem(hugeShares).b},
        {"policy count beyond the message", Wire().w(1).elem(hugePolicies).b},
        {"third policy text cut short", Wire().w(2).elem(groupWire(27)).elem(failedPolicy).b},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        groupInfoReply reply{};
        EXPECT_FALSE(decode(xdr_groupInfoReply, &reply, c.in, 27));
        EXPECT_EQ(reply.numGroups, 0);
        EXPECT_EQ(reply.groups, nullptr);
    }
}

// These are estimates, not exact lengths: the one-group reply is put at 176 bytes, while its
// encoding takes 4 + 68 = 72. A null reply counts as 0, but an empty one still gets 20 + 4 = 24.
TEST_F(GroupReply, SizeEstimates) {
    OwnGroup g;
    groupInfoReply one{1, &g.ent};
    groupInfoReply none{0, nullptr};
    // 20 + 100 + "g1" 8 + "u1 u2" 12 + share "u1" 8 + 24 = 172, then + 4.
    EXPECT_EQ(xdrsize_groupInfoReply(&one), 176);
    EXPECT_EQ(xdrsize_groupInfoReply(&none), 24);
    EXPECT_EQ(xdrsize_groupInfoReply(nullptr), 0);

    char types[] = "enclosure rack";
    cuInfoReply cu{&one, types};
    // 16 + "enclosure rack" 20 + 4 + group allowance 176 (20 + 100 + "g1" 4
    // + "u1 u2" 8 + admins none 8 + "u1" 4 + 24 + "p" 8) = 216, then + 4.
    EXPECT_EQ(xdrsize_cuInfoReply(&cu), 220);
    // Without a group reply only the type text and the fixed parts remain: 16 + 20 + 4, then + 4 =
    // 44.
    cuInfoReply bare{nullptr, types};
    EXPECT_EQ(xdrsize_cuInfoReply(&bare), 44);
    EXPECT_EQ(xdrsize_cuInfoReply(nullptr), 0);
}

// ---- compute units ----

TEST_F(GroupReply, ComputeUnitsFromVersion22BothWays) {
    // An empty group reply still takes an element of 8 bytes: the length word, which counts
    // itself, and a group count of 0.
    groupInfoReply groups{0, nullptr};
    char types[] = "enclosure rack";
    cuInfoReply cu{&groups, types};
    Bytes out;
    ASSERT_TRUE(encode(xdr_cuInfoReply, &cu, 22, &out));
    EXPECT_EQ(hexText(out), hexText(hexBytes("0000000e 656e636c 6f737572 65207261 636b0000 00000008 00000000")));
    cu.cuTypes = nullptr;  // goes as ""
    ASSERT_TRUE(encode(xdr_cuInfoReply, &cu, 27, &out));
    EXPECT_EQ(hexText(out), hexText(hexBytes("00000000 00000008 00000000")));
    cu.cuTypes = types;
    ASSERT_TRUE(encode(xdr_cuInfoReply, &cu, 21, &out));
    EXPECT_TRUE(out.empty());

    // The decoder fills a group record supplied by the caller. The stale count of 5 must be
    // cleared even at version 21, where nothing travels.
    groupInfoReply into{};
    into.numGroups = 5;
    cuInfoReply back{&into, nullptr};
    ASSERT_TRUE(decode(xdr_cuInfoReply, &back, Bytes{}, 21));
    EXPECT_EQ(into.numGroups, 0);
    EXPECT_EQ(back.cuTypes, nullptr);

    Bytes in = Wire().s("rack").elem(Wire().w(1).elem(groupWire(27))).b;
    ASSERT_TRUE(decode(xdr_cuInfoReply, &back, in, 27));
    EXPECT_STREQ(back.cuTypes, "rack");
    ASSERT_EQ(into.numGroups, 1);
    EXPECT_EQ(into.groups[0].flags, GROUPINFO_COMPUTE_UNIT);
    // Frees the type text and the groups inside `into`; the record itself is the caller's, here on
    // the stack, and is used again below.
    release(xdr_cuInfoReply, &back);
    EXPECT_EQ(back.cuTypes, nullptr);
    EXPECT_EQ(into.numGroups, 0);

    // The group element claiming less than the groups take fails and keeps
    // nothing.
    Bytes shortElem = Wire().s("rack").w(8).w(1).elem(groupWire(27)).b;
    EXPECT_FALSE(decode(xdr_cuInfoReply, &back, shortElem, 27));
    EXPECT_EQ(back.cuTypes, nullptr);
    EXPECT_EQ(into.numGroups, 0);
    EXPECT_EQ(into.groups, nullptr);

    // This decoder does not create a missing group record; it fails, even on input that decoded
    // well above.
    cuInfoReply noGroups{nullptr, nullptr};
    EXPECT_FALSE(decode(xdr_cuInfoReply, &noGroups, in, 27));
}

// ---- hosts with host groups ----

TEST_F(GroupReply, HostsThenGroupsWithoutFraming) {
    // With no hosts the host part is four words: the count 0, badHost 3, nIdx 11 and a last 0. The
    // group count follows directly, with no element length around either part.
    hostDataReply hosts{3, 0, 11, 0, nullptr};
    OwnGroup g;
    groupInfoReply groups{1, &g.ent};
    hostAndHostGrpDataReply reply{&hosts, &groups};
    Bytes out;
    ASSERT_TRUE(encode(xdr_hostAndHostGrpDataReply, &reply, 27, &out));
    EXPECT_EQ(hexText(out),
              hexText(hexBytes(std::string("00000000 00000003 0000000b 00000000 00000001 ") + kGroupElemHex)));

    // Both pointers start null and the decoder creates the two records, unlike the compute-unit
    // reply, where the caller must supply the group record.
    hostAndHostGrpDataReply back{nullptr, nullptr};
    ASSERT_TRUE(decode(xdr_hostAndHostGrpDataReply, &back, out, 27));
    ASSERT_NE(back.hostReply, nullptr);
    ASSERT_NE(back.groupReply, nullptr);
    EXPECT_EQ(back.hostReply->badHost, 3);
    EXPECT_EQ(back.hostReply->nIdx, 11);
    ASSERT_EQ(back.groupReply->numGroups, 1);
    EXPECT_STREQ(back.groupReply->groups[0].memberList, "u1 u2");
    // Releasing empties the records but does not free them, so groupReply can still be read
    // afterwards. The caller then frees both with free().
    release(xdr_hostAndHostGrpDataReply, &back);
    EXPECT_EQ(back.groupReply->numGroups, 0);
    free(back.hostReply);
    free(back.groupReply);

    // A failing group part releases the groups and both records.
    Bytes cut(out.begin(), out.end() - 4);
    hostAndHostGrpDataReply failed{nullptr, nullptr};
    EXPECT_FALSE(decode(xdr_hostAndHostGrpDataReply, &failed, cut, 27));
    EXPECT_EQ(failed.hostReply, nullptr);
    EXPECT_EQ(failed.groupReply, nullptr);
    // The cast is needed because T cannot be deduced from a bare nullptr.
    release(xdr_hostDataReply, static_cast<hostDataReply *>(nullptr));
}

}  // namespace
