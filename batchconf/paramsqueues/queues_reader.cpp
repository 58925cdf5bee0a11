/*
 * Turns the Queue sections of a configuration file into an array of queue records. vqb_readqueue
 * clears the previous result and walks the Begin lines; do_Queues reads one section into a stack
 * record, runs the steps over it and hands it to addQueue. Records gather in the growing table of
 * queuesReader_, since their number is unknown and preemption is checked after the last section,
 * and are then copied into the holder. Table and holder share the same texts, which may be freed
 * through only one of them. A section that fails with vqberrno 55 ends the read; other failures
 * skip that section.
 */
#include "batchconf/paramsqueues/queues_reader.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cluster_hosts.h"
#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/conf/line_reader.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/str_util.h"
#include "batchconf/paramsqueues/hvalues_reader.h"
#include "batchconf/paramsqueues/nqs_queues.h"
#include "batchconf/paramsqueues/preempt_queues.h"
#include "batchconf/paramsqueues/queue_limits.h"
#include "batchconf/paramsqueues/queue_record.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/load_thresholds.h"
#include "batchconf/usershosts/reordered_info.h"
#include "batchconf/usershosts/section_start.h"
#include "batchconf/usershosts/users_reader.h"

// Zeroed at program start, so the null holder tells vqb_readqueue that no read has made one yet.
queuesReaderState queuesReader_;
int maxNqsQueues = 0;
int numNqsQueues = 0;

// The order must match the QK_ constants, because do_Queues puts entry k into key slot n + k and
// values are then fetched by constant. A name left out would still compile: the later names would
// shift by one and the last entry would be null.
const char *const queueKeyNames_[QK_COUNT] = {"QUEUE_NAME",
                                              "PRIORITY",
                                              "NICE",
                                              "UJOB_LIMIT",
                                              "PJOB_LIMIT",
                                              "RUN_WINDOW",
                                              "CPULIMIT",
                                              "FILELIMIT",
                                              "DATALIMIT",
                                              "STACKLIMIT",
                                              "CORELIMIT",
                                              "MEMLIMIT",
                                              "RUNLIMIT",
                                              "USERS",
                                              "HOSTS",
                                              "EXCLUSIVE",
                                              "DESCRIPTION",
                                              "MIG",
                                              "QJOB_LIMIT",
                                              "POLICIES",
                                              "NQS_QUEUES",
                                              "DISPATCH_WINDOW",
                                              "USER_SHARES",
                                              "DEFAULT_HOST_SPEC",
                                              "SNDJOBS_TO",
                                              "RCVJOBS_FROM",
                                              "PROCLIMIT",
                                              "ADMINISTRATORS",
                                              "PRE_EXEC",
                                              "POST_EXEC",
                                              "REQUEUE_EXIT_VALUES",
                                              "HJOB_LIMIT",
                                              "RES_REQ",
                                              "SLOT_RESERVE",
                                              "RESUME_COND",
                                              "STOP_COND",
                                              "JOB_STARTER",
                                              "SWAPLIMIT",
                                              "PROCESSLIMIT",
                                              "JOB_CONTROLS",
                                              "TERMINATE_WHEN",
                                              "PREEMPTION",
                                              "NEW_JOB_SCHED_DELAY",
                                              "MAX_RSCHED_TIME",
                                              "INTERACTIVE",
                                              "JOB_ACCEPT_INTERVAL",
                                              "BACKFILL",
                                              "IGNORE_DEADLINE",
                                              "CHKPNT",
                                              "RERUNNABLE",
                                              "EXCL_RMTJOB",
                                              "ENQUE_INTERACTIVE_AHEAD",
                                              "FL_FAST_SCHEDULE",
                                              "IMPT_JOBBKLG",
                                              "CHUNK_JOB_SIZE",
                                              "RESOURCE_RESERVE",
                                              "DEFAULT_EXTSCHED",
                                              "MANDATORY_EXTSCHED",
                                              "THREADLIMIT",
                                              "VX_RES_REQ",
                                              "JOB_WARNING_ACTION",
                                              "JOB_ACTION_WARNING_TIME",
                                              "FAIRSHARE_QUEUES",
                                              "DISPATCH_ORDER",
                                              "SLOT_SHARE",
                                              "SLOT_POOL",
                                              "JOB_OVERRUN",
                                              "JOB_UNDERRUN",
                                              "JOB_IDLE",
                                              "FAIRSHARE",
                                              "CPU_REQ",
                                              "LEND_HOSTS",
                                              "BORROW_HOSTS",
                                              "MAX_CPU_LEND",
                                              "HOST_REALLOCATION_WAIT_TIME",
                                              "JOB_SCHEDULING_INTERVAL",
                                              "QLY_TASK_STOP_GRACE_PERIOD",
                                              "MIN_SWM",
                                              "MAX_SWM",
                                              "SJOB_LIMIT",
                                              "PARTITION_TYPE",
                                              "INTERRUPTIBLE_BACKFILL",
                                              "SERVICE_INSTANCE_PREEMPTION",
                                              "APS_PRIORITY",
                                              "QUEUE_GROUP",
                                              "MAX_JOB_PREEMPT",
                                              "MAX_PREEXEC_RETRY",
                                              "MAX_JOB_REQUEUE",
                                              "SLOT_RESERVE_JLU_QLIMIT",
                                              "THRESHOLD_JOBS_DISPATCHED_PER_SESSION",
                                              "USE_PAM_CREDS",
                                              "REMOTE_MAX_PREEXEC_RETRY",
                                              "LOCAL_MAX_PREEXEC_RETRY",
                                              "RESRSV_LIMIT",
                                              "RUN_TIME_FACTOR",
                                              "CPU_TIME_FACTOR",
                                              "RUN_JOB_FACTOR",
                                              "COMMITTED_RUN_TIME_FACTOR",
                                              "FAIRSHARE_ADJUSTMENT_FACTOR",
                                              "HIST_HOURS",
                                              "ENABLE_HIST_RUN_TIME",
                                              "RUN_TIME_DECAY",
                                              "MAX_SLOTS_IN_POOL",
                                              "USE_PRIORITY_IN_POOL",
                                              "NO_PREEMPT_INTERVAL",
                                              "MAX_TOTAL_TIME_PREEMPT",
                                              "SLA_GUARANTEES_IGNORE",
                                              "MOCK_PARAM_A",
                                              "MOCK_PARAM_B",
                                              "MOCK_PARAM_C",
                                              "PREEMPT_DELAY",
                                              "DISPATCH_BY_QUEUE",
                                              "ABS_CLUSTER_PREFERENCE",
                                              "FWD_PEND_JOB_FACTOR",
                                              "IMPT_SLOTBKLG",
                                              "JOB_ORDER_BY_MEM",
                                              "VC_IGNORE_MACHINE_TTL",
                                              "SUCCESS_EXIT_VALUES",
                                              "MAX_PROTOCOL_INSTANCES",
                                              "NETWORK_REQ",
                                              "HOSTLIMIT_PER_JOB"};

namespace {

const char *kReader = "vqb_readqueue";
const char *kFn = "do_Queues";
// 55 is used inside a section and makes vqb_readqueue give up; the caller of vqb_readqueue then
// sees 97 instead. 98 goes with a read that carries on.
const int E_NOMEM = 55;
const int E_READ = 97;
const int E_IGNORED = 98;

// A Null argument of the reader: logged, batch error 97.
queueConf *nullArg(const char *what) {
    vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, what);
    vqberrno = E_READ;
    return nullptr;
}

// Drops the section being read: the values and the record's contents freed.
int dropSection(confKeyEnt *keys, queueInfoEnt *q) {
    // Both frees are needed, since the name in the record is a copy of the key value and not the
    // same memory. The 0 is what do_Queues returns for a dropped section; vqberrno alone tells a
    // refusal from lost memory.
    freekeyval(keys);
    freeQueueRecord(q);
    return 0;
}

// The checks of QUEUE_NAME; false (logged, batch error 98) when refused.
bool acceptName(const char *name, const char *fname, int lineNum) {
    // The null test has to come first, as the comparisons after it read the text. The reserved
    // word is matched with case, so "Default" passes this test.
    if (name == nullptr) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5279,
                     "%s: File %s in section Queue ending at line %d: Queue name is not given; ignoring "
                     "section"),
            kFn, fname, lineNum);
    } else if (strcmp(name, "default") == 0) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5280,
                     "%s: File %s in section Queue ending at line %d: Queue name <%s> is a reserved word; "
                     "ignoring the queue section"),
            kFn, fname, lineNum, name);
    } else if (strlen(name) >= QUEUE_NAME_BUF) {
        // A name of exactly QUEUE_NAME_BUF characters is refused too, which leaves room for the
        // closing zero byte in a buffer of that size.
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5283,
                     "%s: File %s in section Queue ending at line %d: Queue name <%s> too long; ignoring "
                     "section"),
            kFn, fname, lineNum, name);
    } else if (vqb_getQueueData(name) != nullptr) {
        // Only accepted queues are in the index, so the first valid section of a name wins, and a
        // name whose section was dropped can still be used by a later one.
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5281,
                     "%s: File %s in section Queue ending at line %d: Duplicate queue name <%s>; ignoring "
                     "section"),
            kFn, fname, lineNum, name);
    } else {
        return true;
    }
    vqberrno = E_IGNORED;
    return false;
}

}  // namespace

// Returns the drop code so that a step can log, set the error and leave in one return statement.
// The size serves the message only.
int queueNoMem_(int size) {
    vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", size);
    vqberrno = E_NOMEM;
    return QSTEP_DROP;
}

// Replaces an owned text field. A null text is stored as an empty string, so after success the
// field is never null.
bool queueCopy_(char **field, const char *text) {
    // The copy is made before the old text is freed: a failure leaves the field as it was, and
    // text may even point into the old value.
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr) {
        queueNoMem_(static_cast<int>(text != nullptr ? strlen(text) + 1 : 1));
        return false;
    }
    free(*field);
    *field = copy;
    return true;
}

// Gives 1 for yes, 0 for no and -1 for null or any other word, so callers must test for -1 and not
// just for non-zero. "YES" gives 1, "n" gives 0, "true" gives -1.
int queueYesNo_(const char *value) {
    if (value == nullptr) return -1;
    if (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0) return 1;
    if (strcasecmp(value, "n") == 0 || strcasecmp(value, "no") == 0) return 0;
    return -1;
}

queueInfoEnt *vqb_getQueueData(const char *name) {
    // The map is keyed by string_view, and building one from a null pointer is undefined, so null
    // is turned away before the look-up.
    if (name == nullptr) return nullptr;
    const auto &byName = queuesReader_.byName;
    auto it = byName.find(name);
    return it != byName.end() ? it->second : nullptr;
}

int addQueue(queueInfoEnt *queue, const char *fileName, int lineNum) {
    (void)fileName;
    (void)lineNum;
    if (queue == nullptr) return 1;
    queuesReaderState &st = queuesReader_;
    if (st.numQueues == st.capacity) {
        // The capacity goes 5, 10, 20 and so on: the first record makes room for five, the sixth
        // doubles it to ten.
        int capacity = st.capacity == 0 ? 5 : st.capacity * 2;
        size_t size = static_cast<size_t>(capacity) * sizeof(queueInfoEnt *);
        // The result goes into a local pointer first, so a null answer does not overwrite
        // st.queues, which freeWorkQueue still needs to release the records already added.
        auto *grown = static_cast<queueInfoEnt **>(myrealloc(st.queues, size));
        if (grown == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addQueue", "myrealloc", static_cast<int>(size));
            vqberrno = E_NOMEM;
            freeQueueRecord(queue);
            return 0;
        }
        st.queues = grown;
        st.capacity = capacity;
    }
    auto *entry = static_cast<queueInfoEnt *>(malloc(sizeof(queueInfoEnt)));
    if (entry == nullptr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addQueue", "malloc", static_cast<int>(sizeof(queueInfoEnt)));
        vqberrno = E_NOMEM;
        freeQueueRecord(queue);
        return 0;
    }
    initQueueRecord(entry);
    *entry = *queue;
    // The entry now holds the same text pointers as the caller's record. The caller must therefore
    // not free the contents after a return of 1, and do_Queues frees only its key values.
    st.queues[st.numQueues++] = entry;
    // The key is a view into entry->name, not a copy, so that text must not be freed or replaced
    // while the index is in use.
    if (entry->name != nullptr) st.byName.emplace(entry->name, entry);
    return 1;
}

void freeWorkQueue(int freeEntries) {
    queuesReaderState &st = queuesReader_;
    // The index goes first because its keys look into the names that the loop may free.
    st.byName.clear();
    for (int i = 0; i < st.numQueues; i++) {
        // Pass 1 only while no result record shares these texts; once the holder has been filled,
        // freeing them here and through freeQConf would free them twice.
        if (freeEntries == 1) freeQueueRecord(st.queues[i]);
        free(st.queues[i]);
    }
    free(st.queues);
    st.queues = nullptr;
    // The capacity is left as it was although the table is gone, so it has to be set to 0 before
    // addQueue runs again.
    st.numQueues = 0;
}

void freeQConf(queueConf *conf, int freeEntries) {
    if (conf == nullptr) return;
    if (freeEntries == 1)
        for (int i = 0; i < conf->numQueues; i++) freeQueueRecord(&conf->queues[i]);
    free(conf->queues);
    // Null and zero together make a second call harmless: the loop runs no times and free accepts
    // null.
    conf->queues = nullptr;
    conf->numQueues = 0;
}

int hasLoadThreshold(const vqInfo *vqabout, const float *loadSched, const float *loadStop) {
    if (vqabout == nullptr || loadSched == nullptr || loadStop == nullptr) return 0;
    // Both arrays must hold at least this many values, one per load index.
    int n = loadIndexCount(vqabout);
    for (int i = 0; i < n; i++) {
        // For an index of order kind 0 the no-threshold value is the upper end, so a real
        // threshold lies below it; for the other kind it is the lower end and a real one lies
        // above. One such value in either array settles the answer.
        bool incr = vqabout->resTable[i].orderKind == 0;
        for (float v : {loadSched[i], loadStop[i]})
            if (incr ? v < THRESH_NONE_INCR : v > THRESH_NONE_DECR) return 1;
    }
    return 0;
}

int do_Queues(confHandle *conf, const char *fileName, int *lineNum, vqInfo *vqabout, int options) {
    if (conf == nullptr || vqabout == nullptr) return 0;
    int n = loadIndexCount(vqabout);
    // Slots 0 to n - 1 are for the load indices, the next QK_COUNT for the queue keywords, and one
    // more closes the list. With n = 11, the first queue keyword sits in slot 11 and the closing
    // entry in slot 11 + QK_COUNT.
    std::vector<confKeyEnt> keys(static_cast<size_t>(n + QK_COUNT + 1));
    initkeylist(keys.data(), n + 1, n + QK_COUNT + 1, vqabout);
    // Runs after initkeylist, so the queue keywords replace whatever it put into the slots from n
    // on.
    for (int k = 0; k < QK_COUNT; k++) keys[static_cast<size_t>(n + k)] = {queueKeyNames_[k], nullptr, 0};
    keys[static_cast<size_t>(n + QK_COUNT)] = {nullptr, nullptr, 0};

    queueInfoEnt q;
    initQueueRecord(&q);
    char *line = sectionFirstLine_(conf, kFn, fileName, lineNum, "queue");
    if (line == nullptr) return 0;
    // An equals sign in the first line marks the horizontal form. "PRIORITY = 30" goes on to be
    // read, while a heading such as "QUEUE_NAME PRIORITY NICE" gets the whole section skipped.
    if (strchr(line, '=') == nullptr)
        return skipSection_(conf, kFn, fileName, lineNum, "queue", LOG_ERR,
                            CONF_MSG(13, 5277,
                                     "%s: File %s at line %d: Vertical Queue section not implented yet; use "
                                     "horizontal format; ignoring section"));
    if (readHvalues_conf(keys.data(), line, conf, fileName, lineNum, 0, "Queue") < 0) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5278, "%s: File %s at line %d: Incorrect section; ignoring this Queue section"), kFn,
            fileName, *lineNum);
        vqberrno = E_IGNORED;
        // Some keys may have received values before the bad line, so they are freed. The record
        // has not been filled yet and needs no freeing.
        freekeyval(keys.data());
        return 0;
    }
    // The context points at locals of this call, so no step may keep it. The line number has
    // already moved on with the reading, which is why messages speak of a section ending at that
    // line.
    queueStepCtx c{keys.data(), n, &q, fileName, lineNum, vqabout, options};
    // The name is settled before the other steps, so that they work on a record that already
    // carries it; parseRemoteQ, for one, uses it for words that name only a cluster.
    if (!acceptName(c.val(QK_QUEUE_NAME), fileName, *lineNum)) return dropSection(keys.data(), &q);
    if (!queueCopy_(&q.name, c.val(QK_QUEUE_NAME))) return dropSection(keys.data(), &q);
    if (nqsQueuesStep_(c) != QSTEP_NEXT) return dropSection(keys.data(), &q);

    using stepGroup = int (*)(queueStepCtx &);
    static const stepGroup groups[] = {queueStepsLimits_,     queueStepsUsersHosts_, queueStepsSwitches_,
                                       queueStepsForwarding_, queueStepsCommands_,   queueStepsPartition_};
    // The groups run in array order on the same record, and the first that does not answer
    // QSTEP_NEXT drops the section with all that earlier groups stored.
    for (stepGroup g : groups)
        if (g(c) != QSTEP_NEXT) return dropSection(keys.data(), &q);

    // addQueue frees the record's contents itself when it fails.
    int added = addQueue(&q, fileName, *lineNum);
    // Only the key values are freed here. After success the record's texts belong to the table
    // entry.
    freekeyval(keys.data());
    return added;
}

queueConf *vqb_readqueue(confHandle *conf, vqInfo *vqabout, int options, sharedConf *sharedConf,
                         clusterConf *clusterConf) {
    vqberrno = 0;
    if (vqabout == nullptr) return nullArg("vqabout");
    if (sharedConf == nullptr) return nullArg("sharedConf");
    if (clusterConf == nullptr) return nullArg("clusterConf");
    // The bundles are needed only when names are to be checked. A missing one is logged even if
    // the default then takes its place and the read goes on.
    if (options != 0 && usersReader_.uConf == nullptr) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "uConf");
        if (setDefaultUser() < 0) {
            vq_syslog(LOG_ERR, MSG_FAILED, kReader, "setDefaultUser");
            vqberrno = E_READ;
            return nullptr;
        }
    }
    // Has to be set before any section is read, since parseRemoteQ expands "allclusters" from this
    // copy.
    usersReader_.sConfCopy = *sharedConf;
    updateClusterConf(clusterConf);
    if (options != 0 && hostsReader_.hConf == nullptr) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "hConf");
        if (setDefaultHost(vqabout) < 0) {
            vq_syslog(LOG_ERR, MSG_FAILED, kReader, "setDefaultHost");
            vqberrno = E_READ;
            return nullptr;
        }
    }
    // Lives until the function returns, because each section is read with ordered.info and not
    // with the caller's vqabout.
    reorderedInfo ordered;
    if (!reorderInfo(vqabout, ordered, kReader)) {
        vqberrno = E_READ;
        return nullptr;
    }
    // These last argument checks still come before anything is cleared, so a refused call leaves
    // the queues of the previous read in place.
    if (conf == nullptr) return nullArg("conf");
    if (conf->confhandle == nullptr) return nullArg("confhandle");

    queuesReaderState &st = queuesReader_;
    if (st.holder == nullptr) {
        st.holder = static_cast<queueConf *>(calloc(1, sizeof(queueConf)));
        // Set together with the holder, so both are null if the allocation fails, and the next
        // call tries again.
        qConf = st.holder;
        if (st.holder == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(sizeof(queueConf)));
            vqberrno = E_READ;
            return nullptr;
        }
    } else {
        // Frees the shared texts through the result. The working table is then emptied with 0, as
        // its records point at the same texts.
        freeQConf(st.holder, 1);
    }
    freeWorkQueue(0);
    // addQueue grows the table only when count and capacity are equal. With the old capacity kept,
    // it would write through the null table pointer.
    st.capacity = 0;
    // Both live outside this function, so they are reset to keep values of an earlier read out of
    // this one.
    maxFactor = 0.0f;
    maxHName = nullptr;
    // Lets the same handle be read again from the top.
    vq_rewindconf(conf);

    const char *fileName = conf->confhandle->fname != nullptr ? conf->confhandle->fname : "";
    int lineNum = 0;
    bool queueRead = false;
    char *rest;
    while ((rest = getBeginLine_conf(conf, &lineNum)) != nullptr) {
        char *word = getNextWord_(&rest);
        if (word == nullptr) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5273,
                               "%s: File %s at line %d: Section name expected after Begin; ignoring section"),
                      kReader, fileName, lineNum);
            vqberrno = E_IGNORED;
            doSkipSection_conf(conf, &lineNum, fileName, "unknown");
            continue;
        }
        if (strcasecmp(word, "Queue") == 0) {
            if (do_Queues(conf, fileName, &lineNum, ordered.info, options) == 1) {
                queueRead = true;
            } else if (vqberrno == E_NOMEM) {
                // Out of memory ends the whole read, and the caller is told 97. The holder has no
                // records yet, so the working table is the sole owner of the texts and frees them.
                vqberrno = E_READ;
                freeWorkQueue(1);
                freeQConf(st.holder, 0);
                return nullptr;
            } else {
                // Whatever code the section left behind, a skipped section is reported as 98.
                vqberrno = E_IGNORED;
            }
            continue;
        }
        // Copied before skipping reads further lines, so that the name no longer depends on the
        // buffer behind word.
        std::string name = word;
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5274, "%s: File %s at line %d: Invalid section name <%s>; ignoring section"),
                  kReader, fileName, lineNum, name.c_str());
        vqberrno = E_IGNORED;
        doSkipSection_conf(conf, &lineNum, fileName, name.c_str());
    }
    // Not fatal: the holder is still returned, with no queues and error 98, so a non-null result
    // does not mean that a queue was found.
    if (!queueRead) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5271, "%s: Queue section missing or invalid."), kReader);
        vqberrno = E_IGNORED;
    }
    if (st.numQueues > 0) {
        // The result is one block of records, unlike the working table of pointers. With no queues
        // the block is not made and the pointer stays null.
        size_t size = static_cast<size_t>(st.numQueues) * sizeof(queueInfoEnt);
        st.holder->queues = static_cast<queueInfoEnt *>(malloc(size));
        if (st.holder->queues == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(size));
            vqberrno = E_READ;
            freeWorkQueue(1);
            st.holder->numQueues = 0;
            return nullptr;
        }
        for (int i = 0; i < st.numQueues; i++) {
            initQueueRecord(&st.holder->queues[i]);
            // Runs once all sections are in the table, as a queue may name one defined further
            // down. It comes before the copy, so that what it changes in this record reaches the
            // result.
            checkPreemptQueues(st.queues[i]);
            st.holder->queues[i] = *st.queues[i];
        }
        // The count is set last, when every record up to it is filled.
        st.holder->numQueues = st.numQueues;
    }
    // The working table is kept, so vqb_getQueueData goes on answering after the read.
    return st.holder;
}
