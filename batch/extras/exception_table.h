// The batch library's exception table: a small process-wide table mapping an
// exception key to the handler a program registered for it. Start-up
// (vqb_init) creates it and registers the submission usage handler for
// "VQB_BAD_QZPOSTARGS".
#pragma once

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

// The handler of "VQB_BAD_QZPOSTARGS", raised by the submission option parser
// on a bad argument: it prints the submission usage. The usage texts come
// with the submission library; until then it prints nothing and returns 0,
// so the raiser reports the bad argument itself.
int mySubUsage_(void *arg);
