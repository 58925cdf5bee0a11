/*
 * Parses a list of bracketed name and share pairs into two parallel arrays. The public call walks
 * a copy from one '[' to the next; each item is checked for syntax, range and repetition, then
 * looked up as a user group, user or UNIX group, and may yield one entry or one per group member.
 * A parse record passed through these steps holds the message context, the entries and the sets
 * used against duplicates. The outcome of an item tells the loop whether to go on, stop with what
 * it has, or fail. The arrays are built only at the end.
 */
#include "batchconf/paramsqueues/share_list.h"

#include <grp.h>
#include <pwd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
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
#include "batchconf/usershosts/unix_groups.h"

int defaultShareAcct = 0;

namespace {

const char kFn[] = "vqb_parseShares";
// Items are shown in messages up to this many bytes, longer ones cut.
constexpr size_t kItemShown = 1024;
// 1018 bytes plus the four of "...]" make 1022, which stays below kItemShown; an item of up to
// 1023 bytes is shown whole.
constexpr size_t kItemCut = 1018;
constexpr int kNoteLevel = 7;

// The match is exact, with or without the '@'. All four spellings fall under the check in readItem
// that lets such a word be defined once.
bool isDefaultWord(const std::string &n) {
    return n == "default" || n == "others" || n == "default@" || n == "others@";
}

// Two characters are needed, so that a lone "@" or "/" stays a name and cutting the suffix never
// leaves an empty one.
bool endsWith(const std::string &s, char c) { return s.size() >= 2 && s.back() == c; }

// One parse: the message context, the result so far and the working sets.
struct ShareParse {
    const char *file;
    const char *sect;
    int line;
    char *msgBuf;
    int options;
    // names and shares grow together: index i of both belongs to the same entry.
    std::vector<std::string> names;
    std::vector<int> shares;
    std::set<std::string> repeat;   // every item name as written
    std::set<std::string> singles;  // names single items added

    bool strict() const { return options & SHARES_STRICT; }
};

// The outcome of one item.
enum class Item { Next, End, Fail, NoMemory };

// Runs a group call and tells whether it ran out of memory, without taking
// an earlier batch error of the parse for its own.
template <typename Call>
bool ranOutOfMemory(Call call) {
    // Clearing the error first makes a 55 found afterwards this call's own. The old value comes
    // back only if the call set none; a new error replaces it.
    int before = vqberrno;
    vqberrno = 0;
    call();
    bool oom = vqberrno == 55;
    if (vqberrno == 0) vqberrno = before;
    return oom;
}

// The item from its '[' through its ']' as messages show it.
std::string itemShown(const char *lb, const char *rb) {
    std::string item(lb, rb - lb + 1);
    if (item.size() >= kItemShown) item = item.substr(0, kItemCut) + "...]";
    return item;
}

// Step 13 to 15 of an item that passed its syntax checks: look the name up
// and append what it yields.
Item addItem(ShareParse &p, std::string name, bool groupItem, int share) {
    const int opts = p.options;
    // The slash stays in name for the messages and the entry, while plain, without it, goes to the
    // UNIX group lookup.
    bool slash = endsWith(name, '/');
    std::string plain = slash ? name.substr(0, name.size() - 1) : name;
    groupInfoEnt *ug = findUserGroup(name.c_str());
    // A hidden group counts as not found, so the name may still be taken for a UNIX group or a
    // user.
    if (ug && (ug->flags & GRP_HIDDEN)) ug = nullptr;
    bool isUser = getpwvqduserEnh(name.c_str()) != nullptr;
    struct group *ux = nullptr;
    bool uxLooked = false;
    // UNIX groups are asked only with some option set and no user group found, and then for a
    // trailing '/' or a name that is neither a user nor a default word. uxLooked is needed because
    // a null ux alone would not tell "not found" from "not asked".
    if (opts != 0 && !ug && (slash || (!isUser && name != "default" && name != "others"))) {
        uxLooked = true;
        ux = mygetgrnam(plain.c_str());
    }
    // For expansion the UNIX group is first turned into a user group entry, so that expandGrp
    // below can work from that entry's name.
    if (ux && (opts & SHARES_EXPAND)) {
        groupInfoEnt *added = nullptr;
        bool oom = ranOutOfMemory(
            [&] { added = addUnixGrp(ux, slash ? name.c_str() : nullptr, p.file, p.line, p.sect, 0); });
        if (!added) {
            if (oom) return Item::NoMemory;
            if (p.strict()) return Item::Fail;
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5233,
                               "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignoring"),
                      kFn, p.file, p.line, name.c_str());
            vqberrno = 98;
            // Takes the item out of the repeat set under its written form, "dev@" for a group
            // item, so that a later item of that name is not refused as a repetition.
            p.repeat.erase(groupItem ? name + "@" : name);
            return Item::Next;
        }
        ug = added;
    }
    // Outside strict mode an unknown name is not dropped: after the warning it goes on to become
    // an entry, with batch error 98 left behind.
    if (uxLooked && !ux && !(opts & SHARES_NO_NAME_WARN)) {
        if (p.msgBuf)
            LiC_msglog(kNoteLevel, kFn, p.msgBuf,
                       "Unknown name <%s> in [user, share]; May be a Windows user or of another domain.",
                       name.c_str());
        if (p.strict()) return Item::Fail;
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 5234,
                "%s: File %s at line %d: Unknown name <%s> in [user, share]; May be a Windows user or of "
                "another domain."),
            kFn, p.file, p.line, name.c_str());
        vqberrno = 98;
    }
    bool isGroup = ug || ux;
    // ug cannot be null inside this branch: with SHARES_EXPAND a UNIX group that was found has
    // been replaced by its new entry above, or the item has already ended.
    if (groupItem && isGroup && (opts & SHARES_EXPAND)) {
        int count = 0;
        char **members = nullptr;
        if (ranOutOfMemory([&] { members = expandGrp(ug->group, &count, 1); }) && !members)
            return Item::NoMemory;
        // A group whose first member is "all" is treated like an empty one and yields no entry.
        if (!members || count <= 0 || strcmp(members[0], "all") == 0) {
            freeStringArray(members, count);
            if (p.msgBuf)
                LiC_msglog(kNoteLevel, kFn, p.msgBuf, "User group <%s> with no members is ignored.",
                           name.c_str());
            if (p.strict()) return Item::Fail;
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5237, "%s: File %s at line %d: user group <%s> with no members is ignored"), kFn,
                p.file, p.line, name.c_str());
            vqberrno = 98;
            return Item::Next;
        }
        for (int i = 0; i < count; i++) {
            // A user listed singly before the group keeps that share: with dev holding ann and
            // bob, "[ann, 5] [dev@, 2]" gives ann 5 and bob 2.
            if (!members[i] || p.singles.count(members[i])) continue;
            p.names.emplace_back(members[i]);
            p.shares.push_back(share);
        }
        freeStringArray(members, count);
        return Item::Next;
    }
    // Outside strict mode the item survives this too. Its '@' was cut off by readItem, so for a
    // plain user "[ann@, 3]" becomes ann with 3, unless SHARES_REPEAT_DEFAULT puts the '@' back
    // below.
    if (groupItem && !isGroup) {
        if (p.msgBuf)
            LiC_msglog(
                kNoteLevel, kFn, p.msgBuf,
                "Name <%s@> in [user, share] is not a user group name. To use the \"@\" syntax for user "
                "shares, you must specify a user group name.",
                name.c_str());
        if (p.strict()) return Item::Fail;
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 5238,
                "%s: File %s at line %d: Name <%s@> in [user, share] is not a user group name. To use the "
                "\"@\" syntax for user shares, you must specify a user group name."),
            kFn, p.file, p.line, name.c_str());
        vqberrno = 98;
    }
    // A group item gets here as a group only without SHARES_EXPAND. The restored '@' keeps the
    // per-member meaning visible in the entry, since nothing was expanded.
    if (groupItem && (isGroup || (opts & SHARES_REPEAT_DEFAULT))) name += '@';
    // Catches two spellings that end as one name: for a plain user, "[ann, 1] [ann@, 2]" passes
    // the repeat set, but the second item is dropped here and share 1 stays.
    if (!p.singles.insert(name).second) return Item::Next;
    p.names.push_back(name);
    p.shares.push_back(share);
    return Item::Next;
}

// Reads the item whose '[' is at lb; *cursor moves behind it.
Item readItem(ShareParse &p, char **cursor, char *lb, bool *defaultSeen) {
    const bool strict = p.strict();
    char *rb = strchr(lb, ']');
    // With no ']' ahead no later item can be complete either, so the reading ends; entries made
    // before stay.
    if (!rb) {
        if (strict) return Item::Fail;
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5223, "%s: File %s%s at line %d: Bad share definition <%s> - unmatched [; ignored"),
            kFn, p.file, p.sect, p.line, lb);
        vqberrno = 98;
        return Item::End;
    }
    char *comma = strchr(lb, ',');
    // A comma behind the ']' belongs to a later item: in "[ann] [bob, 2]" only "[ann]" is skipped.
    // With no comma left at all no later item could be right, so the reading ends.
    if (!comma || comma > rb) {
        if (strict) return Item::Fail;
        std::string shown = comma ? itemShown(lb, rb) : std::string(lb);
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5224,
                "%s: File %s%s at line %d: Bad share definition <%s> - expecting ',' but got none; ignored"),
            kFn, p.file, p.sect, p.line, shown.c_str());
        vqberrno = 98;
        *cursor = rb + 1;
        return comma ? Item::Next : Item::End;
    }
    // Copied before the text is cut up. With the comma blanked and the ']' overwritten, "[ann,
    // 10]" holds just the words "ann" and "10".
    std::string shown = itemShown(lb, rb);
    *comma = ' ';
    *rb = '\0';  // the item's words are read up to its ']' only
    *cursor = rb + 1;
    char *inside = lb + 1;
    char *word = getNextWord_(&inside);
    std::string name(word ? word : "");
    if (isDefaultWord(name)) {
        // default and others count as one here, so "[default, 1] [others, 2]" keeps the first.
        // SHARES_REPEAT_DEFAULT lifts only this check; the same spelling twice is still refused by
        // the repeat set below.
        if (*defaultSeen && !(p.options & SHARES_REPEAT_DEFAULT)) {
            if (strict) return Item::Fail;
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5227,
                               "%s: File %s%s at line %d: <others> or <default> is multiply defined; "
                               "ignoring <%s>"),
                      kFn, p.file, p.sect, p.line, name.c_str());
            vqberrno = 98;
            return Item::Next;
        }
        *defaultSeen = true;
    }
    char *shareWord = word ? getNextWord_(&inside) : nullptr;
    // Reached for "[ann, ]" and also for "[, 5]", where the number is taken for the name. Items
    // behind it are not read, but entries made before are kept.
    if (!shareWord) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5226,
                     "%s: File %s%s at line %d: Bad share definition <%s> - define one user share for each "
                     "user. User shares ignored."),
            kFn, p.file, p.sect, p.line, shown.c_str());
        vqberrno = 98;
        return Item::End;
    }
    // INT_MAX is the upper bound and the mark of a refusal in one, which leaves 2147483646 as the
    // largest share.
    int share = my_atoi(shareWord, INT_MAX, 0);
    if (share == INT_MAX) {
        if (strict) return Item::Fail;
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5231,
                     "%s: File %s%s at line %d: Share value <%s> is not a positive integer between 1 and %d; "
                     "ignored"),
            kFn, p.file, p.sect, p.line, shareWord, INT_MAX - 1);
        vqberrno = 98;
        return Item::Next;
    }
    bool groupItem = endsWith(name, '@');
    std::string base = groupItem ? name.substr(0, name.size() - 1) : name;
    // The '@' does not count towards the length, a trailing '/' does.
    if (base.size() > SHARE_NAME_MAX) {
        if (strict) return Item::Fail;
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 5228,
                "%s: File %s at line %d: The user/group name <%s> in USER_SHARES cannot be longer than %d "
                "characters. Ignoring the user/group."),
            kFn, p.file, p.line, name.c_str(), SHARE_NAME_MAX);
        vqberrno = 98;
        return Item::Next;
    }
    // Names are compared as written, so "dev" and "dev@" are different items and may stand in one
    // list.
    if (!p.repeat.insert(name).second) {
        if (strict) return Item::Fail;
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5232,
                     "%s: File %s at line %d: User name <%s> cannot be specified more than once; ignoring "
                     "line."),
            kFn, p.file, p.line, name.c_str());
        vqberrno = 98;
        return Item::Next;
    }
    // Ends the item before any lookup, so with this option a list that is not empty adds no
    // entries, and the call returns 0 unless it fails.
    if (p.options & SHARES_CHECK_ONLY) return Item::Next;
    return addItem(p, base, groupItem, share);
}

// Hands the result over as two new arrays; false when memory ran out.
bool handOver(const ShareParse &p, char ***names, int **shares) {
    // n is at least 1, since both calls are made only once an entry exists.
    size_t n = p.names.size();
    // calloc leaves the name slots that are not yet filled null, so the cleanup after a failed
    // strdup meets no stray pointers.
    auto **outNames = static_cast<char **>(calloc(n, sizeof(char *)));
    auto *outShares = static_cast<int *>(calloc(n, sizeof(int)));
    bool ok = outNames && outShares;
    for (size_t i = 0; ok && i < n; i++) {
        outNames[i] = strdup(p.names[i].c_str());
        outShares[i] = p.shares[i];
        ok = outNames[i] != nullptr;
    }
    // The outputs are assigned only after every copy has succeeded, so a failure hands no
    // half-built array to the caller.
    if (!ok) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(n * sizeof(char *)));
        if (outNames) freeStringArray(outNames, static_cast<int>(n));
        free(outShares);
        return false;
    }
    *names = outNames;
    *shares = outShares;
    return true;
}

}  // namespace

int vqb_parseShares(const char *list, const char *fileName, int *lineNum, char ***names, int **shares,
                    const char *section, char *msgBuf, int options) {
    if (!names || !shares) return 0;
    ShareParse p{fileName ? fileName : "",
                 section ? section : "",
                 lineNum ? *lineNum : 0,
                 msgBuf,
                 options,
                 {},
                 {},
                 {},
                 {}};
    // A null or empty list still gives a result, the single entry "default" with share 1. Only
    // strict mode together with SHARES_EMPTY_NOTE refuses it.
    if (!list || !list[0]) {
        if (options & SHARES_EMPTY_NOTE) {
            if (msgBuf) LiC_msglog(kNoteLevel, kFn, msgBuf, "Missing a valid value for keyword <FAIRSHARE>");
            if (p.strict()) {
                vqberrno = 98;
                return -1;
            }
        }
        if (!(options & SHARES_EMPTY_QUIET))
            vq_syslog(
                LOG_INFO,
                CONF_MSG(
                    13, 5448,
                    "%s: File %s Line %d: USER_SHARES not specified. All users are eligible and possess the "
                    "same amount of shares"),
                kFn, p.file, p.line);
        p.names.emplace_back("default");
        p.shares.push_back(1);
        if (!handOver(p, names, shares)) {
            vqberrno = 55;
            return -1;
        }
        // Set only after the hand-over has succeeded, so that a call that ran out of memory does
        // not raise the flag.
        defaultShareAcct = 1;
        return 1;
    }
    // readItem overwrites characters of the text it reads, so it must work on a copy. The cursor
    // points into this string, which must not be resized during the loop.
    std::string text(list);
    char *cursor = text.data();
    bool defaultSeen = false;
    for (;;) {
        char *lb = strchr(cursor, '[');
        if (!lb) {
            // Text behind the last item, or a list with no '[' at all, is only logged; entries
            // found before it are still returned.
            if (*cursor) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(
                        13, 5225,
                        "%s: File %s%s at line %d: Bad share definition <%s> - expecting '[' but got none; "
                        "ignored"),
                    kFn, p.file, p.sect, p.line, cursor);
                vqberrno = 98;
            }
            break;
        }
        Item r = readItem(p, &cursor, lb, &defaultSeen);
        if (r == Item::Fail || r == Item::NoMemory) {
            // Item::Fail comes up in strict mode only, where the item returned before setting an
            // error, so the error is set here.
            vqberrno = r == Item::Fail ? 98 : 55;
            return -1;
        }
        if (r == Item::End) break;
    }
    *names = nullptr;
    *shares = nullptr;
    // Judged on the final entries, so it also applies when other items were refused: "[others, 3]
    // [ann]" ends like a lone "[others, 3]", with 0 entries.
    if (p.names.size() == 1 && p.names[0] == "others" && !(options & SHARES_OTHERS_ALONE)) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5241,
                           "%s: File %s%s at line %d: Bad share definition as a singleton [others, %d] "
                           "results, ignored"),
                  kFn, p.file, p.sect, p.line, p.shares[0]);
        vqberrno = 98;
        return 0;
    }
    if (p.names.empty()) return 0;
    if (!handOver(p, names, shares)) {
        vqberrno = 55;
        return -1;
    }
    return static_cast<int>(p.names.size());
}
