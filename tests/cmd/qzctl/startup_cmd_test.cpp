// qzctl hstartup run as a program: the local start with a stand-in noded,
// the refusal on a host that is not a master candidate, the remote shell
// with a recorder that replays the command as a remote login shell would,
// the sudoers refusal of a privileged run, and the road through a loopback
// service controller.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/grid/svcctl/rsc_fixture.h"
#include "tests/support/trusted_dir.h"

using rsctest::message;
using rsctest::request;
using rsctest::token;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

const char kShared[] =
    "Begin Resource\nRESOURCENAME TYPE INTERVAL INCREASING DESCRIPTION\nfs Boolean () () (file server)\nEnd "
    "Resource\nBegin HostType\nTYPENAME\nLINUX\nNTX86\nEnd HostType\nBegin HostModel\nMODELNAME CPUFACTOR "
    "ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\nBegin Cluster\nClusterName\nc1\nEnd Cluster\n";

// The cluster of the local host ("localhost" through VIRTUAL_HOSTNAME), a
// configuration directory that points the remote side at the built qzctl,
// and a stand-in noded that records its user id and exits with $NODED_CODE
// (or kills itself with "kill").
struct StartSite {
    qzt::Site site;
    explicit StartSite(const std::string &hosts = "localhost PC LINUX 1 ()\n") {
        site.dir.write("vqd.shared", kShared);
        site.dir.write("vqd.cluster.c1",
                       "Begin ClusterAdmins\nADMINISTRATORS\n(root)\nEnd ClusterAdmins\n"
                       "Begin Host\nHOSTNAME model type server RESOURCES\n" +
                           hosts + "End Host\n");
        std::string conf = vqtest::readFile(site.dir.file("vqd.conf")).value_or("");
        site.dir.write("vqd.conf", conf + "VQD_BINDIR=" + std::string(VQ_PROGRAMS_DIR) + "\n");
        site.dir.write("srv/noded",
                       "#!/bin/sh\nid -u >> \"$(dirname \"$0\")/ran\"\n"
                       "[ \"$NODED_CODE\" = kill ] && kill -9 $$\nexit ${NODED_CODE:-0}\n",
                       0755);
    }
    std::string ran() const { return vqtest::readFile(site.srv() + "/ran").value_or(""); }
    // chldIgnored: qzctl starts with SIGCHLD ignored.
    qzt::Result run(std::vector<std::string> args, std::vector<std::string> env = {},
                    const std::string &input = "", bool chldIgnored = false) const {
        env.push_back("VIRTUAL_HOSTNAME=localhost");
        if (!chldIgnored) return qzt::run(site, args, input, env);
        args.insert(args.begin(), qzt::kQzctl);
        return qzt::run(site, args, input, env, qzt::kChldIgn);
    }
};

// A remote shell stand-in: records its arguments one per line, then runs
// what follows "-n" as the other host's login shell would; exit $REC_CODE
// instead when that is set.
std::string writeRecorder(const vqtest::TempDir &dir) {
    return dir.write("rec",
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC_LOG\"; done\n"
                     "[ -n \"$REC_CODE\" ] && exit $REC_CODE\nshift; shift\nexec /bin/sh -c \"$*\"\n",
                     0755);
}

const char kLocalLine[] = "Starting up slave batch daemon on <localhost> ...... ";

}  // namespace

TEST(StartupLocal, DaemonRunsAndOnlyACleanExitIsDone) {
    struct {
        const char *code;
        const char *err;
        bool chldIgnored;  // inherited as ignored: the status is still read
    } cases[] = {
        {"0", "done\n", false}, {"1", "", false}, {"kill", "", false},  // ended by a signal: a failure
        {"0", "done\n", true},  {"1", "", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.chldIgnored ? ", SIGCHLD ignored" : ""));
        StartSite s;
        qzt::Result r = s.run({"hstartup"}, {std::string("NODED_CODE=") + c.code}, "", c.chldIgnored);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kLocalLine + std::string(c.err));
        EXPECT_EQ(s.ran(), "0\n");
    }
}

TEST(StartupRemote, RecorderGetsTheVectorAndTheReplayRunsTheLocalStart) {
    StartSite s;
    // A configuration directory whose name would run commands if unquoted.
    std::string odd = s.site.dir.path() + "/a b;'c";
    std::string conf = vqtest::readFile(s.site.dir.file("vqd.conf")).value_or("");
    s.site.dir.write("a b;'c/vqd.conf", conf);
    std::string rec = writeRecorder(s.site.dir);
    std::string log = s.site.dir.file("rec.log");
    qzt::Result r =
        s.run({"hstartup", "-f", "localhost"}, {"VQD_ENVDIR=" + odd, "VQD_RSH=" + rec, "REC_LOG=" + log});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Start up slave batch daemon on <localhost> ...... done\n");
    EXPECT_EQ(s.ran(), "0\n");
    std::vector<std::string> argv = vqtest::splitLines(vqtest::readFile(log).value_or(""));
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], "localhost");
    EXPECT_EQ(argv[1], "-n");
    EXPECT_EQ(argv[2], "/bin/sh ");
    EXPECT_EQ(argv[3], "-c ");
    EXPECT_EQ(argv[4].front(), '\'');
    EXPECT_NE(argv[4].find("VQD_CMD_EXEC_REMOTE=y"), std::string::npos);
}

TEST(StartupRemote, FailingShellFallsBackToRshUnlessOnly) {
    for (bool only : {false, true}) {
        SCOPED_TRACE(only);
        StartSite s;
        std::string rec = writeRecorder(s.site.dir);
        std::string log = s.site.dir.file("rec.log");
        std::vector<std::string> env = {"VQD_RSH=" + rec, "REC_LOG=" + log, "REC_CODE=1"};
        if (only) env.push_back("VQD_RSH_ONLY=Y");
        qzt::Result r = s.run({"hstartup", "-f", "localhost"}, env);
        EXPECT_EQ(r.status, 0);
        const std::string label = "Start up slave batch daemon on <localhost> ...... ";
        EXPECT_EQ(r.err.rfind(label, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find(label, 1), std::string::npos);
        // The second attempt runs rsh, which this machine does not have.
        EXPECT_EQ(r.err.find("rsh:") != std::string::npos, !only) << r.err;
        EXPECT_EQ(vqtest::splitLines(vqtest::readFile(log).value_or("")).size(), 5u);
    }
}

// A hosts file whose official name begins with '-' names no host: the
// remote shell is never run, so the name cannot become one of its options.
TEST(StartupRemote, OfficialNameStartingWithDashIsRefused) {
    StartSite s;
    s.site.dir.write("hosts", "127.0.0.1 localhost\n127.0.0.5 -oProxyCommand=touch hostq\n");
    std::string rec = writeRecorder(s.site.dir);
    std::string log = s.site.dir.file("rec.log");
    qzt::Result r = s.run({"hstartup", "-f", "hostq"}, {"VQD_RSH=" + rec, "REC_LOG=" + log, "REC_CODE=0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Start up slave batch daemon on <hostq> ...... failed: Bad host name\n");
    EXPECT_FALSE(vqtest::readFile(log).has_value()) << vqtest::readFile(log).value_or("");
}

TEST(StartupRemote, AllHostsWalkSkipsClientsAndWindowsHosts) {
    StartSite s("localhost PC LINUX 1 ()\nclient1 PC LINUX 0 ()\nwin1 PC NTX86 1 ()\n");
    std::string rec = writeRecorder(s.site.dir);
    std::string log = s.site.dir.file("rec.log");
    qzt::Result r = s.run({"hstartup", "all"}, {"VQD_RSH=" + rec, "REC_LOG=" + log, "REC_CODE=0"}, "y\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Do you really want to start up slave batch daemon on all hosts ? [y/n] ");
    std::vector<std::string> argv = vqtest::splitLines(vqtest::readFile(log).value_or(""));
    ASSERT_EQ(argv.size(), 5u) << r.err;
    EXPECT_EQ(argv[0], "localhost");
}

namespace {

// A service reply of version 6 with the start type and state.
Bytes serviceReply(int startType, int state) {
    Wire ctx = Wire().w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).elem(
        Wire().w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0));
    Wire svc = Wire()
                   .elem(ctx)
                   .w(static_cast<uint32_t>(state))
                   .w(0)
                   .elem(Wire().w(static_cast<uint32_t>(startType)).w(0).w(0).w(0).w(0).w(0))
                   .elem(Wire().w(0).w(0).w(0))
                   .w(0);
    return Wire().w(1).elem(svc).b;
}

std::string controlScript(int count, const std::vector<int> &statuses) {
    std::string s;
    for (int i = 0; i < count; i++) {
        s += "request op 12\nreply " + message(13, token("S1")) + "\nrequest op 12\nreply " +
             message(13, token("OK")) + "\n";
        s += "request op 18\nreply " + message(19, {}, statuses[static_cast<size_t>(i)]) + "\n";
        s += "request op 14\nreply " + message(15) + "\n";
    }
    return s;
}

struct ControllerRun {
    explicit ControllerRun(const std::string &hosts = "localhost PC LINUX 1 ()\n") : s(hosts) {
        s.site.dir.write("hosts", "127.0.0.1 localhost\n127.0.0.2 client1\n127.0.0.3 win1\n");
    }
    StartSite s;
    vqtest::TestPeer peer;
    vqtest::TempDir grid;
    qzt::Result run(const std::string &script, const std::vector<std::string> &args,
                    const std::string &input = "") {
        if (!corekdtest::startCorekd(peer, script)) return {};
        std::string stub = vqtest::loadable(VQ_SEC_STUB);
        grid.write("ruk.conf",
                   "RUK_SEC_PLUGIN=sec_stub_full\nRUK_LIBDIR=" + stub.substr(0, stub.rfind('/')) +
                       "\nRUK_SEC_CONF=\"cred=TOKEN\"\nRUK_CONNECT_TIMEOUT=5\nRUK_READ_TIMEOUT=10\n");
        return s.run(args, {"VQD_ENABLE_RUK=Y", "VQD_RUK_DAEMON_CONTROL=Y", "RUK_ENVDIR=" + grid.path(),
                            "RUK_SC_HOST=127.0.0.1", "RUK_SC_PORT=" + std::to_string(peer.port())},
                     input);
    }
    size_t controls() const {
        size_t n = 0;
        for (auto &r : peer.requests())
            if (r.bytes.size() >= 8 && r.bytes[7] == 18) n++;
        return n;
    }
};

}  // namespace

TEST(StartupController, ServiceStateDecidesBeforeAnyStart) {
    struct {
        int startType, state;
        const char *err;
    } cases[] = {
        {0, 5,
         "VQD_RUK_DAEMON_CONTROL is enabled in vqd.conf, but <noded> service is not running. Current state: "
         "<ERROR>\nRefer to ruksc and noded log files for troubleshooting information.\n"},
        {1, 3,
         "VQD_RUK_DAEMON_CONTROL is enabled in vqd.conf, but <slave batch daemon> is not configured for "
         "AUTOMATIC "
         "startup in noded.xml\n"},
    };
    for (auto &c : cases) {
        ControllerRun run;
        qzt::Result r =
            run.run("request op 8\nreply " + message(9, serviceReply(c.startType, c.state)) + "\n",
                    {"hstartup", "-f", "localhost"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(run.controls(), 0u);
    }
    ControllerRun none;
    qzt::Result n = none.run("request op 8\nreply " + message(9, Wire().w(0).b) + "\n", {"hstartup"});
    EXPECT_EQ(n.status, 255);
    EXPECT_EQ(n.err,
              "VQD_RUK_DAEMON_CONTROL is enabled in vqd.conf, but <slave batch daemon> is not configured as "
              "RUK Service.\n");
    ControllerRun missing;
    qzt::Result r = missing.run("request op 8\nreply " + message(9, {}, 6) + "\n", {"hstartup", "localhost"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "VQD_RUK_DAEMON_CONTROL is enabled in vqd.conf.\nQuery RUK Service Controller failed, <Service "
              "does not exist>. Refer to ruksc log files for troubleshooting information.\n");
}

TEST(StartupController, HostsStartUntilTheFirstRefusal) {
    ControllerRun run;
    std::string script =
        "request op 8\nreply " + message(9, serviceReply(0, 2)) + "\n" + controlScript(2, {30, 24});
    qzt::Result r = run.run(script, {"hstartup", "-f", "localhost", "localhost", "localhost"});
    EXPECT_EQ(r.status, 0);
    const std::string label =
        "RUK Service Controller is now starting the slave batch daemon on <localhost> ...... ";
    EXPECT_EQ(r.err, label + "done\n" + label + "No such service instance of specified service\n");
    EXPECT_EQ(run.controls(), 2u);
    auto reqs = run.peer.requests();
    ASSERT_GE(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].bytes, request(8, Wire().s("noded").b));
    EXPECT_EQ(reqs[3].bytes, request(18, Wire().w(4).s("localhost").s("noded").w(2).b));
}

TEST(StartupController, LocalHostWithoutArgumentsAndTheAllHostsWalk) {
    const std::string label =
        "RUK Service Controller is now starting the slave batch daemon on <localhost> ...... ";
    const std::string query = "request op 8\nreply " + message(9, serviceReply(0, 3)) + "\n";
    {
        // No argument: the local host; an instance that ran already is done,
        // another refusal prints the controller's text in brackets.
        ControllerRun ran;
        qzt::Result r = ran.run(query + controlScript(1, {30}), {"hstartup"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, label + "done\n");
        EXPECT_EQ(ran.controls(), 1u);
        ControllerRun refused;
        r = refused.run(query + controlScript(1, {24}), {"hstartup"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, label + "<No such service instance of specified service>\n");
    }
    const std::string hosts = "localhost PC LINUX 1 ()\nclient1 PC LINUX 0 ()\nwin1 PC NTX86 1 ()\n";
    const std::string allHosts =
        "RUK Service Controller will now start the slave batch daemon(s). Do you want to start the daemon on "
        "all hosts? [y/n]";
    {
        // "all", answered yes once: only the server host that is no Windows
        // host is started, without a question of its own.
        ControllerRun run(hosts);
        qzt::Result r = run.run(query + controlScript(1, {0}), {"hstartup", "all"}, "y\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, allHosts);
        EXPECT_EQ(r.err, label + "done\n");
        EXPECT_EQ(run.controls(), 1u);
        auto reqs = run.peer.requests();
        ASSERT_GE(reqs.size(), 4u);
        EXPECT_EQ(reqs[3].bytes, request(18, Wire().w(4).s("localhost").s("noded").w(2).b));
    }
    {
        // Answered no: each host is asked on its own, and the first no ends
        // the walk before any start.
        ControllerRun run(hosts);
        qzt::Result r = run.run(query, {"hstartup", "all"}, "n\nn\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, allHosts + "Start the slave batch daemon on <localhost> ? [y/n] ");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(run.controls(), 0u);
    }
}
