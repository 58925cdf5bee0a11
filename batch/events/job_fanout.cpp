// The JOB_FANOUT_INFO record body; see batch/events/job_fanout.h.
#include "batch/events/job_fanout.h"

#include <cstdlib>
#include <cstring>

#include "batch/core/batch_errno.h"

int readJobFanoutInfo(const char *text, fanoutInfoEntry *body) {
    if (text == nullptr || body == nullptr) return VQBE_SYS_CALL;
    fileHandleType = 0;
    return handleFanoutFileStream(const_cast<char *>(text), body) == 0 ? 0 : VQBE_SYS_CALL;
}

int readJobFanoutInfoCtx_(const char *text, const char *end, fanoutInfoEntry *body, eventParseCtx *) {
    // The stream reads a terminated text: a copy of the line's rest.
    const size_t n = text < end ? static_cast<size_t>(end - text) : 0;
    char *line = static_cast<char *>(malloc(n + 1));
    if (line == nullptr) return VQBE_SYS_CALL;
    memcpy(line, text, n);
    line[n] = '\0';
    int rc = readJobFanoutInfo(line, body);
    free(line);
    return rc;
}

int writeJobFanoutInfo(FILE *fp, const fanoutInfoEntry *body) {
    if (fp == nullptr || body == nullptr) return VQBE_SYS_CALL;
    fileHandleType = 1;
    // Writing leaves the entry as it is.
    if (handleFanoutFileStream(fp, const_cast<fanoutInfoEntry *>(body)) != 0) return VQBE_SYS_CALL;
    return fputc('\n', fp) == EOF ? VQBE_SYS_CALL : 0;
}
