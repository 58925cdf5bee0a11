/*
 * Divides a member text by isRegExp: handleRegMember compiles the pattern words, while
 * buildCuMemberText stores the remaining ones as the group's text. Lists are built as strings
 * first, so the results are allocated only once all words have been read.
 */
#include "batchconf/usershosts/pattern_members.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/hosts/name_service.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

const int E_NOMEM = 55;

// Appends the pattern (spread into its single patterns when it has several
// comma-separated parts) to the list, after one blank.
bool appendPattern(std::string &list, const char *pattern) {
    // One part more than there are commas: "node[1-3,5]" counts as 2 and is spread, "node[1-8]" as
    // 1 and is added unchanged.
    int parts = 1;
    for (const char *p = pattern; *p; p++)
        if (*p == ',') parts++;
    if (parts == 1) {
        list += " ";
        list += pattern;
        return true;
    }
    char *spread = splitBracketList(pattern, parts);
    // Only error 55 stops the caller; after any other failure the pattern is left out and the next
    // word is read.
    if (!spread) return vqberrno != E_NOMEM;
    list += " ";
    list += spread;
    free(spread);
    return true;
}

// The compiled expression of a list, or null; false on no memory.
bool convert(const std::string &list, char **out) {
    if (list.empty()) return true;
    *out = convertToRegExp(list.c_str());
    return *out || vqberrno != E_NOMEM;
}

}  // namespace

int handleRegMember(const char *memberText, char **include, char **exclude) {
    if (!memberText || !include || !exclude) return -1;
    *include = nullptr;
    *exclude = nullptr;
    std::string inc, exc;
    tokenWords words(memberText);
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        if (!isRegExp(w)) continue;
        bool excluded = w[0] == '~';
        if (!appendPattern(excluded ? exc : inc, excluded ? w + 1 : w)) return -1;
    }
    // The exclude list is converted first, so it may already be allocated when the include list
    // runs out of memory, and has to be freed here.
    if (!convert(exc, exclude) || !convert(inc, include)) {
        free(*exclude);
        *exclude = nullptr;
        return -1;
    }
    return 0;
}

int buildCuMemberText(groupInfoEnt *cu, char *memberText) {
    if (!cu) return 0;
    tokenWords words(memberText);
    std::string kept;
    std::unordered_set<std::string> keptWords;
    for (int i = 0; i < words.count; i++) {
        const char *w = words.list[i];
        if (isRegExp(w)) continue;
        std::string word = w;
        if (w[0] == '~' && !findHostGroup(w + 1)) {
            char official[1025];
            if (!ns_getHostNameByName_(w + 1, official, sizeof(official))) continue;
            // With no hosts loaded in the reader the findHost check is waived, and
            // clusterHostIsServer alone decides.
            bool batchHost = hostsReader_.numofhosts == 0 || findHost(official);
            if (!batchHost || clusterHostIsServer(official) == 0) continue;
            word = std::string("~") + official;
        }
        // Checked after the name was made official, so two aliases of one excluded host leave a
        // single word.
        if (!keptWords.insert(word).second) continue;
        kept += word + " ";
    }
    free(cu->memberText);
    cu->memberText = kept.empty() ? nullptr : strdup(kept.c_str());
    return 0;
}
