// Configuration files held in memory: `vq_getconf` reads a file once into a
// handle of blocks, and readers pull its logical lines with
// `getNextLineC_conf`, as often as they like, after rewinding the handle
// (current node back to the root, line index 0).
//
// Not reentrant: the cleaned line handed back lives in a buffer of this
// module until the next call.
#pragma once

#include <cstdint>

// One block of lines. A text node holds a run of stored lines; a conditional
// node holds a condition and the branches that apply when it holds or not.
struct confNode {
    struct confNode *leftPtr;   // then-branch
    struct confNode *rightPtr;  // else-branch
    struct confNode *fwPtr;     // the following node at the same level
    char *cond;                 // condition name; null for a text node
    int32_t beginLineNum;       // file line number of the first line
    int32_t numLines;
    char **lines;  // the lines as read
    char tag;      // walk state
    char *fname;   // file of the lines; null or "" for the handle's file
};

struct stackRec;

struct confTree {
    struct confNode *rootNode;
    char *fname;                // the file name given to vq_getconf
    struct confNode *curNode;   // where the next line is read from
    int32_t lineCount;          // next line within curNode
    struct stackRec *ptrStack;  // conditional nodes the walk is inside
};

// A file read by vq_getconf; the caller sets the condition values it wants
// true before reading.
struct confHandle {
    struct confTree *confhandle;
    int32_t numConds;
    char **conds;
    int32_t *values;
};

// The handle of the file, or null: vqerrno 80 when no name is given or the
// file cannot be opened, 23 when memory runs out. Released with vq_freeconf.
struct confHandle *vq_getconf(const char *filename);

// Releases a handle and everything it holds; null does nothing.
void vq_freeconf(struct confHandle *conf);

// The next line of the handle, or null at the end. *lineNum receives the file
// line number of the last stored line taken. Flag 0 returns stored lines as
// they are (empty ones skipped); any other flag removes comments ('#' to the
// end of the line), joins lines ending in a backslash and trims trailing
// blanks; the result then stays valid until the next call.
char *getNextLineC_conf(struct confHandle *conf, int *lineNum, int flag);

// getNextLineC_conf without the line number.
char *getNextLine_conf(struct confHandle *conf, int flag);
