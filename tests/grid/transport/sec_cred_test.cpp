// The credential record on the stand-in plug-in: fetched after the stored
// credential was read, given back (and refused as expired), replaced
// without leaking the old bytes, and emptied on every failure.
#include "grid/transport/sec_cred.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grid/transport/sec_context.h"
#include "tests/support/trusted_dir.h"

namespace {

const std::string kStubPath = vqtest::loadable(VQ_SEC_STUB);
const char *const kStub = kStubPath.c_str();

class SecCred : public testing::Test {
protected:
    void start(const char *param) {
        ASSERT_EQ(sec_initialize(kStub, param), SEC_OK);
        ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    }
    void TearDown() override {
        if (ctx != nullptr) {
            EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
        }
        sec_finalize();
    }
    sec_ctx *ctx = nullptr;
};

std::string text(const sec_cred &c) { return std::string(static_cast<const char *>(c.cred), c.len); }

TEST_F(SecCred, FetchedGivenBackAndReleased) {
    start("cred=stored-bytes setcred");
    sec_cred cred{};
    // Nothing read yet: the plug-in has none, and the record stays empty.
    EXPECT_EQ(sec_cred_get(ctx, &cred), SEC_NOCRED);
    EXPECT_EQ(cred.cred, nullptr);
    EXPECT_EQ(cred.len, 0);

    ASSERT_EQ(sec_read_cred(ctx), SEC_OK);
    ASSERT_EQ(sec_cred_get(ctx, &cred), SEC_OK);
    EXPECT_EQ(text(cred), "stored-bytes");
    // A second fetch replaces the first (the sanitizer build sees no leak).
    ASSERT_EQ(sec_cred_get(ctx, &cred), SEC_OK);
    EXPECT_EQ(text(cred), "stored-bytes");
    EXPECT_EQ(sec_cred_set(ctx, &cred), SEC_OK);

    char expired[] = "EXPIRED";
    sec_cred old{expired, 7};
    EXPECT_EQ(sec_cred_set(ctx, &old), SEC_CREDEXPIRED);

    sec_cred_release(&cred);
    EXPECT_EQ(cred.cred, nullptr);
    EXPECT_EQ(cred.len, 0);
    sec_cred_release(&cred);
    sec_cred_release(nullptr);

    EXPECT_EQ(sec_cred_get(nullptr, &cred), SEC_BADARG);
    EXPECT_EQ(sec_cred_get(ctx, nullptr), SEC_BADARG);
    EXPECT_EQ(sec_cred_set(ctx, nullptr), SEC_BADARG);
}

TEST_F(SecCred, PluginWithoutSetCredRefusesTheGiveBack) {
    start("cred=abc");
    ASSERT_EQ(sec_read_cred(ctx), SEC_OK);
    sec_cred cred{};
    ASSERT_EQ(sec_cred_get(ctx, &cred), SEC_OK);
    EXPECT_EQ(sec_cred_set(ctx, &cred), SEC_NOTIMPL);
    sec_cred_release(&cred);
}

}  // namespace
