/*
 * Logs, at LOG_ERR, the errors that several section readers share; each text comes from catalogue
 * set 33 through confMsg, with the English wording as the fallback.
 */
#include "base/conf/conf_msg.h"

#include "base/conf/section_reader.h"

void logPrematureEOF_(const char *fn, const char *file, int line, const char *section) {
    vq_syslog(LOG_ERR, confMsg(33, 33, "%s: %s(%d): Premature EOF in section %s"), fn, file, line, section);
}

void logHorizontalSection_(const char *fn, const char *file, int line, const char *section) {
    vq_syslog(
        LOG_ERR,
        confMsg(33, 40,
                "%s: File %s at line %d: Horizontal %s section not implemented yet; use vertical format; "
                "section ignored"),
        fn, file, line, section);
}

void skipHorizontalSection_(const char *fn, FILE *fp, const char *file, int *lineNum, const char *logName,
                            const char *skipName) {
    // Logged first: doSkipSection gets lineNum by pointer, and the message must give the line as
    // it was before the skip.
    logHorizontalSection_(fn, file, *lineNum, logName);
    doSkipSection(fp, lineNum, file, skipName);
}

void logAllocFailed_(const char *fn, const char *call) {
    vq_syslog(LOG_ERR, confMsg(33, 2, "%s: %s() failed, %m."), fn, call);
}
