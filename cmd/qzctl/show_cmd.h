// The display sub-commands of qzctl: showconf (the configuration parameters a
// running daemon uses) and showstatus (the master's runtime overview).
// Handlers as admin_shell.h describes them.
#pragma once

struct hbdStatusInfo;

// showconf hbd | nbd [host ... | all] | grl.
int showconfCmd(int argc, char **argv, int opCode);
// The master's and the policy daemon's parameters; further words ignored.
// 0, or -1 after "Cannot get parameter information ...".
int hbd_show_confparams(int argc, char **argv);
int grl_show_confparams(int argc, char **argv);
// The parameters of each named host's batch daemon (none: the local host;
// "all": every host). 0, or -1 when the host selection or a host's fetch
// failed.
int nbd_show_confparams(int argc, char **argv);

// showstatus.
int showstatusCmd(int argc, char **argv, int opCode);
// Prints the overview on standard output.
void displayStatusInfo(const hbdStatusInfo *info);
