/*
 * Turns the job control values of a queue section into fields of its queueInfoEnt. Each parser
 * works alone on one keyword's value and writes straight into the queue, so what was stored before
 * an error remains. Action texts are heap strings owned by the queue, and replacing one frees the
 * old text first. Most refusals set vqberrno to 98, which the caller can see beside the return
 * value.
 */
#include "batchconf/paramsqueues/job_controls.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/signal_names.h"

namespace {

const char kSigActFn[] = "parseSigActCmd";

void skipBlanks(char *&p) {
    while (*p && isspace(static_cast<unsigned char>(*p))) p++;
}

// The field must be null or a heap text, as it is freed here. When a keyword occurs twice the
// later action wins.
void storeAction(char *&field, const char *text) {
    free(field);
    field = putstr_(strcmp(text, "CHKPNT") == 0 ? "SIG_CHKPNT" : text);
}

}  // namespace

// Each pass takes one KEYWORD[text] group and leaves p at the next. With "SUSPEND[CHKPNT]
// RESUME[run]" the first pass stores "SIG_CHKPNT" in suspendActCmd, and the second starts at
// RESUME and stores "run". An empty or blank value returns 0 and changes nothing.
int parseSigActCmd(queueInfoEnt *q, char *value, const char *fileName, int *lineNum, const char *section) {
    if (!q || !value) return 0;
    const char *sect = section ? section : "";
    int line = lineNum ? *lineNum : 0;
    char *p = value;
    skipBlanks(p);
    while (*p) {
        char *word = getNextWord1_(&p);
        if (!word) {
            if (fileName)
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 5408, "%s:File %s %s at line %d: SUSPEND, RESUME or TERMINATE is missing"),
                    kSigActFn, fileName, sect, line);
            vqberrno = 98;
            return -1;
        }
        // Points at the queue's own field, so the code below can store any of the three actions
        // the same way.
        char **field = nullptr;
        bool resume = false;
        if (strcmp(word, "SUSPEND") == 0) {
            field = &q->suspendActCmd;
        } else if (strcmp(word, "RESUME") == 0) {
            field = &q->resumeActCmd;
            resume = true;
        } else if (strcmp(word, "TERMINATE") == 0) {
            field = &q->terminateActCmd;
        } else {
            if (fileName)
                vq_syslog(LOG_ERR, CONF_MSG(13, 5409, "%s:File %s %s at line %d: wrong KEYWORD"), kSigActFn,
                          fileName, sect, line);
            vqberrno = 98;
            return -2;
        }
        // Blanks are allowed between the keyword and its '['.
        skipBlanks(p);
        if (*p != '[') {
            if (fileName)
                vq_syslog(LOG_ERR, CONF_MSG(13, 5410, "%s:File %s %s at line %d: '[' is missing"), kSigActFn,
                          fileName, sect, line);
            vqberrno = 98;
            return -3;
        }
        p++;
        skipBlanks(p);
        // The first ']' ends the text, so an action cannot contain that character.
        char *close = strchr(p, ']');
        if (!close) {
            if (fileName)
                vq_syslog(LOG_ERR, CONF_MSG(13, 5411, "%s:File %s %s at line %d: ']' is missing"), kSigActFn,
                          fileName, sect, line);
            vqberrno = 98;
            return -5;
        }
        *close = '\0';
        // p is now the bare action text, cut at ']'. Its leading blanks are gone but trailing ones
        // stay, so "[CHKPNT ]" does not compare equal to CHKPNT. The length is tested first, and a
        // text that is too long leaves the field as it was.
        if (close - p > JOB_CONTROL_TEXT_MAX) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5424,
                         "%s: File %s in section Queue ending at line %d:JOB_CONTROLS of the queue <%s> is "
                         "too long;the number of characters must be less than or equal to %d; ignoring"),
                kSigActFn, fileName ? fileName : "", line, q->name ? q->name : "", JOB_CONTROL_TEXT_MAX);
            vqberrno = 98;
        } else if (resume && strcmp(p, "CHKPNT") == 0) {
            if (fileName)
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5412, "%s: File %s %s at line %d: 'CHKPNT' is not valid in RESUME"),
                          kSigActFn, fileName, sect, line);
            return -7;
        } else {
            storeAction(*field, p);
        }
        // Steps over the terminator written in place of ']'; skipping blanks here lets the loop
        // condition end the value cleanly after trailing spaces.
        p = close + 1;
        skipBlanks(p);
    }
    return 0;
}

int terminateWhen(queueInfoEnt *q, char *value, const char *fileName, int *lineNum, const char *section) {
    if (!q || !value) return 0;
    char *p = value;
    while (char *word = getNextWord_(&p)) {
        // INT_MAX stands for a refused word: it is not negative, so the test below rejects
        // anything but the four listed words.
        int sig = INT_MAX;
        if (strcmp(word, "USER") == 0 || strcmp(word, "LOAD") == 0 || strcmp(word, "PREEMPT") == 0 ||
            strcmp(word, "WINDOW") == 0)
            sig = sigNameToValue_((std::string("SIG_SUSP_") + word).c_str());
        // A suspend reason has a negative value and its negation is the sigMap index, so -5
        // selects sigMap[5]. Both bounds are checked before the write.
        if (sig >= 0 || -sig >= QUEUE_SIGMAP_COUNT) {
            if (fileName)
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5413, "%s:File %s %s at line %d: LOAD, WINDOW or PREEMPT is missing"),
                          kSigActFn, fileName, section ? section : "", lineNum ? *lineNum : 0);
            vqberrno = 98;
            return -1;
        }
        q->sigMap[-sig] = SIGMAP_TERMINATE;
    }
    return 0;
}

// parseWarningAction hands back a text that is either passed on to the queue or freed here. On
// refusal the queue keeps its former warningAction.
int parseWarnActCmd(queueInfoEnt *q, char *value, const char *fileName, int *lineNum, const char *) {
    if (!q) return -1;
    const char *p = value ? value : "";
    while (*p && isspace(static_cast<unsigned char>(*p))) p++;
    char *action = parseWarningAction(p);
    // The null test comes first so that getSigVal is not called without an action. CHKPNT is
    // accepted by its text alone, without asking getSigVal.
    if (action && (strcmp(p, "CHKPNT") == 0 || getSigVal(action) >= 0)) {
        free(q->warningAction);
        q->warningAction = action;
        return 0;
    }
    vq_syslog(
        LOG_ERR,
        CONF_MSG(13, 5406,
                 "%s: File %s in section Queue at line %d: Value <%s> of %s is an invalid signal; ignored."),
        "parseWarnActCmd", fileName ? fileName : "", lineNum ? *lineNum : 0, p, "JOB_WARN_ACTION");
    vqberrno = 98;
    free(action);
    return -1;
}

int parseWarnPeriod(queueInfoEnt *q, char *value, const char *fileName, int *lineNum, const char *) {
    if (!q) return -1;
    // The field is written before the check, so a refused value overwrites any earlier period and
    // ends as -1. Zero is refused as well.
    q->warningTimePeriod = parseWarningPeriod(value);
    if (q->warningTimePeriod > 0) return 0;
    vq_syslog(
        LOG_ERR,
        CONF_MSG(13, 5405,
                 "%s: File %s in section Queue at line %d: Value <%s> of %s can't be converted to a positive "
                 "integer between 1 and %d; ignored."),
        "parseWarnPeriod", fileName ? fileName : "", lineNum ? *lineNum : 0, value ? value : "",
        "JOB_WARN_TIME_PERIOD", 35791394);
    vqberrno = 98;
    q->warningTimePeriod = -1;
    return -1;
}
