// Wire forms of the shared usage, file status and token records, checked
// against byte vectors written by hand from their field tables.
#include "base/wire/xdr_usage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "tests/support/child_output.h"
#include "tests/support/test_support.h"
#include "tests/support/xdr_bytes.h"

namespace {

// Field values and their IEEE 754 double encodings, in wire order.
struct FieldBytes {
    // The number as a host double. goldenRecord puts it in the record, so a test can compare
    // decoded fields with it.
    double value;
    // Big-endian byte image of value, most significant byte first. For 1.5 the sign bit is 0, the
    // exponent field is 0x3FF and the top fraction bit is set, which gives 3F F8 and six zero
    // bytes.
    unsigned char bytes[8];
};
// One row per field, and no two rows hold the same number, so two swapped fields cannot cancel
// out. The last row is 2^20 + 2^-3: the exponent field is 1023 + 20 = 0x413, and fraction bit 23
// lands in the fifth byte as 0x20.
const FieldBytes kGolden[19] = {
    {1.5, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},   // utime
    {0.25, {0x3F, 0xD0, 0, 0, 0, 0, 0, 0}},  // stime
    {3, {0x40, 0x08, 0, 0, 0, 0, 0, 0}},     // maxrss
    {4, {0x40, 0x10, 0, 0, 0, 0, 0, 0}},     // ixrss
    {-1, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},    // ismrss
    {6, {0x40, 0x18, 0, 0, 0, 0, 0, 0}},     // idrss
    {7, {0x40, 0x1C, 0, 0, 0, 0, 0, 0}},     // isrss
    {8, {0x40, 0x20, 0, 0, 0, 0, 0, 0}},     // minflt
    {9, {0x40, 0x22, 0, 0, 0, 0, 0, 0}},     // majflt
    {10, {0x40, 0x24, 0, 0, 0, 0, 0, 0}},    // nswap
    {11, {0x40, 0x26, 0, 0, 0, 0, 0, 0}},    // inblock
    {12, {0x40, 0x28, 0, 0, 0, 0, 0, 0}},    // oublock
    {0, {0, 0, 0, 0, 0, 0, 0, 0}},           // ioch
    {14, {0x40, 0x2C, 0, 0, 0, 0, 0, 0}},    // msgsnd
    {15, {0x40, 0x2E, 0, 0, 0, 0, 0, 0}},    // msgrcv
    {16, {0x40, 0x30, 0, 0, 0, 0, 0, 0}},    // nsignals
    {17, {0x40, 0x31, 0, 0, 0, 0, 0, 0}},    // nvcsw
    {18, {0x40, 0x32, 0, 0, 0, 0, 0, 0}},    // nivcsw
    {1048576.125, {0x41, 0x30, 0x00, 0x00, 0x20, 0, 0, 0}},  // exutime
};

// Fills the record by position instead of by field name: row i of kGolden becomes the i-th double.
// A field moved in the struct therefore changes what the encoding tests see, while the expected
// bytes stay the same.
vqdRusage goldenRecord() {
    double values[19];
    for (int i = 0; i < 19; i++) values[i] = kGolden[i].value;
    vqdRusage ru;
    // Copies as many bytes as the record has. With a record larger than 19 doubles this would read
    // past values, and the static_assert in the encoding test stops the build in that case.
    std::memcpy(&ru, values, sizeof ru);
    return ru;
}

// Joins the byte columns of the table into one stream of 19 * 8 = 152 bytes, with no count or
// padding between the fields.
std::vector<unsigned char> goldenBytes() {
    std::vector<unsigned char> out;
    for (const auto &g : kGolden) out.insert(out.end(), g.bytes, g.bytes + 8);
    return out;
}

TEST(XdrUsage, EncodesNineteenDoublesInFieldOrder) {
    // Positional filling and the memcmp in the decoding test both need a record without padding or
    // extra members.
    static_assert(sizeof(vqdRusage) == 19 * sizeof(double));
    // More room than the 152 bytes needed, so the position check below measures what was written
    // and not where the buffer ended.
    unsigned char buf[256];
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buf), sizeof buf, XDR_ENCODE);
    vqdRusage ru = goldenRecord();
    ASSERT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    ASSERT_EQ(xdr_getpos(&xdrs), 152u);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 152), goldenBytes());
    xdr_destroy(&xdrs);
}

TEST(XdrUsage, DecodesGoldenBytes) {
    std::vector<unsigned char> bytes = goldenBytes();
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    vqdRusage ru{};
    ASSERT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    vqdRusage want = goldenRecord();
    // Compares bit patterns, not numbers, so even a zero that came back with its sign flipped
    // would fail.
    EXPECT_EQ(std::memcmp(&ru, &want, sizeof ru), 0);
    EXPECT_EQ(ru.exutime, 1048576.125);
    xdr_destroy(&xdrs);
}

TEST(XdrUsage, FailsOnAShortStream) {
    std::vector<unsigned char> bytes = goldenBytes();
    // Nothing at all, one whole field, all fields but the last (18 * 8 = 144), and one byte less
    // than the full record.
    for (size_t len : {size_t{0}, size_t{8}, size_t{144}, size_t{151}}) {
        SCOPED_TRACE(len);
        XDR dec;
        xdrmem_create(&dec, reinterpret_cast<char *>(bytes.data()), len, XDR_DECODE);
        vqdRusage ru{};
        EXPECT_FALSE(xdr_vqdRusage(&dec, &ru));
        xdr_destroy(&dec);

        // One byte more than the stream is told about, so that the vector has storage and a usable
        // pointer even when len is 0.
        std::vector<unsigned char> out(len + 1);
        XDR enc;
        xdrmem_create(&enc, reinterpret_cast<char *>(out.data()), len, XDR_ENCODE);
        vqdRusage src = goldenRecord();
        EXPECT_FALSE(xdr_vqdRusage(&enc, &src));
        xdr_destroy(&enc);
    }
    // The stream is complete here, which leaves the null record as the one reason for the call to
    // fail.
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    EXPECT_FALSE(xdr_vqdRusage(&xdrs, nullptr));
    xdr_destroy(&xdrs);
}

// The stream has nothing but its operation set, so the codec must return before it touches any
// other member of it. The record holds plain doubles and owns no memory, so its values stay as
// they were.
TEST(XdrUsage, FreeIsANoOp) {
    XDR xdrs;
    xdrs.x_op = XDR_FREE;
    vqdRusage ru = goldenRecord();
    EXPECT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    EXPECT_EQ(ru.utime, 1.5);
}

// ---- Helpers for the shared records ----

using vqtest::Bytes;
using vqtest::decode;
using vqtest::encode;
using vqtest::Encoded;
using vqtest::header;
using vqtest::hex;

// ---- Running usage of a job ----

const char *kJRusageBody =
    "00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 02"  // mem swap utime stime npids
    " 00 00 00 14 00 00 00 64 00 00 00 01 00 00 00 64 00 00 00 07"  // process 100
    " 00 00 00 14 00 00 00 65 00 00 00 64 00 00 00 64 00 00 00 07"  // process 101
    " 00 00 00 03"                                                   // npgids
    " 00 00 00 08 00 00 00 64 00 00 00 08 00 00 00 c8 00 00 00 08 00 00 01 2c";
// Kept apart from the body because this last word depends on the protocol version: it is there for
// version 13 and for a null header, and left out for version 12.
const char *kThreads = " 00 00 00 05";

// The usage record points into the two arrays beside it. They are declared first so that they
// exist when ru is initialised, and they belong to this object, so the record must not be given to
// a function that frees its arrays. A copy of a JobUsage would still point at the arrays of the
// first one.
struct JobUsage {
    pidInfo pids[2] = {{100, 1, 100, 7}, {101, 100, 100, 7}};
    int32_t pgids[3] = {100, 200, 300};
    jRusage ru{1, 2, 3, 4, 2, pids, 3, pgids, 5};
};

TEST(XdrJRusage, LayoutVersionGateAndSize) {
    JobUsage job;
    // Five leading words (20), two process entries of 20, the group count (4), three group entries
    // of 8 and the thread count (4): 20 + 40 + 4 + 24 + 4 = 92. Each entry starts with a length
    // word that counts itself, hence 0x14 and 8 in the expected bytes.
    EXPECT_EQ(xdrsize_jRusage2(&job.ru), 92);
    EXPECT_EQ(xdrsize_jRusage2(nullptr), 0);
    EXPECT_EQ(xdrsize_pidInfo(nullptr), 0);

    VQDHeader v13 = header(13), v12 = header(12);
    Encoded e = encode([&](XDR *x) { return xdr_jRusage2(x, &job.ru, &v13); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex(std::string(kJRusageBody) + kThreads));
    EXPECT_EQ(e.bytes.size(), 92u);
    EXPECT_EQ(encode([&](XDR *x) { return xdr_jRusage2(x, &job.ru, nullptr); }).bytes,
              hex(std::string(kJRusageBody) + kThreads));
    // The older form stops after the groups, at 88 bytes.
    EXPECT_EQ(encode([&](XDR *x) { return xdr_jRusage2(x, &job.ru, &v12); }).bytes, hex(kJRusageBody));

    jRusage got{};
    ASSERT_TRUE(decode(hex(std::string(kJRusageBody) + kThreads), [&](XDR *x) { return xdr_jRusage2(x, &got, &v13); }));
    EXPECT_EQ(got.mem, 1);
    EXPECT_EQ(got.stime, 4);
    ASSERT_EQ(got.npids, 2);
    EXPECT_EQ(got.pidInfo[1].pid, 101);
    EXPECT_EQ(got.pidInfo[1].ppid, 100);
    EXPECT_EQ(got.pidInfo[1].jobid, 7);
    ASSERT_EQ(got.npgids, 3);
    EXPECT_EQ(got.pgid[2], 300);
    EXPECT_EQ(got.nthreads, 5);
    // Decoding allocated both arrays. The free pass releases them and clears the pointers, so the
    // same record can be decoded into again below.
    xdr_vqdfree(xdrElemCodecOf<xdr_jRusage>, &got, &v13);
    EXPECT_EQ(got.pidInfo, nullptr);
    EXPECT_EQ(got.pgid, nullptr);

    // A stale count is planted to show that decoding a version 12 message writes 0 to the field
    // that message lacks, and does not just leave it alone.
    got.nthreads = 9;
    ASSERT_TRUE(decode(hex(kJRusageBody), [&](XDR *x) { return xdr_jRusage2(x, &got, &v12); }));
    EXPECT_EQ(got.nthreads, 0);
    xdr_vqdfree(xdrElemCodecOf<xdr_jRusage>, &got, &v12);
}

// The two cut messages fail late, when process entries have already been read: 84 bytes end
// between the length word and the value of the last group, and 88 bytes lack the thread count that
// version 13 expects. The other two fail on the count itself, -1 and 0x01000000 = 16777216
// entries.
TEST(XdrJRusage, FailedDecodingReleasesBothArrays) {
    VQDHeader v13 = header(13);
    Bytes whole = hex(std::string(kJRusageBody) + kThreads);
    struct Case {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"cut in the last group id", Bytes(whole.begin(), whole.begin() + 84)},
        {"no thread count", Bytes(whole.begin(), whole.begin() + 88)},
        {"negative npids", hex("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 ff ff ff ff 00 00 00 00")},
        {"npids beyond the message", hex("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 01 00 00 00 00 00 00 00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        jRusage got{};
        EXPECT_FALSE(decode(c.bytes, [&](XDR *x) { return xdr_jRusage2(x, &got, &v13); }));
        // After a failure the record must look empty, with null pointers and zero counts, so that
        // a caller who frees or walks it anyway finds nothing.
        EXPECT_EQ(got.pidInfo, nullptr);
        EXPECT_EQ(got.pgid, nullptr);
        EXPECT_EQ(got.npids, 0);
        EXPECT_EQ(got.npgids, 0);
    }
}

// The length test has to come first: the sizes are unsigned, so a tail longer than the line would
// wrap the start position to a huge number.
bool endsWith(const std::string &line, const std::string &tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// Compares the end of each line and ignores whatever the logger puts in front. The line count must
// match exactly, both to catch extra output and because the loop indexes lines by the position in
// tails. The assertion leaves this helper only, so the calling test carries on.
void expectLogTails(const std::string &text, const std::vector<std::string> &tails) {
    std::vector<std::string> lines = vqtest::splitLines(text);
    ASSERT_EQ(lines.size(), tails.size()) << text;
    for (size_t i = 0; i < tails.size(); i++) EXPECT_TRUE(endsWith(lines[i], tails[i])) << lines[i];
}

TEST(XdrUsageDump, JobAndHostUsageTexts) {
    vqtest::TempDir dir;
    vqtest::CaptureFd err(2);
    _vq_openlog("xdrtest", dir.path().c_str(), 1, "LOG_DEBUG3");

    JobUsage job;
    dumpJRusage(LOG_INFO, &job.ru, "cap");
    expectLogTails(err.text(), {
        "            cap: Rusage: mem(1) swap(2) utime(3) stime(4) npids(2) nthreads(5)",
        "                    pidInfo(0) pid(100) ppid(1) pgid(100) jobid(7)",
        "                    pidInfo(1) pid(101) ppid(100) pgid(100) jobid(7)",
        "                    pgid(0): 100",
        "                    pgid(1): 200",
        "                    pgid(2): 300",
    });

    char key[] = "k", value[] = "v";
    // The leading number selects how a pair is printed: 1 gives <k=v>, while 0 gives "unknown" and
    // the null value is not printed.
    param_entry pairs[2] = {{1, key, value, nullptr}, {0, key, nullptr, nullptr}};
    char host[] = "hostA";
    // The second host has no name and no extended info. It must be logged as NULL with its four
    // numbers and without info lines.
    hRusage hosts[2] = {{host, 10, 20, 30, 40, {2, nullptr, pairs}}, {nullptr, 1, 2, 3, 4, {0, nullptr, nullptr}}};
    // A fresh capture keeps the host lines apart from the job lines already checked.
    vqtest::CaptureFd err2(2);
    dumpHostRusage(2, hosts, nullptr);
    // With a count of 0 the begin and end lines still appear, but no host is printed although the
    // array holds two.
    dumpHostRusage2(LOG_ERR, 0, hosts, "me");
    expectLogTails(err2.text(), {
        "------dumpHostRusage in Unknown caller: Begin dumping host rusage -----",
        "Rusage on host hostA mem=10 swap=20 utime=30 stime=40",
        "host extended info[0] <k=v>",
        "host extended info[1] unknown",
        "Rusage on host NULL mem=1 swap=2 utime=3 stime=4",
        "------dumpHostRusage in Unknown caller: End dumping host rusage ------",
        "------dumpHostRusage2 in me: Begin dumping host rusage -----",
        "------dumpHostRusage2 in me: End dumping host rusage ------",
    });
}

TEST(XdrUsage, FreeHostRusageReleasesEverything) {
    // Built with calloc and strdup because the function under test frees each part. The zeroed
    // memory also gives the second host an empty extended info.
    auto *arr = static_cast<hRusage *>(calloc(2, sizeof(hRusage)));
    arr[0].host = strdup("a");
    arr[0].extendInfo.count = 1;
    arr[0].extendInfo.name = strdup("now");
    arr[0].extendInfo.params = static_cast<param_entry *>(calloc(1, sizeof(param_entry)));
    arr[0].extendInfo.params[0].key = strdup("k");
    arr[0].extendInfo.params[0].value = strdup("v");
    arr[1].host = strdup("b");
    // A count of 0 leaves the array pointer alone, so the next call can still release both hosts.
    // That one clears the pointer, and the last two calls show that a null array and a null
    // address are accepted.
    freeHostRusage(0, &arr);
    ASSERT_NE(arr, nullptr);
    freeHostRusage(2, &arr);
    EXPECT_EQ(arr, nullptr);
    freeHostRusage(2, &arr);
    freeHostRusage(2, nullptr);
}

// ---- File status ----

TEST(XdrStat, ElevenWordsLowBitsAndSignExtension) {
    struct stat st {};
    st.st_dev = 1;
    st.st_ino = 2;
    st.st_mode = 0100644;
    st.st_nlink = 1;
    st.st_uid = 1000;
    st.st_gid = 100;
    st.st_rdev = 0;
    // Only the low 32 bits fit the size word: 0x1_4000_0000 travels as 40 00 00 00, and the
    // decoder returns 1 GiB.
    st.st_size = 5LL << 30;  // 5 GiB: 0x1_4000_0000
    st.st_atime = 10;
    st.st_mtime = 11;
    st.st_ctime = 12;
    // Eleven words, 44 bytes, in the order the fields are set above. The mode 0100644 in octal is
    // 0x81a4.
    Bytes want = hex("00 00 00 01 00 00 00 02 00 00 81 a4 00 00 00 01 00 00 03 e8 00 00 00 64"
                     " 00 00 00 00 40 00 00 00 00 00 00 0a 00 00 00 0b 00 00 00 0c");
    Encoded e = encode([&](XDR *x) { return xdr_stat(x, &st); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, want);

    struct stat got {};
    // The block size has no word on the wire, so a value set beforehand must survive decoding.
    got.st_blksize = 4096;
    ASSERT_TRUE(decode(want, [&](XDR *x) { return xdr_stat(x, &got); }));
    EXPECT_EQ(got.st_size, 1LL << 30);
    EXPECT_EQ(got.st_mode, 0100644u);
    EXPECT_EQ(got.st_uid, 1000u);
    EXPECT_EQ(got.st_ctime, 12);
    EXPECT_EQ(got.st_blksize, 4096);

    Bytes negative = want;
    // Byte 28 begins the eighth word, since seven words of 4 bytes come before it. With its top
    // bit set the word is read as a signed number and widened to -2^31.
    negative[28] = 0x80;  // st_size word 80 00 00 00
    ASSERT_TRUE(decode(negative, [&](XDR *x) { return xdr_stat(x, &got); }));
    EXPECT_EQ(got.st_size, -2147483648LL);
    // Ten words out of eleven: the change time is missing.
    EXPECT_FALSE(decode(Bytes(want.begin(), want.begin() + 40), [&](XDR *x) { return xdr_stat(x, &got); }));
}

// ---- Kerberos ticket text ----

TEST(XdrKtext, LayoutAndLengthBound) {
    ktext kt{};
    kt.length = 3;
    memcpy(kt.dat, "abc", 3);
    Encoded e = encode([&](XDR *x) { return xdr_ktext(x, &kt); });
    ASSERT_TRUE(e.ok);
    // The length appears twice, once as the field and once as the count of the byte string,
    // followed by the three bytes and one byte of padding to reach a multiple of 4.
    EXPECT_EQ(e.bytes, hex("00 00 00 03 00 00 00 03 61 62 63 00"));

    ktext got{};
    // A nonzero value is planted because decoding has to reset this field, which has no word of
    // its own in the message.
    got.mbz = 7;
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_ktext(x, &got); }));
    EXPECT_EQ(got.length, 3);
    EXPECT_EQ(memcmp(got.dat, "abc", 3), 0);
    EXPECT_EQ(got.mbz, 0u);
    // An empty ticket is the single length word, without a second count.
    kt.length = 0;
    EXPECT_EQ(encode([&](XDR *x) { return xdr_ktext(x, &kt); }).bytes, hex("00 00 00 00"));

    vqtest::CaptureFd err(2);
    // 0x4e3 is 1251, which is refused as too long. The second message names 4 and then 5 as its
    // length, and such a mismatch is refused as well. The log reports the first of the two
    // numbers.
    EXPECT_FALSE(decode(hex("00 00 04 e3 00 00 04 e3 00 00 00 00"), [&](XDR *x) { return xdr_ktext(x, &got); }));
    EXPECT_FALSE(decode(hex("00 00 00 04 00 00 00 05 61 62 63 64 65 00 00 00"),
                        [&](XDR *x) { return xdr_ktext(x, &got); }));
    EXPECT_EQ(err.text(), "xdr_ktext: failed length 1251\nxdr_ktext: failed length 4\n");
}

// ---- AFS tokens ----

// A token buffer as the cache manager lays it out (native ints): secret
// length 4, "SSSS", clear-token length 24, 5, "KEYBYTES", 6, 7, 8, flags 9,
// cell "cell".
std::vector<char> tokenBuffer(int32_t clearLen = 24) {
    // 4 (secret length) + 4 (secret) + 4 (clear length) + 24 (clear token) + 4 (flags) + 5 (cell
    // name with its NUL) = 45 bytes.
    std::vector<char> buf(45, 0);
    // Writes in the byte order of the host, unlike the wire, and through memcpy because the
    // offsets need not be aligned for an int.
    auto put = [&](size_t off, int32_t v) { memcpy(&buf[off], &v, 4); };
    put(0, 4);
    memcpy(&buf[4], "SSSS", 4);
    put(8, clearLen);
    put(12, 5);
    memcpy(&buf[16], "KEYBYTES", 8);
    put(24, 6);
    put(28, 7);
    put(32, 8);
    put(36, 9);
    memcpy(&buf[40], "cell", 5);
    return buf;
}

// 64 bytes in all. The secret is represented by its length 4 alone, and the key bytes carry a
// count of their own.
const char *kTokenWire =
    "00 00 00 2d 00 00 00 04 00 00 00 18 00 00 00 05"  // tokenLen 45, S, clear length, first int
    " 00 00 00 08 4b 45 59 42 59 54 45 53"              // the key
    " 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 09"  // three ints, flags
    " 00 00 00 04 63 65 6c 6c"                          // cell
    " 00 00 00 02 00 00 00 02 61 78 00 00";             // auxLen, aux

TEST(XdrAfsTokens, TokenLayoutKeepsTheSecretAtHome) {
    std::vector<char> buf = tokenBuffer();
    char aux[] = "ax";
    afsToken tok{45, buf.data(), 2, aux};
    Encoded e = encode([&](XDR *x) { return xdr_afsToken(x, &tok); });
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bytes, hex(kTokenWire));

    afsToken got{};
    ASSERT_TRUE(decode(e.bytes, [&](XDR *x) { return xdr_afsToken(x, &got); }));
    ASSERT_EQ(got.tokenLen, 45);
    std::vector<char> expect = buf;
    memset(&expect[4], 0, 4);  // the secret did not travel
    EXPECT_EQ(std::vector<char>(got.token, got.token + 45), expect);
    ASSERT_EQ(got.auxLen, 2);
    EXPECT_EQ(memcmp(got.aux, "ax", 2), 0);
    xdr_vqdfree(xdrElemCodecOf<xdr_afsToken>, &got, nullptr);
    EXPECT_EQ(got.token, nullptr);
    EXPECT_EQ(got.aux, nullptr);

    // The encoder applies the same rule as the decoder: a clear-token length other than 24, here
    // 12, is refused.
    std::vector<char> bad = tokenBuffer(12);
    afsToken badTok{45, bad.data(), 0, nullptr};
    EXPECT_FALSE(encode([&](XDR *x) { return xdr_afsToken(x, &badTok); }).ok);
}

TEST(XdrAfsTokens, RefusesPartsBeyondTheBuffer) {
    Bytes wire = hex(kTokenWire);
    struct Case {
        // Each case overwrites the four bytes at offset `at` of a good message with `word`, so
        // exactly one number is wrong. Offset 0 is tokenLen, 4 the secret length, 8 the clear
        // length and 52 auxLen. A tokenLen of 0x28 = 40 is used up by 12 + 4 + 24 before the name,
        // and 0x2b = 43 leaves 3 bytes for "cell".
        const char *name;
        size_t at;
        Bytes word;
    } cases[] = {
        {"clear length 12", 8, hex("00 00 00 0c")},
        {"secret beyond tokenLen", 4, hex("00 00 00 64")},
        {"negative secret", 4, hex("ff ff ff fc")},
        {"no room for the cell name", 0, hex("00 00 00 28")},
        {"cell name longer than the room", 0, hex("00 00 00 2b")},
        {"negative tokenLen", 0, hex("ff ff ff ff")},
        {"huge tokenLen", 0, hex("7f ff ff ff")},
        {"auxLen beyond the message", 52, hex("00 10 00 00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = wire;
        std::copy(c.word.begin(), c.word.end(), b.begin() + static_cast<long>(c.at));
        afsToken got{};
        EXPECT_FALSE(decode(b, [&](XDR *x) { return xdr_afsToken(x, &got); }));
        EXPECT_EQ(got.token, nullptr);
        EXPECT_EQ(got.aux, nullptr);
    }
}

TEST(XdrAfsTokens, ListEmptyFailingAndSize) {
    VQDHeader hdr = header(26);
    afsTokens list{};
    // A pointer that is not null but must not be used: decoding an empty list has to replace it
    // with null without reading or freeing it.
    list.tokens = reinterpret_cast<afsToken *>(1);
    ASSERT_TRUE(decode(hex("00 00 00 00"), [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.tokens, nullptr);

    Bytes good = hex(kTokenWire);
    // The count, then the size word of the first token: 0x44 = 68, the 64 bytes of the token plus
    // the size word itself.
    Bytes one = hex("00 00 00 01 00 00 00 44");
    one.insert(one.end(), good.begin(), good.end());
    ASSERT_TRUE(decode(one, [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }));
    ASSERT_EQ(list.count, 1);
    // The result is 79, while the encoded list takes 8 + 64 = 72 bytes, so the two numbers are not
    // interchangeable.
    EXPECT_EQ(xdrsize_afsTokens(&list), 32 + 45 + 2);
    EXPECT_EQ(xdrsize_afsTokens(nullptr), 0);
    Encoded e = encode([&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); });
    EXPECT_EQ(e.bytes, one);
    xdr_vqdfree(xdrElemCodecOf<xdr_afsTokens>, &list, &hdr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.tokens, nullptr);

    // Two tokens, the second with a clear-token length of 12.
    Bytes two = hex("00 00 00 02 00 00 00 44");
    two.insert(two.end(), good.begin(), good.end());
    Bytes second = good;
    // Low byte of the clear-length word at offset 8, changed from 0x18 to 0x0c.
    second[11] = 0x0c;
    Bytes head = hex("00 00 00 44");
    two.insert(two.end(), head.begin(), head.end());
    two.insert(two.end(), second.begin(), second.end());
    // The first token decodes well before the second one fails, so the list has to give up an
    // element that was already complete.
    EXPECT_FALSE(decode(two, [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.tokens, nullptr);

    // A count of 65536 with the data of a single size word behind it.
    EXPECT_FALSE(decode(hex("00 01 00 00 00 00 00 44"), [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }));
    EXPECT_EQ(list.tokens, nullptr);
    EXPECT_FALSE(decode(hex("ff ff ff ff"), [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }));
    EXPECT_EQ(list.count, 0);
}

// A list of `count` tokens, each with a buffer of the largest size (secret
// length 0, cell "c"), as a sender lays it out.
Bytes fullSizeTokenList(int count) {
    // With an empty secret the clear length moves up to offset 4, the clear token takes bytes 8 to
    // 31, the flags 32 to 35, and the cell name starts at 36. The zero fill supplies the NUL after
    // it.
    std::vector<char> buf(AFS_TOKEN_MAXLEN, 0);
    int32_t clearLen = AFS_CLEAR_TOKEN_LEN;
    memcpy(&buf[4], &clearLen, 4);
    buf[36] = 'c';
    // The tokens share one buffer. That works because encoding reads it and the list is not freed
    // here.
    std::vector<afsToken> toks(static_cast<size_t>(count),
                               afsToken{AFS_TOKEN_MAXLEN, buf.data(), 0, nullptr});
    afsTokens list{count, toks.data()};
    VQDHeader hdr = header(26);
    Encoded e =
        encode([&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }, static_cast<size_t>(count) * 64 + 8);
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded and the bytes are returned anyway.
    EXPECT_TRUE(e.ok);
    return e.bytes;
}

// A value of /proc/self/status in KiB.
long statusKiB(const char *key) {
    auto text = vqtest::readFile("/proc/self/status");
    // The newline before the key ties the match to the start of a line, and the colon to the whole
    // key. The number is then read from behind newline, key and colon; atol skips the blanks and
    // stops at the unit. A missing file or key gives -1.
    size_t at = text ? text->find(std::string("\n") + key + ":") : std::string::npos;
    return at == std::string::npos ? -1 : atol(text->c_str() + at + strlen(key) + 2);
}

// Token buffers cost far more memory than their bytes on the wire: a list
// may hold 64 buffers of the largest size, and one beyond is refused and
// released. A hostile list of 1.2 MB commits only a few MiB.
TEST(XdrAfsTokens, ListMemoryIsBounded) {
    VQDHeader hdr = header(26);
    struct Case {
        int count;
        bool ok;
    } cases[] = {{64, true}, {65, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        afsTokens list{};
        EXPECT_EQ(decode(fullSizeTokenList(c.count), [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); }),
                  c.ok);
        EXPECT_EQ(list.count, c.ok ? c.count : 0);
        EXPECT_EQ(list.tokens == nullptr, !c.ok);
        // Called for the refused list too, which must be empty by then.
        freeAFSTokens_(&list);
    }

    Bytes hostile = fullSizeTokenList(20000);
    ASSERT_GT(hostile.size(), 1000000u);
    // The measurement runs in a child, so its memory figures do not include what decoding in the
    // earlier cases did to this process. The message is built beforehand and so belongs to the
    // starting level.
    std::string got = vqtest::childOutput([&] {
        // Writing 5 resets the peak resident size to the current one, so VmHWM minus the earlier
        // VmRSS is the growth caused by decoding.
        FILE *fp = fopen("/proc/self/clear_refs", "w");  // the peak starts from now
        if (fp == nullptr || fputs("5", fp) < 0 || fclose(fp) != 0) return std::string("no clear_refs");
        long before = statusKiB("VmRSS");
        afsTokens list{};
        bool ok = decode(hostile, [&](XDR *x) { return xdr_afsTokens(x, &list, &hdr); });
        long peak = statusKiB("VmHWM");
        return std::string(ok || list.tokens != nullptr ? "kept " : "refused ") +
               std::to_string(peak - before);
    });
    // rfind with position 0 tests for a prefix. The text "no clear_refs" fails here too, so a
    // child that could not measure does not pass.
    EXPECT_EQ(got.rfind("refused ", 0), 0u) << got;
    size_t space = got.find(' ');
    ASSERT_NE(space, std::string::npos) << got;
    EXPECT_LT(atol(got.c_str() + space + 1), 16 * 1024) << "KiB of peak resident growth";
}

}  // namespace
