// Application profiles (`appInfoReply`) and the counted key/value pair
// `keyVal` that those profiles, the clusters' application entries, the queue
// reply's import-backlog block and the task fan-out messages carry.
//
// No field depends on the protocol version. Decoders refuse counts the rest
// of the message cannot carry before anything is allocated and release what
// they allocated when they fail; a caller turns FALSE into batch error 61.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct keyVal {
    char *key;
    char *value;
};

// One application profile, carried as the master sends it.
struct appInfoEnt {
    char *name;
    char *text2;
    int32_t values[8];
    int32_t numParams;
    keyVal *params;
};

struct appInfoReply {
    int32_t numApps;
    appInfoEnt *apps;
};

// Wire: key, value. Decoding zero-fills the record first. Freeing releases
// and nulls both texts without touching the stream.
bool_t xdr_keyVal(XDR *xdrs, keyVal *kv, VQDHeader *hdr);
// S(key) + S(value), S(s) being ((length + 1) with the two low bits cleared)
// + 8, or 8 for null.
int xdrsize_keyVal(const keyVal *kv);

// Wire: name, text2, the eight values, numParams, the pairs as elements.
// Decoding zero-fills the record first. Freeing releases both texts, every
// pair and the array.
bool_t xdr_appInfoEnt(XDR *xdrs, appInfoEnt *app, VQDHeader *hdr);
// S(name) + S(text2) + 36 + per pair (xdrsize_keyVal + 4).
int xdrsize_appInfoEnt(const appInfoEnt *app);

// Wire: numApps, the profiles as elements. Decoding zero-fills the record
// first; a failure releases the whole reply (apps null). Freeing releases
// every profile and the array; TRUE also when apps is null.
bool_t xdr_appInfoReply(XDR *xdrs, appInfoReply *reply, VQDHeader *hdr);
// 4 + per profile (xdrsize_appInfoEnt + 4).
int xdrsize_appInfoReply(const appInfoReply *reply);
