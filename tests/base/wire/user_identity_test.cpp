/*
 * Checks the mapping between operating-system accounts and VQD user names, the user-domain
 * helpers, the optional site library that replaces the built-in mappings, and the password
 * look-ups with their retry and cache. The code under test keeps process-wide state, so the
 * Identity fixture resets it around each test. A test sets configuration through ConfParam, makes
 * its calls, and checks the results together with vqerrno, which it clears first where a stale
 * value could mislead. For log checks, captureLog must run before the calls, and logged then
 * parses what reached standard error.
 */
#include "base/wire/user_identity.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/runtime/clock.h"
#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"
#include "tests/support/trusted_dir.h"

namespace {

// Sets a genParams_ key for one test.
struct ConfParam {
    ConfParam(const char *key, const char *value) : key_(key) { setConfParam(key, value); }
    // Unsets the key instead of restoring an earlier value. When two objects set the same key, the
    // end of the inner one therefore leaves it unset. The key pointer is kept as given, so it must
    // outlive the object, as a string literal does.
    ~ConfParam() { setConfParam(key_, nullptr); }
    const char *key_;
};

struct LogLine {
    int level;
    std::string msg;
};

// Log lines written to standard error, with their levels.
std::vector<LogLine> logLines(const std::string &text) {
    // The fields are month, day, time, year, a number, the level (group 1), one word, and the
    // message (group 2). The expression is static so that it is compiled only once.
    static const std::regex line(R"(^\w{3} +\d+ [\d:]+ \d{4} \d+ (\d+) \S+ (.*)$)");
    std::vector<LogLine> out;
    for (const std::string &l : vqtest::splitLines(text)) {
        std::smatch m;
        // Lines of another shape are dropped, so unrelated output on standard error does no harm.
        if (std::regex_match(l, m, line)) out.push_back({std::stoi(m[1]), m[2]});
    }
    return out;
}

// Level and text must both match in full: a right message logged at the wrong level counts as
// absent.
bool hasLine(const std::vector<LogLine> &lines, int level, const std::string &msg) {
    for (const LogLine &l : lines)
        if (l.level == level && l.msg == msg) return true;
    return false;
}

// For messages that end in text the tests cannot predict, such as the reason given by the dynamic
// loader.
bool hasLinePrefix(const std::vector<LogLine> &lines, int level, const std::string &prefix) {
    for (const LogLine &l : lines)
        if (l.level == level && l.msg.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// Gives each test a fresh identity state, and puts the clock, the sleep hook and the log class
// back afterwards. Without that, a fake clock or a remembered setting would carry over into the
// next test.
class Identity : public ::testing::Test {
protected:
    void SetUp() override {
        resetUserIdentity_();
        vqerrno = 0;
        logclass = 0;
    }
    void TearDown() override {
        // The capture is dropped first, so that it is over before the remaining state is reset.
        err_.reset();
        resetUserIdentity_();
        vq_setTimeSource_(nullptr);
        vq_setMillisleepHook_(nullptr);
        logclass = 0;
    }
    // Starts collecting log lines (to standard error) from here on.
    void captureLog() {
        // The level is LOG_DEBUG3 because some tests look for lines of that level. Trace lines
        // also need logclass, which the tests set themselves.
        _vq_openlog("idtest", nullptr, 1, "LOG_DEBUG3");
        err_ = std::make_unique<vqtest::CaptureFd>(2);
    }
    // Needs an earlier captureLog, because err_ is null until then.
    std::vector<LogLine> logged() { return logLines(err_->text()); }

    std::unique_ptr<vqtest::CaptureFd> err_;
};

const char *rootHome() {
    // Copies the directory into a static string: getpwnam returns storage that later look-ups
    // overwrite, while callers compare the result after such look-ups.
    static std::string home = getpwnam("root")->pw_dir;
    return home.c_str();
}

// The time source is a plain function pointer and cannot carry state, so the fake time is a
// variable that tests move forward by hand.
time_t fakeNow = 1000000;
time_t fakeClock() { return fakeNow; }

int sleeps = 0;
// Returns at once, so the retry tests take no real time. Only pauses of exactly 1000 ms are
// counted, which makes the count also check the length of the pause.
void countSleep(int ms) {
    if (ms == 1000) ++sleeps;
}

}  // namespace

// ---- default mappings -------------------------------------------------------

TEST_F(Identity, WithoutLibraryCallerIsLoginName) {
    const char *login = getpwuid(getuid())->pw_name;
    char buf[VQD_USER_NAMELEN];
    ASSERT_EQ(getVQDUser_(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, login);

    // A server directory without the library: the defaults as well.
    resetUserIdentity_();
    vqtest::TempDir dir;
    ConfParam serverDir("VQD_SERVERDIR", dir.path().c_str());
    ASSERT_EQ(getVQDUser_(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, login);
}

TEST_F(Identity, UidWithExecuteDomain) {
    // Both the colon and the blank separate domains, so this list holds x, dom and y.
    ConfParam domains("VQD_USER_DOMAIN", "x:dom y");
    vqtest::EnvGuard env;
    // The domain is put in front only when the flag is 1, VQD_EXECUTE_DOMAIN is set and its value
    // is in the list, compared without regard to case. Otherwise the plain login name is returned.
    struct Case {
        int flag;
        const char *execDomain;  // null: unset
        const char *expected;
    } cases[] = {
        {1, "Dom", "Dom\\root"},  // listed as "dom": kept as VQD_EXECUTE_DOMAIN spells it
        {1, "Y", "Y\\root"},
        {0, "Dom", "root"},
        {1, nullptr, "root"},
        {1, "other", "root"},
    };
    for (const Case &c : cases) {
        setUseDomainName_(c.flag);
        if (c.execDomain)
            env.set("VQD_EXECUTE_DOMAIN", c.execDomain);
        else
            env.unset("VQD_EXECUTE_DOMAIN");
        char buf[64];
        ASSERT_EQ(getVQDUserByUid_(0, buf, sizeof buf), 0) << c.expected;
        EXPECT_STREQ(buf, c.expected);
        // Exactly large enough, then one byte short.
        int need = static_cast<int>(strlen(c.expected)) + 1;
        EXPECT_EQ(getVQDUserByUid_(0, buf, need), 0);
        EXPECT_STREQ(buf, c.expected);
        vqerrno = 0;
        EXPECT_EQ(getVQDUserByUid_(0, buf, need - 1), -1) << c.expected;
        EXPECT_EQ(vqerrno, 3);
    }
}

TEST_F(Identity, UidTraceLines) {
    ConfParam domains("VQD_USER_DOMAIN", "x:dom y");
    vqtest::EnvGuard env;
    env.set("VQD_EXECUTE_DOMAIN", "Dom");
    // Must be set before the calls, since the expected lines are trace output.
    logclass = LC_TRACE;
    captureLog();
    char buf[64];
    ASSERT_EQ(getVQDUserByUid_(0, buf, sizeof buf), 0);  // flag 0: domain not shown
    setUseDomainName_(1);
    ASSERT_EQ(getVQDUserByUid_(0, buf, sizeof buf), 0);
    auto lines = logged();
    // With the flag at 0 the trace says "not defined" even though the variable is set; the second
    // call, with the flag at 1, shows its value.
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "defGetVQDUser VQD_EXECUTE_DOMAIN=not defined"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "defGetVQDUser (unix) vqdUserName is root"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "defGetVQDUser VQD_EXECUTE_DOMAIN=Dom"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "defGetVQDUser (unix) vqdUserName is Dom\\root"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "initIdLib: No id library found, using defaults"));
}

TEST_F(Identity, DefaultMappingErrors) {
    // Static, because the table stores the calls as plain function pointers and only lambdas
    // without captures convert to those.
    static char buf[VQD_USER_NAMELEN];
    static uid_t uid;
    // One character more than the longest name accepted; DefaultNameMappings shows that 39
    // characters still pass.
    static const std::string name40(40, 'a');
    struct Case {
        const char *what;
        int (*call)();
        int err;
    } cases[] = {
        {"unknown uid", [] { return getVQDUserByUid_(3999999999u, buf, sizeof buf); }, 29},
        {"null buffer", [] { return getVQDUser_(nullptr, 10); }, 3},
        {"size 0", [] { return getVQDUser_(buf, 0); }, 3},
        {"40-char login", [] { return getVQDUserByName_(name40.c_str(), buf, sizeof buf); }, 3},
        {"null login", [] { return getVQDUserByName_(nullptr, buf, sizeof buf); }, 3},
        {"domain, none configured", [] { return getOSUserName_("DOM\\root", buf, sizeof buf); }, 29},
        {"40-char name", [] { return getOSUserName_(name40.c_str(), buf, sizeof buf); }, 3},
        {"unknown user", [] { return getOSUid_("no_such_user_vq", &uid); }, 29},
        {"null out", [] { return getOSUid_("root", nullptr); }, 3},
    };
    for (const Case &c : cases) {
        vqerrno = 0;
        uid = 0;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(vqerrno, c.err) << c.what;
    }
    getOSUid_("no_such_user_vq", &uid);
    // A failed look-up stores -1, so a caller that misses the return value does not go on with 0,
    // which is root's id.
    EXPECT_EQ(uid, static_cast<uid_t>(-1));
}

TEST_F(Identity, DefaultNameMappings) {
    char buf[VQD_USER_NAMELEN];
    const std::string name39(39, 'a');
    ASSERT_EQ(getVQDUserByName_(name39.c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(name39, buf);
    // Three characters and the terminator just fit into 4 bytes; with 3 the call fails.
    ASSERT_EQ(getVQDUserByName_("ann", buf, 4), 0);
    EXPECT_STREQ(buf, "ann");
    EXPECT_EQ(getVQDUserByName_("ann", buf, 3), -1);

    ConfParam domains("VQD_USER_DOMAIN", "a:DOM c");
    struct Case {
        const char *name;
        const char *login;
    } cases[] = {
        {"alice", "alice"},
        {"dom\\alice", "alice"},
        {"ELSE\\alice", "ELSE\\alice"},  // domain not configured: the whole name
        {"c\\x\\y", "x\\y"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(getOSUserName_(c.name, buf, sizeof buf), 0) << c.name;
        EXPECT_STREQ(buf, c.login);
        // "alice" needs 6 bytes, so a size of 5 must fail with error 3.
        int need = static_cast<int>(strlen(c.login)) + 1;
        vqerrno = 0;
        EXPECT_EQ(getOSUserName_(c.name, buf, need - 1), -1) << c.name;
        EXPECT_EQ(vqerrno, 3);
    }

    // Starts at 7 so that the 0 expected for root must really have been written.
    uid_t uid = 7;
    ASSERT_EQ(getOSUid_("root", &uid), 0);
    EXPECT_EQ(uid, 0u);
    uid = 7;
    ASSERT_EQ(getOSUid_("Dom\\root", &uid), 0);
    EXPECT_EQ(uid, 0u);
}

// Returns the previous flag, or 3 for a value other than 0 or 1. The refused calls change nothing:
// the later call with 0 still reports the earlier 1.
TEST_F(Identity, UseDomainFlag) {
    EXPECT_EQ(setUseDomainName_(1), 0);
    EXPECT_EQ(setUseDomainName_(2), 3);
    EXPECT_EQ(setUseDomainName_(-1), 3);
    EXPECT_EQ(setUseDomainName_(0), 1);
    EXPECT_EQ(setUseDomainName_(0), 0);
}

// ---- user domains -------------------------------------------------------------

TEST_F(Identity, UserDomains) {
    // Writable arrays, because the function takes and returns a non-const pointer. Comparing
    // pointers shows that an unchanged name is handed back as it is, not as a copy.
    char plain[] = "alice";
    EXPECT_EQ(stripDomainFromUsrName(plain), plain);
    char withDomain[] = "DOM\\alice";
    EXPECT_EQ(stripDomainFromUsrName(withDomain), withDomain);  // none configured
    EXPECT_EQ(stripDomainFromUsrName(nullptr), nullptr);
    EXPECT_EQ(domainInUsrDomain_("DOM"), 0);

    ConfParam domains("VQD_USER_DOMAIN", "A: dom c");
    for (const char *d : {"A", "a", "DOM", "c"}) EXPECT_EQ(domainInUsrDomain_(d), 1) << d;
    // A domain has to match a whole list entry: "do" is only the beginning of "dom", and the colon
    // separates entries without belonging to one.
    for (const char *d : {"D", "", "A:", "do"}) EXPECT_EQ(domainInUsrDomain_(d), 0) << d;
    EXPECT_EQ(domainInUsrDomain_(nullptr), 0);

    EXPECT_STREQ(stripDomainFromUsrName(withDomain), "alice");
    char other[] = "B\\alice";
    EXPECT_EQ(stripDomainFromUsrName(other), other);
    char nested[] = "dom\\x\\y";
    // Only the part up to the first backslash is removed; a later one belongs to the name.
    EXPECT_STREQ(stripDomainFromUsrName(nested), "x\\y");
    EXPECT_EQ(isUsrInUsrDomain_("\\\\dom\\x"), 1);  // leading backslashes skipped
    EXPECT_EQ(isUsrInUsrDomain_(nullptr), 0);
    // Only the first 79 characters are examined.
    const std::string longDomain = std::string(79, 'q') + "\\x";
    // Replaces the value set by the earlier object for the same key, so the list now holds just
    // this 79-character domain.
    ConfParam longList("VQD_USER_DOMAIN", std::string(79, 'q').c_str());
    EXPECT_EQ(isUsrInUsrDomain_(longDomain.c_str()), 1);
    // Cutting this after 79 characters removes the last q and the backslash. What remains equals
    // the configured domain and still counts as a match.
    const std::string tooLong = std::string(80, 'q') + "\\x";
    EXPECT_EQ(isUsrInUsrDomain_(tooLong.c_str()), 1);  // cut to the 79 that match
}

// ---- the site library -----------------------------------------------------------

#if defined(VQ_RUKID_STUB) && defined(VQ_RUKID_STUB_NO_OSUID)

namespace {

// The tests work on a copy so that they can change its owner and mode without touching the built
// library. The mode is not copied; callers set it with chmod.
void copyFile(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

}  // namespace

// Every wrapper, the first call included, fails with 83 and the defaults are
// not used; the reason is logged once.
TEST_F(Identity, InsecureLibraryDisablesEveryMapping) {
    struct Case {
        const char *what;
        const char *stub;
        mode_t mode;
        uid_t owner;
        bool symlink;
        bool needsRoot;
        int level;
        const char *message;  // "%s" stands for the library's path
    } cases[] = {
        {"group writable", VQ_RUKID_STUB, 0664, 0, false, true, LOG_WARNING,
         "initIdLib: Library %s must not be writable by group or other"},
        {"others writable", VQ_RUKID_STUB, 0646, 0, false, true, LOG_WARNING,
         "initIdLib: Library %s must not be writable by group or other"},
        {"not root's", VQ_RUKID_STUB, 0644, 1, false, false, LOG_WARNING,
         "initIdLib: Library %s must be owned by root"},
        {"symbolic link", VQ_RUKID_STUB, 0644, 0, true, false, LOG_WARNING,
         "initIdLib: Library %s must not be a symbolic link"},
        {"missing getOSUid_", VQ_RUKID_STUB_NO_OSUID, 0644, 0, false, true, LOG_ERR,
         "initIdLib: Error loading symbol getOSUid_ from library %s: "},
    };
    // Only root can give the file to root. The ownership and symbolic-link cases do not need that:
    // the first wants a file that is not root's, and the second expects the link to be reported
    // whoever owns the target.
    bool root = geteuid() == 0;
    int skipped = 0;
    for (const Case &c : cases) {
        if (c.needsRoot && !root) {
            ++skipped;
            continue;
        }
        SCOPED_TRACE(c.what);
        // The outcome of loading the library is remembered, so without a reset the second case
        // would see the result of the first.
        resetUserIdentity_();
        vqtest::TrustedDir dir;
        ConfParam serverDir("VQD_SERVERDIR", dir.path().c_str());
        std::string lib = dir.file("librukid.so");
        if (c.symlink) {
            copyFile(c.stub, dir.file("real.so"));
            ASSERT_EQ(chmod(dir.file("real.so").c_str(), c.mode), 0);
            // The relative target is resolved in the directory that holds the link, so it reaches
            // the copy made just before.
            ASSERT_EQ(symlink("real.so", lib.c_str()), 0);
        } else {
            copyFile(c.stub, lib);
            ASSERT_EQ(chmod(lib.c_str(), c.mode), 0);
            // Without root the copy already belongs to the test user, which is what the ownership
            // case needs.
            if (root) {
                ASSERT_EQ(chown(lib.c_str(), c.owner, 0), 0);
            }
        }
        captureLog();

        char buf[VQD_USER_NAMELEN];
        strcpy(buf, "untouched");
        uid_t uid = 7;
        // Gives the wrappers one common signature so that a single loop can check them. The first
        // call is repeated at the end to show that the failure persists. The size is spelled out
        // because sizeof on the pointer b would give the size of a pointer.
        int (*const calls[])(char *, uid_t *) = {
            [](char *b, uid_t *) { return getVQDUser_(b, VQD_USER_NAMELEN); },
            [](char *b, uid_t *) { return getVQDUserByName_("root", b, VQD_USER_NAMELEN); },
            [](char *b, uid_t *) { return getVQDUserByUid_(0, b, VQD_USER_NAMELEN); },
            [](char *b, uid_t *) { return getOSUserName_("root", b, VQD_USER_NAMELEN); },
            [](char *, uid_t *u) { return getOSUid_("root", u); },
            [](char *b, uid_t *) { return getVQDUser_(b, VQD_USER_NAMELEN); },
        };
        for (auto call : calls) {
            vqerrno = 0;
            EXPECT_EQ(call(buf, &uid), -1);
            EXPECT_EQ(vqerrno, 83);
        }
        // The refusal comes before any output is written. This differs from an unknown user in the
        // default mapping, where the user id is set to -1.
        EXPECT_STREQ(buf, "untouched");
        EXPECT_EQ(uid, 7u);
        // Relies on the 83 left by the last call in the loop, so it has to stay ahead of the reset
        // below.
        EXPECT_STREQ(vq_sysmsg(), "Internal library error");
        vqerrno = 0;
        EXPECT_EQ(getpwvqduser_("root"), nullptr);
        EXPECT_EQ(vqerrno, 83);

        char expected[512];
        // The message from the table serves as the format here, so each one must hold exactly one
        // %s.
        snprintf(expected, sizeof expected, c.message, lib.c_str());
        auto lines = logged();
        // The symbol error ends with the loader's own text, so only its beginning is compared; the
        // warnings must match completely.
        if (c.level == LOG_ERR)
            EXPECT_TRUE(hasLinePrefix(lines, c.level, expected)) << expected;
        else
            EXPECT_TRUE(hasLine(lines, c.level, expected)) << expected;
        // captureLog creates the new capture before the pointer releases the old one. Ending this
        // one here keeps two captures from overlapping in the next round.
        err_.reset();
    }
    // Skipping is reported only after the loop, so the cases that can run without root have been
    // checked by then.
    if (skipped) GTEST_SKIP() << skipped << " case(s) need root to own the library file";
}

TEST_F(Identity, SiteLibraryReplacesTheMappings) {
    if (geteuid() != 0) GTEST_SKIP() << "the library file must be owned by root";
    vqtest::TrustedDir dir;
    ConfParam serverDir("VQD_SERVERDIR", dir.path().c_str());
    std::string lib = dir.file("librukid.so");
    copyFile(VQ_RUKID_STUB, lib);
    // Group and others may read but not write; a library with wider write access would be refused,
    // as the test above shows.
    ASSERT_EQ(chmod(lib.c_str(), 0644), 0);
    logclass = LC_TRACE;
    captureLog();

    char buf[VQD_USER_NAMELEN];
    ASSERT_EQ(getVQDUser_(buf, sizeof buf), 0);
    // This name can only come from the stub, so the built-in mapping was not used.
    EXPECT_STREQ(buf, "STUB\\caller");
    ASSERT_EQ(getVQDUserByUid_(0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "STUB\\byuid");
    vqerrno = 0;
    // An id the library does not know gives 29, and the built-in mapping is not tried instead.
    EXPECT_EQ(getVQDUserByUid_(4242, buf, sizeof buf), -1);
    EXPECT_EQ(vqerrno, 29);
    uid_t uid = 0;
    ASSERT_EQ(getOSUid_("STUB\\admin", &uid), 0);
    EXPECT_EQ(uid, 4242u);

    // The password helpers map through the library too.
    struct passwd *pw = getpwvqduser_("STUB\\admin");
    ASSERT_NE(pw, nullptr);
    // getOSUid_ gave 4242 for the same name. The 0 here shows that this helper looks up the login
    // name the library returns, not that user id.
    EXPECT_EQ(pw->pw_uid, 0u);
    vqerrno = 0;
    EXPECT_EQ(getpwvqduser_("root"), nullptr);  // the library does not know it
    EXPECT_EQ(vqerrno, 83);

    // A result without a terminator inside the buffer is refused.
    char small[8];
    vqerrno = 0;
    EXPECT_EQ(getVQDUserByName_("fill", small, sizeof small), -1);
    EXPECT_EQ(vqerrno, 3);
    // The buffer is emptied on refusal, so a caller never reads text that has no end.
    EXPECT_EQ(small[0], '\0');

    auto lines = logged();
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG, "initIdLib: Loading library from path " + lib));
}

#else

// Keeps the missing coverage visible in the test report as a skipped test.
TEST_F(Identity, SiteLibraryCases) { GTEST_SKIP() << "the stub identity library is not part of this build"; }

#endif

// ---- password-database helpers ----------------------------------------------------

TEST_F(Identity, PasswordLookups) {
    struct passwd *pw = getpwvqduser_("root");
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->pw_uid, 0u);
    EXPECT_EQ(pw->pw_gid, 0u);

    const std::string name40(40, 'a');
    struct Case {
        const char *name;
        int err;
    } failures[] = {
        {"no_such_user_vq", 29},
        {"DOM\\root", 83},  // a domain part while no user domain is configured
        {name40.c_str(), 83},
        {nullptr, 83},
    };
    for (const Case &c : failures) {
        const char *what = c.name ? c.name : "(null)";
        // The three look-ups share one error contract: 29 for a well-formed name without an
        // account, 83 for a name that cannot be mapped, null included.
        for (struct passwd *(*fn)(const char *) : {getpwvqduser_, getpwvqduser_r, getpwdirvqduser_}) {
            vqerrno = 0;
            EXPECT_EQ(fn(c.name), nullptr) << what;
            EXPECT_EQ(vqerrno, c.err) << what;
        }
    }

    // The re-entrant copy: name, user id and group id only.
    struct passwd *copy = getpwvqduser_r("root");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->pw_name, "root");
    EXPECT_EQ(copy->pw_uid, 0u);
    // The directory and shell are empty strings, not null pointers, so they can be passed to
    // string functions.
    EXPECT_STREQ(copy->pw_dir, "");
    EXPECT_STREQ(copy->pw_shell, "");
    // The copy belongs to the caller and is released with freepw, which accepts null as well.
    freepw(copy);
    freepw(nullptr);
    EXPECT_EQ(duppw(nullptr), nullptr);

    // The home directory look-up gives the full entry and is not counted.
    int before = nPERF_Getpwvqduser;
    ConfParam domains("VQD_USER_DOMAIN", "DOM");
    pw = getpwdirvqduser_("dom\\root");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_dir, rootHome());
    EXPECT_EQ(nPERF_Getpwvqduser, before);
    getpwvqduser_("root");
    getpwvqduser_r("no_such_user_vq");
    // Both look-ups are counted, the failed one included; the home directory look-up left the
    // counter alone.
    EXPECT_EQ(nPERF_Getpwvqduser, before + 2);

    EXPECT_NE(getgrnamEnforceRetry("root"), nullptr);
    EXPECT_EQ(getgrnamEnforceRetry("no_such_group_vq"), nullptr);
    EXPECT_EQ(getpwnamEnforceRetry(nullptr), nullptr);
}

TEST_F(Identity, RetriedLookup) {
    vq_setMillisleepHook_(countSleep);
    // A negative, non-numeric or too large setting falls back to the default of 3 retries, just
    // like an unset one, while 0 turns retrying off.
    struct Case {
        const char *setting;  // VQD_GETPWNAM_RETRY, null: unset
        int sleeps;
    } cases[] = {
        {nullptr, 3}, {"0", 0}, {"-1", 3}, {"2", 2}, {"abc", 3}, {"99999999999", 3},
    };
    for (const Case &c : cases) {
        const char *what = c.setting ? c.setting : "(unset)";
        // Needed in every round, because the retry count is kept after its first use.
        resetUserIdentity_();
        ConfParam retry("VQD_GETPWNAM_RETRY", c.setting);
        sleeps = 0;
        int before = nPERF_Getpwvqduser;
        EXPECT_EQ(my_getpwnamRetry("no_such_user_vq", "caller"), nullptr) << what;
        EXPECT_EQ(sleeps, c.sleeps) << what;
        // The first try has no pause before it, so 3 pauses mean 4 look-ups.
        EXPECT_EQ(nPERF_Getpwvqduser - before, c.sleeps + 1) << what;
        // A found user needs no retry.
        sleeps = 0;
        EXPECT_NE(my_getpwnamRetry("root", "caller"), nullptr);
        EXPECT_EQ(sleeps, 0);
    }

    // The count is read once per process.
    resetUserIdentity_();
    {
        ConfParam retry("VQD_GETPWNAM_RETRY", "1");
        my_getpwnamRetry("no_such_user_vq", "caller");
    }
    ConfParam retry("VQD_GETPWNAM_RETRY", "0");
    logclass = LC_EXEC;
    captureLog();
    sleeps = 0;
    my_getpwnamRetry("no_such_user_vq", "caller");
    // The setting is 0 by now, but the 1 read by the earlier call still applies, so there is one
    // pause.
    EXPECT_EQ(sleeps, 1);
    auto lines = logged();
    EXPECT_TRUE(hasLinePrefix(lines, LOG_DEBUG1, "caller: getpwvqduser_(no_such_user_vq) failed 1 times:"));
}

TEST_F(Identity, CachedLookup) {
    vq_setTimeSource_(fakeClock);
    fakeNow = 1000000;

    // A miss hands out the full static entry; a hit the cache's short copy.
    int before = nPERF_Getpwvqduser;
    struct passwd *pw = getpwvqduserEnh("root");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_dir, rootHome());
    EXPECT_EQ(nPERF_Getpwvqduser - before, 2);  // itself and its database look-up

    // One second short of a day, the last moment at which the entry is still used. The hit does
    // not renew it: one second later it is too old, counted from when it was stored.
    fakeNow += 86399;
    before = nPERF_Getpwvqduser;
    struct passwd *hit = getpwvqduserEnh("root");
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->pw_name, "root");
    EXPECT_EQ(hit->pw_uid, 0u);
    EXPECT_STREQ(hit->pw_dir, "");
    EXPECT_STREQ(hit->pw_shell, "");
    // One count for the call itself and none for the password database, which shows that the cache
    // answered.
    EXPECT_EQ(nPERF_Getpwvqduser - before, 1);

    fakeNow += 1;  // a day old: asked again
    before = nPERF_Getpwvqduser;
    pw = getpwvqduserEnh("root");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_dir, rootHome());
    EXPECT_EQ(nPERF_Getpwvqduser - before, 2);

    // A missing user is remembered for a minute.
    vqerrno = 0;
    EXPECT_EQ(getpwvqduserEnh("no_such_user_vq"), nullptr);
    EXPECT_EQ(vqerrno, 29);
    fakeNow += 59;
    vqerrno = 0;
    before = nPERF_Getpwvqduser;
    EXPECT_EQ(getpwvqduserEnh("no_such_user_vq"), nullptr);
    // A remembered miss returns null without setting vqerrno, so callers cannot rely on the error
    // code for it. It is 29 again once the minute is over and the database is asked.
    EXPECT_EQ(vqerrno, 0);
    EXPECT_EQ(nPERF_Getpwvqduser - before, 1);
    fakeNow += 1;
    before = nPERF_Getpwvqduser;
    EXPECT_EQ(getpwvqduserEnh("no_such_user_vq"), nullptr);
    EXPECT_EQ(vqerrno, 29);
    EXPECT_EQ(nPERF_Getpwvqduser - before, 2);

    // A name that cannot be mapped is not cached.
    vqerrno = 0;
    EXPECT_EQ(getpwvqduserEnh("DOM\\root"), nullptr);
    // The error is 83 and not 29, because the mapping failed before the database was asked.
    EXPECT_EQ(vqerrno, 83);
}

TEST_F(Identity, UserTableFill) {
    vq_setTimeSource_(fakeClock);
    fakeNow = 2000000;
    logclass = LC_TRACE;
    captureLog();
    ASSERT_EQ(initUserTable(), 0);
    int before = nPERF_Getpwvqduser;
    struct passwd *pw = getpwvqduserEnh("root");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_dir, "");  // served from the table
    // A single count on the very first look-up shows that initUserTable had already stored the
    // entry.
    EXPECT_EQ(nPERF_Getpwvqduser - before, 1);

    ASSERT_EQ(initUserTable(), 0);  // rebuilt whole
    pw = getpwvqduserEnh("root");
    // The second fill must leave the entries usable, not just clear the first table.
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->pw_uid, 0u);

    auto lines = logged();
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG3, "initUserTable: initFlag, h_initTab"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG3, "initUserTable: rebuild userCache"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG3, "initUserTable: getpwent(), all table start"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG3, "initUserTable: getpwent() ent=root"));
    EXPECT_TRUE(hasLine(lines, LOG_DEBUG3, "initUserTable: getpwent(), all table over"));
}

TEST_F(Identity, CacheEntryUpdate) {
    vq_setTimeSource_(fakeClock);
    fakeNow = 5000;
    EXPECT_EQ(updateUserCacheEntry(nullptr, getpwnam("root")), 3);
    // Zeroed, so that pw is null and the first update finds no earlier entry. It is allocated on
    // the heap because freeUserCacheEntry releases it below.
    auto *ent = static_cast<userCacheEntry *>(calloc(1, sizeof(userCacheEntry)));
    ASSERT_EQ(updateUserCacheEntry(ent, getpwnam("root")), 0);
    EXPECT_EQ(ent->stamp, 5000);
    ASSERT_NE(ent->pw, nullptr);
    EXPECT_STREQ(ent->pw->pw_name, "root");
    fakeNow = 6000;
    // A null password entry is a valid value: it records that the user does not exist and gets a
    // new time stamp, which limits how long the miss is remembered.
    ASSERT_EQ(updateUserCacheEntry(ent, nullptr), 0);  // now a missing user
    EXPECT_EQ(ent->pw, nullptr);
    EXPECT_EQ(ent->stamp, 6000);
    freeUserCacheEntry(ent);
    freeUserCacheEntry(nullptr);
}
