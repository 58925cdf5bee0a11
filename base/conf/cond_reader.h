// Conditional configuration reader. A configuration file may hold blocks
// that apply only under named conditions:
//
//   #define MACRO condition     a name standing for a condition
//   #if condition / #elif condition / #else / #endif
//
// vq_getconf reads such a file once into a confHandle: the text lines stay
// in memory, grouped into blocks that the directives arrange into a tree.
// The condition names met in the file are listed in the handle, all false
// at first; the caller sets the ones it wants true (any non-zero value) and
// then pulls lines with getNextLineC_conf, which yields, in file order, only
// the lines of the blocks whose conditions hold when the walk enters them.
// vq_rewindconf starts a new pass, for example after changing conditions.
//
// Not re-entrant: one thread reads configuration at a time and a handle is
// walked by one reader at a time.
#pragma once

#include <cstdint>

// A growable stack of pointers: capacity 5 at creation, doubled when full.
struct stackRec {
    int top;   // index of the top item, -1 when empty
    int size;  // capacity
    void **items;
};

// A new empty stack, or NULL when memory runs out.
stackRec *initStack(void);
// 0, or -1 for no stack, no item, or when the stack cannot grow (logged).
int pushStack(stackRec *stack, void *item);
// The top item, removed; NULL when the stack is empty or absent.
void *popStack(stackRec *stack);
// Frees the item array and the record; the items are not touched.
void freeStack(stackRec *stack);

// One block: a run of consecutive text lines (a text node), or one #if or
// #elif (a conditional node, holding no lines).
struct confNode {
    confNode *leftPtr;   // then-branch
    confNode *rightPtr;  // else-branch (an #elif is a conditional node here)
    confNode *fwPtr;     // the node that follows at the same level
    char *cond;          // condition name; NULL for a text node
    int beginLineNum;    // file line number of the first line
    int numLines;
    char **lines;  // as read, each ended by a NUL, one after another in one block (lines[0] starts it)
    int8_t tag;    // while read: 0 then-branch, 1 else-branch, 2 closed;
                   // while walked: 3 the walk is inside the node
    char *fname;   // file the lines came from; empty for the handle's file
    // Per line, 1 for a directive line (#define, #if, #elif, #else, #endif)
    // kept as read for programs that rewrite the file; the walk never yields
    // these. NULL when the block holds none.
    int8_t *directives;
    // 1 + the place of cond among the handle's condition names, so that the
    // walk finds its value without a search; 0 when not known.
    int condSlot;
};

struct confTree {
    confNode *rootNode;
    char *fname;         // own copy of the name given to vq_getconf
    confNode *curNode;   // where the next line is read from
    int lineCount;       // next line within curNode
    stackRec *retStack;  // return stack: the conditional nodes the walk is inside
};

// The handle of a read file; owned by the caller, released by vq_freeconf.
struct confHandle {
    confTree *confhandle;
    int numConds;
    char **conds;  // condition names in the order first met
    int *values;   // parallel to conds; 0 false, anything else true
};

// Reads the file into a handle. NULL with vqerrno 80 when no name is given
// or the file cannot be opened or read to its end, 23 when memory runs out,
// and 0 for a syntax error (logged), which fails the whole file.
confHandle *vq_getconf(const char *fileName);

// Frees the handle with everything it holds. NULL does nothing.
void vq_freeconf(confHandle *handle);

// Starts a new pass from the top of the file: the walk's marks on every
// block and its return stack are cleared, so a pass that stopped early never
// affects the next one. Every reader rewinds before each pass.
void vq_rewindconf(confHandle *handle);

// The next line that applies, or NULL at the end (or for no handle).
// *lineNum (may be NULL) receives the file line number of the last stored
// line taken. With flag 0 the stored line itself is returned (empty lines
// skipped); with any other flag comments ('#' to the end, no quoting) are
// removed, white space made blanks, trailing blanks cut and lines ending in a
// backslash joined with the next, and the text lives in a module buffer
// valid until the next call.
char *getNextLineC_conf(confHandle *handle, int *lineNum, int flag);
// getNextLineC_conf without the line number.
char *getNextLine_conf(confHandle *handle, int flag);

// The name of the file the walk's current lines come from: the block's own
// file name when it has one, else the handle's file name. NULL for no handle.
const char *confFileName_(const confHandle *handle);
