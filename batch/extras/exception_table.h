// The batch library's exception table: a small process-wide table mapping an
// exception key to the handler a program registered for it. Start-up
// (vqb_init) creates it and registers the submission usage handler for
// "VQB_BAD_QZPOSTARGS".
#pragma once

#include <cstdint>

// A handler: takes the raiser's argument record, returns an int.
typedef int (*vqbExceptionHandler)(void *arg);

// The data of one table entry: its own copy of the key and the handler.
struct exceptionEnt {
    char *name;
    vqbExceptionHandler handler;
};

// Creates the table (asked size 8) and registers destroyExceptionTab with the
// clean-up registry under "bExceptionTab". A table that already exists is
// kept. 0, or -1 when memory runs out.
int bExceptionTabInit(void);

// Releases the table with every entry and sets it back to none; without a
// table it does nothing. 0.
int destroyExceptionTab(void);

// Registers `handler` for `key`, creating the entry when it is new; the last
// registration of a key wins. 0, or -1 with vqberrno:
//   35  null or empty key
//   53  no table (before start-up or after the clean-up)
//   52  the entry cannot be created ("vqb_catch(): failed to create a
//       exception for key <key>" on standard error)
int vqb_catch(const char *key, vqbExceptionHandler handler);

// Raises `key`: calls the handler registered for it with `arg`. Nothing
// happens for a null or empty key, without a table, for an unknown key or a
// key without handler. The handler may end the process.
void vqb_throw(const char *key, void *arg);

// The argument of "VQB_BAD_QZPOSTARGS": the first option word of the record
// being parsed and the parser's message sink (null: standard error).
struct vqbBadArgs {
    uint32_t options;
    char **errMsg;
};

// The handler of "VQB_BAD_QZPOSTARGS" (arg: a vqbBadArgs), raised by the
// submission option parser on a bad argument. Without a sink it prints the
// usage of the submit, modify or restart command and ends the process with
// status 255; with one it returns 0 and the parser reports the failure.
int mySubUsage_(void *arg);
