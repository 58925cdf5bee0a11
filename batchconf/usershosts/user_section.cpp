/*
 * Turns the rows of one User section into entries of the working user table in usersReader_.
 * do_Users matches the keyword line first and gives up the section when that fails; a bad row
 * after that costs only itself. A row that names a user is stored at once, while a row that names
 * a group is either spread over its members or stored as one entry, depending on the option bits.
 * Everything reaches the table through addUser, which finds or makes the entry and overwrites its
 * limits. Callers tell a lack of memory from a bad section by vqberrno 55, since both return 0.
 */
#include "batchconf/usershosts/user_section.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/section_start.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char *kFn = "do_Users";

// These values index the keys array in do_Users, so both lists must keep the same order.
enum { K_USER_NAME, K_MAX_JOBS, K_JLP, K_MAX_PEND_JOBS };

// The section's two name tables, released on every way out.
struct nameTables {
    // Holds USER_NAME values exactly as written, so "devs" and "devs@" are two different rows and
    // may both appear.
    hashTable seen{};
    // Holds the names stored from their own row. A later member row leaves these names alone.
    hashTable direct{};
    ~nameTables() {
        h_freeRefTab_(&seen);
        h_freeRefTab_(&direct);
    }
};

// A negative position means the keyword line lacks this column. Such a limit, like one left empty,
// stays unset without a message.
bool hasValue(const confKeyEnt &key) { return key.position >= 0 && key.val && key.val[0]; }

#define MSG_BAD_LIMIT "%s: File %s at line %d: Invalid value <%s> for key %s; ignored."

// Logs a limit value that does not convert (the limit stays unset).
void refuseLimit(const confKeyEnt &key, const char *message, const char *fname, int lineNum) {
    vq_syslog(LOG_ERR, message, kFn, fname, lineNum, key.val, key.key);
    vqberrno = 98;
}

}  // namespace

// Overwrites the name pointer without freeing it, so an entry that already owns a name has to go
// through freeUserInfoEnt first.
void initUserInfoEnt(userInfoEnt *ent) {
    if (!ent) return;
    ent->user = nullptr;
    // This limit is a float, and 2147483647 has no exact float form, so its unset value is
    // 2147483648, a power of two that compares exactly.
    ent->procJobLimit = USER_PROCLIMIT_UNSET;
    ent->maxJobs = USER_LIMIT_UNSET;
    ent->jobCounter = USER_LIMIT_UNSET;
    for (int &c : ent->jobCounters) c = USER_LIMIT_UNSET;
    ent->reservedCounter = USER_LIMIT_UNSET;
    ent->maxPendJobs = USER_LIMIT_UNSET;
}

void freeUserInfoEnt(userInfoEnt *ent) {
    if (!ent) return;
    free(ent->user);
    ent->user = nullptr;
}

// A null name returns 0 and leaves vqberrno alone. For that reason do_Users checks for 55 as well
// as for the 0.
int addUser(const char *name, int maxJobs, int maxPendJobs, const char *fileName, int replace,
            float procJobLimit) {
    if (!name) return 0;
    usersReaderState &st = usersReader_;
    userInfoEnt *ent = findUser(name);
    if (!ent) {
        // Capacity runs 0, 5, 10, 20 and so on. Count and capacity are both 0 after handleUserMem,
        // so the first user allocates the array.
        if (st.numofusers == st.userCapacity) {
            int capacity = st.userCapacity == 0 ? 5 : st.userCapacity * 2;
            size_t size = static_cast<size_t>(capacity) * sizeof(userInfoEnt *);
            auto *grown = static_cast<userInfoEnt **>(myrealloc(st.users, size));
            if (!grown) {
                vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addUser", "myrealloc", static_cast<int>(size));
                vqberrno = 55;
                return 0;
            }
            // Array and capacity change only after the allocation succeeded, so a failure leaves
            // the existing table usable.
            st.users = grown;
            st.userCapacity = capacity;
        }
        ent = static_cast<userInfoEnt *>(malloc(sizeof(userInfoEnt)));
        if (!ent) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addUser", "malloc", static_cast<int>(sizeof(userInfoEnt)));
            vqberrno = 55;
            return 0;
        }
        initUserInfoEnt(ent);
        ent->user = strdup(name);
        if (!ent->user) {
            free(ent);
            vqberrno = 55;
            return 0;
        }
        // The entry is counted last, when its name is in place, so a failed allocation above never
        // leaves a half-made entry in the table.
        st.users[st.numofusers++] = ent;
    } else if (!replace) {
        if (fileName) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5147, "addUser: %s: User <%s> is multiply defined; retaining old definition"),
                fileName, name);
            vqberrno = 98;
        }
        return 0;
    } else {
        // The record keeps its address and its slot; only its contents are renewed. The old name
        // is freed before the new one is copied, so the name passed in must not be the entry's own
        // text.
        freeUserInfoEnt(ent);
        initUserInfoEnt(ent);
        ent->user = strdup(name);
        if (!ent->user) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addUser", "malloc", static_cast<int>(strlen(name) + 1));
            vqberrno = 55;
            return 0;
        }
    }
    ent->procJobLimit = procJobLimit;
    ent->maxJobs = maxJobs;
    ent->maxPendJobs = maxPendJobs;
    return 1;
}

// Returns 0 for a skipped section too, but vqb_readuser_ex gives up the whole read only when
// vqberrno is 55.
int do_Users(confHandle *conf, const char *fname, int *lineNum, int options) {
    if (!conf) return 0;
    confKeyEnt keys[] = {{"USER_NAME", nullptr, -1},
                         {"MAX_JOBS", nullptr, -1},
                         {"JL/P", nullptr, -1},
                         {"MAX_PEND_JOBS", nullptr, -1},
                         {nullptr, nullptr, -1}};
    char *line = sectionFirstLine_(conf, kFn, fname, lineNum, "user");
    if (!line) return 0;
    // An equals sign in the first line means a "key = value" layout, which this section does not
    // accept.
    if (strchr(line, '=')) return skipSection_(conf, kFn, fname, lineNum, "user", LOG_ERR, MSG_HORIZONTAL);
    if (!keyMatch(keys, line, 0))
        return skipSection_(
            conf, kFn, fname, lineNum, "user", LOG_ERR,
            CONF_MSG(13, 5086,
                     "%s: File %s at line %d: Keyword line format error for User section; ignoring section"));
    // USER_NAME is the one required column. The limit columns may be missing; their position then
    // stays negative.
    if (keys[K_USER_NAME].position < 0)
        return skipSection_(
            conf, kFn, fname, lineNum, "user", LOG_ERR,
            CONF_MSG(13, 5087,
                     "%s: File %s at line %d: User name required for User section; ignoring section"));
    nameTables tables;
    h_initTab_(&tables.seen, 32);
    h_initTab_(&tables.direct, 16);
    // The slot arrays are the only sign that the tables were set up, so they are tested before the
    // first row uses them.
    if (!tables.seen.slotPtr || !tables.direct.slotPtr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", 32);
        vqberrno = 55;
        return 0;
    }
    while ((line = getNextLineC_conf(conf, lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, fname, lineNum, "user")) {
            freekeyval(keys);
            return 1;
        }
        if (mapValues(keys, line) < 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5089,
                         "%s: File %s at line %d: Values do not match keys in User section; ignoring line"),
                kFn, fname, *lineNum);
            vqberrno = 98;
            continue;
        }
        // Edited as a copy, because the duplicate check and the messages need the value as
        // written.
        std::string name = keys[K_USER_NAME].val;
        // "devs@" asks for limits per member and becomes "devs" here. A lone "@" is too short and
        // stays an ordinary name.
        bool atForm = name.size() >= 2 && name.back() == '@';
        if (atForm) name.pop_back();
        // Measured after the "@" is gone, so the marker does not count towards the limit.
        if (name.size() > MAX_CONF_NAME_LEN) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5088,
                               "%s: File %s at line %d: The user name <%s> cannot be longer than %d "
                               "characters. Ignoring line."),
                      kFn, fname, *lineNum, keys[K_USER_NAME].val, MAX_CONF_NAME_LEN);
            vqberrno = 98;
            continue;
        }
        int isNew = 0;
        if (!h_addEnt_(&tables.seen, keys[K_USER_NAME].val, &isNew)) {
            vqberrno = 55;
            freekeyval(keys);
            return 0;
        }
        if (!isNew) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5090,
                               "%s: File %s at line %d: User name <%s> cannot be specified more than once; "
                               "ignoring line."),
                      kFn, fname, *lineNum, keys[K_USER_NAME].val);
            vqberrno = 98;
            continue;
        }
        std::string unixName;
        // "staff/" names the UNIX group staff. The group database is asked for "staff", but the
        // user group made from it keeps the name "staff/".
        bool slashForm = name.size() >= 2 && name.back() == '/';
        if (slashForm) unixName = name.substr(0, name.size() - 1);
        groupInfoEnt *ugroup = findUserGroup(name.c_str());
        bool isUser = getpwvqduserEnh(name.c_str()) != nullptr;
        // With options 0 no UNIX group lookup takes place. Otherwise a name that is not yet a user
        // group is looked up when it has the slash, or when it is neither "default" nor a known
        // user.
        if (options != 0 && !ugroup && (slashForm || (name != "default" && !isUser))) {
            struct group *grp = mygetgrnam(slashForm ? unixName.c_str() : name.c_str());
            if (!grp) {
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 5092,
                                   "%s: File %s at line %d: Unknown user <%s>; Maybe a windows user or of "
                                   "another domain."),
                          kFn, fname, *lineNum, name.c_str());
                // The row is only warned about, not dropped; it goes on below as a plain name.
                vqberrno = 98;
            } else if (options & (0x01 | 0x02 | 0x08)) {
                ugroup = addUnixGrp(grp, name.c_str(), fname, *lineNum, " in User section", 0);
                if (!ugroup) {
                    // A null result has two meanings: 55 ends the section, anything else means a
                    // group without valid users and drops just this row.
                    if (vqberrno == 55) {
                        freekeyval(keys);
                        return 0;
                    }
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(
                            13, 5091,
                            "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignored"),
                        kFn, fname, *lineNum, name.c_str());
                    vqberrno = 98;
                    continue;
                }
            }
        }
        bool memberRow = atForm && ugroup;
        bool expandBits = (options & (0x02 | 0x08)) != 0;
        // The "@" had no group to refer to, so the name is stored as written: "bob@" stays "bob@".
        if (atForm && !expandBits && !memberRow) name += '@';

        int maxJobs = USER_LIMIT_UNSET;
        int maxPend = USER_LIMIT_UNSET;
        float procLimit = USER_PROCLIMIT_UNSET;
        // my_atoi reports failure with the unset value itself, so a refused limit is already unset
        // after the assignment and the rest of the row still counts.
        if (hasValue(keys[K_MAX_JOBS]) &&
            (maxJobs = my_atoi(keys[K_MAX_JOBS].val, USER_LIMIT_UNSET, -1)) == USER_LIMIT_UNSET)
            refuseLimit(
                keys[K_MAX_JOBS],
                CONF_MSG(13, 5093, "%s: File %s at line %d: Invalid value <%s> for key <%s>; ignored."),
                fname, *lineNum);
        if (hasValue(keys[K_JLP]) &&
            (procLimit = my_atof(keys[K_JLP].val, USER_PROCLIMIT_UNSET, -1.0f)) == USER_PROCLIMIT_UNSET)
            refuseLimit(keys[K_JLP], CONF_MSG(13, 5094, MSG_BAD_LIMIT), fname, *lineNum);
        if (hasValue(keys[K_MAX_PEND_JOBS]) &&
            (maxPend = my_atoi(keys[K_MAX_PEND_JOBS].val, USER_LIMIT_UNSET, -1)) == USER_LIMIT_UNSET)
            refuseLimit(keys[K_MAX_PEND_JOBS], CONF_MSG(13, 5095, MSG_BAD_LIMIT), fname, *lineNum);

        // Replaces limits that an earlier member row gave this user. Together with the direct
        // table this lets a user's own row win in either order: with "alice 5" and "devs@ 2",
        // alice keeps 5 and the other members get 2.
        if (!memberRow && !expandBits) {
            if (!h_addEnt_(&tables.direct, name.c_str(), nullptr) ||
                (!addUser(name.c_str(), maxJobs, maxPend, fname, 1, procLimit) && vqberrno == 55)) {
                vqberrno = 55;
                freekeyval(keys);
                return 0;
            }
            continue;
        }
        if (!name.empty() && name.back() == '@') name.pop_back();
        int count = 0;
        char **members = expandGrp(name.c_str(), &count, 1);
        if (!members) {
            vq_syslog(LOG_ERR, MSG_FAILED, fname, "expandGrp");
            freekeyval(keys);
            return 0;
        }
        // An expansion that begins with "all" is taken as a group without members, so its limits
        // are not given to anyone.
        if (strcmp(members[0], "all") == 0) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5096, "%s: File %s at line %d: user group <%s> with no members is ignored"), kFn,
                fname, *lineNum, keys[K_USER_NAME].val);
            vqberrno = 98;
        } else if (!(options & 0x08)) {
            // With the expand bit 0x02 the direct table stays empty, so of several rows that reach
            // the same user the last one wins.
            for (int i = 0; i < count; i++)
                if (!h_getEnt_(&tables.direct, members[i]))
                    addUser(members[i], maxJobs, maxPend, fname, 1, procLimit);
        } else {
            // Bit 0x08 keeps the group as one entry, and the "@" is put back to mark limits that
            // apply per member.
            std::string entry = memberRow ? name + "@" : name;
            addUser(entry.c_str(), maxJobs, maxPend, fname, 1, procLimit);
        }
        freeStringArray(members, count);
    }
    // The file ended before the End line. Rows already stored stay in the table.
    vq_syslog(LOG_ERR, MSG_PREMATURE_EOF, kFn, fname, *lineNum);
    vqberrno = 98;
    freekeyval(keys);
    return 0;
}
