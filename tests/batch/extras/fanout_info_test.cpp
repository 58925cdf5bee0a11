// Fan-out information: the XDR layouts against bytes written from the field
// tables, the sizes, the old-peer rule, hostile counts, and the text stream
// (golden line, round trip, and the reads that must fail without a trace).
#include "batch/extras/fanout_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/objmsg/msg_app.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::Wire;

uint16_t kCpus45[] = {4, 5};

// "00000001 04000500": bytes from hex digits, blanks ignored.
Bytes hexWords(const std::string &text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(FanoutXdr, TaskSpecLayoutAndSizes) {
    taskAffSpec s{1, 0, 2, 1, 2, kCpus45};
    auto enc = vqtest::encodeAt(27, xdr_taskAffSpec, &s);
    ASSERT_TRUE(enc.ok);
    EXPECT_EQ(enc.bytes, hexWords("00000001 00000000 00000002 00000001 00000002 04000500"));
    uint16_t three[] = {1, 2, 3};
    taskAffSpec t3{0, 0, 1, 1, 3, three};
    EXPECT_EQ(xdrsize_taskAffSpec(&t3), 28);
    taskAffSpec t0{0, 0, 1, 1, 0, nullptr};
    EXPECT_EQ(xdrsize_taskAffSpec(&t0), 20);
    EXPECT_EQ(xdrsize_taskAffSpec(nullptr), 0);

    // Ids above 255 travel low byte first.
    Bytes in = hexWords("00000002 00000007 00000001 00000001 00000001 2c010000");
    taskAffSpec d{};
    ASSERT_TRUE(vqtest::decodeAt(in, 27, xdr_taskAffSpec, &d));
    ASSERT_EQ(d.numCpus, 1);
    EXPECT_EQ(d.cpus[0], 300);
    vqtest::releaseAt(27, xdr_taskAffSpec, &d);
    EXPECT_EQ(d.cpus, nullptr);
}

TEST(FanoutXdr, InfoAndRequestRoundTrip) {
    taskAffSpec specs[] = {{1, 0, 2, 1, 2, kCpus45}, {0, 0, 1, 1, 0, nullptr}};
    keyVal kv[] = {{const_cast<char *>("k"), const_cast<char *>("val")}};
    fanoutInfo f{2, specs, 9, 1, kv};
    auto enc = vqtest::encodeAt(27, xdr_fanoutInfo, &f);
    ASSERT_TRUE(enc.ok);
    Bytes want = Wire()
                     .w(2)
                     .w(9)
                     .w(1)
                     .elem(hexWords("00000001 00000000 00000002 00000001 00000002 04000500"))
                     .elem(hexWords("00000000 00000000 00000001 00000001 00000000"))
                     .s("k")
                     .s("val")
                     .b;
    EXPECT_EQ(enc.bytes, want);
    EXPECT_EQ(xdrsize_fanoutInfo(&f), static_cast<int>(12 + (24 + 4) + (20 + 4) + (8 + 12)));
    fanoutInfo d{};
    ASSERT_TRUE(vqtest::decodeAt(want, 27, xdr_fanoutInfo, &d));
    ASSERT_EQ(d.numTaskAffSpec, 2);
    EXPECT_EQ(d.auxValue, 9);
    EXPECT_EQ(d.taskAffSpec[0].cpus[1], 5);
    EXPECT_EQ(d.taskAffSpec[1].cpus, nullptr);
    ASSERT_EQ(d.numKeyVal, 1);
    EXPECT_STREQ(d.keyVal[0].value, "val");
    vqtest::releaseAt(27, xdr_fanoutInfo, &d);
    EXPECT_EQ(d.taskAffSpec, nullptr);
    EXPECT_EQ(d.keyVal, nullptr);

    fanoutInfoReq r{(int64_t{3} << 32) | 1234};
    auto renc = vqtest::encodeAt(27, xdr_fanoutInfoReq, &r);
    ASSERT_TRUE(renc.ok);
    EXPECT_EQ(renc.bytes, Wire().w(1234).w(3).b);
    EXPECT_EQ(xdrsize_fanoutInfoReq(&r), 8);
    EXPECT_EQ(xdrsize_fanoutInfoReq(nullptr), 0);
    fanoutInfoReq none{};
    ASSERT_TRUE(vqtest::decodeAt(Wire().w(0xffffffff).w(0).b, 27, xdr_fanoutInfoReq, &none));
    EXPECT_EQ(none.jobId, -1);
}

TEST(FanoutXdr, OldPeerGivesZeroFilledRecord) {
    fanoutInfo d;
    memset(&d, 0x5a, sizeof d);
    u_int pos = 99;
    ASSERT_TRUE(vqtest::decodeAt(Wire().w(2).w(9).w(1).b, 26, xdr_fanoutInfo, &d, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(d.numTaskAffSpec, 0);
    EXPECT_EQ(d.taskAffSpec, nullptr);
    EXPECT_EQ(d.auxValue, 0);
    EXPECT_EQ(d.keyVal, nullptr);
}

// Counts a peer cannot back with bytes are refused before anything is
// allocated, and a failed decode leaves the record empty.
TEST(FanoutXdr, HostileCountsFail) {
    const Bytes cases[] = {
        Wire().w(0x7fffffff).w(0).w(0).b,                                   // task specs
        Wire().w(0).w(0).w(0x40000000).b,                                   // pairs
        Wire().w(0xffffffff).w(0).w(0).b,                                   // negative
        Wire().w(1).w(0).w(0).elem(Wire().w(0).w(0).w(1).w(1).w(0x7fffffff).b).b,  // CPU ids
        Wire().w(1).w(0).w(1).elem(hexWords("00000000 00000000 00000001 00000001 00000000")).w(5).b,
    };
    for (const Bytes &in : cases) {
        fanoutInfo d{};
        EXPECT_FALSE(vqtest::decodeAt(in, 27, xdr_fanoutInfo, &d)) << vqtest::hexText(in);
        EXPECT_EQ(d.taskAffSpec, nullptr);
        EXPECT_EQ(d.keyVal, nullptr);
        EXPECT_EQ(d.numTaskAffSpec, 0);
        EXPECT_EQ(d.numKeyVal, 0);
    }
}

// ---- Text stream ----

std::string written(fanoutInfoEntry *e, int *rc) {
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    fileHandleType = 1;
    *rc = handleFanoutFileStream(fp, e);
    fclose(fp);
    std::string out(text, size);
    free(text);
    return out;
}

struct ReadEntry {
    fanoutInfoEntry e{};
    int rc;
    explicit ReadEntry(const std::string &text) {
        fileHandleType = 0;
        rc = handleFanoutFileStream(const_cast<char *>(text.c_str()), &e);
    }
    ~ReadEntry() { freeFanoutInfoEntry(&e); }
};

TEST(FanoutText, GoldenLineAndRoundTrip) {
    taskAffSpec spec{1, 0, 2, 1, 2, kCpus45};
    fanoutHostSpec host{const_cast<char *>("hostA"), 1, &spec, 0, nullptr};
    fanoutInfoEntry e{1234, 5, &host, 1, 2, 3};
    int rc;
    const std::string line = written(&e, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(line, " 1234 0 5 1 2 3 5 \"hostA\" 1 1 0 2 1 2 4 5 0 ");

    ReadEntry r(line);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.e.jobId, 1234);
    EXPECT_EQ(r.e.auxLong, 5);
    EXPECT_EQ(r.e.auxInt3, 3);
    ASSERT_NE(r.e.hostSpec, nullptr);
    EXPECT_STREQ(r.e.hostSpec->hostName, "hostA");
    ASSERT_EQ(r.e.hostSpec->numTaskAffSpec, 1);
    EXPECT_EQ(r.e.hostSpec->taskAffSpec[0].threadFactor1, 2);
    ASSERT_EQ(r.e.hostSpec->taskAffSpec[0].numCpus, 2);
    EXPECT_EQ(r.e.hostSpec->taskAffSpec[0].cpus[1], 5);
    EXPECT_EQ(r.e.hostSpec->keyVal, nullptr);
}

TEST(FanoutText, QuotesEmptyValuesAndNoJob) {
    keyVal kv[] = {{const_cast<char *>("a\"b"), const_cast<char *>("")}};
    fanoutHostSpec host{const_cast<char *>("h\"q"), 0, nullptr, 1, kv};
    fanoutInfoEntry e{-1, -7, &host, 0, 0, 0};
    int rc;
    const std::string line = written(&e, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(line, " -1 0 -7 0 0 0 3 \"h\"q\" 0 1 3 \"a\"b\" 0 ");
    // The record writer's line end and the reader's trimmed blanks change nothing.
    ReadEntry r(line.substr(0, line.size() - 1));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.e.jobId, -1);
    EXPECT_EQ(r.e.auxLong, -7);
    EXPECT_STREQ(r.e.hostSpec->hostName, "h\"q");
    ASSERT_EQ(r.e.hostSpec->numKeyVal, 1);
    EXPECT_STREQ(r.e.hostSpec->keyVal[0].key, "a\"b");
    EXPECT_STREQ(r.e.hostSpec->keyVal[0].value, "");
}

TEST(FanoutText, WritesThatFail) {
    fanoutHostSpec noName{nullptr, 0, nullptr, 0, nullptr};
    fanoutInfoEntry e{7, 0, &noName, 0, 0, 0};
    int rc;
    EXPECT_EQ(written(&e, &rc), " 7 0 0 0 0 0 ");
    EXPECT_EQ(rc, -1);
    fanoutHostSpec negative{const_cast<char *>("h"), -1, nullptr, 0, nullptr};
    e.hostSpec = &negative;
    EXPECT_EQ(written(&e, &rc), " 7 0 0 0 0 0 1 \"h\" -1 ");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(handleFanoutFileStream(nullptr, &e), -1);
}

// Each failed read leaves no host spec; a token that is no number reads as 0.
TEST(FanoutText, Reads) {
    const struct {
        const char *text;
        int rc;
    } cases[] = {
        {"", -1},
        {" 1234 0 5 1 2 3 5 \"hostA\" 1 1 0", -1},                 // ends inside a task spec
        {" 1 0 0 0 0 0 1 \"h\" -1 0", -1},                          // negative count
        {" 1 0 0 0 0 0 1 \"h\" 0 1000000", -1},                     // more pairs than the text holds
        {" 1 0 0 0 0 0 9 \"h\" 0 0", -1},                           // string past the text
        {" 1 0 0 0 0 0 3 \"hh\" 0 0", -1},                          // no closing quote there
        {" 1 0 0 0 0 0 1 \"h\" 0 0 99999999999999999999999", 0},    // ignored after the last item
        {" 1 0 0 0 0 0 1 \"h\" 0 99999999999999999999999", -1},     // out of range
    };
    for (const auto &c : cases) {
        ReadEntry r(c.text);
        EXPECT_EQ(r.rc, c.rc) << c.text;
        if (c.rc != 0) {
            EXPECT_EQ(r.e.hostSpec, nullptr) << c.text;
        }
    }
    // "x" never moves the position, so every later item reads 0 there.
    ReadEntry zeros(" 1 0 5 x 0 0 0 0 0");
    ASSERT_EQ(zeros.rc, 0);
    EXPECT_EQ(zeros.e.auxLong, 5);
    EXPECT_EQ(zeros.e.auxInt1, 0);
    ASSERT_NE(zeros.e.hostSpec, nullptr);
    EXPECT_STREQ(zeros.e.hostSpec->hostName, "");
}

}  // namespace
