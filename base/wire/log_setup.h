// Log and debug set-up of programs and daemons.
//
// Every program opens its logs through the entry points here: they stamp the
// log version, apply the command-debug keys of the environment file, take
// over the debug settings a parent hands down in the DYN_DBG_ environment
// variables, turn numeric settings back into the texts those variables and
// the log layer read, and answer the "-V" option. Two start-up services live
// here as well: starting several copies of a daemon on one host for a
// virtual cluster (driven by the configuration directory's "hostmap" file),
// and finding the first existing file of a colon-separated plug-in path list.
//
// All state is process-wide and unlocked; programs set it once at start-up.
#pragma once

#include <cstdio>

// 1 while this process runs as a virtual daemon of a virtual cluster.
extern int virtualCluster;
// "<host>:<port>" of this virtual daemon (owned by this module), or null.
extern char *myVirtualHostname;

// The product's release string, the log version of the entry points below.
extern const char vqReleaseString_[];

// Open the main, performance or query log (base/runtime/log.h) after setting the log
// version to the release string; vq_openlog_version takes the version from
// its caller instead (the text is not copied and must stay valid).
void vq_openlog(const char *ident, const char *dir, int toStderr, const char *mask);
void vq_openlog_version(const char *ident, const char *dir, int toStderr, const char *mask,
                        const char *version);
void vq_openperflog(const char *ident, const char *dir, int toStderr, const char *mask);
void vq_openquerylog(const char *ident, const char *dir, int toStderr, const char *mask);

// Command debug logging from the environment file: reads VQD_DEBUG_CMD,
// VQD_TIME_CMD, VQD_CMD_LOGDIR, VQD_CMD_LOG_MASK and VQD_LOG_MASK through
// initenv_, opens the log under the program's base name ("vqcmd" for null)
// in VQD_CMD_LOGDIR (standard error while that is unset) with
// VQD_CMD_LOG_MASK (else VQD_LOG_MASK), and sets the log classes and timing
// level. 0, or -1 when the environment cannot be read (vqerrno as initenv_
// left it); a missing vqd.conf or ruk.conf is also reported on standard
// error. vq_initdebug first sets the log version to the release string.
int vq_initdebug(const char *prog);
int _vq_initdebug(const char *prog);

// Opens a child's log under the settings its parent handed down in
// DYN_DBG_LOGCLASS, DYN_DBG_LOGCLASSARRAY, DYN_DBG_LOGLEVEL,
// DYN_DBG_LOGFILENAME (the log name; "c" is appended unless the identity is
// "jex") and DYN_DBG_LOGDIR. `mask` points to the caller's mask text, a heap
// text or null that DYN_DBG_LOGLEVEL may replace (see putMaskLevel); the
// pointer itself may be null. A log name is cut to 255 characters.
void openChildLog(const char *ident, const char *dir, int toStderr, char **mask);

// Sets every DYN_DBG_ variable that is present to the empty text; absent
// ones stay absent.
void cleanDynDbgEnv(void);

// The routines below turn a setting into a text: *text (a heap text or null)
// is freed and replaced by a new heap copy that the caller owns, but only
// when the setting is valid; otherwise, or when memory runs out, *text is
// left as it was. A null `text` does nothing.
//
// Debug level 0..3: "LOG_DEBUG", "LOG_DEBUG1", "LOG_DEBUG2", "LOG_DEBUG3".
void putMaskLevel(int level, char **text);
void _putMaskLevel(int level, char **text);
// Timing level 1..5: the level in decimal.
void putTimeLevel(int level, char **text);
// Log-class word: the names of its bits, each followed by a blank ("" for 0).
// A negative word is no setting. LC_EKIO and LC_XDRVERSION have no name here,
// so a word handed to a child as names loses them (DYN_DBG_LOGCLASS, the
// number, keeps them).
void putLogClass(int word, char **text);

// Sets VQD_INVOKE_CMD to the base name of argv[0]; when argv[1] is exactly
// "-V", writes `banner` to standard error and ends the process with status 0.
void vq_checkOptionV_2(int argc, char **argv, const char *banner);

// Virtual-cluster start of daemon `daemon` (argv/argc are the daemon's own
// arguments). In a process already running as a virtual daemon it only opens
// the log (on standard error with LOG_DEBUG when `debug` > 1). Otherwise,
// when the hostmap file has a line "<this host> <N>", this process becomes
// the virtual daemon "<host>:<base port>" (base port: RUK_KIO_PORT) and
// starts N copies of "<server dir>/<daemon>" through exec, copy i with the
// extra arguments "-m" "<host>:<base port + 10 i>", one second apart. The
// children are not waited for. Problems are logged only. Ports beyond 65535
// are not started.
void startVirtualClusterDaemons(const char *daemon, char **argv, int argc, int debug);

// The hostmap reader: the first line of `fp` (logical lines, comments
// removed) whose first word is `host`. 1 with *count set to the decimal
// value of its second word (a value out of the int range is clamped), 0 when
// that line has no second word, -1 when no line names the host.
int vcHostmapLookup_(FILE *fp, const char *host, int *count);

// Copies the first path of the colon-separated `list` (pieces trimmed of
// white space, empty ones skipped) that exists into `buf` (at most size - 1
// characters, terminated) and returns 0; -1 with `buf` emptied when none
// exists, -1 for a null list, a null buffer or a size below 1.
int getPluginLib(const char *list, char *buf, int size);

// Forgets the virtual-cluster state (for the clean-up and for tests).
void resetLogSetup_(void);
