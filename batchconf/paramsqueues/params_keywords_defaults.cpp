// Keywords of job defaults, directories, accounting and the event stream.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/value_check.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/begin_time.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/paramsqueues/spool_dirs.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/value_checkers.h"

namespace {

// A directory keyword: the checked value, or NULL with its message.
int dirKeyword(paramCtx &c, const paramKeyRow &row, char *value, bool accepted, int num, const char *text) {
    char *&field = paramText(c, row);
    if (accepted) return paramSetText_(field, value);
    // A refused directory also drops a value stored earlier, so the field never keeps an outdated
    // path.
    paramClearText_(field);
    // These texts have a single conversion, for the routine name. paramLog_ would not fit, as it
    // fills routine, file and line.
    vq_syslog(LOG_ERR, CONF_MSG(13, num, text), "do_Param");
    vqberrno = 98;
    return PARAM_NEXT;
}

}  // namespace

// Stores nothing: the keyword is only answered with a warning, whatever its value.
int hManager(paramCtx &, int, const paramKeyRow &, char *value) {
    vq_syslog(LOG_WARNING,
              CONF_MSG(13, 5061,
                       "%s: Ignore VQB_MANAGER value <%s>; use MANAGERS  defined in cluster file instead"),
              "do_Param", value);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hDefaultProject(paramCtx &c, int, const paramKeyRow &row, char *value) {
    // At most 59 bytes are accepted; a longer name leaves the field as it was.
    if (strlen(value) < 60) return paramSetText_(paramText(c, row), value);
    paramLog_(c, LOG_ERR, 6214, PARAM_P "project name <%s> in DEFAULT_PROJECT is too long; ignored", value);
    vqberrno = 98;
    return PARAM_NEXT;
}

// The checks run in order and the first one that fails picks the message: length (511 bytes at
// most), then the form of the name, then the execution cluster flag. Every refusal falls through
// to the common vqberrno assignment and leaves the field unchanged.
int hDefaultJobgroup(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (strlen(value) >= 512) {
        paramLog_(c, LOG_ERR, 6211, PARAM_P "DEFAULT_JOBGROUP value <%s> is too long; ignored", value);
    } else if (!checkJgrpOption(value)) {
        paramLog_(c, LOG_ERR, 6212, PARAM_P "DEFAULT_JOBGROUP value <%s> is bad Job Group name; ignored",
                  value);
    } else if (getMeshgateExecutionFlag4Lib()) {
        paramLog_(c, LOG_WARNING, 6295,
                  PARAM_P
                  "Cannot define the job group in the VQD/ZQ execution cluster. DEFAULT_JOBGROUP setting "
                  "%s is ignored",
                  value);
    } else {
        return paramSetText_(paramText(c, row), value);
    }
    vqberrno = 98;
    return PARAM_NEXT;
}

int hSpoolDir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    // The two directory checks report success differently: checkSpoolDir with 0, checkJobAttaDir
    // with 1. Each caller turns its result into the accepted flag.
    return dirKeyword(c, row, value, checkSpoolDir(value) == 0, 5095, "%s: Invalid JOB_SPOOL_DIR!");
}

int hAttaDir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    return dirKeyword(c, row, value, checkJobAttaDir(value) == 1, 5099, "%s: Invalid JOB_ATTA_DIR!.");
}

// Splits the value at its colons, lets gettimefortoday judge hour and minute, and stores the
// resulting local time as hh:mm. For example, "8:5:30" gives hour "8" and minute "5", reports "30"
// as ignored, and passes "8:5" on; if accepted as that time of day, "08:05" is stored.
int hAcctArchiveTime(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const char *key = row.name;
    std::string text = value;
    size_t start = text.find_first_not_of(" \t\r\n\f\v");
    bool valid = false;
    std::string hour, minute = "00";
    // A blank value or one starting with a colon has no hour, so valid stays false and the value
    // is refused below.
    if (start != std::string::npos && text[start] != ':') {
        std::string rest = text.substr(start);
        size_t c1 = rest.find(':');
        hour = rest.substr(0, c1);
        if (c1 != std::string::npos) {
            std::string after = rest.substr(c1 + 1);
            size_t c2 = after.find(':');
            std::string m = after.substr(0, c2);
            // An empty minute part, as in "7:", keeps the "00" set above.
            if (!m.empty()) minute = m;
            if (c2 != std::string::npos) {
                std::string dropped = after.substr(c2 + 1);
                // Only the piece up to the next colon is named in the message: "8:05:30:9" reports
                // "30".
                size_t c3 = dropped.find(':');
                dropped = dropped.substr(0, c3);
                paramLog_(c, LOG_ERR, 5459,
                          PARAM_P
                          "Value <%s> of %s is illegal. %s should be changed to hh:mm <hh is between 0 "
                          "and 23 ; mm is between 0 and 59> format. %s in %s is ignored.",
                          value, key, key, dropped.c_str(), key);
                // This sets the warning number only; hour and minute are still used.
                vqberrno = 36;
            }
        }
        valid = !hour.empty();
    }
    time_t when = 0;
    if (valid) {
        // The time is rebuilt in its own buffer, so value stays intact for the refusal message
        // whatever the call does with its argument.
        std::string hm = hour + ":" + minute;
        valid = gettimefortoday(hm.data(), &when) == 0;
    }
    if (!valid) {
        paramLog_(c, LOG_ERR, 5459,
                  PARAM_P
                  "Value <%s> of %s is illegal and ignored. %s should be changed to hh:mm <hh is between 0 "
                  "and 23 ; mm is between 0 and 59> format.",
                  value, key, key);
        vqberrno = 36;
        // Unlike the other refusals in these handlers, a bad time ends the section instead of
        // going on to the next keyword.
        return PARAM_END;
    }
    struct tm tmv;
    vqbTiming timing;
    vqbTimingStart_(&timing, 1);
    localtime_r(&when, &tmv);
    vqbTimingEnd_(&timing, 1, "localtime");
    char hhmm[16];
    snprintf(hhmm, sizeof(hhmm), "%02d:%02d", tmv.tm_hour, tmv.tm_min);
    return paramSetText_(paramText(c, row), hhmm);
}

// Keeps the first load index names of the value, four unless a leading number says otherwise. With
// "2 r1m ut pg", count is 2 and first is 1, so "r1m ut " is stored, and because 1 + 2 is less than
// the 4 words, the surplus is reported.
int hDbSelectLoad(paramCtx &c, int, const paramKeyRow &row, char *value) {
    std::vector<std::string> w = paramWords_(value);
    size_t count = 4, first = 0;
    if (!w.empty() && isdigit(static_cast<unsigned char>(w[0][0]))) {
        int64_t n = atoi64_(w[0].c_str());
        // A negative result is turned into 0 before the cast, which would otherwise make it a huge
        // count.
        count = n < 0 ? 0 : static_cast<size_t>(n);
        first = 1;
    }
    std::string names;
    size_t used = 0;
    // Each name is followed by a blank, the last one too, and this same text is shown in the
    // message. Without names an empty text is stored.
    for (size_t i = first; i < w.size() && used < count; i++, used++) names += w[i] + " ";
    int r = paramSetText_(paramText(c, row), names.c_str());
    if (r != PARAM_NEXT) return r;
    if (first + used < w.size()) {
        paramLog_(c, LOG_ERR, 5450,
                  PARAM_P "Value <%s> of %s has more than <%d> load indices; the first <%d> <%s> is used",
                  value, row.name, static_cast<int>(count), static_cast<int>(count), names.c_str());
        vqberrno = 98;
    }
    return PARAM_NEXT;
}

// Stores the path first and takes it back if a check fails. The checks run only in a process whose
// real user is the first administrator; for other users, or when no administrators are known, the
// path is kept unchecked.
int hEventStreamFile(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    int r = paramSetText_(field, value);
    if (r != PARAM_NEXT) return r;
    if (nAdminIds_ <= 0 || adminIds_ == nullptr || getuid() != static_cast<uid_t>(adminIds_[0])) return r;
    std::string path = value;
    size_t slash = path.rfind('/');
    // The slash is kept: "/a/b/stream" gives the directory "/a/b/".
    std::string dir = slash == std::string::npos ? path : path.substr(0, slash + 1);
    struct stat st;
    // A path that stat cannot find is not refused, since the file need not exist yet; only an
    // existing directory is.
    bool refused = false;
    if (access(dir.c_str(), W_OK) != 0) {
        paramLog_(c, LOG_ERR, 5918,
                  PARAM_P
                  "the path <%s> to EVENT_STREAM_FILE does not exist or has no write permission;ignored. "
                  "Default stream file location used",
                  dir.c_str());
        refused = true;
    } else if (stat(value, &st) == 0 && S_ISDIR(st.st_mode)) {
        paramLog_(c, LOG_ERR, 5919,
                  PARAM_P "EVENT_STREAM_FILE <%s> is a directory; ignored. Default stream file location used",
                  value);
        refused = true;
    }
    if (refused) {
        paramClearText_(field);
        vqberrno = 98;
    }
    return PARAM_NEXT;
}

int hMaxEventStreamSize(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int mb = paramAtoi_(value, 1, 2047);
    if (mb != INT32_MAX) {
        // The limit of 2047 keeps the product inside 32 bits: 2047 * 1048576 is 2146435072, while
        // 2048 would give 2147483648.
        paramInt(c, row) = mb * 1048576;
        return PARAM_NEXT;
    }
    paramInt(c, row) = INT32_MAX;
    paramWarn_(c, LOG_ERR, 5915,
               PARAM_P
               "MAX_EVENT_STREAM_SIZE value must be an integer greater than 0 and less than 2048. Ignored. "
               "Using 2047 MB for MAX_EVENT_STREAM_SIZE.");
    return PARAM_NEXT;
}
