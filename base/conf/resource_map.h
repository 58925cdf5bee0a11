// The resource map: where the shared resources of a cluster are located.
// Three routes lead to the same location parser: the ResourceMap section of
// the cluster file (doResourceMap), the resources written on the Host
// section's lines (checkAndAddResourceMap with a location "value@[host]" or
// "[host]"), and the predefined external resources that the key
// RUK_PREDEFINED_RESOURCES switches on (added to the resource table at the
// end of the shared file, mapped at the end of the cluster file).
//
// A location is a list of instances "value@[host words]" (one blank may
// stand on either side of the "@"), or "[host words]" for a dynamic
// resource, or "!" alone. The result is the shared-resource list of the
// cluster configuration (cConf): one entry per mapped line, each with its
// instances. Mapping a resource clears its global flag and sets its shared
// flag in the resource table.
//
// The negative notation "[all ~host ...]" names every host of the cluster
// except those after "~".
#pragma once

#include <cstdio>

#include "base/conf/conf_records.h"
#include "base/conf/section_reader.h"

// A list of host names that convertNegNotation_ consumes (every name is
// freed and its slot emptied; the array stays with the caller).
struct hostNameList {
    int count;
    char **names;
};

// Reads the body of a ResourceMap section whose Begin line was read. 0 when
// read to its end (bad lines are logged and skipped); -1 when the section
// is rejected as a whole or memory ran out.
int doResourceMap(FILE *fp, const char *fileName, int *lineNum);

// Maps one line: the first entry's value is the resource name, the
// second's the location. 0 mapped; 1 line ignored (logged); -1 memory
// exhausted. Always frees the key list's values.
int checkAndAddResourceMap(confKeyEnt *keyList, const char *fileName, int *lineNum);

// Parses the location and adds its instances; 0 or -1. Each accepted host
// list is ended in place at its "]", so the location text is changed.
int addResourceMap(const char *resName, char *location, const char *fileName, int lineNum);

// The blank-separated words of the text as a new array of copies (*out);
// the word count, or -1 when there is no word or memory ran out.
int parseHostList(const char *hostText, const char *fileName, int lineNum, char ***out);

// Appends an entry holding one instance to the shared-resource list; the
// entry (valid until the next entry is added), or NULL on failure.
clusterSharedRes *addResource(const char *resName, int nHosts, char **hosts, const char *value,
                              const char *fileName, int lineNum);

// Appends one instance, copying the value and every word; 0, or -1 (count
// below 1, no words, memory) with the entry unchanged.
int addHostInstance(clusterSharedRes *entry, int nHosts, char **hosts, const char *value);

// Rewrites "...[all ~a ~b]..." in *text as the list's names other than a
// and b. The number of hosts kept (0 when all were excluded), or -1 on a
// syntax error or memory failure (the text is then unchanged). When
// excluded is given it receives the excluded names (the caller owns array
// and strings) and *nExcluded their count.
int convertNegNotation_(char **text, hostNameList *list, char ***excluded, int *nExcluded);

// The expansion step of convertNegNotation_ on the bracket content: *joined
// receives a new text of the kept names; result as there.
int resolveBaseNegHosts(const char *content, char **joined, hostNameList *list, char ***excluded,
                        int *nExcluded);

// Frees each non-empty string and the array; nothing for no array or a
// count below 1.
void freeSA_(char **array, int count);

// "Boolean" 0, "Numeric" 1, "String" 2 (any case), "!" 3; else -1.
int validType(const char *typeName);

// 1 when the name (exact case) is an enabled predefined external resource.
int vq_isBuiltInExtRes(const char *name);

// Enables the predefined rows named (any case) in RUK_PREDEFINED_RESOURCES.
void vq_initPredefinedExtRes(void);

// Adds the enabled predefined resources the table lacks; returns 1.
int vq_addBuiltInExtRes(void);

// Maps the enabled predefined resources that have a default location.
void vq_addBuiltInExtResourceMap(void);

// Splits the text in place into at most max words (an empty text is one
// empty word); the word count.
int _split(char *text, int *count, char **words, int max);

// Puts the predefined rows back to their start state (for the clean-up and
// for tests).
void resetPredefinedExtRes_(void);
