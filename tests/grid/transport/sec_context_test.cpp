// Security contexts on the stand-in plug-in: creation checks and results,
// the callback copy, the argument checks of the forwarding calls, a whole
// two-round exchange, protection, and the stored-credential sequence of the
// daemon start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/transport/sec_context.h"
#include "grid/transport/sec_plugin.h"
#include "tests/support/trusted_dir.h"

namespace {

// Takes the security layer through its calls on one stub plug-in, whose behaviour is chosen by the
// parameter string of sec_initialize. The loaded plug-in is process-wide state, so each test loads
// it and ends with sec_finalize, or the next test would inherit it. In between, an initialize call
// creates a context, the forwarding calls use it, and a successful client or server finalize
// releases it and nulls the caller's pointer. Buffers and names handed out belong to the caller.
const std::string kStubPath = vqtest::loadable(VQ_SEC_STUB);
// Points into kStubPath, so it must be defined after it; within one file, globals are initialised
// in order of definition.
const char *const kStub = kStubPath.c_str();

// Hands out a heap copy, so the receiver can free it without touching the test's own array. The
// length leaves out the ending null, so "alice" gives 5; an entry without data answers 1 and sets
// no output.
int answer(int, void *data, void **out, int *outlen) {
    if (data == nullptr) return 1;
    *out = strdup(static_cast<const char *>(data));
    *outlen = static_cast<int>(strlen(static_cast<const char *>(data)));
    return 0;
}

}  // namespace

// The cases pin the order of the checks by breaking several rules at once. With a null output, a
// null name still gives SEC_NONAME and an unknown name SEC_NOTLOADED; only a known name gets as
// far as SEC_BADARG.
TEST(SecContextTest, CreationChecksComeFirst) {
    sec_ctx *ctx = nullptr;
    EXPECT_EQ(sec_client_initialize(&ctx, nullptr), SEC_NODEFAULT);
    EXPECT_EQ(sec_server_initialize(nullptr, nullptr), SEC_NODEFAULT);
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    const char *file = strrchr(kStub, '/') + 1;
    // A null call stands for sec_client_initialize, which takes no file name and so does not fit
    // the pointer type.
    struct Case {
        const char *name;
        int (*call)(sec_ctx **, sec_callback *, const char *);
        const char *file;
        bool nullOut;
        int want;
    } cases[] = {
        {"client, null out", nullptr, nullptr, true, SEC_BADARG},
        {"client2, null name", sec_client_initialize2, nullptr, true, SEC_NONAME},
        {"client2, unknown", sec_client_initialize2, "none.so", true, SEC_NOTLOADED},
        {"client2, null out", sec_client_initialize2, file, true, SEC_BADARG},
        {"server2, unknown", sec_server_initialize2, "none.so", false, SEC_NOTLOADED},
        {"seccontext2, null name", sec_seccontext_initialize2, nullptr, true, SEC_NONAME},
        {"seccontext2, unknown", sec_seccontext_initialize2, "none.so", true, SEC_NOTLOADED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sec_ctx **out = c.nullOut ? nullptr : &ctx;
        int rc = c.call != nullptr ? c.call(out, nullptr, c.file) : sec_client_initialize(out, nullptr);
        EXPECT_EQ(rc, c.want);
        EXPECT_EQ(ctx, nullptr);
    }
    // The default plug-in is registered under its file name as well.
    EXPECT_EQ(sec_seccontext_initialize2(&ctx, nullptr, file), SEC_OK);
    EXPECT_EQ(sec_is_user(ctx, nullptr), 0);
    // This context is released by hand; the callback copy goes first because it is reached through
    // ctx.
    free(ctx->callbacks);
    free(ctx);
    sec_finalize();
}

TEST(SecContextTest, FailedInitialisationLeavesOutUntouched) {
    ASSERT_EQ(sec_initialize(kStub, "clientinit=11"), SEC_OK);
    // Serves only as a recognisable value and is never dereferenced. The output must be written
    // only once the plug-in has accepted, so that a caller is not left with a half-made context.
    auto *marker = reinterpret_cast<sec_ctx *>(0x1);
    sec_ctx *ctx = marker;
    EXPECT_EQ(sec_client_initialize(&ctx, nullptr), SEC_AUTHFAIL);
    EXPECT_EQ(ctx, marker);
    sec_finalize();
}

TEST(SecContextTest, CallbackTableIsCopied) {
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    char user[] = "alice";
    // No length is passed along, so the entry with id 0 marks the end and is copied with the rest.
    sec_callback table[] = {
        {1, answer, user}, {2, answer, nullptr}, {3, answer, nullptr}, {0, nullptr, nullptr}};
    sec_ctx *ctx = nullptr;
    ASSERT_EQ(sec_client_initialize(&ctx, table), SEC_OK);
    // The context keeps its own copy, so the caller's table may go out of scope while the context
    // lives.
    ASSERT_NE(ctx->callbacks, table);
    for (int i = 0; i < 3; i++) EXPECT_EQ(ctx->callbacks[i].id, i + 1);
    EXPECT_EQ(ctx->callbacks[3].id, 0);
    // The plug-in asked callback 1 while initialising.
    char *name = nullptr;
    EXPECT_EQ(sec_local_username(ctx, &name), SEC_OK);
    EXPECT_STREQ(name, "alice");
    // Takes the address of the pointer so that it can null it after freeing.
    sec_free(reinterpret_cast<void **>(&name));
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
    EXPECT_EQ(ctx, nullptr);

    // A null table gives a copy of the end entry alone.
    ASSERT_EQ(sec_server_initialize(&ctx, nullptr), SEC_OK);
    EXPECT_EQ(ctx->callbacks[0].id, 0);
    EXPECT_EQ(sec_server_finalize(&ctx), SEC_OK);
    sec_finalize();
}

TEST(SecContextTest, TwoRoundExchange) {
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    sec_ctx *client = nullptr;
    sec_ctx *server = nullptr;
    ASSERT_EQ(sec_client_initialize(&client, nullptr), SEC_OK);
    ASSERT_EQ(sec_server_initialize(&server, nullptr), SEC_OK);
    void *c1 = nullptr, *s1 = nullptr, *c2 = nullptr, *s2 = nullptr;
    int n1 = 0, m1 = 0, n2 = 0, m2 = 0;
    // Each token is the input of the other side's next call: c1 goes to the server's start, s1 to
    // the client's step and c2 to the server's step. Only that last call reports SEC_COMPLETE; the
    // three before it ask to continue.
    EXPECT_EQ(sec_client_start(client, &c1, &n1), SEC_CONTINUE);
    EXPECT_EQ(sec_server_start(server, c1, n1, &s1, &m1), SEC_CONTINUE);
    EXPECT_EQ(sec_client_step(client, s1, m1, &c2, &n2), SEC_CONTINUE);
    EXPECT_EQ(sec_server_step(server, c2, n2, &s2, &m2), SEC_COMPLETE);
    char *peer = nullptr;
    EXPECT_EQ(sec_remote_username(server, &peer), SEC_OK);
    EXPECT_STREQ(peer, "remote-user");
    free(peer);
    for (void *p : {c1, s1, c2}) free(p);
    EXPECT_EQ(sec_server_step(server, c1, 0, &s2, nullptr), SEC_BADARG);
    EXPECT_EQ(sec_client_start(client, nullptr, &n1), SEC_BADARG);
    EXPECT_EQ(sec_client_finalize(&client), SEC_OK);
    EXPECT_EQ(sec_server_finalize(&server), SEC_OK);
    sec_finalize();
}

TEST(SecContextTest, ProtectionNeedsBothHalves) {
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    sec_ctx *ctx = nullptr;
    ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    char data[] = "abc";
    void *out = nullptr;
    int len = 0;
    // The isimpl calls return 0 when the feature is there and 1 when it is not, so the result must
    // not be read as a boolean.
    EXPECT_EQ(sec_crypt_isimpl(ctx), 0);
    EXPECT_EQ(sec_sign_isimpl(ctx), 1);
    EXPECT_EQ(sec_encrypt(ctx, data, 0, &out, &len), SEC_BADARG);
    EXPECT_EQ(sec_encrypt(ctx, data, 3, &out, &len), SEC_OK);
    ASSERT_EQ(len, 3);
    // The expected bytes are the input XOR 0x5a: 'a' is 0x61 and becomes 0x3b.
    EXPECT_EQ(memcmp(out, "\x3b\x38\x39", 3), 0);
    void *back = nullptr;
    int backLen = 0;
    EXPECT_EQ(sec_decrypt(ctx, out, len, &back, &backLen), SEC_OK);
    EXPECT_EQ(std::string(static_cast<char *>(back), backLen), "abc");
    free(out);
    free(back);
    out = nullptr;
    EXPECT_EQ(sec_sign(ctx, data, 3, &out, &len), SEC_NOTIMPL);
    // Signing is not offered by this plug-in, yet the zero length gives SEC_BADARG: arguments are
    // checked before the plug-in's slots.
    EXPECT_EQ(sec_verify(ctx, data, 3, data, 0), SEC_BADARG);
    EXPECT_EQ(sec_set_cred(ctx, nullptr, 0), SEC_NOTIMPL);  // reaches the slot check
    EXPECT_EQ(sec_failreason(ctx, &len), SEC_NOTIMPL);
    EXPECT_EQ(sec_crypt_isimpl(nullptr), SEC_BADARG);
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
    sec_finalize();

    // encrypt without decrypt is not offered, and encrypt is never called.
    ASSERT_EQ(sec_initialize(kStub, "nodecrypt"), SEC_OK);
    ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    EXPECT_EQ(sec_encrypt(ctx, data, 3, &out, &len), SEC_NOTIMPL);
    // The pointer was reset to null above, so a value here would mean that a buffer had been
    // produced.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sec_crypt_isimpl(ctx), 1);
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
    sec_finalize();
}

TEST(SecContextTest, RefusedFinalizeKeepsTheContext) {
    ASSERT_EQ(sec_initialize(kStub, "clientfin=5"), SEC_OK);
    sec_ctx *ctx = nullptr;
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_BADARG);
    EXPECT_EQ(sec_client_finalize(nullptr), SEC_BADARG);
    ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    // The plug-in's own code 5 comes back unchanged, and the context stays usable, as the user
    // name query below shows.
    EXPECT_EQ(sec_client_finalize(&ctx), 5);
    ASSERT_NE(ctx, nullptr);
    char *name = nullptr;
    EXPECT_EQ(sec_local_username(ctx, &name), SEC_OK);
    free(name);
    // The caller may drop it; the server side ends cleanly.
    EXPECT_EQ(sec_server_finalize(&ctx), SEC_OK);
    EXPECT_EQ(ctx, nullptr);
    sec_finalize();
}

// The daemon start-up reads a stored credential: initialise with no
// callbacks, read, get, finalize.
TEST(SecContextTest, StoredCredentialSequence) {
    ASSERT_EQ(sec_initialize(kStub, "cred=stored-credential-bytes"), SEC_OK);
    sec_ctx *ctx = nullptr;
    ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    void *cred = nullptr;
    int len = 0;
    // Creating a context does not load the credential; sec_read_cred must come first, and until
    // then there is nothing to get.
    EXPECT_EQ(sec_get_cred(ctx, &cred, &len), SEC_NOCRED);
    EXPECT_EQ(sec_read_cred(ctx), SEC_OK);
    EXPECT_EQ(sec_get_cred(ctx, &cred, nullptr), SEC_BADARG);
    EXPECT_EQ(sec_get_cred(ctx, &cred, &len), SEC_OK);
    // The string is built from the reported length, so the credential need not end in a null byte.
    EXPECT_EQ(std::string(static_cast<char *>(cred), len), "stored-credential-bytes");
    sec_free(&cred);
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(sec_save_cred(nullptr), SEC_BADARG);
    sec_finalize();
}
