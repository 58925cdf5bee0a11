// Name lists: texts of blank-separated names, every name followed by one
// blank, grown by putIntoList.
#pragma once

// Appends the name and one blank, doubling *capacity as needed. A name
// already in the list is refused (logged with the context text) and the list
// returned unchanged. Null when growing failed: the list has been freed,
// *list is null and batch error is 55. A null name returns the list.
char *putIntoList(char **list, int *capacity, const char *name, const char *context);

// 1 when the name equals one of the list's words, else 0.
int isInList(const char *list, const char *name);
