// Owned copies of host records in the layout of the system's hostent, as the
// older host look-up layer keeps them: every string, list and address
// allocated with malloc and owned by the record.
#pragma once

#include <netdb.h>

// Deep copy of src into dst (whose fields are overwritten, not freed):
// official name, aliases, address type and length, and each address of that
// length; a null list stays null. 0, or -1 when memory runs out (what was
// copied is released and dst is left all null).
int cpHostent(struct hostent *dst, const struct hostent *src);

// Releases the record's strings, addresses and lists and sets those fields to
// null; the record itself is not freed. Null allowed.
void freeHostentFields(struct hostent *he);

// Number of entries of a null-terminated list (0 for null).
int hostentListCount(char *const *list);

// 1 when the record's address list holds the address (compared over the
// record's address length), else 0.
int hostentHasAddr(const struct hostent *he, const void *addr);
