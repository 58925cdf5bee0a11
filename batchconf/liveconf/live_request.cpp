#include "batchconf/liveconf/live_request.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batchconf/liveconf/live_messages.h"

const int LiC_ObjectActions[LIVECONF_NUM_OBJECT_TYPES][LIVECONF_NUM_ACTIONS] = {
    {0, 0, 1, 0, 0, 0, 0},  // user
    {1, 1, 1, 1, 1, 0, 0},  // usergroup
    {0, 0, 1, 1, 0, 0, 0},  // host
    {1, 1, 1, 0, 0, 0, 0},  // hostgroup
    {0, 0, 0, 0, 0, 0, 0},  // hostpartition
    {1, 1, 1, 0, 0, 0, 0},  // queue
    {1, 1, 1, 1, 1, 0, 0},  // limit
    {0, 0, 0, 0, 0, 0, 0},  // application
    {0, 0, 0, 0, 0, 0, 0},  // computeunit
    {1, 1, 1, 0, 0, 0, 0},  // gpool
    {1, 1, 1, 1, 1, 0, 0},  // serviceclass
    {0, 0, 1, 1, 1, 0, 0},  // advance reservation
    {1, 1, 1, 1, 1, 0, 0},  // resourceMap
    {1, 1, 1, 1, 1, 0, 0},  // resource reservation
    {1, 1, 1, 1, 1, 0, 0},  // host (second code)
};

namespace {

// Key-action rows.
#define KA_NONE \
    { 0, 0, 0, 0, 0, 0, 0 }
#define KA_DEL \
    { 0, 0, 0, 0, 1, 0, 0 }
#define KA_ALL \
    { 1, 1, 1, 1, 1, 0, 0 }
#define KA_UCD \
    { 0, 0, 1, 1, 1, 0, 0 }
#define KA_UPD \
    { 0, 0, 1, 0, 0, 0, 0 }
#define KA_UC \
    { 0, 0, 1, 1, 0, 0, 0 }
#define KA_CRE \
    { 0, 0, 0, 1, 0, 0, 0 }
#define KA_CD \
    { 0, 0, 0, 1, 1, 0, 0 }
#define KA_ARU \
    { 1, 1, 1, 0, 0, 0, 0 }

const confKeyEnt kLimitKeys[] = {
    {"NAME", nullptr, 0},           {"QUEUES", nullptr, 0},          {"PER_QUEUE", nullptr, 0},
    {"USERS", nullptr, 0},          {"PER_USER", nullptr, 0},        {"HOSTS", nullptr, 0},
    {"PER_HOST", nullptr, 0},       {"PROJECTS", nullptr, 0},        {"PER_PROJECT", nullptr, 0},
    {"LIC_PROJECTS", nullptr, 0},   {"PER_LIC_PROJECT", nullptr, 0}, {"CLUSTERS", nullptr, 0},
    {"PER_CLUSTER", nullptr, 0},    {"SLOTS", nullptr, 0x10},        {"SLOTS_PER_PROCESSOR", nullptr, 0x10},
    {"MEM", nullptr, 0x30},         {"MEM_PERCENTAGE", nullptr, 0},  {"TMP", nullptr, 0x30},
    {"TMP_PERCENTAGE", nullptr, 0}, {"SWP", nullptr, 0x30},          {"SWP_PERCENTAGE", nullptr, 0},
    {"JOBS", nullptr, 0x10},        {"FWD_SLOTS", nullptr, 0x10},    {"LICENSE", nullptr, 0x6},
    {"RESOURCE", nullptr, 0x6},     {nullptr, nullptr, 0},
};
const liveKeyActions kLimitActions[] = {
    KA_DEL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL, KA_ALL,
    KA_UCD, KA_UCD, KA_UCD, KA_DEL, KA_UCD, KA_DEL, KA_UCD, KA_DEL, KA_UCD, KA_UCD, KA_ALL, KA_ALL,
};

const confKeyEnt kQueueKeys[] = {
    {"QUEUE_NAME", nullptr, 0},    {"UJOB_LIMIT", nullptr, 0x10},  {"PJOB_LIMIT", nullptr, 0x10},
    {"QJOB_LIMIT", nullptr, 0x10}, {"HJOB_LIMIT", nullptr, 0x10},  {"FAIRSHARE", nullptr, 0x95},
    {"USERS", nullptr, 0},         {"ADMINISTRATORS", nullptr, 0}, {nullptr, nullptr, 0},
};
const liveKeyActions kQueueActions[] = {KA_NONE, KA_UPD, KA_UPD, KA_UPD, KA_UPD, KA_ARU, KA_NONE, KA_NONE};

const confKeyEnt kUserKeys[] = {
    {"USER_NAME", nullptr, 0},        {"MAX_JOBS", nullptr, 0x10}, {"JL/P", nullptr, 0x10},
    {"MAX_PEND_JOBS", nullptr, 0x10}, {nullptr, nullptr, 0},
};
const liveKeyActions kUserActions[] = {KA_NONE, KA_UPD, KA_UPD, KA_UPD};

const confKeyEnt kUserGroupKeys[] = {
    {"USER_NAME", nullptr, 0},        {"MAX_JOBS", nullptr, 0x10},      {"JL/P", nullptr, 0x10},
    {"MAX_PEND_JOBS", nullptr, 0x10}, {"GROUP_NAME", nullptr, 0},       {"GROUP_MEMBER", nullptr, 0},
    {"USER_SHARES", nullptr, 0x96},   {"GROUP_ADMIN", nullptr, 0x8050}, {nullptr, nullptr, 0},
};
const liveKeyActions kUserGroupActions[] = {KA_DEL, KA_UCD, KA_UCD, KA_UCD, KA_DEL, KA_ALL, KA_ALL, KA_CD};

const confKeyEnt kHostKeys[] = {
    {"HOST_NAME", nullptr, 0}, {"MXJ", nullptr, 0x10}, {"JL/U", nullptr, 0x10}, {"EXIT_RATE", nullptr, 0},
    {"io", nullptr, 0},        {"it", nullptr, 0},     {"ls", nullptr, 0},      {"mem", nullptr, 0},
    {"pg", nullptr, 0},        {"r15s", nullptr, 0},   {"r1m", nullptr, 0},     {"r15m", nullptr, 0},
    {"swp", nullptr, 0},       {"tmp", nullptr, 0},    {"ut", nullptr, 0},      {"hostname", nullptr, 0},
    {"model", nullptr, 0},     {"type", nullptr, 0},   {"server", nullptr, 0},  {"RESOURCES", nullptr, 0},
    {nullptr, nullptr, 0},
};
const liveKeyActions kHostActions[] = {KA_NONE, KA_UC,   KA_UC,  KA_UC,  KA_UC,   KA_UC, KA_UC,
                                       KA_UC,   KA_UC,   KA_UC,  KA_UC,  KA_UC,   KA_UC, KA_UC,
                                       KA_UC,   KA_NONE, KA_CRE, KA_CRE, KA_NONE, KA_CRE};

const confKeyEnt kHostGroupKeys[] = {
    {"GROUP_NAME", nullptr, 0}, {"GROUP_MEMBER", nullptr, 0},     {"CONDENSE", nullptr, 0},
    {"GROUP_TYPE", nullptr, 0}, {"GROUP_ADMIN", nullptr, 0x8040}, {nullptr, nullptr, 0},
};
const liveKeyActions kHostGroupActions[] = {KA_NONE, KA_ARU, KA_NONE, KA_NONE, KA_NONE};

const confKeyEnt kGuarPoolKeys[] = {
    {"NAME", nullptr, 0},
    {"DISTRIBUTION", nullptr, 0x1e},
    {nullptr, nullptr, 0},
};
const liveKeyActions kGuarPoolActions[] = {KA_NONE, KA_ARU};

const confKeyEnt kSlaKeys[] = {
    {"NAME", nullptr, 0},       {"ACCESS_CONTROL", nullptr, 0}, {"AUTO_ATTACH", nullptr, 0},
    {"USER_GROUP", nullptr, 0}, {nullptr, nullptr, 0},
};
const confKeyEnt kAdvRsvKeys[] = {{"NAME", nullptr, 0}, {"-g", nullptr, 0}, {nullptr, nullptr, 0}};
const confKeyEnt kARPolicyKeys[] = {
    {"NAME", nullptr, 0},        {"USERS", nullptr, 0}, {"HOSTS", nullptr, 0},
    {"TIME_WINDOW", nullptr, 0}, {nullptr, nullptr, 0},
};
const confKeyEnt kHpKeys[] = {
    {"HPART_NAME", nullptr, 0}, {"USER_SHARES", nullptr, 0x5}, {nullptr, nullptr, 0}};
const confKeyEnt kComputeUnitKeys[] = {
    {"GROUP_NAME", nullptr, 0}, {"GROUP_MEMBER", nullptr, 0}, {"CONDENSE", nullptr, 0},
    {"GROUP_TYPE", nullptr, 0}, {"ADMIN", nullptr, 0x40},     {nullptr, nullptr, 0},
};

template <size_t N>
confKeyEnt *copyOf(const confKeyEnt (&list)[N]) {
    return LiC_copyKeyList(list, static_cast<int>(N - 1));
}

template <size_t N>
const liveKeyActions *actionsOf(const liveKeyActions (&table)[N], int *count) {
    if (count != nullptr) *count = static_cast<int>(N);
    return table;
}

}  // namespace

confKeyEnt *LiC_init_limit_keylist(void) { return copyOf(kLimitKeys); }
confKeyEnt *LiC_init_queue_keylist(void) { return copyOf(kQueueKeys); }
confKeyEnt *LiC_init_user_keylist(void) { return copyOf(kUserKeys); }
confKeyEnt *LiC_init_usergroup_keylist(void) { return copyOf(kUserGroupKeys); }
confKeyEnt *LiC_init_host_keylist(void) { return copyOf(kHostKeys); }
confKeyEnt *LiC_init_hostgroup_keylist(void) { return copyOf(kHostGroupKeys); }
confKeyEnt *LiC_init_guarpool_keylist(void) { return copyOf(kGuarPoolKeys); }
confKeyEnt *LiC_init_sla_keylist(void) { return copyOf(kSlaKeys); }
confKeyEnt *LiC_init_AdvRsv_keylist(void) { return copyOf(kAdvRsvKeys); }
confKeyEnt *LiC_init_ARPolicy_keylist(void) { return copyOf(kARPolicyKeys); }
confKeyEnt *LiC_init_hp_keylist(void) { return copyOf(kHpKeys); }
confKeyEnt *LiC_init_computeunit_keylist(void) { return copyOf(kComputeUnitKeys); }

const liveKeyActions *LiC_getUserKeyActions(int *count) { return actionsOf(kUserActions, count); }
const liveKeyActions *LiC_getUserGroupKeyActions(int *count) { return actionsOf(kUserGroupActions, count); }
const liveKeyActions *LiC_getHostKeyActions(int *count) { return actionsOf(kHostActions, count); }
const liveKeyActions *LiC_getHostGroupKeyActions(int *count) { return actionsOf(kHostGroupActions, count); }
const liveKeyActions *LiC_getQueueKeyActions(int *count) { return actionsOf(kQueueActions, count); }
const liveKeyActions *LiC_getLimitKeyActions(int *count) { return actionsOf(kLimitActions, count); }
const liveKeyActions *LiC_getGuarPoolKeyActions(int *count) { return actionsOf(kGuarPoolActions, count); }

confKeyEnt *LiC_copyKeyList(const confKeyEnt *list, int count) {
    if (list == nullptr || count < 0) return nullptr;
    auto *copy = static_cast<confKeyEnt *>(calloc(static_cast<size_t>(count) + 1, sizeof(confKeyEnt)));
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", "copyKeyList", "calloc");
        return nullptr;
    }
    for (int i = 0; i < count && list[i].key != nullptr; i++) {
        copy[i].key = strdup(list[i].key);
        copy[i].val = list[i].val != nullptr ? strdup(list[i].val) : nullptr;
        copy[i].position = list[i].position;
        if (copy[i].key == nullptr) {
            LiC_freeKeyList(copy);
            vq_syslog(LOG_ERR, "%s: %s() failed.", "copyKeyList", "calloc");
            return nullptr;
        }
    }
    return copy;
}

void LiC_freeKeyList(confKeyEnt *list) {
    if (list == nullptr) return;
    for (confKeyEnt *k = list; k->key != nullptr; k++) {
        free(const_cast<char *>(k->key));
        free(k->val);
    }
    free(list);
}

liveConfRequest *LiC_copyLiveConfReq(const liveConfRequest *req) {
    if (req == nullptr) return nullptr;
    auto *copy = static_cast<liveConfRequest *>(calloc(1, sizeof(liveConfRequest)));
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", "copyLiveConfReq", "calloc");
        return nullptr;
    }
    copy->actions = req->actions;
    copy->object_type = req->object_type;
    copy->identity = strdup(req->identity != nullptr ? req->identity : "");
    copy->key_value = strdup(req->key_value != nullptr ? req->key_value : "");
    copy->comments = strdup(req->comments != nullptr ? req->comments : "");
    return copy;
}

void LiC_freeLiveConfReq(liveConfRequest *req) {
    if (req == nullptr) return;
    free(req->identity);
    free(req->key_value);
    free(req->comments);
    free(req);
}

const char *LiC_dumpObjectType(int kind) {
    static const char *const kTexts[LIVECONF_NUM_OBJECT_TYPES] = {
        "user",          "usergroup",
        "host",          "hostgroup",
        "hostpartition", "queue",
        "limit",         "application",
        "computeunit",   "gpool",
        "serviceclass",  "advance reservation",
        "resourceMap",   "resource reservation",
        "host",
    };
    return kind >= 0 && kind < LIVECONF_NUM_OBJECT_TYPES ? kTexts[kind] : "unknown";
}

const char *LiC_dumpActions(int action, int kind) {
    switch (action) {
        case LIVECONF_ACT_ADDMEMBER:
            return "addmember";
        case LIVECONF_ACT_RMMEMBER:
            return "rmmember";
        case LIVECONF_ACT_UPDATE:
            return "update";
        case LIVECONF_ACT_CREATE:
            return kind == LIVECONF_OBJ_HOST ? "add" : "create";
        case LIVECONF_ACT_DELETE:
            return "delete";
        case LIVECONF_ACT_DISABLE:
            return "disable";
        default:
            return "unknown";
    }
}

int LiC_getObjectActions(int kind, int action) {
    if (kind < 0 || kind >= LIVECONF_NUM_OBJECT_TYPES || action < 0 || action >= LIVECONF_ACT_DISABLE)
        return 0;
    if (action == LIVECONF_ACT_DELETE2) action = LIVECONF_ACT_DELETE;
    return LiC_ObjectActions[kind][action];
}

int LiC_checkObjectActions(const liveConfRequest *req, char *msgBuf) {
    if (req == nullptr || req->actions < 0 || req->actions >= LIVECONF_NUM_ACTIONS || req->object_type < 0 ||
        req->object_type >= LIVECONF_NUM_OBJECT_TYPES) {
        if (msgBuf != nullptr) {
            LiC_msglog(LOG_DEBUG, "LiC_checkObjectActions", msgBuf, "invalid Live Reconfig Request");
            LiC_dump_liveconfigReq(req);
        }
        return 0;
    }
    int flag = LiC_getObjectActions(req->object_type, req->actions);
    if (flag == 0)
        LiC_msglog(LOG_DEBUG, "LiC_checkObjectActions", msgBuf,
                   "Live reconfiguration does not support <%s> for the object <%s> ",
                   LiC_dumpActions(req->actions, req->object_type), LiC_dumpObjectType(req->object_type));
    return flag;
}

void LiC_dump_liveconfigReq(const liveConfRequest *req) {
    if (logclassArray == nullptr || !logclassArray[LC2_LIVECONF]) return;
    const char *fn = "dump_liveconfigReq";
    if (req == nullptr) {
        vq_syslog(LOG_DEBUG, "%s: recieving a NULL Live Reconfig request", fn);
        return;
    }
    auto text = [](const char *s) { return s != nullptr ? s : "(null)"; };
    vq_syslog(LOG_DEBUG, "%s: recieving a Live Reconfig request", fn);
    vq_syslog(LOG_DEBUG, "%s: identity = %s (%s)", fn, text(req->identity),
              LiC_dumpObjectType(req->object_type));
    vq_syslog(LOG_DEBUG, "%s: action = %s", fn, LiC_dumpActions(req->actions, req->object_type));
    vq_syslog(LOG_DEBUG, "%s: key-value string = %s", fn, text(req->key_value));
    vq_syslog(LOG_DEBUG, "%s: comments string = %s", fn, text(req->comments));
    vq_syslog(LOG_DEBUG, "%s: seq number = [%d]", fn, req->seq_number);
}
