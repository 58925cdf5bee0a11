/*
 * Decides whether a live reconfiguration request passes and turns its key-value text into a key
 * list. LiC_parseCheckKeyValues picks a row of functions by object kind, then runs fixed stages:
 * action rules, reading, keyword checks, value grammar and the kind's own checker. The stages
 * share msgBuf, and several checkers take their verdict from whether it is still empty, so a
 * message left by an earlier stage also fails a later one. The share, member and distribution
 * parsers work on copies, which keeps the key list text whole for messages and later checks.
 */
#include "batchconf/liveconf/request_checks.h"

#include <pwd.h>

#include <cctype>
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
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batchconf/liveconf/host_limit_checks.h"
#include "batchconf/liveconf/keyvalue_reader.h"
#include "batchconf/liveconf/live_messages.h"
#include "batchconf/liveconf/value_grammar.h"
#include "batchconf/paramsqueues/share_list.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/unix_groups.h"

namespace {

// One below INT_MAX, because INT_MAX itself marks a rejected number in this code.
constexpr int kMaxInt = 2147483646;
// 2 to the power 31 is exact in a float, so the == tests against this mark need no tolerance.
constexpr float kFloatMarker = 2147483648.0f;
const char kInLiveConfig[] = " in Live Config";

// Positions in the user and user-group key lists.
enum { U_MAX_JOBS = 1, U_JLP = 2, U_MAX_PEND_JOBS = 3, UG_GROUP_MEMBER = 5, UG_USER_SHARES = 6 };
// Positions in the queue key list.
enum { Q_UJOB = 1, Q_PJOB = 2, Q_QJOB = 3, Q_HJOB = 4, Q_FAIRSHARE = 5 };

// An absent key (null) and a key given with an empty value both count as not given, so the limit
// checks skip them.
bool given(const confKeyEnt *keyList, int pos) { return keyList[pos].val != nullptr && keyList[pos].val[0]; }
// INT_MAX doubles as the failure mark passed to my_atoi, so the largest number that can pass is
// 2147483646, the kMaxInt quoted in the messages.
bool count(const char *s) { return my_atoi(s, INT_MAX, -1) != INT_MAX; }
bool emptyBuf(const char *msgBuf) { return msgBuf == nullptr || msgBuf[0] == '\0'; }

// Frees what vqb_parseShares handed out. A negative n from a failed parse skips the loop and still
// releases both arrays, and null arrays are accepted.
void freeShares(char **names, int *shares, int n) {
    for (int i = 0; names != nullptr && i < n; i++) free(names[i]);
    free(names);
    free(shares);
}

// Adds the request-dependent bits to the caller's base. Removing a member with mode 1 and base
// 0x1a5 gives 0x1a5 | 0x40 | 0x800 = 0x9e5.
int shareOptions(int action, int mode, int base) {
    int options = base;
    if (mode != 0) options |= 0x40;
    if (action == LIVECONF_ACT_RMMEMBER) options |= 0x800;
    return options;
}

}  // namespace

const LiC_checkParseFuncs *LiC_initCheckParseFuncs(void) {
    // Rows are found by object_type alone, so their order must follow the object type numbers:
    // type 5 gets the queue row. A new kind has to replace the null row at its own number, not be
    // appended.
    static const LiC_checkParseFuncs kTable[LIVECONF_NUM_OBJECT_TYPES] = {
        {LiC_init_user_keylist, LiC_getUserKeyActions, LiC_parseCheckKeyValues4User},
        {LiC_init_usergroup_keylist, LiC_getUserGroupKeyActions, LiC_parseCheckKeyValues4UserGrp},
        {LiC_init_host_keylist, LiC_getHostKeyActions, LiC_parseCheckKeyValues4Host},
        {LiC_init_hostgroup_keylist, LiC_getHostGroupKeyActions, LiC_parseCheckKeyValues4HostGrp},
        {nullptr, nullptr, nullptr},
        {LiC_init_queue_keylist, LiC_getQueueKeyActions, LiC_parseCheckKeyValues4Queue},
        {LiC_init_limit_keylist, LiC_getLimitKeyActions, LiC_parseCheckKeyValues4Limit},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {LiC_init_guarpool_keylist, LiC_getGuarPoolKeyActions, LiC_parseCheckKeyValues4GuarPool},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    return kTable;
}

int LiC_parseCheckKeyValues(liveConfRequest *req, confKeyEnt **keyList, int mode, char *msgBuf) {
    const char *fn = "LiC_parseCheckKeyValues";
    // object_type indexes the check table below, so its range has to be settled first.
    if (req == nullptr || msgBuf == nullptr || keyList == nullptr || req->object_type < 0 ||
        req->object_type >= LIVECONF_NUM_OBJECT_TYPES) {
        vqberrno = VQBE_LIVE_REJECTED;
        return -1;
    }
    const LiC_checkParseFuncs &f = LiC_initCheckParseFuncs()[req->object_type];
    int result = -1;
    // Cleared only for creating a limit from a text that is present but possibly empty; a null
    // text is still refused below.
    bool valueRequired = true;
    bool empty = req->key_value == nullptr || req->key_value[0] == '\0';
    switch (req->actions) {
        case LIVECONF_ACT_UPDATE:
            // Updating a group without any keys is accepted here, before the general rule that a
            // key-value string is required. No key list is made.
            if ((req->object_type == LIVECONF_OBJ_USERGROUP || req->object_type == LIVECONF_OBJ_HOSTGROUP) &&
                empty)
                return 0;
            break;
        case LIVECONF_ACT_CREATE:
            // The '#' rule concerns new names only; the other actions do not look for it.
            if (req->identity != nullptr && strchr(req->identity, '#') != nullptr) {
                LiC_msglog(LOG_DEBUG, fn, msgBuf,
                           "Cannot create or add an object with special character \"#\" ");
                vqberrno = VQBE_LIVE_REJECTED;
                return -1;
            }
            if (req->object_type == LIVECONF_OBJ_LIMIT && req->key_value != nullptr) valueRequired = false;
            // A host may be created without keys. Its checker then runs with a null key list, and
            // the caller's keyList stays untouched.
            if (req->object_type == LIVECONF_OBJ_HOST && empty) {
                result = LiC_parseCheckKeyValues4Host(req, nullptr, msgBuf, mode);
                if (result == -1) vqberrno = VQBE_LIVE_REJECTED;
                return result;
            }
            break;
        case LIVECONF_ACT_DELETE:
        case LIVECONF_ACT_DELETE2:
            // Deletions pass before the key-value text is looked at, even if one was given.
            return 0;
        default:
            break;
    }
    // Kinds without checks of their own go to the daemon unchecked.
    if (f.keyListInit == nullptr || f.keyActions == nullptr || f.checkObject == nullptr) return 0;

    if (valueRequired && empty) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Key-value string required.");
        vqberrno = VQBE_LIVE_REJECTED;
        return -1;
    }
    // The list is handed to the caller before anything further can fail, so each later return
    // leaves the caller holding the list it must free.
    confKeyEnt *keys = f.keyListInit();
    *keyList = keys;
    if (keys == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    // The reader's outcome is taken from vqberrno, and whatever code it left is replaced by the
    // general rejection code.
    LiC_readKeyValueString(keys, req->key_value, msgBuf);
    if (vqberrno != 0) {
        vqberrno = VQBE_LIVE_REJECTED;
        return -1;
    }
    int nKeys = 0;
    const liveKeyActions *table = f.keyActions(&nKeys);
    // Keywords are checked before values: a key that does not fit the action ends the check, and
    // no value is parsed.
    if (!LiC_checkKeywordsActions(table, nKeys, keys, req, msgBuf)) {
        vqberrno = VQBE_LIVE_REJECTED;
        return -1;
    }
    // A keyword typed as "user_shares" is rewritten in place to upper case, because the queue
    // checker compares it case-sensitively. Both spellings have 11 characters, so the rest of the
    // value and its terminator stay where they are.
    char *fairshare = req->object_type == LIVECONF_OBJ_QUEUE ? keys[Q_FAIRSHARE].val : nullptr;
    if (fairshare != nullptr && strncmp(fairshare, "USER_SHARES", 11) != 0 &&
        strncasecmp(fairshare, "USER_SHARES", 11) == 0)
        memcpy(fairshare, "USER_SHARES", 11);
    // A bad value does not stop the loop, so one run collects the messages for all the given keys.
    bool allPass = true;
    for (int i = 0; keys[i].key != nullptr; i++)
        if (keys[i].val != nullptr && LiC_checkValue(keys, i, req, msgBuf) != 1) allPass = false;
    if (allPass) {
        result = f.checkObject(req, keys, msgBuf, mode);
    } else {
        // Messages are tied back to keys by name: a key whose name occurs anywhere in msgBuf is
        // reset, so the kind's checker does not work on a value already reported. The wording of
        // the messages therefore matters here.
        for (int i = 0; keys[i].key != nullptr; i++)
            if (keys[i].val != nullptr && strstr(msgBuf, keys[i].key) != nullptr) LiC_resetAKey(keys, i);
        // Runs only for the further messages it may add about the remaining keys; its verdict is
        // dropped because the request has already failed.
        f.checkObject(req, keys, msgBuf, mode);
        result = -1;
    }
    if (result == -1) vqberrno = VQBE_LIVE_REJECTED;
    return result;
}

int LiC_checkIdentity(liveConfRequest *req, char *msgBuf) {
    // Null input fails without a message and without setting vqberrno, unlike the "-" case below.
    if (req == nullptr || req->identity == nullptr || msgBuf == nullptr) return -1;
    if (strcmp(req->identity, "-") == 0) {
        vqberrno = VQBE_LIVE_REJECTED;
        LiC_msglog(LOG_DEBUG, "LiC_checkIdentity", msgBuf, "<%s> is not a vaild value for object <%s>",
                   req->identity, LiC_dumpObjectType(req->object_type));
        return -1;
    }
    return 0;
}

int LiC_checkULimits(confKeyEnt *keyList, char *msgBuf) {
    if (keyList == nullptr) return 0;
    // Both counts are tested even if the first is bad, so each gets its own message.
    for (int pos : {U_MAX_JOBS, U_MAX_PEND_JOBS})
        if (given(keyList, pos) && !count(keyList[pos].val))
            LiC_msglog(LOG_DEBUG, "LiC_checkULimits", msgBuf,
                       "<%s> for keyword <%s> must be a valid value between 0 and %d", keyList[pos].val,
                       keyList[pos].key, kMaxInt);
    if (given(keyList, U_JLP) && my_atof(keyList[U_JLP].val, kFloatMarker, -1.0f) == kFloatMarker)
        LiC_msglog(LOG_DEBUG, "LiC_checkULimits", msgBuf, "<%s> is not a valid value for keyword <%s>",
                   keyList[U_JLP].val, keyList[U_JLP].key);
    // The verdict covers the whole buffer, not just this call: with text already in msgBuf this
    // returns -1 even when all the numbers here are good.
    return emptyBuf(msgBuf) ? 0 : -1;
}

int LiC_checkQLimits(confKeyEnt *keyList, char *msgBuf) {
    if (keyList == nullptr) return 0;
    const char *fn = "LiC_checkQLimits";
    for (int pos : {Q_UJOB, Q_QJOB, Q_HJOB})
        if (given(keyList, pos) && !count(keyList[pos].val))
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "%s value <%s> is not a non-negative integer between 0 and %d",
                       keyList[pos].key, keyList[pos].val, kMaxInt);
    // PJOB_LIMIT is the one queue limit that may be a fraction, so it goes through the float
    // conversion and its own mark rather than count().
    if (given(keyList, Q_PJOB) && my_atof(keyList[Q_PJOB].val, kFloatMarker, -1.0f) == kFloatMarker)
        LiC_msglog(LOG_DEBUG, fn, msgBuf,
                   "PJOB_LIMIT value <%s> is not a non-negative float number between 0.00 and %.2f",
                   keyList[Q_PJOB].val, static_cast<double>(kFloatMarker));
    return emptyBuf(msgBuf) ? 0 : -1;
}

// The unnamed parameters are there because the check table needs one signature for all kinds.
int LiC_parseCheckKeyValues4User(liveConfRequest *, confKeyEnt *keyList, char *msgBuf, int) {
    return LiC_checkULimits(keyList, msgBuf);
}

int LiC_parseCheckKeyValues4UserGrp(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode) {
    const char *fn = "LiC_parseCheckKeyValues4UserGrp";
    if (req == nullptr || keyList == nullptr) return -1;
    bool member = req->actions == LIVECONF_ACT_ADDMEMBER || req->actions == LIVECONF_ACT_RMMEMBER;
    // Adding or removing members parses the shares under a different base than creating or
    // updating the group does.
    int options = shareOptions(req->actions, mode, member ? 0x1a5 : 0x225);
    // A bad limit is remembered but does not end the check, so problems in the shares are reported
    // in the same run.
    int result = LiC_checkULimits(keyList, msgBuf) < 0 ? -1 : 0;
    const char *shares = keyList[UG_USER_SHARES].val;
    if (shares == nullptr) return result;
    // One '@' anywhere in the text refuses the whole value before it is parsed.
    if (strchr(shares, '@') != nullptr) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf,
                   req->actions == LIVECONF_ACT_CREATE
                       ? "Cannot specify user shares for a user or usergroup with the suffix \"@\""
                       : "Cannot change user shares for a user or usergroup with the suffix \"@\"");
        return -1;
    }
    std::string copy(shares);
    char **names = nullptr;
    int *values = nullptr;
    int line = 0;
    int n = vqb_parseShares(copy.c_str(), fn, &line, &names, &values, kInLiveConfig, msgBuf, options);
    // With mode 0 at least one share must come out, so n = 0 fails; with any other mode n = 0
    // passes and only a negative n fails.
    if ((mode == 0 && n < 1) || (mode != 0 && n < 0)) {
        // The general message is a fallback for when msgBuf holds nothing more exact.
        if (emptyBuf(msgBuf)) LiC_msglog(LOG_DEBUG, fn, msgBuf, "USER_SHARES syntax not valid");
        result = -1;
    }
    freeShares(names, values, n);
    return result;
}

int LiC_checkHostGroupMember(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf) {
    const char *fn = "LiC_checkHostGroupMember";
    // A missing member value fails without a message, while an empty one yields no words and
    // passes if msgBuf is empty.
    if (req == nullptr || keyList == nullptr || keyList[1].val == nullptr) return -1;
    std::set<std::string> seen;
    // The word reader gets a writable cursor, so it walks a copy. The set stores strings of its
    // own and does not depend on that buffer.
    std::string text(keyList[1].val);
    char *cursor = text.data();
    char *word;
    bool member = req->actions == LIVECONF_ACT_ADDMEMBER || req->actions == LIVECONF_ACT_RMMEMBER;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        // The first repeat ends the scan: for "h1 h2 h1 h3" the second h1 is reported and h3 is
        // not examined.
        if (!seen.insert(word).second) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> contains duplicate items <%s>",
                       req->identity != nullptr ? req->identity : "", word);
            break;
        }
        // A word gets at most one message, as the '@' test is reached only when the pattern test
        // does not apply. An update refuses '@' but accepts other patterns, and a create goes
        // through neither refusal.
        if (member && isRegExp(word))
            LiC_msglog(LOG_DEBUG, fn, msgBuf,
                       "Cannot specify a group member with special character \"[\", \"]\", \"*\" or \"@\"");
        else if ((member || req->actions == LIVECONF_ACT_UPDATE) && strchr(word, '@') != nullptr)
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot specify a group member with special character \"@\"");
    }
    return emptyBuf(msgBuf) ? 0 : -1;
}

int LiC_parseCheckKeyValues4HostGrp(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int) {
    return LiC_checkHostGroupMember(req, keyList, msgBuf) < 0 ? -1 : 0;
}

int LiC_parseCheckKeyValues4Queue(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int mode) {
    const char *fn = "LiC_parseCheckKeyValues4Queue";
    if (req == nullptr || keyList == nullptr) return -1;
    // Only an update starts from 0x2a5; creation shares 0x1a5 with the other actions, which
    // differs from the user group checker.
    int options = shareOptions(req->actions, mode, req->actions == LIVECONF_ACT_UPDATE ? 0x2a5 : 0x1a5);
    int result = LiC_checkQLimits(keyList, msgBuf) < 0 ? -1 : 0;
    const char *fairshare = keyList[Q_FAIRSHARE].val;
    if (fairshare == nullptr) return result;
    char *copy = strdup(fairshare);
    if (copy == nullptr) return result;
    // The trimming call receives the address of copy, so from here on copy must be read again for
    // parsing and freeing, and messages quote the untouched fairshare text.
    if (strncmp(copy, "USER_SHARE", 10) != 0 || !LiC_trimQueueFairShare(&copy)) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "FAIRSHARE key-value <%s> not valid", fairshare);
        free(copy);
        return -1;
    }
    char **names = nullptr;
    int *shares = nullptr;
    int line = 0;
    int n = vqb_parseShares(copy, fn, &line, &names, &shares, kInLiveConfig, msgBuf, options);
    // Zero shares are accepted for a queue whatever the mode; only a negative count is a syntax
    // failure.
    if (n < 0) {
        if (emptyBuf(msgBuf)) LiC_msglog(LOG_DEBUG, fn, msgBuf, "FAIRSHARE syntax not valid");
        result = -1;
    }
    // The parser leaves INT_MAX where a share number was unusable although the syntax was right.
    // All such users are reported, and a negative n skips the loop.
    for (int i = 0; i < n; i++)
        if (shares[i] == INT_MAX) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf,
                       " <%s>: Share value of user <%s> isn't a positive integer between 1 and %d",
                       keyList[Q_FAIRSHARE].key, names[i], kMaxInt);
            result = -1;
        }
    freeShares(names, shares, n);
    free(copy);
    return result;
}

int LiC_parseCheckKeyValues4GuarPool(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int) {
    if (req == nullptr || keyList == nullptr || msgBuf == nullptr) return -1;
    // The pool name is needed for each action that gets this far, not just for creation.
    if (req->identity == nullptr || req->identity[0] == '\0') {
        LiC_msglog(LOG_DEBUG, "LiC_parseCheckKeyValues4GuarPool", msgBuf,
                   "<%s> is not a valid guaranteed resource pool name", "NULL");
        return -1;
    }
    int n = 0;
    // The array is built only to learn whether the value parses into at least one entry, and it is
    // released at once.
    LiC_guarDistEnt *dist = LiC_checkGuarPoolDistribution(keyList, msgBuf, &n);
    LiC_freeGuarDistribution(dist, n);
    return dist != nullptr && n >= 1 ? 0 : -1;
}

LiC_guarDistEnt *LiC_checkGuarPoolDistribution(confKeyEnt *keyList, char *msgBuf, int *count) {
    const char *fn = "LiC_checkGuarPoolDistribution";
    // Set first so that each failing return leaves a count of 0 beside the null pointer.
    if (count != nullptr) *count = 0;
    if (keyList == nullptr || keyList[1].val == nullptr) return nullptr;
    const char *value = keyList[1].val;
    const char *key = keyList[1].key;
    if (value[0] == '\0') {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Key-value string <%s> cannot be empty", key);
        return nullptr;
    }
    std::vector<std::string> parts;
    {
        // The splitter moves through a private copy, and each part is stored as its own string, so
        // the parts outlive this block.
        std::string copy(value);
        char *cursor = copy.data();
        char *v;
        while ((v = getNextValueQ2_(&cursor, '[', ']')) != nullptr && vqerrno == 0) parts.emplace_back(v);
        // An error in the middle discards the parts found so far, so half-read values end in the
        // same bracket message as values without any part.
        if (vqerrno != 0) parts.clear();
    }
    if (parts.empty()) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> in <%s> has missing or mismatched square brackets", value,
                   key);
        return nullptr;
    }
    // Zeroed memory with one slot for each part; parts is not empty here, so the size is above
    // zero.
    auto *dist = static_cast<LiC_guarDistEnt *>(calloc(parts.size(), sizeof(LiC_guarDistEnt)));
    if (dist == nullptr) return nullptr;
    int n = 0;
    bool bad = false;
    for (const std::string &part : parts) {
        size_t comma = part.find(',');
        if (comma == std::string::npos) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> in <%s> is missing a comma", value, key);
            bad = true;
            break;
        }
        // For the part "g2,30%" the name is "g2" and the amount "30%"; the '%' at index 2 cuts it
        // to "30" and makes the kind 2, so the entry becomes g2, 30, 2.
        std::string amount = part.substr(comma + 1);
        int kind = 1;
        size_t pct = amount.find('%');
        if (pct != std::string::npos) {
            amount.resize(pct);
            kind = 2;
        }
        int v = my_atoi(amount.c_str(), INT_MAX, -1);
        if (v == INT_MAX) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> is not a valid value for <%s>", value, key);
            bad = true;
            break;
        }
        // The bound holds for percentages only: 100% passes and 101% fails, while a slot count of
        // 101 is fine. Each part is judged alone, with no sum across them.
        if (kind == 2 && v > 100) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> in <%s> cannot exceed 100%%", value, key);
            bad = true;
            break;
        }
        dist[n].name = strdup(part.substr(0, comma).c_str());
        dist[n].amount = v;
        dist[n].kind = kind;
        // Counted before the name is tested, so n always equals the number of filled entries. The
        // cleanup may then free a null name, which free ignores.
        n++;
        if (dist[n - 1].name == nullptr) {
            bad = true;
            break;
        }
    }
    if (bad) {
        LiC_freeGuarDistribution(dist, n);
        return nullptr;
    }
    if (count != nullptr) *count = n;
    return dist;
}

// count must be the number of filled entries. A null array is ignored, so the result of a failed
// parse can be passed in.
void LiC_freeGuarDistribution(LiC_guarDistEnt *dist, int count) {
    for (int i = 0; dist != nullptr && i < count; i++) free(dist[i].name);
    free(dist);
}

int LiC_checkUGnameValid(const char *name, char *msgBuf) {
    const char *fn = "LiC_checkUGnameValid";
    // The only refusal without a message.
    if (name == nullptr) return 0;
    if (strcmp(name, "default") == 0 || strcmp(name, "others") == 0) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Group name <%s> conflicts with reserved word", name);
        return 0;
    }
    size_t n = strlen(name);
    // The length test keeps an empty name from reading the character before the string.
    if ((n > 0 && name[n - 1] == '@') || strchr(name, '*') != nullptr) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "User group name <%s> is not valid", name);
        return 0;
    }
    // For a usable name the user lookup finds nothing, which is the normal case here, so the error
    // number it may leave is put back.
    int saved = vqerrno;
    struct passwd *pw = getpwvqduserEnh(name);
    vqerrno = saved;
    if (pw != nullptr) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Group name <%s> conflicts with user login name", name);
        return 0;
    }
    // The callee strips a trailing slash, so "staff/" is refused as well when a UNIX group staff
    // exists.
    if (LiC_isANewUnixusergroup(name) != nullptr) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Cannot modify UNIX user group <%s>", name);
        return 0;
    }
    return 1;
}

struct group *LiC_isANewUnixusergroup(const char *name) {
    if (name == nullptr) return nullptr;
    std::string lookup(name);
    // A lone "/" has size 1 and is not treated as a suffix, so the looked-up name cannot become
    // empty through stripping.
    bool slash = lookup.size() >= 2 && lookup.back() == '/';
    if (slash) lookup.pop_back();
    vqbTiming t{};
    vqbTimingStart_(&t, 2);
    // Looks up the name as given, slash included. The result counts only for names without the
    // slash.
    struct passwd *pw = getpwvqduserEnh(name);
    vqbTimingEnd_(&t, 2, "parseShares_getpwnam");
    // Without the slash a user of the same name wins over a group, and the two reserved words are
    // never groups. With it, "staff/" goes straight to the group lookup for "staff".
    if (!slash && (pw != nullptr || strcmp(name, "default") == 0 || strcmp(name, "others") == 0))
        return nullptr;
    vqbTimingStart_(&t, 2);
    struct group *g = mygetgrnam(lookup.c_str());
    vqbTimingEnd_(&t, 2, slash ? "parseShares_getprnam" : "parseShares_getgrnam");
    return g;
}
