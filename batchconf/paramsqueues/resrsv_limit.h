// RESRSV_LIMIT of a queue: per consumable resource an optional minimum and a
// maximum a job may reserve, "[res=[min,]max] ...".
#pragma once

struct vqInfo;

// Longest name, minimum or maximum text kept in the normalised value.
#define RESRSV_TEXT_MAX 39

// Checks the value against the cluster's resource table and stores a new
// normalised copy in *result ("[mem=100] [swp=10,50]": the accepted groups in
// order, texts as written, cut to 39 characters). Returns the number of
// accepted groups; 0 with *result null when none was accepted or the value
// was refused (batch error 98, logged in catalogue set 13); -1 when memory
// ran out. A null or empty value returns 0 without touching *result. The
// value is not changed.
int parseResRsvLimit(const char *value, const char *fileName, int *lineNum, vqInfo *info, char **result);
