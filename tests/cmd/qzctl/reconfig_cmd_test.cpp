// reconfig, ckconfig and hbdrestart run as qzctl sub-commands: the check run
// through a stand-in checking program (tests/data/qzctl/hubd, exit code from
// $CODE), the questions, and the reconfiguration request the loopback peer
// receives as the master.
#include "cmd/qzctl/reconfig_cmd.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/conf/env_startup.h"
#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The peer as information daemon (UDP: cluster name "clA", master
// "localhost") and as master batch daemon (TCP: handshake, then request 9
// answered with `status`).
std::string peerScript(int status) {
    char reply9[80];
    snprintf(reply9, sizeof reply9, "%04x 0000 1b00 0000 00000000 00000000", status);
    return "request udp op 4 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 41 00\n"
           "request udp op 5 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00"
           "  00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00  00 00 00 04 7f 00 00 01  00 00 00 02 00 00 00 00\n"
           "request tcp op 1024\n"
           "reply 03 ff 00 00 1b 00 00 00 00 00 00 00 00 00 00 00\n"
           "request tcp op 9\n"
           "reply " +
           std::string(reply9) + "\n";
}

// Bodies of request 9 (controlReq: kind, name "hbd", comment), from the
// message's field table.
const char *kBodyReconfig = "00000001 00000003 68626400 00000000";
const char *kBodyRestart = "00000000 00000003 68626400 00000000";
const char *kBodyParallel = "00000003 00000003 68626400 00000000";
const char *kBodyComment = "00000000 00000003 68626400 00000005 68656c6c 6f000000";

const std::string kCapHead = "\nChecking configuration files ...\n\n";
const std::string kAskDetails = "Do you want to see detailed messages? [y/n] ";
const std::string kWarnings =
    "No fatal errors found.\n\nWarning: Some configuration parameters may be incorrect.\n"
    "         They are either ignored or replaced by default values.\n\n";
const std::string kChecking = "\nChecking configuration files ...\n";
const std::string kDashes = "---------------------------------------------------------\n";

// One run of the program against a fresh peer and site.
struct Case {
    const char *what;
    std::vector<std::string> args;
    std::string code;   // the checking program's exit code ($CODE)
    std::string input;  // the answers
    std::string out;
    std::string err;
    int status;
    const char *body;  // the request the master must receive; null: none
};

class ReconfigProgram : public ::testing::Test {
protected:
    // Starts the peer answering request 9 with `status` and writes the site.
    void start(int status = 0, const std::string &dropKey = "") {
        peer_ = std::make_unique<vqtest::TestPeer>();
        ASSERT_TRUE(peer_->start(peerScript(status), tcpUdp()));
        site_ = std::make_unique<qzt::Site>(peer_->port(), dropKey);
    }

    static vqtest::PeerOptions tcpUdp() {
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        return o;
    }

    // The bodies of the reconfiguration requests the peer received (the
    // header and authentication block cut off: the last bytes of the
    // request), after stopping it so that its record is complete.
    std::vector<std::string> reconfigBodies(size_t bodyLen) {
        peer_->stop();
        std::vector<std::string> out;
        for (const auto &r : peer_->requests()) {
            if (r.proto != "tcp" || r.bytes.size() < 16 || r.bytes[0] != 0 || r.bytes[1] != 9) continue;
            if (r.bytes.size() < 16 + bodyLen) continue;
            std::vector<uint8_t> tail(r.bytes.end() - static_cast<long>(bodyLen), r.bytes.end());
            out.push_back(vqtest::hexText(tail));
        }
        return out;
    }

    std::string hex(const char *words) { return vqtest::hexText(vqtest::hexBytes(words)); }

    // chldIgnored: qzctl starts with SIGCHLD ignored.
    void runCases(const std::vector<Case> &cases, int peerStatus = 0, bool chldIgnored = false) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            start(peerStatus);
            site_->install("hubd");
            std::vector<std::string> args = c.args;
            if (chldIgnored) args.insert(args.begin(), qzt::kQzctl);
            qzt::Result r = qzt::run(*site_, args, c.input, {"CODE=" + c.code},
                                     chldIgnored ? qzt::kChldIgn : qzt::kQzctl);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.status, c.status);
            size_t len = c.body != nullptr ? vqtest::hexBytes(c.body).size() : 16;
            std::vector<std::string> bodies = reconfigBodies(len);
            if (c.body == nullptr) {
                EXPECT_TRUE(bodies.empty());
            } else {
                ASSERT_EQ(bodies.size(), 1u);
                EXPECT_EQ(bodies[0], hex(c.body));
            }
        }
    }

    std::unique_ptr<vqtest::TestPeer> peer_;
    std::unique_ptr<qzt::Site> site_;
};

TEST_F(ReconfigProgram, CheckVerdictsQuestionsAndRequest) {
    const std::vector<Case> cases = {
        {"warnings, no details, no reconfiguration",
         {"reconfig"},
         "254",
         "n\nn\n",
         kAskDetails + "\nDo you want to reconfigure? [y/n] ",
         kCapHead + "There are warning errors.\n\nReconfiguration aborted.\n",
         255,
         nullptr},
        {"no errors", {"reconfig"}, "0", "", "Reconfiguration initiated\n", kCapHead + "No errors found.\n\n", 0,
         kBodyReconfig},
        {"fatal errors", {"reconfig"}, "255", "n\n", kAskDetails, kCapHead + "There are fatal errors.\n\n", 255,
         nullptr},
        {"other exit code", {"reconfig"}, "3", "n\n", kAskDetails, kCapHead + "There are fatal errors.\n\n", 255,
         nullptr},
        {"ckconfig, no errors", {"ckconfig"}, "0", "", "", kCapHead + "No errors found.\n\n", 0, nullptr},
        {"ckconfig, warnings", {"ckconfig"}, "254", "n\n", kAskDetails, kCapHead + "There are warning errors.\n\n", 0,
         nullptr},
        {"ckconfig, fatal", {"ckconfig"}, "255", "n\n", kAskDetails, kCapHead + "There are fatal errors.\n\n", 0,
         nullptr},
        {"ckconfig -F still checks", {"ckconfig", "-F", "-f"}, "255", "", "",
         kChecking + "There are fatal errors.\n\n", 0, nullptr},
        {"-f: uncaptured summary, goes on after warnings without asking",
         {"reconfig", "-f"},
         "254",
         "",
         "Reconfiguration initiated\n",
         kChecking + kWarnings,
         0,
         kBodyReconfig},
        {"-f stops after fatal errors", {"reconfig", "-f"}, "255", "", "", kChecking + "There are fatal errors.\n\n",
         255, nullptr},
        {"-f, other code", {"reconfig", "-f"}, "7", "", "", kChecking + "Errors found.\n\n", 255, nullptr},
        {"-f, killed checker", {"reconfig", "-f"}, "signal", "", "", kChecking + "Child process killed by signal.\n\n",
         255, nullptr},
        {"-F skips the check", {"reconfig", "-F"}, "255", "", "Reconfiguration initiated\n", "", 0, kBodyReconfig},
        {"warnings, then yes", {"reconfig"}, "254", "n\ny\n",
         kAskDetails + "\nDo you want to reconfigure? [y/n] Reconfiguration initiated\n",
         kCapHead + "There are warning errors.\n\n", 0, kBodyReconfig},
        {"hbdrestart, warnings, no", {"hbdrestart"}, "254", "n\nn\n",
         kAskDetails + "\nDo you want to restart HBD? [y/n] ",
         kCapHead + "There are warning errors.\n\nHBD restart aborted.\n", 255, nullptr},
        {"hbdrestart -f", {"hbdrestart", "-f"}, "0", "", "HBD restart initiated\n", kChecking + "No errors found.\n\n",
         0, kBodyRestart},
        {"hbdrestart -p", {"hbdrestart", "-p", "-F"}, "0", "", "hubd parallel restart initiated\n", "", 0,
         kBodyParallel},
        {"hbdrestart -C", {"hbdrestart", "-F", "-C", "hello"}, "0", "", "HBD restart initiated\n", "", 0,
         kBodyComment},
    };
    runCases(cases);
}

// An ignored SIGCHLD inherited from whoever started qzctl: the checker's
// verdict is still read and the request sent.
TEST_F(ReconfigProgram, VerdictReadWithSigchldInheritedAsIgnored) {
    const std::vector<Case> cases = {
        {"no errors", {"reconfig"}, "0", "", "Reconfiguration initiated\n", kCapHead + "No errors found.\n\n", 0,
         kBodyReconfig},
        {"-f, warnings", {"reconfig", "-f"}, "254", "", "Reconfiguration initiated\n", kChecking + kWarnings, 0,
         kBodyReconfig},
        {"-f, fatal", {"reconfig", "-f"}, "255", "", "", kChecking + "There are fatal errors.\n\n", 255, nullptr},
    };
    runCases(cases, 0, true);
}

// Lines of a text, sorted: the parent's "Checking" line and the checker's
// output race for the same file.
std::vector<std::string> sortedLines(const std::string &text) {
    std::vector<std::string> l = vqtest::splitLines(text);
    std::sort(l.begin(), l.end());
    return l;
}

TEST_F(ReconfigProgram, DetailsShowTheCapturedLinesWithoutComments) {
    start();
    site_->install("hubd");
    qzt::Result r = qzt::run(*site_, {"ckconfig"}, "y\n", {"CODE=254"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kAskDetails);
    const std::string head = kCapHead + "There are warning errors.\n\n";
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    // Each captured line as the configuration line reader gives it: blank
    // lines and '#' remarks dropped, trailing blanks cut, leading kept.
    std::vector<std::string> want = {"hubd check -C RECONFIG_CHECK=TRUE",
                                     "Uid: 0 0 0",
                                     "Gid: 0 0 0",
                                     "Checking configuration files ...",
                                     std::string(57, '-'),
                                     "No fatal errors found.",
                                     "Warning: Some configuration parameters may be incorrect.",
                                     "         They are either ignored or replaced by default values."};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sortedLines(r.err.substr(head.size())), want) << r.err;
}

TEST_F(ReconfigProgram, VerboseShowsTheCheckerOutputAsItComes) {
    start();
    site_->install("hubd");
    qzt::Result r = qzt::run(*site_, {"reconfig", "-f", "-v"}, "", {"CODE=0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hubd check -C RECONFIG_CHECK=TRUE # checker comment\nReconfiguration initiated\n");
    EXPECT_EQ(sortedLines(r.err), sortedLines(kChecking + "Uid: 0 0 0\nGid: 0 0 0\n" + kDashes + "No errors found.\n\n"));
}

// The check as a set-user-ID install runs it: real ids 65534, effective and
// saved 0. Such a run reads no configuration the invoker could choose, so the
// configuration is found first, before the rights are raised (as the system
// directory would be), and the check then runs in that process.
TEST_F(ReconfigProgram, CheckerRunsAsTheInvokerWithAllIdsDropped) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with an effective id of 0";
    start();
    site_->install("hubd");
    site_->openToAll();
    vqtest::TempDir io;
    std::string errPath = io.file("err");
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", site_->dir.path());
    env.set("CODE", "0");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fe = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fe < 0 || dup2(fe, 2) < 0) _exit(120);
        if (initenv_(nullptr, nullptr) < 0) _exit(121);
        if (setresgid(65534, 0, 0) != 0 || setresuid(65534, 0, 0) != 0) _exit(122);
        _exit(checkConf(1, CKCONF_HBD) == 0 ? 0 : 123);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string err = vqtest::readFile(errPath).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << err;
    EXPECT_NE(err.find("Uid: 65534 65534 65534\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Gid: 65534 65534 65534\n"), std::string::npos) << err;
}

// Started with raised rights, the program takes no configuration from the
// invoker's environment: the invoker's directory (and its checking program)
// is never used.
TEST_F(ReconfigProgram, PrivilegedRunIgnoresTheInvokersConfiguration) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run with an effective id of 0";
    if (access("/etc/vqd.conf", F_OK) == 0) GTEST_SKIP() << "a system configuration is installed here";
    start();
    site_->install("hubd_probe");
    site_->openToAll();
    vqtest::TempDir seen;
    chmod(seen.path().c_str(), 0777);
    std::string probe = seen.file("probe");
    qzt::Result r = qzt::run(*site_, {"ckconfig", "-f"}, "",
                             {"PROBE=" + probe, "VQD_SERVERDIR=" + site_->srv()}, qzt::kQzctl, {65534, 65534});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("vqb_init: "), std::string::npos) << r.err;
    EXPECT_FALSE(vqtest::readFile(probe).has_value());
    // Run as itself, the same user gets the site it names.
    r = qzt::run(*site_, {"ckconfig", "-f"}, "", {"PROBE=" + probe}, qzt::kQzctl, {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(vqtest::readFile(probe).has_value());
}

TEST_F(ReconfigProgram, MissingOrUnstartableChecker) {
    start();
    struct Sub {
        const char *what;
        const char *file;  // installed as srv/hubd; null: none
        int mode;
        std::string err;   // "@" stands for the checking program's path
    } subs[] = {
        {"missing", nullptr, 0, "@: No such file or directory\n"},
        {"not executable", "hubd", 0644, "@: Permission denied\n"},
        {"cannot start", "hubd_badinterp", 0755, kChecking + "Fail to run checking program \n\n"},
    };
    for (const auto &s : subs) {
        qzt::Site site(peer_->port());
        if (s.file != nullptr) site.install(s.file, "hubd", s.mode);
        std::string want = s.err;
        if (want[0] == '@') want.replace(0, 1, site.srv() + "/hubd");
        qzt::Result r = qzt::run(site, {"reconfig", "-f"}, "", {"CODE=0"});
        EXPECT_EQ(r.err, want) << s.what;
        EXPECT_EQ(r.out, "") << s.what;
        EXPECT_EQ(r.status, 255) << s.what;
        // ckconfig reports the same and still ends with 0.
        qzt::Result ck = qzt::run(site, {"ckconfig", "-f"}, "", {"CODE=0"});
        EXPECT_EQ(ck.err, want) << s.what;
        EXPECT_EQ(ck.status, 0) << s.what;
    }
    EXPECT_TRUE(reconfigBodies(16).empty());
}

TEST_F(ReconfigProgram, MissingKeysStopTheCheck) {
    start();
    // VQB_CONFDIR is read by the check alone (the batch library itself
    // refuses to start without VQB_SHAREDIR).
    qzt::Site site(peer_->port(), "VQB_CONFDIR");
    site.install("hubd");
    qzt::Result r = qzt::run(site, {"reconfig", "-f"}, "", {"CODE=0"});
    EXPECT_EQ(r.err, "VQB_CONFDIR is missing or has a syntax error in vqd.conf file\n");
    EXPECT_EQ(r.status, 255);
    // Captured, the report is among the details.
    qzt::Result ck = qzt::run(site, {"ckconfig"}, "y\n", {"CODE=0"});
    EXPECT_EQ(ck.err, kCapHead + "There are fatal errors.\n\n" +
                          "VQB_CONFDIR is missing or has a syntax error in vqd.conf file\n");
    EXPECT_EQ(ck.out, kAskDetails);
    EXPECT_EQ(ck.status, 0);
    // The key can also come from the environment.
    r = qzt::run(site, {"ckconfig", "-f"}, "", {"CODE=0", "VQB_CONFDIR=/x"});
    EXPECT_EQ(r.err, kChecking + "No errors found.\n\n");
    EXPECT_TRUE(reconfigBodies(16).empty());
}

// A vqd.conf saved with a UTF-8 byte-order mark, VQD_CONFDIR its first key:
// the check runs as with the file without the mark.
TEST_F(ReconfigProgram, ConfigurationFileWithAByteOrderMark) {
    start();
    qzt::Site site(peer_->port());
    site.install("hubd");
    std::string conf = vqtest::readFile(site.dir.file("vqd.conf")).value_or("");
    ASSERT_NE(conf.find("\nVQD_CONFDIR="), std::string::npos);
    site.dir.write("vqd.conf", "\xEF\xBB\xBF" + conf.substr(conf.find("\nVQD_CONFDIR=") + 1));
    qzt::Result r = qzt::run(site, {"ckconfig", "-f"}, "", {"CODE=0"});
    EXPECT_EQ(r.err, kChecking + "No errors found.\n\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(reconfigBodies(16).empty());
}

TEST_F(ReconfigProgram, RefusedRequest) {
    runCases({{"permission denied", {"reconfig", "-F"}, "0", "", "", "Failed: User permission denied\n", 255,
               kBodyReconfig}},
             17);
}

TEST_F(ReconfigProgram, ReloadAliasRestartsTheMaster) {
    start();
    site_->install("hubd");
    vqtest::TempDir links;
    qzt::Result r = qzt::run(*site_, {}, "", {"CODE=0"}, qzt::alias(links, "qzreload"));
    EXPECT_EQ(r.out, "HBD restart initiated\n");
    EXPECT_EQ(r.err, kCapHead + "No errors found.\n\n");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> bodies = reconfigBodies(16);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], hex(kBodyRestart));
}

TEST_F(ReconfigProgram, PromptModeRunsTwoChecks) {
    start();
    site_->install("hubd");
    qzt::Result r = qzt::run(*site_, {}, "ckconfig -f\nckconfig -f\nquit\n", {"CODE=0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "qzctl>qzctl>qzctl>");
    EXPECT_EQ(r.err, kChecking + "No errors found.\n\n" + kChecking + "No errors found.\n\n");
}

// A master that stalls part-way through its answer fails the request as one
// that never answers: same message, same status, within the time-outs.
TEST_F(ReconfigProgram, StalledMasterFailsAsASilentOne) {
    const std::string handshakeOk = "03 ff 00 00 1b 00 00 00 00 00 00 00 00 00 00 00";
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "00 ";
    struct Stall {
        const char *what;
        std::string script;  // the master's part
    } stalls[] = {
        {"never answers the handshake", "request tcp op 1024\nsilence\n"},
        {"8 of the 16 handshake bytes", "request tcp op 1024\nstall-after 8 " + handshakeOk + "\n"},
        {"part of the reply header",
         "request tcp op 1024\nreply " + handshakeOk + "\nrequest tcp op 9\nstall-after 6 " + handshakeOk + "\n"},
        {"40 of 100 body bytes",
         "request tcp op 1024\nreply " + handshakeOk +
             "\nrequest tcp op 9\nstall-after 56 0000 0000 1b00 0000 00000064 00000000 " + forty + "\n"},
    };
    const std::string info = peerScript(0).substr(0, peerScript(0).find("request tcp"));
    std::string firstErr;
    int firstStatus = -1;
    for (const Stall &c : stalls) {
        SCOPED_TRACE(c.what);
        vqtest::TestPeer peer;
        vqtest::PeerOptions o = tcpUdp();
        o.timeLimit = 50;
        ASSERT_TRUE(peer.start(info + c.script, o));
        qzt::Site site(peer.port());
        auto start = std::chrono::steady_clock::now();
        qzt::Result r = qzt::run(site, {"reconfig", "-F"}, "",
                                 {"VQB_API_RECVTIMEOUT=1", "VQB_API_CONNTIMEOUT=1", "VQB_NTRIES=1"});
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(20));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.err.find("Failed: "), std::string::npos) << r.err;
        if (firstStatus < 0) {
            firstErr = r.err;
            firstStatus = r.status;
        }
        EXPECT_EQ(r.err, firstErr);
    }
}

// A valid prompt line longer than 511 characters, with a quoted comment,
// is one command; the comment is cut to its 511 characters.
TEST_F(ReconfigProgram, LongPromptLineWithAQuotedComment) {
    start();
    std::string comment(530, 'x');
    qzt::Result r = qzt::run(*site_, {}, "hbdrestart -F -C \"" + comment + "\"\n", {"CODE=0"});
    EXPECT_EQ(r.out, "qzctl>HBD restart initiated\nqzctl>\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    std::string body = "00000000 00000003 68626400 000001ff";
    for (int i = 0; i < 511; ++i) body += " 78";
    body += " 00";
    std::vector<std::string> bodies = reconfigBodies(vqtest::hexBytes(body).size());
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], hex(body.c_str()));
}

// The program's requests bypass the job query broker: it sets the routing
// variable to "0" for itself, as its children see.
TEST_F(ReconfigProgram, BrokerRoadIsSwitchedOff) {
    start();
    site_->install("hubd_probe");
    vqtest::TempDir seen;
    std::string probe = seen.file("probe");
    qzt::Result r = qzt::run(*site_, {"ckconfig", "-f"}, "", {"PROBE=" + probe, "JR_NTRIES=5"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = vqtest::splitLines(vqtest::readFile(probe).value_or(""));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "JR_NTRIES=0"), lines.end());
}

// The checking program inherits the capture as its output and nothing of
// the program's own standard output and error.
TEST_F(ReconfigProgram, CheckerSeesOnlyTheCaptureFile) {
    start();
    site_->install("hubd_probe");
    vqtest::TempDir seen;
    std::string list = seen.file("probe");
    for (const char *mode : {"ckconfig", "reconfig"}) {
        SCOPED_TRACE(mode);
        remove(list.c_str());
        qzt::Result r = qzt::run(*site_, {mode}, "", {"PROBE=" + list});
        EXPECT_EQ(r.err, kCapHead + "No errors found.\n\n");
        std::string fds = vqtest::readFile(list).value_or("");
        // The harness's output files are named "out" and "err".
        for (const std::string &l : vqtest::splitLines(fds)) {
            if (l.rfind("fd ", 0) != 0) continue;
            EXPECT_EQ(l.find("/out"), std::string::npos) << l;
            EXPECT_EQ(l.find("/err"), std::string::npos) << l;
        }
    }
}

// Started with one standard descriptor closed (a script's ">&-", a parent
// that closed it before its exec), the invoker answering "y": a check with
// fatal errors refuses with no request, the details are the checker's report
// as a run with every descriptor open shows it, and the question reads no
// line of the report as an answer; with standard output closed, the question
// that could not be shown is named in a last line. A check without errors
// sends the request once; the lost "Reconfiguration initiated" is named the
// same way, and the status stands.
TEST_F(ReconfigProgram, StartedWithAStandardDescriptorClosed) {
    start();
    site_->install("hubd");
    const qzt::Result allOpen = qzt::run(*site_, {"reconfig"}, "y\n", {"CODE=255"});
    ASSERT_EQ(allOpen.status, 255);
    ASSERT_EQ(allOpen.out, kAskDetails);
    ASSERT_NE(allOpen.err.find("hubd check -C RECONFIG_CHECK=TRUE\n"), std::string::npos) << allOpen.err;
    EXPECT_TRUE(reconfigBodies(16).empty());
    const std::string refused = kCapHead + "There are fatal errors.\n\n";
    struct Closed {
        int fd;
        std::string out, err;  // "@" stands for the run with every descriptor open
    } closed[] = {
        // No answer can come: the question is asked once and taken as no.
        {0, kAskDetails, refused},
        {1, "", "@"},
        {2, kAskDetails, ""},
    };
    for (const Closed &c : closed) {
        SCOPED_TRACE("descriptor " + std::to_string(c.fd) + " closed");
        start();
        site_->install("hubd");
        qzt::Result r = qzt::run(*site_, {"reconfig"}, "y\n", {"CODE=255"}, qzt::kQzctl, {}, "", "", {}, c.fd);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.out);
        const std::string lost = qzt::kQzctl + ": write(stdout) failed, Bad file descriptor.\n";
        if (c.err == "@") {
            ASSERT_EQ(r.err.rfind(refused, 0), 0u) << r.err;
            ASSERT_GE(r.err.size(), lost.size());
            EXPECT_EQ(r.err.substr(r.err.size() - lost.size()), lost) << r.err;
            EXPECT_EQ(sortedLines(r.err.substr(0, r.err.size() - lost.size())), sortedLines(allOpen.err))
                << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_TRUE(reconfigBodies(16).empty());

        start();
        site_->install("hubd");
        r = qzt::run(*site_, {"reconfig"}, "", {"CODE=0"}, qzt::kQzctl, {}, "", "", {}, c.fd);
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.fd == 1) {
            EXPECT_EQ(qzt::lastLine(r.err) + "\n", lost) << r.err;
        }
        std::vector<std::string> bodies = reconfigBodies(16);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0], hex(kBodyReconfig));
    }
}

}  // namespace
