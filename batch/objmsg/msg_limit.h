// Resource-limit messages of the master batch daemon: the request naming a
// limit and its consumers, and the limit information record with the limit
// table, the resource usage, two group lists and the cluster's resource
// table; a list form carries several named records. The `_MG` twins are the
// forms of the grid-broker exchange: their usage record never carries the
// trailing integer.
//
// Conventions of batch/objmsg/msg_generic.h. Decoders refuse counts the rest
// of the message cannot carry before anything is allocated, and a failed
// decode releases what it allocated (a caller turns FALSE into batch error
// 61). Size routines return an unsigned bound; S(s) is ((length + 1) with
// the two low bits cleared) + 8, 8 for null, and "rounded" means rounded
// down to a four-byte boundary.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/hosts/kio_msg_host.h"
#include "base/wire/msg_header.h"
#include "batch/objmsg/msg_usergroup.h"

// Protocol versions from which limit fields travel.
#define LIMITUSAGE_LAST_VERSION 24     // the usage record's trailing integer
#define LIMITINFO_RESTABLE_VERSION 15  // the resource table, on decode

// Value types of a Limit_RsrcInfo.
#define LIMIT_VALUE_BOOL 0
#define LIMIT_VALUE_FLOAT 1
#define LIMIT_VALUE_STRING 2

struct limitConsumer {
    int32_t type;  // consumer type, as the master defines it
    char *name;
};

struct limitInfoReq {
    char *name;  // the limit
    int32_t numConsumers;
    limitConsumer *consumers;
};

// One cell of the limit table: the names a limit applies to.
struct Limit_RL_ConsRef {
    int32_t numNames;
    char **names;
    char *text;
};

// One resource value.
struct Limit_RsrcInfo {
    char *name;
    int32_t value1;
    int32_t type;  // LIMIT_VALUE_*
    union {
        bool_t b;
        float f;
        char *s;
    } value;
};

struct Limit_RL_ResourceSet {
    int32_t numValues;
    Limit_RsrcInfo *values;
};

struct Limit_RL_RsrcUsageItem {
    char *name;
    Limit_RL_ResourceSet *set;  // owned
};

struct Limit_RL_RsrcUsage {
    int32_t numItems;
    Limit_RL_RsrcUsageItem *items;
    int32_t last;  // from version 24; never in the _MG form
};

// The limit table: R rows (one per limit), U consumer columns and K
// resource columns.
struct Limit_RL_Reference {
    int32_t numRows;
    int32_t numConsumerCols;
    int32_t numResourceCols;
    char **consumerCols;      // U names
    char **resourceCols;      // K names
    Limit_RL_ConsRef **refs;  // R rows of U cells
    float **values;           // R rows of K values
    char **rowTexts1;         // R texts
    char **rowTexts2;         // R texts
};

struct Limit_RL_Info {
    int32_t value;
    Limit_RL_Reference table;
    Limit_RL_RsrcUsage usage;
    groupInfoReply groups1;
    groupInfoReply groups2;
    vqInfo resTable;
};

struct Limit_RL_Info_List {
    int32_t numEntries;
    char **names;
    Limit_RL_Info **infos;  // each allocated on its own
};

// Wire: type (enum), name.
bool_t xdr_limitConsumer(XDR *xdrs, limitConsumer *c, VQDHeader *hdr);
// Wire: name, numConsumers, the consumers as elements.
bool_t xdr_limitInfoReq(XDR *xdrs, limitInfoReq *req, VQDHeader *hdr);
// Wire: numNames, the names, text.
bool_t xdr_Limit_RL_ConsRef(XDR *xdrs, Limit_RL_ConsRef *ref, VQDHeader *hdr);
// Wire: R, U, K, the U and K column names, per row its U cells as elements,
// per row its K floats, the R first texts, the R second texts.
bool_t xdr_Limit_RL_Reference(XDR *xdrs, Limit_RL_Reference *table, VQDHeader *hdr);
// Wire: name, value1, type (enum), then a boolean, a float or a text by
// type. Another type fails.
bool_t xdr_Limit_RsrcInfo(XDR *xdrs, Limit_RsrcInfo *info, VQDHeader *hdr);
// Wire: numValues, the values as elements.
bool_t xdr_Limit_RL_ResourceSet(XDR *xdrs, Limit_RL_ResourceSet *set, VQDHeader *hdr);
// Wire: name, the resource set (decoding allocates it).
bool_t xdr_Limit_RL_RsrcUsageItem(XDR *xdrs, Limit_RL_RsrcUsageItem *item, VQDHeader *hdr);
// Wire: numItems, the items as elements, then the trailing integer: decoded
// for headers of 24 or more, encoded when clientReqHdr says 24 or more.
bool_t xdr_Limit_RL_RsrcUsage(XDR *xdrs, Limit_RL_RsrcUsage *usage, VQDHeader *hdr);
// As xdr_Limit_RL_RsrcUsage without the trailing integer.
bool_t xdr_Limit_RL_RsrcUsage_MG(XDR *xdrs, Limit_RL_RsrcUsage *usage, VQDHeader *hdr);
// Wire: value, the table, the usage, groups1, groups2, the resource table
// (decoded from version 15; below it is left untouched).
bool_t xdr_Limit_RL_Info(XDR *xdrs, Limit_RL_Info *info, VQDHeader *hdr);
// As xdr_Limit_RL_Info with the _MG usage record.
bool_t xdr_Limit_RL_Info_MG(XDR *xdrs, Limit_RL_Info *info, VQDHeader *hdr);
// Wire: N, the N names, then each record as an element in the _MG form.
bool_t xdr_Limit_RL_Info_List(XDR *xdrs, Limit_RL_Info_List *list, VQDHeader *hdr);

// Release of a value's name and (type 2) text, and of a set's values and
// array; null is ignored.
void Limit_RsrcInfo_clear(Limit_RsrcInfo *info);
void Limit_RL_ResourceSet_clear(Limit_RL_ResourceSet *set);

unsigned xdrsize_limitConsumer(const limitConsumer *c);
unsigned xdrsize_limitInfoReq(const limitInfoReq *req);
unsigned xdrsize_Limit_RL_ConsRef(const Limit_RL_ConsRef *ref);
unsigned xdrsize_Limit_RL_Reference(const Limit_RL_Reference *table);
unsigned xdrsize_Limit_RsrcInfo(const Limit_RsrcInfo *info);
unsigned xdrsize_Limit_RL_ResourceSet(const Limit_RL_ResourceSet *set);
// All ones for a null item or record.
unsigned xdrsize_Limit_RL_RsrcUsageItem(const Limit_RL_RsrcUsageItem *item);
unsigned xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage *usage);
unsigned xdrsize_Limit_RL_Info(const Limit_RL_Info *info);
unsigned xdrsize_Limit_RL_info_List(const Limit_RL_Info_List *list);
