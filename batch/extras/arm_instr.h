// Transaction instrumentation: the batch library reports its work as
// transactions to a performance monitor through the ARM 4.0 programming
// interface of the monitor's library "libarm4.so", loaded on first use.
//
// Nothing is loaded unless the caller's application context has `enabled`
// set; the library file must then be owned by root or by "bin" and be
// writable by nobody else, and is checked and loaded through one open
// descriptor. A library that fails to load leaves instrumentation off for
// the rest of the process. Every wrapper returns one of the ARM_RC_ codes;
// with instrumentation off it does nothing and gives ARM_RC_NOT_IN_USE.
// The loader state is process-wide: one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "batch/submit/submit_rec.h"

// ---- The ARM 4.0 binding types the wrappers pass through ----

typedef int32_t arm_int32_t;
typedef int64_t arm_int64_t;
typedef int32_t arm_error_t;
typedef char arm_char_t;
typedef int16_t arm_correlator_length_t;
typedef int32_t arm_tran_status_t;
typedef arm_int64_t arm_app_start_handle_t;
typedef arm_int64_t arm_tran_start_handle_t;
typedef armCorrelator arm_correlator_t;  // 512 opaque bytes

struct arm_id_t {
    unsigned char bytes[16];
};

struct arm_subbuffer_t {
    arm_int32_t format;
};

struct arm_buffer4_t {
    arm_int32_t count;
    const arm_subbuffer_t **subbuffer_array;
};

// ---- Contexts ----

// The caller's application.
struct armAppCtx {
    arm_app_start_handle_t appHandle;  // from arm_start_application
    arm_id_t appId;                    // from arm_register_application
    arm_id_t tranId;                   // from arm_register_transaction
    char *appGroup;                    // passed to arm_start_application
    char *appInstance;
    arm_buffer4_t tranBuffer4;         // passed to arm_register_transaction
    int registered;                    // 1 after registration, 0 after destroy
    int enabled;                       // set by the caller; 0 switches ARM off
};

// One transaction of the caller's.
struct armTranCtx {
    arm_tran_start_handle_t tranHandle;  // from arm_start_transaction
    arm_buffer4_t buffer4;               // passed to arm_start_transaction
    armCorrelator correlator;            // from arm_start_transaction
    armCorrelator parentCorrelator;      // given to arm_start_transaction
    int started;                         // 1 while the transaction runs
};

// Results of the wrappers.
#define ARM_RC_OK 0
#define ARM_RC_NOT_IN_USE 1        // switched off, or the library did not load
#define ARM_RC_BAD_STATE 2         // not registered / already started / not started
#define ARM_RC_REGISTER_APP 3      // arm_register_application failed
#define ARM_RC_START_APP 4         // arm_start_application failed
#define ARM_RC_REGISTER_TRAN 5     // arm_register_transaction failed
#define ARM_RC_START_TRAN 6        // arm_start_transaction failed
#define ARM_RC_STOP_TRAN 7         // arm_stop_transaction failed
#define ARM_RC_DESTROY_APP 8       // arm_destroy_application failed
#define ARM_RC_CORRELATOR_LEN 9    // arm_get_correlator_length failed

// Directory of "libarm4.so" unless the program configures another.
#define ARM4_DEFAULT_LIB_DIR "/usr/lib/64"

// Registers and starts the application (and registers `tranName` when
// given). Copies ctx->enabled into the loader state first.
int armInitialize(armAppCtx *ctx, const char *appName, const char *tranName);
// Starts a transaction of a registered application; 2 when the application
// is not registered or the transaction already runs.
int armStart(armAppCtx *app, armTranCtx *tran);
// Stops a running transaction with `status`; 2 when it is not running. A
// failed stop leaves it marked as running, so the stop can be retried.
int armStop(armTranCtx *tran, int status);
// Destroys the application's registration.
int armDestroy(armAppCtx *ctx);
// The monitor's length of a correlator.
int armGetCorrelatorLength(const armCorrelator *correlator, arm_correlator_length_t *length);

// Sets the directory the library is loaded from (a copy is kept; null
// restores the default). Takes effect only before the first load.
void setARM4LibDir_(const char *dir);
// Accepts `uid` as an owner of the library beside root and "bin" (tests
// load a stand-in they own); (uid_t)-1 withdraws it.
void armTrustOwner_(uid_t uid);
// Forgets the load and the library (for tests: the next wrapper loads again).
void armResetLoader_(void);
