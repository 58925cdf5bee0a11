// Name lists: texts of blank-separated names, every name followed by one
// blank, grown by putIntoList.
#pragma once

#include <cstddef>

#include "base/runtime/hash_table.h"

// The words of a list being built and its length, kept by the caller beside
// the list so that adding the n-th name neither scans nor measures the text.
// While it describes a list, the list changes only through putIntoList; a
// list found under another pointer, or whose end is not where it was left,
// is read again once.
struct nameListIndex_ {
    hashTable words{};
    const char *text = nullptr;
    size_t used = 0;
    nameListIndex_() = default;
    ~nameListIndex_();
    nameListIndex_(const nameListIndex_ &) = delete;
    nameListIndex_ &operator=(const nameListIndex_ &) = delete;
};

// Appends the name and one blank, doubling *capacity as needed. A name
// already in the list is refused (logged with the context text) and the list
// returned unchanged. Null when growing failed: the list has been freed,
// *list is null and batch error is 55. A null name returns the list. With an
// index, repeats are found through it and the text is never measured again.
char *putIntoList(char **list, int *capacity, const char *name, const char *context,
                  nameListIndex_ *index = nullptr);

// 1 when the name equals one of the list's words, else 0.
int isInList(const char *list, const char *name);
