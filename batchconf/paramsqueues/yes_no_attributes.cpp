/*
 * Turns a yes-or-no keyword of a queue into one bit of an attribute word. Both entry points hand
 * the address of their word to one shared setter, which refuses NQS queues first, then sets or
 * clears the bit and logs a value it does not know.
 */
#include "batchconf/paramsqueues/yes_no_attributes.h"

#include <strings.h>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

void setYesNo(const char *fileName, int *lineNum, queueInfoEnt *q, const char *value, int bit,
              const char *keyword, int32_t *word) {
    if (!q || !value) return;
    const char *file = fileName ? fileName : "";
    int line = lineNum ? *lineNum : 0;
    const char *key = keyword ? keyword : "";
    // Tested before the value, so an NQS queue keeps its bit whatever the value says, a valid y or
    // n included.
    if (q->attributes & Q_ATTRIB_NQS) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5437,
                "%s: File %s in section Queue ending at line %d: %s cannot be specified for an NQS queue; "
                "ignored"),
            "addBinaryAttributes", file, line, key);
        vqberrno = 98;
        return;
    }
    if (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0) {
        *word |= bit;
        return;
    }
    *word &= ~bit;
    // The bit is already clear here, so n and an unknown value end in the same state; only the
    // unknown one goes on to the message and batch error 98.
    if (strcasecmp(value, "n") == 0 || strcasecmp(value, "no") == 0) return;
    vq_syslog(
        LOG_ERR,
        CONF_MSG(
            13, 5438,
            "%s: File %s in section Queue ending at line %d: %s value <%s> is not one of 'Y', 'y', 'n' or "
            "'N'; ignored"),
        "addBinaryAttributes", file, line, key, value);
    vqberrno = 98;
}

}  // namespace

void addBinaryAttributes(const char *fileName, int *lineNum, queueInfoEnt *q, confKeyEnt key, int bit,
                         const char *keyword) {
    if (q) setYesNo(fileName, lineNum, q, key.val, bit, keyword, &q->attributes);
}

void addBinaryAttributes2(const char *fileName, int *lineNum, queueInfoEnt *q, confKeyEnt key, int bit,
                          const char *keyword) {
    if (q) setYesNo(fileName, lineNum, q, key.val, bit, keyword, &q->attributes2);
}
