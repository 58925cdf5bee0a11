// The UserMap section of the users file: local accounts mapped to accounts
// of remote clusters, in one direction per row.
#pragma once

struct confHandle;

// One mapping row.
struct userMappingEnt {
    char *local;      // accepted local names, each followed by one blank
    char *remote;     // accepted user@cluster accounts, each followed by one blank
    char *direction;  // "export" or "import"
};

void initUserMappingEnt(struct userMappingEnt *ent);
void freeUserMappingEnt(struct userMappingEnt *ent);

// Reads one UserMap section (the handle positioned after its Begin line). 1
// when read to its End line or the end of the file, 0 when abandoned.
int do_UserMapping(struct confHandle *conf, const char *fileName, int *lineNum, int options);

// Adds a mapping to the working table. The new entry, or null when local or
// remote is null or empty, or on no memory (batch error 55).
struct userMappingEnt *addUserMapping(const char *local, const char *remote, const char *direction);

// Replaces *value by its accepted words (see do_UserMapping). 0, or -1 with
// batch error 55 (the value then stays as it was).
int checkUMapUserEntry(char **value, const char *fileName, int *lineNum, int checkNames, int allowAll,
                       int remoteForm);
