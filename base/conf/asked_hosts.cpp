#include "base/conf/asked_hosts.h"

#include <cstdlib>
#include <cstring>

#include "base/hosts/cluster_info.h"
#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

const int kFirstRoom = 64;
const size_t kMaxWord = 4095;      // what the word reader gives at most
const size_t kMaxName = 256;       // host and cluster names are cut here
const int kOfficialNameArea = 1025;
const int kBadString = 122;  // "Bad string syntax."

// A word array under construction or kept between calls: count words in
// room places, the rest zero.
struct WordArray {
    char **words = nullptr;
    int count = 0;
    int room = 0;
};

struct AskedState {
    WordArray hosts;     // hlist / nhlist
    WordArray clusters;  // clist / nclist
};

AskedState asked;

void release(WordArray &a) {
    if (a.words != nullptr)
        for (int i = 0; i < a.count; ++i) free(a.words[i]);
    free(a.words);
    a = WordArray();
}

bool start(WordArray &a) {
    a.words = static_cast<char **>(calloc(kFirstRoom, sizeof(char *)));
    if (a.words == nullptr) return false;
    a.room = kFirstRoom;
    return true;
}

// Stores a copy of at most max characters of word; the array doubles when
// full. False when memory runs out.
bool append(WordArray &a, const char *word, size_t max) {
    if (a.count == a.room) {
        if (a.room > 0x3fffffff / 2) return false;
        auto **grown = static_cast<char **>(realloc(a.words, sizeof(char *) * static_cast<size_t>(a.room) * 2));
        if (grown == nullptr) return false;
        memset(grown + a.room, 0, sizeof(char *) * static_cast<size_t>(a.room));
        a.words = grown;
        a.room *= 2;
    }
    char *copy = strndup(word, max);
    if (copy == nullptr) return false;
    a.words[a.count++] = copy;
    return true;
}

int failMemory(WordArray &a) {
    release(a);
    vqerrno = 23;
    return -1;
}

// The next word of the list into word (size bytes); false at the end of the
// list and when the word reader refused a word too long for it (*refused).
bool nextWord(char **cursor, char *word, size_t size, bool *refused) {
    const int saved = vqerrno;
    vqerrno = 0;
    const bool got = getNextWord2_r(cursor, word, static_cast<int>(size)) != nullptr;
    *refused = !got && vqerrno != 0;
    if (!*refused) vqerrno = saved;
    return got;
}

// A list holding a word too long to read whole is no list.
int failLongWord(WordArray &a) {
    release(a);
    vqerrno = kBadString;
    return -1;
}

int s_getAskedHosts_(const char *text, char ***hosts, int *numHosts, int *badIdx, int resolve,
                     int handOver) {
    if (hosts == nullptr || numHosts == nullptr) {
        vqerrno = 3;
        return -1;
    }
    WordArray &a = asked.hosts;
    release(a);
    if (!start(a)) return failMemory(a);
    if (badIdx != nullptr) *badIdx = 0;

    bool unresolved = false;
    char *cursor = const_cast<char *>(text != nullptr ? text : "");
    char word[kMaxWord + 1];
    char official[kOfficialNameArea];
    bool refused = false;
    while (nextWord(&cursor, word, sizeof word, &refused)) {
        const char *keep = word;
        size_t max = kMaxWord;
        if (twc_strchr(word, '[') == nullptr && twc_strchr(word, ']') == nullptr) {
            word[kMaxName] = '\0';  // the buffer is longer than kMaxName
            max = kMaxName;
            if (vq_isclustername(word) <= 0 && resolve) {
                if (ns_getHostNameByName_(word, official, kOfficialNameArea) != nullptr) {
                    keep = official;
                    max = kOfficialNameArea - 1;
                } else if (!unresolved) {
                    unresolved = true;
                    if (badIdx != nullptr) *badIdx = a.count;
                }
            }
        }
        if (!append(a, keep, max)) return failMemory(a);
    }
    if (refused) return failLongWord(a);

    *hosts = a.words;
    *numHosts = a.count;
    if (handOver) a = WordArray();
    if (unresolved) {
        vqerrno = 46;
        return -1;
    }
    return 0;
}

}  // namespace

int getAskedHosts_(const char *text, char ***hosts, int *numHosts, int *badIdx, int resolve) {
    return s_getAskedHosts_(text, hosts, numHosts, badIdx, resolve, 0);
}

int getAskedHosts2_(const char *text, char ***hosts, int *numHosts, int *badIdx, int resolve) {
    return s_getAskedHosts_(text, hosts, numHosts, badIdx, resolve, 1);
}

int getAskedClusters_(const char *text, char ***clusters, int *numClusters) {
    if (clusters == nullptr || numClusters == nullptr) {
        vqerrno = 3;
        return -1;
    }
    WordArray &a = asked.clusters;
    release(a);
    if (!start(a)) return failMemory(a);
    char *cursor = const_cast<char *>(text != nullptr ? text : "");
    char word[kMaxWord + 1];
    bool refused = false;
    while (nextWord(&cursor, word, sizeof word, &refused))
        if (!append(a, word, kMaxName)) return failMemory(a);
    if (refused) return failLongWord(a);
    *clusters = a.words;
    *numClusters = a.count;
    return 0;
}
