/*
 * Reads a UserMap section into the users reader's mapping table, one entry for each accepted line.
 * do_UserMapping checks the title line, assigns each line's values to the three keys, has
 * checkUMapUserEntry clean both account lists, checks the direction and stores copies through
 * addUserMapping. A bad word is dropped from its list and a bad line from the section, with batch
 * error 98, and reading goes on. Entries accumulate in usersReader_ up to MAX_USER_MAPPINGS.
 */
#include "batchconf/usershosts/user_map.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/section_start.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char *kFn = "do_UserMapping";
const char *kCheck = "checkUMapUserEntry";

// Longest name part of an account word (the part before '@').
const size_t kMaxNamePart = 2047;

// Indexes into the key array of do_UserMapping, whose order must stay the same.
enum { K_LOCAL, K_REMOTE, K_DIRECTION };

}  // namespace

void initUserMappingEnt(userMappingEnt *ent) {
    if (!ent) return;
    ent->local = nullptr;
    ent->remote = nullptr;
    ent->direction = nullptr;
}

// Frees the strings but not the entry itself, which the caller releases. The pointers are reset,
// so a second call does nothing more.
void freeUserMappingEnt(userMappingEnt *ent) {
    if (!ent) return;
    free(ent->local);
    free(ent->remote);
    free(ent->direction);
    initUserMappingEnt(ent);
}

userMappingEnt *addUserMapping(const char *local, const char *remote, const char *direction) {
    // An empty list is refused without setting an error, which lets the caller tell it from
    // running out of memory (55).
    if (!local || !local[0] || !remote || !remote[0]) return nullptr;
    usersReaderState &st = usersReader_;
    if (st.numofusermap >= MAX_USER_MAPPINGS) return nullptr;
    auto *ent = static_cast<userMappingEnt *>(malloc(sizeof(userMappingEnt)));
    if (!ent) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addUserMapping", "malloc",
                  static_cast<int>(sizeof(userMappingEnt)));
        vqberrno = 55;
        return nullptr;
    }
    initUserMappingEnt(ent);
    ent->local = strdup(local);
    ent->remote = strdup(remote);
    ent->direction = strdup(direction ? direction : "");
    // One test covers the three copies, since freeing a null string is harmless.
    if (!ent->local || !ent->remote || !ent->direction) {
        freeUserMappingEnt(ent);
        free(ent);
        vqberrno = 55;
        return nullptr;
    }
    // The table takes the pointer only once the entry is complete; the returned pointer refers to
    // that same entry.
    st.userMappings[st.numofusermap++] = ent;
    return ent;
}

// Rebuilds the list at *value from its acceptable words, each followed by one blank. Dropping
// words still returns 0, and a list that loses all of them becomes an empty string; -1 is kept for
// memory failures.
int checkUMapUserEntry(char **value, const char *fileName, int *lineNum, int checkNames, int allowAll,
                       int remoteForm) {
    if (!value) return 0;
    const char *old = *value ? *value : "";
    std::string cleaned;
    char **words = nullptr;
    int n = Str2ArrayList(old, &words);
    // No words and no memory both give 0 from Str2ArrayList; the error number separates them.
    if (n == 0 && vqberrno == 55) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kCheck, "malloc", static_cast<int>(strlen(old) + 2));
        return -1;
    }
    for (int i = 0; i < n; i++) {
        const char *word = words[i];
        std::string name = word;
        if (remoteForm) {
            const char *at = strchr(word, '@');
            // The remote form needs a cluster after the first '@': "ann@c1" has a name part of
            // length 3 and cluster "c1", while "ann" and "ann@" are refused.
            if (!at || !at[1] || static_cast<size_t>(at - word) > kMaxNamePart) {
                vq_syslog(LOG_WARNING, CONF_MSG(13, 5425, "%s: File %s at line %d: invalid entry: %s"),
                          kCheck, fileName, *lineNum, word);
                vqberrno = 98;
                continue;
            }
            if (!findCluster(at + 1)) {
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5426,
                                   "%s: File %s UserMap at line %d: %s is not a recognizable cluster name"),
                          kCheck, fileName, *lineNum, at + 1);
                vqberrno = 98;
                continue;
            }
            // Only the name part goes on to the name check; the word itself stays whole.
            name.assign(word, at - word);
        } else if (name.size() > kMaxNamePart) {
            vq_syslog(LOG_WARNING, CONF_MSG(13, 5425, "%s: File %s at line %d: invalid entry: %s"), kCheck,
                      fileName, *lineNum, word);
            vqberrno = 98;
            continue;
        }
        // The configured users and groups are tried first, then the word "all" where allowed, and
        // the system's accounts last, so a configured name needs no system look-up.
        if (checkNames && !findUser(name.c_str()) && !findUserGroup(name.c_str()) &&
            !(allowAll && name == "all") && !getpwvqduserEnh(name.c_str())) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5427,
                               "%s: File %s at line %d: invalid user or user group name: %s; ignoring entry"),
                      kCheck, fileName, *lineNum, name.c_str());
            vqberrno = 98;
            continue;
        }
        // The full word is kept, so a remote entry retains its '@' and cluster.
        cleaned += word;
        cleaned += ' ';
    }
    freeWordArray_(words, n);
    char *replaced = strdup(cleaned.c_str());
    if (!replaced) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kCheck, "malloc", static_cast<int>(strlen(old) + 2));
        vqberrno = 55;
        return -1;
    }
    // The old text is freed only after its replacement exists, so a failed copy leaves it in
    // place. *value must be heap memory or null.
    free(*value);
    *value = replaced;
    return 0;
}

// Returns 1 when the section was read to its End line or to the end of the file, and 0 when it was
// abandoned, had no first line or memory ran out while storing a mapping.
int do_UserMapping(confHandle *conf, const char *fname, int *lineNum, int) {
    if (!conf) return 0;
    confKeyEnt keys[] = {
        {"LOCAL", nullptr, -1}, {"REMOTE", nullptr, -1}, {"DIRECTION", nullptr, -1}, {nullptr, nullptr, -1}};
    char *line = sectionFirstLine_(conf, kFn, fname, lineNum, "usermap");
    if (!line) return 0;
    // An '=' in the first line marks the horizontal layout, which this section does not accept.
    if (strchr(line, '='))
        return skipSection_(conf, kFn, fname, lineNum, "usermap", LOG_WARNING, MSG_HORIZONTAL);
    if (!keyMatch(keys, line, 1))
        return skipSection_(
            conf, kFn, fname, lineNum, "usermap", LOG_ERR,
            CONF_MSG(13, 5122,
                     "%s: File %s at line %d: Keyword line format error for section <%s>; ignoring section"));
    while ((line = getNextLineC_conf(conf, lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, fname, lineNum, "usermap")) {
            freekeyval(keys);
            return 1;
        }
        if (mapValues(keys, line) < 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5123,
                         "%s: File %s at line %d: Values do not match keys in %s section; ignoring line"),
                kFn, fname, *lineNum, "usermap");
            vqberrno = 98;
            continue;
        }
        // Reading continues past the limit, so the remaining lines are consumed up to the End line
        // and not left for the next section's reader; each surplus line is logged.
        if (usersReader_.numofusermap >= MAX_USER_MAPPINGS) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5124,
                    "%s: File %s at line %d: the number of configured UserMapping reaches the limit <%d>; "
                    "ignoring the rest defined"),
                kFn, fname, *lineNum, MAX_USER_MAPPINGS);
            vqberrno = 98;
            continue;
        }
        // Local words must be known users, user groups or "all".
        checkUMapUserEntry(&keys[K_LOCAL].val, fname, lineNum, 1, 1, 0);
        // Remote names are not looked up here; only their form and cluster are checked.
        checkUMapUserEntry(&keys[K_REMOTE].val, fname, lineNum, 0, 0, 1);
        const char *direction = keys[K_DIRECTION].val;
        // The comparison is exact and case-sensitive, so "Export" is refused.
        if (strcmp(direction, "export") != 0 && strcmp(direction, "import") != 0) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5125,
                               "%s: File %s at line %d: %s is an unknown direction specifier, should either "
                               "be import or "
                               "export"),
                      kFn, fname, *lineNum, direction);
            vqberrno = 98;
            continue;
        }
        // A list emptied by the checks also gives null; that line is dropped and reading goes on,
        // while error 55 ends the section.
        if (!addUserMapping(keys[K_LOCAL].val, keys[K_REMOTE].val, direction) && vqberrno == 55) {
            freekeyval(keys);
            return 0;
        }
    }
    // The file ended before the End line; mappings stored so far stay in the table.
    vq_syslog(LOG_WARNING, MSG_PREMATURE_EOF, kFn, fname, *lineNum);
    vqberrno = 98;
    freekeyval(keys);
    return 1;
}
