// Job group and service class messages: the job group request, its reply and
// control request, the reader of the job group list reply, the reader of the
// service class reply with its control extension, and the service class
// control extension `slaControlExt`.
//
// The three record codecs follow batch/objmsg/msg_generic.h ("both ways"
// gates included). The two list readers are decode-only: they read a whole
// reply into an array the library keeps until their next call, and set the
// batch error number (0 for an empty list, 55 when memory runs out, 61 for a
// field that fails). They destroy the stream when they return the array, on
// an empty list and on an allocation failure; after a field failure the
// stream is left to the caller. Counts the message cannot carry are refused
// before anything is allocated.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Protocol versions from which fields travel.
#define JGRPREQ_VALUE2_VERSION 8  // both ways
#define JGRP_TEXT5_VERSION 17
#define JGRPREQ_VALUE3_VERSION 19   // both ways
#define JGRPREPLY_NAMES_VERSION 20  // both ways
#define JGRPCTRL_TEXT2_VERSION 20
#define JGRPLIST_TEXT4_VERSION 17
#define JGRPLIST_MORE_VERSION 19  // limit, third text, counters 8-13 (both ways)
#define SLAGOAL_LAST_VERSION 15   // both ways, goals of type 1 or 2
#define SLA_COUNTERS_VERSION 19   // both ways
#define SLA_TEXT4_VERSION 24      // both ways
#define SLA_EXT_VERSION 17        // the extension (both ways)
#define SLACTRLEXT_VERSION 18     // both ways

struct jgrpReq {
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    char *text5;  // from version 17; "" below
    time_t time;
    int32_t value1;
    int32_t value2;  // from version 8, both ways; 0 below
    int32_t value3;  // from version 19, both ways; -1 below
    int32_t local;   // not on the wire; 0 after a decode
};

struct jgrpReply {
    char *text;
    int32_t numNames;  // from version 20, both ways
    char **names;
};

struct jgrpCtrl {
    char *text1;
    char *text2;  // from version 20; "" below
    int32_t value1;
    int32_t value2;
};

// One entry of the job group list reply.
struct jgrpListEnt {
    char *text1;
    char *text2;
    char *text3;           // from version 19; null below
    char *text4;           // from version 17; "" below
    int32_t counters[14];  // 8 to 13 from version 19; 0 below
    int32_t limit;         // from version 19; 2147483647 (unlimited) below
};

// One goal of a service class.
struct serviceClassGoal {
    char *text;
    int32_t type;
    int32_t value2;  // the word after the type in the record
    int32_t value3;
    int32_t value4;
    int32_t value5;
    int32_t last;  // from version 15, both ways, goals of type 1 or 2
};

// The control record of a service class, from the reply's extension.
struct serviceClassExt {
    char *className;
    char *text2;
    int32_t values[3];
    char *text;
};

struct slaControlExt {
    int32_t value1;  // from version 18, both ways
    int32_t value2;
};

// One pool share attached to a service class (attachGuarPoolsToServiceClasses).
struct serviceClassPoolShare {
    char *poolName;
    int32_t poolValue;  // the pool's value1
    char *poolText;     // the pool's text3, or null
    int32_t values[3];  // the consumer's values[2], values[4], values[3]
};

struct serviceClassEnt {
    char *name;
    float float1;
    char *text1;
    char *text2;
    char *text3;
    int32_t counters[14];  // 8 to 13 from version 19; 0 below
    int32_t numGoals;
    float float2;
    serviceClassGoal *goals;
    char *text4;        // from version 24; null below
    int32_t lastValue;  // from version 24; 0 below
    char *extText;      // the extension entry's second text
    serviceClassExt *ctrl;
    slaControlExt *ctrlExt;
    int32_t numPoolShares;
    serviceClassPoolShare *poolShares;
};

// Wire: time, value1, text1, text3, text4, text2, from 8 (both ways)
// value2, from 17 text5, from 19 (both ways) value3. Decoding starts from
// null texts, 0 values, value3 -1.
bool_t xdr_jgrpReq(XDR *xdrs, jgrpReq *req, VQDHeader *hdr);
// Wire: text, from 20 (both ways) numNames and the names.
bool_t xdr_jgrpReply(XDR *xdrs, jgrpReply *reply, VQDHeader *hdr);
// Wire: value1, value2, text1, from 20 text2.
bool_t xdr_jgrpCtrl(XDR *xdrs, jgrpCtrl *ctrl, VQDHeader *hdr);
// Wire: from 18 (both ways) value1, value2; nothing below.
bool_t xdr_slaControlExt(XDR *xdrs, slaControlExt *ext, VQDHeader *hdr);

// Reads a job group list reply: the count, then per entry text2, text1,
// counters 0-7, from 17 text4, from 19 (both ways) limit, text3 and
// counters 8-13. Returns the library's array (valid until the next call) and
// stores the count, or null: 0 entries (batch error 0), or batch error 55 or
// 61 (count 0).
jgrpListEnt *xdr_jgrplist(XDR *xdrs, int *count, VQDHeader *hdr);

// Reads a service class reply: the count; per class name, float1, text1-3,
// counters 0-7, numGoals, float2, the goals (second value, type, text,
// values 3-5, the last value for types 1 and 2 from 15), from 19 counters
// 8-13, from 24 text4 and lastValue; from 17 the extension (count; per entry
// the class name, a text, and the control record's three values and text;
// then one slaControlExt element per entry); finally a guaranteed pool
// reply whose shares are attached to the classes (a missing or malformed
// pool part is no failure). An extension entry naming no class of the reply
// fails the reply (batch error 61). Returns the library's array (valid
// until the next call) and stores the count, or null as xdr_jgrplist does.
serviceClassEnt *xdr_serviceClasses(XDR *xdrs, int *count, VQDHeader *hdr);

// Releases the arrays both readers keep. For clean-up and tests.
void msgJgrpSlaCleanup_(void);
