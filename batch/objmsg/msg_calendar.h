// Calendar and event messages of the master batch daemon: the requests that
// name calendars or events, and their replies. The codecs carry the
// positional fields unchanged; their meaning belongs to the master.
//
// Wire of calendarReq: value1, numNames, value2, text2, text1, text3, the
// names, then value3 and value4 (from version 5; not set by an older
// decode). calendarInfoReply and eventInfoReply: the count, value1, then the
// entries, each an element behind its length word. calendarInfoEnt: text1,
// text2, text4, text3, value1..value4, time1, time2. eventReq: value1,
// numNames, text, the names. eventInfoEnt: text1..text3, value1..value3,
// time1, time2, the job number, the array index (from version 8; 0 below).
//
// Codec conventions as batch/objmsg/msg_generic.h: decode, encode and free
// in place; a failed decode releases what it made and returns FALSE.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Version from which a calendar request carries its two last words.
#define CALENDAR_REQ_TAIL_VERSION 5
// Version from which an event entry carries the job's array index.
#define EVENT_ENT_INDEX_VERSION 8

struct calendarReq {
    int32_t value1;
    int32_t value2;
    char *text1;
    int32_t numNames;
    char **names;
    char *text2;
    char *text3;
    int32_t value3;
    int32_t value4;
};

struct calendarInfoEnt {
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t value4;
    time_t time1;
    time_t time2;
};

struct calendarInfoReply {
    int32_t value1;
    int32_t numCalendars;
    calendarInfoEnt *calendars;
};

struct calendarOccsReply {
    int32_t numOccs;
    int32_t *occs;
};

struct calendarOpReply {
    char *message;
};

struct eventReq {
    int32_t value1;
    char *text;
    int32_t numNames;
    char **names;
};

struct eventInfoEnt {
    char *text1;
    int32_t value1;
    int32_t value2;
    char *text2;
    char *text3;
    int32_t value3;
    time_t time1;
    int64_t jobId;
    time_t time2;
};

struct eventInfoReply {
    int32_t value1;
    int32_t numEvents;
    eventInfoEnt *events;
};

bool_t xdr_calendarReq(XDR *xdrs, calendarReq *req, VQDHeader *hdr);
bool_t xdr_calendarInfoEnt(XDR *xdrs, calendarInfoEnt *ent, VQDHeader *hdr);
bool_t xdr_calendarInfoReply(XDR *xdrs, calendarInfoReply *reply, VQDHeader *hdr);
bool_t xdr_calendarOccsReply(XDR *xdrs, calendarOccsReply *reply, VQDHeader *hdr);
bool_t xdr_calendarOpReply(XDR *xdrs, calendarOpReply *reply, VQDHeader *hdr);
bool_t xdr_eventReq(XDR *xdrs, eventReq *req, VQDHeader *hdr);
// Encode splits the job id into its number and array index; decode joins them.
bool_t xdr_eventInfoEnt(XDR *xdrs, eventInfoEnt *ent, VQDHeader *hdr);
bool_t xdr_eventInfoReply(XDR *xdrs, eventInfoReply *reply, VQDHeader *hdr);
