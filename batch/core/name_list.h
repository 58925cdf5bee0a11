// Counted name lists: a host list of a job such as "hostA hostA hostA hostB"
// turned into distinct names with their counts, printed back in the short
// form "3*hostA 1*hostB ", the pair form "hostA 3 hostB 1 " (the form of
// VQB_MCPU_HOSTS) or the long form, and the two text forms parsed again.
//
// Every routine keeps its result in process-wide storage of its own that
// stays valid until its next call; callers copy what they keep and never
// free it. Failures are logged only; no batch error is set.
#pragma once

#include <cstdint>

struct nameCountList {
    int32_t count;
    char **names;     // owned
    int32_t *counts;  // how many times each name occurs
};

// Print formats of vqb_printNameList (any other value: the long form).
#define NAMELIST_SHORT 1
#define NAMELIST_PAIR 4

// Distinct names (absent entries skipped) in the order they first occur,
// with their counts. An empty record for n <= 0; null without an array or
// when memory runs out.
nameCountList *vqb_compressStrList(char **names, int n);
// The same, with a record of its own.
nameCountList *vqb_compressStrList2(char **names, int n);

// The list in the given form, every entry followed by a blank; the empty
// text for an empty list; null for a null list (logged) or when memory runs
// out.
char *vqb_printNameList(nameCountList *list, int format);

// The name of a short-form word "N*name" (at most 2047 characters kept) and
// its count through *count: 1 when there is no count or it is no number of
// 1 or more (logged). Null for a null word or count.
char *vqb_splitName(const char *word, int *count);

// Runs of equal consecutive words: "h1 h1 h2 h1" gives h1 2, h2 1, h1 1. Null
// for a null or empty text; an empty record for a blank one.
nameCountList *vqb_parseLongStr(const char *text);

// The pair form (format 4) or the short form (any other format). Null for a
// null or empty text, a name without its count in the pair form, or when
// memory runs out.
nameCountList *vqb_parseShortStr(const char *text, int format);

// Releases every result buffer of this module.
void nameListCleanup_(void);
