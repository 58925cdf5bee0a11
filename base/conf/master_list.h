// Services that interpret the parameter table after the start-up: the hosts
// that may become master (VQD_MASTER_LIST, or RUK_MASTER_LIST while the grid
// layer is enabled), the information daemon's port, the choice between
// privileged and non-privileged ports, the batch layer's HPC extension
// keywords and the keys of the virtual-machine provisioning add-on.
//
// The candidate list, the port and the port decision are worked out once per
// process and kept; later changes of the configuration do not alter them.
#pragma once

#include <cstdint>

// HPC extension keywords (bits of getVQDHPCExtensions_).
#define HPC_EXT_SHORT_PIDLIST 0x1
#define HPC_EXT_SHORT_EVENTFILE 0x2
#define HPC_EXT_TV_SGIPJM 0x4
#define HPC_EXT_CUMULATIVE_RUSAGE 0x8
#define HPC_EXT_DISP_RES_USAGE_LIMITS 0x10
#define HPC_EXT_RESERVE_BY_STARTTIME 0x20
#define HPC_EXT_QZFORCE_WITH_TOPOLOGY 0x40
#define HPC_EXT_VQB_TQE_AUTHENTICATION 0x80
#define HPC_EXT_VQB_TQE_ALLOCATION 0x100
#define HPC_EXT_TASK_SWAPLIMIT 0x200
#define HPC_EXT_TASK_MEMLIMIT 0x400
#define HPC_EXT_SCH_SERIAL_JOB_SAME 0x800
#define HPC_EXT_VQB_HCLOSE_BY_JEX 0x1000
#define HPC_EXT_PJM_REQUEUE_SELECT_TIMEOUT 0x2000
#define HPC_EXT_PJM_JEX_PING_ENH 0x4000
// Set unless NO_HOST_RUSAGE is given.
#define HPC_EXT_HOST_RUSAGE 0x8000

// ---- Master candidates ----

// Builds the candidate list from the configured master list: the official
// name of every listed host, in list order, without duplicates; "localhost",
// names that do not resolve and repeated hosts are skipped, each leaving
// vqerrno 15 (not a failure). Also decides whether this host is a candidate.
// With no list configured every host may be master: the count stays 0 and
// this host counts as a candidate. Once built the list is kept and later calls
// return 0 at once. 0, or -1 with vqerrno 10 (no usable candidate, or this
// host's own name cannot be had) or 23 (memory). Double quotes in the
// configured value are turned into blanks in the parameter table itself.
int initMasterList_(void);

// 1 when a candidate is the same host (equalHost_: case ignored, a missing
// domain matches any), else 0 (0 for null).
int isAMasterCandidate(const char *host);

// The index of the first candidate that is the same host, or -1.
int getMasterCandidateNoByName_(const char *host);

// The candidate's name (the list's own text; null once freed), or null when
// the index is negative or not below the count.
char *getMasterCandidateNameByNo_(int index);

// The number of candidates (0 until built or without a list).
int getNumMasterCandidates_(void);

// 1 when this host is a candidate (also when no list is configured).
int getIsMasterCandidate_(void);

// Frees the name at index and leaves null in its place; the count does not
// change and the look-ups skip the empty place. An index outside the list is
// ignored. Returns index.
int freeupMasterCandidate_(int index);

// 1 when the host is the same host as the first name of the configured list
// (double quotes in the value are first turned into blanks), else 0; 0 when
// no list is configured or for null.
int isFirstMaster(const char *host);

// ---- Ports ----

// The information daemon's port in network byte order, 0 while unknown. Makes
// the KIO_PORT pair agree (RUK_KIO_PORT wins while the grid layer is enabled,
// VQD_KIO_PORT otherwise); the first time RUK_KIO_PORT holds a port number
// (1 ... 65535) it is cached and kept.
uint16_t getKioPort(void);

// Replaces RUK_KIO_PORT by a copy of text and returns the table's new value;
// the cached port does not change. Null text: nothing, null. Null with
// vqerrno 23 when the copy cannot be made (the old value is kept).
char *setGenParamsKioPort(const char *text);

// Set when the daemon-administration command runs (setVqctlUsed).
extern int vqctlCalled;
void setVqctlUsed(void);

// 1 when vqctlCalled is set and the real user id is 0: the caller then uses
// privileged ports whatever the setting. Else 0.
int overrideNonPriPortsSetting(void);

// Sets the enforce-privileged-ports flag.
void setEnforcePPort(void);

// 1 when the enforce flag is set and the real user id is 0, else 0.
int enforcePPort(void);

// 1 when non-privileged ports are used, 0 for privileged ports. Decided on
// the first call from RUK_SIMPLIFIED_WEM and VQD_NON_PRIVILEGED_PORTS and
// kept; an unknown VQD_NON_PRIVILEGED_PORTS value is logged (LOG_WARNING) and
// counts as non-privileged.
int nonPrivilegedPorts(void);

// ---- Flags and accessors ----

// The HPC_EXT_ bits of the blank-separated keywords of text (case ignored,
// other words ignored). HPC_EXT_HOST_RUSAGE is set unless NO_HOST_RUSAGE is
// among them; a null text gives HPC_EXT_HOST_RUSAGE.
int getVQDHPCExtensions_(const char *text);

// Replaces VQD_STRICT_CHECKING by a copy of text; nothing for null.
void resetGenParamsStrictCheck(const char *text);

// The number of components of VQD_HOST_NET_FILTER that could not be parsed
// (see base/conf/host_net_filter.h). When there are any, logs `text` (when given)
// and then one warning per bad component, under the function name `fname`
// (default "logBadVqdHostNetFIlters").
int logBadVqdHostNetFIlters(const char *fname, const char *text);

// VQD_VC_CONFDIR and VQD_HVMGR_INSTALL_DIR (the table's texts, or null).
char *getVXConfDir(void);
char *getVX_ivzTopDir(void);
// 1 when either of the two is set.
int isVXEnabled(void);
// VQD_VC_TIMEOUT when it is a whole number not below 0, else 5.
int get_VX_timeout(void);

// Forgets the candidate list, the cached port and the port decision and
// clears the flags, as at process start. For tests; the library never calls it.
void resetMasterList_(void);
