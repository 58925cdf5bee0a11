// Group administrators: the GROUP_ADMIN (ADMIN) column of the group sections,
// each word a user, user group or system group with optional rights
// "[usershares,full]".
#pragma once

struct groupInfoEnt;

// Reads the administrator column of a row into the group's adminList. 0, or
// -1 when memory ran out.
int readGroupAdmins_(struct groupInfoEnt *group, const char *value, int kind, const char *fileName,
                     int lineNum);

// A new text with the administrator's name (the word without its rights), or
// null when the word is refused. May cut word at its '['.
char *checkAdminString(const char *groupName, char *word, const char *fileName, int lineNum);

// Adds one administrator word to the group. 1 when added, else 0. With
// liveMode the messages go into liveMessages (4096 bytes, "; "-separated)
// with batch error 431 instead of the log with 98.
int vqb_addAdminMember(struct groupInfoEnt *group, char *word, const char *fileName, int lineNum,
                       int liveMode, char *liveMessages);

// 1 when one of the group's administrator words, cut at '[', equals name.
int isGroupAdmin(const char *name, struct groupInfoEnt *group);

// 1 when the list, or a group it names (recursively; user groups for kind 1,
// host groups otherwise), holds "all"; -1 on meeting a group already on the
// path; else 0. Words beginning with '~' are not followed.
int reachesAll(const char *memberList, int kind);

// 1 when the text holds "*" or consists only of '~' words, or a group it
// names does so recursively; -1 on a group already on the path; else 0.
int reachesAnyHost(const char *memberText, int kind);
