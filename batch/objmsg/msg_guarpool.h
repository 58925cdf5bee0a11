// Guaranteed resource pools (request code 135): the request naming pools,
// the reply with each pool's consumers and hosts, and the attachment of the
// pools' shares to the service classes that the service-class reply carries
// (batch/objmsg/msg_jgrp_sla.h).
//
// Conventions of batch/objmsg/msg_generic.h. Decoders refuse counts the rest
// of the message cannot carry before anything is allocated, and a failed
// decode releases what it allocated. Size routines return an unsigned bound,
// S(s) being ((length + 1) with the two low bits cleared) + 8, 8 for null.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Protocol versions from which pool fields travel.
#define GUARPOOL_HOSTS_VERSION 25    // hosts, named integers, last integer
#define GUARPOOLREQ_TEXT_VERSION 26  // the request's text

struct serviceClassEnt;

struct guaranteedResourcePoolInfoReq {
    int32_t numNames;
    char **names;
    char *text;  // from version 26; null below
};

// One consumer of a pool: its name and the master's five figures for it.
struct guarConsumer {
    char *name;
    int32_t values[5];
};

// One host of a pool.
struct guarHost {
    char *hostName;
    int32_t values[5];
};

struct guaranteedResourcePoolEnt {
    char *name;
    char *text2;
    int32_t value1;
    char *text3;
    int32_t values[6];
    int32_t numConsumers;
    guarConsumer *consumers;
    char *text4;
    char *text5;
    int32_t numNames1;
    char **names1;
    int32_t values2[2];
    int32_t numNames2;
    char **names2;
    int32_t numHosts;  // from version 25; 0 below
    guarHost *hosts;
    int32_t numNamedValues;  // from version 25; 0 below
    char **namedValueNames;
    int32_t *namedValues;
    int32_t lastValue;  // from version 25; kept below
};

struct guaranteedResourcePoolInfoReply {
    int32_t numPools;
    guaranteedResourcePoolEnt *pools;
};

// Wire: numNames, the names, the text (always when encoding, null sent as
// ""; decoded and freed from version 26, null below). A failed decode leaves
// no names (count 0). An array allocation failure sets vqerrno 23.
bool_t xdr_guaranteedResourcePoolInfoReq(XDR *xdrs, guaranteedResourcePoolInfoReq *req, VQDHeader *hdr);
// 8 + (S + 4) per name + S(text, null counted as "").
unsigned xdrSize_guaranteedResourcePoolInfoReq(const guaranteedResourcePoolInfoReq *req);

// Wire: numPools, the pools as elements; a count of 0 or less decodes as no
// entries (the count kept). A failed decode releases every pool
// and the array. Freeing releases the pools and the array.
bool_t xdr_guaranteedResourcePoolInfoReply(XDR *xdrs, guaranteedResourcePoolInfoReply *reply, VQDHeader *hdr);
// 4 + (pool bound + 4) per pool.
unsigned xdrSize_guaranteedResourcePoolInfoReply(const guaranteedResourcePoolInfoReply *reply);

// Wire: name, text2, value1, text3, the six values, numConsumers and the
// consumers as elements, text4, text5, numNames1 and names1, values2,
// numNames2 and names2, then from version 25 numHosts and the hosts as
// elements, numNamedValues and per entry its name and value, lastValue.
// Decoding first releases name and text2 the record holds. Freeing releases
// every text and array of the pool.
bool_t xdr_guaranteedResourcePoolEnt(XDR *xdrs, guaranteedResourcePoolEnt *pool, VQDHeader *hdr);
unsigned xdrSize_guaranteedResourcePoolEnt(const guaranteedResourcePoolEnt *pool);

// Wire: name, the five values. FALSE for a null record.
bool_t xdr_guarConsumer(XDR *xdrs, guarConsumer *c, VQDHeader *hdr);
// S(name) + 24; 0 for null.
unsigned xdrSize_guarConsumer(const guarConsumer *c);
// Wire: hostName, the five values.
bool_t xdr_guarHost(XDR *xdrs, guarHost *h, VQDHeader *hdr);
// S(hostName) + 20.
unsigned xdrsize_guarHost(const guarHost *h);

// For each class with exactly one goal, of type 3, and each consumer of each
// pool named like the class, appends one share to the class: a copy of the
// pool name, the pool's value1, a copy of its text3, and the consumer's
// values[2], values[4] and values[3]. A share that cannot be allocated is
// skipped. Nothing for absent arrays or counts of 0 or less.
void attachGuarPoolsToServiceClasses(serviceClassEnt *classes, int numClasses,
                                     guaranteedResourcePoolEnt *pools, int numPools);
