/*
 * Turns the users or hosts written directly in a section into a member list, without entering a
 * new group in the group tables. parseGroups takes the list word by word: it tests for duplicates,
 * checks what the word names, and adds it through addMember to a temporary group held in
 * implicitCall. For a queue's hosts a second list is built alongside, holding the accepted words
 * as written. A refused word is skipped with batch error 98, while lack of memory or an overlong
 * queue host word ends the call with null. The caller's member text loses its gathered words in
 * one pass, when implicitCall is destroyed.
 */
#include "batchconf/usershosts/implicit_groups.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/paramsqueues/first_exec_host.h"
#include "batchconf/paramsqueues/name_lists.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_sets.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char *kFn = "parseGroups";
const int E_BADHOST = 23;
const int E_NOMEM = 55;
const int E_IGNORED = 98;
// The test against this is >=, so a queue host word may have at most 254 characters.
const size_t kMaxHostWord = 255;
const int kHostsStart = 512;

// The call's state: the implicit group, the queue host result and flags.
struct implicitCall {
    // Starts zeroed: a null memberList means that no word has been accepted yet. The destructor
    // releases it, so results must be copied out before the call returns.
    groupInfoEnt group{};
    // Used for queue hosts alone and null for the other kinds. Owned here until parseGroups hands
    // it to the caller and sets this to null.
    char *hosts = nullptr;
    int hostsCap = 0;
    nameListIndex_ hostsIndex;
    // Non-zero once "others" was taken. Its address also goes to checkGroupIsAll, so "others" and
    // host groups with "all" as member are judged against the same flag.
    int othersSeen = 0;
    bool noneSeen = false;
    // This and the next three fields have no initial value. parseGroups must set them before its
    // first return, since the destructor reads memberText on every way out.
    const char *fname;
    int line;
    const char *context;
    char **memberText;
    // The words of the group that name host groups, and whether it holds
    // "allremote": all a host membership test needs beyond the group's
    // member set. The group changes only through addMember in this call,
    // and the group tables not at all.
    std::vector<std::string> groupWords;
    bool allRemote = false;
    // Set when groupWords is incomplete. hostMember then leaves the whole test to isGroupMember,
    // as an answer from the words noted so far could miss a group.
    bool walk = false;
    // Runs on every return of parseGroups, the failing ones included, so words dropped before a
    // failure still leave the member text.
    ~implicitCall() {
        rewriteMemberText();
        freeGroupInfo(&group);
        free(hosts);
    }
    // The text must take exactly function, file, context, line and word, in that order; messages
    // with other arguments are logged directly by parseGroups. The word serves both as the last
    // argument and as the one to drop.
    void refuse(int level, const char *text, const char *word, bool leaveText = true) {
        vq_syslog(level, text, kFn, fname, context, line, word);
        vqberrno = E_IGNORED;
        if (leaveText) drop(word);
    }
    // Takes the word out of the member text: the first word left that names
    // it ('~' and '+N' aside), the text rewritten in the joined form. Words
    // taken out are gathered and the text rewritten once, as the call ends:
    // taking out the first of the words left commutes with every other such
    // change to the text (addMember's own), and nothing reads the words
    // meanwhile.
    void drop(const char *word) {
        if (!memberText || !*memberText) return;
        try {
            // A count rather than a flag, because the same word can be refused several times and
            // each refusal takes out one occurrence.
            dropped[*word == '~' ? word + 1 : word]++;
        } catch (...) {
            removeTokenFromString(memberText, word, 0);  // no memory to gather it
        }
    }
    std::unordered_map<std::string, int> dropped;
    void rewriteMemberText() {
        // With nothing dropped the text stays byte for byte as it is, its spacing included.
        if (dropped.empty() || !memberText || !*memberText) return;
        try {
            rewriteJoined();
        } catch (...) {
            // As when the text cannot be split for lack of memory: it is lost.
            free(*memberText);
            *memberText = nullptr;
            vqberrno = E_NOMEM;
        }
    }
    // Rebuilds the text from the words that stay, each followed by one blank, the last one too.
    // With "a" dropped once, "a b a" becomes "b a ". When no word stays the text becomes null, not
    // an empty string.
    void rewriteJoined() {
        std::string joined;
        for (const char *p = *memberText; *p;) {
            while (*p == ' ') p++;
            const char *start = p;
            while (*p && *p != ' ') p++;
            // Happens when blanks end the text; the loop then stops at the terminator.
            if (p == start) continue;
            // The look-up key is the word without '~' and without anything from the first '+':
            // "~hostA+3" is looked up as "hostA".
            const char *key = *start == '~' ? start + 1 : start;
            const char *keyEnd = static_cast<const char *>(memchr(key, '+', static_cast<size_t>(p - key)));
            auto it = dropped.find(std::string(key, keyEnd ? keyEnd : p));
            if (it != dropped.end() && it->second > 0) {
                it->second--;
                continue;
            }
            joined.append(start, p);
            joined += ' ';
        }
        // The old text is freed after the last step that can throw. Otherwise the handler in
        // rewriteMemberText would free it a second time.
        free(*memberText);
        *memberText = joined.empty() ? nullptr : strdup(joined.c_str());
    }
    // Notes a word addMember appended to the group.
    void added(const char *word) {
        try {
            if (findHostGroup(word)) groupWords.emplace_back(word);
        } catch (...) {
            walk = true;  // no memory to note it: the list is walked from now on
        }
        if (strcmp(word, "allremote") == 0) allRemote = true;
    }
    // Adds a host word to the group through addMember; nonzero when taken.
    int addHost(const char *word, int options, int allTest) {
        // The 2 asks for host membership, as in the isGroupMember calls below; userWord passes 1
        // for users.
        int taken = addMember(&group, word, 2, fname, line, context, static_cast<unsigned>(options), allTest,
                              memberText);
        if (taken) added(word);
        return taken;
    }
    // isGroupMember(name, &group, 2, allCounts) answered from the group's
    // member set: the list is not walked for every new word. The groups it
    // names are still searched through isGroupMember.
    int hostMember(const char *name, int allCounts) {
        // A name starting with '~' is not reported as a member, so an exclusion written twice is
        // not caught as a duplicate here.
        if (!name || !group.memberList || !name[0] || name[0] == '~') return 0;
        memberSet *set = memberSetOf_(&group);
        if (!set || walk) return isGroupMember(name, &group, 2, allCounts);
        // With allCounts 1 a list that is just "all" covers whatever name is asked for. Queue
        // hosts pass 0 and skip this shortcut.
        if (allCounts == 1 && strcmp(group.memberList, "all") == 0) return 1;
        if (memberSetHasHost_(set, name)) return 1;
        for (const std::string &w : groupWords) {
            groupInfoEnt *sub = findHostGroup(w.c_str());
            if (sub && sub != &group && isGroupMember(name, sub, 2, allCounts)) return 1;
        }
        // The 2 tells parseGroups that the name is a cluster already covered by "allremote", which
        // gets a message of its own.
        return allRemote && isRemoteMember(name, 0) ? 2 : 0;
    }
    // Appends the word to the queue host result; false on no memory.
    bool keep(const char *word) {
        // Buffer and capacity go by address so that the list can be replaced as it grows;
        // hostsIndex must stay paired with this one list.
        return putIntoList(&hosts, &hostsCap, word, CONF_MSG(13, 5054, "in queue's HOSTS list"),
                           &hostsIndex) != nullptr;
    }
};

// Cuts a queue host word's preference tail; 0 valid, else the message number.
int cutPreference(std::string &word) {
    // Handles a tail of '+' and one digit first: "hostA+3" becomes "hostA", while "hostA++3" gives
    // 5251. On an error the word is left uncut.
    size_t n = word.size();
    if (n > 2 && isdigit(static_cast<unsigned char>(word[n - 1])) && word[n - 2] == '+') {
        if (word[n - 3] == '+') return 5251;
        word.resize(n - 2);
        return 0;
    }
    // Searching from position 1 keeps a leading '+' as part of the name.
    size_t plus = word.find('+', 1);
    if (plus == std::string::npos) return 0;
    // Longer tails: a run of '+' followed by nothing but digits is cut, so "hostA+12" and
    // "hostA++" both give "hostA". Any other character after the run, as in "hostA+x", gives 5252.
    size_t i = plus;
    while (i < n && word[i] == '+') i++;
    for (; i < n; i++)
        if (!isdigit(static_cast<unsigned char>(word[i]))) return 5252;
    word.resize(plus);
    return 0;
}

// The user word of a USERS list; false on no memory.
bool userWord(implicitCall &c, const std::string &word, int options, int allTest) {
    // A word that addMember refuses still counts as success unless the batch error says no memory,
    // so one bad user does not end the list.
    auto add = [&] {
        return addMember(&c.group, word.c_str(), 1, c.fname, c.line, c.context,
                         static_cast<unsigned>(options), allTest, nullptr) ||
               vqberrno != E_NOMEM;
    };
    // With no options nothing is looked up; otherwise a known user or user group needs no further
    // test.
    if (options == 0 || getpwvqduserEnh(word.c_str()) || findUserGroup(word.c_str())) return add();
    std::string unixName = word;
    // A trailing '/' is taken off for the Unix look-up: "staff/" is searched as "staff", but
    // "staff/" is what goes to addUnixGrp and into the list. A lone "/" is left whole.
    bool slash = unixName.size() > 1 && unixName.back() == '/';
    if (slash) unixName.pop_back();
    struct group *grp = mygetgrnam(unixName.c_str());
    if (grp) {
        // Option 0x2 has the Unix group registered before its name is added. If that fails for
        // another reason than memory, the word is left out with a warning.
        if ((options & 0x2) &&
            !addUnixGrp(grp, slash ? word.c_str() : nullptr, c.fname, c.line, c.context, 0)) {
            if (vqberrno == E_NOMEM) return false;
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5247,
                               "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignoring"),
                      kFn, c.fname, c.line, word.c_str());
            vqberrno = E_IGNORED;
            return true;
        }
        return add();
    }
    // An unknown name is warned about and still added below; "all" is added without a warning.
    if (word != "all") {
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(13, 5248,
                     "%s: File %s%s at line %d: Unknown user or user group <%s>; Maybe a windows user or of "
                     "another domain"),
            kFn, c.fname, c.context, c.line, word.c_str());
        vqberrno = E_IGNORED;
    }
    return add();
}

}  // namespace

// The result is heap memory that the caller frees. Null means too many user groups, no memory, an
// overlong queue host word, or nothing accepted.
char *parseGroups(const char *list, const char *fileName, int *lineNum, const char *context, int kind,
                  int options, char **memberText) {
    // Declared before the call state so that it is destroyed after it: the group is still released
    // inside this scope.
    memberSetScope_ scope;
    implicitCall c;
    c.fname = fileName ? fileName : "";
    c.line = lineNum ? *lineNum : 0;
    c.context = context ? context : "";
    c.memberText = memberText;
    if (kind == IMPLICIT_USERS && getnumofugroups() >= MAX_GROUPS) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5245,
                "%s: File %s%s at line %d: number of %s group <%d> is equal to or greater than MAX_GROUPS "
                "<%d>; ignored the group <%s>"),
            kFn, c.fname, c.context, c.line, "user", getnumofugroups(), MAX_GROUPS, list ? list : "");
        return nullptr;
    }
    if (kind == IMPLICIT_QUEUE_HOSTS) {
        // Zero-filled, so the list reads as an empty string until the first word is kept.
        c.hosts = static_cast<char *>(calloc(kHostsStart, 1));
        if (!c.hosts) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "malloc");
            vqberrno = E_NOMEM;
            return nullptr;
        }
        c.hostsCap = kHostsStart;
    }
    // Option 0x8 sets a leading '~' aside: look-ups use the bare name, while the word goes into
    // the lists with its '~'.
    bool noExpand = (options & 0x8) != 0;
    int allTest = kind == IMPLICIT_QUEUE_HOSTS ? 0 : 1;
    const char *who = kind == IMPLICIT_USERS ? "User/User" : "Host/Host";
    tokenWords words(list);
    for (int w = 0; w < words.count; w++) {
        const std::string written = words.list[w];
        std::string word = noExpand && written[0] == '~' ? written.substr(1) : written;
        // Duplicate test over the implicit group and the groups it names.
        if (!(kind == IMPLICIT_USERS && getVqdGroupEnh())) {
            // Without option 0x8, users and partition hosts have no probe and skip this test;
            // hosts are tested again below once the name is known to be a server. A preference
            // tail is still on the probe here.
            const char *probe =
                noExpand ? written.c_str() : (kind == IMPLICIT_QUEUE_HOSTS ? word.c_str() : nullptr);
            int dup = !probe                   ? 0
                      : kind == IMPLICIT_USERS ? isGroupMember(probe, &c.group, 1, allTest)
                                               : c.hostMember(probe, allTest);
            if (dup == 2) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(13, 5906, "%s: File %s%s at line %d: cluster <%s> is multiply defined; ignored"),
                    written.c_str());
                continue;
            }
            if (dup) {
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5246,
                                   "%s: File %s%s at line %d: %s group <%s> is multiply defined; ignored"),
                          kFn, c.fname, c.context, c.line, who, written.c_str());
                vqberrno = E_IGNORED;
                c.drop(written.c_str());
                continue;
            }
        }
        if (kind == IMPLICIT_USERS) {
            if (!userWord(c, word, options, allTest)) return nullptr;
            continue;
        }
        // Compares the word with the partitions already in the working table, so the first one has
        // nothing to clash with. A group whose member list is "all" is refused as soon as one
        // partition exists.
        if (kind == IMPLICIT_PART_HOSTS && hostsReader_.numofhparts > 0) {
            groupInfoEnt *g = findHostGroup(word.c_str());
            if (g && g->memberList && strcmp(g->memberList, "all") == 0) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(
                        13, 5249,
                        "%s: File %s%s at line %d: Some hosts of host group <%s> is defined in more than one "
                        "host partition; ignoring second definition"),
                    word.c_str());
                continue;
            }
            bool covered = false;
            for (int i = 0; i < hostsReader_.numofhparts && !covered; i++)
                covered = hostInPartition(word.c_str(), hostsReader_.hpartList[i]) != 0;
            if (covered) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(
                        13, 5250,
                        "%s: File %s%s at line %d: Host /Host group <%s> is defined in more than one host "
                        "partition; ignoring second definition"),
                    word.c_str());
                continue;
            }
        }
        if (kind == IMPLICIT_QUEUE_HOSTS) {
            // Unlike the other bad words, which are skipped, this one gives up the whole list.
            if (written.size() >= kMaxHostWord) {
                vqb_perror(written.c_str());
                vqberrno = E_BADHOST;
                return nullptr;
            }
            // True when the word has no preference tail; only such words go to chkFirstExecHost.
            // It is taken from the written form because cutPreference changes the other copy.
            bool marked = written.find('+', 1) == std::string::npos;
            int bad = cutPreference(word);
            if (bad) {
                c.refuse(LOG_ERR,
                         CONF_MSG(13, bad,
                                  "%s: File %s%s at line %d: Host <%s> is specified with bad host preference "
                                  "expression; ignored"),
                         written.c_str());
                continue;
            }
            if (marked) {
                // chkFirstExecHost works on a writable C string, and what it leaves there becomes
                // the look-up word. `written` keeps the original for the result and the messages.
                char *heap = strdup(word.c_str());
                if (!heap) {
                    vqberrno = E_NOMEM;
                    return nullptr;
                }
                int first = 0;
                // A copy, so that the callee cannot move the line number used in later messages.
                int at = c.line;
                if (chkFirstExecHost(heap, &first, kFn, &at, c.fname, c.context)) {
                    c.drop(written.c_str());
                    continue;
                }
                word = heap;
                free(heap);
            }
            // Only remembered: the rest of the list is still checked, and the end of the function
            // decides the answer.
            if (word == "none") {
                c.noneSeen = true;
                continue;
            }
            if (word == "others") {
                if (c.othersSeen) {
                    c.refuse(
                        LOG_ERR,
                        CONF_MSG(
                            13, 5253,
                            "%s: File %s%s at line %d: More than one <others> or host group with <all> as "
                            "its member specified; <%s> is ignored"),
                        written.c_str());
                    continue;
                }
                // "others" goes into the queue's list but not into the group, as it names no host
                // or group that could be looked up.
                if (!c.keep(written.c_str())) return nullptr;
                c.drop(written.c_str());
                c.othersSeen = 1;
                continue;
            }
        }
        const char *asWritten = noExpand ? written.c_str() : word.c_str();
        bool accepted = false;
        // A word with '@' is not tried as a host name and goes on to the group, partition and
        // remote tests.
        if (!strchr(word.c_str(), '@') && isHostName(word.c_str())) {
            char official[1025];
            // The official name serves the cluster look-up alone; the lists get the name as the
            // configuration has it.
            if (!ns_getHostNameByName_(word.c_str(), official, sizeof(official))) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(13, 5256, "%s: File %s%s at line %d: Host name <%s> cannot be found; ignored"),
                    word.c_str());
                continue;
            }
            int server = clusterHostIsServer(official);
            if (server == 1) {
                if (c.hostMember(asWritten, allTest)) {
                    c.refuse(
                        LOG_ERR,
                        CONF_MSG(13, 5259,
                                 "%s: File %s%s at line %d: Host name <%s> is multiply defined; ignored"),
                        word.c_str());
                    continue;
                }
                // A word with a tail enters the group under its cut name: for a queue, "hostA+2"
                // is added as "hostA", and the tail survives in the list built by keep.
                const char *adding =
                    noExpand && written.find('+') == std::string::npos ? written.c_str() : word.c_str();
                accepted = c.addHost(adding, options, allTest) != 0;
            } else if (server == 2) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(13, 5258, "%s: File %s%s at line %d: Host <%s> is not a static server; ignored"),
                    word.c_str());
                continue;
            } else {
                // A host that is neither kind of server is dropped without a message or a batch
                // error from here.
                c.drop(written.c_str());
                continue;
            }
        } else if (findHostGroup(word.c_str()) || findHpart(word.c_str()) || word == "all") {
            // "all" itself is exempt. A group refused here stays in the member text, unlike the
            // other refused words.
            if (kind == IMPLICIT_QUEUE_HOSTS && word != "all" && findHostGroup(word.c_str()) &&
                checkGroupIsAll(word.c_str(), &c.othersSeen) < 0) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(
                        13, 5255,
                        "%s: File %s%s at line %d: More than one host group with <all> as its members or "
                        "<others> specified; <%s> is ignored"),
                    word.c_str(), false);
                continue;
            }
            // Here the written form is added, so a '~' kept under option 0x8 reaches the group.
            accepted = c.addHost(asWritten, options, allTest) != 0;
        } else if (isRemoteMember(word.c_str(), 0) && !(options & IMPLICIT_NO_REMOTE)) {
            if (c.hostMember(word.c_str(), allTest)) {
                c.refuse(
                    LOG_ERR,
                    CONF_MSG(13, 5906, "%s: File %s%s at line %d: cluster <%s> is multiply defined; ignored"),
                    word.c_str());
                continue;
            }
            accepted = c.addHost(word.c_str(), options, allTest) != 0;
        } else {
            c.refuse(
                LOG_ERR,
                CONF_MSG(
                    13, 5254,
                    "%s: File %s%s at line %d: Unknown host, host group or host partition <%s>; ignored"),
                word.c_str());
            continue;
        }
        // A refusal by addMember for another reason just leaves the word out of the queue's list.
        if (!accepted && vqberrno == E_NOMEM) return nullptr;
        if (accepted && kind == IMPLICIT_QUEUE_HOSTS && !c.keep(written.c_str())) return nullptr;
    }
    if (kind == IMPLICIT_QUEUE_HOSTS) {
        // The group decides whether anything was accepted. Since "others" is not put into it, a
        // list of "others" alone gives null.
        if (!c.noneSeen && !c.group.memberList) return nullptr;
        // "none" wins over whatever was kept; the other names are reported and discarded with the
        // call state.
        if (c.noneSeen) {
            if (c.hosts && c.hosts[0]) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 5260,
                             "%s: file <%s> line <%d> host names <%s> should not be specified together with "
                             "\"none\", ignored"),
                    kFn, c.fname, c.line, c.hosts);
                vqberrno = E_IGNORED;
            }
            return strdup("none");
        }
        char *out = c.hosts;
        // Gives up ownership, or the destructor would free the text being returned.
        c.hosts = nullptr;
        return out;
    }
    if (!c.group.memberList) return nullptr;
    // Copied because the group and its member list are released as the call returns.
    char *out = strdup(c.group.memberList);
    if (!out) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "malloc");
        vqberrno = E_NOMEM;
    }
    return out;
}
