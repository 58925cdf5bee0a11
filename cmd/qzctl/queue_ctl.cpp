// qopen, qclose, qact and qinact: queues opened, closed, activated and
// inactivated.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/control_req.h"
#include "batch/core/queue_info.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/queue_host_ctl.h"
#include "cmd/support/column_print.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

const char *doneText(int op) {
    switch (op) {
        case QUEUE_OPEN:
            return msg(951, "Queue <%s> is opened\n");
        case QUEUE_CLOSED:
            return msg(952, "Queue <%s> is closed\n");
        case QUEUE_ACTIVATE:
            return msg(953, "Queue <%s> is activated\n");
        default:
            return msg(954, "Queue <%s> is inactivated\n");
    }
}

}  // namespace

int qzqctl(int argc, char **argv, int opCode) {
    std::string comment;
    bool haveComment = false;
    char *opt;
    while ((opt = myGetOpt(argc, argv, "C:")) != nullptr) {
        if (opt[0] != 'C') return -2;
        if (!takeComment(optarg, &comment)) return -2;
        haveComment = true;
    }
    char **names = nullptr;
    int all = 0;
    int count = 1;  // no name: the default queue
    if (optind < argc) {
        count = getNames(argc, argv, optind, &names, &all, "queueC");
        if (all) names = nullptr;
    }
    int numQueues = count;
    queueInfoEnt *queues = vqb_queueinfo(names, &numQueues, nullptr, nullptr, 0);
    if (queues == nullptr) {
        if (vqberrno == VQBE_BAD_QUEUE && names != nullptr && numQueues >= 0 && numQueues < count)
            vqb_perror(names[numQueues]);
        else
            vqb_perror(nullptr);
        return -1;
    }
    int status = 0;
    for (int i = 0; i < numQueues; i++) {
        const char *name = queues[i].name;
        queueCtrlReq req{const_cast<char *>(name), opCode, haveComment ? comment.data() : nullptr};
        if (vqb_queuecontrol(&req) < 0) {
            status = -1;
            if (vqberrno == VQBE_PERMISSION && (opCode == QUEUE_OPEN || opCode == QUEUE_CLOSED))
                vq_CC_logEvent(
                    5,
                    opCode == QUEUE_OPEN
                        ? "Queue <%s> open permission denied. uid <%ld> not allowed to perform control "
                          "operation."
                        : "Queue <%s> close permission denied. uid <%ld> not allowed to perform control "
                          "operation.",
                    name, static_cast<long>(getuid()));
            vqb_perror(name);
            continue;
        }
        printf(doneText(opCode), name);
        fflush(stdout);
    }
    return status;
}
