/*
 * Fills a key list from the body lines of one configuration section. One loop handles the line in
 * hand, then fetches the next and tests that for the section's end, so the caller passes the first
 * body line already read, and that line is never tested as an End line. Each line is copied before
 * it is split, and the value goes to putValue. A refused line sets vqberrno to 98 and reading goes
 * on, so a return of 0 does not mean that every line was accepted.
 */
#include "batchconf/paramsqueues/horizontal_section.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_handle.h"
#include "base/conf/conf_sections.h"
#include "base/conf/key_list.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"

namespace {

const char *kFn = "readHvalues_conf";
// Held as size_t to compare with the run counter; the message casts it because %d takes an int.
const size_t kMaxRun = 4094;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// Cuts the value after the 4094th character of the first run of non-blank
// characters that is longer; true when it did.
bool cutLongRun(std::string &value) {
    // The count restarts at each space or tab. For "ab " followed by 5000 x's it reaches 4095 at
    // index 4097, and the resize keeps 4097 characters: the three leading ones and 4094 x's. Text
    // after the cut is dropped too, later words included.
    size_t run = 0;
    for (size_t i = 0; i < value.size(); i++) {
        run = value[i] == ' ' || value[i] == '\t' ? 0 : run + 1;
        if (run > kMaxRun) {
            value.resize(i);
            return true;
        }
    }
    return false;
}

}  // namespace

int readHvalues_conf(confKeyEnt *keyList, char *line, confHandle *conf, const char *fname, int *lineNum,
                     int required, const char *section) {
    if (!fname) fname = "";
    if (!section) section = "";
    int dummy = 0;
    // Gives the messages and the line reader a counter to use when the caller passed none.
    if (!lineNum) lineNum = &dummy;
    while (true) {
        // Can fail only on the first pass, since a null next line returns further down. Nothing is
        // logged and vqberrno is left alone.
        if (!line || !conf || !keyList) return -1;
        std::string text = line;
        size_t start = text.find_first_not_of(" \t");
        std::string keyword = start == std::string::npos ? "" : text.substr(start);
        // The keyword ends at the first blank or '=', whichever comes first, so "KEY = 5" and
        // "KEY=5" both give "KEY".
        keyword = keyword.substr(0, keyword.find_first_of(" \t"));
        keyword = keyword.substr(0, keyword.find('='));
        size_t eq = text.find('=');
        if (eq == std::string::npos) {
            vq_syslog(LOG_ERR,
                      msg(13, 5414, "%s: %s(%d): missing '=' after keyword %s, section %s ignoring the line"),
                      kFn, fname, *lineNum, keyword.c_str(), section);
            vqberrno = 98;
        } else {
            size_t v = text.find_first_not_of(' ', eq + 1);
            if (v == std::string::npos) {
                vq_syslog(
                    LOG_ERR,
                    msg(13, 5415, "%s: %s(%d): null value after keyword %s, section %s ignoring the line"),
                    kFn, fname, *lineNum, keyword.c_str(), section);
                vqberrno = 98;
            } else {
                std::string value = text.substr(v);
                if (value[0] == '(') {
                    value.erase(0, 1);
                    // The last ')' closes the value and whatever follows it is dropped: "(a (b) c)
                    // d" becomes "a (b) c". Without a ')' only the opening one is removed.
                    size_t close = value.rfind(')');
                    if (close != std::string::npos) value.resize(close);
                }
                if (cutLongRun(value)) {
                    vq_syslog(
                        LOG_ERR,
                        msg(13, 5500,
                            "%s: %s(%d): the seriate characters of %s is too long, the number of seriate "
                            "characters must be less than or equal to %d"),
                        kFn, fname, *lineNum, keyword.c_str(), static_cast<int>(kMaxRun));
                    vqberrno = 98;
                }
                // A value that was cut is still stored, in its shortened form.
                if (putValue(keyList, keyword.c_str(), value.c_str()) < 0) {
                    vq_syslog(LOG_ERR,
                              msg(13, 5416, "%s: %s(%d): bad keyword %s in section %s, ignoring the line"),
                              kFn, fname, *lineNum, keyword.c_str(), section);
                    vqberrno = 98;
                }
            }
        }
        line = getNextLineC_conf(conf, lineNum, 1);
        if (!line) {
            vq_syslog(LOG_ERR, msg(33, 33, "%s: %s(%d): Premature EOF in section %s"), kFn, fname, *lineNum,
                      section);
            // Values stored so far stay in the key list on this return.
            return -1;
        }
        if (isSectionEnd(line, fname, lineNum, section)) break;
    }
    if (!required) return 0;
    bool missing = false;
    // The list ends at the entry with a null key. The loop runs through to log each missing
    // keyword, not just the first.
    for (int i = 0; keyList[i].key; i++) {
        if (keyList[i].val) continue;
        vq_syslog(
            LOG_ERR,
            msg(13, 5417, "%s: %s(%d): required keyword %s is missing in section %s, ignoring the section"),
            kFn, fname, *lineNum, keyList[i].key, section);
        missing = true;
    }
    if (!missing) return 0;
    // Only this failure drops the stored values; after a return of 0 they are the caller's to use
    // and release.
    freekeyval(keyList);
    return -1;
}
