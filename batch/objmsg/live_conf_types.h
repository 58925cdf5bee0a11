// The classification of a live reconfiguration request: what kind of
// configuration object it changes and what it does to it. The master batch
// daemon applies such a request (request code 136) to its running
// configuration; the codes travel on the wire as XDR enums and are shared by
// the request builder, the daemon side and the history reader.
#pragma once

#include <cstdint>

// The kind of object a request changes.
enum liveConfObjectType : int32_t {
    LIVECONF_OBJ_USER = 0,
    LIVECONF_OBJ_USERGROUP = 1,
    LIVECONF_OBJ_HOST = 2,
    LIVECONF_OBJ_HOSTGROUP = 3,
    LIVECONF_OBJ_HOSTPARTITION = 4,
    LIVECONF_OBJ_QUEUE = 5,
    LIVECONF_OBJ_LIMIT = 6,
    LIVECONF_OBJ_APPLICATION = 7,
    LIVECONF_OBJ_COMPUTEUNIT = 8,
    LIVECONF_OBJ_GPOOL = 9,                // guaranteed resource pool
    LIVECONF_OBJ_SERVICECLASS = 10,
    LIVECONF_OBJ_ADVRSV = 11,              // advance reservation
    LIVECONF_OBJ_RESOURCEMAP = 12,
    LIVECONF_OBJ_RESOURCE_RSV = 13,        // resource reservation
    LIVECONF_OBJ_HOST2 = 14,               // a second host code
};

// Number of object kinds (0 to 14).
#define LIVECONF_NUM_OBJECT_TYPES 15

// What a request does to the object.
enum liveConfAction : int32_t {
    LIVECONF_ACT_ADDMEMBER = 0,  // add members to a list-valued key
    LIVECONF_ACT_RMMEMBER = 1,   // remove members from a list-valued key
    LIVECONF_ACT_UPDATE = 2,     // replace the values of the given keys
    LIVECONF_ACT_CREATE = 3,     // create the object
    LIVECONF_ACT_DELETE = 4,     // delete the object
    LIVECONF_ACT_DELETE2 = 5,    // a second delete code, sent to the daemon as is
    LIVECONF_ACT_DISABLE = 6,
};

// Number of actions (0 to 6).
#define LIVECONF_NUM_ACTIONS 7

// One live reconfiguration request. Every text is owned by the record and
// may be null.
struct liveConfRequest {
    int32_t actions;      // a liveConfAction code
    int32_t object_type;  // a liveConfObjectType code
    char *identity;       // the object's name
    char *key_value;      // the change: KEY=VALUE pairs separated by ';'
    char *comments;       // the requester's comment
    int32_t seq_number;   // set by the requester, carried as is
};

// One object a live reconfiguration request touched, as the history keeps it.
struct liveConfResult {
    int32_t object;      // a liveConfObjectType code
    char *identity;      // the object's name
    int32_t actions;     // the action recorded for the object
    char *keyValues;     // the pairs applied, "KEY=VALUE" joined by "; "
    char *impactedFile;  // the configuration file that was changed
};

// One live reconfiguration history record. Everything it points to is owned
// by the record's holder.
struct qzliveHistRec {
    char *version;             // history format version
    int64_t time;              // time of the request
    char *user;                // the requester
    liveConfRequest *request;  // the request
    int32_t numResult;         // entries of results
    liveConfResult *results;
    int32_t done;  // whether the request was carried out
    char *reserved;
};
