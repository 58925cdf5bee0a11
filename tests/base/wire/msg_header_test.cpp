// Message header codecs, strict checking and message framing.
#include "base/wire/msg_header.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wire/auth_block.h"
#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pairs of priority and text in the order the log sent them. Nothing empties it between tests, so
// a test that counts lines must go through recordLog or clear it by hand.
std::vector<std::pair<int, std::string>> g_lines;
void recOpen(const char *, int, int) {}
void recSend(int priority, const char *text) { g_lines.emplace_back(priority, text); }
void recClose(void) {}
int recMask(int) { return 0; }

class MsgHeader : public ::testing::Test {
protected:
    // The strict-checking decision and the header length are remembered for the whole process, so
    // each test has to forget them first; otherwise an earlier test that chose 24-byte headers
    // would change the sizes expected here. The null values leave both parameters unset, which
    // gives 16-byte headers.
    void SetUp() override {
        resetMsgHeader_();
        setConfParam("VQD_STRICT_CHECKING", nullptr);
        setConfParam("VQD_SECURE_COMM", nullptr);
        logclass = 0;
        vqerrno = 0;
    }
    // The recorder is taken out before the log state is reset, so a test that never calls
    // recordLog does not write into g_lines by accident.
    void TearDown() override {
        vq_setSyslogSeam_(nullptr);
        resetLog_();
        logclass = 0;
    }
    // Records every log line of any level through the system-log seam
    // (levels above LOG_DEBUG arrive as LOG_DEBUG); repeats are not folded.
    void recordLog() {
        syslogSeam ops{recOpen, recSend, recClose, recMask};
        vq_setSyslogSeam_(&ops);
        resetLog_();
        _vq_openlog("msghdr", nullptr, 0, "LOG_DEBUG3");
        // Cleared last, so that a line written while the log is opened is not counted among those
        // of the test.
        g_lines.clear();
    }
    // A null argument leaves that parameter unset, which is not the same as an empty string: an
    // empty VQD_STRICT_CHECKING still overrules VQD_SECURE_COMM.
    static void strict(const char *strictChecking, const char *secureComm) {
        setConfParam("VQD_STRICT_CHECKING", strictChecking);
        setConfParam("VQD_SECURE_COMM", secureComm);
    }
};

// Returns just the bytes the codec produced, cut at the stream position, so the size of the result
// tells 16-byte from 24-byte headers. The header is not const because encoding writes the version,
// and in strict mode the check word, back into it.
Bytes encodeWith(bool_t (*codec)(XDR *, VQDHeader *), VQDHeader *hdr) {
    uint8_t buf[64] = {};
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(buf), sizeof buf, XDR_ENCODE);
    EXPECT_TRUE(codec(&x, hdr));
    Bytes out(buf, buf + xdr_getpos(&x));
    xdr_destroy(&x);
    return out;
}

// The bytes are taken by value because the XDR stream needs a writable pointer, and the copy keeps
// shared constants such as kStrictInfo intact. The stream is as long as the vector, so a codec
// that wants more data fails.
bool decodeWith(bool_t (*codec)(XDR *, VQDHeader *), Bytes bytes, VQDHeader *hdr) {
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()), XDR_DECODE);
    const bool ok = codec(&x, hdr);
    xdr_destroy(&x);
    return ok;
}

// Reads until `len` bytes or end of file, like a fixed-length reader that
// reports how much it got.
int readUpTo(int fd, char *buf, int len) {
    int got = 0;
    while (got < len) {
        ssize_t n = read(fd, buf + got, static_cast<size_t>(len - got));
        // End of file and a read error both stop the loop, so the result is the count so far and
        // never negative. The caller sees either one as a short read.
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    return got;
}

Bytes g_written;
// Negative means no limit; any other value caps what recordWrite accepts, which imitates a short
// write. It keeps its value between tests, so each test that writes sets it first.
int g_writeLimit = -1;
// Replaces the earlier bytes instead of adding to them, so g_written holds one call's data. With a
// limit of 20 and a 56-byte message it keeps 20 bytes and returns 20.
int recordWrite(int, char *buf, int len) {
    int n = g_writeLimit >= 0 && g_writeLimit < len ? g_writeLimit : len;
    g_written.assign(buf, buf + n);
    return n;
}

// Lets a test prove that a message was refused before any read took place.
int g_readCalls = 0;
Bytes g_toRead;
// Hands out bytes from the front of g_toRead and removes them, so a header read followed by a body
// read gets consecutive parts of one queue. When the queue holds less than asked for, the count
// comes back short, as from a peer that stopped sending.
int serveRead(int, char *buf, int len) {
    ++g_readCalls;
    int n = std::min<int>(len, static_cast<int>(g_toRead.size()));
    memcpy(buf, g_toRead.data(), static_cast<size_t>(n));
    g_toRead.erase(g_toRead.begin(), g_toRead.begin() + n);
    return n;
}

// A body of ten ints 1..10 (40 bytes).
struct TenInts {
    int v[10];
};
// One codec serves both directions, since the stream decides whether xdr_int encodes or decodes.
// It stops at the first int that finds no room or no data, which the tests for short buffers rely
// on. The header argument is there only to fit the body codec signature.
bool_t xdr_tenInts(XDR *xdrs, void *body, VQDHeader *) {
    auto *t = static_cast<TenInts *>(body);
    for (int &v : t->v)
        if (!xdr_int(xdrs, &v)) return FALSE;
    return TRUE;
}

TEST_F(MsgHeader, BatchHeaderGoldenBytesNormalMode) {
    VQDHeader h;
    // The fill pattern proves that initVQDHeader_ really sets the fields the test leaves alone: a
    // reserved field or flags still holding 0x5a would show up in the golden bytes.
    memset(&h, 0x5a, sizeof h);
    initVQDHeader_(&h);
    EXPECT_EQ(h.pid, static_cast<uint32_t>(getpid()));
    h.opCode = -1;
    h.refCode = 65535;
    h.length = 96;
    h.version = 5;  // the encoder stamps its own
    // Both opCode -1 and refCode 65535 become 0xffff, so the first word is all ones; decoding must
    // bring back the signed and the unsigned value. 0x1b is version 27 and 0x60 is the length 96.
    const Bytes golden = {0xff, 0xff, 0xff, 0xff, 0x1b, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(encodeWith(xdr_VQDHeader, &h), golden);
    EXPECT_EQ(h.version, 27);
    EXPECT_EQ(getVqdHeaderLen(), 16);

    VQDHeader d{};
    ASSERT_TRUE(decodeWith(xdr_VQDHeader, golden, &d));
    EXPECT_EQ(d.opCode, -1);
    EXPECT_EQ(d.refCode, 65535);
    EXPECT_EQ(d.version, 27);
    EXPECT_EQ(d.length, 96u);
    EXPECT_EQ(d.flags, 0u);
}

// Each field has its own value, so a swapped position or a lost sign shows. The second word is
// packed from version 26 (0x1a), reserved 0xab and reserved0 -3 (0xfffd).
TEST_F(MsgHeader, WordPackingOfEveryField) {
    RUKHeader h{};
    h.opCode = -2;
    h.refCode = 0x1234;
    h.reserved = 0xab;
    h.reserved0 = -3;
    h.length = 0xdeadbeef;
    h.flags = 0x01020304;
    const Bytes golden = {0xff, 0xfe, 0x12, 0x34, 0x1a, 0xab, 0xff, 0xfd,
                          0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(encodeWith(xdr_RUKHeader, &h), golden);
    EXPECT_EQ(h.version, 26);
    RUKHeader d{};
    ASSERT_TRUE(decodeWith(xdr_RUKHeader, golden, &d));
    EXPECT_EQ(d.opCode, -2);
    EXPECT_EQ(d.reserved, 0xab);
    EXPECT_EQ(d.reserved0, -3);
    EXPECT_EQ(d.length, 0xdeadbeefu);
    // Any version decodes: the body codecs gate on it.
    Bytes v99 = golden;
    // Byte 4, the first of the second word, is the version.
    v99[4] = 99;
    ASSERT_TRUE(decodeWith(xdr_RUKHeader, v99, &d));
    EXPECT_EQ(d.version, 99);
}

// A 24-byte strict header: the four usual words, the pid and the check word. The first term is
// w0^w2^pid = 0x00010002 ^ 0x60 ^ 0x1234 = 0x00011256, the second is w1^w3 = 0x1a000000, and their
// OR gives 0x1a011256.
const Bytes kStrictInfo = {0x00, 0x01, 0x00, 0x02, 0x1a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x1a, 0x01, 0x12, 0x56};

TEST_F(MsgHeader, StrictInformationHeaderGoldenBytesAndCheckWord) {
    strict("Y", nullptr);
    RUKHeader h{};
    h.opCode = 1;
    h.refCode = 2;
    h.length = 0x60;
    h.pid = 0x1234;
    EXPECT_EQ(encodeWith(xdr_RUKHeader, &h), kStrictInfo);
    EXPECT_EQ(h.checkSum, 0x1a011256u);
    EXPECT_EQ(getVqdHeaderLen(), 24);

    // Exactly the strict header length, since xdr_packRUKHeader is given no buffer size and has to
    // agree with getVqdHeaderLen.
    char packed[24];
    ASSERT_EQ(xdr_packRUKHeader(packed, &h), 1);
    EXPECT_EQ(Bytes(packed, packed + 24), kStrictInfo);

    RUKHeader d{};
    ASSERT_TRUE(decodeWith(xdr_RUKHeader, kStrictInfo, &d));
    EXPECT_EQ(d.pid, 0x1234u);
    EXPECT_EQ(d.checkSum, 0x1a011256u);
}

// The terms behind kStrictInfo share no bits, so OR and XOR would agree there. Here both contain
// 0xff00, which makes the two operations give different words.
TEST_F(MsgHeader, CheckWordIsAnOrOfTheTwoXorTerms) {
    strict("y", nullptr);
    // w0^w2^pid = 0x0000ff00, w1^w3 = 0x1b00ff00: XOR would give 0x1b000000.
    VQDHeader h{};
    h.opCode = 0;
    h.refCode = 0;
    h.reserved0 = static_cast<int16_t>(0xff00);
    h.length = 0;
    h.pid = 0xff00;
    const Bytes bytes = encodeWith(xdr_VQDHeader, &h);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.end()), (Bytes{0x1b, 0x00, 0xff, 0x00}));
}

TEST_F(MsgHeader, AlteredCheckWordFailsReadDecodeHdr) {
    strict("Y", nullptr);
    recordLog();
    // Byte 23 lies in the check word itself, byte 19 in the pid and byte 2 in refCode, so the
    // check must notice a change on either side of the comparison. Flipping byte 2, for instance,
    // turns the computed word into 0x1a011356, while the header still carries 0x1a011256.
    for (size_t byte : {size_t(23), size_t(19), size_t(2)}) {
        SCOPED_TRACE(byte);
        g_toRead = kStrictInfo;
        g_toRead[byte] ^= 0x01;
        char buf[24];
        XDR x;
        xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
        RUKHeader h{};
        vqerrno = 0;
        // Started afresh for each byte, so that the count of exactly one line below applies to
        // this round alone.
        recordLog();
        EXPECT_EQ(readDecodeHdr_(-1, buf, serveRead, &x, &h), -1);
        xdr_destroy(&x);
        // Error 1 with result -1 marks a header that arrived whole but did not decode. A short
        // read gives -2 and error 2 instead.
        EXPECT_EQ(vqerrno, 1);
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].first, LOG_ERR);
        EXPECT_NE(g_lines[0].second.find("xdr_RUKHeader: Decode failed. Checksum validation failed."),
                  std::string::npos);
    }
    // The batch codec refuses it silently.
    Bytes bad = kStrictInfo;
    bad[23] ^= 0x01;
    g_lines.clear();
    VQDHeader d{};
    EXPECT_FALSE(decodeWith(xdr_VQDHeader, bad, &d));
    EXPECT_TRUE(g_lines.empty());
}

// VQD_STRICT_CHECKING decides whenever it is set, even to an empty string; VQD_SECURE_COMM counts
// only when the first is unset. Just the single letter y or Y means strict, so "yes" gives 0.
TEST_F(MsgHeader, StrictDecisionFromTheTwoParameters) {
    struct Row {
        const char *strictChecking;
        const char *secureComm;
        int expected;
    };
    const Row rows[] = {
        {"Y", nullptr, 1}, {"y", "n", 1},     {"n", "y", 0},      {nullptr, "y", 1},  {nullptr, "Y", 1},
        {nullptr, nullptr, 0}, {"yes", nullptr, 0}, {nullptr, "no", 0}, {"", "y", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.strictChecking ? r.strictChecking : "(unset)") + "/" +
                     (r.secureComm ? r.secureComm : "(unset)"));
        // Without this the first row's decision would stand for all the others.
        resetMsgHeader_();
        strict(r.strictChecking, r.secureComm);
        EXPECT_EQ(isVqdSecureDaemon(), r.expected);
        EXPECT_EQ(getVqdHeaderLen(), r.expected ? 24 : 16);
        VQDHeader h{};
        EXPECT_EQ(encodeWith(xdr_VQDHeader, &h).size(), r.expected ? 24u : 16u);
    }
}

TEST_F(MsgHeader, DecisionsAreLoggedUnderCommClassAndKept) {
    recordLog();
    // Set after recordLog and before the first question, because the line is written only when the
    // decision is made. The second call returns the kept answer and adds no line.
    logclass = LC_COMM;
    strict("y", nullptr);
    EXPECT_EQ(isVqdSecureDaemon(), 1);
    strict("n", nullptr);
    EXPECT_EQ(isVqdSecureDaemon(), 1);  // kept for the process
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].first, LOG_DEBUG);
    EXPECT_NE(g_lines[0].second.find("VQD uses strict checking"), std::string::npos);
}

// The batch codec reads the parameters again when logclass has changed, but only until
// getVqdHeaderLen has been asked. The sizes go 16, 16 (parameter changed, class not), 24 (class
// changed), and then stay at 24 although both change again.
TEST_F(MsgHeader, BatchFormRedecidesOnLogClassChangeUntilHeaderLengthIsFixed) {
    VQDHeader h{};
    EXPECT_EQ(encodeWith(xdr_VQDHeader, &h).size(), 16u);
    strict("y", nullptr);
    EXPECT_EQ(encodeWith(xdr_VQDHeader, &h).size(), 16u);  // same log classes: kept
    logclass = LC_TRACE;
    EXPECT_EQ(encodeWith(xdr_VQDHeader, &h).size(), 24u);  // re-read
    EXPECT_EQ(getVqdHeaderLen(), 24);
    strict("n", nullptr);
    logclass = LC_EXEC;
    // H is fixed now; the batch form follows it so that headers fit their room.
    EXPECT_EQ(encodeWith(xdr_VQDHeader, &h).size(), 24u);
}

TEST_F(MsgHeader, VersionLineUnderXdrVersionClass) {
    recordLog();
    logclass = LC_XDRVERSION;
    // Operation 7 in the first half word and version 17 (0x11) in byte 4, the two numbers the log
    // lines must show.
    const Bytes bytes = {0x00, 0x07, 0x00, 0x00, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    RUKHeader h{};
    ASSERT_TRUE(decodeWith(xdr_RUKHeader, bytes, &h));
    ASSERT_TRUE(decodeWith(xdr_VQDHeader, bytes, &h));
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_NE(g_lines[0].second.find("XDR Version of the operation(7) is 17"), std::string::npos);
    EXPECT_NE(g_lines[1].second.find("xdr_VQDHeader: XDR Version is 17"), std::string::npos);
}

// A kind-3 block of 56 bytes: "ann" and a 24-byte token.
const Bytes kAuth56 = {
    0x00, 0x00, 0x03, 0xe8, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x03, 0x61, 0x6e, 0x6e, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x18, 'A',  'B',  'C',  'D',
    'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',  'P',  'Q',  'R',  'S',  'T',
    'U',  'V',  'W',  'X',  0x00, 0x00, 0x00, 0x02};

// The auth block goes between header and body, and the length counts both but not the header: 56 +
// 40 = 96, with the stream ending at 16 + 96 = 112. The option argument 0 lets the encoder compute
// that length.
TEST_F(MsgHeader, FramesHeaderAuthBlockAndBody) {
    char token[] = "ABCDEFGHIJKLMNOPQRSTUVWX";
    vqdAuth auth{};
    auth.uid = 1000;
    auth.gid = 100;
    strcpy(auth.userName, "ann");
    auth.kind = VQD_AUTH_IDGATE;
    // The token pointer refers to the local array, so the array has to outlive the encoding, and
    // nothing is freed afterwards.
    auth.k.authToken.len = 24;
    auth.k.authToken.data = token;
    TenInts body{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    VQDHeader h;
    initVQDHeader_(&h);
    h.opCode = 37;
    h.refCode = 9;

    std::vector<char> buf(256);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ASSERT_EQ(xdr_encodeMsg(&x, &body, &h, xdr_tenInts, 0, &auth), 1);
    EXPECT_EQ(h.length, 96u);
    EXPECT_EQ(xdr_getpos(&x), 16u + 96u);
    xdr_destroy(&x);

    Bytes expected = {0x00, 0x25, 0x00, 0x09, 0x1b, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), kAuth56.begin(), kAuth56.end());
    for (uint8_t i = 1; i <= 10; ++i) expected.insert(expected.end(), {0, 0, 0, i});
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 112), expected);
}

// The body starts at offset 24 here instead of 16. The length still leaves out the header, so it
// stays 40 while the stream ends at 64.
TEST_F(MsgHeader, FramingInStrictModeLeavesRoomForTheLongHeader) {
    strict("y", nullptr);
    TenInts body{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    RUKHeader h{};
    std::vector<char> buf(128);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    ASSERT_EQ(xdr_encodeMsg_RUK(&x, &body, &h, xdr_tenInts, 0, nullptr), 1);
    EXPECT_EQ(h.length, 40u);
    EXPECT_EQ(xdr_getpos(&x), 64u);
    EXPECT_EQ(h.version, 26);
    xdr_destroy(&x);
    EXPECT_EQ(Bytes(buf.begin() + 24, buf.begin() + 28), (Bytes{0, 0, 0, 1}));
}

// With option 1 the encoder leaves the length as the caller set it. The header can then announce
// 4096 bytes (0x1000) although there is no body and the stream stops after 16.
TEST_F(MsgHeader, CallerLengthKeptWithOptionBitZero) {
    VQDHeader h;
    initVQDHeader_(&h);
    h.length = 4096;
    char buf[64];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ASSERT_EQ(xdr_encodeMsg(&x, nullptr, &h, nullptr, 1, nullptr), 1);
    EXPECT_EQ(h.length, 4096u);
    EXPECT_EQ(xdr_getpos(&x), 16u);
    xdr_destroy(&x);
    EXPECT_EQ(Bytes(buf + 8, buf + 12), (Bytes{0x00, 0x00, 0x10, 0x00}));
}

// The message needs 16 + 40 = 56 bytes, so a 40-byte buffer has room for the header but not for
// all ten ints. An 8-byte stream cannot even take the header.
TEST_F(MsgHeader, FramingFailsWhenTheMessageDoesNotFit) {
    TenInts body{};
    VQDHeader h{};
    char buf[40];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(xdr_encodeMsg(&x, &body, &h, xdr_tenInts, 0, nullptr), 0);
    xdr_destroy(&x);
    xdrmem_create(&x, buf, 8, XDR_ENCODE);
    EXPECT_EQ(xdr_encodeMsg(&x, nullptr, &h, nullptr, 0, nullptr), 0);
    xdr_destroy(&x);

    // g_written may still hold bytes from an earlier test, and the check below must show that a
    // failed encoding leads to no write at all.
    g_written.clear();
    g_writeLimit = -1;
    vqerrno = 0;
    EXPECT_EQ(writeEncodeMsg_(3, buf, sizeof buf, &h, &body, recordWrite, xdr_tenInts, 0), -1);
    EXPECT_EQ(vqerrno, 1);
    EXPECT_TRUE(g_written.empty());
}

TEST_F(MsgHeader, WritesWholeMessagesAndHeaders) {
    TenInts body{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    RUKHeader h{};
    h.opCode = 4;
    h.refCode = 77;
    char buf[128];
    g_writeLimit = -1;
    ASSERT_EQ(writeEncodeMsg_(3, buf, sizeof buf, &h, &body, recordWrite, xdr_tenInts, 0), 0);
    ASSERT_EQ(g_written.size(), 56u);
    // 0x28 is the computed body length 40, and 0x4d is refCode 77.
    EXPECT_EQ(Bytes(g_written.begin(), g_written.begin() + 16),
              (Bytes{0x00, 0x04, 0x00, 0x4d, 0x1a, 0, 0, 0, 0, 0, 0, 0x28, 0, 0, 0, 0}));

    // Only 20 of the 56 bytes are accepted. The result -2 with error 2 lets a caller tell a failed
    // write from a failed encoding, which gives -1 with error 1.
    g_writeLimit = 20;
    vqerrno = 0;
    EXPECT_EQ(writeEncodeMsg_(3, buf, sizeof buf, &h, &body, recordWrite, xdr_tenInts, 0), -2);
    EXPECT_EQ(vqerrno, 2);

    g_writeLimit = -1;
    // A header sent alone must not announce a body, so the writer sets the length to 0 in the
    // caller's struct as well as on the wire. The 500 makes that visible.
    h.length = 500;
    ASSERT_EQ(writeEncodeHdr_RUK_(3, &h, recordWrite), 0);
    EXPECT_EQ(h.length, 0u);
    EXPECT_EQ(g_written, (Bytes{0x00, 0x04, 0x00, 0x4d, 0x1a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    VQDHeader b{};
    b.opCode = -1;
    ASSERT_EQ(writeEncodeHdr_(3, &b, recordWrite), 0);
    EXPECT_EQ(g_written, (Bytes{0xff, 0xff, 0x00, 0x00, 0x1b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // One byte less than the 16-byte header already counts as a failed write.
    g_writeLimit = 15;
    vqerrno = 0;
    EXPECT_EQ(writeEncodeHdr_(3, &b, recordWrite), -2);
    EXPECT_EQ(vqerrno, 2);
}

TEST_F(MsgHeader, ReadDecodeHdrShortReadFromAPeerThatCloses) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(write(sv[1], "0123456789", 10), 10);
    // Closing the peer before reading makes readUpTo meet the end of the stream after 10 bytes;
    // with the peer open it would block waiting for the rest of the header.
    close(sv[1]);
    vqtest::EnvGuard env;
    // Fixes the host part of the log file name that is read back below.
    env.set("VIRTUAL_HOSTNAME", "hosta");
    vqtest::TempDir dir;
    // This test logs to a file because the system-log seam delivers every level above LOG_DEBUG as
    // LOG_DEBUG, which would hide the level 9 checked below.
    _vq_openlog("msghdr", dir.path().c_str(), 0, "LOG_DEBUG3");
    logclass = LC_COMM;
    char buf[24];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
    RUKHeader h{};
    EXPECT_EQ(readDecodeHdr_(sv[0], buf, readUpTo, &x, &h), -2);
    EXPECT_EQ(vqerrno, 2);
    xdr_destroy(&x);
    close(sv[0]);
    // File lines carry the level: "<time> <pid> <level> <version> <message>".
    const std::string text = vqtest::readFile(dir.file("msghdr.log.hosta")).value_or("");
    EXPECT_NE(text.find(" " + std::to_string(getpid()) + " 9 "), std::string::npos) << text;
    EXPECT_NE(text.find("readDecodeHdr_: read only 10 bytes"), std::string::npos) << text;
}

// Header and body come from one queue, so the header read must take exactly 16 bytes although its
// buffer has 24; otherwise the auth block would start at the wrong place.
TEST_F(MsgHeader, ReadsHeaderThenAuthBlockAndBody) {
    g_toRead = {0x00, 0x00, 0x00, 0x09, 0x1b, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0};
    g_toRead.insert(g_toRead.end(), kAuth56.begin(), kAuth56.end());
    for (uint8_t i = 1; i <= 10; ++i) g_toRead.insert(g_toRead.end(), {0, 0, 0, i});
    char hbuf[24];
    XDR x;
    xdrmem_create(&x, hbuf, sizeof hbuf, XDR_DECODE);
    RUKHeader h{};
    ASSERT_EQ(readDecodeHdr_(-1, hbuf, serveRead, &x, &h), 0);
    xdr_destroy(&x);
    EXPECT_EQ(h.refCode, 9);
    ASSERT_EQ(h.length, 96u);

    // The body buffer is sized from the decoded length, and the stream is created again over it
    // before the body is read.
    std::vector<char> body(h.length);
    xdrmem_create(&x, body.data(), h.length, XDR_DECODE);
    vqdAuth auth{};
    TenInts t{};
    ASSERT_EQ(readDecodeMsg_(-1, body.data(), &h, serveRead, &x, &t, xdr_tenInts, &auth), 0);
    xdr_destroy(&x);
    EXPECT_STREQ(auth.userName, "ann");
    EXPECT_EQ(auth.k.authToken.len, 24);
    EXPECT_EQ(auth.options, 2);
    // The last int is right only if the auth codec consumed exactly its 56 bytes before the body
    // codec started.
    EXPECT_EQ(t.v[9], 10);
    XDR f;
    // A free pass through the codec releases what decoding allocated for the auth block. It
    // touches no buffer, so the stream can be created with null and size 0.
    xdrmem_create(&f, nullptr, 0, XDR_FREE);
    xdr_vqdAuth(&f, &auth, &h);
    xdr_destroy(&f);
}

TEST_F(MsgHeader, ReadDecodeMsgErrors) {
    char buf[64];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
    RUKHeader h{};
    h.version = 26;

    // Above the body limit: refused before anything is read.
    h.length = 0x20000001u;
    g_readCalls = 0;
    EXPECT_EQ(readDecodeMsg_(-1, buf, &h, serveRead, &x, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 84);
    EXPECT_EQ(g_readCalls, 0);
    // As a signed int this would be -1 and slip under an upper limit, so the check has to treat
    // the length as unsigned.
    h.length = 0xffffffffu;
    EXPECT_EQ(readDecodeMsg_(-1, buf, &h, serveRead, &x, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(vqerrno, 84);

    // Short body.
    h.length = 40;
    // Only 12 of the 40 bytes announced can be served, so the failure is a short read (-2, error
    // 2) and the body codec's result does not matter.
    g_toRead = Bytes(12, 0);
    TenInts t{};
    EXPECT_EQ(readDecodeMsg_(-1, buf, &h, serveRead, &x, &t, xdr_tenInts, nullptr), -2);
    EXPECT_EQ(vqerrno, 2);

    // Body codec runs out of data.
    h.length = 8;
    // All 8 announced bytes arrive, so reading succeeds. They hold two ints, and the codec fails
    // on the third, which gives -1 with error 1.
    g_toRead = Bytes(8, 0);
    xdr_destroy(&x);
    xdrmem_create(&x, buf, 8, XDR_DECODE);
    // Cleared because the short read above left 2 behind.
    vqerrno = 0;
    EXPECT_EQ(readDecodeMsg_(-1, buf, &h, serveRead, &x, &t, xdr_tenInts, nullptr), -1);
    EXPECT_EQ(vqerrno, 1);
    xdr_destroy(&x);
}

// The message ends after the header's `length` bytes even where the caller's
// stream over its buffer is longer: the codec never reads the stale bytes
// beyond, and a codec that needs them fails with error 1.
TEST_F(MsgHeader, ReadDecodeMsgDecodesOnlyTheLengthGiven) {
    // Lengths 4 and 36 carry one and nine ints, so ten can be decoded only from the full 40 bytes.
    // Reading on into the 0x11 filler would make the shorter cases succeed with wrong values.
    struct Case {
        uint32_t length;
        int rc;
    } cases[] = {{4, -1}, {36, -1}, {40, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        char buf[64];
        memset(buf, 0x11, sizeof buf);  // what an earlier message left
        XDR x;
        xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
        RUKHeader h{};
        h.version = 26;
        h.length = c.length;
        g_toRead.clear();
        for (uint8_t i = 1; i <= c.length / 4; ++i) g_toRead.insert(g_toRead.end(), {0, 0, 0, i});
        TenInts t{};
        vqerrno = 0;
        EXPECT_EQ(readDecodeMsg_(-1, buf, &h, serveRead, &x, &t, xdr_tenInts, nullptr), c.rc);
        EXPECT_EQ(vqerrno, c.rc == 0 ? 0 : 1);
        if (c.rc == 0) {
            EXPECT_EQ(t.v[9], 10);
            // The caller's own 64-byte stream must end up just past the message, even though
            // decoding was limited to the length given.
            EXPECT_EQ(xdr_getpos(&x), 40u);
        }
        xdr_destroy(&x);
    }
}

}  // namespace
