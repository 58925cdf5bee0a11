// qhist, hhist, hbdhist and hist run as qzctl sub-commands over event files
// written by hand in the record layouts: the sentences, the filters, the
// malformed lines reported in place, and the file refusals.
#include "cmd/qzctl/event_hist.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/support/read_fault.h"

namespace {

const char kEvents[] =
    "#version 10.1\n"
    "\"QUEUE_CTRL\" \"10.1\" 0 2 \"normal\" 0 \"root\" \"m\"\n"
    "\"QUEUE_CTRL\" \"5.0\" 60 2 \"normal\" 0 \"root\" \"m\"\n"
    "\"QUEUE_CTRL\" \"10.1\" 120 1 \"night\" 0 \"\" \"\"\n"
    "\"HOST_CTRL\" \"10.1\" 180 1 \"HOSTA\" 0 \"admin\" \"\"\n"
    "\"NOPE\" \"10.1\" 1 2\n"
    "\"HBD_DIE\" \"10.1\" 240 \"m1\" 0 202 \"quick\"\n"
    "\"HBD_START\" \"10.1\" 300 \"m1\" \"clA\" 3 2\n"
    "\"LOG_SWITCH\" \"10.1\" 360 77 \n"
    "\n"
    "\"EVENT_HGHOST_CTRL\" \"10.1\" 420 2 \"hostA\" \"hg1\" 0 \"admin\" \"\"\n"
    "\"HBD_DIE\" \"10.1\" 480 \"m1\" 0 15 \"\"\n"
    "\"QUEUE_CTRL\" \"10.1\" 540 3 \"night\" 0 \"root\"\n"
    "\"QUEUE_CTRL\" \"10.1\" 600 4 \"normal\" 0 \"root\" \"\"\n";

// The errors every search of kEvents reports, in order.
const std::string kBad =
    "File @ at line 3, Bad event format: QUEUE_CTRL 120 offset[37:1]: userName\n"
    "File @ at line 5: Unknown event\n"
    "File @ at line 9, Bad event format: bad eventName\n"
    "File @ at line 12, Bad event format: QUEUE_CTRL 540 offset[43:1]: message\n";

struct Case {
    const char *what;
    std::vector<std::string> args;  // "@" stands for the event file
    std::string out;
    std::string err;  // "@" stands for the event file
    int status;
};

std::string fill(std::string s, const std::string &path) {
    for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + path.size()))
        s.replace(at, 1, path);
    return s;
}

TEST(HistoryProgram, SentencesAndFilters) {
    qzt::Site site;
    std::string ev = site.dir.write("vqb.events", kEvents);
    const std::string q0 = "Thu Jan  1 00:00:00: Queue <normal> closed by user or administrator <root> m.\n";
    const std::string q1 = "Thu Jan  1 00:01:00: Queue <normal> closed by user or administrator <root>.\n";
    // Lines wrap at column 80 under a 21-blank indentation.
    const std::string q13 =
        "Thu Jan  1 00:10:00: Queue <normal> inactivated by user or administrator <root>\n"
        "                     .\n";
    const std::string h = "Thu Jan  1 00:03:00: Host <HOSTA> opened by administrator <admin>.\n";
    const std::string hg =
        "Thu Jan  1 00:07:00: Host <hostA> removed from host group <hg1>  by administrat\n"
        "                     or <admin>.\n";
    const std::string die =
        "Thu Jan  1 00:04:00: hubd on host <m1> died: reconfiguration initiated, quick.\n";
    const std::string start =
        "Thu Jan  1 00:05:00: hubd started on host <m1>; cluster name <clA>, 3 server ho\n"
        "                     sts, 2 queues.\n";
    const std::string sw = "Thu Jan  1 00:06:00: event file is switched; last JobId <77>\n";
    const std::string die2 = "Thu Jan  1 00:08:00: hubd on host <m1> died: killed by signal <15>.\n";
    const std::vector<Case> cases = {
        {"queue named, twice", {"qhist", "-f", "@", "normal", "normal"}, q0 + q1 + q13, kBad, 0},
        {"every queue", {"qhist", "-f", "@", "all"}, q0 + q1 + q13, kBad, 0},
        {"no matching queue", {"qhist", "-f", "@", "other"}, "", kBad + "No matching event found\n", 0},
        // Host control matches the same host by name service rules, host
        // group membership exactly.
        {"hosts", {"hhist", "-f", "@", "hosta"}, h, kBad, 0},
        {"hosts exactly", {"hhist", "-f", "@", "hostA"}, h + hg, kBad, 0},
        {"master daemon", {"hbdhist", "-f", "@"}, die + start + sw + die2, kBad, 0},
        {"a time window no record falls in", {"qhist", "-t", "2005/3/4", "-f", "@", "normal"}, "",
         kBad + "No matching event found\n", 0},
        {"a bad time window", {"qhist", "-t", "nonsense", "-f", "@", "normal"}, "",
         "nonsense: Bad time specification\n", 255},
        {"everything", {"hist", "-f", "@"}, q0 + q1 + h + die + start + sw + hg + die2 + q13, kBad, 0},
        {"a name after hbdhist",
         {"hbdhist", "-f", "@", "x"},
         "",
         "Usage:    hbdhist     [-t time0,time1] [-f logfile_name]\n",
         254},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args;
        for (const auto &a : c.args) args.push_back(a == "@" ? ev : a);
        qzt::Result r = qzt::run(site, args, "", {"TZ=UTC", "VQB_DISPLAY_YEAR=n"});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, fill(c.err, ev)) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }

    // Standard output and standard error on one file: each malformed line
    // is reported in its place among the records.
    qzt::Result r = qzt::run(site, {"-c", "exec \"$0\" \"$@\" 2>&1", qzt::kQzctl, "hist", "-f", ev}, "",
                             {"TZ=UTC", "VQB_DISPLAY_YEAR=n"}, "/bin/sh");
    const std::vector<std::string> bad = vqtest::splitLines(fill(kBad, ev));
    ASSERT_EQ(bad.size(), 4u);
    EXPECT_EQ(r.out, q0 + q1 + bad[0] + "\n" + h + bad[1] + "\n" + die + start + sw + bad[2] + "\n" + hg + die2 +
                         bad[3] + "\n" + q13);
    EXPECT_EQ(r.status, 0);
}

TEST(HistoryProgram, FileRefusals) {
    qzt::Site site;
    std::string empty = site.dir.write("empty", "# nothing\n");
    const std::string longName(256, 'f');
    const std::vector<Case> cases = {
        {"name too long", {"qhist", "-f", longName}, "", longName + ": File name too long\n", 255},
        {"missing file",
         {"hist", "-f", site.dir.path() + "/none"},
         "",
         site.dir.path() + "/none: No such file or directory\n",
         255},
        {"a directory", {"hist", "-f", site.dir.path()}, "", site.dir.path() + ": Not a regular file\n", 255},
        {"nothing in it", {"hist", "-f", empty}, "", "No matching event found\n", 0},
        // Without -f: the cluster's log under VQB_SHAREDIR, absent here.
        {"the cluster's log", {"hbdhist"}, "", "", 255},
    };
    for (const auto &c : cases) {
        qzt::Result r = qzt::run(site, c.args, "", {"TZ=UTC"});
        EXPECT_EQ(r.out, c.out) << c.what;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.what;
        }
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

}  // namespace

namespace {

// Runs searchEventFile over `events` in a child, with raised rights (real user
// 65534, effective root, as a set-user-ID install) or the test's own: 0 when
// the file was read, 1 when the search was refused, else a setup failure.
int searchInChild(const std::string &events, bool privileged) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(98);
        if (privileged && setresuid(65534, 0, 0) != 0) _exit(99);
        std::string file = events;
        histFilter f{HIST_ALL, nullptr, 0, 0, file.data(), 0};
        int found = 0;
        _exit(searchEventFile(&f, &found) == 0 ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// The directory an invoker names in VQD_ENVDIR is read in the invoker's own
// run, never in a privileged one (which falls back on /etc, without a
// vqd.conf here, and so refuses the search).
TEST(HistoryLibrary, PrivilegedRunReadsNoConfigurationTheInvokerNames) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take a second identity";
    if (access("/etc/vqd.conf", F_OK) == 0) GTEST_SKIP() << "this host has a /etc/vqd.conf";
    vqtest::TempDir invoker;
    invoker.write("vqd.conf", "VQD_ENABLE_RUK=N\nVQB_SHAREDIR=/only/for/the/invoker\n");
    const std::string events = invoker.write("vqb.events", kEvents);
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", invoker.path());
    EXPECT_EQ(searchInChild(events, false), 0);
    EXPECT_EQ(searchInChild(events, true), 1);
}

namespace {

// One search of `events` by searchEventFile with the chosen read failing
// (0: none; the configuration's reads count too), its output captured.
struct Search {
    int result = 0;
    int found = 0;
    int reads = 0;
    std::string out, err;
};

Search search(const std::string &events, int failAt) {
    Search s;
    std::string file = events;
    char normal[] = "normal";
    char *names[] = {normal, nullptr};
    histFilter f{HIST_QUEUE, names, 0, 0, file.data(), 0};
    vqtest::ReadFault fault(failAt);
    {
        vqtest::CaptureFd out(1), err(2);
        s.result = searchEventFile(&f, &s.found);
        s.out = out.text();
        s.err = err.text();
    }
    s.reads = fault.calls();
    return s;
}

}  // namespace

// A read of the event file that fails, at its start or part-way, fails the
// search: the records read before it have been shown, the failure is
// reported, and no "No matching event found" notice follows.
TEST(HistoryLibrary, ReadErrorFailsTheSearch) {
    vqtest::TempDir site;
    site.write("vqd.conf", "VQD_ENABLE_RUK=N\n");
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", site.path());
    // A log read in several pieces: about 600 KB of queue control records.
    std::string log = "#version 10.1\n";
    for (int i = 0; log.size() < (600u << 10); i++)
        log += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(i) + " 2 \"normal\" 0 \"root\" \"\"\n";
    const std::string events = site.write("vqb.events", log);
    const std::string small =
        site.write("small.events", "\"QUEUE_CTRL\" \"10.1\" 0 2 \"normal\" 0 \"root\" \"\"\n");

    // The reads before the event file's: a small file takes one read.
    const Search probe = search(small, 0);
    ASSERT_EQ(probe.result, 0);
    const int before = probe.reads - 1;
    const Search whole = search(events, 0);
    ASSERT_EQ(whole.result, 0);
    ASSERT_EQ(whole.err, "");
    ASSERT_GE(whole.reads - before, 3) << "the log is read in one piece";

    const std::string failure = "File " + events + " at line 0: Input/output error\n";
    const Search first = search(events, before + 1);
    EXPECT_EQ(first.result, -1);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, failure);
    const Search partWay = search(events, before + 2);
    EXPECT_EQ(partWay.result, -1);
    EXPECT_EQ(partWay.found, 1);
    EXPECT_EQ(partWay.err, failure);
    EXPECT_FALSE(partWay.out.empty());
    EXPECT_LT(partWay.out.size(), whole.out.size());
    EXPECT_EQ(whole.out.compare(0, partWay.out.size(), partWay.out), 0);
    // Nothing read at all: a failure, not an empty history.
    const Search nothing = search(small, before + 1);
    EXPECT_EQ(nothing.result, -1);
    EXPECT_EQ(nothing.err, "File " + small + " at line 0: Input/output error\n");
}
