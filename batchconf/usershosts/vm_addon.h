// The virtual-machine add-on of the batch daemons: its four hooks, the two
// parameters it decides on (VC_VM_MEMSIZE_STEP, VC_VMJOB_MEM_REQ), and the
// table of its jobvm hosts (cluster hosts carrying the resource "jobvm"),
// which are refused as group members and added as batch hosts when the Host
// section does not name them. Without registered hooks the add-on counts as
// absent and all of this does nothing.
#pragma once

struct groupInfoEnt;
struct vqInfo;
struct clusterConf;
struct hashTable;

// A value hook: stores into *out and returns 0 or more, or a negative code.
typedef int (*vxValueFunc_t)(const char *value, int *out);
typedef const char *(*vxPathFunc_t)(void);
typedef int (*vxEnabledFunc_t)(void);

// Register a hook (replacing the slot's earlier one; null empties it).
void setVxMemSizeRoundupUnitFunc(vxValueFunc_t func);
void setVxVmJobDefaultMemSizeFunc(vxValueFunc_t func);
void setVxConfClusterXmlPathFunc(vxPathFunc_t func);
void setVxConfEnabledFunc(vxEnabledFunc_t func);

// VC_VM_MEMSIZE_STEP and VC_VMJOB_MEM_REQ of the parameters file: the value
// goes to the add-on's hook, which stores the result into *out. 0; -1 when
// the hook refused it (logged, batch error 98, or 55 for its memory code).
int setMemsizeRoundupUnit(const char *value, const char *fileName, int *lineNum, const char *key, int *out);
int setVmJobDefaultMemsize(const char *value, const char *fileName, int *lineNum, const char *key, int *out);

// Rebuilds the jobvm table from the cluster configuration's hosts. 0, or -1
// with batch error 97.
int init_jobvmHostsTab(const struct clusterConf *conf);

// 1 when the member is a jobvm host of the enabled add-on (logged), else 0.
int check_if_member_is_a_jobvm(struct groupInfoEnt *group, const char *member, const char *fileName,
                               int lineNum);

// 1 when an enabled hook is registered and answers non-zero.
int isVmAddOnEnabled(void);
// 1 when the name is a host of the jobvm table.
int isJobvmHost(const char *hostName);

// Adds every jobvm host that the table of defined host names does not hold as
// a batch host with the job-slot limit -1. 0, or -1.
int vx_addJobvmHost(struct vqInfo *info, struct hashTable *definedHosts);

// Forgets every hook and the table (for tests and clean-up).
void resetVmAddOn_(void);
