/*
 * Reads the users file by walking its Begin lines, handing each section to its reader and then
 * copying the filled working tables into one bundle. All of it works on the single usersReader_
 * record. The copies are shallow: bundle entries and working records point to the same texts, so
 * just one side may free them. After a good read the next handleUserMem frees the texts through
 * the bundle; after a failed one failRead frees them through the working tables. Every path that
 * fills the tables has to start with handleUserMem.
 */
#include "batchconf/usershosts/users_reader.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/section_timing.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/user_section.h"

// Static storage starts zeroed, and a null uConf with zero counts is the state handleUserMem
// expects on its first call.
usersReaderState usersReader_;

namespace {

const char *kReader = "vqb_readuser";

// Copies the working users into the bundle. 0, or -1 (logged under caller).
int buildUsersPart(const char *caller) {
    usersReaderState &st = usersReader_;
    // Without users the bundle keeps the null array and count 0 left by freeUConf.
    if (st.numofusers == 0) return 0;
    size_t size = static_cast<size_t>(st.numofusers) * sizeof(userInfoEnt);
    auto *users = static_cast<userInfoEnt *>(malloc(size));
    if (!users) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, caller, "malloc", static_cast<int>(size));
        return -1;
    }
    for (int i = 0; i < st.numofusers; i++) {
        initUserInfoEnt(&users[i]);
        // Copies the pointer to the name, not the name, so the working entry and the bundle entry
        // share it.
        users[i] = *st.users[i];
    }
    st.uConf->users = users;
    st.uConf->numUsers = st.numofusers;
    return 0;
}

// Builds the bundle from the working tables. 0, or -1 (logged).
int buildBundle(void) {
    usersReaderState &st = usersReader_;
    userConf *uc = st.uConf;
    // Groups that became user groups during the read were appended to the
    // bundle already; the array is rebuilt from the working table.
    free(uc->ugroups);
    // Cleared at once, because the allocation below can fail and failRead then frees this pointer
    // again.
    uc->ugroups = nullptr;
    uc->numUgroups = 0;
    if (st.numofugroups > 0) {
        size_t size = static_cast<size_t>(st.numofugroups) * sizeof(groupInfoEnt);
        auto *groups = static_cast<groupInfoEnt *>(calloc(st.numofugroups, sizeof(groupInfoEnt)));
        if (!groups) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(size));
            return -1;
        }
        for (int i = 0; i < st.numofugroups; i++) {
            initGroupInfo(&groups[i]);
            // As with the users, the group's texts are shared with the working record from here
            // on.
            groups[i] = *st.usergroups[i];
        }
        uc->ugroups = groups;
        uc->numUgroups = st.numofugroups;
    }
    // The table's contents and its separately allocated header are released one after the other.
    // The null pointer tells failRead that this has been done.
    if (st.ugroupIndex) {
        h_freeRefTab_(st.ugroupIndex);
        free(st.ugroupIndex);
        st.ugroupIndex = nullptr;
    }
    if (buildUsersPart(kReader) < 0) return -1;
    if (st.numAuxEntries > 0) {
        size_t size = static_cast<size_t>(st.numAuxEntries) * sizeof(auxEntry);
        auto *aux = static_cast<auxEntry *>(malloc(size));
        if (!aux) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(size));
            return -1;
        }
        // The working table holds bare pointers; each one is wrapped in an auxEntry here, and the
        // pointer itself is shared.
        for (int i = 0; i < st.numAuxEntries; i++) aux[i].data = st.auxEntries[i];
        uc->auxEntries = aux;
        uc->numAuxEntries = st.numAuxEntries;
    }
    if (st.numofusermap > 0) {
        size_t size = static_cast<size_t>(st.numofusermap) * sizeof(userMappingEnt);
        auto *maps = static_cast<userMappingEnt *>(malloc(size));
        if (!maps) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(size));
            return -1;
        }
        for (int i = 0; i < st.numofusermap; i++) {
            initUserMappingEnt(&maps[i]);
            maps[i] = *st.userMappings[i];
        }
        uc->userMapping = maps;
        uc->numUserMapping = st.numofusermap;
    }
    return 0;
}

// Ends a failed read: batch error 97, working tables and bundle emptied.
userConf *failRead(void) {
    // Replaces whatever more exact error was set before, such as 55, so callers see 97 for a
    // failed read.
    vqberrno = 97;
    // The working records are complete while the bundle may be half built, so the texts are freed
    // from this side. The bundle then gives up only its arrays; mode 1 on both sides would free
    // shared texts twice.
    freeWorkUser(1);
    freeUConf(usersReader_.uConf, 0);
    if (usersReader_.ugroupIndex) {
        h_freeRefTab_(usersReader_.ugroupIndex);
        free(usersReader_.ugroupIndex);
        usersReader_.ugroupIndex = nullptr;
    }
    return nullptr;
}

// do_Groups, timed when the timing level asks for it.
int timedGroups(confHandle *conf, const char *fname, int *lineNum, int options) {
    usersReaderState &st = usersReader_;
    // do_Groups gets the working table and the address of its count, so groups land in
    // usersReader_ directly.
    return timedSection_("vqb_readuser_ex/do_Groups",
                         [&] { return do_Groups(st.usergroups, conf, fname, lineNum, &st.numofugroups, options); });
}

}  // namespace

userConf *vqb_readuser(confHandle *conf, int options, clusterConf *clusterConf) {
    return vqb_readuser_ex(conf, options, clusterConf, nullptr);
}

userConf *vqb_readuser_ex(confHandle *conf, int options, clusterConf *cConf, sharedConf *sConf) {
    usersReaderState &st = usersReader_;
    // Cleared first so that a 98 after a successful read belongs to this read.
    vqberrno = 0;
    // Group names the database does not know are asked once per read.
    struct missScope {
        // Tied to a scope object so that every return below switches the remembering off again.
        missScope() { rememberUnixGrpMisses_(1); }
        ~missScope() { rememberUnixGrpMisses_(0); }
    } misses;
    if (!conf) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "conf");
        vqberrno = 97;
        return nullptr;
    }
    // Taken before the confhandle check, so the cluster names are updated even when the read then
    // stops there.
    if (sConf) st.sConfCopy = *sConf;
    if (!conf->confhandle) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "confhandle");
        vqberrno = 97;
        return nullptr;
    }
    // From here on the bundle of the previous read is emptied, and entries taken from it are gone
    // even if this read fails.
    if (handleUserMem() < 0) {
        vq_syslog(LOG_ERR, MSG_FAILED, kReader, "handleUserMem");
        return nullptr;
    }
    confTree *tree = conf->confhandle;
    const char *fname = tree->fname ? tree->fname : "";
    // Rewinds the handle, so one that was read before is read from the top again.
    tree->curNode = tree->rootNode;
    tree->lineCount = 0;
    int lineNum = 0;

    // An index that is still there keeps its header and only loses its contents; h_initTab_ below
    // sets it up anew in both cases.
    if (st.ugroupIndex) {
        h_freeRefTab_(st.ugroupIndex);
    } else {
        st.ugroupIndex = static_cast<hashTable *>(calloc(1, sizeof(hashTable)));
        if (!st.ugroupIndex) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(sizeof(hashTable)));
            vqberrno = 97;
            return nullptr;
        }
    }
    h_initTab_(st.ugroupIndex, MAX_GROUPS);
    updateClusterConf(cConf);

    char *rest;
    // Sections are handled in file order, so a UserGroup section has to come before the User
    // section that names its groups.
    while ((rest = getBeginLine_conf(conf, &lineNum)) != nullptr) {
        char *cursor = rest;
        char *word = getNextWord_(&cursor);
        int done = 1;
        if (!word) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5082,
                               "%s: File %s at line %d: Section name expected after Begin; ignoring section"),
                      kReader, fname, lineNum);
            vqberrno = 98;
            // The body is skipped up to its end, so its rows are not searched for the next Begin
            // line.
            doSkipSection_conf(conf, &lineNum, fname, "unknown");
            continue;
        }
        if (strcasecmp(word, "user") == 0) {
            done = do_Users(conf, fname, &lineNum, options);
        } else if (strcasecmp(word, "usergroup") == 0) {
            done = timedGroups(conf, fname, &lineNum, options);
        } else if (strcasecmp(word, "usermap") == 0) {
            done = do_UserMapping(conf, fname, &lineNum, options);
        } else {
            // The name comes from the file and can have any length, so the message and the skip
            // use a copy cut to MAX_CONF_NAME_LEN characters.
            char section[MAX_CONF_NAME_LEN + 1];
            snprintf(section, sizeof(section), "%s", word);
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5083, "%s: File %s at line %d: Invalid section name %s; ignoring section"),
                      kReader, fname, lineNum, section);
            vqberrno = 98;
            doSkipSection_conf(conf, &lineNum, fname, section);
            continue;
        }
        // Just a lack of memory stops the read. A section abandoned for another reason returns 0
        // too, but the sections after it are still read.
        if (!done && vqberrno == 55) return failRead();
    }
    if (buildBundle() < 0) return failRead();
    return st.uConf;
}

// Mode 0 is for the time when the working records still own the texts. Pointers and counts are
// cleared, so a second call finds nothing left to free.
void freeUConf(userConf *conf, int mode) {
    if (!conf) return;
    if (mode == 1) {
        for (int i = 0; i < conf->numUgroups; i++) freeGroupInfo(&conf->ugroups[i]);
        for (int i = 0; i < conf->numUsers; i++) freeUserInfoEnt(&conf->users[i]);
        for (int i = 0; i < conf->numAuxEntries; i++) free(conf->auxEntries[i].data);
        for (int i = 0; i < conf->numUserMapping; i++) freeUserMappingEnt(&conf->userMapping[i]);
    }
    free(conf->ugroups);
    conf->ugroups = nullptr;
    conf->numUgroups = 0;
    free(conf->users);
    conf->users = nullptr;
    conf->numUsers = 0;
    free(conf->auxEntries);
    conf->auxEntries = nullptr;
    conf->numAuxEntries = 0;
    free(conf->userMapping);
    conf->userMapping = nullptr;
    conf->numUserMapping = 0;
}

void freeWorkUser(int mode) {
    usersReaderState &st = usersReader_;
    resetNameIndexes_();
    for (int i = 0; i < st.numofugroups; i++) {
        if (mode == 1) freeGroupInfo(st.usergroups[i]);
        // Group and mapping records sit in fixed arrays, so their slots are cleared one by one;
        // the users array is itself allocated and is released as a whole below.
        free(st.usergroups[i]);
        st.usergroups[i] = nullptr;
    }
    for (int i = 0; i < st.numofusers; i++) {
        if (mode == 1) freeUserInfoEnt(st.users[i]);
        free(st.users[i]);
    }
    free(st.users);
    st.users = nullptr;
    for (int i = 0; i < st.numAuxEntries; i++) {
        // An auxiliary entry has no record around it: mode 1 frees the pointer, mode 0 merely
        // forgets it.
        if (mode == 1) free(st.auxEntries[i]);
        st.auxEntries[i] = nullptr;
    }
    for (int i = 0; i < st.numofusermap; i++) {
        if (mode == 1) freeUserMappingEnt(st.userMappings[i]);
        free(st.userMappings[i]);
        st.userMappings[i] = nullptr;
    }
    st.numofugroups = 0;
    st.numofusers = 0;
    st.numAuxEntries = 0;
    st.numofusermap = 0;
}

int handleUserMem(void) {
    usersReaderState &st = usersReader_;
    if (st.uConf) {
        // A working group the bundle does not share (a UNIX group made a user
        // group a second time after the read) is released on its own.
        std::set<const char *> shared;
        // The set compares addresses, not spelling: a working group counts as shared only if its
        // name is the very string the bundle holds. It has to be filled before freeUConf releases
        // those strings.
        for (int i = 0; i < st.uConf->numUgroups; i++) shared.insert(st.uConf->ugroups[i].group);
        for (int i = 0; i < st.numofugroups; i++)
            if (st.usergroups[i] && !shared.count(st.usergroups[i]->group)) freeGroupInfo(st.usergroups[i]);
        freeUConf(st.uConf, 1);
    } else {
        st.uConf = static_cast<userConf *>(calloc(1, sizeof(userConf)));
        if (!st.uConf) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "handleUserMem", "malloc",
                      static_cast<int>(sizeof(userConf)));
            vqberrno = 97;
            return -1;
        }
    }
    // Mode 0, because the shared texts were freed through the bundle just above; only the records
    // themselves remain.
    freeWorkUser(0);
    memset(st.usergroups, 0, sizeof(st.usergroups));
    // Must be reset along with the freed array. addUser allocates only when count equals capacity,
    // so an old capacity would let it write through a null pointer.
    st.userCapacity = 0;
    return 0;
}

int setDefaultUser(void) {
    if (handleUserMem() < 0) return -1;
    // The file name argument is used only in the duplicate message, which replace 1 rules out.
    if (!addUser("default", USER_LIMIT_UNSET, USER_LIMIT_UNSET, "setDefaultUser", 1, USER_PROCLIMIT_UNSET))
        return -1;
    if (buildUsersPart("setDefaultUser") < 0) {
        vqberrno = 97;
        // The same split as in failRead: texts through the working tables, arrays through the
        // bundle.
        freeWorkUser(1);
        freeUConf(usersReader_.uConf, 0);
        return -1;
    }
    return 0;
}

// The comparison is case-sensitive. The result is the remembered string itself, not a copy, so it
// must not be freed by the caller.
char *findCluster(const char *clusterName) {
    if (!clusterName) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), "findCluster", "clusterName");
        return nullptr;
    }
    const sharedConf &sc = usersReader_.sConfCopy;
    for (int i = 0; i < sc.numCls; i++)
        if (sc.clusterNames && sc.clusterNames[i] && strcmp(sc.clusterNames[i], clusterName) == 0)
            return sc.clusterNames[i];
    return nullptr;
}
