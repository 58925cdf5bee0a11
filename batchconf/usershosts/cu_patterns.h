// Compute-unit member patterns: a ComputeUnit row's member column with
// patterns ('*', "[a-b]") and '~' exclusions turned into an explicit member
// list before its members are added one by one. The unit keeps its member
// pattern and excluded-member pattern (includePattern, excludePattern).
#pragma once

struct groupInfoEnt;
struct hostInfoEnt;

// Replaces *members by the explicit list: for a lowest-level unit the host
// groups and hosts read so far whose names match its pattern, for a higher
// unit the units of the level below that match, then the plain names, all
// without what is excluded; each name followed by one blank. 0, or a negative
// code (the compute-unit membership codes, -25 bad pattern, -26 a pattern of
// every host, -27 "~*"); -1 on no memory (batch error 55).
int checkCU_memberRegExp(char **members, struct groupInfoEnt *cu, const char *fileName, int lineNum,
                         struct hostInfoEnt **hosts, int numHosts, struct groupInfoEnt **groups,
                         int numGroups);

// Splits the column into plain names (left in *members) and the unit's two
// patterns. 0, or -1, -25, -26, -27.
int parseCU_memberRegExp(char **members, struct groupInfoEnt *cu, struct groupInfoEnt **groups,
                         int numGroups);

// Appends the name and one blank to the result text (*size its capacity,
// *used its length) when the unit accepts it; else the refusal code with the
// offending name in *offender. -1 on no memory.
int copyCU_aMemberWithoutNegExp(struct groupInfoEnt *cu, const char *name, char **result, int *size,
                                int *used, char **offender);

// The group's members that are not excluded, appended the same way.
int expandCU_aGroupWithoutNegExp(struct groupInfoEnt *cu, struct groupInfoEnt *group, char **result,
                                 int *size, int *used, char **offender);

// Appends the text to the holder, growing it. 0, or -1 (batch error 55).
int constructExpanded(char **holder, int *size, int *used, const char *text);
