// Connection table (entries by official name, socket index, result lists)
// and the portable resource-limit form, checked against hand-written words
// and wire bytes.
#include "base/wire/conn_table.h"

#include <gtest/gtest.h>
#include <rpc/xdr.h>
#include <sys/resource.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "tests/support/test_support.h"

namespace {

// Starts a test with an empty table and a hosts file in which hosta also has a full name and hostb
// has just one. The table and socket index outlive a fixture object, so TearDown resets them to
// keep one test's sockets out of the next.
class ConnTable : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("hosts", "10.1.1.1 hosta hosta.example.com\n10.1.1.2 hostb\n");
        params_.configDir = dir_.path().c_str();
        ns_init_(&params_);
        initconntbl_();
    }
    void TearDown() override { resetConnTable_(); }

    // Joins the return code and the buffer so that one comparison checks both: "0 hosta" for a
    // mapped socket, "-1 VQD_HOST_NULL" for an unmapped one. The buffer is not cleared first, so
    // the call has to fill it on failure too.
    std::string hostOf(int sock) {
        char buf[CONN_HOSTNAME_AREA];
        int rc = gethostbysock_(sock, buf);
        return std::to_string(rc) + " " + buf;
    }

    vqtest::TempDir dir_;
    nsInitParams params_{};
};

}  // namespace

TEST_F(ConnTable, RecordAndUpdateByOfficialName) {
    EXPECT_EQ(connected_("hosta", 7, -1, 3), 0);
    int out[2] = {0, 0};
    // Short and full names are one entry.
    EXPECT_EQ(_isconnected_("hosta.example.com", out), 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(_getcurseqno_("hosta"), 3);

    EXPECT_EQ(connected_("hosta", -1, -1, 4), 0);  // only the sequence number changes
    EXPECT_EQ(_isconnected_("hosta", out), 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(_getcurseqno_("hosta"), 4);
    // An argument of -1 keeps the stored value; here the socket and the sequence number are left
    // alone and aux goes from -1 to 12.
    EXPECT_EQ(connected_("hosta", -1, 12, -1), 0);
    EXPECT_EQ(_gethostdata_("hosta.example.com")->aux, 12);

    _setcurseqno_("hosta.example.com", 9);
    EXPECT_EQ(_getcurseqno_("hosta"), 9);
    EXPECT_EQ(hostOf(7), "0 hosta");

    // Unknown hosts: no entry is made.
    _setcurseqno_("hostb", 5);
    // The hosts file knows hostb, but it has no connection. Had the setter created an entry, this
    // would give 5 instead of -1.
    EXPECT_EQ(_getcurseqno_("hostb"), -1);
    EXPECT_EQ(vq_isconnected("hostb"), 0);
    EXPECT_EQ(_isconnected_("hostb", out), 0);
    EXPECT_EQ(_gethostdata_(""), nullptr);
    EXPECT_EQ(vq_isconnected(""), 0);
    EXPECT_EQ(vq_isconnected("hosta"), 1);
}

TEST_F(ConnTable, ForgettingAConnection) {
    connected_("hosta", 7, -1, 1);
    connected_("hostb", 8, -1, 1);
    connected_("hosta", 9, -1, -1);  // a new socket for hosta; 7 still maps to it
    EXPECT_EQ(hostOf(9), "0 hosta");
    EXPECT_EQ(hostOf(7), "0 hosta");

    // Reads and forgets in one step: it returns the current socket, 9, and removes the entry, so
    // the next lookup gives 0 and a second call -1.
    EXPECT_EQ(getConnectionNum_("hosta.example.com"), 9);
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    // Neither socket of hosta maps to a name any more.
    EXPECT_EQ(hostOf(9), "-1 VQD_HOST_NULL");
    // The older socket has to go as well. Were 7 still mapped, a later connection that reuses the
    // descriptor number could be taken for hosta.
    EXPECT_EQ(hostOf(7), "-1 VQD_HOST_NULL");
    EXPECT_EQ(hostOf(8), "0 hostb");
    EXPECT_EQ(getConnectionNum_("hosta"), -1);
    EXPECT_EQ(gethostbysock_(8, nullptr), -1);
}

TEST_F(ConnTable, SocketIndex) {
    EXPECT_EQ(delhostbysock_(3), -1);  // empty index
    char a[] = "first", b[] = "second";
    EXPECT_EQ(hostIndex_(a, 3), 3);
    EXPECT_EQ(hostIndex_(b, 3), 3);
    EXPECT_EQ(hostIndex_(nullptr, 4), 4);
    EXPECT_EQ(hostOf(3), "0 second");  // newest first
    EXPECT_EQ(hostOf(4), "-1 VQD_HOST_NULL");  // a node without a name does not count
    // Entries for one socket stack up instead of replacing each other, so removing the newest
    // uncovers the older name.
    EXPECT_EQ(delhostbysock_(3), 0);
    EXPECT_EQ(hostOf(3), "0 first");
    inithostsock_();
    EXPECT_EQ(hostOf(3), "-1 VQD_HOST_NULL");
    EXPECT_EQ(delhostbysock_(4), -1);
}

TEST_F(ConnTable, ResultLists) {
    // A made-up address that is never dereferenced: an empty table has to report 0 without writing
    // to the caller's pointer. The name list differs, being a valid array whose first element is
    // null.
    connInfo *list = reinterpret_cast<connInfo *>(0x1);
    EXPECT_EQ(_findmyconnections_(&list), 0);
    EXPECT_EQ(list, reinterpret_cast<connInfo *>(0x1));  // left alone
    EXPECT_EQ(vq_findmyconnections()[0], nullptr);

    connected_("hosta", 5, 6, -1);
    connected_("hostb", 7, -1, -1);
    ASSERT_EQ(_findmyconnections_(&list), 2);
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        seen.insert(std::string(list[i].hostName) + " " + std::to_string(list[i].sock) + " " +
                    std::to_string(list[i].aux));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"hosta 5 6", "hostb 7 -1"}));
    char **names = vq_findmyconnections();
    EXPECT_EQ(std::set<std::string>({names[0], names[1]}), (std::set<std::string>{"hosta", "hostb"}));
    EXPECT_EQ(names[2], nullptr);
}

TEST_F(ConnTable, ListsHoldEveryConnection) {
    // Past the 256 the lists once stopped at, and again after the table grew.
    for (int total : {300, 1000}) {
        // The second round records h0 to h299 again with the same sockets, which updates them;
        // with 700 new names the count is 1000, not 1300.
        for (int i = 0; i < total; ++i) connected_(("h" + std::to_string(i)).c_str(), i, -1, -1);
        connInfo *list = nullptr;
        ASSERT_EQ(_findmyconnections_(&list), total);
        std::set<std::string> fromInfo;
        // Adding 1 skips the "h", so h42 has to carry socket 42. A name paired with another
        // entry's socket is left out and a repeated name is folded by the set; either makes the
        // size fall short of the total.
        for (int i = 0; i < total; ++i)
            if (list[i].sock == std::stoi(list[i].hostName + 1)) fromInfo.insert(list[i].hostName);
        EXPECT_EQ(fromInfo.size(), static_cast<size_t>(total));
        char **names = vq_findmyconnections();
        std::set<std::string> distinct;
        for (int i = 0; i < total; ++i) {
            ASSERT_NE(names[i], nullptr);
            distinct.insert(names[i]);
        }
        EXPECT_EQ(names[total], nullptr);
        EXPECT_EQ(distinct.size(), static_cast<size_t>(total));
    }
}

TEST_F(ConnTable, WorksWithoutAnExplicitInit) {
    // Undoes the initconntbl_ of SetUp. From here a lookup has to cope with no table, and
    // connected_ has to create one.
    resetConnTable_();
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    EXPECT_EQ(connected_("hosta", 3, -1, -1), 0);
    EXPECT_EQ(vq_isconnected("hosta"), 1);
    initconntbl_();  // a second creation starts empty
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    EXPECT_EQ(hostOf(3), "-1 VQD_HOST_NULL");
}

// ---- Resource limits ----

TEST(RLimit, EncodeToWordsAndWireBytes) {
    // A limit is split into a low and a high 32-bit word: (1 << 32) + 5 becomes 5 and 1, and
    // 0x123456789 becomes 0x23456789 and 1. Infinity has its own pair, 0xFFFFFFFF and 0x7FFFFFFF,
    // which decoding has to turn back into RLIM_INFINITY.
    struct Case {
        rlim_t cur, max;
        uint32_t curl, curh, maxl, maxh;
    } cases[] = {
        {RLIM_INFINITY, (1ULL << 32) + 5, 0xFFFFFFFFu, 0x7FFFFFFFu, 5, 1},
        {0, 1024, 0, 0, 1024, 0},
        {0x123456789ULL, RLIM_INFINITY, 0x23456789u, 1, 0xFFFFFFFFu, 0x7FFFFFFFu},
    };
    for (const Case &c : cases) {
        struct rlimit lim = {c.cur, c.max};
        vqdLimit w{};
        rlimitEncode_(&w, &lim, 1);
        EXPECT_EQ(w.curl, c.curl);
        EXPECT_EQ(w.curh, c.curh);
        EXPECT_EQ(w.maxl, c.maxl);
        EXPECT_EQ(w.maxh, c.maxh);
        struct rlimit back = {0, 0};
        rlimitDecode_(&w, &back, 1);
        EXPECT_EQ(back.rlim_cur, c.cur);
        EXPECT_EQ(back.rlim_max, c.max);
    }

    // On the wire: curl, curh, maxl, maxh, big-endian.
    struct rlimit lim = {RLIM_INFINITY, (1ULL << 32) + 5};
    vqdLimit w{};
    rlimitEncode_(&w, &lim, 1);
    unsigned char buf[16] = {};
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buf), sizeof buf, XDR_ENCODE);
    ASSERT_TRUE(xdr_vqdLimit(&xdrs, &w));
    EXPECT_EQ(xdr_getpos(&xdrs), 16u);
    xdr_destroy(&xdrs);
    // Within a word the high byte comes first, but the low word precedes the high one, so 5 is
    // sent before 1. A single 64-bit XDR integer would have them the other way round.
    const std::vector<unsigned char> expect = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF,
                                               0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 16), expect);
}

TEST(RLimit, DecodeFromWireBytes) {
    // Hand-written input, so a mistake shared by encoder and decoder cannot cancel out: 0x40 in
    // the low word is 64, and the last eight bytes are the infinity pair.
    unsigned char bytes[16] = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,
                               0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF};
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes), sizeof bytes, XDR_DECODE);
    vqdLimit w{};
    ASSERT_TRUE(xdr_vqdLimit(&xdrs, &w));
    xdr_destroy(&xdrs);
    struct rlimit lim = {0, 0};
    rlimitDecode_(&w, &lim, 3);
    EXPECT_EQ(lim.rlim_cur, 64u);
    EXPECT_EQ(lim.rlim_max, RLIM_INFINITY);
}

static long openMax1024() { return 1024; }
static long openMax100000() { return 100000; }

TEST(RLimit, OpenFileLimitsAreCapped) {
    const vqdLimit unlimited = {0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu};
    const vqdLimit small = {100, 0, 200000, 0};
    struct rlimit got;

    // For limits 6 and 7 the cap is the larger of 65536 and the source's answer: 1024 gives 65536,
    // while 100000 further down stays 100000. The two halves are capped separately, so the 100 in
    // small survives while its 200000 is lowered.
    vq_setOpenMaxSource_(openMax1024);
    rlimitDecode_(&unlimited, &got, 6);
    EXPECT_EQ(got.rlim_cur, 65536u);
    EXPECT_EQ(got.rlim_max, 65536u);
    rlimitDecode_(&small, &got, 7);
    EXPECT_EQ(got.rlim_cur, 100u);
    EXPECT_EQ(got.rlim_max, 65536u);
    rlimitDecode_(&unlimited, &got, 5);  // other limits pass unchanged
    EXPECT_EQ(got.rlim_cur, RLIM_INFINITY);
    EXPECT_EQ(got.rlim_max, RLIM_INFINITY);

    vq_setOpenMaxSource_(openMax100000);
    rlimitDecode_(&unlimited, &got, 6);
    EXPECT_EQ(got.rlim_cur, 100000u);
    EXPECT_EQ(got.rlim_max, 100000u);
    rlimitDecode_(&small, &got, 6);
    EXPECT_EQ(got.rlim_cur, 100u);
    EXPECT_EQ(got.rlim_max, 100000u);

    // The real source: the cap is never below 65536.
    vq_setOpenMaxSource_(nullptr);
    rlimitDecode_(&unlimited, &got, 7);
    EXPECT_GE(got.rlim_cur, 65536u);
    EXPECT_NE(got.rlim_cur, RLIM_INFINITY);
}

TEST(RLimit, TraceLine) {
    vqtest::TempDir dir;
    // Has to be set before the log is opened, because the log file's name ends in it:
    // prog.log.hostA.
    setenv("VIRTUAL_HOSTNAME", "hostA", 1);
    _vq_openlog("prog", dir.path().c_str(), 0, "LOG_DEBUG3");
    setLogVersion("V");
    struct rlimit lim = {RLIM_INFINITY, (1ULL << 32) + 5};
    vqdLimit w{};
    rlimitEncode_(&w, &lim, 1);  // no LC_TRACE: nothing
    getLogClass_("LC_TRACE", nullptr);
    rlimitEncode_(&w, &lim, 1);
    struct rlimit back;
    rlimitDecode_(&w, &back, 2);
    auto lines = vqtest::splitLines(vqtest::readFile(dir.file("prog.log.hostA")).value_or(""));
    ASSERT_EQ(lines.size(), 2u);
    // Values appear in decimal and then in 32-bit hex, so 4294967301, which is 2^32 + 5, is
    // followed by 5. The trailing \r belongs to the line.
    const std::string enc =
        "rlimitEncode_: limit 1 rlim_cur -1 ffffffff rlim_max 4294967301 5 curl -1 ffffffff curh 2147483647 "
        "7fffffff maxl 5 5 maxh 1 1 rlim_inf -1 ffffffff\r";
    const std::string dec =
        "rlimitDecode_: limit 2 rlim_cur -1 ffffffff rlim_max 4294967301 5 curl -1 ffffffff curh 2147483647 "
        "7fffffff maxl 5 5 maxh 1 1 rlim_inf -1 ffffffff\r";
    // Compares the tail, so the log's own prefix need not be known. A line shorter than the
    // expected text would make the position wrap round and substr throw.
    EXPECT_EQ(lines[0].substr(lines[0].size() - enc.size()), enc);
    EXPECT_NE(lines[0].find(" 10 V rlimitEncode_:"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].size() - dec.size()), dec);
}
