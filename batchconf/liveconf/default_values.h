// The value a new cell of a section gets when the engine adds an item or a
// column, and the test whether a cell holds such a placeholder.
#pragma once

#include "batchconf/liveconf/line_model.h"

// Replaces the entry's data by the key's default: in section "Host" "()"
// for every key but model, type ("!") and server ("1"); elsewhere the
// table's default for the key (case ignored), "-" for a key not in it. "()"
// becomes an empty group. 0, or -1 (the entry is then left without data).
int LiC_set2DefaultValue(struct section *sec, struct itemInfoEntry *entry, const char *key);
// 0 when the entry's text, without outer blanks and parentheses, is empty,
// "-" or "!"; -1 otherwise or for NULL.
int LiC_isDefaultValue(struct itemInfoEntry *entry);
// Replaces every occurrence of c in text by a blank; 0, or -1 for NULL.
int LiC_eraseCharInStr(char *text, char c);
