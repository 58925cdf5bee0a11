// Event record writer; see batch/events/event_writer.h.
#include "batch/events/event_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/events/event_record.h"
#include "batch/events/event_types.h"

namespace {

constexpr int kUnknown = VQBE_UNKNOWN_EVENT;
constexpr int kWriteFail = 54;
constexpr int kNoMem = VQBE_EVENT_NOMEM;

// The body writer of a record's type: its result, or -1 for a type whose
// writer this library does not have.
int writeBody(FILE *fp, eventRec *rec) {
    eventLog &b = rec->eventLog;
    switch (rec->type) {
        case EVENT_JOB_NEW:
        case EVENT_JOB_MODIFY:
            return writeJobNew(fp, &b.jobNewLog);
        case EVENT_JOB_START:
        case EVENT_PRE_EXEC_START:
        case EVENT_JOB_ROUTE:
            return writeJobStart(fp, &b.jobStartLog);
        case EVENT_JOB_STATUS:
            return writeJobStatus(fp, &b.jobStatusLog);
        case EVENT_JOB_SWITCH:
            return writeJobSwitch(fp, &b.jobSwitchLog);
        case EVENT_JOB_MOVE:
            return writeJobMove(fp, &b.jobMoveLog);
        case EVENT_QUEUE_CTRL:
            return writeQueueCtrl(fp, &b.queueCtrlLog);
        case EVENT_HOST_CTRL:
            return writeHostCtrl(fp, &b.hostCtrlLog);
        case EVENT_HBD_DIE:
            return writeHbdDie(fp, &b.hbdDieLog);
        case EVENT_UNFULFILL:
            return writeUnfulfill(fp, &b.unfulfillLog);
        case EVENT_JOB_FINISH:
            return writeJobFinish(fp, &b.jobFinishLog);
        case EVENT_LOAD_INDEX:
            return writeLoadIndex(fp, &b.loadIndexLog);
        case EVENT_CHKPNT:
            return writeChkpnt(fp, &b.chkpntLog);
        case EVENT_MIG:
            return writeMig(fp, &b.migLog);
        case EVENT_HBD_START:
            return writeHbdStart(fp, &b.hbdStartLog);
        case EVENT_CAL_NEW:
        case EVENT_CAL_MODIFY:
        case EVENT_CAL_DELETE:
        case EVENT_CAL_UNDELETE:
            return writeCalNew(fp, &b.calNewLog);
        case EVENT_JOB_ACCEPT:
            return writeJobAccept(fp, &b.jobAcceptLog);
        case EVENT_JOB_EXECUTE:
            return writeJobExecute(fp, &b.jobExecuteLog);
        case EVENT_JOB_REQUEUE:
            return writeJobRequeue(fp, &b.jobRequeueLog);
        case EVENT_JOB_SIGACT:
            return writeJobSigact(fp, &b.jobSigactLog);
        case EVENT_NBD_JOB_STATUS:
            return writeNbdJobStatus(fp, &b.nbdJobStatusLog);
        case EVENT_JOB_START_ACCEPT:
            return writeJobStartAccept(fp, &b.jobStartAcceptLog);
        case EVENT_JOB_CLEAN:
            return writeJobClean(fp, &b.jobCleanLog);
        case EVENT_JOB_EXCEPTION:
            return writeJobException(fp, &b.jobExceptionLog);
        case EVENT_GRP_ADD:
        case EVENT_GRP_MOD:
            return writeGrpAdd(fp, &b.grpAddLog);
        case EVENT_GRP_CTRL:
            return writeGrpCtrl(fp, &b.grpCtrlLog);
        case EVENT_LOG_SWITCH:
            return writeLogSwitch(fp, &b.logSwitchLog);
        case EVENT_JOB_MODIFY2:
            return writeJobModify2(fp, &b.jobModify2Log);
        case EVENT_GRP_STATUS:
            return writeGrpStatus(fp, &b.grpStatusLog);
        case EVENT_JOB_EXT_MSG:
            return writeJobExternalMsg(fp, &b.jobExternalMsgLog);
        case EVENT_JOB_ATTA_DATA:
            return writeJobAttaData(fp, &b.jobExternalMsgLog);
        case EVENT_NBD_UNREPORTED_STATUS:
            return writeNbdUnreportedStatus(fp, &b.nbdUnreportedStatusLog);
        case EVENT_HGHOST_CTRL:
            return writeHgHostCtrl(fp, &b.hgHostCtrlLog);
        case EVENT_JOB_SWITCH2:
            return writeJobSwitch2(fp, &b.jobSwitch2Log);
        case EVENT_JOB_ATTR_SET:
            return writeJobAttrSet(fp, &b.jobAttrSetLog);
        case EVENT_TASK_FINISH:
            return writeTaskFinish(fp, &b.taskFinishLog);
        case EVENT_JOB_RESIZE_NOTIFY_START:
            return writeJobResizeNotifyStart(fp, &b.jobResizeNotifyStartLog);
        case EVENT_JOB_RESIZE_NOTIFY_ACCEPT:
            return writeJobResizeNotifyAccept(fp, &b.jobResizeNotifyAcceptLog);
        case EVENT_JOB_RESIZE_NOTIFY_DONE:
            return writeJobResizeNotifyDone(fp, &b.jobResizeNotifyDoneLog);
        case EVENT_JOB_RESIZE_RELEASE:
            return writeJobResizeRelease(fp, &b.jobResizeReleaseLog);
        case EVENT_JOB_RESIZE_CANCEL:
            return writeJobResizeCancel(fp, &b.jobResizeCancelLog);
        case EVENT_JOB_RESIZE:
            return writeJobResize(fp, &b.jobResizeLog);
        case EVENT_JOB_CHUNK:
            return writeJobChunk(fp, &b.jobChunkLog);
        case EVENT_CPUPROFILE_STATUS:
            return writeCpuProfileStatus(fp, &b.cpuProfileStatusLog);
        case EVENT_ADRSV_FINISH:
            return writeRsvFinish(fp, &b.rsvFinishLog);
        case EVENT_JOB_OCCUPY_REQ:
            return writeJobOccupyReq(fp, &b.jobOccupyReqLog);
        case EVENT_JOB_VACATED:
            return writeJobVacated(fp, &b.jobVacatedLog);
        case EVENT_JOB_FORWARD:
            return writeJobForward(fp, &b.jobForwardLog);
        case EVENT_JOB_ACCEPTACK:
            return writeJobAcceptAck(fp, &b.jobAcceptAckLog);
        case EVENT_JOB_STAT_ACK:
            return writeJobStatAck(fp, &b.jobStatAckLog);
        case EVENT_JOB_SIGNAL:
            return writeJobSignal(fp, &b.jobSignalLog);
        case EVENT_JOB_MSG:
            return writeJobMsg(fp, &b.jobMsgLog);
        case EVENT_JOB_MSG_ACK:
            return writeJobMsgAck(fp, &b.jobMsgLog);
        case EVENT_JOB_FORCE:
            return writeJobForce(fp, &b.jobForceLog);
        case EVENT_JOB_PROVISION_START:
            return writeJobProvisionStart(fp, &b.jobProvisionStartLog);
        case EVENT_JOB_PROVISION_END:
            return writeJobProvisionEnd(fp, &b.jobProvisionEndLog);
        case EVENT_JOB_FANOUT_INFO:
            return writeJobFanoutInfo(fp, &b.fanoutInfoEntry);
        default:
            return -1;
    }
}

// The system calls of eventAppendWhole_, replaced by tests.
eventWriteSeam_ gSeam = {::write, ::ftruncate};

// All n bytes with as many writes as it takes: the number written, fewer
// than n when a write failed.
size_t writeAll(int fd, const char *p, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = gSeam.write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    return done;
}

// The files whose last write left a torn record that could not be cut
// back: the next record written to one of them starts with a line end, so
// that the torn bytes read as one bad line of their own.
std::mutex gTornLock;
std::vector<std::pair<dev_t, ino_t>> gTorn;

bool isTorn(const struct stat &st) {
    std::lock_guard<std::mutex> hold(gTornLock);
    return std::find(gTorn.begin(), gTorn.end(), std::make_pair(st.st_dev, st.st_ino)) != gTorn.end();
}

void markTorn(const struct stat &st, bool torn) {
    std::lock_guard<std::mutex> hold(gTornLock);
    auto at = std::find(gTorn.begin(), gTorn.end(), std::make_pair(st.st_dev, st.st_ino));
    if (torn && at == gTorn.end()) {
        try {
            gTorn.emplace_back(st.st_dev, st.st_ino);
        } catch (...) {}
    } else if (!torn && at != gTorn.end()) {
        gTorn.erase(at);
    }
}

// Whether the file of `size` bytes is empty or ends with a line end; false
// when it cannot be read (a write-only descriptor).
bool endsLine(int fd, off_t size) {
    if (size <= 0) return true;
    char last = 0;
    return pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

// The codes that have a name but are never written.
bool skipped(int type) { return type == 55 || type == 57 || (type >= 68 && type <= 71); }

// The name a record of `type` is written under, or null when it is refused.
const char *writableName(int type) {
    if (type < 1 || type > EVENT_TYPE_MAX || type == 58) return nullptr;
    return eventTypeName_(type);
}

}  // namespace

int eventFormatRecord_(eventRec *rec, char **text, size_t *len) {
    *text = nullptr;
    *len = 0;
    if (rec == nullptr) return kUnknown;
    if (skipped(rec->type)) return 0;
    const char *name = writableName(rec->type);
    if (name == nullptr) return kUnknown;
    char *buf = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buf, &size);
    if (mem == nullptr) return kNoMem;
    int rc = 0;
    if (fprintf(mem, "\"%s\" \"%s\" %d", name, rec->version, static_cast<int>(rec->eventTime)) < 0) rc = kWriteFail;
    if (rc == 0) {
        int body = writeBody(mem, rec);
        rc = body < 0 ? kUnknown : body;
    }
    if (fclose(mem) != 0 && rc == 0) rc = kNoMem;
    if (rc != 0) {
        free(buf);
        return rc;
    }
    *text = buf;
    *len = size;
    return 0;
}

int eventAppendWhole_(FILE *fp, const char *text, size_t len) {
    if (fp == nullptr) return kWriteFail;
    const int fd = fileno(fp);
    if (fd < 0) return fwrite(text, 1, len, fp) == len ? 0 : kWriteFail;  // a memory stream
    // What the stream held before belongs to earlier records: it goes out
    // first, and the record itself is one write of the descriptor.
    if (fflush(fp) != 0) return kWriteFail;
    const int flags = fcntl(fd, F_GETFL);
    const bool append = flags >= 0 && (flags & O_APPEND) != 0;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    const bool torn = known && isTorn(st);
    // After a torn record that stayed, this one starts on a line of its own.
    const bool lineEnd = torn && !endsLine(fd, st.st_size);
    char *joined = nullptr;
    if (lineEnd) {
        joined = static_cast<char *>(malloc(len + 1));
        if (joined == nullptr) return kNoMem;
        joined[0] = '\n';
        memcpy(joined + 1, text, len);
    }
    const char *data = joined != nullptr ? joined : text;
    const size_t n = joined != nullptr ? len + 1 : len;
    // The undo point: where this write lands. Another process may append
    // to the same file, so for an append-mode descriptor it is the file's
    // end now, not this stream's last position.
    const off_t start = lseek(fd, 0, append ? SEEK_END : SEEK_CUR);
    const size_t done = writeAll(fd, data, n);
    free(joined);
    bool left = false;  // torn bytes stay in the file
    if (done > 0 && done < n) {
        // Cut back only while the file still ends with this write's bytes:
        // a record appended after them is another writer's and stays.
        struct stat now;
        left = !(start >= 0 && fstat(fd, &now) == 0 && now.st_size == start + static_cast<off_t>(done) &&
                 gSeam.ftruncate(fd, start) == 0);
    }
    if (known) markTorn(st, done < n && (torn || left));
    // The stream goes on where the descriptor is.
    clearerr(fp);
    if (done < n && !left && start >= 0) lseek(fd, start, SEEK_SET);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0) fseeko(fp, at, SEEK_SET);
    return done == n ? 0 : kWriteFail;
}

void eventSetWriteSeam_(const eventWriteSeam_ *seam) {
    gSeam.write = seam != nullptr && seam->write != nullptr ? seam->write : ::write;
    gSeam.ftruncate = seam != nullptr && seam->ftruncate != nullptr ? seam->ftruncate : ::ftruncate;
}

int vqb_puteventrec(FILE *fp, eventRec *rec) {
    char *text = nullptr;
    size_t len = 0;
    int rc = eventFormatRecord_(rec, &text, &len);
    if (rc == 0 && text != nullptr) rc = eventAppendWhole_(fp, text, len);
    free(text);
    vqberrno = rc;
    return rc == 0 ? 0 : -1;
}

int vqb_puteventrecRaw(FILE *fp, eventRec *, const char *line) {
    if (line == nullptr || line[0] == '\0') return 0;
    size_t n = strlen(line);
    int rc;
    if (line[n - 1] == '\n') {
        rc = eventAppendWhole_(fp, line, n);
    } else {
        char *whole = static_cast<char *>(malloc(n + 1));
        if (whole == nullptr) {
            vqberrno = kNoMem;
            return -1;
        }
        memcpy(whole, line, n);
        whole[n] = '\n';
        rc = eventAppendWhole_(fp, whole, n + 1);
        free(whole);
    }
    if (rc != 0) {
        vqberrno = rc;
        return -1;
    }
    return 0;
}
