// Messages of the virtual-machine provisioning add-on of the master batch
// daemon: the provisioning reply with its requests and actions, the add-on's
// parameter data, the virtual-machine host data and the machine templates,
// and the job provisioning record `vxInfo` that travels inside job
// information.
//
// The codecs follow the cluster-object conventions of
// batch/objmsg/msg_generic.h. Most texts travel with xdr_VAR_stringA (a
// missing text goes as the empty text); name lists with xdr_var_string.
// Lists of records are a count word, then one element (xdr_arrayElement) per
// record. Decoders refuse counts the rest of the message cannot carry before
// anything is allocated, and a failed decode releases everything it
// allocated (the record's lists are empty and its texts null afterwards).
// The size routines return an unsigned bound, 0 for a null record.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/core/vx_info.h"

// Protocol versions from which provisioning fields travel.
#define VXINFO_VERSION 25            // the whole vxInfo
#define VXTEMPLATE_LIST2_VERSION 25  // a template's second name list
#define VXHOSTREPLY_LAST_VERSION 26  // the host data reply's trailing integer
#define VXPARAM_TEXT7_VERSION 27     // the parameter reply's seventh text

// One provisioning action: carried as the master sends it.
struct vxActionInfoEnt {
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t kind1;
    char *text1;
    char *text2;
    int32_t kind2;  // on the wire after text3
    char *text3;
    char *text4;
};

// One provisioning request.
struct vxProvisionInfoEnt {
    char *text1;
    char *text2;
    char *text3;
    time_t time1;
    time_t time2;
    int32_t kind;
    int32_t numNames;
    char **names;
    int32_t numActions;
    vxActionInfoEnt *actions;
};

struct vxProvisionReply {
    int32_t numRequests;
    vxProvisionInfoEnt *requests;
    int32_t numNames;
    char **names;
};

// The add-on's parameters, in wire order.
struct vxParameterDataReply {
    char *text1;
    char *text2;
    int32_t values1[12];
    char *text3;
    int32_t value13;
    char *text4;
    int32_t value14;
    char *text5;
    int32_t values15[2];
    char *text6;
    int32_t values17[2];
    char *text7;  // from version 27; null below
};

// One virtual-machine host.
struct vxHostDataEnt {
    char *texts[12];  // texts 1 to 12 in wire order
    int32_t value1;
    int32_t value2;
    int32_t kind;
    long long1;
    int32_t value3;
    long long2;
    int32_t numJobs;
    int32_t numNames;
    long long3;
    time_t time1;
    time_t time2;
    time_t time3;
    int32_t value4;
    int64_t *jobIds;  // numJobs identifiers
    char **names;     // numNames names
};

struct vxHostDataReply {
    int32_t numHosts;
    vxHostDataEnt *hosts;
    int32_t last;  // from version 26; -1 below
};

// One machine template.
struct vxTemplateInfoEnt {
    int32_t kind;
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    char *text5;
    char *text6;
    char *text7;
    int32_t value1;
    int32_t value2;
    int32_t numNames1;
    char **names1;
    int32_t numNames2;  // from version 25; 0 below
    char **names2;
};

struct vxTemplateDataReply {
    int32_t numTemplates;
    vxTemplateInfoEnt *templates;
};

// ---- The job provisioning record ----

// Wire, from version 25 (always when encoding): flag, provStartTime,
// provEndTime, numVmHosts, numHosts, reqId, the vmHosts names, the hosts
// names. Below 25 a decode reads nothing, sets both counts 0 and both lists
// null and leaves the other fields.
// `info` is a record allocated on its own (malloc). Any decode failure
// releases it with freeVxInfo, the record itself included: the caller must
// drop its pointer. Freeing releases it the same way.
bool_t xdr_vxInfo(XDR *xdrs, vxInfo *info, VQDHeader *hdr);

// S(reqId) + 92 + S per vmHosts name + 4 + S per hosts name, where S(s) is
// ((length + 1) with the two low bits cleared) + 8, 8 for null.
unsigned xdrsize_vxInfo(const vxInfo *info);

// ---- Provisioning reply ----

// Wire: value1, value2, value3, kind1, text1, text2, text3, kind2, text4.
// FALSE at once for a null stream, record or header.
bool_t xdr_vxActionInfoEnt(XDR *xdrs, vxActionInfoEnt *act, VQDHeader *hdr);
// S of each of the four texts + 24.
unsigned xdrsize_vxProvisionItem(const vxActionInfoEnt *act);

// Wire: text1, text2, text3, time1, time2, kind, numNames and the names,
// numActions and the actions as elements. FALSE at once for a null stream,
// record or header.
bool_t xdr_vxProvisionInfoEnt(XDR *xdrs, vxProvisionInfoEnt *ent, VQDHeader *hdr);
// S of each of the three texts + (S + 4) per name + 32 + (action bound + 4)
// per action.
unsigned xdrsize_vxProvisionInfoEnt(const vxProvisionInfoEnt *ent);

// Wire: numRequests, the requests as elements, numNames, the names. A failed
// decode leaves an empty reply (counts 0, arrays null).
bool_t xdr_vxProvisionReply(XDR *xdrs, vxProvisionReply *reply, VQDHeader *hdr);
// 4 + (request bound + 4) per request + 4 + (S + 4) per name.
unsigned xdrsize_vxProvisionReply(const vxProvisionReply *reply);

// ---- Parameter data ----

// Wire: text1, text2, the twelve values1, text3, value13, text4, value14,
// text5, values15, text6, values17, from version 27 text7 (null below).
// FALSE at once for a null stream, record or header.
bool_t xdr_vxParameterDataReply(XDR *xdrs, vxParameterDataReply *reply, VQDHeader *hdr);
// S of each of the seven texts + 72.
unsigned xdrsize_vxParameterDataReply(const vxParameterDataReply *reply);

// ---- Host data ----

// Wire: texts 1 and 2, value1, value2, kind, texts 3 to 5, long1, value3,
// long2, texts 6 to 12, numJobs, numNames, long3, time1 to time3, value4,
// per job its number (low word) and array index (high word), the names.
// FALSE at once for a null stream, record or header.
bool_t xdr_vxHostDataEnt(XDR *xdrs, vxHostDataEnt *ent, VQDHeader *hdr);
// S of each of the twelve texts + 8 per job + 52 + (S + 4) per name + 24.
unsigned xdrsize_vxHostDataEnt(const vxHostDataEnt *ent);

// Wire: numHosts, the hosts as elements, from version 26 `last` (-1 below).
bool_t xdr_vxHostDataReply(XDR *xdrs, vxHostDataReply *reply, VQDHeader *hdr);
// 4 + (entry bound + 4) per host + 4.
unsigned xdrsize_vxHostDataReply(const vxHostDataReply *reply);

// ---- Templates ----

// Wire: kind, text3, text2, value1, text1, texts 4 to 7, value2, numNames1
// and names1, from version 25 numNames2 and names2 (0 and null below).
// FALSE at once for a null stream, record or header.
bool_t xdr_vxTemplateInfoEnt(XDR *xdrs, vxTemplateInfoEnt *ent, VQDHeader *hdr);
// S of each of the seven texts + 16 + (S + 4) per name of the first list + 4
// + (S + 4) per name of the second.
unsigned xdrsize_vxTemplateInfoEnt(const vxTemplateInfoEnt *ent);

// Wire: numTemplates, the templates as elements.
bool_t xdr_vxTemplateDataReply(XDR *xdrs, vxTemplateDataReply *reply, VQDHeader *hdr);
// 4 + (template bound + 4) per template.
unsigned xdrsize_vxTemplateDataReply(const vxTemplateDataReply *reply);
