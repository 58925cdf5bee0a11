// Settings of the virtual-machine add-on of the batch daemons. The add-on
// registers hooks that check a parameters-file value against its own
// configuration; without them the settings are accepted unchecked.
#pragma once

struct groupInfoEnt;

// 1 when the member is a jobvm host of the add-on (logged), else 0; always 0
// while the add-on is absent.
int check_if_member_is_a_jobvm(struct groupInfoEnt *group, const char *member, const char *fileName,
                               int lineNum);

// A value hook: checks the text and stores the result in *field. 0 or more
// when accepted; -2 memory; -3 not a positive integer; -4 not allowed by the
// add-on's configuration; -5 above its largest size; -6 below the minimum;
// -7 snapped to a configured size.
typedef int (*vxValueFunc)(const char *value, int *field);
// The path of the add-on's configuration file, for messages.
typedef const char *(*vxPathFunc)(void);

void setVxMemSizeRoundupUnitFunc(vxValueFunc fn);
void setVxVmJobDefaultMemSizeFunc(vxValueFunc fn);
void setVxConfClusterXmlPathFunc(vxPathFunc fn);

// VC_VM_MEMSIZE_STEP and VC_VMJOB_MEM_REQ: hand the value to the add-on's
// hook, which stores into *field; its refusals are logged here. 0 (also
// without a hook), or -1 with batch error 98 (55 when memory ran out).
int setMemsizeRoundupUnit(const char *value, const char *fileName, int lineNum, const char *key, int *field);
int setVmJobDefaultMemsize(const char *value, const char *fileName, int lineNum, const char *key, int *field);
