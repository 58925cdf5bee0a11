/*
 * Decides whether a host, host group or unit may join a compute unit, and records accepted members
 * in the shared member table. A check tests the word itself and then, if it names a group, the
 * group's contents; a refusal gives a code and the name that caused it. Checking does not
 * register: the configuration check and the run-time check both register only after success, since
 * a registered name is refused by later checks. The logging routine turns a code into a message,
 * with separate texts for names that came from a pattern.
 */
#include "batchconf/usershosts/cu_membership.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/host_util.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

const int E_IGNORED = 98;

// The flag alone is not enough: a unit whose level is below 1 does not count as one here.
bool isUnit(const groupInfoEnt *g) { return g && (g->flags & GRP_COMPUTE_UNIT) && g->cuType >= 1; }

// The member-table key of a word: its official host name, or the word.
std::string memberKey(const char *word) {
    // Host names are reduced to the official one so that an alias and the full name meet in the
    // same table entry; a word with no official name is its own key.
    char *official = generateHostOfficialName(word);
    std::string key = official ? official : word;
    free(official);
    return key;
}

char *dupName(const char *name) { return strdup(name ? name : ""); }

void setOffender(char **offender, const char *name) {
    if (offender) *offender = dupName(name);
}

// Member test of one word for a unit of level `level`.
int memberTest(const char *word, int level, char **offender) {
    hashTable *members = getCUmembersTab();
    if (members && h_getEnt_(members, memberKey(word).c_str())) {
        setOffender(offender, word);
        return CU_MEMBER_TAKEN;
    }
    // The host keywords are refused only for level 1; for higher levels the entry check demands a
    // group name and the group test a unit of the level below.
    if (level == 1) {
        int code = 0;
        if (strcmp(word, "all") == 0)
            code = CU_ALL_MEMBER;
        else if (strcmp(word, "allremote") == 0)
            code = CU_ALLREMOTE_MEMBER;
        else if (strncmp(word, "all@", 4) == 0)
            code = CU_ALLAT_MEMBER;
        if (code) {
            setOffender(offender, word);
            return code;
        }
    }
    return 0;
}

// The groups of one member test: those on the path being walked, and those
// already found acceptable, not tested again.
struct unitWalk {
    std::set<const groupInfoEnt *> path;
    std::set<const groupInfoEnt *> accepted;
};

// Group test of G for the unit.
int groupTest(groupInfoEnt *g, groupInfoEnt *cu, char **offender, unitWalk &walk) {
    if (!g || !g->memberList || walk.accepted.count(g)) return 0;
    if (!isUnit(cu)) return CU_NOT_A_UNIT;
    int rc = memberTest(g->group, cu->cuType, offender);
    if (rc) return rc;
    // A unit above the lowest level takes only units of the level just below: level 3 takes a
    // level 2 unit, refuses a level 1 unit as the wrong level and a host group as belonging lower.
    if (cu->cuType > 1) {
        if (!(g->flags & GRP_COMPUTE_UNIT))
            rc = CU_HOST_IN_HIGHER;
        else if (g->cuType == cu->cuType - 1)
            return 0;
        else
            rc = CU_WRONG_LEVEL;
        setOffender(offender, g->group);
        return rc;
    }
    if (g->flags & GRP_COMPUTE_UNIT) {
        setOffender(offender, g->group);
        return CU_UNIT_IN_LOWEST;
    }
    // From here the unit is of the lowest level and g a host group, so its members are tested one
    // by one. The path marks the groups now open, to notice a group that contains itself.
    walk.path.insert(g);
    tokenWords words(g->memberList);
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        groupInfoEnt *sub = getCU_HostGrpInfoEnt(w);
        if (sub && (sub->flags & GRP_COMPUTE_UNIT)) {
            setOffender(offender, w);
            return CU_UNIT_IN_LOWEST;
        }
        // With A holding B and B holding A, the second A is found on the path; treating it as a
        // plain name ends the recursion, and the walk goes on with batch error 98 set.
        if (sub && walk.path.count(sub)) {
            vq_syslog(LOG_ERR,
                      "%s: Group <%s> is reached again through its own members; taken as a member name",
                      "checkCU_aMember", w);
            vqberrno = E_IGNORED;
            sub = nullptr;
        }
        rc = sub ? groupTest(sub, cu, offender, walk) : memberTest(w, 1, offender);
        if (rc) return rc;
    }
    // Leaving the path lets another branch name g again without it being taken for a cycle; the
    // accepted set then skips it.
    walk.path.erase(g);
    walk.accepted.insert(g);
    return 0;
}

// Enters the word in the member table under the unit's name and, for a lowest-level unit, goes on
// into the members of a host group. Host h1 is then found later whether it was named directly or
// through a group.
void registerWord(groupInfoEnt *cu, const char *word, std::set<const groupInfoEnt *> &path) {
    hashTable *members = getCUmembersTab();
    if (!members) return;
    groupInfoEnt *g = getCU_HostGrpInfoEnt(word);
    // A group is keyed by its name as written, while a host goes by its official name.
    std::string key = g ? std::string(word) : memberKey(word);
    setCUHasAll_(strcmp(word, "all") == 0, strcmp(word, "allremote") == 0);
    int isNew = 0;
    hashEnt *ent = h_addEnt_(members, key.c_str(), &isNew);
    // The first owner stays: the data is the unit name, set only on a new entry, and the run-time
    // check reads it to find the unit a group belongs to.
    if (ent && isNew) ent->hData = dupName(cu->group);
    // Stops at hosts, at nested units, below higher-level units and at groups already entered;
    // nothing leaves the path during a call, so even a cyclic group is entered once.
    if (cu->cuType != 1 || !g || (g->flags & GRP_COMPUTE_UNIT) || path.count(g)) return;
    path.insert(g);
    tokenWords words(g->memberList);
    for (int i = 0; i < words.count; i++) registerWord(cu, words.list[i], path);
}

groupInfoEnt *unitNamed(const char *name) {
    hashTable *units = getCUsTab();
    if (!name || !units || !h_getEnt_(units, name)) return nullptr;
    groupInfoEnt *g = getCU_HostGrpInfoEnt(name);
    return isUnit(g) ? g : nullptr;
}

}  // namespace

int checkCU_aMember(groupInfoEnt *cu, const char *word, char **offender) {
    // Cleared before the first return, so a caller may free it after any result.
    if (offender) *offender = nullptr;
    if (!isUnit(cu)) return CU_NOT_A_UNIT;
    if (!word) return 0;
    groupInfoEnt *g = getCU_HostGrpInfoEnt(word);
    // Higher levels hold only units, so a word without a group record is refused before the member
    // table is asked.
    if (!g && cu->cuType > 1) {
        setOffender(offender, word);
        return CU_HOST_IN_HIGHER;
    }
    int rc = memberTest(word, cu->cuType, offender);
    if (rc || !g) return rc;
    unitWalk walk;
    rc = groupTest(g, cu, offender, walk);
    // The word itself already passed, so these codes come from inside the group and are changed to
    // their group forms: h1 taken gives -17 directly, but a group holding h1 gives -18 with h1 as
    // the offender.
    switch (rc) {
        case CU_MEMBER_TAKEN:
            return CU_GROUP_MEMBER_TAKEN;
        case CU_ALLAT_MEMBER:
            return CU_GROUP_HAS_ALLAT;
        case CU_ALLREMOTE_MEMBER:
            return CU_GROUP_HAS_ALLREMOTE;
        case CU_ALL_MEMBER:
            return CU_GROUP_HAS_ALL;
        default:
            return rc;
    }
}

void registerCU_member_(groupInfoEnt *cu, const char *word) {
    if (!cu || !word) return;
    std::set<const groupInfoEnt *> path;
    registerWord(cu, word, path);
}

int checkCU_member(groupInfoEnt *cu, const char *word, const char *fileName, int lineNum, int, int addFlags) {
    // Nothing to check gives the same 0 as a refusal, but without a message or batch error.
    if (!cu || !word || cu->cuType == 0) return 0;
    char *offender = nullptr;
    int rc = checkCU_aMember(cu, word, &offender);
    if (rc) {
        if (fileName)
            logCU_memberError_(fileName, lineNum, "checkCU_member", cu, word, rc, CU_MSG_DIRECT, offender);
        free(offender);
        vqberrno = E_IGNORED;
        return 0;
    }
    // Only bit 1 registers; without it the call is a test alone and the name stays open to other
    // units.
    if (addFlags & 1) registerCU_member_(cu, word);
    return 1;
}

int checkCU_dupMember(const char *cuName, const char *word, char **offender) {
    if (offender) *offender = nullptr;
    groupInfoEnt *cu = unitNamed(cuName);
    return cu ? checkCU_aMember(cu, word, offender) : -1;
}

int addCU_member(const char *cuName, const char *word) {
    groupInfoEnt *cu = unitNamed(cuName);
    if (cu) registerCU_member_(cu, word);
    return 0;
}

int checkCU_dynMember(groupInfoEnt *group, const char *host) {
    hashTable *members = getCUmembersTab();
    // Without types, units or a member table there are no rules to keep, so the host is let in.
    if (!getCUtypesTab() || !members || !getCUsTab() || !group) return 0;
    groupInfoEnt *cu = group;
    if (!isUnit(group)) {
        // A host group is not a unit itself, but its entry in the member table names the unit that
        // took it; the host is checked against that one. A group no unit took sets no limit.
        hashEnt *owner = group->group ? h_getEnt_(members, group->group) : nullptr;
        cu = owner && owner->hData ? unitNamed(static_cast<char *>(owner->hData)) : nullptr;
        if (!cu) return 0;
    }
    char *offender = nullptr;
    int rc = checkCU_aMember(cu, host, &offender);
    free(offender);
    switch (rc) {
        case 0:
            // Registered at once, so the same host joining a second unit later gets 390.
            registerCU_member_(cu, host);
            return 0;
        case CU_MEMBER_TAKEN:
        case CU_GROUP_MEMBER_TAKEN:
            return 390;
        case CU_HOST_IN_HIGHER:
            return 392;
        case CU_UNIT_IN_LOWEST:
            return 391;
        default:
            return 232;
    }
}

int removeCU_aHost(const char *host) {
    hashTable *members = getCUmembersTab();
    if (!host || !getCUtypesTab() || !members || !getCUsTab()) return 0;
    // Looked up by the official name, as registration did, so an alias removes the same entry.
    hashEnt *ent = h_getEnt_(members, memberKey(host).c_str());
    if (ent) h_delEnt_(members, ent);
    return 0;
}

void logCU_memberError_(const char *fileName, int lineNum, const char *routine, groupInfoEnt *cu,
                        const char *word, int code, int mode, const char *offender) {
    if (!cu || getCUNumTypes() == 0) return;
    // Set before the code is looked at, so it also applies to codes without a message.
    vqberrno = E_IGNORED;
    auto typeName = [](int level) {
        const char *n = getCUTypeName_(level);
        return n && n[0] ? n : "null";
    };
    const char *off = offender ? offender : "null";
    const char *w = word ? word : "null";
    const char *below = typeName(cu->cuType - 1);
    const char *fn = routine ? routine : "";
    const char *file = fileName ? fileName : "";
    // Pattern messages speak of the complete line being ignored, so they are kept apart and return
    // before the direct ones.
    if (mode & CU_MSG_PATTERN) {
        switch (code) {
            case CU_MEMBER_TAKEN:
            case CU_GROUP_MEMBER_TAKEN:
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6243, "%s: File %s at line %d: <%s> multiply specified. Ignoring line."), fn,
                    file, lineNum, off);
                break;
            case CU_BAD_PATTERN:
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 5108,
                             "%s: File %s at line %d: Regular expression <%s> not valid; ignoring line."),
                    fn, file, lineNum, w);
                break;
            case CU_PATTERN_ALL:
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(
                        13, 6264,
                        "%s: File %s at line %d: <%s> includes the member \"all\" and cannot be a member of "
                        "any compute unit. Ignoring line."),
                    fn, file, lineNum, w);
                break;
            case CU_EXCLUDE_ALL:
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(
                        13, 6265,
                        "%s: File %s at line %d: <%s> contains \"~*\" which removes all compute unit members "
                        "and leaves the compute unit empty. Ignoring line."),
                    fn, file, lineNum, w);
                break;
            default:
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6248,
                             "%s: File %s at line %d: <%s> belonging to the regular expression is not valid. "
                             "Ignoring line."),
                    fn, file, lineNum, off);
                break;
        }
        return;
    }
    switch (code) {
        case CU_ALL_MEMBER:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6250,
                    "%s: File %s at line %d: The keyword \"all\" cannot be a member of a compute unit. It "
                    "will be ignored."),
                fn, file, lineNum);
            break;
        case CU_ALLREMOTE_MEMBER:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6251,
                    "%s: File %s at line %d: The keyword \"allremote\" cannot be a member of a compute unit. "
                    "It will be ignored."),
                fn, file, lineNum);
            break;
        case CU_ALLAT_MEMBER:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6254,
                    "%s: File %s at line %d: <%s> cannot be a member of a compute unit. It will be ignored."),
                fn, file, lineNum, w);
            break;
        // Names the offender, because the unit may sit deep inside a host group given as the word.
        case CU_UNIT_IN_LOWEST:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6246,
                    "%s: File %s at line %d: The compute unit cannot contain compute unit <%s> as a member. "
                    "This compute unit can only contain host or host group. Compute unit entry ignored."),
                fn, file, lineNum, off);
            break;
        case CU_HOST_IN_HIGHER:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6244,
                    "%s: File %s at line %d: The compute unit cannot contain host or host group <%s> as a "
                    "member. This compute unit can only contain <%s> type. Host or host group entry "
                    "ignored."),
                fn, file, lineNum, w, below);
            break;
        case CU_WRONG_LEVEL:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6245,
                    "%s: File %s at line %d: The compute unit cannot contain compute unit <%s> as a member. "
                    "This compute unit can only contain <%s> type."),
                fn, file, lineNum, w, below);
            break;
        case CU_MEMBER_TAKEN:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 6263,
                         "%s: File %s at line %d: <%s> appears in more than one compute unit of type <%s> in "
                         "vqb.hosts. Ignored after first entry."),
                fn, file, lineNum, w, typeName(cu->cuType));
            break;
        // Both names are needed: the word is the group, the offender the member found inside it.
        case CU_GROUP_MEMBER_TAKEN:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6247,
                    "%s: File %s at line %d: Host group <%s> contains a member <%s> already specified in a "
                    "compute unit. Host group entry ignored."),
                fn, file, lineNum, w, off);
            break;
        case CU_GROUP_HAS_ALL:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6255,
                    "%s: File %s at line %d: <%s> contains the member \"all\". The host group with member "
                    "\"all\" cannot be a member of any compute unit. It will be ignored."),
                fn, file, lineNum, w);
            break;
        case CU_GROUP_HAS_ALLREMOTE:
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 6256,
                               "%s: File %s at line %d: <%s> contains a member \"allremote\". The host group "
                               "with member "
                               "\"allremote\" cannot be a member of any compute units. It will be ignored."),
                      fn, file, lineNum, w);
            break;
        case CU_GROUP_HAS_ALLAT:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6257,
                    "%s: File %s at line %d: <%s> contains a member <%s>.  The host group with member <%s> "
                    "cannot be a member of any compute units. It will be ignored."),
                fn, file, lineNum, w, off, w);
            break;
        // Not-a-unit and the pattern-only codes print nothing in this mode.
        default:
            break;
    }
}
