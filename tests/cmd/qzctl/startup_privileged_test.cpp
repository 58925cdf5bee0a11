// The start-up of a root daemon by an ordinary user, as a set-user-ID
// install runs it. The program cases run a set-user-ID copy of qzctl as user
// nobody inside a private mount namespace whose /etc is a copy of the real
// one with the test's vqd.conf and vqd.sudoers added (the real /etc is only
// read). The prompt-session case needs input, so it runs the sub-command
// handler in a child whose real ids are nobody's and whose effective and
// saved user id is root's, with the test's system configuration directory.
// The daemon is a stand-in that records the process it was started in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/hosts/name_service.h"
#include "base/runtime/sysconf_dir.h"
#include "cmd/qzctl/startup_state.h"
#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace {

const char kNoName[] = "the local host's name does not resolve";

const char kShared[] =
    "Begin Resource\nRESOURCENAME TYPE INTERVAL INCREASING DESCRIPTION\nfs Boolean () () (file server)\nEnd "
    "Resource\nBegin HostType\nTYPENAME\nLINUX\nEnd HostType\nBegin HostModel\nMODELNAME CPUFACTOR "
    "ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\nBegin Cluster\nClusterName\nc1\nEnd Cluster\n";

// The system configuration directory of one run: vqd.conf, the shared and
// cluster files (cluster c1 holds `host`, administered by nobody; the local
// host's name is resolved before, by the test itself), a hosts
// file, the sudoers file naming `users`, and the stand-in daemon in sbin,
// which appends what it sees to "ran" and lists its descriptors in "fds".
struct RootStartSite {
    vqtest::TempDir sys;
    RootStartSite(const std::string &host, const std::string &users) {
        const std::string d = sys.path();
        chmod(d.c_str(), 0755);
        sys.write("vqd.conf", "VQD_CONFDIR=" + d + "\nVQD_SERVERDIR=" + d + "/srv\nVQD_ENABLE_RUK=N\nVQB_SHAREDIR=" + d + "\nVQB_CONFDIR=" + d + "\n");
        sys.write("vqd.shared", kShared);
        sys.write("vqd.cluster.c1",
                  "Begin ClusterAdmins\nADMINISTRATORS\n(nobody)\nEnd ClusterAdmins\n"
                  "Begin Host\nHOSTNAME model type server RESOURCES\n" +
                      host + " PC LINUX 1 ()\nEnd Host\n");
        sys.write("hosts", "127.0.0.7 hostv\n");
        sys.write("vqd.sudoers", "VQD_STARTUP_USERS=\"" + users + "\"\nVQD_STARTUP_PATH=" + d + "/sbin\n", 0600);
        chmod(sys.file("vqd.sudoers").c_str(), 0600);
        sys.write("sbin/noded",
                  "#!/bin/sh\nd=$(dirname \"$0\")/..\n{\n echo \"uid $(id -u)\"\n echo \"gid $(id -g)\"\n"
                  " echo \"groups $(id -G)\"\n echo \"umask $(umask)\"\n"
                  " grep -E '^Sig(Ign|Blk):' /proc/$$/status | tr -d '\\t'\n echo \"cwd $(pwd)\"\n"
                  " env | sed 's/^/env /'\n} >> \"$d/ran\"\nexec " +
                      vqtest::kFdList + " \"$d/fds\"\n",
                  0755);
        chmod(sys.file("sbin").c_str(), 0755);
        std::filesystem::create_directories(sys.file("cwd"));
        chmod(sys.file("cwd").c_str(), 0777);
        vqSysConfDir_ = sys.path().c_str();
    }
    ~RootStartSite() { vqSysConfDir_ = nullptr; }
    std::vector<std::string> ran() const { return vqtest::splitLines(vqtest::readFile(sys.file("ran")).value_or("")); }
    std::set<int> fds() const { return vqtest::fdsListed(vqtest::readFile(sys.file("fds")).value_or("")); }
};

const std::string kQzctl = std::string(VQ_PROGRAMS_DIR) + "/qzctl";

// Runs `body` in a child with a private mount namespace in which /etc is a
// copy of the real one plus the site's vqd.conf and vqd.sudoers: body's
// result, 125 when the namespace could not be made.
int withPrivateEtc(const RootStartSite &site, const std::function<int()> &body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const std::string etc = site.sys.file("etc");
        std::string copy = "cp -a /etc/. '" + etc + "' && cp -p '" + site.sys.file("vqd.conf") + "' '" +
                           site.sys.file("vqd.sudoers") + "' '" + etc + "'";
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mkdir(etc.c_str(), 0755) != 0 || system(copy.c_str()) != 0 ||
            mount(etc.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0)
            _exit(125);
        _exit(body());
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// `qzctl hstartup` as a set-user-ID copy run by nobody, in the site's
// private /etc: its exit status (standard error kept in the site's "err").
int programHstartup(const RootStartSite &site, const std::vector<std::string> &env,
                    const std::function<void()> &invokerState = [] {}) {
    // A sanitizer build's leak check cannot inspect a set-user-ID process and
    // would fail its exit.
    std::vector<std::string> all = env;
    const char *asan = getenv("ASAN_OPTIONS");
    all.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    return withPrivateEtc(site, [&] {
        invokerState();
        vqtest::SetIdResult r =
            vqtest::runSetIdCopy(kQzctl, vqtest::kSetUid, {"hstartup"}, all, site.sys.file("cwd"), 60);
        FILE *f = fopen(site.sys.file("err").c_str(), "w");
        if (f != nullptr) {
            fputs(r.err.c_str(), f);
            fclose(f);
        }
        return r.status;
    });
}

// One hstartup at the prompt: the handler as the dispatcher calls it.
int hstartup() {
    char name[] = "hstartup";
    char *argv[] = {name, nullptr};
    optind = 1;
    return startup(1, argv, STARTUP_NODED);
}

// The value of a "key value" line the stand-in wrote; "<none>" when absent.
std::string field(const std::vector<std::string> &lines, const std::string &key) {
    for (const auto &l : lines)
        if (l.rfind(key + " ", 0) == 0) return l.substr(key.size() + 1);
    return "<none>";
}

std::set<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// root's groups as the group database gives them.
std::set<std::string> rootGroups() {
    std::vector<gid_t> groups(256);
    int n = static_cast<int>(groups.size());
    std::set<std::string> out = {"0"};
    if (getgrouplist("root", 0, groups.data(), &n) >= 0)
        for (int i = 0; i < n; i++) out.insert(std::to_string(groups[static_cast<size_t>(i)]));
    return out;
}

}  // namespace

// Started by nobody with a file-creation mask of 0, SIGTERM and SIGHUP
// ignored, SIGUSR1 blocked, descriptor 7 open, a working directory of its
// own and TZ and another variable set: the daemon gets none of it.
TEST(StartupRootDaemon, GetsAProcessOfItsOwn) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    if (vq_getmyhostname2() == nullptr) GTEST_SKIP() << kNoName;
    RootStartSite site(vq_getmyhostname2(), "nobody");
    const std::string cwd = site.sys.file("cwd");
    int rc = programHstartup(site, {"PATH=/usr/bin:/bin", "TZ=" + cwd + "/zone", "INVOKER_VAR=x"}, [] {
        umask(0);
        signal(SIGTERM, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        sigprocmask(SIG_BLOCK, &usr1, nullptr);
        dup2(open("/dev/null", O_RDONLY), 7);
    });
    if (rc == 125) GTEST_SKIP() << "no private mount namespace here";
    std::string err = vqtest::readFile(site.sys.file("err")).value_or("");
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("...... done\n"), std::string::npos) << err;
    std::vector<std::string> ran = site.ran();
    EXPECT_EQ(field(ran, "uid"), "0");
    EXPECT_EQ(field(ran, "gid"), "0");
    EXPECT_EQ(words(field(ran, "groups")), rootGroups());
    EXPECT_EQ(field(ran, "umask"), "0022");
    EXPECT_NE(std::find(ran.begin(), ran.end(), "SigIgn:0000000000000000"), ran.end());
    EXPECT_NE(std::find(ran.begin(), ran.end(), "SigBlk:0000000000000000"), ran.end());
    EXPECT_EQ(field(ran, "cwd"), "/");
    EXPECT_EQ(site.fds(), (std::set<int>{0, 1, 2}));
    for (const auto &l : ran) {
        EXPECT_NE(l.rfind("env TZ=", 0), 0u) << l;
        EXPECT_NE(l.rfind("env INVOKER_VAR=", 0), 0u) << l;
    }
    EXPECT_NE(std::find(ran.begin(), ran.end(), "env PATH=/usr/sbin:/usr/bin:/sbin:/bin"), ran.end());
}

// "all_admins" holds for the administrators of the cluster the local host
// belongs to; a privileged run takes that host's name from the system, never
// from the invoker's VIRTUAL_HOSTNAME.
TEST(StartupRootDaemon, InvokerCannotNameTheLocalHost) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    const char *me = vq_getmyhostname2();
    if (me == nullptr) GTEST_SKIP() << kNoName;
    const std::string local = me;
    struct {
        std::string clusterHost;
        bool started;
    } cases[] = {{"hostv", false}, {local, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clusterHost);
        RootStartSite site(c.clusterHost, "all_admins");
        int rc = programHstartup(site, {"PATH=/usr/bin:/bin", "VIRTUAL_HOSTNAME=hostv"});
        if (rc == 125) GTEST_SKIP() << "no private mount namespace here";
        std::string err = vqtest::readFile(site.sys.file("err")).value_or("");
        EXPECT_EQ(rc, c.started ? 0 : 255) << err;
        EXPECT_EQ(field(site.ran(), "uid"), c.started ? "0" : "<none>") << err;
    }
}

// The prompt loop keeps the raised id saved between sub-commands, with the
// invoker's as the effective id: a second hstartup reads the sudoers file
// and starts the daemon again.
TEST(StartupRootDaemon, EveryHstartupOfAPromptSession) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    if (vq_getmyhostname2() == nullptr) GTEST_SKIP() << kNoName;
    RootStartSite site(vq_getmyhostname2(), "nobody");
    vqtest::CaptureFd err(2);
    int rc = vqtest::runAsSetIdChild(vqtest::kSetUid, [] {
        if (lowerToInvoker_() != 0 || geteuid() != vqtest::kInvokerUid) return 100;
        for (int i = 0; i < 2; i++) {
            if (hstartup() != 0) return 101 + i;
            uid_t r, e, s;
            // Between sub-commands: the invoker's rights, the raised id kept.
            if (getresuid(&r, &e, &s) != 0 || e != vqtest::kInvokerUid || s != 0) return 110 + i;
        }
        return 0;
    });
    std::string text = err.text();
    EXPECT_EQ(rc, 0) << text;
    EXPECT_EQ(text.find("Not authorized"), std::string::npos) << text;
    std::vector<std::string> uids;
    for (const auto &l : site.ran())
        if (l.rfind("uid ", 0) == 0) uids.push_back(l);
    EXPECT_EQ(uids, (std::vector<std::string>{"uid 0", "uid 0"})) << text;
}
