/*
 * Converts word lists between a blank-separated text and an allocated array of word copies, and
 * searches or edits the text form. Adding and searching split the text into temporary words, while
 * removal goes through the array: split, clear the match, join again. These three share
 * wordMatches and its '~' and '+' rules; hasToken_ compares plain text instead. Edited texts are
 * heap strings owned by the caller and replaced through their address.
 */
#include "batchconf/usershosts/token_lists.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/name_service.h"
#include "batch/core/batch_errno.h"

namespace {

std::vector<std::string> splitWords(const char *text) {
    std::vector<std::string> words;
    if (!text) return words;
    const char *p = text;
    while (*p) {
        while (*p == ' ') p++;
        const char *start = p;
        while (*p && *p != ' ') p++;
        // Trailing blanks leave an empty stretch at the end, which must not count as a word: "a  b
        // " gives two.
        if (p > start) words.emplace_back(start, p - start);
    }
    return words;
}

// The listed word reduced for comparison: no leading '~', nothing from its
// first '+'.
std::string listedKey(const char *listed) {
    // The '~' goes first, then the tail: "~grp+5" becomes "grp".
    if (*listed == '~') listed++;
    const char *plus = strchr(listed, '+');
    return plus ? std::string(listed, plus - listed) : std::string(listed);
}

// Only the listed word is cut at '+'. In a text comparison, a given "grp" matches a listed
// "grp+5", but a given "grp+5" does not.
bool wordMatches(const char *listed, const char *word, int hostCompare) {
    if (*word == '~') word++;
    std::string key = listedKey(listed);
    if (key == word) return true;
    return hostCompare && sameHost_(key.c_str(), word);
}

// Position of the first listed word matching the word, or -1.
int findWord(char **array, int count, const char *word, int hostCompare) {
    for (int i = 0; i < count; i++)
        if (array[i] && wordMatches(array[i], word, hostCompare)) return i;
    return -1;
}

}  // namespace

void freeWordArray_(char **array, int count) {
    if (!array) return;
    // Null slots are harmless to free, so an array with a removed word can be released with its
    // full count.
    for (int i = 0; i < count; i++) free(array[i]);
    free(array);
}

int Str2ArrayList(const char *text, char ***array) {
    *array = nullptr;
    std::vector<std::string> words = splitWords(text);
    if (words.empty()) return 0;
    char **out = static_cast<char **>(calloc(words.size(), sizeof(char *)));
    if (!out) {
        vqberrno = 55;
        return 0;
    }
    for (size_t i = 0; i < words.size(); i++) {
        out[i] = strdup(words[i].c_str());
        if (!out[i]) {
            // Only the first i slots hold copies at this point.
            freeWordArray_(out, static_cast<int>(i));
            vqberrno = 55;
            return 0;
        }
    }
    *array = out;
    return static_cast<int>(words.size());
}

int Str2UniqueArrayList(const char *text, char ***array) {
    // Str2ArrayList does not clear the error, so it is reset here; after a 0 result, 55 then means
    // no memory.
    vqberrno = 0;
    *array = nullptr;
    char **all = nullptr;
    int n = Str2ArrayList(text, &all);
    if (n == 0) return 0;
    int kept = 0;
    // Compacts in place; kept never passes i, so no unread word is overwritten. "a b a c" frees
    // the second a, moves c to slot 2 and returns 3.
    for (int i = 0; i < n; i++) {
        bool seen = false;
        for (int j = 0; j < kept; j++)
            if (strcmp(all[j], all[i]) == 0) {
                seen = true;
                break;
            }
        if (seen) {
            free(all[i]);
        } else {
            all[kept++] = all[i];
        }
        // A freed or moved word must not stay reachable from its old slot.
        if (i >= kept) all[i] = nullptr;
    }
    *array = all;
    return kept;
}

int ArrayList2Str(char **text, char **array, int count) {
    // The old text goes first, so the array's words must not point into it.
    free(*text);
    *text = nullptr;
    if (!array || count <= 0) return 1;
    std::string joined;
    for (int i = 0; i < count; i++)
        if (array[i]) {
            joined += array[i];
            joined += ' ';
        }
    if (!joined.empty()) *text = strdup(joined.c_str());
    return 1;
}

int searchTokenInString(const char *text, const char *word) {
    if (!text || !word) return 0;
    for (const std::string &listed : splitWords(text))
        if (wordMatches(listed.c_str(), word, 0)) return 1;
    return 0;
}

int addToken2String(char **text, const char *word, int hostCompare) {
    if (!text || !word) return 0;
    for (const std::string &listed : splitWords(*text))
        if (wordMatches(listed.c_str(), word, hostCompare)) return 1;
    std::string grown = *text ? *text : "";
    // A text without a closing blank would otherwise fuse with the new word: "a" plus "b" must
    // give "a b ".
    if (!grown.empty() && grown.back() != ' ') grown += ' ';
    grown += word;
    grown += ' ';
    // The copy is made before the old text is freed, so a failed allocation leaves the list
    // unchanged.
    char *copy = strdup(grown.c_str());
    if (!copy) {
        vqberrno = 55;
        return 0;
    }
    free(*text);
    *text = copy;
    return 1;
}

int removeTokenFromString(char **text, const char *word, int hostCompare) {
    if (!text || !word) return 0;
    char **array = nullptr;
    int n = Str2ArrayList(*text, &array);
    int at = findWord(array, n, word, hostCompare);
    if (at >= 0) {
        free(array[at]);
        // The hole is skipped by ArrayList2Str and tolerated by freeWordArray_, so n stays valid
        // for both.
        array[at] = nullptr;
    }
    ArrayList2Str(text, array, n);
    freeWordArray_(array, n);
    return 1;
}

int hasToken_(const char *list, const char *word) {
    if (!list || !word) return 0;
    size_t len = strlen(word);
    const char *p = list;
    while (*p) {
        while (*p == ' ') p++;
        const char *start = p;
        while (*p && *p != ' ') p++;
        // Comparing lengths first stops "ab" from matching the start of "abc".
        if (len > 0 && static_cast<size_t>(p - start) == len && strncmp(start, word, len) == 0) return 1;
    }
    return 0;
}
