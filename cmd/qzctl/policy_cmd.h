// The hidden global policy daemon sub-commands of qzctl: grlckconfig checks
// the configuration of gruled, grlrestart restarts it. Both run only on a
// master candidate of the cluster VQB_GRL_CLUSTER names. Handlers as
// admin_shell.h describes them.
#pragma once

int policyCkconfigCmd(int argc, char **argv, int opCode);
int policyRestartCmd(int argc, char **argv, int opCode);

// true when the sub-commands may run here; false after printing why not.
bool checkPolicyCluster(void);
