#include "batchconf/usershosts/member_sets.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/hosts/host_name_index.h"
#include "base/hosts/name_service.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/token_lists.h"

// The two look-up tables are made on first use: a user group is only ever
// asked by text, a host group by host name (and by text when later groups
// are checked against it).
struct memberSet {
    const char *list = nullptr;  // the memberList the set describes
    size_t length = 0;           // its length
    size_t room = 0;             // bytes allocated for it (at least length + 1)
    int count = 0;               // words in the list
    const char *joined = nullptr;  // the member text last written in the joined form
    bool haveWords = false;
    hashTable words{};      // each word as written, once haveWords
    bool haveHosts = false;
    hostNameIndex hosts{};  // each word as a host name, once haveHosts

    memberSet() = default;
    memberSet(const memberSet &) = delete;
    memberSet &operator=(const memberSet &) = delete;
    ~memberSet() { reset(); }

    void reset() {
        if (words.slotPtr != nullptr) h_freeRefTab_(&words);
        words = hashTable{};
        hostIndexClear_(&hosts);
        haveWords = haveHosts = false;
        list = nullptr;
        length = room = 0;
        count = 0;
        joined = nullptr;
    }

    bool addWord(const std::string &w) {
        if (words.slotPtr == nullptr) h_initTab_(&words, 64);
        return h_addEnt_(&words, w.c_str(), nullptr) != nullptr;
    }

    // Records a word appended to the list in the tables made so far.
    bool add(const char *word, size_t len) {
        std::string w(word, len);
        if (haveWords && !addWord(w)) return false;
        if (haveHosts && !hostIndexAdd_(&hosts, w.c_str(), count)) return false;
        count++;
        return true;
    }

    // Calls fn(word, length) for each word of the list (separated by blanks).
    template <typename F>
    bool eachWord(F fn) const {
        const char *p = list;
        while (p && *p) {
            while (*p == ' ') p++;
            const char *start = p;
            while (*p && *p != ' ') p++;
            if (p > start && !fn(start, static_cast<size_t>(p - start))) return false;
        }
        return true;
    }

    bool makeWords() {
        if (haveWords) return true;
        haveWords = eachWord([this](const char *w, size_t n) { return addWord(std::string(w, n)); });
        return haveWords;
    }

    bool makeHosts() {
        if (haveHosts) return true;
        int at = 0;
        haveHosts = eachWord(
            [this, &at](const char *w, size_t n) { return hostIndexAdd_(&hosts, std::string(w, n).c_str(), at++) == 1; });
        return haveHosts;
    }

    // Makes the set again for the text.
    void rebuild(const char *text) {
        reset();
        if (text == nullptr) return;
        list = text;
        eachWord([this](const char *, size_t) {
            count++;
            return true;
        });
        length = strlen(text);
        room = length + 1;
    }
};

namespace {

std::unordered_map<const groupInfoEnt *, std::unique_ptr<memberSet>> &sets() {
    static std::unordered_map<const groupInfoEnt *, std::unique_ptr<memberSet>> s;
    return s;
}

int g_scopes = 0;

// Within a scope only addMember changes a list: the same pointer is the same
// text.
bool describes(const memberSet &set, const char *list) {
    return list == nullptr ? set.list == nullptr && set.count == 0 : set.list == list;
}

}  // namespace

memberSetScope_::memberSetScope_() { g_scopes++; }

memberSetScope_::~memberSetScope_() {
    if (--g_scopes == 0) sets().clear();
}

memberSet *memberSetOf_(groupInfoEnt *group) {
    if (group == nullptr || g_scopes == 0) return nullptr;
    std::unique_ptr<memberSet> &slot = sets()[group];
    if (!slot) slot = std::make_unique<memberSet>();
    if (!describes(*slot, group->memberList)) slot->rebuild(group->memberList);
    return slot.get();
}

int memberSetHasWord_(memberSet *set, const char *word) {
    if (set == nullptr || word == nullptr || set->count == 0) return 0;
    if (!set->makeWords()) return hasToken_(set->list, word);
    return h_getEnt_(&set->words, word) != nullptr ? 1 : 0;
}

int memberSetHasHost_(memberSet *set, const char *name) {
    if (set == nullptr || name == nullptr || set->count == 0) return 0;
    if (!set->makeHosts()) {
        // No memory for the index: the list's words one by one.
        int found = 0;
        set->eachWord([&found, name](const char *w, size_t n) {
            found = equalHost_(std::string(w, n).c_str(), name);
            return found == 0;
        });
        return found;
    }
    return hostIndexFind_(&set->hosts, name) >= 0 ? 1 : 0;
}

namespace {

// The append without a set: the list measured and grown to fit.
int appendMeasured(groupInfoEnt *group, const char *word, size_t len) {
    static const char *kFn = "addMember";
    if (group->memberList == nullptr) {
        group->memberList = strdup(word);
        if (group->memberList == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(len + 1));
            vqberrno = 55;
            return 0;
        }
        return 1;
    }
    size_t have = strlen(group->memberList);
    size_t size = have + len + 2;
    auto *grown = static_cast<char *>(myrealloc(group->memberList, size));
    if (grown == nullptr) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "myrealloc", static_cast<int>(size));
        vqberrno = 55;
        return 0;
    }
    grown[have] = ' ';
    memcpy(grown + have + 1, word, len + 1);
    group->memberList = grown;
    return 1;
}

}  // namespace

int memberSetAppend_(groupInfoEnt *group, const char *word) {
    static const char *kFn = "addMember";
    if (group == nullptr || word == nullptr) return 0;
    size_t len = strlen(word);
    memberSet *set = memberSetOf_(group);
    if (set == nullptr) return appendMeasured(group, word, len);
    if (group->memberList == nullptr) {
        char *list = strdup(word);
        if (list == nullptr) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(len + 1));
            vqberrno = 55;
            return 0;
        }
        group->memberList = list;
        set->list = list;
        set->length = len;
        set->room = len + 1;
    } else {
        size_t need = set->length + len + 2;
        if (need > set->room) {
            size_t room = set->room * 2 > need ? set->room * 2 : need;
            auto *grown = static_cast<char *>(myrealloc(group->memberList, room));
            if (grown == nullptr) {
                vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "myrealloc", static_cast<int>(need));
                vqberrno = 55;
                return 0;
            }
            group->memberList = grown;
            set->room = room;
        }
        char *end = group->memberList + set->length;
        end[0] = ' ';
        memcpy(end + 1, word, len + 1);
        set->list = group->memberList;
        set->length += len + 1;
    }
    if (strchr(word, ' ') != nullptr || (len > 0 && !set->add(word, len))) {
        // The list is whole; the set is made again at the next use.
        sets().erase(group);
    }
    return 1;
}

int memberSetJoined_(groupInfoEnt *group, const char *text) {
    memberSet *set = memberSetOf_(group);
    return set != nullptr && text != nullptr && set->joined == text ? 1 : 0;
}

void memberSetNoteJoined_(groupInfoEnt *group, const char *text) {
    if (memberSet *set = memberSetOf_(group)) set->joined = text;
}

void memberSetForget_(const groupInfoEnt *group) {
    if (g_scopes > 0) sets().erase(group);
}
