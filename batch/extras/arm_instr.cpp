// Transaction instrumentation through the ARM 4.0 library; see
// batch/extras/arm_instr.h.
#include "batch/extras/arm_instr.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/trusted_file.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/arm_correlator.h"

namespace {

constexpr int kInternalLibError = 83;  // "Internal library error"

// The looked-up symbols are cast to these types without any check by the compiler, so each must
// match the ARM 4.0 signature of its function exactly.
typedef arm_error_t (*RegisterAppFn)(const arm_char_t *, const arm_id_t *, arm_int32_t, const arm_buffer4_t *,
                                     arm_id_t *);
typedef arm_error_t (*RegisterTranFn)(const arm_id_t *, const arm_char_t *, const arm_id_t *, arm_int32_t,
                                      const arm_buffer4_t *, arm_id_t *);
typedef arm_error_t (*StartAppFn)(const arm_id_t *, const arm_char_t *, const arm_char_t *, arm_int32_t,
                                  const arm_buffer4_t *, arm_app_start_handle_t *);
typedef arm_error_t (*StartTranFn)(arm_app_start_handle_t, const arm_id_t *, const arm_correlator_t *,
                                   arm_int32_t, const arm_buffer4_t *, arm_tran_start_handle_t *,
                                   arm_correlator_t *);
typedef arm_error_t (*StopAppFn)(arm_app_start_handle_t, arm_int32_t, const arm_buffer4_t *);
typedef arm_error_t (*StopTranFn)(arm_tran_start_handle_t, arm_tran_status_t, arm_int32_t,
                                  const arm_buffer4_t *);
typedef arm_error_t (*DestroyAppFn)(const arm_id_t *, arm_int32_t, const arm_buffer4_t *);
typedef arm_error_t (*CorrelatorLenFn)(const arm_correlator_t *, arm_correlator_length_t *);

// The process-wide loader state.
struct Arm4Lib {
    // Taken from the context at each armInitialize and shared by all contexts: the latest call
    // decides whether any wrapper reaches the library.
    int enabled = 0;
    int loadTried = 0;
    // Starts as failed, so every early return of initARM4Lib counts as a failure without setting
    // anything. Only a load with all symbols clears it.
    int loadFailed = 1;
    void *handle = nullptr;
    // The function pointers may be called only while loadFailed is 0, which usable() checks for
    // the wrappers.
    RegisterAppFn registerApplication = nullptr;
    RegisterTranFn registerTransaction = nullptr;
    StartAppFn startApplication = nullptr;
    StartTranFn startTransaction = nullptr;
    StopAppFn stopApplication = nullptr;
    StopTranFn stopTransaction = nullptr;
    DestroyAppFn destroyApplication = nullptr;
    CorrelatorLenFn getCorrelatorLength = nullptr;
};
Arm4Lib arm4Lib;

// What the program configured.
struct Arm4Config {
    std::string libDir = ARM4_DEFAULT_LIB_DIR;
    // The value -1 means that no extra owner is accepted.
    uid_t trustedUid = static_cast<uid_t>(-1);
};
// Kept apart from arm4Lib, so armResetLoader_ leaves the directory and the extra owner as they
// were set.
Arm4Config gConfig;

const char *M(int num, const char *text) { return _i18n_msg_get(vq_catd, 13, num, text); }

bool trace() { return (logclass & LC_TRACE) != 0; }

bool ownerAccepted(uid_t uid) {
    // The test for -1 keeps the unset value from matching a file whose owner id happens to be the
    // same.
    if (uid == 0 || (gConfig.trustedUid != static_cast<uid_t>(-1) && uid == gConfig.trustedUid)) return true;
    // The password database is asked only when the cheaper tests fail. On a system without a "bin"
    // user the file is refused.
    const struct passwd *bin = getpwnam("bin");
    return bin != nullptr && bin->pw_uid == uid;
}

template <typename Fn>
bool lookUp(void *handle, const char *name, Fn *fn) {
    *fn = reinterpret_cast<Fn>(soSym_(handle, name));
    // A missing symbol leaves *fn null and gives false, which stops the chain of lookups in
    // initARM4Lib.
    return *fn != nullptr;
}

// Opens the file once and checks and loads that very file, so that it cannot
// be exchanged between the check and the load. A file without status is not
// loaded at all.
void initARM4Lib() {
    static const char kWho[] = "initARM4Lib";
    const std::string path = gConfig.libDir + "/libarm4.so";
    if (logclass & (LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG2, "%s: ARM4: lib path = %s", kWho, path.c_str());
    // Set before anything can fail, so a missing or refused library is not tried again at every
    // wrapper call.
    arm4Lib.loadTried = 1;

    // O_NONBLOCK keeps the open from hanging when the path names a FIFO with no writer; the file
    // type is checked only later. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) {
        // A library that cannot be opened is reported only with LC_EXEC or LC_TRACE set, while the
        // refusals below are logged in any case.
        if (logclass & (LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: %s() failed, %m.", kWho, "stat");
        if (fd >= 0) close(fd);
        return;
    }
    if (!ownerAccepted(sb.st_uid)) {
        vq_syslog(LOG_WARNING, M(7200, "%s: ARM4: Library %s must be owned by root"), kWho, path.c_str());
        close(fd);
        return;
    }
    // Mode 0755 passes; 0775 has the group write bit and is refused.
    if (sb.st_mode & (S_IWGRP | S_IWOTH)) {
        vq_syslog(LOG_WARNING, M(7201, "%s: ARM4: Library %s must not be writable by group or other"), kWho,
                  path.c_str());
        close(fd);
        return;
    }
    if (!S_ISREG(sb.st_mode)) {
        vq_syslog(LOG_ERR, M(7205, "%s: ARM4: Failed to load ARM4 library %s"), kWho, path.c_str());
        close(fd);
        return;
    }
    if (trace()) vq_syslog(LOG_DEBUG, "%s: ARM4: Loading arm4 library ...", kWho);
    // Takes the descriptor and not the path, so the file loaded is the one whose owner and mode
    // were just checked. RTLD_LAZY puts off resolving the library's own functions until they are
    // called.
    arm4Lib.handle = trustedLoad_(fd, RTLD_LAZY);
    if (arm4Lib.handle == nullptr) {
        vq_syslog(LOG_ERR, M(7205, "%s: ARM4: Failed to load ARM4 library %s"), kWho, path.c_str());
        return;
    }
    Arm4Lib &l = arm4Lib;
    // The first missing symbol ends the chain, and the pointers after it keep their null.
    const bool all = lookUp(l.handle, "arm_register_application", &l.registerApplication) &&
                     lookUp(l.handle, "arm_register_transaction", &l.registerTransaction) &&
                     lookUp(l.handle, "arm_start_application", &l.startApplication) &&
                     lookUp(l.handle, "arm_start_transaction", &l.startTransaction) &&
                     lookUp(l.handle, "arm_stop_application", &l.stopApplication) &&
                     lookUp(l.handle, "arm_stop_transaction", &l.stopTransaction) &&
                     lookUp(l.handle, "arm_destroy_application", &l.destroyApplication) &&
                     lookUp(l.handle, "arm_get_correlator_length", &l.getCorrelatorLength);
    if (!all) {
        vq_syslog(LOG_ERR, M(7206, "%s: ARM4: Failed to load symbols from ARM4 library"), kWho);
        // Clears what was found before the gap. getCorrelatorLength needs no clearing: it comes
        // last, so when the chain fails it is either null or was never looked up. The handle is
        // kept for armResetLoader_ to close.
        l.registerApplication = nullptr;
        l.registerTransaction = nullptr;
        l.startApplication = nullptr;
        l.startTransaction = nullptr;
        l.stopApplication = nullptr;
        l.stopTransaction = nullptr;
        l.destroyApplication = nullptr;
        return;
    }
    l.loadFailed = 0;
    if (trace()) vq_syslog(LOG_DEBUG2, "%s: ARM4: Successfully loaded ARM4", kWho);
}

// True when the wrappers may call the library.
bool usable() {
    // The order matters: with instrumentation off nothing is loaded and vqberrno is left alone.
    // After a failed load every call sets vqberrno again, so callers see the reason each time.
    if (!arm4Lib.enabled) return false;
    if (!arm4Lib.loadTried) initARM4Lib();
    if (arm4Lib.loadFailed) {
        vqberrno = kInternalLibError;
        return false;
    }
    return true;
}

}  // namespace

int armInitialize(armAppCtx *ctx, const char *appName, const char *tranName) {
    static const char kWho[] = "armInitialize";
    if (ctx == nullptr) return ARM_RC_NOT_IN_USE;
    // Must come before usable(), which reads this flag. A context with `enabled` 0 thus also stops
    // armStart and armStop for contexts initialized earlier.
    arm4Lib.enabled = ctx->enabled;
    if (!usable()) return ARM_RC_NOT_IN_USE;
    if (trace()) vq_syslog(LOG_DEBUG, "%s: Entering ...", kWho);
    arm_error_t rc = arm4Lib.registerApplication(appName, nullptr, 0, nullptr, &ctx->appId);
    // ARM reports errors as negative values, so only those count as failures here and in the other
    // wrappers.
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7207, "%s: ARM4: Failed to register application %d"), kWho, rc);
        ctx->registered = 0;
        return ARM_RC_REGISTER_APP;
    }
    // Records the registration alone: it stays 1 when a later step here fails, and armDestroy
    // clears it.
    ctx->registered = 1;
    rc = arm4Lib.startApplication(&ctx->appId, ctx->appGroup, ctx->appInstance, 0, nullptr, &ctx->appHandle);
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7208, "%s: ARM4: Failed to start application %d"), kWho, rc);
        return ARM_RC_START_APP;
    }
    // Without a name ctx->tranId keeps what the caller put there, and armStart passes that id on.
    if (tranName != nullptr) {
        rc = arm4Lib.registerTransaction(&ctx->appId, tranName, nullptr, 0, &ctx->tranBuffer4, &ctx->tranId);
        if (rc < 0) {
            vq_syslog(LOG_WARNING, M(7209, "%s: ARM4: Failed to register transaction %d"), kWho, rc);
            return ARM_RC_REGISTER_TRAN;
        }
    }
    return ARM_RC_OK;
}

int armStart(armAppCtx *app, armTranCtx *tran) {
    static const char kWho[] = "armStart";
    // usable() runs before the null checks, so even a call with null arguments may load the
    // library or set vqberrno.
    if (!usable() || app == nullptr || tran == nullptr) return ARM_RC_NOT_IN_USE;
    if (!app->registered) {
        if (trace()) vq_syslog(LOG_DEBUG, "%s: ARM4: Appliation not registered", kWho);
        return ARM_RC_BAD_STATE;
    }
    if (tran->started) {
        if (trace()) vq_syslog(LOG_DEBUG2, "%s: ARM4: Transaction already started", kWho);
        return ARM_RC_BAD_STATE;
    }
    // The parent correlator goes in and a new one comes out in tran->correlator. Handing that one
    // on as the parent of another transaction links the two.
    const arm_error_t rc = arm4Lib.startTransaction(app->appHandle, &app->tranId, &tran->parentCorrelator, 0,
                                                    &tran->buffer4, &tran->tranHandle, &tran->correlator);
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7210, "%s: ARM4: Failed to start ARM transaction, %d"), kWho, rc);
        return ARM_RC_START_TRAN;
    }
    // Set only after success, so after a failed start the same context can be tried again.
    tran->started = 1;
    return ARM_RC_OK;
}

int armStop(armTranCtx *tran, int status) {
    static const char kWho[] = "armStop";
    if (!usable() || tran == nullptr) return ARM_RC_NOT_IN_USE;
    if (!tran->started) {
        if (trace()) vq_syslog(LOG_DEBUG2, "%s: ARM4: Transaction is not started", kWho);
        return ARM_RC_BAD_STATE;
    }
    // Uses the handle that armStart stored, which is why the `started` check has to come first.
    const arm_error_t rc = arm4Lib.stopTransaction(tran->tranHandle, status, 0, nullptr);
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7211, "%s: ARM4: Failed to stop ARM transaction, %d"), kWho, rc);
        return ARM_RC_STOP_TRAN;
    }
    // Frees the context for another armStart, which refuses one that is still marked as started.
    tran->started = 0;
    return ARM_RC_OK;
}

int armDestroy(armAppCtx *ctx) {
    static const char kWho[] = "armDestroy";
    if (!usable() || ctx == nullptr) return ARM_RC_NOT_IN_USE;
    const arm_error_t rc = arm4Lib.destroyApplication(&ctx->appId, 0, nullptr);
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7212, "%s: ARM4: Failed to destroy ARM application, %d"), kWho, rc);
        return ARM_RC_DESTROY_APP;
    }
    // From here on armStart gives ARM_RC_BAD_STATE for this context until armInitialize registers
    // it again.
    ctx->registered = 0;
    return ARM_RC_OK;
}

// Takes no context, so it depends only on the shared loader state. *length is meaningful only with
// ARM_RC_OK.
int armGetCorrelatorLength(const armCorrelator *correlator, arm_correlator_length_t *length) {
    static const char kWho[] = "armGetCorrelatorLength";
    if (!usable()) return ARM_RC_NOT_IN_USE;
    const arm_error_t rc = arm4Lib.getCorrelatorLength(correlator, length);
    if (rc < 0) {
        vq_syslog(LOG_WARNING, M(7213, "%s: ARM4: Failed to get correlator length, %d"), kWho, rc);
        return ARM_RC_CORRELATOR_LEN;
    }
    return ARM_RC_OK;
}

// Read once, when initARM4Lib adds "/libarm4.so" to it, so the directory needs no slash at its
// end.
void setARM4LibDir_(const char *dir) { gConfig.libDir = dir != nullptr ? dir : ARM4_DEFAULT_LIB_DIR; }

void armTrustOwner_(uid_t uid) { gConfig.trustedUid = uid; }

void armResetLoader_(void) {
    // The library is closed before its handle is overwritten; the function pointers into it are
    // then dropped with the rest of the state.
    if (arm4Lib.handle != nullptr) soClose_(arm4Lib.handle);
    // This also puts `enabled` back to 0, so the wrappers stay off until armInitialize is called
    // with an enabled context, and that call loads the library again.
    arm4Lib = Arm4Lib{};
}
