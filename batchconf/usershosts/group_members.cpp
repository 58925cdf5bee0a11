#include "batchconf/usershosts/group_members.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_membership.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"
#include "batchconf/usershosts/vm_addon.h"

namespace {

const char *kFn = "addMember";

// Takes the word out of the member text (first match, '~' and '+N' ignored),
// rewriting it in the joined form.
void dropFromText(char **memberText, const char *word) {
    if (memberText && *memberText) removeTokenFromString(memberText, word, 0);
}

bool isTableOfUserGroups(groupInfoEnt **table) { return table == usersReader_.usergroups; }

}  // namespace

groupInfoEnt *findGroupInTable(groupInfoEnt **table, const char *name, int count) {
    if (!table || !name) return nullptr;
    if (isTableOfUserGroups(table) && usersReader_.ugroupIndex && usersReader_.ugroupIndex->slotPtr) {
        hashEnt *ent = h_getEnt_(usersReader_.ugroupIndex, name);
        if (ent && ent->hData) return static_cast<groupInfoEnt *>(ent->hData);
    }
    for (int i = 0; i < count; i++)
        if (table[i] && table[i]->group && strcmp(table[i]->group, name) == 0) return table[i];
    return nullptr;
}

groupInfoEnt *findUserGroup(const char *name) {
    return findGroupInTable(usersReader_.usergroups, name, usersReader_.numofugroups);
}

groupInfoEnt *findHostGroup(const char *name) {
    return findGroupInTable(hostsReader_.hostgroups, name, hostsReader_.numofhgroups);
}

userInfoEnt *findUser(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < usersReader_.numofusers; i++)
        if (usersReader_.users[i] && usersReader_.users[i]->user &&
            strcmp(usersReader_.users[i]->user, name) == 0)
            return usersReader_.users[i];
    return nullptr;
}

void unhashUserGroup(groupInfoEnt *group) {
    if (!group || !(group->flags & GRP_HASHED) || !group->group || !usersReader_.ugroupIndex) return;
    hashEnt *ent = h_getEnt_(usersReader_.ugroupIndex, group->group);
    if (ent && ent->hData == group) h_rmEnt_(usersReader_.ugroupIndex, ent);
}

int clusterHostIsServer(const char *hostName) {
    const clusterConf &cc = hostsReader_.cConf;
    if (!hostName || !cc.hosts) return 0;
    for (int i = 0; i < cc.numHosts; i++)
        if (equalHost_(cc.hosts[i].hostName, hostName)) return cc.hosts[i].serverFlag;
    return 0;
}

int getnumofugroups(void) { return usersReader_.numofugroups; }

int addMember(groupInfoEnt *group, const char *word, int kind, const char *fileName, int lineNum,
              const char *context, unsigned int options, int allTest, char **memberText) {
    if (!group || !word) return 0;
    if (!context) context = "";
    if (!fileName) fileName = "";
    const char *name = word[0] == '~' ? word + 1 : word;
    int saved = vqberrno;
    vqberrno = 0;
    tokenWords split(memberText ? *memberText : nullptr);
    if (vqberrno == 55) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "Str2ArrayList", static_cast<int>(strlen(*memberText)));
        return 0;
    }
    vqberrno = saved;
    std::string tested = (options & MEMB_NO_EXPAND) ? name : word;
    std::string appended = (options & MEMB_NO_EXPAND) ? std::string(word) : tested;
    bool skipDuplicateTest = (options & MEMB_NO_HOST_CHECK) != 0;

    if (kind == 1 && tested != "all" && options != 0) {
        groupInfoEnt *ug = findUserGroup(tested.c_str());
        if (ug == group) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5134, "%s: File %s at line %d: Recursive member in Unix group <%s>; ignored"),
                kFn, fileName, lineNum, tested.c_str());
            vqberrno = 98;
            return 0;
        }
        if (!ug && !getpwvqduserEnh(tested.c_str())) {
            std::string unixName = tested;
            if (unixName.size() > 1 && unixName.back() == '/') unixName.pop_back();
            struct group *grp = mygetgrnam(unixName.c_str());
            if (!grp) {
                if (group->group)
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(
                            13, 5137,
                            "%s: File %s%s at line %d: Unknown user <%s> in group <%s>; Maybe a windows user "
                            "or of another domain."),
                        kFn, fileName, context, lineNum, tested.c_str(), group->group);
                else
                    vq_syslog(LOG_WARNING,
                              CONF_MSG(13, 5137,
                                       "%s: File %s%s at line %d: Unknown user or group <%s>; Maybe a "
                                       "windows user or of "
                                       "another domain."),
                              kFn, fileName, context, lineNum, tested.c_str());
                vqberrno = 98;
            } else if (options & MEMB_EXPAND) {
                if (!addUnixGrp(grp, tested.c_str(), fileName, lineNum, context, 1)) {
                    if (vqberrno == 55) return 0;
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(
                            13, 5136,
                            "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignored"),
                        kFn, fileName, lineNum, tested.c_str());
                    vqberrno = 98;
                    return 0;
                }
            }
        }
    }
    if (kind != 1 && tested != "all" && options != 0) {
        groupInfoEnt *hg = findHostGroup(tested.c_str());
        if (hg == group) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5138, "%s: File %s at line %d: Recursive member in Unix group <%s>; ignored"),
                kFn, fileName, lineNum, tested.c_str());
            vqberrno = 98;
            dropFromText(memberText, word);
            return 0;
        }
        if (!hg) {
            if (hostsReader_.numofhparts > 0) {
                if (findHpart(tested.c_str())) skipDuplicateTest = true;
            } else if (!isRemoteMember(tested.c_str(), 0) && !isRegExp(tested.c_str()) &&
                       !(options & MEMB_NO_HOST_CHECK)) {
                char official[1025];
                if (!ns_getHostNameByName_(tested.c_str(), official, sizeof(official))) {
                    vq_syslog(
                        LOG_ERR,
                        CONF_MSG(
                            13, 5139,
                            "%s: File %s%s at line %d: Bad host/group name <%s> in group <%s>; entry <%s> "
                            "ignored"),
                        kFn, fileName, context, lineNum, tested.c_str(), group->group ? group->group : "",
                        tested.c_str());
                    dropFromText(memberText, word);
                    vqberrno = 98;
                    return 0;
                }
                if (hostsReader_.numofhosts > 0 && !findHost(official)) {
                    vq_syslog(
                        LOG_ERR,
                        CONF_MSG(
                            13, 5140,
                            "%s: File %s%s at line %d: Host <%s> is not used by the batch system; ignored"),
                        kFn, fileName, context, lineNum, official);
                    dropFromText(memberText, word);
                    vqberrno = 98;
                    return 0;
                }
                int server = clusterHostIsServer(official);
                if (server == 1) {
                    if (check_if_member_is_a_jobvm(group, official, fileName, lineNum) == 1) return 0;
                } else if (server == 2) {
                    dropFromText(memberText, word);
                    return 0;
                } else {
                    vq_syslog(LOG_ERR,
                              CONF_MSG(13, 5141,
                                       "%s: File %s%s at line %d: Host <%s> is not a static server; ignored"),
                              kFn, fileName, context, lineNum, official);
                    vqberrno = 98;
                    dropFromText(memberText, word);
                    return 0;
                }
            }
        }
    }
    if (kind == 1 && getVqdGroupEnh()) skipDuplicateTest = true;
    if (!skipDuplicateTest && isDirectMember(appended.c_str(), group, kind, allTest)) {
        dropFromText(memberText, word);
        return 0;
    }
    if ((options & MEMB_CU) && (group->flags & GRP_COMPUTE_UNIT) &&
        checkCU_member(group, tested.c_str(), fileName, lineNum, static_cast<int>(options), 1) == 0) {
        dropFromText(memberText, word);
        return 0;
    }
    if (!group->memberList) {
        group->memberList = strdup(appended.c_str());
        if (!group->memberList) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(appended.size() + 1));
            vqberrno = 55;
            return 0;
        }
    } else {
        size_t size = strlen(group->memberList) + appended.size() + 2;
        auto *grown = static_cast<char *>(myrealloc(group->memberList, size));
        if (!grown) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "myrealloc", static_cast<int>(size));
            vqberrno = 55;
            return 0;
        }
        strcat(grown, " ");
        strcat(grown, appended.c_str());
        group->memberList = grown;
    }
    if (kind == 2 && split.list && memberText) ArrayList2Str(memberText, split.list, split.count);
    return 1;
}
