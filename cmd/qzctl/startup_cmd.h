// The daemon start-up family of qzctl (hstartup): the local start of the
// per-host batch daemon under the invoker's or root's identity, the start on
// other hosts through a remote shell, and the start through the grid service
// controller when the cluster lets it manage the daemons.
//
// Rights: when qzctl runs with raised rights, they serve only to read the
// root-only sudoers file and to execute a daemon taken from its paths; the
// raised id is the effective one only while hstartup makes its checks and is
// kept as the saved id otherwise, so that every hstartup of a prompt session
// can make them. Every other child (remote shell, grid shell) runs with the
// invoker's ids only, for good; the security plug-in and the controller
// logon run with the invoker's effective id. A daemon started as root gets a
// process of its own: root's groups, umask 022, default signals, no
// descriptor above 2, "/" as working directory and a reset environment. The grid administrator password of the
// sudoers file is used only for an invoker who passed the sudoers check,
// never appears in a message, and is wiped once the hosts are handled.
//
// All messages go to standard error; only the yes/no questions go to
// standard output.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/hosts/cluster_info.h"

struct rsc_user_info;
struct rsc_service_instance_location;

// Daemon kinds of the start-up.
#define STARTUP_KIO 3
#define STARTUP_JEX 8
#define STARTUP_NODED 11

// The local cluster as the start-up sees it.
struct clusterView {
    clusterInfo *cluster;  // null when the configuration came from the daemon without "all"
    int numHosts;
    hostInfo *hosts;
};

// The sub-command handler: "[-f] [host ... | all]". 0 once the hosts were
// handled (whatever happened on each), -1 when it stopped before.
int startup(int argc, char **argv, int kind);

// Fills the start-up keys from $VQD_ENVDIR (else /etc; always /etc in a
// privileged run), checks them and builds the cluster view; 0 or -1 (message
// printed).
int initStartup(int needRecords);

// 1 when `user` is an administrator of the view's cluster.
int isClusterAdmin(const char *user);

// Authorises the invoker for a root start: sets the target user id to 0
// when the sudoers file lists the invoker (or "all_admins" covers them).
// 0, or -1 after its message.
int checkStartupUsers(int kind);

// 1 when the service controller manages the daemons.
int isRukDaemonControl(void);

// Runs argv in a child under uid and waits for it: 0 when it exited with
// code 0, else -1 (a daemon ended by a signal is a failure). A root start
// execs with a reset environment.
int runDaemonCmd(uid_t uid, char **argv);

// The local start with its label and "done".
void startUpHost(int kind);
// The start on another host through the remote shell.
void startupRemoteHost(const char *host, int kind, int confirm);
// Every eligible server host of the cluster view.
void startupAllHosts(int kind, int confirm);
// The road through the service controller; 0, or -1 when it stopped before
// the hosts.
int startupThroughController(int kind, int confirm, int argc, char **argv);

// The three starts of that road, each asking the controller to start the
// kind's service instance (kind 8 the remote execution server, else the
// per-host batch daemon) with the logon data `cred`; `loc` carries the
// service name and flag word and gets each target's official host name.
// The local host:
void startUpHost_rsc(int kind, rsc_user_info *cred, rsc_service_instance_location *loc);
// A host as typed, after the question when `confirm` is set: 0 when the
// instance was started (or ran already), -1 otherwise (also for a refused
// question, a host of another cluster or a name that does not resolve).
int startupRemoteHost_rsc(const char *host, int kind, int confirm, rsc_user_info *cred,
                          rsc_service_instance_location *loc);
// Every server host of the cluster view whose type is not a Windows one, in
// order, until the first that gives -1.
void startupAllHosts_rsc(int kind, int confirm, rsc_user_info *cred, rsc_service_instance_location *loc);

// The start-up script the remote login shell runs for `kind`, every outside
// value quoted as one shell word.
std::string startupScript(int kind);

// A text as one single-quoted shell word ("'" inside as '\'').
std::string shellQuote(const std::string &text);

// The invoker's user id as the effective one, the raised id of a set-user-ID
// install kept as the saved one (hstartup takes it back); done between
// sub-commands, so every other sub-command runs with the invoker's rights.
// 0, or -1 when the effective id could not be set.
int lowerToInvoker_(void);

// Forgets the module's state between tests.
void resetStartup_(void);
