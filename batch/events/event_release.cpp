// Record release; see batch/events/event_release.h.
#include "batch/events/event_release.h"

#include <cstdlib>

#include "batch/events/event_record.h"

void freeLogRec(eventRec *rec) {
    if (rec == nullptr) return;
    eventLog &b = rec->eventLog;
    switch (rec->type) {
        case EVENT_JOB_NEW:
        case EVENT_JOB_MODIFY:
            free_jobNewLog(&b.jobNewLog);
            break;
        case EVENT_JOB_START:
        case EVENT_PRE_EXEC_START:
        case EVENT_JOB_ROUTE:
            free_jobStartLog(&b.jobStartLog);
            break;
        case EVENT_JOB_FINISH:
            free(b.jobFinishLog.srcCluster);
            free(b.jobFinishLog.dstCluster);
            b.jobFinishLog.srcCluster = b.jobFinishLog.dstCluster = nullptr;
            free_jobFinishLog(&b.jobFinishLog);
            break;
        case EVENT_JOB_EXT_MSG:
        case EVENT_JOB_ATTA_DATA:
            // Each type's reader fills one of the two; both are released.
            free(b.jobExternalMsgLog.desc);
            free(b.jobExternalMsgLog.fileName);
            b.jobExternalMsgLog.desc = b.jobExternalMsgLog.fileName = nullptr;
            break;
        default:
            break;
    }
}
