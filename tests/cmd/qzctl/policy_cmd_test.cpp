// grlckconfig and grlrestart run as qzctl sub-commands: the policy-cluster
// guard, the check through the stand-in checking program (installed as
// srv/gruled, exit code from $CODE), the question, and the restart request
// the test policy daemon receives.
#include "cmd/qzctl/policy_cmd.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cmd/qzctl/admin_peer.h"

namespace {

using qzt::xint;
using qzt::xstr;

// Head of an uncaptured check, as -f runs it: the checking program's own summary follows on the
// very next line, so no blank line stands here.
const std::string kChecking = "\nChecking configuration files ...\n";
// Head of a captured check, run without -f: after a blank line comes a one-line verdict such as
// "There are warning errors." in place of the checking program's summary.
const std::string kCapHead = "\nChecking configuration files ...\n\n";
// Expected in the two rows that go on to the restart: -f after warnings, and the answer y. Both
// then end with 255.
const std::string kNoRoad = "Failed: Failed in an VQD library call: KIO is down; try later\n";
// The checking program's own text for exit code 254. Only the -f row expects it; the captured rows
// answer n to the details question, so it stays hidden.
const std::string kWarnings =
    "No fatal errors found.\n\nWarning: Some configuration parameters may be incorrect.\n"
    "         They are either ignored or replaced by default values.\n\n";

struct PolicyCase {
    const char *what;
    std::vector<std::string> args;
    std::string code;     // the checking program's exit code
    std::string grl;      // VQB_GRL_CLUSTER; empty: unset
    std::string masters;  // VQD_MASTER_LIST; empty: unset
    // A value of 0 or more does two things in runPolicy: it scripts the daemon's answer and puts
    // the request on the list of what must arrive.
    int replyStatus;      // of the restart request; -1: no request expected
    // One line per question, in the order asked: "n\ny\n" declines the details and accepts the
    // restart.
    std::string input;
    std::string out;
    std::string err;
    int status;
};

// Runs one row against a peer and a site of its own. A failed ASSERT_TRUE returns from this
// function alone, so the loop in the test still goes on to the next row.
void runPolicy(const PolicyCase &c) {
    SCOPED_TRACE(c.what);
    vqtest::TestPeer peer;
    vqtest::PeerOptions both;
    both.udp = true;
    std::string script = qzt::masterPreamble();
    if (c.replyStatus >= 0) script += "request tcp op 602\n" + qzt::reply(c.replyStatus);
    ASSERT_TRUE(peer.start(script, both));
    // The site writes the peer's port into vqd.conf, so the peer has to be started first.
    qzt::Site site(peer.port());
    site.install("hubd", "gruled");
    site.dir.write("hosts", "127.0.0.1 localhost\n127.0.0.1 hostL\n");
    // The policy daemon's port is the peer's too, so one script serves both roles.
    std::vector<std::string> env = {"CODE=" + c.code, "VIRTUAL_HOSTNAME=hostL",
                                    "VQB_GRL_PORT=" + std::to_string(peer.port())};
    // An empty field leaves the variable out of the environment instead of setting it to an empty
    // value; the "no policy cluster" row depends on that.
    if (!c.grl.empty()) env.push_back("VQB_GRL_CLUSTER=" + c.grl);
    if (!c.masters.empty()) env.push_back("VQD_MASTER_LIST=" + c.masters);
    qzt::Result r = qzt::run(site, c.args, c.input, env);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    std::vector<qzt::Sent> sent;
    if (c.replyStatus >= 0) sent.push_back({602, xint(0) + xstr("qzctl grlrestart") + xint(0)});
    qzt::expectSent(peer, sent, "policy daemon");
}

// The first three rows fail in the guard, so even the "Checking" line is missing. After a fatal
// verdict grlckconfig still ends with 0, while grlrestart ends with 255; a declined restart counts
// as 0.
TEST(PolicyProgram, GuardCheckAndRestart) {
    const std::vector<PolicyCase> cases = {
        {"not a master candidate",
         {"grlckconfig"},
         "0",
         "clA",
         "hostZ",
         -1,
         "",
         "",
         "This command can only be executed on master candidate.\n",
         255},
        {"no policy cluster",
         {"grlrestart"},
         "0",
         "",
         "",
         -1,
         "",
         "",
         "Cannot find VQB_GRL_CLUSTER in vqd.conf\n",
         255},
        {"another policy cluster",
         {"grlckconfig"},
         "0",
         "clB",
         "",
         -1,
         "",
         "",
         "This command can only be executed on grl cluster.\n",
         255},
        {"grlckconfig ends with 0 after fatal errors",
         {"grlckconfig"},
         "255",
         "clA",
         "",
         -1,
         "n\n",
         "Do you want to see detailed messages? [y/n] ",
         kCapHead + "There are fatal errors.\n\n",
         0},
        {"grlckconfig -x",
         {"grlckconfig", "-x"},
         "0",
         "clA",
         "",
         -1,
         "",
         "",
         qzt::kQzctl + ": illegal option -- x\nUsage:    grlckconfig [-v]\n",
         254},
        {"grlrestart stops after fatal errors",
         {"grlrestart", "-f"},
         "255",
         "clA",
         "",
         -1,
         "",
         "",
         kChecking + "There are fatal errors.\n\n",
         255},
        // The test information daemon does not describe clusters, so the road
        // to the policy daemon fails after the check.
        {"grlrestart -f after warnings goes on to the restart",
         {"grlrestart", "-f"},
         "254",
         "clA",
         "",
         -1,
         "",
         "",
         kChecking + kWarnings + kNoRoad,
         255},
        {"warnings, declined",
         {"grlrestart"},
         "254",
         "clA",
         "",
         -1,
         "n\nn\n",
         "Do you want to see detailed messages? [y/n] \nDo you want to restart GRL? [y/n] ",
         kCapHead + "There are warning errors.\n\nGRL restart aborted.\n",
         0},
        {"warnings, accepted",
         {"grlrestart"},
         "254",
         "clA",
         "",
         -1,
         "n\ny\n",
         "Do you want to see detailed messages? [y/n] \nDo you want to restart GRL? [y/n] ",
         kCapHead + "There are warning errors.\n\n" + kNoRoad,
         255},
    };
    for (const auto &c : cases) runPolicy(c);
}

}  // namespace
