/*
 * Reads a user group, host group or compute unit section and builds one group record for each
 * accepted row. do_Groups checks a row's name against reserved words, users, hosts and earlier
 * groups, works out the member text, enters the record with addGroup and only then fills it
 * through handleMemberAdd and the columns for shares, administrators and policy. A row refused
 * before addGroup is passed over; afterwards dropGroup has to undo the entry. A refused row sets
 * batch error 98 and reading goes on, while lack of memory ends it with 0.
 */
#include "batchconf/usershosts/group_sections.h"

#include <strings.h>
#include <sys/time.h>
#include <sys/times.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/wire/hook_prog.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_patterns.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/group_admins.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_exclusions.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_sets.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/pattern_members.h"
#include "batchconf/usershosts/section_start.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char *kFn = "do_Groups";

struct groupSectionState {
    // Non-zero makes addMember leave out the duplicate test for user groups.
    int groupEnh = 0;
};

groupSectionState g_sections;

// Indexes into both key tables of do_Groups, so the rows there must keep this order. K_TYPE has a
// key only in the compute unit table.
enum { K_NAME, K_MEMBER, K_SHARES, K_FS_POLICY, K_CONDENSE, K_ADMIN, K_TYPE };

// Time spent in the external group program during one section.
struct egatherTiming {
    // Milliseconds, summed over the calls. count goes up even when timing is off.
    double real = 0, user = 0, sys = 0;
    int count = 0;
};

// The external group program's output for the group ("" for none).
std::string runEGather(const char *option, const char *group, egatherTiming &timing) {
    // clockticks is the divisor below, hence the test for a positive value.
    bool timed = timinglevel > 1 && clockticks > 0;
    timeval t0{}, t1{};
    tms c0{}, c1{};
    if (timed) {
        gettimeofday(&t0, nullptr);
        times(&c0);
    }
    char *out = runEGather_(option, group, nullptr);
    timing.count++;
    if (timed) {
        gettimeofday(&t1, nullptr);
        times(&c1);
        // The microsecond part may be negative and the sum still comes out right: from 1.9 s to
        // 2.1 s it is 1 * 1000.0 - 800000 / 1000.0 = 200 ms.
        timing.real += (t1.tv_sec - t0.tv_sec) * 1000.0 + (t1.tv_usec - t0.tv_usec) / 1000.0;
        // At 100 ticks a second, 5 ticks give 5 * 1000.0 / 100 = 50 ms.
        timing.user += (c1.tms_utime - c0.tms_utime) * 1000.0 / clockticks;
        timing.sys += (c1.tms_stime - c0.tms_stime) * 1000.0 / clockticks;
    }
    // A null answer becomes the empty text. The program's buffer is released here, and callers
    // deal only with the copy.
    std::string text = out ? out : "";
    free(out);
    // Output with one member on each line becomes a blank-separated list on a single line, like a
    // member column in the file.
    for (char &c : text)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    return text;
}

// Removes the group from the table again: out of the name index, released,
// uncounted (it is the last record).
void dropGroup(groupInfoEnt **table, int *count, groupInfoEnt *group) {
    // Goes first, because it needs the group's name and freeGroupInfo releases that.
    unhashUserGroup(group);
    // The search starts at the end, where a record just added stands, and closes the gap at any
    // other position: [A, X, B] without X becomes [A, B] with count 2.
    for (int i = *count - 1; i >= 0; i--)
        if (table[i] == group) {
            for (int j = i; j < *count - 1; j++) table[j] = table[j + 1];
            table[*count - 1] = nullptr;
            (*count)--;
            break;
        }
    freeGroupInfo(group);
    free(group);
}

}  // namespace

// Null pointers and zero counts are what let freeGroupInfo run on a record that was never filled.
void initGroupInfo(groupInfoEnt *group) {
    if (group) memset(group, 0, sizeof(*group));
}

void freeGroupInfo(groupInfoEnt *group) {
    if (!group) return;
    // The record leaves its table: the name indexes and its word set go.
    memberSetForget_(group);
    resetNameIndexes_();
    free(group->group);
    free(group->memberList);
    free(group->adminList);
    free(group->memberText);
    // The count governs this loop, so it must not exceed the entries stored; doUserShares_ex
    // therefore puts it back to 0 when it fails.
    for (int i = 0; i < group->numUserShares; i++) free(group->userShares[i].user);
    free(group->userShares);
    for (int i = 0; i < group->numFsPolicy; i++) free(group->fsPolicy[i]);
    free(group->fsPolicy);
    free(group->includePattern);
    free(group->excludePattern);
    // Flags and cuType outlive the release. All else is zeroed, so no freed pointer stays in the
    // record and a second call finds nothing to free.
    int flags = group->flags;
    int cuType = group->cuType;
    memset(group, 0, sizeof(*group));
    group->flags = flags;
    group->cuType = cuType;
}

void setVqdGroupEnh(int value) { g_sections.groupEnh = value; }
int getVqdGroupEnh(void) { return g_sections.groupEnh; }

// The result replaces dst, whose memory may have moved, so callers assign it back. When memory
// runs out, dst comes back as it was, null included, and no batch error is set.
char *appendString(char *dst, const char *src) {
    if (!src) return dst;
    if (!dst) {
        auto *out = static_cast<char *>(calloc(strlen(src) + 1, 1));
        if (!out) return dst;
        strcpy(out, src);
        return out;
    }
    size_t size = strlen(dst) + strlen(src) + 2;
    auto *out = static_cast<char *>(realloc(dst, size));
    if (!out) return dst;
    strcat(out, src);
    return out;
}

// Stops at count or at the first null entry; a group without a list is passed over.
int isGroupMemberWord_(groupInfoEnt **table, int count, const char *name) {
    if (!name || !name[0]) return 0;
    for (int i = 0; i < count && table[i]; i++) {
        if (!table[i]->memberList) continue;
        // The group's word set answers without walking its list.
        memberSet *set = memberSetOf_(table[i]);
        if (set ? memberSetHasWord_(set, name) : hasToken_(table[i]->memberList, name)) return 1;
    }
    return 0;
}

// Rights play no part in the comparison: an administrator word "u1[full]" matches the name "u1".
int isGroupAdminWord_(groupInfoEnt **table, int count, const char *name) {
    for (int i = 0; i < count && table[i]; i++)
        if (isGroupAdmin(name, table[i])) return 1;
    return 0;
}

// The caller provides room for one more record; do_Groups tests MAX_GROUPS first. The count goes
// up last, so a failure leaves the table as it was.
groupInfoEnt *addGroup(groupInfoEnt **table, const char *name, int *count, int beforeLast) {
    if (!table || !count) return nullptr;
    auto *group = static_cast<groupInfoEnt *>(malloc(sizeof(groupInfoEnt)));
    if (!group) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addGroup", "malloc", static_cast<int>(sizeof(groupInfoEnt)));
        vqberrno = 55;
        return nullptr;
    }
    initGroupInfo(group);
    // malloc may return the address of a released record, and whatever is remembered for that
    // address must not be taken for the new group's.
    memberSetForget_(group);
    group->group = strdup(name ? name : "");
    if (!group->group) {
        free(group);
        vqberrno = 55;
        return nullptr;
    }
    int slot = *count;
    // With [A, B] and count 2, B moves to position 2 and the new record N takes position 1, giving
    // [A, N, B].
    if (beforeLast && *count > 0) {
        table[*count] = table[*count - 1];
        slot = *count - 1;
    }
    table[slot] = group;
    if (table == usersReader_.usergroups && usersReader_.ugroupIndex && usersReader_.ugroupIndex->slotPtr) {
        hashEnt *ent = h_addEnt_(usersReader_.ugroupIndex, group->group, nullptr);
        if (!ent) {
            // Undoes the insertion: a record that was moved up goes back to its slot and the end
            // is cleared. The count has not been raised yet.
            if (slot != *count) table[slot] = table[*count];
            table[*count] = nullptr;
            free(group->group);
            free(group);
            vqberrno = 55;
            return nullptr;
        }
        // From now on findGroupInTable gets the record from this entry. GRP_HASHED is what
        // unhashUserGroup looks for before taking the entry out.
        ent->hData = group;
        group->flags |= GRP_IN_INDEX | GRP_HASHED;
    }
    (*count)++;
    return group;
}

// Fills the list word by word, with all, or with allremote. -1 means lack of memory; words refused
// for another reason do not fail the call, so the group may come out without any list, which
// do_Groups tests afterwards.
int handleMemberAdd(groupInfoEnt *group, char *members, const char *fileName, int *lineNum, int kind,
                    int options, int allRemoteOnly, int exclusionResult) {
    const char *text = members ? members : "";
    bool hasTilde = strchr(text, '~') != nullptr;
    // For a user group "all ~u1" counts as all and the other words are not added. For a host group
    // a '~' anywhere in the text switches this off.
    bool all = hasToken_(text, "all") && (kind == 1 || !hasTilde);
    bool asterisk = strchr(text, '*') && !hasTilde;
    // After -3, where the exclusions left no host, the words are not taken singly either.
    if (!all && !asterisk && !allRemoteOnly && exclusionResult != -3) {
        char **words = nullptr;
        int n = Str2ArrayList(text, &words);
        if (n == 0 && vqberrno == 55) return -1;
        for (int i = 0; i < n; i++) {
            // Patterns of host sections have been dealt with by do_Groups, which has also logged
            // the over-long user names; here both are just skipped.
            if (isRegExp(words[i]) || (kind == 1 && strlen(words[i]) > MAX_CONF_NAME_LEN)) continue;
            // A 0 alone is no failure; only together with batch error 55 does it end the loop.
            // Passing memberText lets addMember cut refused words out of it.
            if (!addMember(group, words[i], kind, fileName, *lineNum, "", static_cast<unsigned>(options), 1,
                           &group->memberText) &&
                vqberrno == 55) {
                freeWordArray_(words, n);
                return -1;
            }
        }
        freeWordArray_(words, n);
    }
    if (all || asterisk) {
        free(group->memberText);
        // Both marks together give "all "; with allremote in the column the text becomes "all
        // allremote ".
        group->memberText = strdup(asterisk && !all ? "* " : "all ");
        if (hasToken_(text, "allremote")) {
            group->memberText = appendString(group->memberText, "allremote ");
            // Goes in before "all": once the list reads exactly "all", the duplicate test of
            // addMember, called with allTest 1, refuses further words. No member text is passed,
            // as it has just been written whole.
            if (!addMember(group, "allremote", kind, fileName, *lineNum, "", static_cast<unsigned>(options),
                           1, nullptr) &&
                vqberrno == 55)
                return -1;
        }
        if (!addMember(group, "all", kind, fileName, *lineNum, "", static_cast<unsigned>(options), 1,
                       nullptr) &&
            vqberrno == 55)
            return -1;
    }
    // The exclusions left no usable list, so both text and list are reduced to the reserved word.
    if (allRemoteOnly) {
        free(group->memberText);
        group->memberText = strdup("allremote ");
        if (!addMember(group, "allremote", kind, fileName, *lineNum, "", static_cast<unsigned>(options), 1,
                       nullptr) &&
            vqberrno == 55)
            return -1;
    }
    return 0;
}

// The table decides the kind: the reader's own user-group table means users, another one means
// hosts, and bit 0x10 of options then picks compute units. The result is 1 once the rows have been
// read to the end of the section or the file, and 0 on lack of memory or when there is no first
// line. A section skipped as a whole gives the answer of skipSection_.
int do_Groups(groupInfoEnt **table, confHandle *conf, const char *fname, int *lineNum, int *count,
              int options) {
    if (!table || !conf || !count) return 0;
    memberSetScope_ scope;
    bool userGroups = table == usersReader_.usergroups;
    bool cuSection = !userGroups && (options & 0x10);
    int kind = userGroups ? 1 : 2;
    const char *section = userGroups ? "usergroup" : (cuSection ? "ComputeUnit" : "hostgroup");
    // position starts at -1, and the columns for shares, policy, condensing and administrators are
    // read only when it is 0 or more. The empty rows at the end keep index K_TYPE inside the
    // array.
    confKeyEnt groupKeys[] = {{"GROUP_NAME", nullptr, -1},  {"GROUP_MEMBER", nullptr, -1},
                              {"USER_SHARES", nullptr, -1}, {"FS_POLICY", nullptr, -1},
                              {"CONDENSE", nullptr, -1},    {"GROUP_ADMIN", nullptr, -1},
                              {nullptr, nullptr, -1},       {nullptr, nullptr, -1}};
    confKeyEnt cuKeys[] = {{"NAME", nullptr, -1},        {"MEMBER", nullptr, -1},
                           {"USER_SHARES", nullptr, -1}, {"FS_POLICY", nullptr, -1},
                           {"CONDENSE", nullptr, -1},    {"ADMIN", nullptr, -1},
                           {"TYPE", nullptr, -1},        {nullptr, nullptr, -1}};
    confKeyEnt *keys = cuSection ? cuKeys : groupKeys;

    char *line = sectionFirstLine_(conf, kFn, fname, lineNum, section);
    if (!line) return 0;
    // Without types checkCU_type would have nothing to match a row against, so the section is
    // skipped as a whole.
    if (cuSection && getCU_numTypes_() == 0)
        return skipSection_(
            conf, kFn, fname, lineNum, section, LOG_WARNING,
            CONF_MSG(
                13, 6240,
                "%s: You must define COMPUTE_UNIT_TYPES in vqb.params before you can specify a ComputeUnit "
                "section in vqb.hosts. ComputeUnit section ignored."));
    // An '=' in the first line marks the key = value layout; the loop below reads rows of values
    // under a keyword line.
    if (strchr(line, '='))
        return skipSection_(conf, kFn, fname, lineNum, section, LOG_WARNING, MSG_HORIZONTAL);
    if (!keyMatch(keys, line, 0))
        return skipSection_(
            conf, kFn, fname, lineNum, section, LOG_ERR,
            CONF_MSG(13, 5101,
                     "%s: File %s at line %d: Keyword line format error for section <%s>; ignoring section"));

    egatherTiming timing;
    // Keeps the limit message to one for the section, however many rows follow.
    bool limitLogged = false;
    int result = 0;
    bool ended = false;
    while ((line = getNextLineC_conf(conf, lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, fname, lineNum, section)) {
            if (timinglevel > 1)
                vq_syslog(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms, count %d %s", 1,
                          "do_Groups/runEGather", timing.real, timing.user, timing.sys, timing.count,
                          userGroups ? "user egather" : "host egather");
            result = 1;
            ended = true;
            break;
        }
        if (mapValues(keys, line) < 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5102,
                         "%s: File %s at line %d: Values do not match keys in %s section; ignoring line"),
                kFn, fname, *lineNum, section);
            vqberrno = 98;
            continue;
        }
        const char *name = keys[K_NAME].val;
        if (!name || !name[0]) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 6243, "%s: File %s at line %d: Group name is mandatory; ignoring line"),
                      kFn, fname, *lineNum);
            vqberrno = 98;
            continue;
        }
        // A group with one of these names would collide with tests that compare member words with
        // the reserved texts, such as searchAll and searchAllRemote.
        if (strcmp(name, "all") == 0 || strcmp(name, "default") == 0 || strcmp(name, "others") == 0 ||
            strcmp(name, "allremote") == 0) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5103,
                               "%s: File %s at line %d: Group name <%s> conflicts with reserved word "
                               "<all/default/others/allremote>; ignoring line"),
                      kFn, fname, *lineNum, name);
            vqberrno = 98;
            continue;
        }
        // A name of exactly MAX_CONF_NAME_LEN characters still passes.
        if (strlen(name) > MAX_CONF_NAME_LEN) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 5109,
                    "%s: File %s at line %d: %s <%s> cannot be longer than %d characters. Ignoring line."),
                kFn, fname, *lineNum, cuSection ? "The compute unit name" : "The group name", name,
                MAX_CONF_NAME_LEN);
            vqberrno = 98;
            continue;
        }
        // In member words a closing '/' belongs to the spelling of a Unix group, which addMember
        // cuts off for its look-up.
        if (userGroups && strchr(name, '/')) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 5063,
                         "%s: File %s at line %d: User group name <%s> cannot contain '/'. Ignoring line."),
                kFn, fname, *lineNum, name);
            vqberrno = 98;
            continue;
        }
        if (!userGroups) {
            const char *bracket = strpbrk(name, "[]");
            if (bracket) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 6222,
                                   "%s: File %s at line %d:  Invalid character <%c> is used in group name "
                                   "<%s>. Ignoring "
                                   "line."),
                          kFn, fname, *lineNum, *bracket, name);
                vqberrno = 98;
                continue;
            }
        }
        // An own copy, because the external program, the exclusions and the compute unit check may
        // each replace the text.
        std::string members = keys[K_MEMBER].val ? keys[K_MEMBER].val : "";
        // Only a column holding "!" alone calls the program; "! u1" is read as an ordinary list.
        bool egather = members == "!";
        if (egather) members = runEGather(userGroups ? "-u" : "-m", name, timing);
        // With options 0 these three clash tests are left out; the test against member and
        // administrator words further down still runs.
        if (options != 0) {
            if (userGroups && getpwvqduserEnh(name)) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 5104,
                                   "%s: File %s at line %d: Group name <%s> conflicts with user login name; "
                                   "ignoring line"),
                          kFn, fname, *lineNum, name);
                vqberrno = 98;
                continue;
            }
            if (!userGroups && isHostName(name)) {
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(
                        13, 5105,
                        "%s: File %s at line %d: Group name <%s> conflicts with host name; ignoring line"),
                    kFn, fname, *lineNum, name);
                vqberrno = 98;
                continue;
            }
            if (findGroupInTable(table, name, *count)) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 5106,
                                   "%s: File %s at line %d: Group name <%s> cannot be specified more than "
                                   "once; ignoring line."),
                          kFn, fname, *lineNum, name);
                vqberrno = 98;
                continue;
            }
        }
        // A name already used as a member word cannot become a group later, so a group has to
        // stand above the rows that name it. If the user group "ops" lists a still unknown "dev",
        // addMember warns but appends it, and a following row "dev" is refused here.
        if (isGroupMemberWord_(table, *count, name) ||
            (userGroups && isGroupAdminWord_(table, *count, name))) {
            // The number separates the cases under one text: 6235 for host sections, 6233 for a
            // member word, 6234 for an administrator word.
            int number = !userGroups ? 6235 : (isGroupMemberWord_(table, *count, name) ? 6233 : 6234);
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, number,
                    "%s: File %s at line %d: You specified a user group with the same name as a group member "
                    "that may be an unknown user account or windows user account. This user group will be "
                    "ignored until you changed the name of user group <%s> to resolve this problem. "),
                kFn, fname, *lineNum, name);
            vqberrno = 98;
            continue;
        }
        // Rows over the limit are still read, because the loop has to reach the end of the
        // section. The test also keeps addGroup, which writes at position *count, from going past
        // the limit.
        if (*count >= MAX_GROUPS) {
            if (!limitLogged)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(
                        13, 5107,
                        "%s: File %s at line %d: The number of configured groups reaches the limit <%d>; "
                        "ignoring the rest of groups defined"),
                    kFn, fname, *lineNum, MAX_GROUPS);
            limitLogged = true;
            vqberrno = 98;
            continue;
        }
        // Groups and partitions share this limit: 10 partitions leave room for MAX_HOST_GROUPS -
        // 10 host groups.
        if (!userGroups && *count + hostsReader_.numofhparts >= MAX_HOST_GROUPS) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5113,
                         "%s: File %s at line %d: The number of configured host groups and host partitions "
                         "reaches the limit <%d>; ignoring the rest of groups defined"),
                kFn, fname, *lineNum, MAX_HOST_GROUPS);
            vqberrno = 98;
            continue;
        }
        // These belong to the row until they are passed to the record, so the exits from the
        // exclusions up to that point release them.
        char *include = nullptr;
        char *exclude = nullptr;
        bool rowIgnored = false;
        if (!userGroups) {
            char **words = nullptr;
            int n = Str2ArrayList(members.c_str(), &words);
            for (int i = 0; i < n && !rowIgnored; i++) {
                // The '~' is put aside, so excluding a group that has patterns is refused just
                // like including it. Host names and patterns are not looked up as groups.
                const char *w = words[i][0] == '~' ? words[i] + 1 : words[i];
                groupInfoEnt *sub = isHostName(w) || isRegExp(w) ? nullptr : findHostGroup(w);
                if (sub && (sub->flags & GRP_PATTERN_MEMBERS)) {
                    vq_syslog(
                        LOG_ERR,
                        CONF_MSG(13, 5493,
                                 "%s: File %s at line %d: sub-group member %s in group <%s> defines regular "
                                 "expression; ignoring line"),
                        kFn, fname, *lineNum, w, name);
                    vqberrno = 98;
                    // Noted rather than acted on at once, because the words have to be freed
                    // before the row is left.
                    rowIgnored = true;
                }
            }
            freeWordArray_(words, n);
            if (rowIgnored) continue;
            if (isRegExp(members.c_str())) {
                // A negative result ends the reading; no pattern at all together with error 249
                // refuses the row; otherwise what was found waits in include and exclude.
                if (handleRegMember(members.c_str(), &include, &exclude) < 0) {
                    freekeyval(keys);
                    return 0;
                }
                if (!include && !exclude && vqberrno == 249) {
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(13, 5108,
                                 "%s: File %s at line %d: Invalid regular expression <%s>; ignoring line"),
                        kFn, fname, *lineNum, members.c_str());
                    vqberrno = 98;
                    continue;
                }
            }
        }
        std::string keptText;
        bool haveKept = false;
        bool allRemoteOnly = false;
        int exclusionResult = 0;
        // With bit 0x08 (MEMB_NO_EXPAND) the '~' words stay in place, since addMember then takes
        // them as they are. Otherwise the exclusions are worked out here: keptText holds the
        // column as written, for memberText, and members receives the resolved names for the list.
        if (!userGroups && !cuSection && members.find('~') != std::string::npos && !(options & 0x08)) {
            vq_syslog(LOG_DEBUG, "resolveBatchNegHosts in do_Groups '%s':the string is '%s'", name,
                      members.c_str());
            keptText = members;
            haveKept = true;
            char *replaced = nullptr;
            exclusionResult = resolveBatchNegHosts(members.c_str(), &replaced, 0, nullptr, 0);
            // Nothing was excluded. With an include pattern this passes without a message.
            if (exclusionResult == 0) {
                if (!include) {
                    vq_syslog(LOG_WARNING,
                              CONF_MSG(13, 5460,
                                       "%s: File %s at line %d: there are no hosts found to exclude, "
                                       "replaced with '%s'"),
                              kFn, fname, *lineNum, replaced ? replaced : "");
                    vqberrno = 98;
                }
            } else if (exclusionResult == -1) {
                free(include);
                free(exclude);
                vqberrno = 55;
                freekeyval(keys);
                return 0;
            } else if (exclusionResult < 0) {
                // No usable list came back. The row lives on as allremote alone when its text
                // mentions allremote or holds a '*', and is refused otherwise.
                if (members.find("allremote") == std::string::npos &&
                    members.find('*') == std::string::npos) {
                    if (exclusionResult == -3)
                        vq_syslog(
                            LOG_WARNING,
                            CONF_MSG(13, 5461,
                                     "%s: '%s': '%s' The result is that all the hosts are to be excluded."),
                            kFn, name, members.c_str());
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(13, 5108,
                                 "%s: File %s at line %d: No valid member in group <%s>; ignoring line"),
                        kFn, fname, *lineNum, name);
                    vqberrno = 98;
                    free(include);
                    free(exclude);
                    continue;
                }
                allRemoteOnly = true;
            } else {
                vq_syslog(LOG_DEBUG,
                          "resolveBatchNegHosts in do_Groups '%s' the string is replaced with '%s'", name,
                          replaced ? replaced : "");
            }
            if (replaced) {
                members = replaced;
                free(replaced);
            }
        }
        // From here the group can be found by name, so a row refused as a whole must leave through
        // dropGroup. The record has to be in the table before members are added: addMember
        // compares the group it finds by name with this record to catch a group that lists itself.
        groupInfoEnt *group = addGroup(table, name, count, 0);
        if (!group) {
            free(include);
            free(exclude);
            freekeyval(keys);
            return 0;
        }
        if (egather) group->flags |= GRP_EGATHER;
        bool dropped = false;
        if (cuSection) {
            // -10 and -9 get their messages here; after another negative result the row is dropped
            // without one from this place.
            int r = checkCU_name(name, fname, *lineNum, options);
            int level = 0;
            const char *type = keys[K_TYPE].val;
            if (r == -10 || r == -9) {
                vq_syslog(
                    LOG_WARNING,
                    r == -10
                        ? CONF_MSG(13, 6260,
                                   "%s: File %s at line %d: The compute unit name <%s> is not valid. No host "
                                   "partition name is allowed. Ignoring line.")
                        : CONF_MSG(
                              13, 6259,
                              "%s: File %s at line %d: The compute unit name <%s> is not valid. No special "
                              "characters are allowed. Ignoring line."),
                    kFn, fname, *lineNum, name);
                dropped = true;
            } else if (r < 0) {
                dropped = true;
            } else if (!type || !type[0]) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 6241,
                                   "%s: File %s at line %d: The type column in the ComputeUnit section is "
                                   "not specified. "
                                   "Ignoring line."),
                          kFn, fname, *lineNum);
                dropped = true;
            } else if (!checkCU_type(type, fname, lineNum, options, &level)) {
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(
                        13, 6242,
                        "%s: File %s at line %d: The type <%s> in the ComputeUnit section is not found in "
                        "COMPUTE_UNIT_TYPES (vqb.params). Ignoring line."),
                    kFn, fname, *lineNum, type);
                dropped = true;
            } else {
                group->flags |= GRP_COMPUTE_UNIT;
                group->cuType = level;
                keptText = members;
                haveKept = true;
                buildCuMemberText(group, keptText.data());
                // The check gets the address of the text and may put another in its place, hence
                // the heap copy that is read back afterwards. A failed strdup gives -1 and so
                // takes the same way out as a failure inside the check.
                char *column = strdup(members.c_str());
                int rc = column ? checkCU_memberRegExp(&column, group, fname, *lineNum, hostsReader_.hostList,
                                                       hostsReader_.numofhosts, hostsReader_.hostgroups,
                                                       hostsReader_.numofhgroups)
                                : -1;
                if (column) {
                    members = column;
                    free(column);
                }
                if (rc == -1) {
                    free(include);
                    free(exclude);
                    dropGroup(table, count, group);
                    vqberrno = 55;
                    freekeyval(keys);
                    return 0;
                }
                // -1 has been dealt with above, so a negative value here is another refusal: the
                // row goes and the reading continues.
                dropped = rc < 0;
            }
        }
        if (!dropped && keys[K_CONDENSE].position >= 0 && keys[K_CONDENSE].val && keys[K_CONDENSE].val[0]) {
            // Only the first letter counts, so "Yes" and "y" are alike. Any letter but Y or N
            // drops the whole row, not just this column.
            char c = keys[K_CONDENSE].val[0];
            if (c == 'Y' || c == 'y') {
                group->flags |= GRP_CONDENSE_Y;
                setCondHostGroup_(1);
            } else if (c == 'N' || c == 'n') {
                group->flags |= GRP_CONDENSE_N;
            } else {
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 5462, "%s: File %s at line %d: Invalid value <%s> for key %s; ignored."),
                    kFn, fname, *lineNum, keys[K_CONDENSE].val, "CONDENSE");
                dropped = true;
            }
        }
        // Common way out for rows refused since addGroup. The patterns have not been passed to the
        // record yet, so dropGroup would not release them.
        if (dropped) {
            free(include);
            free(exclude);
            dropGroup(table, count, group);
            vqberrno = 98;
            continue;
        }
        // Ownership passes to the record, and freeGroupInfo releases the patterns later. The flag
        // makes later rows refuse this group as a sub-group and lets expandInto ask for its
        // members. The other sections do not keep these two texts.
        if (!userGroups && !cuSection) {
            group->includePattern = include;
            group->excludePattern = exclude;
            if (include || exclude) group->flags |= GRP_PATTERN_MEMBERS;
        } else {
            free(include);
            free(exclude);
        }
        bool hasPatterns = group->includePattern || group->excludePattern;
        // The text starts from what was configured, the list from what came out of it: a column
        // "all ~h1" is first stored that way here. A compute unit may already have its text from
        // buildCuMemberText.
        if (!userGroups && !group->memberText) {
            group->memberText = strdup(haveKept ? keptText.c_str() : members.c_str());
        }
        // This pass only reports over-long names; handleMemberAdd is what leaves them out.
        if (userGroups) {
            char **words = nullptr;
            int n = Str2ArrayList(members.c_str(), &words);
            for (int i = 0; i < n; i++)
                if (!isRegExp(words[i]) && strlen(words[i]) > MAX_CONF_NAME_LEN) {
                    vq_syslog(LOG_WARNING,
                              CONF_MSG(13, 5110,
                                       "%s: File %s at line %d: The user/group name <%s> in GROUP_MEMBER "
                                       "cannot be longer "
                                       "than %d characters. Ignoring the user/group."),
                              kFn, fname, *lineNum, words[i], MAX_CONF_NAME_LEN);
                    vqberrno = 98;
                }
            freeWordArray_(words, n);
        }
        if (handleMemberAdd(group, members.data(), fname, lineNum, kind, options, allRemoteOnly,
                            exclusionResult) < 0) {
            freekeyval(keys);
            return 0;
        }
        // No word was accepted. A host group lives on with either pattern, a compute unit only
        // with an include pattern. The empty list set below, together with GRP_PATTERN_MEMBERS, is
        // what makes expandInto call the update function when one is registered.
        if (!group->memberList) {
            bool isCu = group->flags & GRP_COMPUTE_UNIT;
            if ((!isCu && !hasPatterns) || (isCu && !group->includePattern)) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 5108,
                                   "%s: File %s at line %d: No valid member in group <%s>; ignoring line"),
                          kFn, fname, *lineNum, name);
                vqberrno = 98;
                dropGroup(table, count, group);
                continue;
            }
            group->memberList = strdup("");
        }
        // Runs only for a unit that has passed the member test above, so one dropped there never
        // gets this far.
        if ((group->flags & GRP_COMPUTE_UNIT) && addCU_name(group) < 0) {
            vq_syslog(LOG_WARNING, MSG_FAILED_M, fname, "addCU_name");
            freekeyval(keys);
            return 0;
        }
        const char *shares = keys[K_SHARES].position >= 0 ? keys[K_SHARES].val : nullptr;
        if (shares && shares[0]) {
            // Cleared so that a 98 left by an earlier row is not taken for a refusal of these
            // shares; the old value returns when the call sets none.
            int before = vqberrno;
            vqberrno = 0;
            int ok = doUserShares_ex(group, shares, fname, lineNum, options);
            if (!ok && vqberrno == 55) {
                vq_syslog(LOG_WARNING, MSG_FAILED, fname, "doUserShares");
                freekeyval(keys);
                return 0;
            }
            // After refused shares the group stays in the table with its members, but the
            // administrator and policy columns of the row are not read.
            if (vqberrno == 98) continue;
            if (vqberrno == 0) vqberrno = before;
        }
        // A negative result means lack of memory; refused administrator words do not end the
        // reading.
        if (keys[K_ADMIN].position >= 0 && group->memberList && keys[K_ADMIN].val && keys[K_ADMIN].val[0] &&
            readGroupAdmins_(group, keys[K_ADMIN].val, kind, fname, *lineNum) < 0) {
            freekeyval(keys);
            return 0;
        }
        const char *policy = keys[K_FS_POLICY].position >= 0 ? keys[K_FS_POLICY].val : nullptr;
        if (policy && policy[0]) {
            // Without shares the policy is reported and left out, and the group itself stays.
            if (group->numUserShares == 0) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 6292,
                                   "%s: File %s at line %d: No user share is configured but \"FS_POLICY\" is "
                                   "configured."),
                          kFn, fname, *lineNum);
                vqberrno = 98;
            } else {
                // An answer of 0 ends the reading only together with batch error 55.
                group->numFsPolicy = Str2UniqueArrayList(policy, &group->fsPolicy);
                if (group->numFsPolicy == 0 && vqberrno == 55) {
                    freekeyval(keys);
                    return 0;
                }
            }
        }
    }
    // A file that ends inside the section still gives 1: the groups read so far stay, and batch
    // error 98 tells of the early end.
    if (!ended) {
        vq_syslog(LOG_WARNING, MSG_PREMATURE_EOF, kFn, fname, *lineNum);
        vqberrno = 98;
        result = 1;
    }
    // The key table still holds values from the last row, which is why the returns inside the loop
    // make this call too.
    freekeyval(keys);
    return result;
}
