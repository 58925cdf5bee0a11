/*
 * Turns the Parameters sections of an opened configuration file into one parameter record, handed
 * out through a process-wide holder. vqb_readparam drops the previous record, fills a fresh one
 * with defaults and goes from one Begin line to the next; do_Param collects a section's keyword
 * texts and walkKeys passes them to the table's handlers. Several Parameters sections add up in
 * the same record. Warnings travel through vqberrno, so a holder can come back together with 98.
 * do_Param needs the holder and record that vqb_readparam sets up, and returns 0 without them.
 */
#include "batchconf/paramsqueues/params_reader.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/hvalues_reader.h"
#include "batchconf/paramsqueues/param_record.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/section_start.h"

namespace {

// The reader's result: one holder for the life of the process, filled with
// a new record at every call.
struct paramsReaderState {
    // Its param can be null after a failed allocation, so users of the holder test both pointers.
    paramConf *holder = nullptr;
};
paramsReaderState paramsReader_;

const char *kReader = "vqb_readparam";

// The working key list of a section: the table's names, no values.
std::vector<confKeyEnt> newKeyList(void) {
    // One entry more than the table has rows: the entry with a null name ends the list, because
    // readHvalues_conf and freekeyval are given no length.
    std::vector<confKeyEnt> keys(PARAM_KEY_COUNT + 1);
    for (int i = 0; i < PARAM_KEY_COUNT; i++) keys[i] = {paramKeyTable_[i].name, nullptr, 0};
    keys[PARAM_KEY_COUNT] = {nullptr, nullptr, 0};
    return keys;
}

// Applies the keywords that got a value, in table order. PARAM_NEXT when
// every keyword was applied, else the result that ended the walk.
int walkKeys(paramCtx &c) {
    for (int i = 0; i < PARAM_KEY_COUNT; i++) {
        char *value = c.keys[i].val;
        // A keyword that is absent or has an empty value never reaches its handler, so its field
        // keeps what it held.
        if (value == nullptr || value[0] == '\0') continue;
        const paramKeyRow &row = paramKeyTable_[i];
        int r = row.handler(c, i, row, value);
        // Stopping here leaves the later keywords unapplied, while fields written by earlier ones
        // stay changed.
        if (r != PARAM_NEXT) return r;
    }
    return PARAM_NEXT;
}

}  // namespace

void warnObsoleteParam(const char *fn, const char *fileName, int lineNum, const char *key) {
    vq_syslog(
        LOG_ERR,
        CONF_MSG(13, 5497,
                 "%s: File %s in section Parameters ending at line %d: %s is obsolete. This parameter will "
                 "be ignored."),
        fn, fileName, lineNum, key);
    vqberrno = 98;
}

int getSchMetricsSamplePeriod(void) {
    const paramConf *h = paramsReader_.holder;
    return (h != nullptr && h->param != nullptr) ? h->param->schedMetricSamplePeriod : 60;
}

int do_Param(confHandle *conf, const char *fileName, int *lineNum) {
    const char *fn = "do_Param";
    if (conf == nullptr || paramsReader_.holder == nullptr || paramsReader_.holder->param == nullptr)
        return 0;
    char *line = sectionFirstLine_(conf, fn, fileName, lineNum, "parameters");
    if (line == nullptr) return 0;
    if (logclass & LC_EXEC)
        vq_syslog(LOG_DEBUG, "%s: the linep is %s, and %d \n", fn, line, static_cast<int>(strlen(line)));
    // A horizontal section starts with a keyword=value line, so a first line without '=' is taken
    // as a row of column names.
    if (strchr(line, '=') == nullptr)
        return skipSection_(
            conf, fn, fileName, lineNum, "parameters", LOG_ERR,
            CONF_MSG(13, 5059,
                     "%s: File %s at line %d: Vertical parameters section is not implemented yet; "
                     "use horizontal format; ignoring section"));
    std::vector<confKeyEnt> keys = newKeyList();
    if (readHvalues_conf(keys.data(), line, conf, fileName, lineNum, 0, "parameters") < 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5060, "%s: File %s at line %d: Incorrect section; ignored"), fn,
                  fileName, *lineNum);
        vqberrno = 98;
        freekeyval(keys.data());
        return 0;
    }
    // The line number is copied after the section has been read, so messages of the handlers point
    // at its end.
    paramCtx c{fileName, *lineNum, keys.data(), paramsReader_.holder->param};
    int r = walkKeys(c);
    if (r == PARAM_NEXT) paramAfterWalk_(c);
    // The vector owns only its entries; the value texts hanging off them are released here, after
    // the handlers have run.
    freekeyval(keys.data());
    return r == PARAM_NEXT ? 1 : 0;
}

paramConf *vqb_readparam(confHandle *conf) {
    // Cleared first, so that a 98 or 55 seen later belongs to this read.
    vqberrno = 0;
    if (conf == nullptr || conf->confhandle == nullptr) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader,
                  conf == nullptr ? "conf" : "confhandle");
        vqberrno = 97;
        return nullptr;
    }
    paramsReaderState &st = paramsReader_;
    // The holder is reused, so its address stays the same from call to call and only the record
    // behind it is replaced.
    if (st.holder != nullptr) {
        freeParamRecord(st.holder->param);
        free(st.holder->param);
        // Without this, a failing malloc below would leave the holder pointing at released memory.
        st.holder->param = nullptr;
    } else {
        st.holder = static_cast<paramConf *>(calloc(1, sizeof(paramConf)));
        if (st.holder == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(sizeof(paramConf)));
            vqberrno = 97;
            return nullptr;
        }
    }
    st.holder->param = static_cast<parameterInfo *>(malloc(sizeof(parameterInfo)));
    if (st.holder->param == nullptr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(sizeof(parameterInfo)));
        vqberrno = 97;
        return nullptr;
    }
    // malloc gives raw memory, so the defaults must be in place before a handler or a later
    // freeParamRecord looks at the record.
    initParamRecord(st.holder->param);
    resetCU_info();
    vq_rewindconf(conf);

    const char *fileName = conf->confhandle->fname != nullptr ? conf->confhandle->fname : "";
    int lineNum = 0;
    bool sectionRead = false;
    for (;;) {
        char *rest = getBeginLine_conf(conf, &lineNum);
        if (rest == nullptr) {
            if (!sectionRead) {
                vq_syslog(LOG_ERR, CONF_MSG(13, 5056, "%s:File %s at line %d: No valid parameters are read"),
                          kReader, fileName, lineNum);
                vqberrno = 98;
            }
            return st.holder;
        }
        char *word = getNextWord_(&rest);
        if (word == nullptr) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5057,
                               "%s: File %s at line %d: Section name expected after Begin; ignoring section"),
                      kReader, fileName, lineNum);
            vqberrno = 98;
            doSkipSection_conf(conf, &lineNum, fileName, "unknown");
            continue;
        }
        if (strcasecmp(word, "parameters") == 0) {
            if (do_Param(conf, fileName, &lineNum) == 1) {
                sectionRead = true;
            } else if (vqberrno == 55) {
                vqberrno = 97;
                return nullptr;
            }
            continue;
        }
        // Copied so that the name survives while doSkipSection_conf reads further lines.
        std::string name = word;
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5058, "%s: File %s at line %d: Invalid section name <%s>; ignoring section"),
                  kReader, fileName, lineNum, name.c_str());
        vqberrno = 98;
        doSkipSection_conf(conf, &lineNum, fileName, name.c_str());
    }
}
