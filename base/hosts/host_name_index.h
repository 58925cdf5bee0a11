// A name index beside a table of hosts searched by equalHost_: host names are
// compared ignoring case, and a name equals every name it is a leading run of
// whole labels of ("hostA" equals "hostA.site" and "HOSTA.site.org"). The
// index answers, in a few hash look-ups, the first table position whose name
// equals the asked one.
//
// The index keeps positions, never the table: the caller adds each entry's
// name with its position as the table grows, and clears the index when
// entries move, leave or change their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct hostNameRuns_;
class hostNameKeyList;

// A name prepared for the index: folded to lower case (the C locale's: only
// A-Z change) and hashed once, in one pass, for any number of look-ups and
// adds in any index. Short names stay in the key itself.
class hostNameKey {
public:
    hostNameKey() = default;
    explicit hostNameKey(const char *name) { assign(name); }
    hostNameKey(const hostNameKey &) = delete;
    hostNameKey &operator=(const hostNameKey &) = delete;

    // Prepares the name (a null name as ""). false when memory ran out for
    // a long name: the key is then unusable (ok() false).
    bool assign(const char *name);
    bool ok() const { return ok_; }
    std::string_view text() const { return text_; }

    // hash[i] and end[i] for the run ending before the (i + 1)th '.', the
    // whole name's last (hash[count - 1]). Names with more labels than there
    // is room for (dots > count - 1) have their further runs hashed when
    // they are used.
    static constexpr size_t kRoom = 8;
    uint32_t hash[kRoom];
    uint32_t end[kRoom];
    size_t count = 0;
    size_t dots = 0;

private:
    friend class hostNameKeyList;
    bool ok_ = false;
    std::string_view text_;
    char small_[256];
    std::string big_;
};

// Keys kept for names asked again and again (a site's cluster names, each
// looked up in the host table as the host lines name them): a key taken
// back is the one its name was prepared into, without the name being read
// or folded again. One text and one array for all the keys.
class hostNameKeyList {
public:
    // Appends a copy of the key (ok() ones only). false when memory ran out:
    // the list is then as it was.
    bool add(const hostNameKey &key);
    // Makes `key` the ith key added. false (the key untouched) past the end,
    // or when memory ran out for a long name (the key is then unusable).
    bool get(size_t i, hostNameKey &key) const;
    size_t size() const { return starts_.size(); }
    void clear();
    // Makes room for `keys` more keys of about a host name's length; nothing
    // when memory runs out (the adds then grow the list as they go).
    void reserve(size_t keys);

private:
    std::string texts_;  // the keys' folded texts, one after another
    // Per key: its text's offset and length, its dots, its count of runs,
    // then that many hashes and as many ends.
    std::vector<uint32_t> words_;
    std::vector<uint32_t> starts_;  // where each key's words start
};

struct hostNameIndex {
    // Every leading run of labels of a name (the whole name included) -> the
    // first position having it, and the first position whose whole name it
    // is. Made on the first add; a zeroed record has none.
    struct hostNameRuns_ *runs;
    int count;     // entries added since the last clear
    int sizeHint;  // names to make room for at first (0: a small table); kept by a clear
};

// Makes the index empty (a zeroed record is empty too). Frees what it held.
void hostIndexClear_(struct hostNameIndex *index);
// Records the name at a position; positions must be added in increasing
// order. 1, or 0 when memory runs out (the index is then cleared and must be
// rebuilt).
int hostIndexAdd_(struct hostNameIndex *index, const char *name, int position);
// The first position whose name equals the name by equalHost_, or -1.
int hostIndexFind_(const struct hostNameIndex *index, const char *name);

// The same for a prepared name (a key that is not ok() is never found and
// never added).
int hostIndexAddKey_(struct hostNameIndex *index, const hostNameKey &key, int position);
int hostIndexFindKey_(const struct hostNameIndex *index, const hostNameKey &key);
// 1 when the name equals the one the key was prepared from as equalHost_
// tells, case folded as the key folds it (A-Z only); 0 otherwise, when
// equalHost_, folding more in some locales, may still tell them equal.
// `room` bytes may be read at name (the name's array), whatever its NUL.
int hostKeyEquals_(const hostNameKey &key, const char *name, size_t room = 0);
// 1 when no two names of the index are equal by equalHost_ as far as it can
// tell at once: every name has as many labels as every other (fewer than 64)
// and none was added twice (as folded); 0 otherwise, when some may be. An
// empty index is 1.
int hostIndexDistinct_(const struct hostNameIndex *index);
// Asks the memory for the slots a look-up or an add of the key starts at, so
// that work done before them overlaps the wait.
void hostIndexPrefetch_(const struct hostNameIndex *index, const hostNameKey &key);
