// The live reconfiguration request as the request side sees it: the texts of
// object kinds and actions, which actions each kind supports, the per-kind
// key lists (which keys a request may carry, the value types each accepts,
// and under which actions), and copy, release and dump of requests.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"

// Accepted value types of a key (the position field of the key lists).
#define VT_SHARES_LIST 0x1     // USER_SHARES[[name, 10] [name2, 20]]
#define VT_LIST 0x2            // [name, 10] [name2, 20], or []
#define VT_INT_ITEM 0x4        // a bracketed item with an integer
#define VT_PERCENT_ITEM 0x8    // a bracketed item with a percentage
#define VT_NUMBER 0x10         // a number as an item, or the whole value "-" or "!"
#define VT_PERCENT 0x20        // a percentage as an item
#define VT_ADMIN_RIGHTS 0x40   // name[full] or name[full, usershares]
#define VT_NONZERO_SHARE 0x80  // the integer of a bracketed item must not be "0"
#define VT_PLAIN_OK 0x8000     // a value with none of the bits above is accepted

// One key's actions: a flag per action code 0 to 6.
typedef int liveKeyActions[LIVECONF_NUM_ACTIONS];

extern const int LiC_ObjectActions[LIVECONF_NUM_OBJECT_TYPES][LIVECONF_NUM_ACTIONS];

// Fresh caller-owned key lists (values null), or null when memory runs out.
confKeyEnt *LiC_init_limit_keylist(void);
confKeyEnt *LiC_init_queue_keylist(void);
confKeyEnt *LiC_init_user_keylist(void);
confKeyEnt *LiC_init_usergroup_keylist(void);
confKeyEnt *LiC_init_host_keylist(void);
confKeyEnt *LiC_init_hostgroup_keylist(void);
confKeyEnt *LiC_init_guarpool_keylist(void);
confKeyEnt *LiC_init_sla_keylist(void);
confKeyEnt *LiC_init_AdvRsv_keylist(void);
confKeyEnt *LiC_init_ARPolicy_keylist(void);
confKeyEnt *LiC_init_hp_keylist(void);
confKeyEnt *LiC_init_computeunit_keylist(void);

// The key-action tables of the kinds with request checks, in key-list order;
// the key count is stored through count.
const liveKeyActions *LiC_getUserKeyActions(int *count);
const liveKeyActions *LiC_getUserGroupKeyActions(int *count);
const liveKeyActions *LiC_getHostKeyActions(int *count);
const liveKeyActions *LiC_getHostGroupKeyActions(int *count);
const liveKeyActions *LiC_getQueueKeyActions(int *count);
const liveKeyActions *LiC_getLimitKeyActions(int *count);
const liveKeyActions *LiC_getGuarPoolKeyActions(int *count);

// A new array of count + 1 entries: every entry up to the null key copied
// (key and value as new texts), then the null entry. Null list: null.
confKeyEnt *LiC_copyKeyList(const confKeyEnt *list, int count);
// Frees every key and value up to the null key, then the array.
void LiC_freeKeyList(confKeyEnt *list);

// A new record with the action, the kind and copies of the three texts (null
// copied as empty); seq_number 0. Null: null.
liveConfRequest *LiC_copyLiveConfReq(const liveConfRequest *req);
// Frees the texts and the record.
void LiC_freeLiveConfReq(liveConfRequest *req);

// Texts of a kind and of an action (3 is "add" for kind 2); never null.
const char *LiC_dumpObjectType(int kind);
const char *LiC_dumpActions(int action, int kind);
// The flag of the table; action 5 reads the delete column, 6 and above give 0.
int LiC_getObjectActions(int kind, int action);
// 1 when the request's action is supported for its kind, else 0 with a
// message appended to msgBuf (4096 bytes, or null).
int LiC_checkObjectActions(const liveConfRequest *req, char *msgBuf);
// Debug dump through the system log while the live-reconfiguration log
// class is on.
void LiC_dump_liveconfigReq(const liveConfRequest *req);
