// The audit log: one dated line per administrative action of the grid layer
// (configuration changes, control actions, logons) in a file of its own. A
// daemon sets it up once with audit_init and writes with log_audit; every
// record opens, appends to and closes the file. The file is private to its
// owner (0600) from its creation on, and only a regular file of one link
// that belongs to the process's user is ever written. A record never carries
// a credential: its fields are names, table texts and the caller's detail
// text, with line breaks and other control characters written as '?', so
// that one call is always one line, written whole or not at all.
#pragma once

#include <cstdio>

// Process-wide audit state.
struct audit_state_t {
    int on;
    int initialized;
    char *path;  // "%s/%s.log", heap, at most 511 characters
    int mode;    // kept for CreatsecureFile, which does not use it
    int flushFailed;  // a flush failure was reported; cleared by a good flush
};
extern audit_state_t g_audit;

// Texts of the record types (4), object kinds (6) and actions (51).
extern const char *const audit_type_str[4];
extern const char *const audit_obj_str[6];
extern const char *const audit_action_str[51];

// Prepares the log in directory (created with mode 0744 when missing) under
// "<logName>.log", or "ruk.audit.log" for a null or empty name. 0, or -1 for
// an empty directory, a directory that cannot be examined or created, or a
// path too long for the 512-byte path buffer; nothing is set up then.
int audit_init(const char *logName, const char *directory, int mode);
// Appends one record when the log is on; indexes outside the tables drop the
// record with a level-3 line. A file that does not end in a line feed gets
// one first; a write that fails part-way is cut off again (the file keeps
// its size before the record). A missing file is created (never an existing
// path it was refused). Never reports failure to the caller.
void log_audit(int type, const char *user, int objectKind, const char *objectName, int action,
               const char *detail);
// Opens an existing file (never through a symbolic link, without blocking)
// for reading and appending after setting its mode to 0600; null when it
// does not exist (no message), when it is no regular file of one link owned
// by the process's user (a FIFO or a file another user planted; logged and
// left as it is) or its mode cannot be set (logged). mode is not used.
FILE *CreatsecureFile(const char *path, int mode);
// Turns the log off and forgets its path (tests and daemon shut-down).
void audit_reset(void);
