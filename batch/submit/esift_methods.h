// The filter method list of a request (-a): method names separated by
// blanks, each with an optional parenthesised argument list, e.g.
// "m1(x,y) m2". The library passes the text to the site's filter unchanged;
// this module checks its syntax and can build the methods with their
// arguments quoted for a shell.
#pragma once

#include "base/runtime/named_list.h"

#define ESIFT_MAX_ARGS 128
#define ESIFT_MAX_ARG_LEN 1024

// Results of parseEsiftNameAndArgs and parseEsiftArgs.
enum {
    ESIFT_OK = 0,
    ESIFT_PAREN_MISMATCH = 1,  // ")" outside a list, "(" inside one, unclosed list
    ESIFT_PAREN_MISUSE = 2,    // "(" after no name, or right after another list
    ESIFT_TOO_MANY_ARGS = 3,   // more than ESIFT_MAX_ARGS in one list
    ESIFT_ARG_TOO_LONG = 4,    // an argument over ESIFT_MAX_ARG_LEN characters
    ESIFT_NO_MEM = 5,
};

// One method of a built list ("esift list").
struct esiftNode : listEntry {
    char *name;
    char *args;  // the arguments quoted for a shell, blank-separated; null without a list
};

// Checks `text` (never changed; null is well formed). With `list` not null,
// also builds the methods: on ESIFT_OK the new list is stored there for
// freeEsiftList, on failure nothing is stored.
int parseEsiftNameAndArgs(const char *text, namedList **list);

// Reads an argument list from *cursor (just after its "(") up to its ")",
// leaving the cursor on it. With build set, *args receives the quoted
// arguments (null on failure).
int parseEsiftArgs(char **cursor, char **args, int build);

// The old text (always released), a blank and the argument quoted for a
// shell; null when memory runs out.
char *catenateEsiftArguments(char *old, const char *arg, int len);

esiftNode *findEsift(namedList *list, const char *name);
// Appends the node, replacing (and freeing) an earlier node of its name. 0.
int addEsift(namedList *list, esiftNode *node);
void freeEsiftNode(void *node);
void freeEsiftList(namedList *list);
