// Child-process helpers: every fork-and-exec of the base library goes through
// here. The helpers switch the user identity in the child, put the child into
// a process group of its own, call the exec routine, and log executed commands
// to the system log when the site asks for it. The security-label hooks of the
// group do nothing on this system.
//
// `vq_fork1` is the library's one fork: this system has no fork that copies
// only the calling thread under another name, and its plain fork already does
// so.
#pragma once

#include <sys/types.h>

// Which identity call vqdSetXUid makes.
enum vqIdCall {
    VQ_SETUID = 0,   // setuid(real id): as root, real, effective and saved ids
    VQ_SETEUID = 1,  // seteuid(effective id): the effective id only
    VQ_SETREUID = 2  // setreuid(real id, effective id)
};

// The exec routine vqdExecX calls: execv or execvp.
typedef int (*vqExecRoutine)(const char *path, char *const argv[]);

// Makes the identity call chosen by `how` and returns its result (0, or -1
// with errno set). An unknown selector returns -1 with errno EINVAL. The
// first and fourth arguments have no effect.
int vqdSetXUid(int unused1, uid_t ruid, uid_t euid, int unused2, vqIdCall how);

// Makes the calling process the leader of a process group of its own. The
// result of setpgid; a failure is logged at LOG_ERR.
int vqdSetPgid(void);

// In a child about to exec: makes `fd` the descriptor `target` that the
// program inherits. The library creates its descriptors close-on-exec; dup2
// gives the copy no such flag, and when `fd` already is `target` the flag is
// cleared in place. `fd` itself stays open. Async-signal-safe. 0, or -1 with
// errno.
int vqdInheritAs(int fd, int target);

// Runs exec(path, argv) through the given routine. Returns only on failure,
// with the routine's result (-1, errno set).
int vqdExecX(const char *path, char *const argv[], vqExecRoutine exec);

// When VQD_MLS_LOG begins with 'y' or 'Y', writes "vqdExecLog: user - <name>
// cmd - '<command>'" to the system log at LOG_INFO, the name being the
// caller's product user name. Otherwise nothing.
void vqdExecLog(const char *command);

// Security-label hooks without effect: 0, 0 (access allowed), nothing.
int vqdNewLabel(void *label);
int vqdVerifyMac(int mode, void *a, void *b, void *c);
void vqdChcap(void);

// fork(2): the child's pid in the parent, 0 in the child, -1 with errno on
// failure.
pid_t vq_fork1(void);

// Replaces what vq_fork1 calls (tests make it fail); null restores fork.
void vq_setFork1Hook_(pid_t (*fn)(void));
