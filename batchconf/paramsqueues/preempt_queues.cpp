/*
 * Turns the raw PREEMPTION text of one queue into a checked, rewritten copy. For each of the two
 * keywords, checkPreemptQueues takes the last occurrence, tests its neighbours and lets
 * copyPreemptionQueues append the surviving names to one shared output string. The old text is
 * searched and printed along the way, so it is released only on failure or once the new text
 * exists. Names are resolved through vqb_getQueueData, so the queues they refer to must be loaded
 * before the check runs.
 */
#include "batchconf/paramsqueues/preempt_queues.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

const char *kCheck = "checkPreemptQueues";
const char *kCopy = "copyPreemptionQueues";

// The last occurrence of the keyword in the value, or null.
const char *lastOf(const char *value, const char *key) {
    const char *last = nullptr;
    // Moving on by one character instead of the keyword length is enough here, as only the final
    // match matters.
    for (const char *p = strstr(value, key); p != nullptr; p = strstr(p + 1, key)) last = p;
    return last;
}

int countOf(const char *value, const char *key) {
    int n = 0;
    for (const char *p = strstr(value, key); p != nullptr; p = strstr(p + 1, key)) n++;
    return n;
}

}  // namespace

// The digits are scanned before anything is cut, so a refused name stays whole: "q2+3" becomes
// "q2", while "q2+x" and "q2+1+2" give 0 unchanged, the last because its second '+' is not a
// digit.
int stripQueuePreference(char *name) {
    char *plus = strchr(name, '+');
    if (plus == nullptr) return 1;
    for (const char *p = plus + 1; *p != '\0'; p++)
        if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    *plus = '\0';
    return 1;
}

int checkPreemptKeyword(const char *value, const char *at, int keyLen) {
    // The comparison with the start comes first, so at[-1] is not read in front of the buffer.
    // Accepting ']' lets "PREEMPTIVE[a]PREEMPTABLE[b]" pass without a blank in between.
    bool startOk = at == value || at[-1] == ' ' || at[-1] == '\t' || at[-1] == ']';
    char next = at[keyLen];
    bool endOk = next == '\0' || next == ' ' || next == '\t' || next == '[';
    if (startOk && endOk) return 0;
    vqberrno = 98;
    return -1;
}

int copyPreemptionQueues(char *text, std::string &out, queueInfoEnt *queue, int preemptive) {
    while (*text == ' ' || *text == '\t') text++;
    // A bare keyword is valid: the caller still sets its attribute bit.
    if (*text != '[') return 0;
    char *close = strchr(text + 1, ']');
    if (close == nullptr) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5419,
                           "%s: Missing <]> in <PREEMPTION> specification for queue <%s>; The line will be "
                           "ignored"),
                  kCopy, queue->name);
        vqberrno = 98;
        return -1;
    }
    *close = '\0';
    // The bracket is overwritten just long enough to copy the list and then put back, because the
    // caller goes on searching and printing this same buffer.
    std::string list(text + 1);
    *close = ']';
    int accepted = 0;
    char *cursor = list.data();
    char *word;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        // Only this copy loses its preference, while word keeps the "+3" for the output. The cut
        // places a terminator inside the string without changing its size, so the name has to be
        // read through c_str().
        std::string name = word;
        if (preemptive && !stripQueuePreference(name.data())) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5423, "%s: Bad format queue name  <%s> in PREEMPTION for queue <%s>; ignored"),
                kCopy, word, queue->name);
            vqberrno = 98;
            continue;
        }
        const queueInfoEnt *other = vqb_getQueueData(name.c_str());
        if (other == nullptr) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5420, "%s: Bad queue name <%s> in PREEMPTION for queue <%s>; ignored"),
                      kCopy, word, queue->name);
            vqberrno = 98;
            continue;
        }
        // Equal priorities are refused in both directions. For a queue of priority 40, PREEMPTIVE
        // accepts a queue of 39 but not 40, and PREEMPTABLE accepts 41 but not 40.
        if (preemptive && other->priority >= queue->priority) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5421,
                         "%s: The priority of queue <%s> is <%d>, which is equal to or greater than <%d> -- "
                         "the priority of the preemptive queue <%s>; The queue name will be ignored."),
                kCopy, other->name, other->priority, queue->priority, queue->name);
            vqberrno = 98;
            continue;
        }
        if (!preemptive && other->priority <= queue->priority) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5422,
                         "%s: The priority of queue <%s> is <%d>, which is equal to or less than <%d> -- "
                         "the priority of the preemptable queue <%s>; The queue name will be ignored."),
                kCopy, other->name, other->priority, queue->priority, queue->name);
            vqberrno = 98;
            continue;
        }
        // The opening bracket is written with the first accepted name, so a list with no survivors
        // adds nothing to out.
        out += accepted++ == 0 ? "[" : " ";
        out += word;
    }
    // This also covers an empty list such as "[]".
    if (accepted == 0) return -1;
    out += "] ";
    return 0;
}

int checkPreemptQueues(queueInfoEnt *queue) {
    if (queue->preemption == nullptr) return 0;
    const int bits = Q_ATTRIB_PREEMPTIVE | Q_ATTRIB_PREEMPTABLE;
    // Kept for the failure path, since PREEMPTIVE may already have set its bit when the
    // PREEMPTABLE list fails.
    const int before = queue->attributes & bits;
    char *value = queue->preemption;
    std::string out;
    static const char *const keys[] = {"PREEMPTIVE", "PREEMPTABLE"};
    for (int i = 0; i < 2; i++) {
        const char *key = keys[i];
        const char *at = lastOf(value, key);
        if (at == nullptr) continue;
        int len = static_cast<int>(strlen(key));
        if (checkPreemptKeyword(value, at, len) < 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5465, "%s: Invalid keyword <%s> specified in <%s> for PREEMPTION in queue <%s>"),
                kCheck, key, value, queue->name);
            // A badly placed keyword is skipped without failing the call; the other keyword is
            // still handled.
            continue;
        }
        out += key;
        // The offset arithmetic gives a writable pointer to the place at refers to, which the
        // callee needs for its temporary cut.
        if (copyPreemptionQueues(value + (at - value) + len, out, queue, i == 0) < 0) {
            vq_syslog(LOG_ERR, CONF_MSG(33, 5, "%s: %s(%s) failed."), kCheck, kCopy, value);
            free(queue->preemption);
            queue->preemption = nullptr;
            queue->attributes = (queue->attributes & ~bits) | before;
            return -1;
        }
        queue->attributes |= i == 0 ? Q_ATTRIB_PREEMPTIVE : Q_ATTRIB_PREEMPTABLE;
        out += " ";
        if (countOf(value, key) > 1)
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5418,
                         "%s: More than one <%s> is specified in PREEMPTION for queue <%s>; Only last one "
                         "will be used"),
                kCheck, key, queue->name);
    }
    // Stays null when neither keyword was usable, which clears the setting and still returns 0.
    char *text = nullptr;
    if (!out.empty()) {
        text = strdup(out.c_str());
        if (text == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kCheck, "malloc", static_cast<int>(strlen(value)));
            return -1;
        }
    }
    free(queue->preemption);
    queue->preemption = text;
    return 0;
}
