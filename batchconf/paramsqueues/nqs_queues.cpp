/*
 * Handles a queue's NQS destinations and its requeue exit values. nqsQueuesStep_ drives the first:
 * it checks that such queues are allowed, has parseNqsQueues store the accepted words, then tests
 * their number against the process-wide count. That count, numNqsQueues, grows only when the step
 * succeeds, so a queue refused here uses up none of the limit.
 */
#include "batchconf/paramsqueues/nqs_queues.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "batch/jobmsg/requeue_values.h"

namespace {

const char *kParse = "parseNqsQueues";

void badWord(int num, const char *text, const char *fileName, int lineNum, const char *word) {
    vq_syslog(LOG_ERR, CONF_MSG(13, num, text), kParse, fileName, lineNum, word);
    vqberrno = 98;
}

}  // namespace

int parseNqsQueues(queueInfoEnt *queue, const char *value, const char *fileName, int *lineNum) {
    std::string text = value != nullptr ? value : "";
    std::vector<std::string> dests;
    // Words are taken from a local copy, so the caller's value is not changed.
    char *cursor = text.data();
    char *word;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        const char *at = strchr(word, '@');
        size_t len = strlen(word);
        // Both sides of the first '@' must be non-empty: "night", "@hostA" and "night@" are all
        // refused.
        if (at == nullptr || at == word || at == word + len - 1) {
            badWord(5372,
                    "%s: File %s in section Queue ending at line %d: Bad destination word definition <%s>; "
                    "ignored",
                    fileName, *lineNum, word);
            continue;
        }
        char official[1025];
        std::string queuePart(word, static_cast<size_t>(at - word));
        // The host must resolve, and its official name replaces the one written, so an alias does
        // not reach the stored list.
        if (ns_getHostNameByName_(at + 1, official, sizeof official) == nullptr) {
            badWord(5373,
                    "%s: File %s in section Queue ending at line %d: Bad host name in destination word "
                    "definition <%s>; ignored",
                    fileName, *lineNum, word);
            continue;
        }
        std::string dest = queuePart + "@" + official;
        // Measured after the lookup because the official name can be longer than the word in the
        // file.
        if (dest.size() > NQS_DEST_MAX) {
            badWord(5372,
                    "%s: File %s in section Queue ending at line %d: Bad destination word definition <%s>; "
                    "ignored",
                    fileName, *lineNum, word);
            continue;
        }
        dests.push_back(std::move(dest));
    }
    // With nothing accepted, the queue's list and attribute bits stay as they were.
    if (dests.empty()) return 0;
    std::string list;
    for (const std::string &d : dests) list += d + " ";
    char *copy = strdup(list.c_str());
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kParse, "malloc", static_cast<int>(list.size() + 1));
        vqberrno = 55;
        return -1;
    }
    // The old list is freed only once the copy exists, so running out of memory leaves the queue
    // unchanged.
    free(queue->nqsQueues);
    queue->nqsQueues = copy;
    queue->attributes |= Q_ATTRIB_NQS;
    return static_cast<int>(dests.size());
}

// The checker's result replaces the old text even when the check fails, so after a 0 the former
// requeueEValues is gone.
int checkRequeEValues(queueInfoEnt *queue, const char *value, const char *fileName, int *lineNum) {
    char *result = nullptr;
    int r = requeueEValuesCheck(&result, value, fileName, queue->name, *lineNum, 0);
    free(queue->requeueEValues);
    queue->requeueEValues = result;
    return r != -1 ? 1 : 0;
}

int nqsQueuesStep_(queueStepCtx &c) {
    if (!c.has(QK_NQS_QUEUES)) return QSTEP_NEXT;
    // Tested before parsing, so a limit of 0 drops the queue even if none of its destinations
    // would be accepted.
    if (maxNqsQueues == 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5056, "%s: No nqs queue is allowed. Queue %s will be ignored."),
                  "do_Queues", c.q->name);
        return QSTEP_DROP;
    }
    // A count of 0 is no error: the queue goes on to the next step without NQS destinations.
    int n = parseNqsQueues(c.q, c.val(QK_NQS_QUEUES), c.fname, c.lineNum);
    if (n < 0) {
        vq_syslog(LOG_ERR, CONF_MSG(33, 5, "%s: %s(%s) failed."), "do_Queues", kParse, c.val(QK_NQS_QUEUES));
        return QSTEP_DROP;
    }
    // The queue's destinations count as a whole. With a maximum of 10 and 8 in use, 2 more pass,
    // while 3 give 11 and drop the queue.
    if (numNqsQueues + n > maxNqsQueues) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5057,
                           "%s: The maximal number of allowed nqs queue is reached. Nqs queue %s will be "
                           "ignored.(MAX:%d Exist:%d Queue:%d)"),
                  "do_Queues", c.q->name, maxNqsQueues, numNqsQueues, n);
        return QSTEP_DROP;
    }
    numNqsQueues += n;
    return QSTEP_NEXT;
}
