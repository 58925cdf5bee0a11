/*
 * Turns a group or partition name into the flat list of names it stands for, and answers questions
 * about member lists. expandGrp starts a walk whose state, the gathered names with the path and
 * done sets, is handed down through the recursive expandInto; the result is then copied into a
 * plain array for the caller. The remote tests split a list into words and, in the deep form,
 * follow host groups through their own lists. User shares are parsed here too and stored in the
 * group record. Groups come from the readers' working tables, so a name is resolved against what
 * has been read so far.
 */
#include "batchconf/usershosts/group_expand.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/paramsqueues/share_list.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const int kWordBuf = 4096;

// What a name stands for in an expansion: a group, a partition, or neither.
struct expandTarget {
    groupInfoEnt *group = nullptr;
    hostPartInfoEnt *part = nullptr;
};

// Kind 1 looks among the user groups only. Otherwise a host group wins over a partition of the
// same name, so at most one of the two pointers is set.
expandTarget findTarget(const char *name, int kind, bool logIt) {
    expandTarget t;
    if (kind == 1) {
        t.group = findUserGroup(name);
        return t;
    }
    t.group = findHostGroup(name);
    if (t.group) {
        if (logIt) vq_syslog(LOG_DEBUG3, "expandGrp: word <%s> is a GROUP", name);
        return t;
    }
    t.part = findHpart(name);
    if (t.part && logIt) vq_syslog(LOG_DEBUG3, "expandGrp: word <%s> is a PARTITION", name);
    return t;
}

// Names gathered by one expansion; null entries never occur.
using nameList = std::vector<std::string>;

// One expansion: the names gathered, the groups on the path being walked,
// and the groups already expanded, whose names are in the result once.
struct expandWalk {
    nameList names;
    // A name is here only while its own list is being walked; the call that entered it takes it
    // out again.
    std::set<std::string> path;
    std::set<std::string> done;
    bool all = false;  // a group met stands for all: the result is all alone
};

// Appends what the name stands for to walk.names. Groups already on the path
// are taken as plain names; a group already expanded adds nothing again, so
// an expansion lists each group's own members once, in the order first met.
// empty: the name is a group or partition without members.
void expandInto(const char *name, int kind, expandWalk &walk, bool &empty) {
    empty = false;
    expandTarget t = findTarget(name, kind, true);
    if (!t.group && !t.part) {
        walk.names.emplace_back(name);
        return;
    }
    // A pattern group may still be without a list. The registered function is called first and
    // memberList is read only afterwards, so that anything it fills in is seen.
    if (t.group && (!t.group->memberList || !t.group->memberList[0]) &&
        (t.group->flags & GRP_PATTERN_MEMBERS) && getHGUpdFunc_())
        getHGUpdFunc_()(t.group, 0);
    const char *list = t.group ? t.group->memberList : t.part->hostList;
    // A group whose list is the empty string does not count as empty here: it is walked, yields no
    // names and is marked done.
    if (!list || (t.part && !list[0])) {
        empty = true;
        return;
    }
    if (strcmp(list, "all") == 0) {
        walk.all = true;
        return;
    }
    walk.path.insert(name);
    std::string copy = list;
    char *cursor = copy.data();
    // On the heap: groups may nest thousands deep.
    std::string wordBuf(kWordBuf, '\0');
    char *word = wordBuf.data();
    while (!walk.all && getNextWord_r(&cursor, word, kWordBuf)) {
        expandTarget sub = findTarget(word, kind, false);
        if (!sub.group && !sub.part) {
            walk.names.emplace_back(word);
            continue;
        }
        // Taking the word as a leaf ends a cycle: with A = "B h1" and B = "A h2", expanding A
        // gives A, h2, h1.
        if (walk.path.count(word)) {
            vq_syslog(LOG_ERR,
                      "%s: Group <%s> is reached again through its own members; taken as a member name",
                      "expandGrp", word);
            vqberrno = 98;
            walk.names.emplace_back(word);
            continue;
        }
        // A second route to a finished group adds nothing: with A = "B C", B = "D", C = "D h1" and
        // D = "h2", expanding A gives h2, h1.
        if (walk.done.count(word)) continue;
        // Marks where the member group's names start. With A = "B h1" and B = "all allremote", B
        // is walked word by word because its list is not exactly "all"; its first name is then
        // "all", and A becomes all alone.
        size_t before = walk.names.size();
        bool innerEmpty = false;
        expandInto(word, kind, walk, innerEmpty);
        // A member group whose names begin with all stands for all.
        if (walk.names.size() > before && walk.names[before] == "all") walk.all = true;
    }
    walk.path.erase(name);
    walk.done.insert(name);
}

// The array has no closing null entry, so its length travels separately in *count. expandGrp calls
// this only for a non-empty list.
char **toArray(const nameList &names) {
    auto **array = static_cast<char **>(calloc(names.size(), sizeof(char *)));
    if (!array) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "expandGrp", "malloc",
                  static_cast<int>(names.size() * sizeof(char *)));
        vqberrno = 55;
        return nullptr;
    }
    for (size_t i = 0; i < names.size(); i++) {
        array[i] = strdup(names[i].c_str());
        if (!array[i]) {
            freeStringArray(array, static_cast<int>(i));
            vqberrno = 55;
            return nullptr;
        }
    }
    return array;
}

// Tests the lists of the groups named here, not this list's own words. Names stay in path after
// their group is done, so a group is opened at most once and cycles end.
bool remoteInGroups(const char *list, std::set<std::string> &path) {
    char **words = nullptr;
    int n = Str2ArrayList(list, &words);
    bool found = false;
    for (int i = 0; i < n && !found; i++) {
        groupInfoEnt *g = findHostGroup(words[i]);
        if (!g || path.count(words[i])) continue;
        path.insert(words[i]);
        found = searchAllRemote(g->memberList) || remoteInGroups(g->memberList, path);
    }
    freeWordArray_(words, n);
    return found;
}

}  // namespace

char **expandGrp(const char *name, int *count, int kind) {
    if (!name || !count) return nullptr;
    expandWalk walk;
    bool empty = false;
    try {
        expandInto(name, kind, walk, empty);
    } catch (const std::bad_alloc &) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "expandGrp", "malloc", 0);
        vqberrno = 55;
        return nullptr;
    }
    // There are two ways of having nothing: a missing list leaves *count alone, while a walk that
    // found no names sets it to 0.
    if (empty) return nullptr;
    nameList &names = walk.names;
    if (walk.all) names.assign(1, "all");
    *count = static_cast<int>(names.size());
    if (names.empty()) return nullptr;
    return toArray(names);
}

void freeStringArray(char **array, int count) {
    if (!array || count <= 0) return;
    for (int i = 0; i < count; i++) free(array[i]);
    free(array);
}

// Works over a series of calls through *allSeen: the first group standing for all sets it to 1 and
// gives 0, the next one gives -1. count starts at 0 because expandGrp may leave it untouched.
int checkGroupIsAll(const char *groupName, int *allSeen) {
    int count = 0;
    char **names = expandGrp(groupName, &count, 2);
    int result = 0;
    if (names && count > 0 && strcmp(names[0], "all") == 0) {
        if (allSeen && *allSeen == 1)
            result = -1;
        else if (allSeen)
            *allSeen = 1;
    }
    freeStringArray(names, count);
    return result;
}

int searchAll(const char *memberList) { return hasToken_(memberList, "all"); }

int searchAllRemote(const char *memberList) { return hasToken_(memberList, "allremote"); }

// With west as the local cluster and east also known, "h1@east" gives 1, while "h1@west" and "h1@"
// give 0.
int isRemoteMember(const char *word, int) {
    if (!word) return 0;
    if (strcmp(word, "allremote") == 0) return 1;
    const char *at = strchr(word, '@');
    if (!at || !at[1]) return 0;
    if (!findCluster(at + 1)) return 0;
    const clusterInfo *local = hostsReader_.cConf.clinfo;
    if (local && strcmp(local->clusterName, at + 1) == 0) return 0;
    return 1;
}

int hasRemoteMember(const char *memberList) {
    char **words = nullptr;
    int n = Str2ArrayList(memberList, &words);
    int found = 0;
    for (int i = 0; i < n && !found; i++) found = isRemoteMember(words[i], 0);
    freeWordArray_(words, n);
    return found;
}

int limit_checkClusterName(const char *name, int) { return isRemoteMember(name, 0); }

int searchAllRemoteInGroups(const char *memberList) {
    std::set<std::string> path;
    return memberList && remoteInGroups(memberList, path) ? 1 : 0;
}

int searchAllRemoteDeep(const char *memberList, int kind) {
    if (kind != 2 || !memberList) return 0;
    return searchAllRemote(memberList) || searchAllRemoteInGroups(memberList) ? 1 : 0;
}

int doUserShares_ex(groupInfoEnt *group, const char *value, const char *fileName, int *lineNum, int options) {
    if (!group) return 0;
    char **names = nullptr;
    int *shares = nullptr;
    int n = vqb_parseShares(value, fileName, lineNum, &names, &shares, " UserGroup", nullptr, options);
    if (n < 0) return 0;
    group->numUserShares = n;
    // One entry naming the group itself refuses the whole value, not just that entry.
    for (int i = 0; i < n; i++)
        if (group->group && strcmp(names[i], group->group) == 0) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5909,
                               "%s: Recursive user group(%s) reference in user share definition,ignored."),
                      "doUserGroupShares()", group->group);
            freeStringArray(names, n);
            free(shares);
            group->numUserShares = 0;
            vqberrno = 98;
            return 0;
        }
    if (n == 0) return 1;
    auto *entries = static_cast<userShares *>(calloc(n, sizeof(userShares)));
    if (!entries) {
        freeStringArray(names, n);
        free(shares);
        group->numUserShares = 0;
        vqberrno = 55;
        return 0;
    }
    for (int i = 0; i < n; i++) {
        entries[i].user = names[i];
        entries[i].shares = shares[i];
    }
    // The name strings now belong to the entries and are released by freeGroupInfo; only the outer
    // arrays go here.
    free(names);
    free(shares);
    group->userShares = entries;
    return 1;
}

int doUserShares(groupInfoEnt *group, const char *value, int *lineNum, int options) {
    return doUserShares_ex(group, value, "doUserGroupShares()", lineNum, options);
}
