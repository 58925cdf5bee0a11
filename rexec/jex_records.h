// Bodies of the execution server's requests and replies, each with its XDR
// routine of the system's codec form (stream, record, header; encode, decode
// or free by the stream's direction). Records are owned by the caller; what a
// decoder allocates is released through the free direction.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <ctime>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"

// Resource-limit slots carried by every command bill.
#define JEX_LIMIT_SLOTS 12
// Room of the command bill's working directory and its longest wire form.
#define JEX_CWD_AREA 4100
#define JEX_CWD_MAXLEN 1024
// Longest directory of the change-of-directory request.
#define JEX_CHDIR_MAXLEN 256

// Connect request (code 1).
struct jexConnect {
    afsTokens tokens;  // always empty from this client
    lenData authData;  // output of the master submission filter
    int32_t options;
};

// Command bill (codes 3 and 104).
struct jexCmdBill {
    uint16_t retPort;  // the local I/O server's port, network byte order
    int32_t rtid;
    int32_t umask;
    int32_t priority;
    int32_t options;
    char cwd[JEX_CWD_AREA];
    char **argv;  // null-terminated; decoding allocates it
    vqdLimit limits[JEX_LIMIT_SLOTS];
};

// Environment list (codes 4 and 14): "name=value" strings, null-terminated.
struct jexSetenv {
    char **env;
};

// Signal request (code 6).
struct jexRKill {
    int32_t rid;
    int32_t whatid;  // 1 task, 2 process
    int32_t signal;  // portable number
};

// Process id or group request and reply (code 9).
struct jexGetpid {
    int32_t rtid;
    int32_t pid;  // -1 asks for the task's own process id
};

// Resource-usage request (code 10).
struct jexGetRusage {
    int32_t rid;
    int32_t whatid;
    int32_t options;
};

// Terminal settings (codes 5 and 15).
struct jexStty {
    struct termios termattr;
    unsigned short ws_row;
    unsigned short ws_col;
    unsigned short ws_xpixel;
    unsigned short ws_ypixel;
};

// Records exported for the server's side of the protocol.
struct jexControl {
    int32_t opCode;
    int32_t value;
};

struct jexSignal {
    int32_t rid;
    int32_t signal;
};

struct jexKillTasks {
    int32_t count;
    jexSignal *tasks;
};

struct jexMonitorTasks {
    char firstName[256];
    int32_t firstNumber;
    char secondName[512];
    int32_t count;
    int32_t *firstList;
    int32_t *secondList;
    time_t time;
    int32_t numbers[3];
};

struct jexMonitorEntry {
    int32_t values[3];
};

struct jexMonitorTasksReply {
    int32_t count;
    jexMonitorEntry *entries;
};

struct jexTaskReport {
    jRusage *rusage;
    int32_t first;
    int32_t second;
};

struct jexReportTasksInfo {
    int32_t count;
    jexTaskReport *reports;
};

// The AFS tokens, the authentication data (from header version 3) and the
// option word (from version 19); older headers decode them empty and 0.
bool_t xdr_jexConnect(XDR *xdrs, jexConnect *req, VQDHeader *hdr);
// Port, task id, umask, priority, options, directory (at most 1024), the
// argument count and strings, the limit count and the limits as elements (a
// count above 12 fills 12 slots and the rest are skipped).
bool_t xdr_jexCmdBill(XDR *xdrs, jexCmdBill *bill, VQDHeader *hdr);
// The count, then each string; encoding rewrites a local DISPLAY entry to
// name this host.
bool_t xdr_jexSetenv(XDR *xdrs, jexSetenv *req, VQDHeader *hdr);
bool_t xdr_jexRKill(XDR *xdrs, jexRKill *req, VQDHeader *hdr);
bool_t xdr_jexGetpid(XDR *xdrs, jexGetpid *req, VQDHeader *hdr);
bool_t xdr_jexGetRusage(XDR *xdrs, jexGetRusage *req, VQDHeader *hdr);
// The directory buffer (JEX_CHDIR_MAXLEN + 1 bytes) as a string of at most 256.
bool_t xdr_jexChdir(XDR *xdrs, char *dir, VQDHeader *hdr);
// One variable string.
bool_t xdr_rcreatedir(XDR *xdrs, char **path, VQDHeader *hdr);
bool_t xdr_jexStty(XDR *xdrs, jexStty *req, VQDHeader *hdr);
bool_t xdr_jexControl(XDR *xdrs, jexControl *req, VQDHeader *hdr);
bool_t xdr_jexSignal(XDR *xdrs, jexSignal *req, VQDHeader *hdr);
bool_t xdr_jexKillTasks(XDR *xdrs, jexKillTasks *req, VQDHeader *hdr);
// The two names decode only when they fit their buffers with the NUL.
bool_t xdr_jexMonitorTasks(XDR *xdrs, jexMonitorTasks *req, VQDHeader *hdr);
bool_t xdr_jexMonitorEntry(XDR *xdrs, jexMonitorEntry *entry, VQDHeader *hdr);
bool_t xdr_jexMonitorTasksReply(XDR *xdrs, jexMonitorTasksReply *reply, VQDHeader *hdr);
bool_t xdr_jexTaskReport(XDR *xdrs, jexTaskReport *report, VQDHeader *hdr);
bool_t xdr_jexReportTasksInfo(XDR *xdrs, jexReportTasksInfo *reply, VQDHeader *hdr);

// Buffer sizes a sender reserves; 0 for a null record.
int xdrsize_JexMonitorTasks(const jexMonitorTasks *req);
int xdrsize_JexSignal(const jexSignal *sig);
int xdrsize_JexKillTasks(const jexKillTasks *req);

// Frees a null-terminated list of strings and the list (null is ignored).
void freeStrList_(char **list);
