// Start-up of the batch library and its parameter table.
//
// Every program calls vqb_init once, before its first batch call. Start-up
// fills `vqbParams` from "vqd.conf" and the environment, turns some keys into
// the library settings below, opens the command log, sets the log classes and
// creates the exception table. Every other routine of the batch library reads
// its configuration from `vqbParams` by position (BP_...), never by name.
//
// The same module holds the grid-broker mode checks, three mode flags that
// embedding programs set, the parameter-only start-up and the table's
// clean-up. All state is process-wide and unlocked: one thread per process.
#pragma once

#include "base/conf/env_file.h"

// Positions of the keys of vqbParams. Code addresses a key by its position,
// so the order is fixed; BP_COUNT is the position of the end entry.
enum vqbParamPos {
    BP_VQB_DEBUG = 0,
    BP_VQB_SHAREDIR = 1,
    BP_VQB_NBD_PORT = 2,
    BP_VQB_HBD_PORT = 3,
    BP_VQB_DEBUG_CMD = 4,
    BP_VQB_TIME_CMD = 5,
    BP_VQB_CMD_LOGDIR = 6,
    BP_VQB_CMD_LOG_MASK = 7,
    BP_VQD_LOG_MASK = 8,
    BP_VQB_API_CONNTIMEOUT = 9,
    BP_VQB_API_RECVTIMEOUT = 10,
    BP_VQD_SERVERDIR = 11,
    BP_VQB_MODE = 12,
    BP_VQB_SHORT_HOSTLIST = 13,
    BP_VQB_QUERY_PORT = 14,
    BP_VQD_INTERACTIVE_STDERR = 15,
    BP_VQB_LONG_MSGLIST = 16,
    BP_VQB_32_PAREN_ESC = 17,
    BP_VQB_SHORT_PROCINFO = 18,
    BP_VQB_API_QUOTE_CMD = 19,
    BP_VQD_HPC_EXTENSIONS = 20,
    BP_VQB_HBD_BUSY_MSG = 21,
    BP_VQB_HBD_DOWN_MSG = 22,
    BP_VQB_HBD_CONNECT_FAIL_MSG = 23,
    BP_VQB_ENABLE_SUB_HANDSHAKE = 24,
    BP_VQB_DISABLE_DEFAULT_SPOOL_DIR = 25,
    BP_VQD_UNIT_FOR_LIMITS = 26,
    BP_VQB_API_QUOTE_CMD_INVALID_CHARS = 27,
    BP_VQB_COMM_INTEGRITY_CHECK = 28,
    BP_VQB_JOBID_DISP_LENGTH = 29,
    BP_VQB_API_VERBOSE = 30,
    BP_VQD_TIOS_PORT_RANGE = 31,
    BP_VQB_QZLIST_CONSISTENT_EXIT_CODE = 32,
    BP_VQB_JOBRELAY_PORT = 33,
    BP_VQD_LIBDIR = 34,
    BP_VQB_MAX_ASKED_HOSTS_NUMBER = 35,
    BP_VQB_JOBRELAY_HOST = 36,
    BP_VQB_QZPOST_ERR_RETRY = 37,
    BP_VQD_CACHE_MASTER_NAME = 38,
    BP_VQB_QZPOST_REJECT_COMMA = 39,
    BP_VQB_DISPLAY_YEAR = 40,
    BP_VQB_QZLIST_DISPLAY_ENH = 41,
    BP_VQD_MASTER_LIST = 42,
    BP_VQB_PACK_MESIFT = 43,
    BP_VQB_MAX_PACK_JOBS = 44,
    BP_VQB_PACK_SKIP_ERROR = 45,
    BP_VQB_QZLIST_CONDENSED = 46,
    BP_VQD_ZQ = 47,
    BP_VQB_QUERY_PORT_ENH = 48,
    BP_VQB_QUERY_ENH = 49,
    BP_VQB_VC_QZLIST_DISABLE_HV_NAME = 50,
    BP_VQB_QZLIST_DISPLAY_OLD_PGIDLIST = 51,
    BP_VQB_KRB_TGT_FWD = 52,
    BP_VQB_KRB_LIB_PATH = 53,
    BP_VQB_VC_DISP_PROVISION_TIME = 54,
    BP_VQB_IDGATE_EACH_SUBPACK = 55,
    BP_VQB_GRL_PORT = 56,
    BP_VQB_GRL_CLUSTER = 57,
    BP_VQB_ESIFT_METHOD = 58,
    BP_VQD_FORWARD_USER_TGT = 59,
    BP_VQB_QZLIST_FORMAT = 60,
    BP_VQB_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE = 61,
    BP_VQB_QUERY_RETRY_INTERVAL_STEP = 62,
    BP_VQB_HBD_QUERY_RETRY_MSG = 63,
    BP_VQB_KRB_KVX_LOAD_KTR_QAS = 64,
    BP_VQB_ESIFT_SINGLE_QUOTE = 65,
    BP_COUNT = 66
};

// The batch parameter table: BP_COUNT keys in the order above, then the end
// entry (no name, no value). Values are owned by the table, null while unset,
// and always the text as configured: each reader converts it itself.
extern confParamEnt vqbParams[];

// Library settings derived by vqb_init (values before start-up in brackets).
extern int _vqb_conntimeout;        // connect time-out, seconds (10)
extern int _vqb_recvtimeout;        // receive time-out, seconds; 0 none (0)
extern int vqbMode_;                // 1 batch, 2 js, 3 batch_js (1)
extern int vqbCommIntegrityCheck;   // requests carry the integrity digest (0)
extern int vqbDisplayYear;          // job displays show the year (0)
extern int vqbVcDispProvisionTime;  // job displays show provisioning time (0)
extern int _vqb_maxAskedHosts;      // most asked hosts of a job query (512)
extern int maxJobsPerPack;          // pack submission: jobs per pack (0)
extern int enableMesift;            // pack submission: run the filter (1)
extern int skipErrorLine;           // pack submission: skip bad lines (0)
extern int VQDHPCExtensions;        // HPC extension bits (0)
extern int _vqb_nonPriviledgePort;  // batch requests use non-privileged ports (0)

// The commands that refuse to run inside a job forwarded by the grid-broker
// cluster: "qzctl", "qzpast", "qzusage", "qzcaps".
extern const char *const embCmd[4];

// Starts the batch library; `prog` is the program's name as started (may
// carry a directory) or null. A second call after one that got past the
// parameter checks returns 0 at once. 0, or -1 with vqberrno set:
//   53  the environment could not be read (the base reason is chained;
//       a missing vqd.conf or ruk.conf is also logged on standard error)
//   57  VQB_SHAREDIR is not set
//   473 one of embCmd runs inside a broker-forwarded job of an execution
//       cluster
//   52  the exception table cannot be created
//   as vqb_catch sets it, when the usage handler cannot be registered
// On success vqberrno and vqerrno are 0.
int vqb_init(const char *prog);

// Frees every value of vqbParams (each becomes null) and then the base
// library's parameter values. Registered by vqb_init as the clean-up
// "vqb_init". Does not undo the start-up: no batch call may follow. 0.
int freeConfParams(void);

// Parameter-only start-up for programs that need the table but no log or
// settings: 0 at once when VQB_SHAREDIR already holds a value, else the
// result of initenv_ on vqbParams (0, or -1 with vqerrno set).
int sch_vqb_init(void);

// Grid-broker mode checks. VQD_ZQ names the grid-broker cluster.
// isServerMeshgate: 0 when VQD_ZQ is unset; 1 when isCmdFromMGJob gives a
// name; else 1 when the local cluster is the VQD_ZQ cluster, 0 when not, -1
// when the cluster name cannot be had.
int isServerMeshgate(void);
// 0 when VQD_ZQ is unset; -1 when the cluster name cannot be had; 1 when the
// local cluster differs from VQD_ZQ, 0 when it is the same.
int isServerMeshgateExecutionCluster(void);
// The VQD_ZQ value (table text) when this is an execution cluster and the
// environment's VQD_ZQ_CLUSTER equals it; else null.
char *isCmdFromMGJob(void);
// 1 when VQD_ZQ_CLUSTER is set in the environment (to anything), else 0.
int isEmbCmdFromMGJob(void);

// Mode flags that programs embedding the library set; the library never sets
// them. Each setter stores its argument and returns it; each getter returns
// the flag (0 until set).
int setMeshgateFlag4Lib(int flag);
int setMeshgateExecutionFlag4Lib(int flag);
int setConfigInfoFlag4Lib(int flag);
int getMeshgateFlag4Lib(void);
int getMeshgateExecutionFlag4Lib(void);
int getConfigInfoFlag4Lib(void);

// Puts the start-up flag, the mode flags and the settings back to their
// values before start-up (table values are left alone). For tests.
void resetVqbInit_(void);
