/*
 * Handles a host word whose trailing ! marks it as a first execution host. chkFirstHost strips the
 * mark and recognises words that need no further test; chkFirstExecHost refuses the reserved words
 * and host partitions and expands other names as host groups. Its result tells who owns the word:
 * 0 leaves it with the caller, 1 means it was refused, logged and freed.
 */
#include "batchconf/paramsqueues/first_exec_host.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_tests.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, 13, num, text); }

}  // namespace

// Shortens the word in place, so hostA! becomes hostA, and returns 1 only if the mark was there.
// needsGroupCheck is cleared but not set here, so the caller has to preset it to 1.
int chkFirstHost(char *word, int *needsGroupCheck) {
    if (!word || !word[0]) return 0;
    size_t len = strlen(word);
    if (word[len - 1] != '!') return 0;
    word[len - 1] = '\0';
    if (needsGroupCheck && (strchr(word, '@') || (isHostName(word) && findHost(word)))) *needsGroupCheck = 0;
    return 1;
}

int chkFirstExecHost(char *word, int *firstHost, const char *routine, int *lineNum, const char *fileName,
                     const char *section) {
    int check = 1;
    if (!chkFirstHost(word, &check)) return 0;
    // Cleared for a known host or a word containing @, which is accepted without the reserved word
    // and group tests.
    if (check == 0) {
        if (firstHost) *firstHost = 1;
        return 0;
    }
    const char *fn = routine ? routine : "";
    const char *file = fileName ? fileName : "";
    const char *sect = section ? section : "";
    int line = lineNum ? *lineNum : 0;
    bool refused = true;
    if (strcmp(word, "others") == 0) {
        vq_syslog(
            LOG_ERR,
            msg(5900, "%s: File %s%s at line %d : \"others\" specified as first execution host; ignored."),
            fn, file, sect, line);
    } else if (strcmp(word, "all") == 0) {
        vq_syslog(LOG_ERR,
                  msg(5901, "%s: File %s%s at line %d : \"all\" specified as first execution host; ignored."),
                  fn, file, sect, line);
    } else if (findHpart(word)) {
        vq_syslog(LOG_ERR,
                  msg(5903,
                      "%s: File %s%s at line %d : host partition <%s> specified as first execution host; "
                      "ignored."),
                  fn, file, sect, line, word);
    } else {
        int count = 0;
        char **names = expandGrp(word, &count, 2);
        if (!names) {
            vq_syslog(LOG_ERR,
                      msg(5904,
                          "%s: File %s%s at line %d : Invalid first execution host <%s>, not a valid host "
                          "name; ignored."),
                      fn, file, sect, line, word);
        } else {
            refused = false;
            // One all or allremote among the expanded names refuses the whole group and ends the
            // loop, so it is logged once.
            for (int i = 0; i < count && !refused; i++)
                if (strcmp(names[i], "all") == 0 || strcmp(names[i], "allremote") == 0) {
                    vq_syslog(LOG_ERR,
                              msg(5902,
                                  "%s: File %s%s at line %d : host group <%s> with only \"all\" or "
                                  "\"allremote\" specified as first execution host; ignored."),
                              fn, file, sect, line, word);
                    refused = true;
                }
            freeStringArray(names, count);
        }
    }
    if (!refused) {
        if (firstHost) *firstHost = 1;
        return 0;
    }
    vqberrno = 98;
    // Requires a word from malloc() or strdup(); after a result of 1 the caller must not touch it
    // again.
    free(word);
    return 1;
}
