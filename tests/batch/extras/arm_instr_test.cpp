// Transaction instrumentation against the stand-in ARM library, and the
// correlator text.
#include "batch/extras/arm_instr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/arm_correlator.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

// A library directory holding a copy of a stand-in as "libarm4.so"; the
// stand-in logs its calls into "calls" of the same directory.
class ArmLib : public ::testing::Test {
protected:
    void install(const char *stub, mode_t mode = 0755) {
        const auto bytes = vqtest::readFile(stub);
        ASSERT_TRUE(bytes.has_value());
        unlink(dir_.file("lib/libarm4.so").c_str());  // a new file: owner and mode of its own
        lib_ = dir_.write("lib/libarm4.so", *bytes, 0644);
        ASSERT_EQ(chmod(lib_.c_str(), mode), 0);
        setARM4LibDir_(dir_.file("lib").c_str());
        env_.set("ARM4_STUB_LOG", dir_.file("calls"));
        env_.unset("ARM4_STUB_FAIL");
    }
    std::string calls() const { return vqtest::readFile(dir_.file("calls")).value_or(""); }

    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
    std::string lib_;
};

armAppCtx appCtx(int enabled) {
    armAppCtx ctx{};
    static char group[] = "grp", instance[] = "inst";
    ctx.appGroup = group;
    ctx.appInstance = instance;
    ctx.enabled = enabled;
    return ctx;
}

}  // namespace

TEST_F(ArmLib, SwitchedOffLoadsNothing) {
    install(VQ_ARM4_STUB, 0777);  // would be refused if it were looked at
    vqtest::SyslogRecorder log;
    armAppCtx app = appCtx(0);
    armTranCtx tran{};
    arm_correlator_length_t len = 0;
    EXPECT_EQ(armInitialize(&app, "app", "tran"), ARM_RC_NOT_IN_USE);
    EXPECT_EQ(armStart(&app, &tran), ARM_RC_NOT_IN_USE);
    EXPECT_EQ(armStop(&tran, 0), ARM_RC_NOT_IN_USE);
    EXPECT_EQ(armDestroy(&app), ARM_RC_NOT_IN_USE);
    EXPECT_EQ(armGetCorrelatorLength(&tran.correlator, &len), ARM_RC_NOT_IN_USE);
    EXPECT_FALSE(log.has("ARM4"));
    EXPECT_EQ(calls(), "");
}

TEST_F(ArmLib, RefusedLibraryStaysOffWithoutRetrying) {
    struct Case {
        const char *what;
        const char *stub;
        mode_t mode;
        bool trusted;
        std::string message;
    };
    // Each case needs a fresh process: the loader tries once per process.
    const Case cases[] = {
        {"owner", VQ_ARM4_STUB, 0755, false, "initARM4Lib: ARM4: Library <lib> must be owned by root"},
        {"mode", VQ_ARM4_STUB, 0775, true, "initARM4Lib: ARM4: Library <lib> must not be writable by group or other"},
        {"symbols", VQ_ARM4_STUB_NO_DESTROY, 0755, true, "initARM4Lib: ARM4: Failed to load symbols from ARM4 library"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                install(c.stub, c.mode);
                if (c.trusted) armTrustOwner_(geteuid());
                else if (geteuid() == 0 && chown(lib_.c_str(), 65534, 65534) != 0) _exit(3);
                vqtest::SyslogRecorder log;
                armAppCtx app = appCtx(1);
                armTranCtx tran{};
                std::string expected = c.message;
                if (const size_t at = expected.find("<lib>"); at != std::string::npos) expected.replace(at, 5, lib_);
                if (armInitialize(&app, "app", nullptr) != ARM_RC_NOT_IN_USE || !log.has(expected)) _exit(4);
                log.clear();
                if (armStart(&app, &tran) != ARM_RC_NOT_IN_USE || log.has("initARM4Lib")) _exit(5);
                if (calls() != "") _exit(6);
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(ArmLib, MissingLibraryIsNotLoaded) {
    setARM4LibDir_(dir_.file("nowhere").c_str());
    armAppCtx app = appCtx(1);
    EXPECT_EQ(armInitialize(&app, "app", nullptr), ARM_RC_NOT_IN_USE);
    EXPECT_EQ(vqberrno, 83);
}

TEST_F(ArmLib, TransactionsRunThroughTheLibrary) {
    install(VQ_ARM4_STUB);
    armTrustOwner_(geteuid());
    armAppCtx app = appCtx(1);
    armTranCtx tran{};
    tran.parentCorrelator.bytes[0] = 0x5a;
    ASSERT_EQ(armInitialize(&app, "app", "tran"), ARM_RC_OK);
    EXPECT_EQ(app.registered, 1);
    EXPECT_EQ(app.appHandle, 77);
    EXPECT_EQ(armStart(&app, &tran), ARM_RC_OK);
    EXPECT_EQ(tran.started, 1);
    EXPECT_EQ(tran.tranHandle, 88);
    EXPECT_EQ(tran.correlator.bytes[511], 0xc3);
    EXPECT_EQ(armStart(&app, &tran), ARM_RC_BAD_STATE);

    env_.set("ARM4_STUB_FAIL", "arm_stop_transaction");
    EXPECT_EQ(armStop(&tran, 1), ARM_RC_STOP_TRAN);
    EXPECT_EQ(tran.started, 1);  // the stop can be retried
    env_.unset("ARM4_STUB_FAIL");
    EXPECT_EQ(armStop(&tran, 2), ARM_RC_OK);
    EXPECT_EQ(tran.started, 0);
    EXPECT_EQ(armStop(&tran, 3), ARM_RC_BAD_STATE);

    tran.correlator.bytes[0] = 0x01;
    tran.correlator.bytes[1] = 0x02;
    arm_correlator_length_t len = 0;
    EXPECT_EQ(armGetCorrelatorLength(&tran.correlator, &len), ARM_RC_OK);
    EXPECT_EQ(len, 0x102);
    EXPECT_EQ(armDestroy(&app), ARM_RC_OK);
    EXPECT_EQ(app.registered, 0);
    EXPECT_EQ(armStart(&app, &tran), ARM_RC_BAD_STATE);

    EXPECT_EQ(calls(),
              "arm_register_application app 0 nobuf\n"
              "arm_start_application a1 grp inst 0\n"
              "arm_register_transaction a1 tran 0\n"
              "arm_start_transaction 77 b2 5a 0\n"
              "arm_stop_transaction 88 1 0\n"
              "arm_stop_transaction 88 2 0\n"
              "arm_get_correlator_length\n"
              "arm_destroy_application a1 0\n");
}

TEST_F(ArmLib, EachFailingCallHasItsResult) {
    install(VQ_ARM4_STUB);
    armTrustOwner_(geteuid());
    vqtest::SyslogRecorder log;
    struct Case {
        const char *failing;
        int initResult;
        const char *message;
    } inits[] = {
        {"arm_register_application", ARM_RC_REGISTER_APP, "armInitialize: ARM4: Failed to register application -5"},
        {"arm_start_application", ARM_RC_START_APP, "armInitialize: ARM4: Failed to start application -5"},
        {"arm_register_transaction", ARM_RC_REGISTER_TRAN, "armInitialize: ARM4: Failed to register transaction -5"},
    };
    for (const Case &c : inits) {
        env_.set("ARM4_STUB_FAIL", c.failing);
        armAppCtx app = appCtx(1);
        EXPECT_EQ(armInitialize(&app, "app", "tran"), c.initResult) << c.failing;
        EXPECT_EQ(app.registered, c.initResult == ARM_RC_REGISTER_APP ? 0 : 1);
        EXPECT_TRUE(log.has(c.message)) << c.failing;
    }
    env_.set("ARM4_STUB_FAIL", "arm_start_transaction arm_destroy_application arm_get_correlator_length");
    armAppCtx app = appCtx(1);
    ASSERT_EQ(armInitialize(&app, "app", nullptr), ARM_RC_OK);
    armTranCtx tran{};
    EXPECT_EQ(armStart(&app, &tran), ARM_RC_START_TRAN);
    EXPECT_EQ(tran.started, 0);
    EXPECT_EQ(armDestroy(&app), ARM_RC_DESTROY_APP);
    EXPECT_EQ(app.registered, 1);
    arm_correlator_length_t len = 0;
    EXPECT_EQ(armGetCorrelatorLength(&tran.correlator, &len), ARM_RC_CORRELATOR_LEN);
    EXPECT_TRUE(log.has("armStart: ARM4: Failed to start ARM transaction, -5"));
}

// ---- Correlator text ----

TEST(ArmCorrelator, EveryByteTravelsAndOversizeTextIsRefused) {
    armCorrelator corr;
    for (int i = 0; i < ARM_CORRELATOR_MAX; i++) corr.bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    char *text = nullptr;
    ASSERT_EQ(armBase64EncodeCorrelator(&corr, &text), 685);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), size_t{ARM_CORRELATOR_TEXT_LEN});
    armCorrelator back;
    memset(back.bytes, 0xee, sizeof back.bytes);
    EXPECT_EQ(armBase64DecodeCorrelator(text, &back), 512);
    EXPECT_EQ(memcmp(back.bytes, corr.bytes, sizeof corr.bytes), 0);
    free(text);

    // A short text fills the start and clears the rest.
    EXPECT_EQ(armBase64DecodeCorrelator("AQID", &back), 3);
    EXPECT_EQ(back.bytes[2], 3);
    EXPECT_EQ(back.bytes[3], 0);
    EXPECT_EQ(back.bytes[511], 0);

    vqtest::SyslogRecorder log;
    memset(back.bytes, 0xee, sizeof back.bytes);
    const std::string tooLong(688, 'A');  // 516 bytes
    EXPECT_EQ(armBase64DecodeCorrelator(tooLong.c_str(), &back), -1);
    EXPECT_TRUE(log.has("armBase64DecodeCorrelator: decodeBase64 error."));
    EXPECT_EQ(armBase64DecodeCorrelator(std::string(100000, 'A').c_str(), &back), -1);
    EXPECT_EQ(armBase64DecodeCorrelator("not base64!", &back), -1);
    EXPECT_TRUE(log.has("armBase64DecodeCorrelator: decodeBase64 failed."));
    EXPECT_EQ(back.bytes[0], 0xee);
    EXPECT_EQ(back.bytes[511], 0xee);
    EXPECT_EQ(armBase64DecodeCorrelator(nullptr, &back), -1);
    EXPECT_EQ(armBase64EncodeCorrelator(nullptr, &text), -1);
}
