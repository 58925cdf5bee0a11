// Message bodies of the information daemon kio that describe clusters and
// shared resources, carry configuration changes and announce or register
// hosts: the cluster information request and reply with their cluster
// entries, the list of cluster names, the shared-resource request and
// reply, the configuration, administrator and host updates, the user
// password records, two records of the grid layer, the host announcement,
// the live host reply and the live configuration request. The configuration
// file record of request code 19 lives in base/hosts/kio_msg_config.h.
//
// Every convention of base/hosts/kio_msg_host.h holds here (codec form, version
// gates, fixed texts, bounded decoding, kept blocks). Decoders release what
// they made when they fail, so a failed record holds no memory.
//
// A bit set over n names travels as none for n <= 0, else n / 32 + 1 words.
//
// State is process-wide and unlocked: one thread at a time.
#pragma once

#include <rpc/xdr.h>

#include "base/wire/auth_block.h"
#include "base/hosts/kio_msg_host.h"
#include "base/wire/msg_header.h"

#define KIO_LONGTEXT_LEN 512  // long text of a cluster entry
#define KIO_CINFO_LONGTEXT_LEN 40  // the same text in a full cluster entry
#define KIO_PASSWD_LEN 64     // password blocks

// ---- Cluster information ----

struct clusterInfoReq {
    char *resReq;       // at most KIO_RESREQ_LEN; decoding makes the record's own copy
    int numClusters;
    int options;        // passed through
    char **clusterList; // numClusters names of at most KIO_NAME_LEN
};

// Decoding allocates resReq, the list and its names; freeing releases them.
bool_t xdr_clusterInfoReq(XDR *xdrs, clusterInfoReq *req, RUKHeader *hdr);

// One cluster entry of the cluster information reply.
struct shortCInfo {
    char clusterName[KIO_NAME_LEN + 1];
    char masterName[KIO_HOSTNAME_LEN + 1];
    char managerName[KIO_NAME_LEN + 1];
    int status;            // bit 0 set: the cluster is OK
    int clusterValues[3];
    int resourceMask;      // older 32-bit sets
    int typeMask;
    int modelMask;
    int tailValues[3];
    int nAdmins;           // from 3
    char **admins;
    int *adminIds;
    int nResBits;          // from 4; 0: the entry uses resourceMask
    int *resBits;
    int extraValue;        // from 6
    int nTypeBits;         // from 8; 0: the entry uses typeMask
    int *typeBits;
    int nModelBits;        // from 8; 0: the entry uses modelMask
    int *modelBits;
    char longText[KIO_LONGTEXT_LEN + 1];  // from 9
    char auxName1[KIO_NAME_LEN + 1];      // from 11
    char auxName2[KIO_NAME_LEN + 1];      // from 11
};

// The full cluster entry: shortCInfo's fields plus its own name tables and a
// list of tailValues[0] names; its long text travels with a bound of
// KIO_CINFO_LONGTEXT_LEN, and it has one auxiliary name.
struct cInfo {
    char clusterName[KIO_NAME_LEN + 1];
    char masterName[KIO_HOSTNAME_LEN + 1];
    char managerName[KIO_NAME_LEN + 1];
    int status;
    int clusterValues[3];
    int resourceMask;
    int typeMask;
    int modelMask;
    int tailValues[3];     // [0] the length of nameList
    int nAdmins;
    char **admins;
    int *adminIds;
    int nResBits;
    int *resBits;
    int extraValue;
    shortVqInfo tables;    // from 5; names in the shared name-table block
    char **nameList;       // from 5, tailValues[0] names
    int nTypeBits;
    int *typeBits;
    int nModelBits;
    int *modelBits;
    char longText[KIO_LONGTEXT_LEN + 1];  // at most KIO_CINFO_LONGTEXT_LEN on the wire
    char auxName1[KIO_NAME_LEN + 1];
};

struct clusterInfoReply {
    int nClus;
    shortVqInfo *tables;  // the caller's record; filled by decoding
    shortCInfo *entries;  // kept entry array
};

// Element codecs. Decoding allocates the administrators, the bit sets (and
// for cInfo the name list); freeing releases them.
bool_t xdr_shortCInfo(XDR *xdrs, shortCInfo *c, RUKHeader *hdr);
bool_t xdr_cInfo(XDR *xdrs, cInfo *c, RUKHeader *hdr);
// Kept entry array, released by the next decoding or by freeing (which also
// releases the shared name tables); `tables` must point to a record.
bool_t xdr_clusterInfoReply(XDR *xdrs, clusterInfoReply *reply, RUKHeader *hdr);
// Releases the bit sets and administrators of the first `count` entries,
// then the array. Null is accepted.
void freeUpMemp(shortCInfo *entries, int count);

struct clusterList {
    int count;
    char **names;  // count names of at most KIO_NAME_LEN
};

bool_t xdr_clusterList(XDR *xdrs, clusterList *list, RUKHeader *hdr);

// ---- Shared resources ----

struct resourceInfoReq {
    int numResourceNames;
    int options;
    char **resourceNames;
    char *hostName;
};

struct vqResourceInstance {
    char *value;  // the instance's value text
    int nHosts;
    char **hosts;  // names of at most KIO_HOSTNAME_LEN
};

struct vqResourceInfo {
    char *resourceName;
    int nInstances;
    vqResourceInstance *instances;
};

struct resourceInfoReply {
    int nResources;
    int replyWord;  // passed through
    vqResourceInfo *resources;
};

// Decoding empties the record first; a failed allocation sets vqerrno 23.
// Freeing releases the arrays and texts and sets the counts to 0.
bool_t xdr_resourceInfoReq(XDR *xdrs, resourceInfoReq *req, RUKHeader *hdr);
bool_t xdr_resourceInfoReply(XDR *xdrs, resourceInfoReply *reply, RUKHeader *hdr);
bool_t xdr_vqResourceInfo(XDR *xdrs, vqResourceInfo *info, RUKHeader *hdr);
bool_t xdr_vqResourceInstance(XDR *xdrs, vqResourceInstance *inst, RUKHeader *hdr);

// ---- Updates ----

struct vqdUpdConf {
    int count;
    char **keys;
    char **values;
};

struct vqdUpdAdmins {
    int count;
    char **admins;
};

struct vqdAddHost {
    char *hostName;
    int count;
    char **keys;
    char **values;
};

struct vqdRemoveHost {
    char *hostName;
};

// Decoding allocates zeroed arrays of `count` slots (a failed allocation
// sets vqerrno 23); freeing releases them and sets count 0.
bool_t xdr_vqdUpdConf(XDR *xdrs, vqdUpdConf *upd, RUKHeader *hdr);
bool_t xdr_vqdUpdAdmins(XDR *xdrs, vqdUpdAdmins *upd, RUKHeader *hdr);
bool_t xdr_vqdAddHost(XDR *xdrs, vqdAddHost *add, RUKHeader *hdr);
bool_t xdr_vqdRemoveHost(XDR *xdrs, vqdRemoveHost *rm, RUKHeader *hdr);

// ---- Passwords ----

struct userPasswd {
    char *userName;
    char passwd[KIO_PASSWD_LEN];   // always sent as 64 bytes; up to 64 accepted
    char passwd2[KIO_PASSWD_LEN];
    vqdAuth auth;                  // coded only by xdr_userPasswdWithAuth
};

bool_t xdr_userPasswd(XDR *xdrs, userPasswd *pw, RUKHeader *hdr);
// The password record, then the authentication block.
bool_t xdr_userPasswdWithAuth(XDR *xdrs, userPasswd *pw, RUKHeader *hdr);

// ---- Grid layer ----

struct rukActivate {
    int localWord;  // stays local
    int value;
};

struct rukEkioEnv {
    int localWord;  // stays local
    char *text1;
    char *text2;
};

bool_t xdr_rukActivate(XDR *xdrs, rukActivate *act, RUKHeader *hdr);
bool_t xdr_rukEkioEnv(XDR *xdrs, rukEkioEnv *env, RUKHeader *hdr);

// ---- Host announcement, live host reply, live configuration ----

struct kioHostAnnReq {
    int count;
    int announceWord;  // passed through
    char **hostNames;
};

// Buffer bytes to reserve for the record: 0 for null, else 8 plus per name
// 8 + ((length + 1) with its two low bits cleared), 8 for a null name.
int xdrsize_kioHostAnnReq(const kioHostAnnReq *req);
// Refuses a null stream or record.
bool_t xdr_kioHostAnnReq(XDR *xdrs, kioHostAnnReq *req, RUKHeader *hdr);

struct liveHostReplay {
    int status;               // 0: hostReply follows; else errMsg
    hostInfoReply *hostReply; // decoding allocates it and its name tables
    char *errMsg;
};

// Refuses a null stream, record or header. Decoding allocates the reply
// record and its name-table record (vqerrno 23 when that fails); the host
// entries live in the host reply's kept block. Freeing releases them.
bool_t xdr_liveHostReplay(XDR *xdrs, liveHostReplay *live, RUKHeader *hdr);

struct vqdLiveConf {
    int enum1;
    int enum2;
    char *text;
    int count;
    char **keys;
    char **values;
};

// Refuses a null stream, record or header.
bool_t xdr_vqdLiveConf(XDR *xdrs, vqdLiveConf *conf, RUKHeader *hdr);
// Encoder: the authentication block of the calling user for the local
// host's daemon (with VQD_IDGATE_CLIENT "user" and VQD_IDGATE_SERVER "kio"),
// then the request. The block's credential is released before returning.
bool_t xdr_vqdLiveConf_auth(XDR *xdrs, vqdLiveConf *conf, RUKHeader *hdr);

// Releases the kept cluster entries.
void kioMsgClusterCleanup_(void);
