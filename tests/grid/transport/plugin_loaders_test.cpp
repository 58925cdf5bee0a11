// The authorisation and topology plug-in loaders with table-driven test
// plug-ins, and the checks every grid plug-in file passes before it is
// loaded (directory, owner, mode).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "grid/transport/grid_log.h"
#include "grid/transport/plugin_file.h"
#include "grid/transport/rbac_loader.h"
#include "grid/transport/topo_loader.h"
#include "tests/grid/plugin_dir.h"
#include "tests/support/test_support.h"

namespace {

// Drives the two plug-in loaders and the plug-in file check through their public calls, with small
// test libraries whose behaviour is steered by the parameter string given to initialize. The
// loaders keep their state per process, so the fixture clears the environment they read before
// each test and finalizes both afterwards. What a plug-in did is seen from outside: in log lines,
// in files it writes or in an environment variable. The log callback is a plain function without a
// context argument, so its lines are gathered in this global rather than in the fixture.
std::vector<std::string> gLogged;

// Stores the priority in front of the text, so message "x" at priority 7 becomes "7 x"; tests
// compare whole strings of this form. Messages longer than the 1024-byte buffer are cut by
// vsnprintf.
void recordLog(int priority, const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    gLogged.push_back(std::to_string(priority) + " " + buf);
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLogged.clear();
        // Values inherited from the caller's shell would change the results: a null path falls
        // back to RBAC_PLUGIN_NAME, and a null directory to RUK_LIBDIR.
        env_.unset("RUK_LIBDIR");
        env_.unset("RBAC_PLUGIN_NAME");
        env_.unset("TOPOLOGY_PLUGIN_NAME");
        env_.unset("RBAC_PLUGIN_PARAM");
        env_.unset("TOPOLOGY_PLUGIN_PARAM");
        vem_openlog("loadertest", nullptr, 1, "LOG_DEBUG");
    }
    // Runs after tests that loaded nothing or have finalized already, so both finalizers must
    // accept that state. A plug-in left loaded would make the next RBAC_initialize return RBAC_OK
    // without loading anything.
    void TearDown() override {
        RBAC_finalize();
        topology_finalize();
        vem_closelog();
    }
    // Host list of a resolve call.
    std::vector<std::string> resolve(const char *ns, std::vector<const char *> hosts, int *rc) {
        char **out = nullptr;
        *rc = topology_resolve(ns, const_cast<char **>(hosts.data()), static_cast<int>(hosts.size()), &out);
        std::vector<std::string> v;
        // A successful call returns the number of names in rc. A negative rc gives no rounds, so
        // failure yields an empty vector. The strings and then the array itself are the caller's
        // to free.
        for (int i = 0; out != nullptr && i < *rc; i++) {
            v.push_back(out[i]);
            free(out[i]);
        }
        free(out);
        return v;
    }
    vqtest::EnvGuard env_;
    vqtest::PluginDir dir_;
    plugin_services services_ = {{}, recordLog};
    // Members are built before SetUp runs, so descriptor 2 is already captured when the log is
    // opened there.
    vqtest::CaptureFd err_{2};
};

}  // namespace

TEST_F(LoaderTest, PluginFilesMustBePrivateAndInTheirDirectory) {
    std::string good = dir_.add(VQ_PLUG_RBAC, "rbac.so");
    char *real = gridPluginFile_(good.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    free(real);

    // A bare name comes from the configured directory, and only with one.
    EXPECT_EQ(gridPluginFile_("rbac.so", nullptr), nullptr);
    real = gridPluginFile_("rbac.so", dir_.path().c_str());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(std::string(real).substr(std::string(real).rfind('/')), "/rbac.so");
    free(real);

    // An empty dir is passed on as a null pointer, meaning that no directory is configured by the
    // caller.
    struct Case {
        const char *what;
        std::string path;
        std::string dir;
    };
    vqtest::PluginDir other;
    // Mode 0775 differs from an acceptable 0755 only in the group write bit, so that bit alone
    // must cause the refusal.
    std::string writable = dir_.add(VQ_PLUG_RBAC, "open.so", 0775);
    std::string elsewhere = other.add(VQ_PLUG_RBAC, "rbac.so");
    symlink(elsewhere.c_str(), dir_.file("link.so").c_str());
    vqtest::PluginDir shared;
    std::string inShared = shared.add(VQ_PLUG_RBAC, "rbac.so");
    // The directory is opened to all while sub below it stays at 0755, so the files under sub can
    // be refused only because of a directory higher up.
    chmod(shared.path().c_str(), 0777);
    mkdir(shared.file("sub").c_str(), 0755);
    std::string belowShared = shared.add(VQ_PLUG_RBAC, "sub/rbac.so");
    // The dot-dot entry has the form /tmp/A/../B/rbac.so with /tmp/A configured: as text it starts
    // with the right directory, yet it lies outside, so a plain prefix comparison would let it
    // through.
    std::vector<Case> refused = {
        {"group-writable file", writable, ""},
        {"outside the configured directory", elsewhere, dir_.path()},
        {"a link leading out of the directory", dir_.file("link.so"), dir_.path()},
        {"a dot-dot path out of the directory", dir_.path() + "/../" + other.path().substr(other.path().rfind('/') + 1) +
                                                    "/rbac.so", dir_.path()},
        {"world-writable directory", inShared, ""},
        {"world-writable directory higher up", belowShared, ""},
        {"world-writable directory above the configured one", "rbac.so", shared.file("sub")},
        {"a directory, not a file", other.path() + "/.", ""},
    };
    for (const Case &c : refused)
        EXPECT_EQ(gridPluginFile_(c.path.c_str(), c.dir.empty() ? nullptr : c.dir.c_str()), nullptr) << c.what;
    EXPECT_NE(err_.text().find("gridPluginFile_(): plug-in " + writable + " refused: file owner or mode not safe"),
              std::string::npos);
    chmod(shared.path().c_str(), 0700);

    // RUK_LIBDIR is the configured directory when the caller names none.
    env_.set("RUK_LIBDIR", other.path());
    // The same path was accepted at the top of the test; it fails now because it lies in dir_
    // while RUK_LIBDIR names the other directory.
    EXPECT_EQ(gridPluginFile_(good.c_str(), nullptr), nullptr);
    real = gridPluginFile_("rbac.so", nullptr);
    EXPECT_NE(real, nullptr);
    free(real);
}

// The failing cases come first because a loaded plug-in is kept: after one success, further
// initialize calls return RBAC_OK without looking at the new path.
TEST_F(LoaderTest, RbacLoadsForwardsAndUnloads) {
    EXPECT_EQ(RBAC_initialize(nullptr, nullptr, &services_), RBAC_NOPATH);
    EXPECT_EQ(RBAC_initialize(dir_.path().c_str(), nullptr, &services_), RBAC_NOPATH);
    EXPECT_EQ(RBAC_initialize(dir_.file("none.so").c_str(), nullptr, &services_), RBAC_NOPATH);
    // Of the three attempts only the one naming a directory logs a line; the null path and the
    // missing file are reported by return code alone.
    ASSERT_EQ(gLogged.size(), 1u);
    EXPECT_EQ(gLogged[0], "7 RBAC_initialize(): authorization library <" + dir_.path() + "> is not a regular file");
    EXPECT_EQ(RBAC_isAllowed(nullptr, nullptr, nullptr, nullptr), RBAC_NOTINIT);

    std::string noIsAllowed = dir_.add(VQ_PLUG_RBAC, "partial.so");
    // The loader must return to the uninitialized state after a failed start, otherwise the next
    // initialize would find a plug-in in place and report RBAC_OK.
    EXPECT_EQ(RBAC_initialize(noIsAllowed.c_str(), "noisallowed", &services_), RBAC_INITFAIL);
    EXPECT_EQ(RBAC_checkInit(), RBAC_NOTINIT);
    EXPECT_EQ(RBAC_initialize(noIsAllowed.c_str(), "initfail", &services_), RBAC_INITFAIL);
    // This library loads but lacks the authorisation entry point, hence RBAC_NOENTRY. The text
    // file and the file with mode 0777 below fail earlier and share RBAC_LOADFAIL.
    std::string noEntry = dir_.add(VQ_SEC_STUB, "sec.so");
    EXPECT_EQ(RBAC_initialize(noEntry.c_str(), nullptr, &services_), RBAC_NOENTRY);
    std::string garbage = dir_.path() + "/junk.so";
    FILE *f = fopen(garbage.c_str(), "w");
    fputs("not a library", f);
    fclose(f);
    EXPECT_EQ(RBAC_initialize(garbage.c_str(), nullptr, &services_), RBAC_LOADFAIL);
    std::string unsafe = dir_.add(VQ_PLUG_RBAC, "unsafe.so", 0777);
    EXPECT_EQ(RBAC_initialize(unsafe.c_str(), nullptr, &services_), RBAC_LOADFAIL);

    std::string fin = dir_.file("fin.txt");
    std::string good = dir_.add(VQ_PLUG_RBAC, "rbac.so");
    // With null arguments below, both the path and the parameter string are taken from the
    // environment.
    env_.set("RBAC_PLUGIN_NAME", good);
    env_.set("RBAC_PLUGIN_PARAM", "fin=" + fin);
    ASSERT_EQ(RBAC_initialize(nullptr, nullptr, &services_), RBAC_OK);
    EXPECT_EQ(RBAC_checkInit(), 0);
    EXPECT_EQ(RBAC_initialize(noIsAllowed.c_str(), "noisallowed", &services_), RBAC_OK);  // keeps the first
    char alice[] = "alice", bob[] = "bob";
    EXPECT_EQ(RBAC_isAllowed(alice, nullptr, nullptr, nullptr), 0);
    // The plug-in's refusal code 17 is handed on unchanged; converting it to the grid's number 51
    // is a separate step left to the caller.
    EXPECT_EQ(RBAC_isAllowed(bob, nullptr, nullptr, nullptr), 17);
    EXPECT_EQ(RBAC_rbacErr2Vemerr(RBAC_isAllowed(bob, nullptr, nullptr, nullptr)), 51);
    EXPECT_EQ(RBAC_createRole(alice), 0);
    EXPECT_EQ(RBAC_finalize(), 0);
    // The file's content is checked after finalize, to show that the plug-in's own closing routine
    // ran before it was unloaded.
    EXPECT_EQ(vqtest::readFile(fin).value_or(""), "fin\n");
    EXPECT_EQ(RBAC_checkInit(), RBAC_NOTINIT);
    EXPECT_EQ(RBAC_isAllowed(alice, nullptr, nullptr, nullptr), RBAC_NOTINIT);
    EXPECT_EQ(RBAC_getRbacRoles(nullptr, 0, nullptr), RBAC_NOTINIT);
}

// Another user exchanges the plug-in's directory for one of its own, again
// and again from a second process, while root loads the plug-in: the other
// user's library never runs, however the exchanges fall between the checks
// and the load.
TEST_F(LoaderTest, ADirectorySwappedWhileLoadingNeverRunsAnotherUsersCode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t other = 65534;
    // A set variable is the sign that foreign code ran in this process, so an old value must go
    // first.
    unsetenv("VQ_FOREIGN_CODE_RAN");
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);  // the other user reaches the shared directory
    std::string shared = dir_.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, so chmod is needed to get 0777. Without the
    // sticky bit the other user may rename lib although root owns it.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);  // writable by all, not sticky
    std::string ours = shared + "/lib", theirs = shared + "/theirs";
    ASSERT_EQ(mkdir(ours.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
    // Both libraries carry the same file name, so after an exchange the path in plugin leads to
    // the foreign one.
    std::string plugin = dir_.add(VQ_PLUG_RBAC, "shared/lib/rbac.so");
    std::string foreign = dir_.add(VQ_PLUG_FOREIGN, "shared/theirs/rbac.so");
    ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
    ASSERT_EQ(chown(foreign.c_str(), other, other), 0);

    // The other user's process: exchanges the two directories until told to
    // stop, counting the exchanges.
    auto *shm = static_cast<std::atomic<long> *>(
        mmap(nullptr, 2 * sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shm, MAP_FAILED);
    // The mapping is shared, so parent and child see the same two atomics after the fork; ordinary
    // variables would be separate copies.
    new (&shm[0]) std::atomic<long>(0);  // exchanges made
    new (&shm[1]) std::atomic<long>(0);  // stop
    fflush(nullptr);
    pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // Ends the child even if the parent never sets the stop flag; 120 seconds is twice the
        // parent's deadline for loading.
        alarm(120);
        // The order matters: once the user IDs are changed, the process lacks the privilege to
        // drop its groups and group IDs.
        if (setgroups(0, nullptr) != 0 || setresgid(other, other, other) != 0 || setresuid(other, other, other) != 0)
            _exit(2);
        // RENAME_EXCHANGE swaps both names in one atomic step, so the plug-in path never goes
        // missing and each look-up meets one library or the other. Failed exchanges are not
        // counted.
        while (shm[1].load() == 0)
            if (renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE) == 0) shm[0]++;
        _exit(0);
    }
    // Loading starts once the other user is exchanging.
    for (int spin = 0; shm[0].load() == 0 && spin < 200000000; spin++) {
    }
    ASSERT_GT(shm[0].load(), 0) << "the other user could not exchange the directories";
    // At least 3,000 loads, and on until 3,000 exchanges were made (within a
    // deadline), or until the other user's code ran.
    int loaded = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; (i < 3000 || shm[0].load() < 3000) && std::chrono::steady_clock::now() < deadline &&
                    getenv("VQ_FOREIGN_CODE_RAN") == nullptr;
         i++) {
        if (RBAC_initialize(plugin.c_str(), nullptr, &services_) == RBAC_OK) loaded++;
        // Needed in every round: with a plug-in still loaded, the next initialize would return at
        // once and test nothing.
        RBAC_finalize();
    }
    long swaps = shm[0].load();
    shm[1] = 1;
    int status = 0;
    waitpid(swapper, &status, 0);
    munmap(shm, 2 * sizeof(std::atomic<long>));
    EXPECT_GE(swaps, 3000) << "too few exchanges for a race";
    EXPECT_EQ(getenv("VQ_FOREIGN_CODE_RAN"), nullptr) << "the other user's library ran, after " << loaded
                                                     << " loads of ours";
    // Zero holds even for rounds in which lib was root's own directory, because its parent has
    // mode 0777, as in the "higher up" case of the file check.
    EXPECT_EQ(loaded, 0);  // a directory anyone may change is never trusted
}

// Each row holds an RBAC code and the expected grid number. Code 0 maps to 114, just like 16, so a
// caller must test for success before converting.
TEST(RbacErrors, MappingToGridErrorNumbers) {
    const int table[][2] = {{5, 2}, {6, 1}, {13, 113}, {15, 112}, {17, 51}, {18, 75}, {19, 30}, {16, 114}, {0, 114}};
    for (const auto &row : table) EXPECT_EQ(RBAC_rbacErr2Vemerr(row[0]), row[1]) << row[0];
}

TEST_F(LoaderTest, TopologyAsksOnlyForHostsNotCached) {
    EXPECT_EQ(topology_initialize(nullptr, nullptr, &services_), TOPO_NOPATH);
    // A non-null start value shows that the output is cleared even when the call fails.
    char *dflt = reinterpret_cast<char *>(1);
    EXPECT_EQ(topology_getdefaultns(&dflt), TOPO_NOTINIT);
    EXPECT_EQ(dflt, nullptr);
    int rc = 0;
    resolve("p", {"h1"}, &rc);
    EXPECT_EQ(rc, TOPO_NOTINIT);

    std::string plug = dir_.add(VQ_PLUG_TOPO, "topo.so");
    EXPECT_EQ(topology_initialize(plug.c_str(), "badns", &services_), TOPO_INITFAIL);
    std::string log = dir_.file("calls.txt");
    ASSERT_EQ(topology_initialize(plug.c_str(), ("ns=p,q,p log=" + log).c_str(), &services_), TOPO_OK);
    // The parameter names p twice, but a repeated namespace gets a single cache, which leaves two.
    EXPECT_EQ(topoLoader_.loc_cache->nent, 2);

    EXPECT_EQ(resolve("p", {"h1", "h2"}, &rc), (std::vector<std::string>{"p/loc-h1", "p/loc-h2"}));
    EXPECT_EQ(rc, 2);
    // h2 comes from the cache and only h3 is asked for, yet the answer keeps the caller's order.
    EXPECT_EQ(resolve("p", {"h2", "h3"}, &rc), (std::vector<std::string>{"p/loc-h2", "p/loc-h3"}));
    // Each namespace has its own cache, so q does not know h2 yet. The repeated host is passed to
    // the plug-in twice, as the log line "q: h2 h2" shows.
    EXPECT_EQ(resolve("q", {"h2", "h2"}, &rc), (std::vector<std::string>{"q/loc-h2", "q/loc-h2"}));
    EXPECT_EQ(resolve("p", {"h1", "h3"}, &rc).size(), 2u);  // all cached: asked with none
    // Takes a host without a namespace; the final log line "p: h2" shows that p had to ask again.
    EXPECT_EQ(topology_invalidcache("h2"), 0);
    resolve("p", {"h2"}, &rc);
    EXPECT_EQ(vqtest::readFile(log).value_or(""), "p: h1 h2\np: h3\nq: h2 h2\np:\np: h2\n");

    char **out = nullptr;
    // r was not among the configured namespaces, so the call fails before the plug-in is asked;
    // the last check finds no "r:" in the log. The temporary vector lives until the end of the
    // statement, long enough for the call.
    EXPECT_EQ(topology_resolve("r", const_cast<char **>(std::vector<const char *>{"h1"}.data()), 1, &out), -1);
    EXPECT_EQ(topology_resolve(nullptr, nullptr, 0, &out), -1);
    EXPECT_EQ(out, nullptr);
    // Success with a null name means that there is no default namespace, so callers must check the
    // pointer as well as the code.
    EXPECT_EQ(topology_getdefaultns(&dflt), 0);
    EXPECT_EQ(dflt, nullptr);
    EXPECT_EQ(topology_getdefaultns(nullptr), TOPO_BADARG);
    EXPECT_EQ(topology_getmaxsearch(4), 0);
    EXPECT_EQ(vqtest::readFile(log).value_or("").find("r:"), std::string::npos);
}

TEST_F(LoaderTest, TopologyShortAnswerCachesNothing) {
    std::string plug = dir_.add(VQ_PLUG_TOPO, "topo.so");
    std::string log = dir_.file("calls.txt");
    ASSERT_EQ(topology_initialize(plug.c_str(), ("short defns log=" + log).c_str(), &services_), TOPO_OK);
    // The odd address is only a marker and is never dereferenced; a failed resolve must leave it
    // as it was.
    char **out = reinterpret_cast<char **>(8);
    const char *hosts[] = {"h1", "h2"};
    EXPECT_EQ(topology_resolve("rack", const_cast<char **>(hosts), 2, &out), -1);
    EXPECT_EQ(out, reinterpret_cast<char **>(8));  // untouched
    EXPECT_EQ(topology_resolve("rack", const_cast<char **>(hosts), 2, &out), -1);
    // The second request lists both hosts again. Had the first answer been cached in part, its
    // line would be shorter, such as "rack: h2".
    EXPECT_EQ(vqtest::readFile(log).value_or(""), "rack: h1 h2\nrack: h1 h2\n");
    char *dflt = nullptr;
    EXPECT_EQ(topology_getdefaultns(&dflt), 0);
    EXPECT_STREQ(dflt, "rack");
    free(dflt);
    EXPECT_EQ(topology_getmaxsearch(4), 8);
    EXPECT_EQ(topology_finalize(), 0);
    EXPECT_EQ(topoLoader_.loc_cache, nullptr);
    EXPECT_EQ(topology_invalidcache("h1"), TOPO_NOTINIT);
}
