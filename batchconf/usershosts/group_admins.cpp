/*
 * Turns a GROUP_ADMIN column into a group's adminList, a blank-separated text of names with
 * optional rights in brackets. readGroupAdmins_ refuses host groups that reach every host, glues
 * split brackets back together and hands the entries one by one to vqb_addAdminMember. That method
 * lets checkAdminString separate name and rights, tests the name and appends the entry. With
 * liveMode set, the same tests report to liveMessages with vqberrno 431 instead of to the log with
 * 98. The group's memberList must be filled first, since both the tests for "all" and the reading
 * itself depend on it.
 */
#include "batchconf/usershosts/group_admins.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/liveconf/live_messages.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/unix_groups.h"

namespace {

const char *kAdd = "addAdminMember";
const char *kCheck = "checkAdminString";
const char *const kRights[] = {"usershares", "full"};

// Kind 1 means user groups; any other kind is looked up among the host groups.
groupInfoEnt *findGroupOfKind(const char *name, int kind) {
    return kind == 1 ? findUserGroup(name) : findHostGroup(name);
}

// The groups of one reach test: those on the path being walked (met again:
// -1), and those already searched without a finding, not searched again.
struct reachWalk {
    // A name is taken off again on the way back up, so a group reached through two branches is not
    // mistaken for a loop.
    std::set<std::string> path;
    std::set<std::string> cleared;
};

// Searches depth first: 1 when "all" turns up, -1 on a loop, else 0. The starting group's own name
// is not on the path, so a loop through it shows one round later: if A lists B and B lists A, a
// walk from A's list puts B and A on the path, and meeting B again gives -1.
int reachAll(const char *memberList, int kind, reachWalk &walk) {
    tokenWords w(memberList);
    for (int i = 0; i < w.count; i++) {
        const char *word = w.list[i];
        if (strcmp(word, "all") == 0) return 1;
        if (word[0] == '~') continue;
        groupInfoEnt *sub = findGroupOfKind(word, kind);
        if (!sub || walk.cleared.count(word)) continue;
        if (!walk.path.insert(word).second) return -1;
        int r = reachAll(sub->memberList, kind, walk);
        walk.path.erase(word);
        if (r != 0) return r;
        // Marked only after a complete search without a finding. Marking it before the descent
        // would make a loop back to this group look like a cleared group, and the -1 would be
        // lost.
        walk.cleared.insert(word);
    }
    return 0;
}

// Here a list of nothing but exclusions also counts as every host: "~h1 ~h2" gives 1, while "h1
// ~h2" gives 0 when h1 is a plain host. An empty list gives 0. The first loop must see all words
// before the second descends, because one plain word anywhere changes the answer.
int reachAnyHost(const char *memberText, int kind, reachWalk &walk) {
    tokenWords w(memberText);
    if (w.count == 0) return 0;
    bool onlyExcluded = true;
    for (int i = 0; i < w.count; i++) {
        if (strcmp(w.list[i], "*") == 0) return 1;
        if (w.list[i][0] != '~') onlyExcluded = false;
    }
    if (onlyExcluded) return 1;
    for (int i = 0; i < w.count; i++) {
        groupInfoEnt *sub = w.list[i][0] == '~' ? nullptr : findGroupOfKind(w.list[i], kind);
        if (!sub || walk.cleared.count(w.list[i])) continue;
        if (!walk.path.insert(w.list[i]).second) return -1;
        int r = reachAnyHost(sub->memberList, kind, walk);
        walk.path.erase(w.list[i]);
        if (r != 0) return r;
        walk.cleared.insert(w.list[i]);
    }
    return 0;
}

}  // namespace

int reachesAll(const char *memberList, int kind) {
    reachWalk walk;
    return reachAll(memberList, kind, walk);
}

int reachesAnyHost(const char *memberText, int kind) {
    reachWalk walk;
    return reachAnyHost(memberText, kind, walk);
}

// Rights are cut off before comparing, so "bob" matches the entry "bob[full]". The name passed in
// must therefore come without a bracket.
int isGroupAdmin(const char *name, groupInfoEnt *group) {
    if (!name || !group || !group->adminList) return 0;
    tokenWords w(group->adminList);
    for (int i = 0; i < w.count; i++) {
        char *bracket = strchr(w.list[i], '[');
        if (bracket) *bracket = '\0';
        if (strcmp(w.list[i], name) == 0) return 1;
    }
    return 0;
}

// Returns the bare name in new memory that the caller must free, or null on a format error or no
// memory. The word itself keeps its rights when they are valid and is cut at the bracket when they
// are not, so the caller can store it as it then stands: "bob[full]" stays whole, "bob[foo]"
// becomes "bob", and both return "bob".
char *checkAdminString(const char *groupName, char *word, const char *fileName, int lineNum) {
    if (!word) return nullptr;
    if (!groupName) groupName = "";
    char *name = strdup(word);
    if (!name) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kCheck, "putstr_", static_cast<int>(strlen(word) + 1));
        vqberrno = 55;
        return nullptr;
    }
    char *open = strchr(name, '[');
    if (!open) return name;
    char *close = strchr(open, ']');
    // Refuses an entry with no name before the bracket, no closing bracket, or text after it, such
    // as "[full]", "bob[full" and "bob[full]x".
    if (open == name || !close || close[1] != '\0') {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 6270,
                "%s: File %s at line %d: Format error. GROUP_ADMIN rights of <%s> for GROUP <%s> ignored."),
            kCheck, fileName, lineNum, word, groupName);
        vqberrno = 98;
        free(name);
        return nullptr;
    }
    // For "bob[full]" open is at 3 and close at 8, so 8 - 3 - 1 = 4 characters are taken.
    std::string rights(open + 1, close - open - 1);
    size_t at = open - name;
    if (rights.find_first_not_of(' ') == std::string::npos) {
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 6282,
                "%s: File %s at line %d: GROUP_ADMIN rights <%s> in <%s> for GROUP <%s> is not valid syntax. "
                "GROUP_ADMIN rights ignored."),
            kCheck, fileName, lineNum, word + at, word, groupName);
        vqberrno = 98;
        // The cut has to follow the message, which still prints the rights from word + at.
        word[at] = '\0';
        *open = '\0';
        return name;
    }
    bool refused = false;
    size_t start = 0;
    // The bound includes the end of the text so that a trailing comma is noticed: "full," has size
    // 5, the second round starts at 5, and the empty right found there is refused.
    while (start <= rights.size()) {
        size_t comma = rights.find(',', start);
        std::string right =
            rights.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (const char *r : kRights) known = known || right == r;
        if (!known) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 6270,
                    "%s: File %s at line %d: GROUP_ADMIN rights <%s> in <%s> for GROUP <%s> is not valid. "
                    "GROUP_ADMIN rights ignored."),
                kCheck, fileName, lineNum, right.c_str(), word, groupName);
            vqberrno = 98;
            // One bad right costs the entry all its rights, but the loop goes on so that every bad
            // one is logged. The word is cut after the loop because the messages print it whole.
            refused = true;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (refused) word[at] = '\0';
    *open = '\0';
    return name;
}

// Returns 1 when the entry is accepted, 0 when it is refused. word must be writable, since
// checkAdminString may shorten it, and what is left of it, rights included, is what gets stored.
int vqb_addAdminMember(groupInfoEnt *group, char *word, const char *fileName, int lineNum, int liveMode,
                       char *liveMessages) {
    if (!group || !word) return 0;
    if (!fileName) fileName = "";
    const char *gname = group->group ? group->group : "";
    char *checked = checkAdminString(gname, word, fileName, lineNum);
    if (!checked) {
        if (liveMode) {
            LiC_msglog(LOG_DEBUG, kAdd, liveMessages, "The format error in group administrator");
            vqberrno = 431;
        }
        return 0;
    }
    // The copy lets the allocated name be freed at once, so none of the many returns below has to
    // do it.
    std::string name = checked;
    free(checked);
    // Returns 0 so that a caller can report and leave in one statement. Both texts receive the
    // same single argument, so each must hold exactly one %s for it.
    auto refuse = [&](int number, const char *fileText, const char *liveText, const char *arg) {
        if (liveMode) {
            LiC_msglog(LOG_DEBUG, kAdd, liveMessages, liveText, arg);
            vqberrno = 431;
        } else {
            vq_syslog(LOG_ERR, CONF_MSG(13, number, fileText), kAdd, fileName, lineNum, arg);
            vqberrno = 98;
        }
        return 0;
    };
    const char *allFile =
        "%s: File %s at line %d: Reserved word <all> is not permitted directly or recursively in GROUP_ADMIN "
        "of group "
        "<%s>; It will be ignored.";
    const char *allLive =
        "Reserved word <all> is not permitted directly or recursively in GROUP_ADMIN of group <%s>";
    // A group may be named as its own administrator unless its members reach "all". reachesAll is
    // compared with 0, so a loop in the membership (-1) is refused as well.
    if (name == gname) {
        bool all = group->memberList &&
                   (strcmp(group->memberList, "all") == 0 || reachesAll(group->memberList, 1) != 0);
        if (all) return refuse(6225, allFile, allLive, gname);
        if (liveMode) return 1;
    }
    // A user group wins over a user of the same name: the user is not even looked up when the
    // group exists.
    groupInfoEnt *ug = findUserGroup(name.c_str());
    bool isUser = !ug && getpwvqduserEnh(name.c_str()) != nullptr;
    if (name.find('!') != std::string::npos) {
        if (liveMode) {
            LiC_msglog(LOG_DEBUG, kAdd, liveMessages,
                       "The use of egather is not supported as a group administrator");
            vqberrno = 431;
            return 0;
        }
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 6230,
                "%s: File %s at line %d: The use of egather is not supported as a group administrator. The "
                "administrative privileges of <%s> for GROUP <%s> are ignored."),
            kAdd, fileName, lineNum, name.c_str(), gname);
        vqberrno = 98;
        return 0;
    }
    // The reserved words are compared with the bare name, so "all[full]" is refused just like
    // "all".
    if (name == "all") return refuse(6225, allFile, allLive, gname);
    if (name == "others")
        return refuse(6225,
                      "%s: File %s at line %d: Reserved word <others> is not permitted in GROUP_ADMIN of "
                      "group <%s>; It "
                      "will be ignored.",
                      "Reserved word <others> is not permitted in GROUP_ADMIN of group <%s>", gname);
    if (name == "default")
        return refuse(
            6225,
            "%s: File %s at line %d: Reserved word <default> is not permitted in GROUP_ADMIN of group <%s>; "
            "It will be ignored.",
            "Reserved word <default> is not permitted in GROUP_ADMIN of group <%s>", gname);
    // Only a name that is neither a user nor a visible user group is tried as a Unix group; a
    // group flagged GRP_HIDDEN does not count as known here.
    if (!isUser && !(ug && !(ug->flags & GRP_HIDDEN))) {
        std::string unixName = name;
        // A trailing slash is dropped for the lookup only, so "devs/" is searched as "devs" but
        // stored as written. The size test keeps a lone "/" from becoming empty.
        if (unixName.size() >= 2 && unixName.back() == '/') unixName.pop_back();
        struct group *grp = mygetgrnam(unixName.c_str());
        // An unknown name is reported but not refused: control goes on to the duplicate test and
        // the append. A return of 1 can therefore come with vqberrno set, and callers must look at
        // the return value first.
        if (!grp) {
            if (liveMode) {
                LiC_msglog(LOG_DEBUG, kAdd, liveMessages,
                           "The user or user group  <%s> in group <%s> is unknown", name.c_str(), gname);
                vqberrno = 431;
            } else {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 6222,
                                   "%s: File %s at line %d: The user or user group  <%s> in group <%s> is "
                                   "unknown. If it "
                                   "is a Windows user or belongs to another domain, include the domain name "
                                   "in all caps: "
                                   "DOMAIN/user."),
                          kAdd, fileName, lineNum, name.c_str(), gname);
                vqberrno = 98;
            }
        } else if (liveMode && (!grp->gr_mem || !grp->gr_mem[0])) {
            LiC_msglog(LOG_DEBUG, fileName, liveMessages, "No valid users in Unix group <%s>", name.c_str());
            vqberrno = 431;
        }
    }
    // Names are compared without rights, so "bob[full]" after "bob" is a duplicate and the first
    // entry stays as it was.
    if (isGroupAdmin(name.c_str(), group)) {
        if (liveMode) {
            LiC_msglog(LOG_DEBUG, kAdd, liveMessages,
                       "You specified <%s> more than once in the GROUP_ADMIN field for group <%s>",
                       name.c_str(), gname);
            vqberrno = 431;
        } else if (isUser) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 6224,
                    "%s: File %s at line %d: You specified user <%s> more than once in the GROUP_ADMIN field "
                    "for group <%s>. The duplicate will be ignored."),
                kAdd, fileName, lineNum, name.c_str(), gname);
            vqberrno = 98;
        } else {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 6223,
                               "%s: File %s at line %d: You specified group <%s> more than once in the "
                               "GROUP_ADMIN field "
                               "for group <%s>. The duplicate will be ignored."),
                      kAdd, fileName, lineNum, name.c_str(), gname);
            vqberrno = 98;
        }
        return 0;
    }
    if (!group->adminList) {
        group->adminList = strdup(word);
        if (!group->adminList) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "vqb_addAdminMember", "malloc",
                      static_cast<int>(strlen(word) + 1));
            vqberrno = 55;
            return 0;
        }
    } else {
        // The 2 covers the blank and the final null: "ann" and "bob[full]" need 3 + 9 + 2 = 14
        // bytes.
        size_t size = strlen(group->adminList) + strlen(word) + 2;
        auto *grown = static_cast<char *>(myrealloc(group->adminList, size));
        if (!grown) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "vqb_addAdminMember", "myrealloc", static_cast<int>(size));
            vqberrno = 55;
            return 0;
        }
        strcat(grown, " ");
        strcat(grown, word);
        group->adminList = grown;
    }
    return 1;
}

// Returns 0 even when entries or the whole column are refused; -1 is kept for running out of
// memory. A group without a memberList gets no administrators.
int readGroupAdmins_(groupInfoEnt *group, const char *value, int kind, const char *fileName, int lineNum) {
    if (!group || !value || !value[0] || !group->memberList) return 0;
    const char *gname = group->group ? group->group : "";
    if (kind != 1) {
        // Host groups are tested as a whole before any name is read, and a loop (-1) counts as
        // reaching all. User groups skip this; for them vqb_addAdminMember tests the members only
        // when the group names itself.
        bool all = strcmp(group->memberList, "all") == 0 || reachesAll(group->memberList, kind) != 0 ||
                   reachesAnyHost(group->memberText, kind) != 0;
        if (all) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6231,
                    "%s: FILE %s at line %d: You defined the keyword \"all\" as the group member for group "
                    "<%s>. For security reasons, you cannot assign an administrator when a group is defined "
                    "with \"all\". The administrative privileges for this group will be ignored."),
                "do_Groups", fileName, lineNum, gname);
            vqberrno = 98;
            return 0;
        }
        if (searchAllRemoteDeep(group->memberText, 2)) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6232,
                    "%s: FILE %s at line %d: You defined the keyword \"allremote\" as the group member for "
                    "group <%s>. For security reasons, you cannot assign an administrator when a group is "
                    "defined with \"allremote\". The administrative privileges for this group will be "
                    "ignored."),
                "do_Groups", fileName, lineNum, gname);
            vqberrno = 98;
            return 0;
        }
    }
    // One asterisk anywhere drops the whole column, not just the entry that holds it.
    if (strchr(value, '*')) {
        vq_syslog(LOG_WARNING,
                  CONF_MSG(13, 6236,
                           "%s: FILE %s at line %d: You cannot use an asterisk (*) wildcard character in the "
                           "GROUP_ADMIN "
                           "in group <%s>. The administrative privileges for this group will be ignored."),
                  "do_Groups", fileName, lineNum, gname);
        vqberrno = 98;
        return 0;
    }
    tokenWords w(value);
    for (int i = 0; i < w.count; i++) {
        std::string joined = w.list[i];
        // Splitting at blanks tears "bob[usershares, full]" into two words, which are put together
        // again here. With no closing bracket at all, the rest of the column is swallowed into
        // this one entry and checkAdminString then refuses it.
        if (joined.find('[') != std::string::npos && joined.find(']') == std::string::npos) {
            while (i + 1 < w.count && joined.find(']') == std::string::npos) {
                const char *next = w.list[++i];
                char last = joined.back();
                // Blanks next to a comma or bracket vanish, giving "bob[usershares,full]", which
                // matters because rights are compared exactly. Elsewhere the blank is kept;
                // otherwise "bob[user shares]" would be glued into the valid right "usershares".
                if (next[0] == ',' || next[0] == ']' || last == ',' || last == '[')
                    joined += next;
                else
                    joined += std::string(" ") + next;
            }
        }
        // Only the name counts towards the limit, not the rights, and a name of exactly
        // MAX_CONF_NAME_LEN characters passes. A longer one is skipped and the reading goes on.
        size_t namePart = joined.find('[');
        if ((namePart == std::string::npos ? joined.size() : namePart) > MAX_CONF_NAME_LEN) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 6227,
                               "%s: File %s at line %d: The user/group name <%s> in GROUP_ADMIN cannot be "
                               "longer than %d "
                               "characters. Ignoring."),
                      "do_Groups", fileName, lineNum, w.list[i], MAX_CONF_NAME_LEN);
            vqberrno = 98;
            continue;
        }
        // data() gives the writable text that checkAdminString may cut. Each refusal in this mode
        // sets vqberrno before returning 0, so a 55 seen here belongs to this call and not to an
        // earlier failure.
        if (!vqb_addAdminMember(group, joined.data(), fileName, lineNum, 0, nullptr) && vqberrno == 55)
            return -1;
    }
    return 0;
}
