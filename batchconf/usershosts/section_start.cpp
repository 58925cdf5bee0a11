/*
 * Fetches a section's first line, or logs a problem and skips the section; each failure leaves
 * batch error 98.
 */
#include "batchconf/usershosts/section_start.h"

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"

char *sectionFirstLine_(confHandle *conf, const char *fn, const char *fname, int *lineNum,
                        const char *section) {
    char *line = getNextLineC_conf(conf, lineNum, 1);
    if (!line) {
        vq_syslog(LOG_ERR, MSG_PREMATURE_EOF, fn, fname, *lineNum);
        vqberrno = 98;
        return nullptr;
    }
    // A section that ends at once is logged only as a warning, yet the caller gets null just as at
    // end of file.
    if (isSectionEnd(line, fname, lineNum, section)) {
        vq_syslog(LOG_WARNING, CONF_MSG(13, 5052, "%s: File %s at line %d: Empty %s section"), fn, fname,
                  *lineNum, section);
        vqberrno = 98;
        return nullptr;
    }
    return line;
}

int skipSection_(confHandle *conf, const char *fn, const char *fname, int *lineNum, const char *section,
                 int level, const char *message) {
    // Logged before skipping, because doSkipSection_conf receives the line counter and the message
    // should give the line where the problem was met. `message` must take function, file, line and
    // section in that order.
    vq_syslog(level, message, fn, fname, *lineNum, section);
    vqberrno = 98;
    doSkipSection_conf(conf, lineNum, fname, section);
    return 0;
}
