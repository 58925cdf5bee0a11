/*
 * Reads the body of one section into a key list, taking each line through splitting, length
 * cutting and putValue. Refused lines are logged, set vqberrno to 98 and do not stop the loop.
 * Control leaves at the End line, where endHvalues_ makes the result, or with -1 when the file
 * stops early. The lineNum pointer is used without a test, so it must be valid.
 */
#include "batchconf/paramsqueues/hvalues_reader.h"

#include <cctype>
#include <string>

#include "base/conf/conf_msg.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"

namespace {

const char *kFn = "readHvalues_conf";

// Cuts the value after the HVALUE_MAX_RUN-th character of its first run of
// non-blank characters longer than that; true when it cut.
bool cutLongRun(std::string *value) {
    size_t run = 0;
    for (size_t i = 0; i < value->size(); i++) {
        // The cast matters because isspace is undefined for negative char values. Any white space
        // restarts the count, not just space and tab.
        if (isspace(static_cast<unsigned char>((*value)[i]))) {
            run = 0;
        } else if (++run > HVALUE_MAX_RUN) {
            // Index i holds the first character over the limit, so a single run of 5000 characters
            // keeps indexes 0 to 4093.
            value->resize(i);
            return true;
        }
    }
    return false;
}

}  // namespace

int readHvalues_conf(confKeyEnt *keyList, char *line, confHandle *conf, const char *fileName, int *lineNum,
                     int required, const char *sectionName) {
    const char *file = fileName != nullptr ? fileName : "";
    while (line != nullptr && conf != nullptr) {
        std::string key, value;
        // Form 1 is a line without '=' and form 2 one without a value; in both cases key is still
        // used for the message.
        int form = splitKeyLine_(line, &key, &value);
        if (form == 1) {
            vq_syslog(
                LOG_ERR,
                confMsg(13, 5414, "%s: %s(%d): missing '=' after keyword %s, section %s ignoring the line"),
                kFn, file, *lineNum, key.c_str(), sectionName);
            vqberrno = 98;
        } else if (form == 2) {
            vq_syslog(
                LOG_ERR,
                confMsg(13, 5415, "%s: %s(%d): null value after keyword %s, section %s ignoring the line"),
                kFn, file, *lineNum, key.c_str(), sectionName);
            vqberrno = 98;
        } else {
            if (cutLongRun(&value)) {
                vq_syslog(
                    LOG_ERR,
                    confMsg(13, 5500,
                            "%s: %s(%d): the seriate characters of %s is too long, the number of seriate "
                            "characters must be less than or equal to %d"),
                    kFn, file, *lineNum, key.c_str(), HVALUE_MAX_RUN);
                vqberrno = 98;
            }
            // Runs after a cut as well, so the shortened value is stored.
            if (putValue(keyList, key.c_str(), value.c_str()) < 0) {
                vq_syslog(LOG_ERR,
                          confMsg(13, 5416, "%s: %s(%d): bad keyword %s in section %s, ignoring the line"),
                          kFn, file, *lineNum, key.c_str(), sectionName);
                vqberrno = 98;
            }
        }
        line = getNextLineC_conf(conf, lineNum, 1);
        if (line == nullptr) {
            logPrematureEOF_(kFn, file, *lineNum, sectionName);
            return -1;
        }
        // Tested only on lines fetched here, so the line passed in by the caller is taken as a
        // body line whatever it holds.
        if (isSectionEnd(line, fileName, lineNum, sectionName))
            return endHvalues_(keyList, required, kFn, file, *lineNum, sectionName, 13, 5417);
    }
    // Reached only when line or conf was null on entry, because the loop leaves by its own returns
    // after that.
    return -1;
}
