// Kerberos ticket forwarding against stand-in libraries built by the tests:
// the directory search and version suffixes, a missing function, the export
// of the ticket-granting ticket through a private temporary file that never
// outlives the call, and the renewal decision.
#include "batch/core/krb_ticket.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/runtime/log_mask.h"
#include "tests/support/log_record.h"
#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A temporary directory holding copies of the stand-ins under the names the
// loader tries. `mainName` is the main library's file name.
struct KrbDir {
    fs::path dir;
    KrbDir(const std::string &mainStub, const std::string &mainName, bool withDeps = true) {
        char tmpl[] = "/tmp/krbdirXXXXXX";
        dir = mkdtemp(tmpl);
        if (withDeps)
            for (const char *n : {"libkrb5support.so", "libk5crypto.so.3", "libcom_err.so"})
                fs::copy_file(VQ_KRB5_STUB_DEP, dir / n);
        fs::copy_file(mainStub, dir / mainName);
    }
    ~KrbDir() { fs::remove_all(dir); }
    std::string path() const { return dir.string(); }
};

// Files of the temporary directory whose names start with "krb5c".
std::vector<std::string> leftovers(const fs::path &tmp) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("krb5c", 0) == 0) out.push_back(e.path().string());
    return out;
}

class KrbTicket : public ::testing::Test {
protected:
    void SetUp() override {
        krb5_unload();
        getLogClass_("LC2_KRB", nullptr);
        char tmpl[] = "/tmp/krbtmpXXXXXX";
        tmp = mkdtemp(tmpl);
        env.set("TMPDIR", tmp.string());
        env.unset("KRB_STUB_FAIL");
    }
    void TearDown() override {
        krb5_unload();
        resetLogMask_();
        fs::remove_all(tmp);
    }
    vqtest::EnvGuard env;
    fs::path tmp;
};

TEST_F(KrbTicket, LoaderSearchesDirectoriesAndSuffixes) {
    KrbDir missing(VQ_KRB5_STUB, "libkrb5.so", false);  // no support libraries
    KrbDir suffixed(VQ_KRB5_STUB, "libkrb5.so.3");
    vqtest::SyslogRecorder log;
    std::string list = missing.path() + " , " + suffixed.path();
    EXPECT_EQ(krb5Init(list.c_str(), 0), 0);
    EXPECT_TRUE(log.has("unable to load libkrb5.so from <" + suffixed.path() + ">, trying libkrb5.so.3"));
    EXPECT_TRUE(log.has("successfully loaded krb5 symbols from " + suffixed.path()));
    EXPECT_EQ(krb5Init(list.c_str(), 0), 1);  // already loaded
    EXPECT_EQ(krb5_unload(), 0);

    // A main library without krb5_cc_destroy: no load, and the state is clear.
    KrbDir noDestroy(VQ_KRB5_STUB_NO_DESTROY, "libkrb5.so");
    log.clear();
    EXPECT_EQ(krb5Init_real(noDestroy.path().c_str(), 0), -1);
    EXPECT_TRUE(log.has("krb5Init_real: loading function : krb5_cc_destroy error!"));
    EXPECT_EQ(krb5_getforwardable_ticket(nullptr), -1);
    lenData tgt{7, nullptr};
    EXPECT_EQ(krb5_getforwardable_ticket(&tgt), -1);
    EXPECT_EQ(tgt.len, 7);

    // The archive form only fails cleanly here; an over-long directory too.
    EXPECT_EQ(krb5Init_real(suffixed.path().c_str(), KRB5_LIB_ARCHIVE), -1);
    EXPECT_EQ(krb5Init_real(std::string(2000, 'd').c_str(), 0), -1);
    EXPECT_EQ(getkrb5Symbol(nullptr, nullptr), nullptr);
}

TEST_F(KrbTicket, ExportWritesAPrivateCacheAndRemovesIt) {
    KrbDir lib(VQ_KRB5_STUB, "libkrb5.so");
    ASSERT_EQ(krb5Init(lib.path().c_str(), 0), 0);
    vqtest::SyslogRecorder log;
    lenData tgt{0, nullptr};
    ASSERT_EQ(krb5_getforwardable_ticket(&tgt), 0);
    std::string bytes(tgt.data, static_cast<size_t>(tgt.len));
    free(tgt.data);
    EXPECT_EQ(bytes, "CCACHE user@EXAMPLE.TEST\nCRED krbtgt/EXAMPLE.TEST@EXAMPLE.TEST TICKET\n");
    EXPECT_TRUE(leftovers(tmp).empty());
    EXPECT_FALSE(log.has("TICKET"));

    // Each failing step gives -1, leaves the out-parameter and no file.
    struct Case {
        const char *fail;
        const char *text;  // the debug line, or "" for none
    } cases[] = {
        {"init_context", "initialize krb5 context error!"},
        {"cc_default", "resolving default krb5 cache error!"},
        {"cc_get_principal", "retrieving user principal from krb5 cache error!"},
        {"build_principal_ext", "building principal for TGS error!"},
        {"cc_retrieve_cred", "retrieving TGT from local ccache error!"},
        {"cc_resolve", ""},
        {"cc_initialize", ""},
        {"cc_store_cred", ""},
    };
    for (const Case &c : cases) {
        env.set("KRB_STUB_FAIL", c.fail);
        log.clear();
        lenData out{3, nullptr};
        EXPECT_EQ(krb5_getforwardable_ticket(&out), -1) << c.fail;
        EXPECT_EQ(out.len, 3) << c.fail;
        EXPECT_TRUE(leftovers(tmp).empty()) << c.fail;
        if (c.text[0] != '\0') {
            EXPECT_TRUE(log.has(std::string("krb5_getforwardable_ticket: ") + c.text)) << c.fail;
        }
    }

    // A temporary directory that cannot be written: no cache, -1.
    env.unset("KRB_STUB_FAIL");
    env.set("TMPDIR", "/nonexistent-dir");
    lenData out{0, nullptr};
    EXPECT_EQ(krb5_getforwardable_ticket(&out), -1);
}

TEST_F(KrbTicket, TemporaryNameIsPrivateAndUnique) {
    std::string a = krb5TmpCacheName("krb5c");
    std::string b = krb5TmpCacheName("krb5c");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(tmp.string() + "/krb5c", 0), 0u);
    struct stat sb;
    ASSERT_EQ(stat(a.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    unlink(a.c_str());
    unlink(b.c_str());
}

// A set-user-ID program exports the ticket with its invoker's rights: the
// default cache the library finds is the invoker's to choose, so a link from
// it to root's cache must give nothing, while the invoker's own cache is
// exported as it is.
TEST_F(KrbTicket, SetUidRunExportsWithTheInvokersRights) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    KrbDir lib(VQ_KRB5_STUB, "libkrb5.so");
    ASSERT_EQ(chmod(tmp.c_str(), 0755), 0);
    const std::string rootCache = (tmp / "krb5cc_0").string();
    const std::string ownCache = (tmp / "krb5cc_own").string();
    const std::string link = (tmp / "krb5cc_65534").string();
    std::ofstream(rootCache) << "ROOT-TGT";
    std::ofstream(ownCache) << "INVOKER-TGT";
    ASSERT_EQ(chmod(rootCache.c_str(), 0600), 0);
    ASSERT_EQ(chown(ownCache.c_str(), vqtest::kInvokerUid, vqtest::kInvokerGid), 0);
    ASSERT_EQ(chmod(ownCache.c_str(), 0600), 0);
    ASSERT_EQ(symlink(rootCache.c_str(), link.c_str()), 0);
    struct Case {
        std::string cache;
        int status;
        const char *ticket;  // what the exported bytes hold, or null for none
    } cases[] = {
        {link, 1, nullptr},
        {ownCache, 0, "CRED krbtgt/EXAMPLE.TEST@EXAMPLE.TEST INVOKER-TGT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cache);
        vqtest::SetIdResult r = vqtest::runSetIdCopy(
            VQ_KRB_EXPORT, vqtest::kSetUid, {lib.path()},
            {"KRB_STUB_CCACHE=" + c.cache, "ASAN_OPTIONS=detect_leaks=0", "PATH=/usr/bin:/bin"}, "", 30);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.find("ROOT-TGT"), std::string::npos);
        if (c.ticket != nullptr) {
            EXPECT_NE(r.out.find(c.ticket), std::string::npos) << r.out;
        }
    }
}

TEST_F(KrbTicket, RenewOnlyWithinTheInterval) {
    KrbDir lib(VQ_KRB5_STUB, "libkrb5.so");
    ASSERT_EQ(krb5Init(lib.path().c_str(), 0), 0);
    std::string renews = (tmp / "renews").string();
    env.set("KRB_STUB_RENEWS", renews);
    struct Case {
        int end, now;
        long interval;
        int want;
    } cases[] = {
        {1000, 1001, 10, -1},  // expired
        {1000, 500, 100, 0},   // ends after now + interval
        {1000, 950, 100, 1},   // renewed
        {1000, 1000, 0, 1},    // ends exactly now + interval
    };
    int renewed = 0;
    for (const Case &c : cases) {
        env.set("KRB_STUB_ENDTIME", std::to_string(c.end));
        env.set("KRB_STUB_NOW", std::to_string(c.now));
        EXPECT_EQ(krb5_trytoNewTicket("FILE:/x/cc", c.interval), c.want) << c.now;
        renewed += c.want == 1;
    }
    EXPECT_EQ(vqtest::splitLines(vqtest::readFile(renews).value_or("")).size(), static_cast<size_t>(renewed));
    for (const char *f :
         {"init_context", "cc_resolve", "cc_retrieve_cred", "timeofday", "get_credentials_renew"}) {
        env.set("KRB_STUB_FAIL", f);
        env.set("KRB_STUB_NOW", "999");
        EXPECT_EQ(krb5_trytoNewTicket("FILE:/x/cc", 100), -1) << f;
    }
    EXPECT_EQ(krb5_trytoNewTicket(nullptr, 100), -1);
}

}  // namespace
