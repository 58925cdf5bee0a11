// Parses arbitrary bytes as event record lines, one line per line end, the
// way the history search does: the line as it stands first, then as the
// line reader hands it out, then through the readers of one line given as
// text; the pass over a file must never read or write outside the line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"

namespace {

// Writes a body that was read back out with its type's writer, for the
// types whose writers live beside their readers.
void writeBack(FILE *fp, const eventRec &rec) {
    const eventLog &b = rec.eventLog;
    switch (rec.type) {
        case EVENT_HBD_START: writeHbdStart(fp, &b.hbdStartLog); break;
        case EVENT_LOG_SWITCH: writeLogSwitch(fp, &b.logSwitchLog); break;
        case EVENT_JOB_ATTR_SET: writeJobAttrSet(fp, &b.jobAttrSetLog); break;
        case EVENT_TASK_FINISH: writeTaskFinish(fp, &b.taskFinishLog); break;
        case EVENT_JOB_RESIZE_NOTIFY_START: writeJobResizeNotifyStart(fp, &b.jobResizeNotifyStartLog); break;
        case EVENT_JOB_RESIZE_NOTIFY_ACCEPT: writeJobResizeNotifyAccept(fp, &b.jobResizeNotifyAcceptLog); break;
        case EVENT_JOB_RESIZE_NOTIFY_DONE: writeJobResizeNotifyDone(fp, &b.jobResizeNotifyDoneLog); break;
        case EVENT_JOB_RESIZE_RELEASE: writeJobResizeRelease(fp, &b.jobResizeReleaseLog); break;
        case EVENT_JOB_RESIZE_CANCEL: writeJobResizeCancel(fp, &b.jobResizeCancelLog); break;
        case EVENT_JOB_RESIZE: writeJobResize(fp, &b.jobResizeLog); break;
        case EVENT_JOB_CHUNK: writeJobChunk(fp, &b.jobChunkLog); break;
        case EVENT_CPUPROFILE_STATUS: writeCpuProfileStatus(fp, &b.cpuProfileStatusLog); break;
        case EVENT_ADRSV_FINISH: writeRsvFinish(fp, &b.rsvFinishLog); break;
        case EVENT_JOB_OCCUPY_REQ: writeJobOccupyReq(fp, &b.jobOccupyReqLog); break;
        case EVENT_JOB_VACATED: writeJobVacated(fp, &b.jobVacatedLog); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Each line in an allocation of its own, so that a read past it is caught.
        std::string line = text.substr(start, end - start);
        char *copy = new char[line.size() + 1];
        memcpy(copy, line.c_str(), line.size() + 1);
        eventParseCtx ctx{};
        ctx.badHeadTexts = 1;
        eventRec rec;
        parseEventLineN_(copy, line.size(), &rec, &ctx, 0);
        size_t len = normalizeEventLine_(copy, line.size());
        if (parseEventLineN_(copy, len, &rec, &ctx, 1) == 0) {
            // What was read is written, copied and released as any record.
            FILE *out = fopen("/dev/null", "w");
            if (out != nullptr) {
                writeBack(out, rec);
                fclose(out);
            }
            eventRec dup{};
            if (cpEventRecord(&dup, &rec) != -1) freeLogRec(&dup);
            vqb_freeRsvEventRec(vqb_dupRsvEventRec(&rec));
        }
        freeLogRec(&rec);
        eventRec shallow;
        vqb_geteventrecbyline(copy, &shallow);
        vqb_getnewjob_from_string(copy);
        delete[] copy;
        start = end + 1;
    }
    return 0;
}
