/*
 * Builds and searches texts in which a blank follows each name. putIntoList looks for a repeat,
 * grows the buffer if needed, then appends. With an index it uses a hash table of the words and a
 * remembered length; syncIndex first checks that these still fit the text and rebuilds them if
 * not. The caller owns both list and index, and the index refers to the text without owning it.
 */
#include "batchconf/paramsqueues/name_lists.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

// Records every blank-separated word of text[0, len) in the index.
bool indexWords(nameListIndex_ *index, const char *text, size_t len) {
    size_t i = 0;
    while (i < len) {
        while (i < len && text[i] == ' ') i++;
        size_t start = i;
        while (i < len && text[i] != ' ') i++;
        // False when the rest of the text was only blanks, as after the last name.
        if (i > start) {
            std::string word(text + start, i - start);
            if (!h_addEnt_(&index->words, word.c_str(), nullptr)) return false;
        }
    }
    return true;
}

// Makes the index describe the list; false when memory ran out.
bool syncIndex(nameListIndex_ *index, const char *list, int capacity) {
    // The index is trusted when the pointer is unchanged and the text still ends at the remembered
    // length. The capacity test comes before the read of list[used] to keep it inside the buffer.
    if (index->words.slotPtr && index->text == list && list && index->used < static_cast<size_t>(capacity) &&
        list[index->used] == '\0')
        return true;
    h_freeRefTab_(&index->words);
    h_initTab_(&index->words, 64);
    index->text = list;
    index->used = list ? strlen(list) : 0;
    return index->words.slotPtr && indexWords(index, list ? list : "", index->used);
}

// 1 when the name is one word of the indexed list (names holding a blank
// never are, as with isInList).
int indexHas(nameListIndex_ *index, const char *name) {
    // A name with a blank would be stored as several words, so the whole name can never be found
    // as one.
    if (!name[0] || strchr(name, ' ')) return 0;
    return h_getEnt_(&index->words, name) != nullptr;
}

}  // namespace

nameListIndex_::~nameListIndex_() { h_freeRefTab_(&words); }

int isInList(const char *list, const char *name) {
    if (!list || !name || !list[0] || !name[0]) return 0;
    return hasToken_(list, name);
}

char *putIntoList(char **list, int *capacity, const char *name, const char *context, nameListIndex_ *index) {
    if (!list || !capacity) return nullptr;
    if (!name) return *list;
    if (index && !syncIndex(index, *list, *capacity)) index = nullptr;  // no memory: walk the text
    if (index ? indexHas(index, name) : isInList(*list, name)) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5392, "%s: %s is repeatedly specified %s; ignoring"),
                  "putIntoList", name, context ? context : "");
        return *list;
    }
    size_t used = index ? index->used : (*list ? strlen(*list) : 0);
    size_t nameLen = strlen(name);
    // Two extra bytes cover the trailing blank and the terminator.
    size_t need = used + nameLen + 2;
    size_t cap = *capacity > 0 ? static_cast<size_t>(*capacity) : 1;
    // Capacity doubles until it exceeds need. For an empty list of capacity 0 and the name "abc",
    // need is 5 and cap goes 1, 2, 4, 8.
    if (!*list || cap <= need) {
        while (cap <= need) cap *= 2;
        auto *grown = static_cast<char *>(realloc(*list, cap));
        if (!grown) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), "putIntoList",
                      "myrealloc", static_cast<int>(cap));
            // A failed realloc leaves the old block allocated, so it has to be freed here.
            free(*list);
            *list = nullptr;
            // Makes the next call rebuild the index instead of matching it against the freed text.
            if (index) index->text = nullptr;
            vqberrno = 55;
            return nullptr;
        }
        if (!*list) grown[0] = '\0';
        *list = grown;
        *capacity = static_cast<int>(cap);
    }
    memcpy(*list + used, name, nameLen);
    (*list)[used + nameLen] = ' ';
    (*list)[used + nameLen + 1] = '\0';
    if (index) {
        // realloc may have moved the text. The pointer and the new end are recorded together,
        // since syncIndex compares both.
        index->text = *list;
        index->used = used + nameLen + 1;
        if (!indexWords(index, name, nameLen)) index->text = nullptr;  // read again next time
    }
    return *list;
}
