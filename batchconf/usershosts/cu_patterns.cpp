/*
 * Turns a unit's member column that contains patterns or ~ exclusions into an explicit list of
 * names. The column is first split into plain words, an include pattern and an exclude pattern;
 * candidates matching the include pattern are then added, after them the plain words, and the
 * finished text replaces the column. Names pass the exclusion test and the membership check but
 * are not registered here. In a lowest-level unit, a host group with an excluded member is
 * replaced by its remaining members. A result of -1 ends the work at once, while lower codes name
 * a refusal.
 */
#include "batchconf/usershosts/cu_patterns.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_host.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_membership.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

const int E_NOMEM = 55;
using groupPath = std::set<const groupInfoEnt *>;

// The explicit list being built, with the exported routines' view of it.
struct resultText {
    char *text = nullptr;
    int size = 0;
    int used = 0;
    // Frees the partial list on each early return; a borrowed buffer must be set to null first.
    ~resultText() { free(text); }
};

bool isUnit(const groupInfoEnt *g) { return g && (g->flags & GRP_COMPUTE_UNIT); }

// Two sources count: the unit's member text and the compiled exclude pattern. Only a positive
// match result excludes; zero and negative results do not.
bool isExcluded(groupInfoEnt *cu, const char *name) {
    if (excludeByConf(cu->memberText, name)) return true;
    return cu->excludePattern && cu->excludePattern[0] && checkCU_regExp(cu->excludePattern, name) > 0;
}

// The members a group is walked by: the host list of a pattern host group,
// else its member list. -1 on no memory.
int groupMembers(groupInfoEnt *g, std::string &out) {
    if (!isUnit(g) && (g->flags & GRP_PATTERN_MEMBERS)) {
        char *hosts = nullptr;
        if (expandHostgroup(&hosts, g->group) < 0) return -1;
        out = hosts ? hosts : "";
        free(hosts);
        return 0;
    }
    out = g->memberList ? g->memberList : "";
    return 0;
}

// 1 when the name, or something it holds, is excluded; 0; -1 on no memory.
int hasExcludedPart(groupInfoEnt *cu, const char *name, groupPath &path) {
    if (isExcluded(cu, name)) return 1;
    groupInfoEnt *g = getCU_HostGrpInfoEnt(name);
    if (!g || path.count(g)) return 0;
    // Not removed again: a group searched once without a hit need not be searched twice, and a
    // cyclic group ends here.
    path.insert(g);
    std::string members;
    if (groupMembers(g, members) < 0) return -1;
    tokenWords words(members.c_str());
    for (int i = 0; i < words.count; i++) {
        int rc = getCU_HostGrpInfoEnt(words.list[i]) ? hasExcludedPart(cu, words.list[i], path)
                                                     : (isExcluded(cu, words.list[i]) ? 1 : 0);
        if (rc != 0) return rc;
    }
    return 0;
}

// Adds the group's members to the list one by one, replacing nested groups by their own members
// and leaving out excluded names. With g1 holding h1 g2 and g2 holding h2 h3, excluding h3 yields
// h1 h2.
int expandGroup(groupInfoEnt *cu, groupInfoEnt *group, resultText &r, char **offender, groupPath &path) {
    if (path.count(group)) return 0;
    path.insert(group);
    std::string members;
    if (groupMembers(group, members) < 0) return -1;
    tokenWords words(members.c_str());
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        groupInfoEnt *sub = getCU_HostGrpInfoEnt(w);
        int rc = 0;
        const char *step = "copyCU_aMemberWithoutNegExp";
        if (sub) {
            step = "expandCU_aGroupWithoutNegExp";
            rc = expandGroup(cu, sub, r, offender, path);
        } else if (!isExcluded(cu, w)) {
            rc = copyCU_aMemberWithoutNegExp(cu, w, &r.text, &r.size, &r.used, offender);
        }
        if (rc < 0) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "expandCU_aGroupWithoutNegExp", step);
            return rc;
        }
    }
    return 0;
}

// The adding step of one name.
int addName(groupInfoEnt *cu, const char *name, resultText &r, char **offender) {
    groupPath path;
    int part = hasExcludedPart(cu, name, path);
    if (part < 0) return part;
    // Nothing inside is excluded, so the name is added whole; a group stays a group name.
    if (part == 0) {
        int rc = copyCU_aMemberWithoutNegExp(cu, name, &r.text, &r.size, &r.used, offender);
        return rc < 0 ? rc : 0;
    }
    // An excluded name is dropped, and so is a higher-level unit's member with an excluded part,
    // since units above the lowest level take units and not single hosts.
    if (cu->cuType > 1 || isExcluded(cu, name)) return 0;
    groupInfoEnt *g = getCU_HostGrpInfoEnt(name);
    if (!g) return 0;
    // The group is marked as walked at the start, so a nested group naming it again adds nothing
    // twice.
    groupPath walked{g};
    tokenWords words(g->memberList);
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        groupInfoEnt *sub = getCU_HostGrpInfoEnt(w);
        int rc = 0;
        if (sub)
            rc = expandGroup(cu, sub, r, offender, walked);
        else if (!isExcluded(cu, w))
            rc = copyCU_aMemberWithoutNegExp(cu, w, &r.text, &r.size, &r.used, offender);
        if (rc < 0) return rc;
    }
    return 0;
}

// Sets one of the unit's patterns from a pattern text.
int setPattern(const std::string &text, char *&pattern, int emptyCode, int flagsBit, groupInfoEnt *cu) {
    pattern = getCU_regExp(text.c_str());
    // Null has two meanings, told apart by the batch error: no memory ends the work, any other
    // cause makes the column a refusal.
    if (!pattern) {
        if (vqberrno == E_NOMEM) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "parseCU_memberRegExp", "getCU_regExp");
            return -1;
        }
        return CU_BAD_PATTERN;
    }
    // An empty result yields the caller's code for a pattern that takes in everything, as ~* does
    // for the exclusion.
    if (!pattern[0]) return emptyCode;
    cu->flags |= flagsBit;
    return 0;
}

bool replaceColumn(char **members, const char *text) {
    // Copied before the old text is freed, so on failure the column still holds what it had.
    char *copy = strdup(text ? text : "");
    if (!copy) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "checkCU_memberRegExp", "strdup");
        vqberrno = E_NOMEM;
        return false;
    }
    free(*members);
    *members = copy;
    return true;
}

}  // namespace

int constructExpanded(char **holder, int *size, int *used, const char *text) {
    if (!holder || !size || !used || !text) return 0;
    int len = static_cast<int>(strlen(text));
    // Room is needed for the text and its end byte. Growing by the old size on top keeps
    // reallocations few: adding "h1 " to nothing gives 5 bytes, a second "h2 " needs 7 and gives
    // 13.
    if (!*holder || *used + len + 1 > *size) {
        int grown = *used + len + 2 + (*size > 0 ? *size : 0);
        auto *bigger = static_cast<char *>(realloc(*holder, static_cast<size_t>(grown)));
        if (!bigger) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "constructExpanded", "realloc");
            vqberrno = E_NOMEM;
            return -1;
        }
        if (!*holder) bigger[0] = '\0', *used = 0;
        *holder = bigger;
        *size = grown;
    }
    memcpy(*holder + *used, text, static_cast<size_t>(len) + 1);
    *used += len;
    return 0;
}

int copyCU_aMemberWithoutNegExp(groupInfoEnt *cu, const char *name, char **result, int *size, int *used,
                                char **offender) {
    int rc = checkCU_aMember(cu, name, offender);
    if (rc) return rc;
    std::string item = std::string(name) + " ";
    if (constructExpanded(result, size, used, item.c_str()) < 0) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "copyCU_aMemberWithoutNegExp", "realloc");
        return -1;
    }
    return 0;
}

int expandCU_aGroupWithoutNegExp(groupInfoEnt *cu, groupInfoEnt *group, char **result, int *size, int *used,
                                 char **offender) {
    if (!cu || !group) return 0;
    resultText r;
    // Borrows the caller's buffer for the walk. It is written back also after a failure, because
    // realloc may have moved it, and the pointer is then cleared so the destructor does not free
    // it.
    r.text = *result;
    r.size = *size;
    r.used = *used;
    groupPath path;
    int rc = expandGroup(cu, group, r, offender, path);
    *result = r.text;
    *size = r.size;
    *used = r.used;
    r.text = nullptr;
    return rc;
}

int parseCU_memberRegExp(char **members, groupInfoEnt *cu, groupInfoEnt **groups, int numGroups) {
    if (!members || !*members || !cu) return 0;
    std::string plain, include, exclude;
    tokenWords words(*members);
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        // Sorts the words. The column h1 web* ~web9 ~db* becomes plain h1, include web* and
        // exclude web9 db*; a ~ word counts as an exclusion even without a wildcard.
        if (!isRegExp(w) && w[0] != '~') {
            plain += std::string(w) + " ";
            continue;
        }
        bool excluded = w[0] == '~';
        const char *pattern = excluded ? w + 1 : w;
        std::string &text = excluded ? exclude : include;
        std::string piece = pattern;
        if (strchr(pattern, ',')) {
            int parts = 1;
            for (const char *p = pattern; *p; p++) parts += *p == ',';
            char *spread = expandCU_regExp(pattern, parts);
            if (!spread) {
                if (vqberrno == E_NOMEM) return -1;
                continue;
            }
            piece = spread + strspn(spread, " ");
            free(spread);
        }
        if (!text.empty()) text += " ";
        text += piece;
    }
    // Patterns from an earlier parse are released and both pointers cleared before either is set
    // anew.
    free(cu->includePattern);
    free(cu->excludePattern);
    cu->includePattern = cu->excludePattern = nullptr;
    // Exclusions without a wildcard get no pattern; they are left to the member text test in
    // isExcluded.
    if (!exclude.empty() && isRegExp(exclude.c_str())) {
        char *matcher = getCU_regExp(exclude.c_str());
        std::string extra;
        for (int i = 0; i < numGroups && groups; i++) {
            groupInfoEnt *g = groups[i];
            if (!g || !g->group || isUnit(g) || g == cu) continue;
            if (!matcher || checkCU_regExp(matcher, g->group) <= 0) continue;
            char *hosts = nullptr;
            if (expandHostgroup(&hosts, g->group) < 0) {
                free(matcher);
                return -1;
            }
            // Excluding a host group by pattern also excludes its hosts: ~web* with a group webs
            // holding h1 h2 extends the text to web* h1 h2.
            if (hosts) extra += std::string(" ") + hosts;
            free(hosts);
        }
        free(matcher);
        exclude += extra;
        int rc = setPattern(exclude, cu->excludePattern, CU_EXCLUDE_ALL, GRP_PATTERN_MEMBERS, cu);
        if (rc) return rc;
    }
    if (!include.empty()) {
        int rc = setPattern(include, cu->includePattern, CU_PATTERN_ALL, GRP_PATTERN_MEMBERS, cu);
        if (rc) return rc;
    }
    return replaceColumn(members, plain.c_str()) ? 0 : -1;
}

int checkCU_memberRegExp(char **members, groupInfoEnt *cu, const char *fileName, int lineNum,
                         hostInfoEnt **hosts, int numHosts, groupInfoEnt **groups, int numGroups) {
    if (!members || !*members || !cu || !strpbrk(*members, "*[]~")) return 0;
    const char *fn = "checkCU_memberRegExp";
    // Both are taken before the parse rewrites the column without its patterns and ~ words.
    bool hadTilde = strchr(*members, '~') != nullptr;
    std::string column = *members;
    int rc = parseCU_memberRegExp(members, cu, groups, numGroups);
    if (rc < 0) {
        if (rc != -1)
            logCU_memberError_(fileName, lineNum, fn, cu, column.c_str(), rc, CU_MSG_PATTERN, nullptr);
        return rc;
    }
    bool hasInclude = cu->includePattern && cu->includePattern[0];
    // A plain ~h1 leaves no compiled pattern, yet the list still has to be rebuilt without h1;
    // hadTilde keeps that case going.
    if (!hasInclude && !(cu->excludePattern && cu->excludePattern[0]) && !hadTilde) return 0;
    resultText r;
    if (constructExpanded(&r.text, &r.size, &r.used, "") < 0) return -1;
    if (hasInclude) {
        if (cu->cuType <= 1) {
            auto tryName = [&](const char *name) {
                // The unit must not become its own member when its name fits the pattern.
                if (!name || (cu->group && strcmp(name, cu->group) == 0)) return 0;
                if (checkCU_regExp(cu->includePattern, name) <= 0) return 0;
                char *offender = nullptr;
                int code = addName(cu, name, r, &offender);
                if (code < 0 && code != -1)
                    logCU_memberError_(fileName, lineNum, fn, cu, name, code, CU_MSG_PATTERN, offender);
                free(offender);
                return code;
            };
            // Groups come before hosts in the list, and a refusal in either loop ends the call
            // with the column reduced to its plain words.
            for (int i = 0; i < numGroups && groups; i++)
                if (groups[i] && (rc = tryName(groups[i]->group)) < 0) return rc;
            for (int i = 0; i < numHosts && hosts; i++)
                if (hosts[i] && (rc = tryName(hosts[i]->host)) < 0) return rc;
        } else {
            hashTable *units = getCUsTab();
            if (!units || h_TabEmpty_(units)) return CU_HOST_IN_HIGHER;
            hashIter iter{};
            for (hashEnt *e = h_firstEnt_(units, &iter); e; e = h_nextEnt_(&iter)) {
                auto *lv = static_cast<cuLevelEnt *>(e->hData);
                // Candidates are the units exactly one level below: a level 3 unit draws only on
                // level 2.
                if (!lv || lv->level != cu->cuType - 1) continue;
                if (checkCU_regExp(cu->includePattern, e->keyname) <= 0 || isExcluded(cu, e->keyname))
                    continue;
                char *offender = nullptr;
                rc = copyCU_aMemberWithoutNegExp(cu, e->keyname, &r.text, &r.size, &r.used, &offender);
                if (rc < 0 && rc != -1)
                    logCU_memberError_(fileName, lineNum, fn, cu, e->keyname, rc, CU_MSG_PATTERN, offender);
                free(offender);
                if (rc < 0) return rc;
            }
        }
    }
    tokenWords plain(*members);
    for (int i = 0; i < plain.count; i++) {
        char *offender = nullptr;
        rc = addName(cu, plain.list[i], r, &offender);
        if (rc == -1) {
            free(offender);
            return -1;
        }
        // Unlike a pattern match, a refused plain word is logged and left out while the rest go
        // on.
        if (rc < 0) logCU_memberError_(fileName, lineNum, fn, cu, plain.list[i], rc, CU_MSG_DIRECT, offender);
        free(offender);
    }
    return replaceColumn(members, r.text) ? 0 : -1;
}
