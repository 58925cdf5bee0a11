#include "batch/core/request_auth.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"
#include "tests/batch/core/batchcall_env.h"

using bctest::BatchEnv;

namespace {

// An information daemon that names the cluster "clA" (request 4, answered
// once by datagram with the request's reference number).
const char *kClusterNameScript =
    "request udp\n"
    "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00 00 00 00 03 63 6c 41 00\n";

std::string envOf(const char *name) {
    const char *v = getenv(name);
    return v != nullptr ? v : "<unset>";
}

std::string myUser() {
    char buf[VQD_AUTH_NAMELEN] = "";
    return getVQDUser_(buf, sizeof(buf)) == 0 ? buf : "<none>";
}

class RequestAuth : public ::testing::Test {
protected:
    // Starts the information daemon stand-in and the library.
    void start(const std::string &conf = "") {
        NEED_PLUGIN();
        vqtest::PeerOptions opts;
        opts.tcp = false;
        opts.udp = true;
        ASSERT_TRUE(kio.start(kClusterNameScript, opts));
        env = std::make_unique<BatchEnv>(conf);
        env->env.set("VQD_KIO_PORT", std::to_string(kio.port()));
        ASSERT_TRUE(env->init());
    }
    void TearDown() override { resetRequestAuth_(); }

    vqtest::TestPeer kio;
    std::unique_ptr<BatchEnv> env;
};

}  // namespace

TEST(RequestAuthPlain, IdentityOnly) {
    BatchEnv env;
    ASSERT_TRUE(env.init());
    vqdAuth auth;
    memset(&auth, 0x5a, sizeof(auth));
    ASSERT_EQ(authWithoutIdgate_(&auth), 0);
    EXPECT_EQ(auth.uid, static_cast<int32_t>(getuid()));
    EXPECT_EQ(auth.gid, static_cast<int32_t>(getgid()));
    EXPECT_EQ(std::string(auth.userName), myUser());
    EXPECT_EQ(auth.kind, VQD_AUTH_DEFAULT);
}

TEST_F(RequestAuth, MasterRequestNamesHubdOfTheLocalCluster) {
    start();
    if (IsSkipped()) return;
    char tokenData[] = "ticket";
    lenData tokens{6, tokenData};
    vqdAuth auth{};
    ASSERT_EQ(authTicketTokens_(&auth, &tokens, nullptr), 0) << vqb_sysmsg();
    EXPECT_EQ(tokens.len, 0);
    EXPECT_EQ(tokens.data, nullptr);
    EXPECT_EQ(envOf("VQD_IDGATE_SERVER"), "hubd@clA");
    EXPECT_EQ(envOf("VQD_IDGATE_CLIENT"), "user");
    EXPECT_EQ(envOf("VQD_IDGATE_CLUSTERNAME"), "clA");
    EXPECT_EQ(auth.kind, VQD_AUTH_DEFAULT);  // VQD_AUTH unset
    EXPECT_EQ(auth.uid, static_cast<int32_t>(getuid()));
    EXPECT_EQ(std::string(auth.userName), myUser());
}

TEST_F(RequestAuth, HostDaemonRequestWithInternalKeySendsTheKeyAndItsTerminator) {
    start();
    if (IsSkipped()) return;
    _setInternalKey("k3y-s3cr3t");
    _setInternalKey(nullptr);  // keeps the key
    logclass = -1;             // every class on: still no credential in any line
    vqtest::CaptureFd err(2);
    _vq_openlog("authtest", nullptr, 1, "LOG_DEBUG3");
    vqdAuth auth{};
    auth.uid = 77;
    auth.gid = 88;
    ASSERT_EQ(authTicketTokens_(&auth, nullptr, "h1"), 0) << vqb_sysmsg();
    EXPECT_EQ(envOf("VQD_IDGATE_SERVER"), "noded");
    EXPECT_EQ(envOf("VQD_IDGATE_CLUSTERNAME"), "clA");
    EXPECT_EQ(auth.kind, VQD_AUTH_TICKET);
    EXPECT_EQ(auth.uid, 77);  // left as the caller set them
    EXPECT_EQ(auth.gid, 88);
    EXPECT_EQ(std::string(auth.userName), myUser());
    ASSERT_EQ(auth.k.authToken.len, 11);
    EXPECT_EQ(std::string(auth.k.authToken.data, 11), std::string("k3y-s3cr3t\0", 11));
    free(auth.k.authToken.data);
    EXPECT_EQ(err.text().find("s3cr3t"), std::string::npos);
}

TEST_F(RequestAuth, ExternalProgramSeesOnlyTheServerClientAndClusterItIsGiven) {
    start("VQD_AUTH=idgate\n");
    if (IsSkipped()) return;
    std::string prog = vqtest::readFile(std::string(VQ_TEST_DATA_DIR) + "/auth/idgate").value_or("");
    ASSERT_FALSE(prog.empty());
    env->dir.write("idgate", prog, 0755);  // VQD_SERVERDIR is the configuration directory
    std::string record = env->dir.file("record");
    env->env.set("STUB_RECORD", record);
    env->env.set("STUB_OUTPUT", "CRED-BYTES");

    vqdAuth auth{};
    ASSERT_EQ(authTicketTokens_(&auth, nullptr, nullptr), 0) << vqb_sysmsg();
    EXPECT_EQ(auth.kind, VQD_AUTH_IDGATE);
    ASSERT_EQ(auth.k.authToken.len, 10);
    EXPECT_EQ(std::string(auth.k.authToken.data, 10), "CRED-BYTES");
    free(auth.k.authToken.data);
    EXPECT_EQ(vqtest::readFile(record).value_or(""), "-c\nlocalhost\nclient=user\nserver=hubd@clA\n");
}

TEST(RequestAuthFailures, NoClusterNameIs53) {
    BatchEnv env;  // no information daemon configured
    ASSERT_TRUE(env.init());
    vqdAuth auth{};
    EXPECT_EQ(authTicketTokens_(&auth, nullptr, "h1"), -1);
    EXPECT_EQ(vqberrno, 53);
}
