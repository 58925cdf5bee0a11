/*
 * Looks up UNIX groups through a process-wide cache and turns a group entry into a user group in
 * the users reader's table. g_unix holds the database operations, the cache with its loaded flag,
 * and the remembered misses. mygetgrnam fills the cache on first use, then asks the cache, the
 * misses and the database, in that order. addUnixGrp places a group with addGroup, fills in the
 * known members, and takes the group out again when none is accepted or memory runs out while
 * adding them.
 */
#include "batchconf/usershosts/unix_groups.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/member_sets.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

struct unixGroupState {
    groupDbSeam db{::setgrent, ::getgrent, ::endgrent, ::getgrnam};
    hashTable grentryHT{};
    // Set to 1 only after a complete load; an empty database counts as loaded too.
    int cache_grentry = 0;
    bool rememberMisses = false;
    hashTable misses{};  // names the database did not know, while remembered
};

unixGroupState g_unix;

void freeCachedEntry(void *data) { freeUnixGrp(static_cast<struct group *>(data)); }

int memberCount(char **members) {
    int n = 0;
    while (members && members[n]) n++;
    return n;
}

// Appends copies of the members of src to the cached entry. false on no memory
// (the entry is left as it was).
bool appendMembers(struct group *cached, const struct group *src) {
    int have = memberCount(cached->gr_mem);
    int add = memberCount(src->gr_mem);
    if (add == 0) return true;
    // Room for both lists and the closing null: 2 present and 3 new members need 6 slots.
    auto *grown = static_cast<char **>(realloc(cached->gr_mem, (have + add + 1) * sizeof(char *)));
    if (!grown) return false;
    // Stored at once, because realloc may have released the old block.
    cached->gr_mem = grown;
    for (int i = 0; i < add; i++) {
        grown[have + i] = strdup(src->gr_mem[i]);
        if (!grown[have + i]) {
            grown[have + i] = nullptr;
            return false;
        }
        // Closing the list after each copy keeps it terminated at every step, so freeUnixGrp can
        // release it even if a later copy fails.
        grown[have + i + 1] = nullptr;
    }
    return true;
}

// Loads the whole database into the cache. false on no memory (nothing kept).
bool loadCache(void) {
    h_initTab_(&g_unix.grentryHT, 4095);
    if (!g_unix.grentryHT.slotPtr) return false;
    g_unix.db.setgrent();
    struct group *entry;
    bool ok = true;
    while (ok && (entry = g_unix.db.getgrent()) != nullptr) {
        if (!entry->gr_name) continue;
        int isNew = 0;
        // The name is the key, so a group that the database lists in several entries becomes one
        // cached entry with the members joined.
        hashEnt *ent = h_addEnt_(&g_unix.grentryHT, entry->gr_name, &isNew);
        if (!ent) {
            ok = false;
        } else if (isNew) {
            // The database may reuse its entry on the next getgrent call, so the cache needs a
            // deep copy.
            ent->hData = copyUnixGrp(entry);
            ok = ent->hData != nullptr;
            // A key whose copy failed is removed before the table is released below.
            if (!ok) h_rmEnt_(&g_unix.grentryHT, ent);
        } else {
            ok = appendMembers(static_cast<struct group *>(ent->hData), entry);
        }
    }
    g_unix.db.endgrent();
    if (!ok) {
        h_freeTab_(&g_unix.grentryHT, freeCachedEntry);
        // The cleared table and the flag still at 0 make the next look-up try the load again.
        memset(&g_unix.grentryHT, 0, sizeof(g_unix.grentryHT));
        return false;
    }
    g_unix.cache_grentry = 1;
    return true;
}

// Puts the user-group table back as it was before addGroup placed the group.
void undoAddGroup(groupInfoEnt *group, int insert) {
    usersReaderState &st = usersReader_;
    // Unhashing comes first, while the group's contents still exist.
    unhashUserGroup(group);
    int last = st.numofugroups - 1;
    // An inserted group stands just before the last one. With A, N, B and N undone, B moves back
    // to slot 1, slot 2 is cleared and the count falls to 2.
    if (insert && last >= 1 && st.usergroups[last - 1] == group) {
        st.usergroups[last - 1] = st.usergroups[last];
    }
    st.usergroups[last] = nullptr;
    st.numofugroups--;
    freeGroupInfo(group);
    free(group);
}

}  // namespace

void vq_setGroupDbSeam_(const groupDbSeam *ops) {
    groupDbSeam real{::setgrent, ::getgrent, ::endgrent, ::getgrnam};
    g_unix.db = ops ? *ops : real;
    // A table may supply only some operations; each null one falls back to the system's.
    if (!g_unix.db.setgrent) g_unix.db.setgrent = real.setgrent;
    if (!g_unix.db.getgrent) g_unix.db.getgrent = real.getgrent;
    if (!g_unix.db.endgrent) g_unix.db.endgrent = real.endgrent;
    if (!g_unix.db.getgrnam) g_unix.db.getgrnam = real.getgrnam;
}

// Pointers that mygetgrnam returned from the cache are invalid after this call. The misses are
// forgotten too, but whether to remember new ones stays as set.
void freeUnixGrpCache_(void) {
    if (g_unix.misses.slotPtr) h_freeRefTab_(&g_unix.misses);
    g_unix.misses = hashTable{};
    if (g_unix.grentryHT.slotPtr) h_freeTab_(&g_unix.grentryHT, freeCachedEntry);
    memset(&g_unix.grentryHT, 0, sizeof(g_unix.grentryHT));
    g_unix.cache_grentry = 0;
}

void rememberUnixGrpMisses_(int on) {
    if (g_unix.misses.slotPtr) h_freeRefTab_(&g_unix.misses);
    g_unix.misses = hashTable{};
    g_unix.rememberMisses = on != 0;
}

struct group *mygetgrnam(const char *name) {
    if (!name) return nullptr;
    if (!g_unix.cache_grentry && !loadCache()) return nullptr;
    hashEnt *ent = h_getEnt_(&g_unix.grentryHT, name);
    // This pointer stays owned by the cache and lasts until freeUnixGrpCache_.
    if (ent && ent->hData) return static_cast<struct group *>(ent->hData);
    if (g_unix.rememberMisses && h_getEnt_(&g_unix.misses, name)) return nullptr;
    // Reached for a name absent from the cache, for example a group created after the load. A hit
    // is not cached and belongs to the database, which may overwrite it at the next query; use
    // copyUnixGrp to keep it.
    struct group *found = g_unix.db.getgrnam(name);
    if (!found && g_unix.rememberMisses) {
        // The table is created at the first miss. If that fails, the miss is simply not remembered
        // and the database is asked again next time.
        if (!g_unix.misses.slotPtr) h_initTab_(&g_unix.misses, 64);
        if (g_unix.misses.slotPtr) h_addEnt_(&g_unix.misses, name, nullptr);
    }
    return found;
}

struct group *copyUnixGrp(const struct group *entry) {
    if (!entry) return nullptr;
    auto *copy = static_cast<struct group *>(calloc(1, sizeof(struct group)));
    if (!copy) return nullptr;
    copy->gr_gid = entry->gr_gid;
    // A missing name or password becomes an empty string, so the copy has both as real strings.
    copy->gr_name = strdup(entry->gr_name ? entry->gr_name : "");
    copy->gr_passwd = strdup(entry->gr_passwd ? entry->gr_passwd : "");
    int n = memberCount(entry->gr_mem);
    // The extra zeroed slot ends the list, and zeroed slots let freeUnixGrp release a half-built
    // copy.
    copy->gr_mem = static_cast<char **>(calloc(n + 1, sizeof(char *)));
    bool ok = copy->gr_name && copy->gr_passwd && copy->gr_mem;
    for (int i = 0; ok && i < n; i++) {
        copy->gr_mem[i] = strdup(entry->gr_mem[i]);
        ok = copy->gr_mem[i] != nullptr;
    }
    if (!ok) {
        freeUnixGrp(copy);
        return nullptr;
    }
    return copy;
}

void freeUnixGrp(struct group *entry) {
    if (!entry) return;
    free(entry->gr_name);
    free(entry->gr_passwd);
    for (int i = 0; entry->gr_mem && entry->gr_mem[i]; i++) free(entry->gr_mem[i]);
    free(entry->gr_mem);
    free(entry);
}

groupInfoEnt *addUnixGrp(struct group *entry, const char *groupName, const char *fileName, int lineNum,
                         const char *context, int insert) {
    if (!entry) return nullptr;
    usersReaderState &st = usersReader_;
    if (!fileName) fileName = "";
    if (!context) context = "";
    const char *name = groupName ? groupName : entry->gr_name;
    if (st.numofugroups >= MAX_GROUPS) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5131,
                "addUnixGrp: File %s at line %d: numofugroups <%d> is equal to or greater than MAX_GROUPS "
                "<%d>; ignoring the group <%s>"),
            fileName, lineNum, st.numofugroups, MAX_GROUPS, entry->gr_name ? entry->gr_name : "");
        return nullptr;
    }
    // From here on the group is in the table and counted, so giving it up has to go through
    // undoAddGroup.
    groupInfoEnt *group = addGroup(st.usergroups, name, &st.numofugroups, insert);
    if (!group) return nullptr;
    memberSetScope_ scope;
    for (int i = 0; entry->gr_mem && entry->gr_mem[i]; i++) {
        const char *member = entry->gr_mem[i];
        // An unknown member is logged and skipped, and the others are still added.
        if (getpwvqduserEnh(member)) {
            if (addMember(group, member, 1, fileName, lineNum, context, 0x2, 1, &group->memberText)) {
                if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "addUnixGrp: addMember %s successful", member);
            } else if (vqberrno == 55) {
                undoAddGroup(group, insert);
                return nullptr;
            }
        } else {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5132,
                               "addUnixGrp: File %s%s at line %d: Bad user name <%s> in group <%s>; ignored"),
                      fileName, context, lineNum, member, name);
            vqberrno = 98;
        }
    }
    // No member was accepted, so the empty group is taken out again.
    if (!group->memberList) {
        undoAddGroup(group, insert);
        return nullptr;
    }
    userConf *uc = st.uConf;
    if (uc) {
        // The configuration lists a group name once; a name already there keeps its existing
        // entry.
        bool present = false;
        for (int i = 0; i < uc->numUgroups && !present; i++)
            present = uc->ugroups[i].group && strcmp(uc->ugroups[i].group, group->group) == 0;
        if (!present) {
            size_t size = static_cast<size_t>(uc->numUgroups + 1) * sizeof(groupInfoEnt);
            auto *grown = static_cast<groupInfoEnt *>(realloc(uc->ugroups, size));
            if (!grown) {
                vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "addUnixGrp", "malloc", static_cast<int>(size));
                vqberrno = 55;
                return nullptr;
            }
            uc->ugroups = grown;
            // This is a plain struct copy: pointers such as memberList are shared with the group
            // in the table, so the two must not both release them.
            uc->ugroups[uc->numUgroups++] = *group;
        }
    }
    return group;
}
