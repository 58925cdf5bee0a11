// Administrator lists: the users, user groups, UNIX groups and the word all
// of an administrator value turned into one name list (name_lists.h).
#pragma once

// A new name list of the words in order: users as their password-entry
// names, groups as themselves or, with option 0x2, as their members; with
// 0x2 a word "all" makes the list "all " alone. A word that is none of these
// is logged (5390) and kept. Null for null words (5050) and, with batch error
// 55, when memory ran out or a user group expanded to nothing.
char *parseAdmins(const char *words, int options, const char *fileName, int *lineNum);
