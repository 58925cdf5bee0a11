#include "batchconf/usershosts/pattern_members.h"

#include <cstdlib>
#include <cstring>

#include "batch/objmsg/msg_usergroup.h"

int handleRegMember(const char *memberText, char **include, char **exclude) {
    if (!memberText || !include || !exclude) return -1;
    *include = nullptr;
    *exclude = nullptr;
    return 0;
}

int buildCuMemberText(groupInfoEnt *cu, char *memberText) {
    if (!cu) return 0;
    free(cu->memberText);
    cu->memberText = memberText && memberText[0] ? strdup(memberText) : nullptr;
    return 0;
}
