// Batch error numbers and their texts.
//
// Every failing batch library call stores its reason in the process-wide
// batch error number vqberrno and returns a failure value (-1 or null). The
// numbers are also the status codes of the batch protocol: a daemon's reply
// status other than 0 is stored in vqberrno unchanged. Texts are looked up in
// catalogue set 13; the text of number n (0 to 614) is message 100 + n there.
//
// This module also prints the four waiting notices of the call layer; their
// texts can be replaced through keys of the batch parameter table.
#pragma once

// Address of the batch error number; all code reads and writes the number
// through it (use vqberrno).
int *vqb_errno(void);
#define vqberrno (*vqb_errno())

// Number of batch error numbers: the valid numbers are 0 to 615.
#define VQB_NERR 616

// Catalogue set of the batch library's texts.
#define VQB_NL_SETN 13

// The text table: VQB_NERR texts indexed by the error number, then an end
// entry with a null text. Numbers without a text of their own hold the empty
// text. Print a text with "%s", never as a format (text 264 holds "%%s").
extern const char *const vqb_errmsg[VQB_NERR + 1];

// Catalogue numbers (set 13) of the texts: number + 100 for 0 to 614, 0 for
// 615 and for the end entry.
extern const int vqb_errmsg_ID[VQB_NERR + 1];

// Numbers the batch library sets itself. Replies may carry any number of the
// table; these are the ones the client code names.
enum vqbErrNum {
    VQBE_NO_ERROR = 0,             // "No error"
    VQBE_NO_JOB = 1,               // "No matching job found"
    VQBE_NOT_STARTED = 2,          // "Job has not started yet"
    VQBE_JOB_STARTED = 3,          // "Job has already started"
    VQBE_JOB_FINISH = 4,           // "Job has already finished"
    VQBE_DEPEND_SYNTAX = 6,        // "Dependency condition syntax error"
    VQBE_BAD_USER = 16,            // "Unknown user"
    VQBE_PERMISSION = 17,          // "User permission denied"
    VQBE_BAD_QUEUE = 18,           // "No such queue"
    VQBE_QUEUE_NAME = 19,          // "Queue name must be specified"
    VQBE_QUEUE_CLOSED = 20,        // "Queue has been closed"
    VQBE_QUEUE_USE = 22,           // "User cannot use the queue"
    VQBE_BAD_HOST = 23,            // "Bad host name, host group name or cluster name"
    VQBE_BAD_GROUP = 28,           // "No such user/host group or cluster name"
    VQBE_NO_CHKLOG = 32,           // "Checkpoint log is not found or is corrupted"
    VQBE_NOVQD_HOST = 34,          // "Request from non-VQD host rejected"
    VQBE_BAD_ARG = 35,             // "Bad argument"
    VQBE_BAD_TIME = 36,            // a bad time text
    VQBE_START_TIME = 37,          // "Start time is later than termination time"
    VQBE_BAD_JOBNAME = 42,         // "Bad job name"
    VQBE_EOF = 47,                 // "End of file"
    VQBE_HBD_INTERNAL = 50,        // "Master batch daemon internal error"
    VQBE_NBD_INTERNAL = 51,        // "Slave batch daemon internal error"
    VQBE_LIB_INTERNAL = 52,        // "Batch library internal error"
    VQBE_VQDLIB = 53,              // "Failed in an VQD library call" (chains vq_sysmsg)
    VQBE_SYS_CALL = 54,            // "System call failed" (chains the system's text)
    VQBE_NO_MEM = 55,              // "Cannot allocate memory"
    VQBE_SERVICE = 56,             // "Batch service not registered"
    VQBE_NO_SHAREDIR = 57,         // "VQB_SHAREDIR not defined"
    VQBE_PROTOCOL = 60,            // "Batch protocol error"
    VQBE_XDR = 61,                 // "XDR encode/decode error"
    VQBE_PORT = 62,                // "Fail to bind to an appropriate port number"
    VQBE_TIME_OUT = 63,            // "Contacting batch daemon: Communication timeout"
    VQBE_CONN_TIMEOUT = 64,        // "Timeout on connect call to server"
    VQBE_CONN_REFUSED = 65,        // "Connection refused by server"
    VQBE_CONN_EXIST = 66,          // "Server connection already exists"
    VQBE_CONN_NONEXIST = 67,       // "Server is not connected"
    VQBE_EXEC_CONTACT = 68,        // "Unable to contact execution host"
    VQBE_OP_IN_PROGRESS = 69,      // "Operation is in progress"
    VQBE_BAD_CLUSTER = 83,         // "Unknown cluster name or cluster master"
    VQBE_BAD_RESREQ = 95,          // "Bad resource requirement syntax"
    VQBE_BAD_JOBID = 140,          // "Bad jobId"
    VQBE_QUERY_LIMIT = 230,        // "System concurrent job query exceeded. Try again later."
    VQBE_BAD_HOSTGROUP = 237,      // "Bad host group name"
    VQBE_BAD_HOSTNAME = 238,       // "Bad host name"
    VQBE_EMPTY_HOSTGROUP = 251,    // "Host group has no member"
    VQBE_APP_NAME_LEN = 255,       // "Application profile name is too long"
    VQBE_TOO_MANY_HOSTS = 375,     // asked hosts above VQB_MAX_ASKED_HOSTS_NUMBER
    VQBE_JR_INTERNAL = 378,        // "Jobrelay internal error"
    VQBE_JR_DB_LIB = 379,          // "Jobrelay database library internal error"
    VQBE_JR_NO_DB = 380,           // "Jobrelay could not access the database"
    VQBE_JR_NO_HBD = 381,          // "Jobrelay could not access the hubd"
    VQBE_LIVE_PARTIAL = 430,       // "qzlive request partially succeeded"
    VQBE_LIVE_REJECTED = 431,      // "qzlive request rejected"
    VQBE_LIVE_TEXT = 432,          // "" (the daemon's reply text says it all)
    VQBE_HBD_RESTARTING = 453,     // "hubd is restarting. Cannot process reconfig command"
    VQBE_QUERY_NO_MATCH = 463,     // "No matching job found"
    VQBE_EMBEDDED_CMD = 473,       // "This command cannot be embedded within qzpost."
    VQBE_BAD_GRL_CLUSTER = 607,    // "Unknown GRL cluster name"
    VQBE_SYS_QUERY_LIMIT = 615,    // "System concurrent query exceeded. Try again later."
};

// Text of the current vqberrno: the table's text, or a composed text for
// numbers outside the table, for 53 (the base library's reason chained) and
// for 54 (the system's reason of errno chained). Read-only; a composed text
// is valid until the next call. Leaves errno unchanged.
const char *vqb_sysmsg(void);

// Writes "<prefix>: <text>\n" on standard error, the text being vqb_sysmsg's;
// an empty prefix still gives ": ", a null prefix the text alone.
void vqb_perror(const char *prefix);

// Returns a new text (the caller frees it with free) of "<prefix>: <text>"
// (the text alone for a null prefix), cut to 255 characters. Null with
// vqerrno 23 when memory runs out.
char *vqb_sperror(const char *prefix);

// Writes "<text>: " (when text is not null) and the error text on standard
// error, without a line end.
void sub_perror(const char *text);

// Writes "<prefix>: " (when prefix is not null) and then, when defaultText
// is not null, the set 13 catalogue text msgNum (defaultText without a
// catalogue) and a line end, on standard error.
void vqb_errorByCmd(const char *prefix, const char *defaultText, int msgNum);

// The waiting notices of the call layer, each one line on standard error.
// A notice's key in the batch parameter table replaces its built-in text;
// a key set to the empty text silences it.
void printHbdDownMsg(void);         // VQB_HBD_DOWN_MSG
void printHbdBusyMsg(void);         // VQB_HBD_BUSY_MSG
void printHbdConnectFailMsg(void);  // VQB_HBD_CONNECT_FAIL_MSG
void printHbdRetryMsg(void);        // VQB_HBD_QUERY_RETRY_MSG

// Puts the error number to 0 and forgets the composed text.
void vqb_errnoReset_(void);
