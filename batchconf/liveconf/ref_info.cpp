/*
 * Finds where a group is named in the loaded configuration items. LiC_getRefInfo expands the group
 * name into four spellings, walks the item table, and keeps a template that says which object and
 * key the current values belong to. Each value run goes to LiC_reGetRefInfo, which compares values
 * with the spellings and appends a copy of the template with the referring text, skipping
 * duplicates. The template has to be up to date before a run is searched, because the new entries
 * take their object and key from it.
 */
#include "batchconf/liveconf/ref_info.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_lookup.h"

namespace {

const char kGetRef[] = "LiC_getReferenceInfo";

// Two nulls are equal, but a null and an empty text are not.
bool sameText(const char *a, const char *b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); }

// For these keys a reference records the whole value, not just the element that names the group.
bool isShareKey(const char *key) {
    return key && (strcasecmp(key, "FAIRSHARE") == 0 || strcasecmp(key, "USER_SHARES") == 0);
}

// The template's key and that key's current value in the referring item.
void setTemplateKey(refInfoEntry &tmpl, const char *key) {
    // The object type and name must already be set, since the value is looked up by them. The key
    // must not be the template's own keyName, which is freed first.
    free(tmpl.keyName);
    free(tmpl.keyValue);
    tmpl.keyName = key ? strdup(key) : nullptr;
    tmpl.keyValue = key ? LiC_queryItemAttrValue(tmpl.objectType, tmpl.objectName, key) : nullptr;
}

// refValue is left out because the template never holds one; each match supplies its own.
void clearTemplate(refInfoEntry &tmpl) {
    free(tmpl.objectName);
    free(tmpl.keyName);
    free(tmpl.keyValue);
    tmpl.objectName = tmpl.keyName = tmpl.keyValue = nullptr;
}

// Searches the run of one value entry: the entry alone, or its group.
void searchValue(namedList *result, itemInfoEntry *e, const refInfoEntry &tmpl, char **names, int count) {
    // A run goes from its first entry up to, but not including, its end. A group's list is
    // circular, so its header serves as the end; a single value ends at its next neighbour.
    if (e->multiValue) {
        auto *sub = static_cast<namedList *>(e->data);
        LiC_reGetRefInfo(result, sub->forw, sub, &tmpl, names, count);
    } else {
        LiC_reGetRefInfo(result, e, e->forw, &tmpl, names, count);
    }
}

}  // namespace

struct refInfoEntry *LiC_createTempRefInfoEntry(int objectType, const char *objectName, const char *keyName,
                                                const char *refValue, const char *keyValue) {
    static const char fn[] = "LiC_createTempRefInfoEntry";
    // Zeroed memory lets LiC_freeRefInfoEntry release an entry of which only some texts were
    // copied.
    auto *e = static_cast<refInfoEntry *>(calloc(1, sizeof(refInfoEntry)));
    if (!e) {
        LiC_logStepFailed(fn, "calloc");
        return nullptr;
    }
    e->objectType = objectType;
    bool ok = (!objectName || (e->objectName = strdup(objectName))) &&
              (!keyName || (e->keyName = strdup(keyName))) &&
              (!refValue || (e->refValue = strdup(refValue))) &&
              (!keyValue || (e->keyValue = strdup(keyValue)));
    if (!ok) {
        LiC_logStepFailed(fn, "putstr_");
        LiC_freeRefInfoEntry(e);
        return nullptr;
    }
    LiC_toUpperString(e->keyName);
    return e;
}

// Takes a void pointer so that it can be handed to listDestroy. It does not unlink the entry, so
// one still in a list must be taken out first.
void LiC_freeRefInfoEntry(void *entry) {
    auto *e = static_cast<refInfoEntry *>(entry);
    if (!e) return;
    free(e->objectName);
    free(e->keyName);
    free(e->refValue);
    free(e->keyValue);
    free(e);
}

int LiC_refInfoCmp(const struct refInfoEntry *a, const struct refInfoEntry *b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    // The list links are left out of the comparison, so a new entry can equal one already in a
    // list.
    return a->objectType == b->objectType && sameText(a->objectName, b->objectName) &&
                   sameText(a->keyName, b->keyName) && sameText(a->refValue, b->refValue) &&
                   sameText(a->keyValue, b->keyValue)
               ? 1
               : 0;
}

void LiC_freeGroupNameArray(char **names, int count) {
    // With a count of 0 nothing is freed, not even the array, so the count must be the one that
    // came with it.
    if (!names || count <= 0) return;
    for (int i = 0; i < count; i++) free(names[i]);
    free(names);
}

int LiC_initGroupNameArray(const char *groupName, char ***names, int *count) {
    if (!groupName || !names || !count) return -1;
    std::string copy(groupName);
    // LiC_trim works on a private copy, leaving the caller's name untouched. " ~grp@ " trims to
    // "~grp@", then loses both marks, and the forms are "grp", "grp@", "grp!" and "~grp".
    std::string name(LiC_trim(copy.data()));
    if (!name.empty() && name[0] == '~') name.erase(0, 1);
    if (!name.empty() && name.back() == '@') name.pop_back();
    if (name.empty()) return -1;
    const std::string forms[4] = {name, name + "@", name + "!", "~" + name};
    auto **arr = static_cast<char **>(calloc(4, sizeof(char *)));
    if (!arr) return -1;
    for (int i = 0; i < 4; i++)
        if (!(arr[i] = strdup(forms[i].c_str()))) {
            // Slots not yet filled are null from calloc, so freeing all four is fine. The outputs
            // are set only on success.
            LiC_freeGroupNameArray(arr, 4);
            return -1;
        }
    *names = arr;
    *count = 4;
    return 0;
}

int LiC_reGetRefInfo(struct namedList *result, struct listEntry *first, struct listEntry *end,
                     const struct refInfoEntry *tmpl, char **names, int count) {
    static const char fn[] = "LiC_reGetRefInfo";
    if (!result || !tmpl) return -1;
    for (listEntry *p = first; p && p != end; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (LiC_isValidItemInfoEntry(e) != 0) continue;
        if (e->multiValue) {
            auto *sub = static_cast<namedList *>(e->data);
            // A nested group is searched as a run of its own, so a whole value taken below covers
            // that group alone.
            LiC_reGetRefInfo(result, sub->forw, sub, tmpl, names, count);
            continue;
        }
        if (!e->data) continue;
        std::string text(static_cast<const char *>(e->data));
        // Keeps the text before the first comma, and for the comparison also drops what follows a
        // '+'. From "grp+2,5" the reference is "grp+2" and the compared name "grp". The match is
        // exact, including case.
        std::string refValue = text.substr(0, text.find(','));
        std::string cut = refValue.substr(0, refValue.find('+'));
        for (int i = 0; i < count; i++) {
            if (cut != names[i]) continue;
            refInfoEntry *ref = LiC_createTempRefInfoEntry(tmpl->objectType, tmpl->objectName, tmpl->keyName,
                                                           refValue.c_str(), tmpl->keyValue);
            if (!ref) {
                LiC_logStepFailed(fn, "LiC_createTempRefInfoEntry");
                return -1;
            }
            if (isShareKey(tmpl->keyName)) {
                // Builds the text from the complete run, not from the entry that matched. Two
                // matches in one run therefore give equal entries, and the second is dropped as
                // known.
                char *whole = LiC_getStringFromItemInfoEntry(first, end);
                if (!whole) {
                    LiC_logStepFailed(fn, "LiC_getStringFromItemInfoEntry");
                    LiC_freeRefInfoEntry(ref);
                    return -1;
                }
                free(ref->refValue);
                ref->refValue = whole;
            }
            bool known = false;
            for (listEntry *q = result->forw; q != result && !known; q = q->forw)
                known = LiC_refInfoCmp(static_cast<refInfoEntry *>(q), ref) == 1;
            if (known)
                LiC_freeRefInfoEntry(ref);
            else
                listInsertEntryAtBack(result, ref);
            // One reference per value is enough, so the other spellings are not tried.
            break;
        }
    }
    return 0;
}

struct namedList *LiC_getRefInfo(const char *groupName) {
    if (!groupName) {
        vq_syslog(LOG_ERR, "%s: null groupName", kGetRef);
        return nullptr;
    }
    char **names = nullptr;
    int count = 0;
    // A name with nothing left after trimming leaves the count at 0, so no value can match and the
    // returned list is empty.
    LiC_initGroupNameArray(groupName, &names, &count);
    namedList *result = listCreate("refList");
    if (!result) {
        LiC_logStepFailed(kGetRef, "listCreate");
        LiC_freeGroupNameArray(names, count);
        return nullptr;
    }
    hashTable *table = LiC_getItemTable();
    hashIter iter;
    refInfoEntry tmpl{};
    for (hashEnt *ent = table ? h_firstEnt_(table, &iter) : nullptr; ent; ent = h_nextEnt_(&iter)) {
        auto *item = static_cast<itemElement *>(ent->hData);
        if (!item || !item->section || !item->itemInfoList) continue;
        clearTemplate(tmpl);
        tmpl.objectType = LiC_getObjectType(item->section->name);
        std::string name(ent->keyname);
        // Cuts the table key at its last '@', so an '@' earlier in the name survives: "grp@@x"
        // gives "grp@". A key without '@' is kept whole.
        size_t at = name.rfind('@');
        tmpl.objectName = strdup(name.substr(0, at).c_str());
        char format = item->section->format;
        // An unknown format ends the whole search: the references found so far are freed and null
        // is returned.
        if (format != 'H' && format != 'V') {
            vq_syslog(LOG_ERR, "%s: section type<%c> is wrong", kGetRef, format);
            clearTemplate(tmpl);
            listDestroy(result, LiC_freeRefInfoEntry);
            LiC_freeGroupNameArray(names, count);
            return nullptr;
        }
        namedList *list = item->itemInfoList;
        // In an 'H' section the key is an entry of its own, and the values after it belong to it;
        // values before the first key are skipped. In a 'V' section each entry carries its key as
        // titleName, so no waiting is needed.
        bool keySeen = format == 'V';
        for (listEntry *p = list->forw; p != list; p = p->forw) {
            auto *e = static_cast<itemInfoEntry *>(p);
            if (format == 'H' && e->name == INFO_KEY) {
                // A key entry that holds several values has no single text, so the template's key
                // and value become null.
                setTemplateKey(tmpl, e->multiValue ? nullptr : static_cast<const char *>(e->data));
                keySeen = true;
                continue;
            }
            if (!keySeen || LiC_isValidItemInfoEntry(e) != 0) continue;
            if (format == 'V') setTemplateKey(tmpl, e->titleName);
            searchValue(result, e, tmpl, names, count);
        }
    }
    // The template still owns the texts of the last item. The entries in the list hold their own
    // copies and are unaffected.
    clearTemplate(tmpl);
    LiC_freeGroupNameArray(names, count);
    return result;
}
