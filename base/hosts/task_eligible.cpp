#include "base/hosts/task_eligible.h"

// No task list is read by this client: every task is local and carries no
// default resource requirement.
int vq_eligible(const char *task, char *resReq, int mode) {
    (void)task;
    (void)mode;
    if (resReq != nullptr) resReq[0] = '\0';
    return 0;
}
