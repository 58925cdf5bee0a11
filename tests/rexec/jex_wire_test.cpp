// Wire forms of the execution server's and the file service's messages:
// hand-written byte vectors from the field tables, the portable error and
// terminal tables, and the bounds the decoders put on what a peer sends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/runtime/vq_errno.h"
#include "rexec/jex_framing.h"
#include "rexec/jex_records.h"
#include "rexec/portable_errno.h"
#include "rexec/portable_termios.h"
#include "rexec/rfile_records.h"
#include "tests/support/xdr_bytes.h"

using vqtest::Bytes;
using vqtest::Wire;

namespace {

template <typename R, typename F>
vqtest::Encoded enc(F codec, R *rec, unsigned version = 27) {
    VQDHeader hdr = vqtest::header(version);
    return vqtest::encode([&](XDR *x) { return codec(x, rec, &hdr); });
}

template <typename R, typename F>
bool dec(F codec, R *rec, const Bytes &in, unsigned version = 27) {
    VQDHeader hdr = vqtest::header(version);
    return vqtest::decode(in, [&](XDR *x) { return codec(x, rec, &hdr); });
}

Bytes zeros(int words) {
    Wire w;
    for (int i = 0; i < words; i++) w.w(0);
    return w.b;
}

}  // namespace

TEST(PortableErrno, TableAndEdges) {
    struct {
        int local, portable;
    } encodes[] = {{EAGAIN, 11}, {ENOENT, 2}, {ENOSYS, 71}, {EDEADLK, 69}, {-5, -5}, {0, 0}};
    for (auto c : encodes) EXPECT_EQ(errnoEncode_(c.local), c.portable) << c.local;
    // A local number below 72 that the table lacks is 0; from 72 on it passes.
    EXPECT_EQ(errnoEncode_(ENOMSG), 0);  // 42 on this system, not in the table
    EXPECT_EQ(errnoEncode_(EDQUOT), EDQUOT);
    struct {
        int portable, local;
    } decodes[] = {{35, EAGAIN}, {2, ENOENT}, {-5, -5}, {71, ENOSYS}, {100000, 0}};
    for (auto c : decodes) EXPECT_EQ(errnoDecode_(c.portable), c.local) << c.portable;
}

TEST(PortableTermios, Cr3AndSpeedGoldenAndBack) {
    struct termios tio = {};
    tio.c_oflag = CR3;
    cfsetospeed(&tio, B57600);
    tio.c_cc[VINTR] = 3;
    tio.c_cc[VLNEXT] = 22;
    auto out = vqtest::encode([&](XDR *x) { return encodeTermios_(x, &tio); });
    ASSERT_TRUE(out.ok);
    // Modes in, out (CRDLY, CR1, CR2, CR3 = bits 11, 13, 14, 15), ctrl, local;
    // speed index 0 (B57600 is not in the table); 18 characters.
    Wire want;
    want.w(0).w(0xE800).w(0).w(0).w(0).w(3);
    for (int i = 1; i < 17; i++) want.w(0);
    want.w(22);
    EXPECT_EQ(out.bytes, want.b);

    struct termios back;
    memset(&back, 0x55, sizeof(back));
    ASSERT_TRUE(vqtest::decode(out.bytes, [&](XDR *x) { return decodeTermios_(x, &back); }));
    EXPECT_EQ(back.c_oflag, static_cast<tcflag_t>(CR3));
    EXPECT_EQ(cfgetospeed(&back), static_cast<speed_t>(B0));
    EXPECT_EQ(back.c_cc[VINTR], 3);
    EXPECT_EQ(back.c_cc[VLNEXT], 22);
    EXPECT_EQ(back.c_cc[NCCS - 1], 0);  // slots the table does not name are cleared
}

TEST(PortableTermios, RawModeKeepsNamedFlagsAndBadSpeedIndexFails) {
    struct termios tio = {};
    tio.c_iflag = ICRNL | IXON;
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    tio.c_lflag = ISIG | IEXTEN;  // raw: no ICANON, no ECHO
    cfsetospeed(&tio, B9600);
    auto out = vqtest::encode([&](XDR *x) { return encodeTermios_(x, &tio); });
    ASSERT_TRUE(out.ok);
    // ICRNL is bit 8, IXON bit 10; CLOCAL 0, CREAD 1, CSIZE 2 and CS8 6 (CS6
    // and CS7 are inside CS8's bits as well); ISIG 0, IEXTEN 9; B9600 index 13.
    Wire head;
    head.w(0x500).w(0).w(0x77).w(0x201).w(13);
    EXPECT_EQ(Bytes(out.bytes.begin(), out.bytes.begin() + 20), head.b);
    struct termios back = {};
    ASSERT_TRUE(vqtest::decode(out.bytes, [&](XDR *x) { return decodeTermios_(x, &back); }));
    EXPECT_EQ(back.c_iflag, tio.c_iflag);
    EXPECT_EQ(back.c_cflag, tio.c_cflag);
    EXPECT_EQ(back.c_lflag, tio.c_lflag);
    EXPECT_EQ(cfgetospeed(&back), static_cast<speed_t>(B9600));

    Bytes bad = out.bytes;
    bad[19] = 16;  // speed index outside the table
    EXPECT_FALSE(vqtest::decode(bad, [&](XDR *x) { return decodeTermios_(x, &back); }));
}

TEST(JexRecords, CommandBillGoldenAndDecodeBounds) {
    jexCmdBill bill = {};
    bill.retPort = htons(12345);
    bill.rtid = 1;
    bill.umask = 022;
    bill.options = 4;
    strcpy(bill.cwd, "/tmp");
    char arg0[] = "_rf_Server_";
    char *argv[] = {arg0, nullptr};
    bill.argv = argv;
    bill.limits[0] = {1, 2, 3, 4};
    auto out = enc(xdr_jexCmdBill, &bill);
    ASSERT_TRUE(out.ok);
    Wire want;
    want.w(2).add(vqtest::hex("30 39 00 00")).w(1).w(022).w(0).w(4).s("/tmp").w(1).s("_rf_Server_").w(12);
    want.elem(Wire().w(1).w(2).w(3).w(4));
    for (int i = 1; i < 12; i++) want.elem(zeros(4));
    EXPECT_EQ(out.bytes, want.b);

    // 20 limits on the wire fill exactly 12 slots; no arguments decode to an
    // empty list.
    Wire many;
    many.w(2).add(vqtest::hex("30 39 00 00")).w(7).w(0).w(0).w(0).s("/").w(0).w(20);
    for (int i = 0; i < 20; i++) many.elem(Wire().w(i).w(0).w(0).w(0));
    jexCmdBill got = {};
    ASSERT_TRUE(dec(xdr_jexCmdBill, &got, many.b));
    ASSERT_NE(got.argv, nullptr);
    EXPECT_EQ(got.argv[0], nullptr);
    EXPECT_EQ(got.limits[11].curl, 11u);
    vqtest::release([&](XDR *x) { return xdr_jexCmdBill(x, &got, nullptr); });

    // A hostile argument count is refused before anything is allocated.
    Wire hostile;
    hostile.w(2).add(vqtest::hex("30 39 00 00")).w(7).w(0).w(0).w(0).s("/").w(0x7fffffff);
    jexCmdBill bad = {};
    EXPECT_FALSE(dec(xdr_jexCmdBill, &bad, hostile.b));
    EXPECT_EQ(bad.argv, nullptr);
    // A directory beyond 1024 characters does not encode.
    memset(bill.cwd, 'd', 1025);
    bill.cwd[1025] = '\0';
    EXPECT_FALSE(enc(xdr_jexCmdBill, &bill).ok);
}

TEST(JexRecords, ConnectByHeaderVersion) {
    Wire body;
    body.w(0).w(3).w(3).add(vqtest::hex("61 62 63 00")).w(7);
    struct {
        unsigned version;
        int dataLen;
        int options;
    } cases[] = {{2, 0, 0}, {18, 3, 0}, {19, 3, 7}};
    for (auto c : cases) {
        jexConnect req = {};
        req.options = 99;
        ASSERT_TRUE(dec(xdr_jexConnect, &req, body.b, c.version)) << c.version;
        EXPECT_EQ(req.authData.len, c.dataLen) << c.version;
        EXPECT_EQ(req.options, c.options) << c.version;
        free(req.authData.data);
    }
    jexConnect req = {};
    req.authData = {3, const_cast<char *>("abc")};
    req.options = 7;
    EXPECT_EQ(enc(xdr_jexConnect, &req).bytes, body.b);
}

TEST(JexRecords, SmallRequestsGolden) {
    jexRKill kill = {5, 1, 9};
    EXPECT_EQ(enc(xdr_jexRKill, &kill).bytes, Wire().w(5).w(1).w(9).b);
    jexGetpid pid = {3, -1};
    EXPECT_EQ(enc(xdr_jexGetpid, &pid).bytes, Wire().w(3).w(0xffffffff).b);
    jexGetRusage ru = {4, 2, 3};
    EXPECT_EQ(enc(xdr_jexGetRusage, &ru).bytes, Wire().w(4).w(2).w(3).b);
    char dir[JEX_CHDIR_MAXLEN + 1] = "/home/u";
    EXPECT_EQ(enc(xdr_jexChdir, dir).bytes, Wire().s("/home/u").b);
    char *path = const_cast<char *>("/new/dir");
    EXPECT_EQ(enc(xdr_rcreatedir, &path).bytes, Wire().s("/new/dir").b);
    char a[] = "DISPLAYX=:0", b[] = "A=1";
    char *env[] = {a, b, nullptr};
    jexSetenv set = {env};
    EXPECT_EQ(enc(xdr_jexSetenv, &set).bytes, Wire().w(2).s("DISPLAYX=:0").s("A=1").b);
}

TEST(JexRecords, ServerSideRecordsAndSizes) {
    jexMonitorTasks mon = {};
    EXPECT_EQ(xdrsize_JexMonitorTasks(&mon), 1836);
    mon.count = 2;
    EXPECT_EQ(xdrsize_JexMonitorTasks(&mon), 1860);
    EXPECT_EQ(xdrsize_JexMonitorTasks(nullptr), 0);
    jexSignal sigs[2] = {{1, 2}, {3, 4}};
    jexKillTasks kt = {2, sigs};
    EXPECT_EQ(xdrsize_JexKillTasks(&kt), 28);
    EXPECT_EQ(enc(xdr_jexKillTasks, &kt).bytes, Wire().w(2).elem(Wire().w(1).w(2)).elem(Wire().w(3).w(4)).b);

    // Two lists travel interleaved; n = 0 decodes with both pointers null.
    Wire m;
    m.s("h").w(1).s("j").w(2).elem(Wire().w(10)).elem(Wire().w(20)).elem(Wire().w(11)).elem(Wire().w(21));
    m.w(1234).w(1).w(2).w(3);
    jexMonitorTasks got = {};
    ASSERT_TRUE(dec(xdr_jexMonitorTasks, &got, m.b));
    EXPECT_EQ(got.firstList[1], 11);
    EXPECT_EQ(got.secondList[1], 21);
    EXPECT_EQ(got.numbers[2], 3);
    vqtest::release([&](XDR *x) { return xdr_jexMonitorTasks(x, &got, nullptr); });
    Wire empty;
    empty.s("h").w(1).s("j").w(0).w(0).w(0).w(0).w(0).w(0);
    ASSERT_TRUE(dec(xdr_jexMonitorTasks, &got, empty.b));
    EXPECT_EQ(got.firstList, nullptr);
    EXPECT_EQ(got.secondList, nullptr);
    // A 256-character first name does not fit its 256-byte buffer with the NUL.
    Wire longName;
    longName.s(std::string(256, 'n')).w(1).s("j").w(0).w(0).w(0).w(0).w(0).w(0);
    EXPECT_FALSE(dec(xdr_jexMonitorTasks, &got, longName.b));

    // A count the stream cannot carry is refused.
    jexMonitorTasksReply reply = {};
    EXPECT_FALSE(dec(xdr_jexMonitorTasksReply, &reply, Wire().w(1000000).b));
    EXPECT_EQ(reply.entries, nullptr);
    jexReportTasksInfo rep = {};
    EXPECT_FALSE(dec(xdr_jexReportTasksInfo, &rep, Wire().w(2).elem(Wire().w(1)).b));
    EXPECT_EQ(rep.count, 0);
}

TEST(RfileRecords, OpenPathInlineOrInSetAndFlags) {
    std::string shortPath(255, 'p'), longPath(256, 'q');
    ropenReq req = {shortPath.data(), O_WRONLY | O_CREAT | O_TRUNC, 0644, 0};
    EXPECT_EQ(enc(xdr_ropenReq, &req).bytes, Wire().s(shortPath).w(0x61).w(0644).w(0).b);
    req.fn = longPath.data();
    req.flags = O_RDONLY | O_NOCTTY;
    Wire longWire;
    longWire.s("").w(0x900).w(0644).w(1).w(VARSTR_ID_ROPEN_PATH).s(longPath);
    EXPECT_EQ(enc(xdr_ropenReq, &req).bytes, longWire.b);

    char buf[512];
    ropenReq got = {buf, 0, 0, sizeof(buf)};
    ASSERT_TRUE(dec(xdr_ropenReq, &got, longWire.b));
    EXPECT_EQ(std::string(buf), longPath);
    EXPECT_EQ(got.flags, O_NOCTTY);
    char small[100];
    ropenReq tooSmall = {small, 0, 0, sizeof(small)};
    EXPECT_FALSE(dec(xdr_ropenReq, &tooSmall, longWire.b));

    EXPECT_EQ(rfFlagsEncode_(O_RDWR | O_EXCL | O_APPEND), 0x92);
    EXPECT_EQ(rfFlagsEncode_(O_NONBLOCK), 0xc);  // O_NDELAY is the same flag here
}

TEST(RfileRecords, SeekOriginsAndIoServerRecords) {
    struct {
        int whence;
        uint32_t wire;
    } seeks[] = {{SEEK_SET, 0}, {SEEK_CUR, 2}, {SEEK_END, 4}};
    for (auto s : seeks) {
        rlseekReq req = {3, s.whence, 100};
        EXPECT_EQ(enc(xdr_rlseekReq, &req).bytes, Wire().w(3).w(s.wire).w(100).b) << s.whence;
        rlseekReq back = {};
        ASSERT_TRUE(dec(xdr_rlseekReq, &back, Wire().w(3).w(s.wire).w(100).b));
        EXPECT_EQ(back.whence, s.whence);
    }
    rlseekReq setBit = {};
    ASSERT_TRUE(dec(xdr_rlseekReq, &setBit, Wire().w(3).w(1).w(0).b));
    EXPECT_EQ(setBit.whence, SEEK_SET);

    tiosConnect tc = {};
    ASSERT_TRUE(dec(xdr_tiosConnect, &tc, Wire().w(5).b, 4));
    EXPECT_EQ(tc.second, -1);
    EXPECT_EQ(tc.third, -1);
    tiosStatus st = {};
    st.status = 2;
    EXPECT_EQ(enc(xdr_tiosStatus, &st).bytes, Wire().w(2).b);

    tiosKeyValue kv = {const_cast<char *>("k"), nullptr};
    tiosReplyKVP reply = {1, &kv};
    EXPECT_EQ(xdrsize_tiosReplyKVP(&reply), 24);
    tiosKeyValue kv2 = {const_cast<char *>("key"), const_cast<char *>("v")};
    tiosConnectKVP ck = {1, 2, 3, 1, &kv2};
    EXPECT_EQ(enc(xdr_tiosConnectKVP, &ck).bytes, Wire().w(1).w(2).w(3).w(1).elem(Wire().s("key").s("v")).b);
    tiosConnectKVP back = {};
    ASSERT_TRUE(dec(xdr_tiosConnectKVP, &back, Wire().w(1).w(2).w(3).w(1).elem(Wire().s("key").s("v")).b));
    EXPECT_STREQ(back.pairs[0].value, "v");
    vqtest::release([&](XDR *x) { return xdr_tiosConnectKVP(x, &back, nullptr); });
    EXPECT_FALSE(dec(xdr_tiosReplyKVP, &reply, Wire().w(5).b));
}

TEST(JexFraming, SendWritesHeaderAndBodyOrCallerLength) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto writeFn = [](int fd, char *buf, int len) {
        return static_cast<int>(write(fd, buf, static_cast<size_t>(len)));
    };
    currentSN = 7;
    jexGetpid pid = {3, -1};
    char buf[64];
    ASSERT_EQ(
        vqSendMsg_(fds[1], 9, 0, &pid, buf, sizeof(buf), xdrElemCodecOf<xdr_jexGetpid>, writeFn, nullptr), 0);
    // A header-only message carries the caller's length (the file service's
    // end request: 0).
    ASSERT_EQ(vqSendMsg_(fds[1], 9, 0, nullptr, buf, sizeof(buf), nullptr, writeFn, nullptr), 0);
    // What does not fit the buffer is an encoding failure; nothing is written.
    EXPECT_EQ(vqSendMsg_(fds[1], 9, 0, &pid, buf, 20, xdrElemCodecOf<xdr_jexGetpid>, writeFn, nullptr), -1);
    EXPECT_EQ(vqerrno, 1);
    close(fds[1]);
    Bytes got(64);
    ssize_t n = read(fds[0], got.data(), got.size());
    close(fds[0]);
    got.resize(static_cast<size_t>(n));
    Bytes want = vqtest::hex(
        "00 09 00 07 1b 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 ff ff ff ff "
        "00 09 00 07 1b 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(got, want);
}
