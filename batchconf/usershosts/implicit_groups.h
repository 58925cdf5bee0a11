// Implicit groups: a queue's USERS and HOSTS values and a host partition's
// HOSTS value are member lists of no named group. parseGroups reads such a
// list into a throw-away group record, so that every word passes the tests
// of a named group's members, and hands back the cleaned list.
#pragma once

// Kinds of list.
#define IMPLICIT_USERS 1
#define IMPLICIT_QUEUE_HOSTS 2
#define IMPLICIT_PART_HOSTS 4

// Option bit: remote members are refused.
#define IMPLICIT_NO_REMOTE 0x4000

// The cleaned list (a new text the caller frees), or null: no word accepted,
// no memory (batch error 55), a queue host word of 255 characters or more
// (23), or a full user-group table. Queue host lists keep every accepted
// word as written, each followed by one blank, and give "none" when none was
// named. Refused words leave *memberText when given.
char *parseGroups(const char *list, const char *fileName, int *lineNum, const char *context, int kind,
                  int options, char **memberText);
