// The service controller client's error number and its texts. The client
// sets a number of its own for local failures and copies the controller's
// reply status unchanged, so any number can arrive; the texts are shared
// with the controller's own numbers.
#pragma once

// The last error number of any call of the client; one for the process.
extern int rscerrno;

#define RSCE_BAD_ARGS 1
#define RSCE_NO_MEM 2
#define RSCE_XDR 3
#define RSCE_NO_SC 8
#define RSCE_SYSTEM 9
#define RSCE_SOCKET 10
#define RSCE_TIMEOUT 11
#define RSCE_NO_MASTER 12
#define RSCE_AUTH 13
#define RSCE_SEC_INIT 16
#define RSCE_CRED_EXPIRED 17
#define RSCE_BAD_PROTOCOL 18
#define RSCE_CLOCK 20
#define RSCE_UNKNOWN_USER 21
#define RSCE_THREAD 26
#define RSCE_FLAG_CONFLICT 28
#define RSCE_NOT_BLOCKED 30
#define RSCE_SSL_CERT 32
#define RSCE_SSL_CONF 33
#define RSCE_SSL_API 34

// Number of texts in rsc_errlist before its null end.
#define RSC_NERR 104

// The texts, indexed by error number; entry RSC_NERR is null.
extern const char *const rsc_errlist[RSC_NERR + 1];

// The text of an error number: the table's for 0 to 103, else "Unknown RUK
// serivce controller error" (the controller's wording). Never null.
const char *rsc_strerror(int num);

// Writes "<prefix>: " when the prefix is set and not empty, then the text of
// rscerrno and a line feed, to standard error; outside the table
// "Unknown RUK service controller error <n>".
void rsc_perror(const char *prefix);
