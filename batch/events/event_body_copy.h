// What the release and the deep copy of record bodies share: the owned
// texts of a body, listed by address, are freed or replaced by copies of
// their own, and lists of names the same.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Frees every text and leaves it absent.
inline void eventFreeTexts_(std::initializer_list<char **> texts) {
    for (char **s : texts) {
        free(*s);
        *s = nullptr;
    }
}

// Replaces every present text by a copy of its own. All run also after one
// has failed (a text left out would still be the source's); false when one
// ran out of memory, that text then absent.
inline bool eventDupTexts_(std::initializer_list<char **> texts) {
    bool ok = true;
    for (char **s : texts)
        if (*s != nullptr && (*s = strdup(*s)) == nullptr) ok = false;
    return ok;
}

// Frees `count` names and the array; count 0, array absent.
inline void eventFreeNameList_(int32_t *count, char ***arr) {
    for (int32_t i = 0; *arr != nullptr && i < *count; i++) free((*arr)[i]);
    free(*arr);
    *arr = nullptr;
    if (*count > 0) *count = 0;
}

// Replaces a list of names by a copy of its own (absent names become empty
// ones when `emptyForAbsent`); false when memory runs out (the names not
// copied are then absent).
inline bool eventDupNameList_(int32_t *count, char ***arr, bool emptyForAbsent = false) {
    char **src = *arr;
    *arr = nullptr;
    if (src == nullptr || *count <= 0) {
        if (*count > 0) *count = 0;
        return true;
    }
    const int32_t n = *count;
    *arr = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    if (*arr == nullptr) {
        *count = 0;
        return false;
    }
    for (int32_t i = 0; i < n; i++) {
        const char *name = src[i] != nullptr ? src[i] : emptyForAbsent ? "" : nullptr;
        if (name != nullptr && ((*arr)[i] = strdup(name)) == nullptr) return false;
    }
    return true;
}

// Replaces an array of `count` plain values by a copy of its own.
template <typename T>
bool eventDupValues_(int32_t *count, T **arr) {
    const T *src = *arr;
    *arr = nullptr;
    if (src == nullptr || *count <= 0) {
        if (*count > 0) *count = 0;
        return true;
    }
    const size_t bytes = static_cast<size_t>(*count) * sizeof(T);
    *arr = static_cast<T *>(malloc(bytes));
    if (*arr == nullptr) {
        *count = 0;
        return false;
    }
    memcpy(*arr, src, bytes);
    return true;
}
