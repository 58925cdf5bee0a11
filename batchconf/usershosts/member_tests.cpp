/*
 * Answers membership questions by walking member lists word by word and following the words that
 * name groups. isGroupMember and isDirectMember share one walk, memberTest, and differ in whether
 * it enters subgroups and in how "all" treats user group words. hostInGroup and hostInPartition
 * instead expand a name into an array of hosts, compare those, and free the array.
 */
#include "batchconf/usershosts/member_tests.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/live_updates.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

bool sameName(const char *a, const char *b, int kind) {
    return kind == 1 ? strcmp(a, b) == 0 : equalHost_(a, b);
}

groupInfoEnt *groupOfKind(const char *name, int kind) {
    return kind == 1 ? findUserGroup(name) : findHostGroup(name);
}

int memberTest(const char *name, groupInfoEnt *group, int kind, int allCounts, bool recursive,
               bool userException, std::set<groupInfoEnt *> &path) {
    // An empty name, or one starting with '~', gives 0 even for a group of "all", because this
    // check comes before that shortcut.
    if (!name || !group || !group->memberList || !name[0] || name[0] == '~') return 0;
    if (allCounts == 1 && strcmp(group->memberList, "all") == 0) {
        // In the recursive test "all" does not cover a name that LiC_isUserGroupWord accepts; the
        // walk below must find it. isDirectMember passes false here, so for it "all" covers such
        // names too.
        if (kind != 1 || !userException || !LiC_isUserGroupWord(name)) return 1;
    }
    // Groups are never taken out of the path, so one reached by two routes is searched once, and a
    // cycle such as A to B to A ends.
    path.insert(group);
    tokenWords w(group->memberList);
    for (int i = 0; i < w.count; i++) {
        if (sameName(w.list[i], name, kind)) return 1;
        if (!recursive) continue;
        groupInfoEnt *sub = groupOfKind(w.list[i], kind);
        if (sub && !path.count(sub) && memberTest(name, sub, kind, allCounts, true, userException, path))
            return 1;
    }
    // Reached only when no word matched, so a name found in the list gives 1 rather than 2.
    if (kind != 1 && isRemoteMember(name, 0) && searchAllRemote(group->memberList)) return 2;
    return 0;
}

}  // namespace

int isGroupMember(const char *name, groupInfoEnt *group, int kind, int allCounts) {
    std::set<groupInfoEnt *> path;
    return memberTest(name, group, kind, allCounts, true, true, path);
}

int isDirectMember(const char *name, groupInfoEnt *group, int kind, int allCounts) {
    std::set<groupInfoEnt *> path;
    return memberTest(name, group, kind, allCounts, false, false, path);
}

int hostInGroup(const char *host, const char *groupName) {
    if (!host || !groupName) return 0;
    int count = 0;
    char **hosts = expandGrp(groupName, &count, 2);
    int found = 0;
    for (int i = 0; i < count && !found; i++) found = sameHost_(host, hosts[i]);
    freeStringArray(hosts, count);
    return found;
}

int excludeByConf(const char *memberText, const char *host) {
    if (!memberText || !host) return 0;
    while (*memberText == ' ') memberText++;
    if (!*memberText) return 0;
    tokenWords w(memberText);
    for (int i = 0; i < w.count; i++) {
        const char *word = w.list[i];
        if (word[0] != '~' || isRegExp(word)) continue;
        const char *x = word + 1;
        // Comparing the text first lets `host` be a group name as well: "~grp1" excludes "grp1"
        // without any expansion.
        if (strcmp(x, host) == 0) return 1;
        if (!findHostGroup(x) && !findHpart(x)) {
            if (sameHost_(x, host)) return 1;
        } else if (hostInGroup(host, x)) {
            return 1;
        }
    }
    return 0;
}

int hostInPartition(const char *name, hostPartInfoEnt *partition) {
    if (!name || !partition || !partition->hostList) return 0;
    bool remote = strcmp(name, "allremote") == 0;
    // The list must be exactly "all" for this shortcut. "allremote" skips both shortcuts and has
    // to match through the words below.
    if (strcmp(partition->hostList, "all") == 0 && !remote) return 1;
    int count = 0;
    char **hosts = expandGrp(name, &count, 2);
    if (!hosts) return 0;
    int found = 0;
    if (count > 0 && strcmp(hosts[0], "all") == 0 && !remote) found = 1;
    tokenWords w(partition->hostList);
    // A word that is a plain host has no group; isGroupMember then gets null and gives 0, which
    // leaves equalHost_ to decide.
    for (int i = 0; i < w.count && !found; i++)
        for (int j = 0; j < count && !found; j++)
            found = equalHost_(w.list[i], hosts[j]) || isGroupMember(hosts[j], findHostGroup(w.list[i]), 2, 1)
                        ? 1
                        : 0;
    freeStringArray(hosts, count);
    return found;
}

int isHostName(const char *word) {
    if (word && findHost(word)) return 1;
    vq_syslog(LOG_DEBUG3, "isHostName: <%s> is not a vqbatch server host name", word ? word : "");
    return 0;
}
