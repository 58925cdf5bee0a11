// Ordering of the groups of a users or hosts file section, so that a group
// comes after every group it names as a member or administrator.
#pragma once

// Makes the section of the kind's groups ready for the group name to take
// the new value (members or administrators); with checkOnly set nothing
// changes. 0, or -1 when the groups cannot be ordered.
int LiC_orderGroup(const char *name, const char *value, int kind, int checkOnly);
