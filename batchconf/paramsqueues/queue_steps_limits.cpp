// The first keyword steps of a Queue section: priority, nice value and job
// limits, windows, the default host list, CPU and run limits,
// warning actions, the resource limits; then checkpointing, the switches,
// the import backlogs and the scheduling delays.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/conf/time_window.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batchconf/paramsqueues/job_controls.h"
#include "batchconf/paramsqueues/paired_limits.h"
#include "batchconf/paramsqueues/queue_limits.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/paramsqueues/yes_no_attributes.h"
#include "batchconf/usershosts/cu_types.h"

namespace {

// Passed to the two warning-action parsers as the location phrase for their messages.
const char *kSection = "in section Queue ending";
// The value my_atof gives back for refused input, whatever limits it was called with. It is a
// power of two and so exact as a float, which makes comparing with == reliable.
const float kFloatUnset = 2147483648.0f;

// An integer keyword accepted from lo to INT_MAX - 1; a refused value logs
// the keyword's text (value, then the bound) and stores INT_MAX.
struct intRow {
    int key;
    int32_t queueInfoEnt::*field;
    // Smallest accepted value. my_atoi excludes its limits, so intStep passes lo - 1.
    int lo;
    int num;
    const char *text;
};

#define QTEXT(t) "%s: File %s in section Queue ending at line %d: " t
// The order is used by queueStepsLimits_: row 0 runs before PJOB_LIMIT and the rest after it, so a
// new row belongs behind the first.
const intRow kJobLimits[] = {
    {QK_UJOB_LIMIT, &queueInfoEnt::userJobLimit, 0, 5286,
     QTEXT("UJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored")},
    {QK_QJOB_LIMIT, &queueInfoEnt::queueJobLimit, 0, 5289,
     QTEXT("QJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored")},
    {QK_HJOB_LIMIT, &queueInfoEnt::hostJobLimit, 0, 5290,
     QTEXT("HJOB_LIMIT value <%s> is not an integer between 0 and %d; ignored")},
    {QK_JOB_OVERRUN, &queueInfoEnt::overRunLimit, 1, 5490,
     QTEXT("JOB_OVERRUN value <%s> is not a positive integer between 1 and %d; ignored")},
    {QK_JOB_UNDERRUN, &queueInfoEnt::underRunLimit, 1, 5491,
     QTEXT("JOB_UNDERRUN value <%s> is not a positive integer between 1 and %d; ignored")},
};

// The result is stored before it is checked, so a refused value leaves INT_MAX in the field.
// JOB_OVERRUN has lo 1, so my_atoi gets 0 as its excluded limit and "0" is refused, while "1" is
// stored. These keywords have no NQS test.
void intStep(queueStepCtx &c, const intRow &r) {
    if (!c.has(r.key)) return;
    int v = my_atoi(c.val(r.key), INT_MAX, r.lo - 1);
    c.q->*r.field = v;
    if (v == INT_MAX) {
        vq_syslog(LOG_ERR, CONF_MSG(13, r.num, r.text), "do_Queues", c.fname, *c.lineNum, c.val(r.key),
                  INT_MAX - 1);
        vqberrno = 98;
    }
}

// A resource limit read as one integer into limits[entry].
struct limitRow {
    int key;
    // Index into q->limits. Other steps use the same numbering, for instance slot 9 for the run
    // limit, so an entry must not collide with theirs.
    int entry;
    int lo;
    int num;
    const char *text;
};
// These rows fill limits[] alone and leave defLimits[] untouched, unlike the paired limits below.
const limitRow kPlainLimits[] = {
    {QK_FILELIMIT, 1, 1, 5295, QTEXT("FILELIMIT value <%s> is not an integer between 0 and %d; ignored")},
    {QK_STACKLIMIT, 3, 1, 5297, QTEXT("STACKLIMIT value <%s> is not an integer between 0 and %d; ignored")},
    {QK_CORELIMIT, 4, 0, 5298, QTEXT("CORELIMIT value <%s> is not an integer between -1 and %d; ignored")},
    {QK_SWAPLIMIT, 8, 1, 5300, QTEXT("SWAPLIMIT value <%s> is not an integer between 0 and %d; ignored")},
};
struct pairedRow {
    int key;
    int entry;
};
// Each of these may carry a default as well as a maximum, so the entry selects the same slot in
// defLimits[] and limits[]. The name for messages comes from queueKeyNames_, indexed by the key.
const pairedRow kPairedLimits[] = {{QK_DATALIMIT, 2}, {QK_MEMLIMIT, 5}, {QK_PROCESSLIMIT, 10}};

// Has no failing path: bad values are recorded as 98 and the result is QSTEP_NEXT in all cases. It
// returns a step code so that queueStepsLimits_ can end with it.
int limitSteps(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    for (const limitRow &r : kPlainLimits) {
        if (!c.has(r.key)) continue;
        int v = my_atoi(c.val(r.key), INT_MAX, r.lo - 1);
        q->limits[r.entry] = v;
        if (v == INT_MAX) {
            vq_syslog(LOG_ERR, CONF_MSG(13, r.num, r.text), "do_Queues", c.fname, *c.lineNum, c.val(r.key),
                      INT_MAX);
            vqberrno = 98;
        }
    }
    for (const pairedRow &r : kPairedLimits)
        if (c.has(r.key))
            parseDefMaxLimit(&q->defLimits[r.entry], &q->limits[r.entry], c.fname, c.lineNum, "do_Queues", 0,
                             queueKeyNames_[r.key], c.val(r.key));
    // Here 0 means failure, the opposite of the parsers that signal it with a negative result.
    if (c.has(QK_PROCLIMIT) && parseProcLimit(c.val(QK_PROCLIMIT), q, c.fname, c.lineNum, "do_Queues") == 0)
        vqberrno = 98;
    return QSTEP_NEXT;
}

// RUN_WINDOW or DISPATCH_WINDOW into *field.
void windowStep(queueStepCtx &c, int key, char **field) {
    if (!c.has(key)) return;
    // The old window is released before the new text is parsed, and the field then takes whatever
    // parsewindow returns, so it never keeps pointing at the freed block.
    free(*field);
    *field = parsewindow(c.val(key), c.fname, c.lineNum, "Queue");
    // parsewindow reports a bad window through vqerrno. The code is turned into 98 in vqberrno and
    // then cleared, since this function runs twice in a row and a leftover 68 could make a good
    // DISPATCH_WINDOW look bad after a bad RUN_WINDOW.
    if (vqerrno == 68) {
        vqerrno = 0;
        vqberrno = 98;
    }
}

// CHKPNT: "directory [period-minutes]".
int chkpntStep(queueStepCtx &c) {
    if (!c.has(QK_CHKPNT)) return QSTEP_NEXT;
    queueInfoEnt *q = c.q;
    if (c.nqs()) {
        QWARN(c, 5443, "CHKPNT cannot be specified for an NQS queue; ignored");
        return QSTEP_NEXT;
    }
    // The word scan works through a writable cursor, so it gets a private copy and the keyword's
    // own text stays whole for the message about its length.
    std::string text = c.val(QK_CHKPNT);
    char *cursor = text.data();
    char *dirWord = getNextWord_(&cursor);
    if (dirWord == nullptr) return QSTEP_NEXT;
    // Copied before the next getNextWord_ call, so the directory no longer depends on the buffer
    // being scanned.
    std::string dir = dirWord;
    // Only the directory word is measured: 4000 characters pass and 4001 are refused. The queue is
    // kept without checkpointing.
    if (dir.size() > 4000) {
        QWARN(c, 5439, "CHKPNT of the queue <%s> is too long <%s>; ignoring", q->name, c.val(QK_CHKPNT));
        return QSTEP_NEXT;
    }
    // Stays 0 when there is no second word, which is accepted.
    long period = 0;
    if (char *pw = getNextWord_(&cursor)) {
        // Leading decimal digits, a leading minus sign making it negative.
        const char *p = pw;
        bool neg = *p == '-';
        if (neg) p++;
        while (*p >= '0' && *p <= '9' && period <= INT_MAX / 60) period = period * 10 + (*p++ - '0');
        // The digit loop stops as soon as the number passes INT_MAX / 60, which is 35791394, so it
        // cannot overflow even where long has 32 bits. Capped there, the product with 60 is
        // 2147483640 and still fits an int. Characters after the digits are ignored, so "30m"
        // gives 30.
        if (period > INT_MAX / 60) period = INT_MAX / 60;
        if (neg) period = -period;
    }
    // A negative period such as "-5" drops the whole queue, unlike the directory that is too long.
    // "-0" passes as 0.
    if (period < 0) {
        QWARN(c, 5441, " options for CHKPNT of the queue <%s> is invalid ; ignoring", q->name);
        vq_syslog(LOG_ERR, CONF_MSG(13, 5442, "%s: invalid checkpoint period"), "do_Queues");
        return QSTEP_DROP;
    }
    if (!queueCopy_(&q->chkpntDir, dir.c_str())) return QSTEP_DROP;
    // The keyword is in minutes and the field holds sixty times that: "30" is stored as 1800. The
    // attribute is set only once the directory has been copied, so a queue marked for
    // checkpointing has a directory.
    q->chkpntPeriod = static_cast<int>(period * 60);
    q->attributes |= Q_ATTRIB_CHKPNT;
    return QSTEP_NEXT;
}

// IMPT_JOBBKLG and IMPT_SLOTBKLG: "infinit" or 0 .. INT_MAX - 1, only on a
// queue whose section gives RCVJOBS_FROM.
void backlogStep(queueStepCtx &c, int key, int32_t *field, bool slots) {
    if (!c.has(key)) return;
    const char *v = c.val(key);
    // On an NQS queue the field keeps its earlier value, whereas the two later refusals store -1.
    if (c.nqs()) {
        if (slots)
            QWARN(c, 6288, "IMPT_SLOTBKLG cannot be specified for an NQS queue. Line ignored.");
        else
            QWARN(c, 5097, "IMPT_JOBBKLG cannot be specified for an NQS queue; ignored");
        return;
    }
    // INT_MAX has two meanings here: the wanted result for "infinit" and the refusal mark of
    // my_atoi. The second comparison with the word tells them apart, so 2147483647 written as a
    // number is refused while "infinit" goes on.
    int n = strcasecmp(v, "infinit") == 0 ? INT_MAX : my_atoi(v, INT_MAX, -1);
    if (n == INT_MAX && strcasecmp(v, "infinit") != 0) {
        if (slots)
            QWARN(c, 6289, "Value <%s> of IMPT_SLOTBKLG is not an integer between 0 and %d. Line ignored", v,
                  INT_MAX - 1);
        else
            QWARN(c, 5098, "IMPT_JOBBKLG value <%s> is not an integer greater than -1; ignored", v);
        *field = -1;
        return;
    }
    // Tested after the value, so a bad number on a queue without RCVJOBS_FROM is logged as a bad
    // number only. RCVJOBS_FROM is looked up in the section itself, so this works wherever that
    // keyword is processed.
    if (c.val(QK_RCVJOBS_FROM) == nullptr) {
        if (slots)
            QWARN(c, 6290,
                  "IMPT_SLOTBKLG must be set on a receive queue. IMPT_SLOTBKLG value <%s> cannot apply to a "
                  "local "
                  "or send queue. Line ignored.",
                  v);
        else
            QWARN(c, 5100, "IMPT_JOBBKLG value <%s> does not apply to a local or sent queue; ignored", v);
        *field = -1;
        return;
    }
    *field = n;
}

// JOB_ACCEPT_INTERVAL and NEW_JOB_SCHED_DELAY: 0 .. INT_MAX - 1.
void delayStep(queueStepCtx &c, int key, int32_t *field, int nqsNum, const char *nqsText, int badNum,
               const char *badText) {
    if (!c.has(key)) return;
    if (c.nqs()) {
        vq_syslog(LOG_ERR, CONF_MSG(13, nqsNum, nqsText), "do_Queues", c.fname, *c.lineNum);
        vqberrno = 98;
        return;
    }
    int v = my_atoi(c.val(key), INT_MAX, -1);
    // Unlike intStep, a refusal leaves the field alone, so INT_MAX never gets into it from here.
    if (v == INT_MAX) {
        vq_syslog(LOG_ERR, CONF_MSG(13, badNum, badText), "do_Queues", c.fname, *c.lineNum, c.val(key));
        vqberrno = 98;
        return;
    }
    *field = v;
}

}  // namespace

// The first of the step groups. It settles limits[9], which partitionSteps later tests for
// INTERRUPTIBLE_BACKFILL. The queue is dropped only when copying DEFAULT_HOST_SPEC fails or the
// CPU and run limit parser runs out of memory.
int queueStepsLimits_(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    // Set before the keyword is looked at, so 1 stands when PRIORITY is absent or empty.
    q->priority = 1;
    if (c.has(QK_PRIORITY)) {
        q->priority = my_atoi(c.val(QK_PRIORITY), INT_MAX, 0);
        if (q->priority == INT_MAX)
            QWARN(c, 5284, "Priority value <%s> is not a positive integer between 1 and %d; ignored",
                  c.val(QK_PRIORITY), INT_MAX - 1);
    }
    if (c.has(QK_NICE)) {
        // The limits are excluded, so -32766 to 32766 is accepted and the cast to int16_t loses
        // nothing. A refused value is not stored.
        int v = my_atoi(c.val(QK_NICE), 32767, -32767);
        if (v == INT_MAX)
            QWARN(c, 5285, "Nice value <%s> must be an integer; ignored", c.val(QK_NICE));
        else
            q->nice = static_cast<int16_t>(v);
    }
    intStep(c, kJobLimits[0]);
    if (c.has(QK_PJOB_LIMIT)) {
        if (c.nqs()) {
            QWARN(c, 5288, "PJOB_LIMIT cannot be specified for an NQS queue; ignored");
        } else {
            q->procJobLimit = my_atof(c.val(QK_PJOB_LIMIT), kFloatUnset, -1.0f);
            if (q->procJobLimit == kFloatUnset)
                QWARN(c, 5287,
                      "PJOB_LIMIT value <%s> is not a positive float number between 0 and %f; ignored",
                      c.val(QK_PJOB_LIMIT), static_cast<double>(kFloatUnset));
        }
    }
    // Starts at 1 because row 0, UJOB_LIMIT, has already run above.
    for (size_t i = 1; i < sizeof kJobLimits / sizeof kJobLimits[0]; i++) intStep(c, kJobLimits[i]);
    if (c.has(QK_JOB_IDLE)) {
        // Both limits are excluded: 0.5 is stored while 0 and 1 are refused. The upper limit is 1
        // here, yet refusal still shows as kFloatUnset.
        q->idleFactor = my_atof(c.val(QK_JOB_IDLE), 1.0f, 0.0f);
        if (q->idleFactor == kFloatUnset)
            QWARN(c, 5492, "JOB_IDLE value <%s> is not a positive float between 0 and %d; ignored",
                  c.val(QK_JOB_IDLE), 1);
    }

    // Only RUN_WINDOW is refused on an NQS queue; DISPATCH_WINDOW is parsed for every queue that
    // gives it.
    if (c.has(QK_RUN_WINDOW) && c.nqs())
        QWARN(c, 5291, "RUN_WINDOW cannot be specified for an NQS queue; ignored");
    else
        windowStep(c, QK_RUN_WINDOW, &q->runWindow);
    windowStep(c, QK_DISPATCH_WINDOW, &q->dispatchWindow);
    if (c.has(QK_DEFAULT_HOST_SPEC)) {
        const char *spec = c.val(QK_DEFAULT_HOST_SPEC);
        // The name is checked only when options is not zero, and it is enough that it matches
        // either a host model or a host. With options at 0 it is copied unchecked.
        if (c.options != 0 && findModelFactor(spec, c.info) == nullptr && findHostFactor(spec) == nullptr)
            QWARN(c, 5292, "Invalid value <%s> for %s; ignored", spec, "DEFAULT_HOST_SPEC");
        else if (!queueCopy_(&q->defaultHostSpec, spec))
            return QSTEP_DROP;
    }
    // Gets the whole key table, since it picks out the CPU and run limit keywords itself. Only a
    // memory failure, 0 together with vqberrno 55, drops the queue.
    if (parseCpuAndRunLimit(c.keys, q, c.fname, c.lineNum, "do_Queues", c.info, c.options) == 0 &&
        vqberrno == 55)
        return QSTEP_DROP;
    // Must follow the parse above: the run limit is read for every queue and then taken back on an
    // NQS one. INT_MAX in slot 9 stands for no run limit, so the warning appears only if one had
    // been set.
    if (c.nqs() && q->limits[9] != INT_MAX) {
        q->limits[9] = INT_MAX;
        q->defLimits[9] = INT_MAX;
        QWARN(c, 5294, "RUNLIMIT cannot be specified for an NQS queue; ignored");
    }
    // A negative result from either warning-action parser is recorded as 98 and the queue is kept.
    if (c.has(QK_JOB_WARNING_ACTION) &&
        parseWarnActCmd(q, c.val(QK_JOB_WARNING_ACTION), c.fname, c.lineNum, kSection) < 0)
        vqberrno = 98;
    if (c.has(QK_JOB_ACTION_WARNING_TIME) &&
        parseWarnPeriod(q, c.val(QK_JOB_ACTION_WARNING_TIME), c.fname, c.lineNum, kSection) < 0)
        vqberrno = 98;
    return limitSteps(c);
}

// Runs before queueStepsPartition_, which relies on the BACKFILL bit set here. Checkpointing comes
// first and is the only step here that can drop the queue.
int queueStepsSwitches_(queueStepCtx &c) {
    queueInfoEnt *q = c.q;
    if (chkpntStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (const char *v = c.val(QK_RERUNNABLE)) {
        if (c.nqs()) {
            QWARN(c, 5444, "RERUNNABLE cannot be specified for an NQS queue; ignored");
        } else {
            // queueYesNo_ gives 1 for yes, 0 for no and a negative number for other text. Text
            // that is neither clears the bit just as no does, and is logged as well.
            int yn = queueYesNo_(v);
            if (yn == 1)
                q->attributes |= Q_ATTRIB_RERUNNABLE;
            else
                q->attributes &= ~Q_ATTRIB_RERUNNABLE;
            if (yn < 0)
                QWARN(c, 5445, " options for RERUNNABLE of the queue <%s> is not y|yes|n|no; ignoring",
                      q->name);
        }
    }
    if (const char *v = c.val(QK_USE_PAM_CREDS)) {
        // The raw result is stored, so the field is negative after an unrecognised value.
        q->usePamCreds = queueYesNo_(v);
        if (q->usePamCreds < 0)
            QWARN(c, 6210, " options for USE_PAM_CREDS of the queue <%s> is not y|yes|n|no; ignoring",
                  q->name);
    }
    if (c.has(QK_EXCLUSIVE))
        checkCU_exclusive(c.fname, c.lineNum, q, &c.key(QK_EXCLUSIVE), Q_ATTRIB_EXCLUSIVE, "EXCLUSIVE");
    // Called without a presence test, so addBinaryAttributes is handed the entry even when the
    // section lacks the keyword.
    addBinaryAttributes(c.fname, c.lineNum, q, c.key(QK_BACKFILL), Q_ATTRIB_BACKFILL, "BACKFILL");
    addBinaryAttributes(c.fname, c.lineNum, q, c.key(QK_IGNORE_DEADLINE), Q_ATTRIB_IGNORE_DEADLINE,
                        "IGNORE_DEADLINE");
    // Reports the keyword whenever it is present, even with an empty value, and stores nothing.
    if (c.val(QK_EXCL_RMTJOB) != nullptr)
        QWARN(c, 5150, "EXCL_RMTJOB is obsolete. This parameter will be ignored.");
    addBinaryAttributes(c.fname, c.lineNum, q, c.key(QK_ENQUE_INTERACTIVE_AHEAD),
                        Q_ATTRIB_ENQUE_INTERACTIVE_AHEAD, "ENQUE_INTERACTIVE_AHEAD");
    if (c.val(QK_FL_FAST_SCHEDULE) != nullptr)
        QWARN(c, 5150, "FL_FAST_SCHEDULE is obsolete. This parameter will be ignored.");

    backlogStep(c, QK_IMPT_JOBBKLG, &q->imptJobBklg, false);
    backlogStep(c, QK_IMPT_SLOTBKLG, &q->imptSlotBklg, true);
    if (const char *v = c.val(QK_INTERACTIVE)) {
        // Yes is the normal state and sets neither bit. An unknown value also leaves both bits as
        // they were.
        if (strcasecmp(v, "n") == 0 || strcasecmp(v, "no") == 0)
            q->attributes |= Q_ATTRIB_NO_INTERACTIVE;
        else if (strcasecmp(v, "only") == 0)
            q->attributes |= Q_ATTRIB_ONLY_INTERACTIVE;
        else if (strcasecmp(v, "y") != 0 && strcasecmp(v, "yes") != 0)
            QWARN(c, 5311, "INTERACTIVE value <%s> is not one of 'Y', 'y', 'N', 'n' or 'ONLY'; ignored", v);
    }
    delayStep(c, QK_JOB_ACCEPT_INTERVAL, &q->acceptInterval, 5312,
              QTEXT("JOB_ACCEPT_INTERVAL cannot be specified for an NQS queue; ignored"), 5313,
              QTEXT("JOB_ACCEPT_INTERVAL value <%s> is not an integer greater than -1; ignored"));
    delayStep(c, QK_NEW_JOB_SCHED_DELAY, &q->schedDelay, 5314,
              QTEXT("NEW_JOB_SCHED_DELAY cannot be specified for an NQS queue; ignored"), 5315,
              QTEXT("NEW_JOB_SCHED_DELAY value <%s> is not an integer greater than -1; ignored"));
    return QSTEP_NEXT;
}
