/*
 * Finds users and groups by name and admits words into a group's member list. Three name indexes
 * stand beside the readers' working tables and are brought up to date by the look-ups themselves,
 * so code that frees a record has to drop them through resetNameIndexes_. addMember uses the
 * look-ups to check a word, then asks the group's member set whether the word is already there,
 * and appends it last. When the caller keeps a member text, many refusals also cut the word out of
 * that text, and the text is put into joined form once so that later words need not split it
 * again.
 */
#include "batchconf/usershosts/group_members.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/hash_table.h"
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
#include "batchconf/usershosts/member_sets.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"
#include "batchconf/usershosts/vm_addon.h"

namespace {

const char *kFn = "addMember";

// Takes the word out of the member text (first match, '~' and '+N' ignored),
// rewriting it in the joined form.
void dropFromText(groupInfoEnt *group, char **memberText, const char *word) {
    if (!memberText || !*memberText) return;
    removeTokenFromString(memberText, word, 0);
    memberSetNoteJoined_(group, *memberText);
}

bool isTableOfUserGroups(groupInfoEnt **table) { return table == usersReader_.usergroups; }

// The two overloads let nameIndex read the name from either record type.
const char *nameOf(const groupInfoEnt *g) { return g->group; }
const char *nameOf(const userInfoEnt *u) { return u->user; }

// Kept apart from -1: that answer says the name is absent, this one says nothing is known and the
// caller must walk the table.
const int kNotIndexed = -2;

// A name index beside a working table of records searched by exact name,
// answering the first position of a name. The index remembers the first and
// last record it indexed; a table that shrank or no longer holds them there
// (another table, a record inserted before the last) is indexed again, and
// records appended since the last look-up are added on the next. (A table's
// array may move as it grows; its records stay.)
template <typename T>
struct nameIndex {
    hashTable names{};
    // Number of leading table positions already looked at; the next find goes on from here.
    int count = 0;
    const T *first = nullptr;
    const T *last = nullptr;

    // slotPtr tells whether the table is set up, so a restart of a fresh or emptied index frees
    // nothing.
    void restart() {
        if (names.slotPtr) h_freeRefTab_(&names);
        names = hashTable{};
        count = 0;
        first = last = nullptr;
    }

    // The first position of the name, -1 when absent, kNotIndexed when the
    // index cannot be built (memory) and the table must be walked.
    int find(T *const *t, int n, const char *name) {
        // The length is compared first, so t[count - 1] is read only within the table. With A, B,
        // C indexed, inserting N before the last gives A, B, N, C: position 2 holds N instead of
        // C, and everything is indexed again.
        if (count > n || (count > 0 && (t[0] != first || t[count - 1] != last))) restart();
        if (!names.slotPtr) h_initTab_(&names, 64);
        if (!names.slotPtr) return kNotIndexed;
        for (; count < n; count++) {
            const T *rec = t[count];
            if (count == 0) first = rec;
            last = rec;
            // A null or unnamed record is passed over but still counted, so positions in the index
            // stay equal to those in the table.
            if (!rec || !nameOf(rec)) continue;
            int isNew = 0;
            hashEnt *ent = h_addEnt_(&names, nameOf(rec), &isNew);
            // A partly filled index would report present names as absent, so it is dropped whole
            // when an entry cannot be made.
            if (!ent) {
                restart();
                return kNotIndexed;
            }
            // Only the first record of a name is entered, the one a walk from the front would
            // find. The position is stored plus one, so position 0 becomes 1 and the pointer is
            // not null; the look-up takes the one away again.
            if (isNew) ent->hData = reinterpret_cast<void *>(static_cast<intptr_t>(count) + 1);
        }
        hashEnt *ent = h_getEnt_(&names, name);
        if (!ent) return -1;
        int at = static_cast<int>(reinterpret_cast<intptr_t>(ent->hData)) - 1;
        // A record renamed behind the index: walk the table this time.
        if (!t[at] || !nameOf(t[at]) || strcmp(nameOf(t[at]), name) != 0) {
            restart();
            return kNotIndexed;
        }
        return at;
    }
};

// One index for each working table. A shared one would start again whenever look-ups changed from
// one table to another.
nameIndex<groupInfoEnt> userGroupNames;
nameIndex<groupInfoEnt> hostGroupNames;
nameIndex<userInfoEnt> userNames;

// isDirectMember through the group's member set: 1 when the name is a word
// of the list (as text for user groups, as a host otherwise), 2 for a remote
// host member of a list holding "allremote".
int directMember(const char *name, groupInfoEnt *group, int kind, int allCounts) {
    // A name beginning with '~' is not reported as a member, so addMember does not take exclusions
    // for duplicates.
    if (!name || !group || !group->memberList || !name[0] || name[0] == '~') return 0;
    memberSet *set = memberSetOf_(group);
    if (!set) return isDirectMember(name, group, kind, allCounts);
    // With allCounts 1, a list reading exactly "all" already holds whatever name is asked for.
    if (allCounts == 1 && strcmp(group->memberList, "all") == 0) return 1;
    if (kind == 1 ? memberSetHasWord_(set, name) : memberSetHasHost_(set, name)) return 1;
    if (kind != 1 && isRemoteMember(name, 0) && memberSetHasWord_(set, "allremote")) return 2;
    return 0;
}

}  // namespace

groupInfoEnt *findGroupInTable(groupInfoEnt **table, const char *name, int count) {
    if (!table || !name) return nullptr;
    // A miss in the reader's hash table is not final: a record that was not entered there can
    // still be found below.
    if (isTableOfUserGroups(table) && usersReader_.ugroupIndex && usersReader_.ugroupIndex->slotPtr) {
        hashEnt *ent = h_getEnt_(usersReader_.ugroupIndex, name);
        if (ent && ent->hData) return static_cast<groupInfoEnt *>(ent->hData);
    }
    // Tables other than the two working ones keep kNotIndexed and are walked.
    int at = kNotIndexed;
    if (isTableOfUserGroups(table))
        at = userGroupNames.find(table, count, name);
    else if (table == hostsReader_.hostgroups)
        at = hostGroupNames.find(table, count, name);
    if (at != kNotIndexed) return at >= 0 ? table[at] : nullptr;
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

// Has to run when a record is freed even if the table looks unchanged: a new record may get the
// old address, and find recognises its table only by the length and the first and last pointers.
void resetNameIndexes_(void) {
    userGroupNames.restart();
    hostGroupNames.restart();
    userNames.restart();
}

userInfoEnt *findUser(const char *name) {
    if (!name) return nullptr;
    int at = userNames.find(usersReader_.users, usersReader_.numofusers, name);
    if (at != kNotIndexed) return at >= 0 ? usersReader_.users[at] : nullptr;
    for (int i = 0; i < usersReader_.numofusers; i++)
        if (usersReader_.users[i] && usersReader_.users[i]->user &&
            strcmp(usersReader_.users[i]->user, name) == 0)
            return usersReader_.users[i];
    return nullptr;
}

// The entry goes only when it points at this very record, since the name's entry may belong to
// another one.
void unhashUserGroup(groupInfoEnt *group) {
    if (!group || !(group->flags & GRP_HASHED) || !group->group || !usersReader_.ugroupIndex) return;
    hashEnt *ent = h_getEnt_(usersReader_.ugroupIndex, group->group);
    if (ent && ent->hData == group) h_rmEnt_(usersReader_.ugroupIndex, ent);
}

int clusterHostIsServer(const char *hostName) {
    const hostInfo *host = findClusterHost_(hostName);
    return host ? host->serverFlag : 0;
}

int getnumofugroups(void) { return usersReader_.numofugroups; }

int addMember(groupInfoEnt *group, const char *word, int kind, const char *fileName, int lineNum,
              const char *context, unsigned int options, int allTest, char **memberText) {
    if (!group || !word) return 0;
    if (!context) context = "";
    if (!fileName) fileName = "";
    const char *name = word[0] == '~' ? word + 1 : word;
    // A host group's member text is kept in the joined form; a text this
    // routine wrote itself already is, and is not split again.
    bool rejoin = kind == 2 && memberText && *memberText && !memberSetJoined_(group, *memberText);
    char **words = nullptr;
    int wordCount = 0;
    if (rejoin) {
        int saved = vqberrno;
        // No words can mean an empty text or a lack of memory. The error number is cleared to tell
        // the two apart and put back afterwards, so an earlier error of the caller's is not lost.
        vqberrno = 0;
        wordCount = Str2ArrayList(*memberText, &words);
        if (vqberrno == 55) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "Str2ArrayList", static_cast<int>(strlen(*memberText)));
            return 0;
        }
        vqberrno = saved;
    }
    // Frees the split words on each of the many returns below.
    struct wordsGuard {
        char **&w;
        int &n;
        ~wordsGuard() { freeWordArray_(w, n); }
    } guard{words, wordCount};
    // With MEMB_NO_EXPAND the word "~h1" is checked as "h1" but appended as "~h1"; without that
    // bit both are the word as given.
    std::string tested = (options & MEMB_NO_EXPAND) ? name : word;
    std::string appended = (options & MEMB_NO_EXPAND) ? std::string(word) : tested;
    bool skipDuplicateTest = (options & MEMB_NO_HOST_CHECK) != 0;

    // With options 0 the word is not checked against known users, groups or hosts and goes
    // straight to the duplicate test.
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
        // A name that is neither a group nor a user is tried as a Unix group. A closing '/' is cut
        // for that look-up only: "dev/" asks for "dev", while the list receives "dev/".
        if (!ug && !getpwvqduserEnh(tested.c_str())) {
            std::string unixName = tested;
            if (unixName.size() > 1 && unixName.back() == '/') unixName.pop_back();
            struct group *grp = mygetgrnam(unixName.c_str());
            // An unknown user is warned about and yet kept: control goes on towards the append, so
            // the result can be 1 with batch error 98 set.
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
                // Lack of memory returns at once with 55 standing; any other failure becomes a
                // logged refusal with 98.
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
            dropFromText(group, memberText, word);
            return 0;
        }
        if (!hg) {
            // Once partitions are configured, a name that is not a group is only tried as a
            // partition, and the host checks below do not run.
            if (hostsReader_.numofhparts > 0) {
                if (findHpart(tested.c_str())) skipDuplicateTest = true;
            } else if (!isRemoteMember(tested.c_str(), 0) && !isRegExp(tested.c_str()) &&
                       !(options & MEMB_NO_HOST_CHECK)) {
                char official[1025];
                // The checks that follow use the official name, but the word as written is what is
                // appended.
                if (!ns_getHostNameByName_(tested.c_str(), official, sizeof(official))) {
                    vq_syslog(
                        LOG_ERR,
                        CONF_MSG(
                            13, 5139,
                            "%s: File %s%s at line %d: Bad host/group name <%s> in group <%s>; entry <%s> "
                            "ignored"),
                        kFn, fileName, context, lineNum, tested.c_str(), group->group ? group->group : "",
                        tested.c_str());
                    dropFromText(group, memberText, word);
                    vqberrno = 98;
                    return 0;
                }
                // Left out while no batch hosts have been read, as there is nothing yet to find
                // the host in.
                if (hostsReader_.numofhosts > 0 && !findHost(official)) {
                    vq_syslog(
                        LOG_ERR,
                        CONF_MSG(
                            13, 5140,
                            "%s: File %s%s at line %d: Host <%s> is not used by the batch system; ignored"),
                        kFn, fileName, context, lineNum, official);
                    dropFromText(group, memberText, word);
                    vqberrno = 98;
                    return 0;
                }
                // 1 goes on unless the next test objects, and then the member text is not touched
                // here. 2 is refused silently with the error number unchanged. Anything else,
                // including the 0 of a host absent from the cluster's list, is logged and refused.
                int server = clusterHostIsServer(official);
                if (server == 1) {
                    if (check_if_member_is_a_jobvm(group, official, fileName, lineNum) == 1) return 0;
                } else if (server == 2) {
                    dropFromText(group, memberText, word);
                    return 0;
                } else {
                    vq_syslog(LOG_ERR,
                              CONF_MSG(13, 5141,
                                       "%s: File %s%s at line %d: Host <%s> is not a static server; ignored"),
                              kFn, fileName, context, lineNum, official);
                    vqberrno = 98;
                    dropFromText(group, memberText, word);
                    return 0;
                }
            }
        }
    }
    // A non-zero setVqdGroupEnh value lets a user group take the same word more than once.
    if (kind == 1 && getVqdGroupEnh()) skipDuplicateTest = true;
    // A duplicate is refused without a message. The text loses only one match: "h1 h2 h1" keeps
    // one h1 after the second is refused.
    if (!skipDuplicateTest && directMember(appended.c_str(), group, kind, allTest)) {
        dropFromText(group, memberText, word);
        return 0;
    }
    // Both the caller's bit and the group's flag are needed for this check; a 0 from it refuses
    // the word.
    if ((options & MEMB_CU) && (group->flags & GRP_COMPUTE_UNIT) &&
        checkCU_member(group, tested.c_str(), fileName, lineNum, static_cast<int>(options), 1) == 0) {
        dropFromText(group, memberText, word);
        return 0;
    }
    if (!memberSetAppend_(group, appended.c_str())) return 0;
    // Accepting a word removes nothing from the text, but the text is written back in joined form
    // and noted as such, so the next word from the same text skips the split.
    if (rejoin && words) {
        ArrayList2Str(memberText, words, wordCount);
        memberSetNoteJoined_(group, *memberText);
    }
    return 1;
}
