// Reservation add, modify and remove requests: the local checks (nothing is
// sent), and the requests against the test master, whose bytes are written
// by hand from the field tables.
#include "batch/rsv/rsv_request.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "batch/core/batch_errno.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

namespace {

using bctest::handshakeBlock;
using bctest::replyBlock;
using vqtest::Bytes;
using vqtest::Wire;

// One hour, starting a day from now by the real clock, so that the window is still ahead whenever
// the test runs.
std::string futureWindow() {
    time_t t = time(nullptr) + 86400;
    return std::to_string(t) + "-" + std::to_string(t + 3600);
}

// Copies the bytes into the vector type that hexText takes; two requests are then compared as
// text, and a mismatch prints readably.
std::string hexOf(const Bytes &b) { return vqtest::hexText(std::vector<uint8_t>(b.begin(), b.end())); }

// The add request's fields on the wire (header version 27).
Bytes addBody(int options, const std::string &name, int slots, const std::vector<std::string> &hosts,
              const std::string &window, const std::string &description, const std::string &rsvName = "") {
    // The slot number goes out twice, as the lower and the upper end of the range, and the host
    // count comes before the names. The order of these calls is the wire order, so a changed field
    // order must be followed here.
    Wire w;
    w.w(static_cast<uint32_t>(options)).s(name).w(static_cast<uint32_t>(slots)).w(static_cast<uint32_t>(slots));
    w.w(static_cast<uint32_t>(hosts.size()));
    for (const auto &h : hosts) w.s(h);
    w.s("").s(window).s(description).s(rsvName);
    return w.b;
}

// No master runs here, so each row has to be turned down by the library itself with the code in
// its last column.
TEST(RsvRequestChecks, AddRefusesBeforeSending) {
    std::string win = futureWindow();
    // Both strings are 300 characters long, the second as 2 + 296 + 2. The plain name gives 23,
    // while the rows with the bracketed pattern end in 322 and 337 for their name and their
    // window.
    std::string h300(300, 'h'), p300 = "n[" + std::string(296, '1') + "]x";
    char alice[] = "alice", bad[] = "1abc";
    // The text behind the line feed is laid out like a record of its own, which is what a
    // description with a line break could turn into in a file read line by line.
    char lf[] = "weekly\n9.11 0 4 system#7 system 0:0:0-0:0:0 1 0 hostA 8 root \"\" 0 0", cr[] = "a\rb";
    // The start is tomorrow and valid, so the row can fail on its end alone; it gets 36, where a
    // window in the past gets 247.
    std::string far = std::to_string(time(nullptr) + 86400) + "-253402214400";  // to 1 January 10000
    char *longHost[] = {h300.data()};
    char *pattern[] = {p300.data()};
    char *none[] = {nullptr};
    struct Case {
        const char *what;
        addRsvRequest req;
        int err;
    } cases[] = {
        {"no kind", {0, alice, {2, 0}, 0, nullptr, nullptr, win.data(), nullptr, nullptr, nullptr}, 35},
        {"no name", {RSV_OPT_USER, nullptr, {2, 0}, 0, nullptr, nullptr, win.data(), nullptr, nullptr, nullptr}, 35},
        {"negative", {RSV_OPT_USER, alice, {-1, 0}, 0, nullptr, nullptr, win.data(), nullptr, nullptr, nullptr}, 35},
        {"0 slots", {RSV_OPT_USER, alice, {0, 0}, 0, nullptr, nullptr, win.data(), nullptr, nullptr, nullptr}, 35},
        {"long host", {RSV_OPT_USER, alice, {2, 0}, 1, longHost, nullptr, win.data(), nullptr, nullptr, nullptr}, 23},
        {"null host", {RSV_OPT_USER, alice, {2, 0}, 1, none, nullptr, win.data(), nullptr, nullptr, nullptr}, 23},
        {"bad name",
         {RSV_OPT_USER | RSV_OPT_RSVNAME, alice, {2, 0}, 1, pattern, nullptr, win.data(), nullptr, nullptr, bad},
         322},
        {"past window", {RSV_OPT_USER, alice, {2, 0}, 0, nullptr, nullptr, (char *)"1-2", nullptr, nullptr, nullptr},
         247},
        {"recurring", {RSV_OPT_USER | RSV_OPT_RECURRING, alice, {2, 0}, 1, pattern, nullptr, (char *)"3:8:0-9:0",
                       nullptr, nullptr, nullptr},
         337},
        // A description ends no line of the daemon's state file.
        {"line feed", {RSV_OPT_USER, alice, {2, 0}, 0, nullptr, nullptr, win.data(), nullptr, lf, nullptr}, 35},
        {"return", {RSV_OPT_USER, alice, {2, 0}, 0, nullptr, nullptr, win.data(), nullptr, cr, nullptr}, 35},
        // No planner shows a week ten years ahead.
        {"far end", {RSV_OPT_USER, alice, {2, 0}, 0, nullptr, nullptr, far.data(), nullptr, nullptr, nullptr}, 36},
    };
    char id[RSV_ID_BUFLEN];
    for (auto &c : cases) {
        // Cleared for each row, so that a code left by the row before cannot pass for this one's.
        vqberrno = 0;
        EXPECT_EQ(vqb_addreservation(&c.req, id), -1) << c.what;
        EXPECT_EQ(vqberrno, c.err) << c.what;
    }
    EXPECT_EQ(vqb_addreservation(nullptr, id), -1);
    EXPECT_EQ(vqberrno, 35);

    // 40 characters is the longest name accepted and 41 is refused. A leading digit, a space, a
    // dot, the empty string and null are refused as well.
    std::string name40(40, 'a'), name41(41, 'a');
    for (const char *ok : {"a", "r-1_x", name40.c_str()}) EXPECT_EQ(isValidRsvName(ok), 1) << ok;
    // The cast gives all elements of the list one type; a bare nullptr would keep the loop from
    // compiling.
    for (const char *no : {"1abc", "", name41.c_str(), "a b", "a.b", static_cast<const char *>(nullptr)})
        EXPECT_EQ(isValidRsvName(no), 0) << (no ? no : "(null)");
}

// As with adding, nothing is sent: these rows are mostly combinations of options and fields that
// contradict each other or lack their partner.
TEST(RsvRequestChecks, ModifyRefusesBeforeSending) {
    char id[] = "alice#0", host[] = "h1", res[] = "select[mem>1]", days[] = "5", empty[] = "";
    char *hosts[] = {host};
    // Sets the lower slot bound and leaves the upper at 0. The host count follows from the list: 1
    // when one is given, otherwise 0. What a row does not name stays null or 0.
    auto mod = [&](int options, int slots, char **asked, char *resReq, char *disable, char *window) {
        modRsvRequest r{};
        r.options = options;
        r.procRange.minNumProcs = slots;
        r.numAskedHosts = asked != nullptr ? 1 : 0;
        r.askedHosts = asked;
        r.resReq = resReq;
        r.disableStr = disable;
        r.timeWindow = window;
        r.rsvId = id;
        return r;
    };
    char win[] = "1:8:0-1:9:0", lf[] = "two\nlines";
    // Takes the request by value and returns the changed copy, so a row of the table can add a
    // description in place.
    auto withDesc = [](modRsvRequest r, char *d) {
        r.description = d;
        return r;
    };
    // Most rows share 35. The exceptions are 316 for a resource requirement without a slot number
    // and 248 for the recurring window 8:0-8:0, whose end equals its start.
    struct Case {
        const char *what;
        modRsvRequest req;
        int err;
    } cases[] = {
        {"add and remove", mod(0x2000 | 0x4000, 0, hosts, nullptr, nullptr, nullptr), 35},
        {"resReq without slots", mod(0x2000, 0, nullptr, res, nullptr, nullptr), 316},
        {"slots alone", mod(0x2000, 2, nullptr, nullptr, nullptr, nullptr), 35},
        {"add with disable", mod(0x2000, 0, hosts, nullptr, days, nullptr), 35},
        {"disable both ways", mod(0x1000 | 0x800, 0, nullptr, nullptr, days, nullptr), 35},
        {"disable neither", mod(0x1000, 0, nullptr, nullptr, empty, nullptr), 35},
        {"disable and window", mod(0x1000, 0, nullptr, nullptr, days, win), 35},
        {"disable with hosts", mod(0x1000 | 0x2000, 0, hosts, nullptr, days, nullptr), 35},
        {"hosts without a change bit", mod(0, 0, hosts, nullptr, nullptr, nullptr), 35},
        {"remove with resReq", mod(0x4000, 2, nullptr, res, nullptr, nullptr), 35},
        {"empty description", mod(0x8000, 0, nullptr, nullptr, nullptr, nullptr), 35},
        {"exec without command", mod(0x200, 0, nullptr, nullptr, nullptr, nullptr), 35},
        {"user without name", mod(RSV_OPT_USER, 0, nullptr, nullptr, nullptr, nullptr), 35},
        {"bad recurring window", mod(RSV_OPT_RECURRING, 0, nullptr, nullptr, nullptr, (char *)"8:0-8:0"), 248},
        {"description with a line feed", withDesc(mod(0x8000, 0, nullptr, nullptr, nullptr, nullptr), lf), 35},
    };
    for (auto &c : cases) {
        vqberrno = 0;
        EXPECT_EQ(vqb_modreservation(&c.req), -1) << c.what;
        EXPECT_EQ(vqberrno, c.err) << c.what;
    }
    // A zeroed request has no identifier, and that is refused with the same code as removing a
    // null one.
    modRsvRequest noId{};
    EXPECT_EQ(vqb_modreservation(&noId), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_removereservation(nullptr), -1);
    EXPECT_EQ(vqberrno, 35);
}

// Named apart from RsvRequestChecks because googletest wants all tests of a suite to use one
// fixture class, and the checks above use none.
class RsvRequest : public bctest::MasterTest {};

TEST_F(RsvRequest, AddSendsTheRequestAndCopiesTheIdentifier) {
    Bytes reply = Wire().s("alice#0").b;
    // The script answers the handshake first, then the request with status 0 and the identifier as
    // body, whose size goes into the header.
    startMaster(handshakeBlock() + replyBlock(0, hexOf(reply), static_cast<unsigned>(reply.size())));
    // 600 characters go in and the expected request holds 512: a long description is cut, not
    // refused.
    std::string win = futureWindow(), desc(600, 'd');
    char alice[] = "alice", hA[] = "hostA";
    char *hosts[] = {hA};
    // The range 3 to 9 does not survive the call: the upper end is set to 3 in the caller's
    // request, and 3 is what goes out for both.
    addRsvRequest req{RSV_OPT_USER, alice, {3, 9}, 1, hosts, nullptr, win.data(), nullptr, desc.data(), nullptr};
    char id[RSV_ID_BUFLEN] = "";
    ASSERT_EQ(vqb_addreservation(&req, id), 0) << vqberrno;
    EXPECT_STREQ(id, "alice#0");
    EXPECT_EQ(req.procRange.maxNumProcs, 3);
    Bytes sent = bctest::requestAfterHandshake(hubd);
    EXPECT_EQ(hexOf(sent),
              hexOf(bctest::request(45, addBody(RSV_OPT_USER, "alice", 3, {"hostA"}, win, std::string(512, 'd')))));
}

// RSV_ID_BUFLEN characters need one more byte for the NUL, so this is the shortest identifier that
// does not fit.
TEST_F(RsvRequest, AnIdentifierTooLongForTheBufferIsAnError) {
    Bytes reply = Wire().s(std::string(RSV_ID_BUFLEN, 'x')).b;
    startMaster(handshakeBlock() + replyBlock(0, hexOf(reply), static_cast<unsigned>(reply.size())));
    std::string win = futureWindow();
    // A system reservation passes the local checks with no name and 0 slots, both of which are
    // refused for a user reservation.
    addRsvRequest req{RSV_OPT_SYSTEM, nullptr, {0, 0}, 0, nullptr, nullptr, win.data(), nullptr, nullptr, nullptr};
    // The eight spare bytes and the fill make a stray copy visible: the first byte must still be
    // '#', so not even a shortened identifier is written.
    char id[RSV_ID_BUFLEN + 8];
    memset(id, '#', sizeof id);
    EXPECT_EQ(vqb_addreservation(&req, id), -1);
    EXPECT_EQ(vqberrno, 52);
    EXPECT_EQ(id[0], '#');
    EXPECT_STREQ(req.description, "");  // the missing texts were replaced
    EXPECT_STREQ(req.name, "");
}

// The master's status reaches the caller unchanged as vqberrno, and the identifier buffer stays as
// it was.
TEST_F(RsvRequest, AddRefusedByTheMaster) {
    startMaster(handshakeBlock() + replyBlock(321));
    std::string win = futureWindow();
    char alice[] = "alice", name[] = "gold";
    addRsvRequest req{RSV_OPT_USER | RSV_OPT_RSVNAME, alice, {1, 0}, 0, nullptr, nullptr, win.data(), nullptr,
                      nullptr, name};
    char id[RSV_ID_BUFLEN] = "";
    EXPECT_EQ(vqb_addreservation(&req, id), -1);
    EXPECT_EQ(vqberrno, 321);
    EXPECT_STREQ(id, "");
}

// The refusal by the master does not matter to the layout check: the request has been sent by
// then, and its bytes are compared below.
TEST_F(RsvRequest, ModifySendsDisableAndIdentifierFirst) {
    startMaster(handshakeBlock() + replyBlock(313));
    char id[] = "alice#0", days[] = "2024:1:5";
    modRsvRequest req{};
    req.options = 0x1000;
    req.rsvId = id;
    req.disableStr = days;
    EXPECT_EQ(vqb_modreservation(&req), -1);
    EXPECT_EQ(vqberrno, 313);
    // The disable string and the identifier form the front part, followed by the fields that
    // adding uses. Texts the caller left null go out as empty strings, numbers as 0.
    Bytes head = Wire().s("2024:1:5").s("alice#0").b;
    Bytes add = Wire().w(0x1000).s("").w(0).w(0).w(0).s("").s("").s("").s("").b;
    Bytes body = Wire().elem(head).elem(add).b;
    Bytes sent = bctest::requestAfterHandshake(hubd);
    EXPECT_EQ(hexOf(sent), hexOf(bctest::request(125, body)));
}

// The body is the bare identifier, and a reply without a body is enough for success.
TEST_F(RsvRequest, RemoveSendsTheIdentifier) {
    startMaster(handshakeBlock() + replyBlock(0));
    char id[] = "alice#0";
    EXPECT_EQ(vqb_removereservation(id), 0) << vqberrno;
    Bytes sent = bctest::requestAfterHandshake(hubd);
    EXPECT_EQ(hexOf(sent), hexOf(bctest::request(46, Wire().s("alice#0").b)));
}

}  // namespace
