// qzgrow run as a program against the test cluster, and its host
// description parser.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"
#include "cmd/qzgrow/release_hosts.h"
#include "cmd/qzgrow/resize_req.h"
#include "tests/cmd/program_peer.h"

namespace {

// Compared byte for byte with standard error, either alone or behind a diagnostic line, so the
// leading newline and the closing blank line count. A change to the program's usage text has to be
// made here too.
const std::string kUsage =
    "\nqzgrow release \n\t[-c] [-rnc resize_notification_cmd | -rncn]"
    "\n\t\"all | all ~[num*]hostname [~[num*]hostname ...]\" job_id | \"job_id[index]\""
    "\n\nqzgrow release \n\t[-c] [-rnc resize_notification_cmd | -rncn]"
    "\n\t\"[num*]hostname [[num*]hostname ...]\" job_id | \"job_id[index]\""
    "\n\nqzgrow cancel job_id | \"job_id[index]\"\n\nqzgrow [-h] [-V]\n\n";

struct Grow : progtest::Cluster {
    qzt::Result grow(const std::vector<std::string> &args) { return run("qzgrow", args); }
};

// A name without a count yields slot 0, and "4*hostB" yields 4. With "all", the names behind "~"
// land in the same two arrays and only the option bit 0x1 tells them from a plain host list.
// Malformed text gives 358, while a well-formed count that is zero or too large gives 362.
TEST(QzgrowHosts, SpecificationsParseIntoHostsAndSlots) {
    const struct {
        const char *spec;
        int rc;
        int error;
        int options;
        std::vector<std::pair<std::string, int>> hosts;
    } cases[] = {
        {"all", 0, 0, 0x1, {}},
        {"all ~hostA ~2*hostB", 0, 0, 0x1, {{"hostA", 0}, {"hostB", 2}}},
        {"all~hostA", 0, 0, 0x1, {{"hostA", 0}}},
        {"hostA 4*hostB", 0, 0, 0, {{"hostA", 0}, {"hostB", 4}}},
        {" h-1.x_y\t2*h2 ", 0, 0, 0, {{"h-1.x_y", 0}, {"h2", 2}}},
        {"0*hostA", -1, 362, 0, {}},
        {"4hostA", -1, 358, 0, {}},
        {"4* hostA", -1, 358, 0, {}},
        {"~hostA", -1, 358, 0, {}},
        {"all hostA", -1, 358, 0x1, {}},
        {"allhost", -1, 358, 0x1, {}},
        {"hostA,hostB", -1, 358, 0, {}},
        {"1host", -1, 358, 0, {}},
        {"", -1, 358, 0, {}},
        {"99999999999*h", -1, 362, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spec);
        jobResizeRelease r{};
        EXPECT_EQ(getReleaseHostsSlots(c.spec, &r), c.rc);
        if (c.rc < 0) {
            EXPECT_EQ(vqberrno, c.error);
        }
        // Checked on failure too: "all hostA" is refused with 358, yet bit 0x1 is already set by
        // then, while "~hostA" fails with options still 0.
        EXPECT_EQ(r.options, c.options);
        if (c.rc == 0) {
            ASSERT_EQ(r.numHosts, static_cast<int>(c.hosts.size()));
            for (size_t i = 0; i < c.hosts.size(); i++) {
                EXPECT_EQ(r.hosts[i], c.hosts[i].first);
                EXPECT_EQ(r.slots[i], c.hosts[i].second);
            }
        }
        // Runs after refused specifications as well, so the release has to cope with a record that
        // was never filled. It must also null the host pointer it freed.
        freeJobResizeRelease(&r);
        EXPECT_EQ(r.hosts, nullptr);
    }
    // A host name may have 255 characters; 256 is refused with 238. The same record goes straight
    // from the failed call into the next one, so a refusal must leave it fit for reuse.
    jobResizeRelease r{};
    std::string longName(256, 'h');
    EXPECT_EQ(getReleaseHostsSlots(longName.c_str(), &r), -1);
    EXPECT_EQ(vqberrno, 238);
    EXPECT_EQ(getReleaseHostsSlots(std::string(255, 'h').c_str(), &r), 0);
    freeJobResizeRelease(&r);
}

TEST(Qzgrow, UsageAndSubCommandSelection) {
    Grow g;
    ASSERT_TRUE(g.start(127, 0));
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{}, kUsage, 255},
        {{"-h"}, kUsage, 0},
        {{"-help"}, kUsage, 0},
        {{"xyz"}, "qzgrow: incorrect sub-command or option <xyz>.\n" + kUsage, 255},
        {{"cancel", "-c", "101"}, kUsage, 255},
        {{"cancel", "-rncn", "101"}, kUsage, 255},
        {{"cancel", "-rnc", "x", "101"}, "qzgrow: Bad argument\n" + kUsage, 255},
        {{"cancel"}, "qzgrow: Valid job ID required.\n" + kUsage, 255},
        {{"cancel", "101", "102"}, "qzgrow: Valid job ID required.\n" + kUsage, 255},
        {{"cancel", "101[1-3]"}, "qzgrow: Only one job id can be specified.\n", 255},
        // Ranges far too long to expand are counted, not expanded.
        {{"cancel", "101[1-100000000]"}, "qzgrow: Only one job id can be specified.\n", 255},
        {{"cancel", "101[1-2000000000]"}, "qzgrow: Only one job id can be specified.\n", 255},
        {{"release", "all", "101[7,1-2000000000]"}, "qzgrow: Only one job id can be specified.\n", 255},
        {{"release", "all"}, "qzgrow: Bad argument\n" + kUsage, 255},
        {{"release", "-rnc", "/bin/notify", "-rncn", "all", "101"},
         "qzgrow: Option '-rnc' and '-rncn' cannot be used together.\n", 255},
        {{"release", "0*hostA", "101"}, "qzgrow: Incorrect number of slots specified\n", 255},
        {{"release", "~hostA", "101"}, "qzgrow: Incorrect host specified for release\n", 255},
        {{"release", "-x", "all", "101"}, "release: illegal option -- x\n" + kUsage, 255},
        {{"release", "-rnc", std::string(4096, 'n'), "all", "101"}, "qzgrow: Notification command is too long", 255},
        {{"request", "101"}, "qzgrow: Job resize request is not supported.\n", 255},
    };
    // Whether the usage text follows a diagnostic is part of what is checked: "Bad argument" is
    // followed by it, "Only one job id can be specified." is not, and the message about a long
    // notification command ends without a newline.
    for (const auto &c : cases) {
        // The first row has no arguments, so the label must not touch args[0] unless there is one.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        qzt::Result r = g.grow(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(g.count(127) + g.count(128), 0u);  // none of these reached the master
}

TEST(Qzgrow, ReleaseSendsTheHostsAndSlots) {
    Grow g;
    ASSERT_TRUE(g.start(127, 0));
    qzt::Result r = g.grow({"release", "hostA 4*hostB", "101[2]"});
    EXPECT_EQ(r.out, "Job resize request is submitted.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // job 101, index 2, options 0, two hosts, their names, their slots, an
    // empty notification command
    const char *body =
        "00000065 00000002 00000000 00000002 00000005 686f7374 41000000 00000005 686f7374 42000000"
        " 00000000 00000004 00000000";
    // The body is 13 words, 52 bytes. Each text is a length word followed by its bytes padded with
    // zeros to a multiple of four, so "hostA" is 5, then 686f7374 41000000. "hostA" has no count
    // and sends slot 0.
    std::vector<std::string> got = g.bodies(127, vqtest::hexBytes(body).size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], progtest::hexOf(vqtest::hexBytes(body)));
}

TEST(Qzgrow, ReleaseWithAllAndANotificationCommand) {
    Grow g;
    ASSERT_TRUE(g.start(127, 0));
    qzt::Result r = g.grow({"release", "-c", "-rnc", "/bin/n", "all ~hostA", "7"});
    EXPECT_EQ(r.status, 0);
    // The plain job ID 7 goes out with index 0. Options 3 is the bit 0x1 that "all" sets in the
    // parser plus 0x2 from the command's options. The six bytes of "/bin/n" are padded to eight.
    const char *body = "00000007 00000000 00000003 00000001 00000005 686f7374 41000000 00000000 00000006 2f62696e 2f6e0000";
    std::vector<std::string> got = g.bodies(127, vqtest::hexBytes(body).size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], progtest::hexOf(vqtest::hexBytes(body)));
}

TEST(Qzgrow, MasterRefusalIsPrinted) {
    Grow g;
    // The master answers the release with 361, which has to become the message below. The
    // "submitted" line must then be absent from standard output.
    ASSERT_TRUE(g.start(127, 361));
    qzt::Result r = g.grow({"release", "hostA", "101"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qzgrow: Request rejected. There is a resize request in progress\n");
    EXPECT_EQ(r.status, 255);
}

TEST(Qzgrow, CancelSendsTheJobWithItsIndex) {
    // A list that names one element, however written, is that element.
    for (const char *word : {"101[2]", "101[2,2-2]", "101[2-9:100]"}) {
        SCOPED_TRACE(word);
        // A new cluster for each spelling keeps the count of received bodies at one. In
        // "101[2-9:100]" the step of 100 leaves the range right after 2, so element 2 is the only
        // one.
        Grow g;
        ASSERT_TRUE(g.start(128, 0));
        qzt::Result r = g.grow({"cancel", word});
        EXPECT_EQ(r.out, "Job resize request is submitted.\n");
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> got = g.bodies(128, 8);
        ASSERT_EQ(got.size(), 1u);
        // Two words: 0x65 is job 101, then index 2.
        EXPECT_EQ(got[0], "0000006500000002");
    }
}

TEST(Qzgrow, LibraryCallsRefuseBadArguments) {
    // No cluster is started in this test, so the refusals have to come from the arguments alone.
    EXPECT_EQ(vqb_resize_release(nullptr), -1);
    EXPECT_EQ(vqberrno, 35);
    EXPECT_EQ(vqb_resize_cancel(-5), -1);
    EXPECT_EQ(vqberrno, 35);
    // A marker value: the request call must return 0 for a null pointer and leave the error number
    // as it found it.
    vqberrno = 7;
    EXPECT_EQ(vqb_resize_request(nullptr), 0);
    EXPECT_EQ(vqberrno, 7);
}

}  // namespace
