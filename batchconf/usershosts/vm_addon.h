// Settings of the virtual-machine add-on of the batch daemons.
#pragma once

struct groupInfoEnt;

// 1 when the member is a jobvm host of the add-on (logged), else 0; always 0
// while the add-on is absent.
int check_if_member_is_a_jobvm(struct groupInfoEnt *group, const char *member, const char *fileName,
                               int lineNum);
