/*
 * Turns the words of an administrator value into one name list. Each word is tried as all, then as
 * a user, a user group and a UNIX group, and the first match decides, so a name that is both a
 * user and a group counts as the user. Option bit 0x2 replaces groups by their members. The list
 * returned comes from malloc() and passes to the caller.
 */
#include "batchconf/paramsqueues/admin_list.h"

#include <grp.h>
#include <pwd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/paramsqueues/name_lists.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/unix_groups.h"

namespace {

const char kFn[] = "parseAdmins";
constexpr int kListStart = 5120;

// Ends a parse after a failed putIntoList() or an empty user group; the partial list is freed, so
// the caller has nothing to release.
char *failed(char *list) {
    vq_syslog(LOG_ERR, MSG_FAILED, kFn, "expandGrp");
    free(list);
    vqberrno = 55;
    return nullptr;
}

}  // namespace

char *parseAdmins(const char *words, int options, const char *fileName, int *lineNum) {
    if (!words) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kFn, "admins");
        return nullptr;
    }
    int capacity = kListStart;
    char *list = static_cast<char *>(malloc(capacity));
    if (!list) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", kListStart);
        vqberrno = 55;
        return nullptr;
    }
    list[0] = '\0';
    nameListIndex_ index;
    const char *context = CONF_MSG(13, 5053, "in queue's administrator list");
    bool expand = options & 0x2;
    tokenWords all(words);
    for (int i = 0; i < all.count; i++) {
        std::string word(all.list[i]);
        if (word == "all" && expand) {
            // Drops the names gathered so far and leaves later words unread: "bob all amy" gives
            // "all ". The text fits, as the buffer starts with 5120 bytes.
            strcpy(list, "all ");
            return list;
        }
        if (word == "all") {
            // The list and its capacity go by address so that the call can replace them; keep no
            // older copy of the pointer.
            if (!putIntoList(&list, &capacity, "all", context, &index)) return failed(list);
            continue;
        }
        if (struct passwd *pw = getpwvqduserEnh(word.c_str())) {
            std::string name(pw->pw_name ? pw->pw_name : word);
            if (!putIntoList(&list, &capacity, name.c_str(), context, &index)) return failed(list);
            continue;
        }
        if (groupInfoEnt *ug = findUserGroup(word.c_str())) {
            if (!expand) {
                if (!putIntoList(&list, &capacity, word.c_str(), context, &index)) return failed(list);
                continue;
            }
            int count = 0;
            char **members = expandGrp(ug->group, &count, 1);
            // A user group without members fails the whole value, while an empty UNIX group below
            // just adds nothing.
            if (!members || count <= 0) {
                freeStringArray(members, count);
                return failed(list);
            }
            bool ok = true;
            for (int m = 0; ok && m < count; m++)
                ok = putIntoList(&list, &capacity, members[m], context, &index) != nullptr;
            freeStringArray(members, count);
            if (!ok) return failed(list);
            continue;
        }
        if (struct group *ux = mygetgrnam(word.c_str())) {
            if (expand) {
                // gr_mem holds the members listed in the group entry, not the users who merely
                // have it as their primary group.
                for (char **m = ux->gr_mem; m && *m; m++)
                    if (!putIntoList(&list, &capacity, *m, context, &index)) return failed(list);
                continue;
            }
        } else {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 5390,
                    "%s: File %s at line %d: Unknown user or user group name <%s>; Maybe a windows user or "
                    "of another domain."),
                kFn, fileName ? fileName : "", lineNum ? *lineNum : 0, word.c_str());
        }
        // Reached by unknown words and, without 0x2, by UNIX groups; both are kept as written.
        if (!putIntoList(&list, &capacity, word.c_str(), context, &index)) return failed(list);
    }
    return list;
}
