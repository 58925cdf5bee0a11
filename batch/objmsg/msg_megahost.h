// Replies about groups of clusters: the broker's mega-host reply
// `meshgateInfoReply` and resource reply `meshgateResourceReply`, and the
// cluster-link reply `flMegaHostInfoReply` with its two `flMegaHostInfo`
// lists. The codecs carry the positional fields unchanged.
//
// Wire of megaHostInfo: text1..text5, value1..value3, numList1 and the
// first list, value4, value5, numList2 and the second list,
// value6..value11. mgResourceInfo: name, value, figure1..figure4 (floats).
// flMegaHostInfo: numNames, the names, numMegaHosts, the entries (each an
// element). flMegaHost: text1..text3, value1..value3, three counted string
// lists, a counted list of (name, float) figures and a counted list of
// (key, value) text pairs. flMegaHostInfoReply: the first list then the
// second, each in full with no length word in front. Lists inside an entry
// carry no element length words; reply entries do. No field depends on the
// protocol version.
//
// Codec conventions as batch/objmsg/msg_generic.h. A failed decode releases
// everything it made and returns FALSE. Size routines return 0 for null.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct megaHostInfo {
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    char *text5;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t numList1;
    char **list1;
    int32_t value4;
    int32_t value5;
    int32_t numList2;
    char **list2;
    int32_t value6;
    int32_t value7;
    int32_t value8;
    int32_t value9;
    int32_t value10;
    int32_t value11;
};

struct meshgateInfoReply {
    int32_t numMegaHosts;
    megaHostInfo *megaHosts;
};

struct mgResourceInfo {
    char *name;
    int32_t value;
    float figure1;
    float figure2;
    float figure3;
    float figure4;
};

struct meshgateResourceReply {
    int32_t numResources;
    mgResourceInfo *resources;
};

struct flFigure {
    char *name;
    float value;
};

struct flTextPair {
    char *key;
    char *value;
};

struct flMegaHost {
    char *text1;
    char *text2;
    char *text3;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t numList1;
    char **list1;
    int32_t numList2;
    char **list2;
    int32_t numList3;
    char **list3;
    int32_t numFigures;
    flFigure *figures;
    int32_t numPairs;
    flTextPair *pairs;
};

struct flMegaHostInfo {
    int32_t numNames;
    char **names;
    int32_t numMegaHosts;
    flMegaHost *megaHosts;
};

struct flMegaHostInfoReply {
    flMegaHostInfo *first;   // allocated by a decode
    flMegaHostInfo *second;  // allocated by a decode
};

// The free direction accepts a null entry.
bool_t xdr_megaHostInfo(XDR *xdrs, megaHostInfo *ent, VQDHeader *hdr);
bool_t xdr_meshgateInfoReply(XDR *xdrs, meshgateInfoReply *reply, VQDHeader *hdr);
// Encoding a null name fails.
bool_t xdr_mgResourceInfo(XDR *xdrs, mgResourceInfo *ent, VQDHeader *hdr);
bool_t xdr_meshgateResourceReply(XDR *xdrs, meshgateResourceReply *reply, VQDHeader *hdr);
bool_t xdr_flMegaHost(XDR *xdrs, flMegaHost *ent, VQDHeader *hdr);
bool_t xdr_flMegaHostInfo(XDR *xdrs, flMegaHostInfo *info, VQDHeader *hdr);
// Freeing releases both lists' contents and the two records.
bool_t xdr_flMegaHostInfoReply(XDR *xdrs, flMegaHostInfoReply *reply, VQDHeader *hdr);

// Text sizes of the five texts + 112 + the text size of every list string.
unsigned xdrsize_megaHostInfo(const megaHostInfo *ent);
// 4 + per entry (its size + 4).
unsigned xdrsize_meshgateInfoReply(const meshgateInfoReply *reply);
// Text size of the name + 20.
unsigned xdrsize_mgResourceInfo(const mgResourceInfo *ent);
unsigned xdrsize_meshgateResourceReply(const meshgateResourceReply *reply);
// Text sizes of the three texts + 32 + every list string's text size + per
// figure its name's text size + 4 + per pair both texts' sizes.
unsigned xdrsize_flMegaHost(const flMegaHost *ent);
// 4 + the names' text sizes + 4 + per entry (its size + 4).
unsigned xdrsize_flMegaHostInfo(const flMegaHostInfo *info);
// The two lists' sizes.
unsigned xdrsize_flMegaHostInfoReply(const flMegaHostInfoReply *reply);
