// Environment files and the parameter tables.
//
// Every program starts by reading the cluster's environment files into tables
// of named parameters: the main file "vqd.conf", the grid layer's file
// "ruk.conf" and the two sudoers files "vqd.sudoers" and "ruk.sudoers" of the
// system configuration directory. This module owns the library's own tables
// (`genParams_`, `sudoParams_`), the file syntax (KEY=value lines), where
// each file is found, which keys each file may set, and the override of keys
// by environment variables of the same names.
//
// Failures return -1 (or 0 for the "1 on success" routines) and set vqerrno:
//   3   a table given to readconfenv_ already holds a value
//   23  a value, path or table copy cannot be allocated
//   24  "vqd.conf" (or any non-sudoers file) cannot be opened; confFullPath
//       holds its path
//   25  a line of 4095 characters or more
//   68  bad line syntax
//   93  a sudoers file cannot be opened or examined
//   94  a sudoers file not owned by user id 0, or with group/other bits set
//   113, 114, 115  the grid file's 24, 25 and 68
// A bad line does not stop a read: the good lines take effect and the first
// bad line decides the error and errLineNum_.
#pragma once

// One entry of a parameter table. A table is an array of entries ended by an
// entry whose paramName is null. The value is owned by the table (a whole
// copy made with putstr_, never shared between tables) or null when the key
// is unset.
struct confParamEnt {
    const char *paramName;
    char *paramValue;
};

// Positions of the keys of genParams_. Other code reads genParams_ by these
// positions, so the order is fixed; GP_COUNT is the position of the end entry.
enum genParamPos {
    GP_VQD_CONFDIR = 0,
    GP_VQD_SERVERDIR = 1,
    GP_VQD_KIO_DEBUG = 2,
    GP_VQD_JEX_DEBUG = 3,
    GP_VQD_STRIP_DOMAIN = 4,
    GP_VQD_KIO_PORT = 5,
    GP_VQD_JEX_PORT = 6,
    GP_VQD_LOG_MASK = 7,
    GP_VQD_SERVER_HOSTS = 8,
    GP_VQD_AFS_CELLNAME = 9,
    GP_VQD_KRB_SERVICE = 10,
    GP_VQD_KRB_SRVTAB_FILE = 11,
    GP_VQD_AUTH = 12,
    GP_VQD_USE_HOSTEQUIV = 13,
    GP_VQD_ID_PORT = 14,
    GP_VQD_DCE_KEYFILE = 15,
    GP_VQD_DCE_PRINCIPAL = 16,
    GP_VQD_JEX_TIMEOUT = 17,
    GP_VQD_API_CONNTIMEOUT = 18,
    GP_VQD_API_RECVTIMEOUT = 19,
    GP_VQD_AM_OPTIONS = 20,
    GP_VQD_TMPDIR = 21,
    GP_VQD_LOGDIR = 22,
    GP_VQD_CLUSTER_ID = 23,
    GP_VQD_DB_HOST = 24,
    GP_VQD_EVENT_RECEIVER = 25,
    GP_VQD_EVENT_PROGRAM = 26,
    GP_VQD_SECUREDIR = 27,
    GP_VQD_DHCP_ENV = 28,
    GP_VQD_SYMBOLIC_LINK = 29,
    GP_VQD_MASTER_LIST = 30,
    GP_VQD_MLS_LOG = 31,
    GP_VQD_ULDB_DOMAIN = 32,
    GP_VQD_ENABLE_CSA = 33,
    GP_VQD_INTERACTIVE_STDERR = 34,
    GP_VQD_USER_DOMAIN = 35,
    GP_VQD_LOG_MASK_WIN = 36,
    GP_VQD_USE_QWM = 37,
    GP_VQD_FL_NON_PRIVILEGED_PORTS = 38,
    GP_VQD_GET_CONF = 39,
    GP_VQD_GETCONF_MAX = 40,
    GP_VQD_SECURE_COMM = 41,
    GP_VQD_DEBUG_KIO = 42,
    GP_VQD_TIME_KIO = 43,
    GP_VQD_RSH = 44,
    GP_VQD_STRICT_CHECKING = 45,
    GP_VQD_FL_ALLOW_ADDRESS_MAPPING = 46,
    GP_VQD_HOST_NET_FILTER = 47,
    GP_VQD_DT_CLUSTER_WINDOW = 48,
    GP_VQD_DT_CLUSTER_EVALUATE_INTERVAL = 49,
    GP_VQD_NON_PRIVILEGED_PORTS = 50,
    GP_VQD_USE_PWD_WIN = 51,
    GP_VQD_LOGDIR_USE_WIN_REG = 52,
    GP_VQD_SLURM_TMPDIR = 53,
    GP_VQD_HOST_CACHE_DISABLE = 54,
    GP_VQD_SHIFT_JIS_INPUT = 55,
    GP_RUK_CONFDIR = 56,
    GP_RUK_SERVERDIR = 57,
    GP_RUK_KIO_DEBUG = 58,
    GP_RUK_STRIP_DOMAIN = 59,
    GP_RUK_KIO_PORT = 60,
    GP_RUK_LOG_MASK = 61,
    GP_RUK_MASTER_LIST = 62,
    GP_RUK_KIO_CONNTIMEOUT = 63,
    GP_RUK_KIO_RECVTIMEOUT = 64,
    GP_RUK_TMPDIR = 65,
    GP_RUK_LOGDIR = 66,
    GP_RUK_CLUSTER_ID = 67,
    GP_RUK_GET_CONF = 68,
    GP_RUK_GETCONF_MAX = 69,
    GP_RUK_DEBUG_KIO = 70,
    GP_RUK_TIME_KIO = 71,
    GP_RUK_PREFERRED_IP_MASK = 72,
    GP_RUK_VQD_CONFDIR = 73,
    GP_RUK_VQD_ENVDIR = 74,
    GP_RUK_HOST_CACHE_DISABLE = 75,
    GP_RUK_RSH = 76,
    GP_VQD_DUALSTACK_PREFER_IPV6 = 77,
    GP_VQD_HOST_CACHE_PTTL = 78,
    GP_VQD_HOST_CACHE_NTTL = 79,
    GP_RUK_DUALSTACK_PREFER_IPV6 = 80,
    GP_RUK_HOST_CACHE_PTTL = 81,
    GP_RUK_HOST_CACHE_NTTL = 82,
    GP_VQD_LINUX_LEGACY_ACCT = 83,
    GP_RUK_DHCP_ENV = 84,
    GP_RUK_ENABLE_SUPPORT_IPV6 = 85,
    GP_VQD_ENABLE_SUPPORT_IPV6 = 86,
    GP_VQD_DT_CLUSTER_DISPATCH_WINDOW_ENH = 87,
    GP_VQD_RUK_ENVDIR = 88,
    GP_VQD_UNIT_FOR_LIMITS = 89,
    GP_SIMU_LARGE_MEMINFO_FILE = 90,
    GP_SIMU_LARGE_WTMINFO_MULTIPLIED_BY = 91,
    GP_VQD_GETPASSWD_RETRY_COUNT = 92,
    GP_RUK_LOGDIR_USE_WIN_REG = 93,
    GP_VQD_LOAD_USER_PROFILE = 94,
    GP_VQD_IO_TIMEOUT = 95,
    GP_VQD_KIO_API_NTRIES = 96,
    GP_RUK_SIMPLIFIED_WEM = 97,
    GP_VQD_TIOS_PORT_RANGE = 98,
    GP_RUK_PREDEFINED_RESOURCES = 99,
    GP_VQD_ENABLE_RUK = 100,
    GP_VQD_STRICT_RESREQ = 101,
    GP_RUK_EXEC_PASSWORD_CIPHER = 102,
    GP_VQD_EXEC_PASSWORD_CIPHER = 103,
    GP_RUK_ENABLE_AUTO_DAEMON_SHUTDOWN = 104,
    GP_DAEMON_SHUTDOWN_DELAY = 105,
    GP_VQD_CRAY_PS_CLIENT = 106,
    GP_RUK_LOGFILE_OWNER = 107,
    GP_VQD_LOGFILE_OWNER = 108,
    GP_RUK_TMPDIR_USE_WIN_REG = 109,
    GP_VQD_TMPDIR_USE_WIN_REG = 110,
    GP_VQD_SIMULATION = 111,
    GP_VQD_JOB_PROC_CHKINTERVAL = 112,
    GP_VQD_SIMU_DISABLE_AUTODNS = 113,
    GP_VQB_UPPERCASE_DOMAIN_NAME = 114,
    GP_VQD_SAVE_OLD_FORMAT_PASSWD = 115,
    GP_VQD_PASSWD_DIR = 116,
    GP_VQD_REMOTE_COPY_CMD = 117,
    GP_VQD_WTM_LINUX_ENHANCE = 118,
    GP_VQD_WINDOWS_HOST_TYPES = 119,
    GP_VQD_WTM_REDHAT_LINUX_ENHANCE = 120,
    GP_VQD_REG_HOSTCACHE = 121,
    GP_VQB_SHAREDIR = 122,
    GP_VQD_NON_SHARED_SERVERS = 123,
    GP_VQD_VC_CONFDIR = 124,
    GP_VQD_HVMGR_INSTALL_DIR = 125,
    GP_VQD_VC_TIMEOUT = 126,
    GP_VQD_PROCESS_TRACKING = 127,
    GP_VQD_LINUX_CGROUP_ACCT = 128,
    GP_VQD_WIN_USE_THREAD_TOKEN = 129,
    GP_VQD_GETPWNAM_RETRY = 130,
    GP_VQB_RESOURCE_ENFORCE = 131,
    GP_VQB_FANOUT_TIMEOUT_PER_LAYER = 132,
    GP_VQB_CGROUP_MEM_INCLUDE_CACHE = 133,
    GP_VQB_CGROUP_MEMSWAP_USAGE = 134,
    GP_COUNT = 135
};

// Positions of the keys of sudoParams_; SP_COUNT is the end entry.
enum sudoParamPos {
    SP_VQD_STARTUP_USERS = 0,
    SP_VQD_STARTUP_PATH = 1,
    SP_VQB_PRE_POST_EXEC_USER = 2,
    SP_VQD_EWRAP_USER = 3,
    SP_VQD_IDGATE_USER = 4,
    SP_VQD_IDGATE_KEY = 5,
    SP_VQD_LOAD_PLUGINS = 6,
    SP_VQB_PRE_POST_EXEC_LABEL = 7,
    SP_RUK_STARTUP_USERS = 8,
    SP_RUK_STARTUP_PATH = 9,
    SP_VQD_AUDIT_ENABLE = 10,
    SP_VQD_AUDIT_DIR = 11,
    SP_VQD_RUK_ADMIN_USER = 12,
    SP_VQD_RUK_ADMIN_PASSWD = 13,
    SP_RUK_STARTUP_ALTERNATE_PATHS = 14,
    SP_COUNT = 15
};

// The library's parameter table: GP_COUNT keys in the order above, then the
// end entry. All values start null.
extern confParamEnt genParams_[];

// The sudoers keys. Some values are secrets (VQD_IDGATE_KEY,
// VQD_RUK_ADMIN_PASSWD): never log the values of this table.
extern confParamEnt sudoParams_[];

// The temporary directory; null until the start-up (initenv_) sets it.
extern char *vqTmpDir_;

// Line number of the first bad line of the last file read (0 when none).
extern int errLineNum_;

// The path of the environment file that failed to open (errors 24 and 113).
// A path too long for it is held in a shortened form ending in "...".
extern char confFullPath[256];

// The system error number of the last failed open of "vqd.conf"; 0 once the
// grid file has been read.
extern int errOfOpenVqdConf;

// 1 while the grid layer is enabled; 0 once VQD_ENABLE_RUK is "n" (either
// case) and never set back to 1.
extern int rukEnabled;

// Grid-layer mode flag, set by the grid layer's programs before their
// start-up. isRukMode is 1 only when the flag and rukEnabled are both set.
void setRukMode(void);
void unsetRukMode(void);
int isRukMode(void);

// Call-context flags. The start-up flag is taken and cleared by every
// readconfenv_; the vq_readconfenv flag is held for the length of that call.
void setInitenvMode(int on);
int isInitenvMode(void);
void setCallByvq_readconfenv(int on);
int isCalledByvq_readconfenv(void);

// Reads the environment files into one or two tables (either may be null),
// which must be empty (else 3). The place is a directory (may be null) or the
// full path of one of the two sudoers files. For the sudoers files the result
// is always 0 and problems show only in vqerrno (93, 94). Otherwise 0 or -1.
int readconfenv_(confParamEnt *first, confParamEnt *second, const char *place);

// readconfenv_ for a caller's table only; genParams_ is not filled.
int vq_readconfenv(confParamEnt *table, const char *directory);

// Reads one file into the two tables (keys starting with skipPrefix, when
// given, and keys neither table knows are ignored). 0, or -1 with vqerrno;
// -1 without vqerrno for a null path.
int readfileconfenv(confParamEnt *first, confParamEnt *second, const char *path,
                    const char *skipPrefix);

// Splits a logical line 'KEY=value' into key and value. Both point into
// buffers of this module (4096 bytes each), valid until the next call.
// 0, or -1 with vqerrno 25 or 68 (23 when memory runs out).
int parseLine(char *line, char **key, char **value);

// 1 when the table has an entry named key, else 0 (0 for null arguments).
int matchEnv(const char *key, const confParamEnt *table);

// Gives every entry named key a copy of value (null is stored as ""). When an
// entry already holds a value and override is 0, it keeps it and the scan
// stops. 1, or 0 with vqerrno 23; null key or table: nothing, 1.
int setConfEnvOv(const char *key, const char *value, confParamEnt *table, int override);
// setConfEnvOv with override 1.
int setConfEnv(const char *key, const char *value, confParamEnt *table);
// setConfEnv on genParams_ when table is null.
int setConfEnv2(const char *key, const char *value, confParamEnt *table);

// Environment override: every key of the table whose environment variable is
// set (even to "") gets a copy of the variable's value. RUK_ keys are skipped
// while rukEnabled is 0, and VQB_PACK_MESIFT, VQB_MAX_PACK_JOBS and
// VQB_PACK_SKIP_ERROR while VQB_INTERNAL_DISABLE_PACK_ENV is non-empty.
// 0, or -1 with vqerrno 23.
int doEnvParams_(confParamEnt *table);

// Path of "vqd.conf" / "ruk.conf", found on the first call and cached: the
// first caller's directory decides. *pathOut points to the module's copy,
// valid until free4initVar. 0, or -1 with vqerrno 23.
int getVqdConfPath_(const char *directory, char **pathOut);
int getRukConfPath_(const char *directory, char **pathOut);

// Releases the cached paths; 0.
int free4initVar(void);
// Frees every value of genParams_ and sudoParams_; 0.
int cleanupConfParams4Base(void);

// Replaces the genParams_ value of key by a copy of value (null leaves it
// unset). 0, or -1 for a null key or one genParams_ does not have.
int setConfParam(const char *key, const char *value);

// 1 when key is one of genParams_ (buffer gets its value cut to size - 1
// characters, or "" when unset), else 0 and the buffer is left alone.
int getConfParam(const char *key, char *buffer, int size);
