// Name index for tables searched by equalHost_.
//
// Two names are equal when the shorter is, ignoring case, a leading part of
// the longer that ends where the longer ends or has a '.'. So a table name T
// equals an asked name Q when Q is one of T's leading label runs (T itself
// included), or T is one of Q's. One table of label runs answers both: each
// run's entry holds the first position having that run, and the first
// position whose whole name is that run. Keys are kept in lower case.
//
// The table is built once per read of a site's host list, so it keeps no
// allocation per entry: open addressing over one slot array, and the names'
// bytes in one text, where every run of a name is the name's text up to the
// run's end.
//
// The shorter runs of k labels are only needed to answer a name of k labels
// when some name of the table has more. Until such a name is asked, the
// table holds whole names alone (a third of the entries for a site's
// "host.domain.tld" names, and a single probe per add); the first such
// question enters the runs of k labels of every name noted so far, and every
// later add enters its own. A site asks its hosts by their first label, or
// by their whole names, and no table enters more than it is asked for.
#include "base/hosts/host_name_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

struct hostNameRuns_ {
    // Sixteen bytes, four to a cache line: a site's table is probed at
    // random, once or twice for every host.
    struct slot {
        uint32_t hash;
        uint32_t keyEnd;  // offset in names where the key ends
        uint32_t run;     // first position having the key as a run, + 1 (0: a free slot)
        uint32_t whole;   // first position whose whole name is the key, + 1 (0: none)
    };
    std::vector<slot> slots;  // a power of two long, at most half full
    std::string names;        // the names noted, each followed by a NUL
    size_t used = 0;
    // Bit k - 1 set when the runs of k labels (k < 64) of every name are
    // entered. A slot's run is the first position having its key as a run
    // once the runs of its key's labels are entered; its whole until then.
    uint64_t runLabels = 0;
    size_t maxDots = 0;               // the most dots of a whole name noted
    // The names in the text, in the order added: each one's position, length
    // and dots (a name's runs are entered without reading the names that
    // have none).
    struct noted {
        uint32_t position;
        uint32_t length;
        uint32_t dots;
    };
    std::vector<noted> positions;
    // Bit k set when some whole name has k + 1 labels (the last bit: 64 or
    // more): a run of the asked name with no whole name of its length is not
    // looked up.
    uint64_t wholeLabels = 0;
    bool repeatedWhole = false;  // a whole name was noted twice (as folded)

    static uint64_t labelBit(size_t labels) { return uint64_t{1} << (labels > 64 ? 63 : labels - 1); }

    // A key is hashed eight bytes at a time from its start, the last word
    // holding only the key's own bytes, and its length last: the state after
    // a run's whole words is the same for every longer run, so one pass over
    // a name hashes all its runs.
    static constexpr uint64_t kHashStart = 14695981039346656037ull;
    static uint64_t hashWord(uint64_t h, uint64_t word) {
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 31);
    }
    static uint32_t hashEnd(uint64_t h, uint64_t tail, size_t len) {
        h = hashWord(h, tail) ^ (static_cast<uint64_t>(len) * 0x9e3779b97f4a7c15ull);
        h *= 0x94d049bb133111ebull;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    // The first `bytes` bytes of the word at p, the rest zero (p may end there).
    static uint64_t partWord(const char *p, size_t bytes) {
        uint64_t w = 0;
        memcpy(&w, p, bytes);
        return w;
    }
    // The first `bytes` (< 8) bytes of the word at p, where a whole word may
    // be read.
    static uint64_t maskedWord(const char *p, size_t bytes) {
        uint64_t w;
        memcpy(&w, p, 8);
        return w & ((uint64_t{1} << (8 * bytes)) - 1);
    }
    static uint32_t hashOf(std::string_view key) {
        uint64_t h = kHashStart;
        size_t whole = key.size() / 8;
        for (size_t k = 0; k < whole; k++) h = hashWord(h, partWord(key.data() + 8 * k, 8));
        return hashEnd(h, partWord(key.data() + 8 * whole, key.size() % 8), key.size());
    }

    // Room for `more` keys without growing.
    void reserveFor(size_t more) {
        size_t room = slots.empty() ? 64 : slots.size();
        while ((used + more) * 2 > room) room *= 2;
        if (room != slots.size()) grow(room);
    }

    // Asks the memory for the slot where a probe for the hash starts (the
    // probes of one name go to unrelated places; their misses overlap).
    // Always inlined: a call to a function that only prefetches is taken
    // for one without effects and dropped whole.
    [[gnu::always_inline]] void prefetch(uint32_t hash) const {
        if (!slots.empty()) __builtin_prefetch(&slots[hash & (slots.size() - 1)]);
    }

    // A stored key runs from the start of its name to its end. Keys hold no
    // NUL, so the stored key equals one that ends where it ends when the text
    // before is the same and starts a name (the text's start, or after the
    // NUL of the name before).
    bool keyIs(const slot &s, std::string_view key) const {
        size_t end = s.keyEnd;
        if (end < key.size()) return false;
        size_t start = end - key.size();
        return (start == 0 || names[start - 1] == '\0') && memcmp(names.data() + start, key.data(), key.size()) == 0;
    }

    // Adds a folded name to the text: the offset where it starts. Throws on
    // no memory.
    uint32_t addName(std::string_view name) {
        size_t at = names.size();
        if (at + name.size() + 1 > UINT32_MAX) throw std::bad_alloc();
        names.append(name.data(), name.size());
        names.push_back('\0');
        return static_cast<uint32_t>(at);
    }

    // The slot holding the key, or the free slot where it would go.
    size_t probe(std::string_view key, uint32_t hash) const {
        size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            const slot &s = slots[i];
            if (s.run == 0 || (s.hash == hash && keyIs(s, key))) return i;
        }
    }

    const slot *find(std::string_view key, uint32_t hash) const {
        if (slots.empty()) return nullptr;
        const slot &s = slots[probe(key, hash)];
        return s.run != 0 ? &s : nullptr;
    }

    // Throws on no memory, the slots left as they were.
    [[gnu::noinline]] void grow(size_t room) {
        std::vector<slot> bigger(room);  // zeroed: every slot free
        size_t mask = room - 1;
        for (const slot &s : slots) {
            if (s.run == 0) continue;
            size_t i = static_cast<size_t>(s.hash) & mask;
            while (bigger[i].run != 0) i = (i + 1) & mask;
            bigger[i] = s;
        }
        slots.swap(bigger);
    }

    // Records the position for the key, a run of the name added at nameAt:
    // as a run, and as a whole name of `labels` labels when whole; the first
    // position of each kind stays. Throws on no memory.
    [[gnu::always_inline]] void note(std::string_view key, uint32_t hash, uint32_t nameAt, uint32_t position,
                                     bool whole, size_t labels) {
        if ((used + 1) * 2 > slots.size()) grow(slots.empty() ? 64 : slots.size() * 2);
        slot &s = slots[probe(key, hash)];
        if (s.run == 0) {
            s.hash = hash;
            s.keyEnd = nameAt + static_cast<uint32_t>(key.size());
            s.run = position + 1;
            used++;
        } else if (position + 1 < s.run) {
            s.run = position + 1;  // a run entered after its whole names
        }
        if (whole && s.whole != 0) repeatedWhole = true;
        if (whole && s.whole == 0) {
            s.whole = position + 1;
            wholeLabels |= labelBit(labels);
        }
    }

    // Where the run of k labels of a name ends (its kth '.'), or npos.
    static size_t runEnd(std::string_view name, size_t k) {
        size_t dot = std::string_view::npos;
        for (size_t seen = 0; seen < k; seen++) {
            dot = name.find('.', dot + 1);
            if (dot == std::string_view::npos) break;
        }
        return dot;
    }

    // Enters the run of k labels of every name noted that has one, under
    // the position the name was added with (the text holds the names in the
    // order added). Throws on no memory, leaving the table as it was.
    void enterRuns(size_t k) {
        size_t more = 0;
        for (const noted &n : positions) more += n.dots >= k;
        reserveFor(more);
        size_t start = 0;
        for (const noted &n : positions) {
            if (n.dots >= k) {
                std::string_view name(names.data() + start, n.length);
                std::string_view run = name.substr(0, runEnd(name, k));
                note(run, hashOf(run), static_cast<uint32_t>(start), n.position, false, 0);
            }
            start += n.length + 1;
        }
        runLabels |= uint64_t{1} << (k - 1);
    }

    // The first position whose whole name equals the asked one (folded) by
    // equalHost_, found by a walk of the whole names: the answer when the
    // shorter runs could not be entered.
    int walkWholes(std::string_view asked) const {
        int best = -1;
        for (const slot &s : slots) {
            if (s.whole == 0) continue;
            size_t start = s.keyEnd;
            while (start > 0 && names[start - 1] != '\0') start--;
            std::string_view name(names.data() + start, s.keyEnd - start);
            std::string_view shorter = name.size() < asked.size() ? name : asked;
            std::string_view longer = name.size() < asked.size() ? asked : name;
            if (longer.substr(0, shorter.size()) != shorter ||
                (longer.size() > shorter.size() && longer[shorter.size()] != '.'))
                continue;
            int at = static_cast<int>(s.whole) - 1;
            if (best < 0 || at < best) best = at;
        }
        return best;
    }
};

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = kOnes * 0x80;

// The last `bytes` (1 to 7) bytes of a name of n bytes at p, as the low
// bytes of a word, the rest zero; no byte past the name is read.
uint64_t tailWord(const char *p, size_t n, size_t bytes) {
    if (n >= 8) {
        uint64_t w;
        memcpy(&w, p + n - 8, 8);
        return w >> (8 * (8 - bytes));
    }
    // The whole name is the tail: two overlapping loads, or single bytes.
    if (bytes >= 4) {
        uint32_t lo, hi;
        memcpy(&lo, p, 4);
        memcpy(&hi, p + bytes - 4, 4);
        return lo | (static_cast<uint64_t>(hi) << (8 * (bytes - 4)));
    }
    auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
    return byte(0) | byte(bytes / 2) | byte(bytes - 1);
}

// A-Z to a-z, bytes above 0x7f left alone: the high bit of each byte of
// geA/gtZ tells whether its low seven bits are >= 'A' / > 'Z'.
uint64_t foldWord(uint64_t w) {
    uint64_t low7 = w & ~kHigh;
    uint64_t geA = low7 + kOnes * (0x80 - 'A');
    uint64_t gtZ = low7 + kOnes * (0x80 - 'Z' - 1);
    return w | ((geA & ~gtZ & ~w & kHigh) >> 2);
}

// The high bit of each byte of w that is a '.'.
uint64_t dotsIn(uint64_t w) {
    uint64_t x = w ^ (kOnes * '.');
    return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

}  // namespace

bool hostNameKey::assign(const char *name) {
    if (name == nullptr) name = "";
    size_t n = strlen(name);
    ok_ = false;
    count = dots = 0;
    text_ = {};
    if (n >= UINT32_MAX) return false;
    // Whole words are written: room for the last one's spare bytes.
    size_t padded = (n / 8 + 1) * 8;
    char *out = small_;
    if (padded > sizeof(small_)) {
        try {
            big_.resize(padded);
        } catch (const std::bad_alloc &) {
            return false;
        }
        out = big_.data();
    }
    // Kept in locals: the stores to out may alias the members.
    size_t runs = 0;
    size_t dotCount = 0;
    uint32_t ends[kRoom];
    auto noteDots = [&](uint64_t zero, size_t at) {
        while (zero != 0) {
            if (runs + 1 < kRoom) ends[runs++] = static_cast<uint32_t>(at + static_cast<size_t>(__builtin_ctzll(zero)) / 8);
            dotCount++;
            zero &= zero - 1;
        }
    };
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
        uint64_t w;
        memcpy(&w, name + at, 8);
        w = foldWord(w);
        memcpy(out + at, &w, 8);
        noteDots(dotsIn(w), at);
    }
    // The last word's zeros follow the name (a word of them when the name
    // fills its words).
    uint64_t last = at < n ? foldWord(tailWord(name, n, n - at)) : 0;
    memcpy(out + at, &last, 8);
    noteDots(dotsIn(last), at);  // the zeros are no dots
    ends[runs++] = static_cast<uint32_t>(n);
    // The runs end in increasing order: the whole words before each are
    // mixed once.
    uint64_t h = hostNameRuns_::kHashStart;
    size_t mixed = 0;  // words mixed into h
    for (size_t r = 0; r < runs; r++) {
        size_t e = ends[r];
        for (; (mixed + 1) * 8 <= e; mixed++) h = hostNameRuns_::hashWord(h, hostNameRuns_::partWord(out + 8 * mixed, 8));
        hash[r] = hostNameRuns_::hashEnd(h, hostNameRuns_::maskedWord(out + 8 * mixed, e % 8), e);
        end[r] = ends[r];
    }
    count = runs;
    dots = dotCount;
    text_ = std::string_view(out, n);
    ok_ = true;
    return true;
}

bool hostNameKeyList::add(const hostNameKey &key) {
    if (!key.ok() || texts_.size() + key.text().size() > UINT32_MAX) return false;
    size_t textsWere = texts_.size();
    size_t wordsWere = words_.size();
    try {
        texts_.append(key.text());
        // Appended word by word: a cluster's thousands of keys go in one
        // after another, and the arrays grow by doubling.
        words_.push_back(static_cast<uint32_t>(textsWere));
        words_.push_back(static_cast<uint32_t>(key.text().size()));
        words_.push_back(static_cast<uint32_t>(key.dots));
        words_.push_back(static_cast<uint32_t>(key.count));
        for (size_t i = 0; i < key.count; i++) words_.push_back(key.hash[i]);
        for (size_t i = 0; i < key.count; i++) words_.push_back(key.end[i]);
        starts_.push_back(static_cast<uint32_t>(wordsWere));  // last: the key is in once this is done
    } catch (const std::bad_alloc &) {
        texts_.resize(textsWere);
        words_.resize(wordsWere);
        return false;
    }
    return true;
}

bool hostNameKeyList::get(size_t i, hostNameKey &key) const {
    if (i >= starts_.size()) return false;
    const uint32_t *w = words_.data() + starts_[i];
    size_t n = w[1];
    key.ok_ = false;
    key.text_ = {};
    // As assign leaves it: the text, then zeros to the end of its last word.
    size_t padded = (n / 8 + 1) * 8;
    char *out = key.small_;
    if (padded > sizeof(key.small_)) {
        try {
            key.big_.resize(padded);
        } catch (const std::bad_alloc &) {
            key.count = key.dots = 0;
            return false;
        }
        out = key.big_.data();
    }
    memcpy(out, texts_.data() + w[0], n);
    memset(out + n, 0, padded - n);
    key.dots = w[2];
    key.count = w[3];
    memcpy(key.hash, w + 4, key.count * sizeof(uint32_t));
    memcpy(key.end, w + 4 + key.count, key.count * sizeof(uint32_t));
    key.text_ = std::string_view(out, n);
    key.ok_ = true;
    return true;
}

void hostNameKeyList::reserve(size_t keys) {
    try {
        starts_.reserve(starts_.size() + keys);
        words_.reserve(words_.size() + keys * (4 + 2 * 3));  // three labels
        texts_.reserve(texts_.size() + keys * 24);
    } catch (const std::bad_alloc &) {
    }
}

void hostNameKeyList::clear() {
    texts_.clear();
    words_.clear();
    starts_.clear();
}

namespace {

// The shorter runs of the key hashed in its pass.
size_t hashedRuns(const hostNameKey &key) { return key.count - 1; }

// Calls fn(run, labels) for each shorter run of the key past those hashed
// in its pass, with its count of labels.
template <typename F>
void eachFurtherRun(const hostNameKey &key, F fn) {
    if (key.dots <= hashedRuns(key)) return;
    std::string_view text = key.text();
    size_t labels = hashedRuns(key);
    for (size_t dot = text.find('.', hashedRuns(key) > 0 ? key.end[hashedRuns(key) - 1] + 1 : 0);
         dot != std::string_view::npos; dot = text.find('.', dot + 1))
        fn(text.substr(0, dot), ++labels);
}

}  // namespace

void hostIndexClear_(hostNameIndex *index) {
    if (index == nullptr) return;
    delete index->runs;
    int hint = index->sizeHint;
    memset(index, 0, sizeof(*index));
    index->sizeHint = hint;
}

int hostIndexAddKey_(hostNameIndex *index, const hostNameKey &key, int position) {
    if (index == nullptr || position < 0) return 0;
    try {
        if (!key.ok()) throw std::bad_alloc();
        if (index->runs == nullptr) {
            index->runs = new hostNameRuns_;
            // Room for whole names and a run or so of each, and about a host
            // name's length of text for each.
            size_t hint = index->sizeHint > 0 ? static_cast<size_t>(index->sizeHint) : 0;
            size_t room = 64;
            while (room < hint * 4 && room < (size_t{1} << 30)) room *= 2;
            index->runs->grow(room);
            index->runs->names.reserve(hint * 24);
            index->runs->positions.reserve(hint);
        }
        hostNameRuns_ &runs = *index->runs;
        std::string_view text = key.text();
        uint32_t at = static_cast<uint32_t>(position);
        runs.positions.push_back({at, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(key.dots)});
        uint32_t nameAt = runs.addName(text);
        // The runs entered so far, of as many labels as the name has runs of.
        for (uint64_t bits = runs.runLabels; bits != 0; bits &= bits - 1) {
            size_t k = static_cast<size_t>(__builtin_ctzll(bits)) + 1;
            if (k > key.dots) break;
            if (k - 1 < hashedRuns(key)) {
                runs.note(text.substr(0, key.end[k - 1]), key.hash[k - 1], nameAt, at, false, 0);
            } else {
                std::string_view run = text.substr(0, hostNameRuns_::runEnd(text, k));
                runs.note(run, hostNameRuns_::hashOf(run), nameAt, at, false, 0);
            }
        }
        runs.note(text, key.hash[key.count - 1], nameAt, at, true, key.dots + 1);
        runs.maxDots = std::max(runs.maxDots, key.dots);
    } catch (const std::bad_alloc &) {
        hostIndexClear_(index);
        return 0;
    }
    index->count++;
    return 1;
}

int hostIndexAdd_(hostNameIndex *index, const char *name, int position) {
    if (index == nullptr || name == nullptr || position < 0) return 0;
    hostNameKey key(name);
    return hostIndexAddKey_(index, key, position);
}

int hostIndexFindKey_(const hostNameIndex *index, const hostNameKey &key) {
    if (index == nullptr || !key.ok() || index->count == 0 || index->runs == nullptr) return -1;
    hostNameRuns_ &runs = *index->runs;
    std::string_view text = key.text();
    // Names having the asked one as a shorter run need the runs of its
    // labels entered (a name of 64 labels or more is answered by a walk).
    if (key.dots < runs.maxDots && (key.dots >= 63 || (runs.runLabels & (uint64_t{1} << key.dots)) == 0)) {
        if (key.dots >= 63) return runs.walkWholes(text);
        try {
            runs.enterRuns(key.dots + 1);
        } catch (const std::bad_alloc &) {
            return runs.walkWholes(text);
        }
    }
    int best = -1;
    auto better = [&best](uint32_t p) {
        int at = static_cast<int>(p) - 1;
        if (at >= 0 && (best < 0 || at < best)) best = at;
    };
    // A run of the asked name is looked up only when some whole name has as
    // many labels.
    auto wanted = [&runs](size_t labels) { return (runs.wholeLabels & hostNameRuns_::labelBit(labels)) != 0; };
    // Names having the asked one as a run (or as their whole name).
    if (const hostNameRuns_::slot *s = runs.find(text, key.hash[key.count - 1])) better(s->run);
    // Whole names that are runs of the asked one.
    for (size_t i = 0; i < hashedRuns(key); i++)
        if (wanted(i + 1))
            if (const hostNameRuns_::slot *s = runs.find(text.substr(0, key.end[i]), key.hash[i])) better(s->whole);
    eachFurtherRun(key, [&](std::string_view run, size_t labels) {
        if (!wanted(labels)) return;
        if (const hostNameRuns_::slot *s = runs.find(run, hostNameRuns_::hashOf(run))) better(s->whole);
    });
    return best;
}

void hostIndexPrefetch_(const hostNameIndex *index, const hostNameKey &key) {
    if (index == nullptr || index->runs == nullptr || !key.ok()) return;
    const hostNameRuns_ &runs = *index->runs;
    for (size_t i = 0; i < hashedRuns(key); i++)
        if (runs.runLabels & (uint64_t{1} << i)) runs.prefetch(key.hash[i]);
    runs.prefetch(key.hash[key.count - 1]);
}

int hostKeyEquals_(const hostNameKey &key, const char *name, size_t room) {
    if (!key.ok() || name == nullptr) return 0;
    std::string_view folded = key.text();
    size_t i = 0;
    // Eight bytes at a time while the name's room holds them (the key's
    // text is followed by zeros to the end of its last word); from the
    // first word that differs, byte by byte.
    for (; i < folded.size() && i + 8 <= room; i += 8) {
        uint64_t w, k;
        memcpy(&w, name + i, 8);
        memcpy(&k, folded.data() + i, 8);
        size_t bytes = folded.size() - i;
        if (bytes < 8) w &= (uint64_t{1} << (8 * bytes)) - 1;
        if (foldWord(w) != k) break;
    }
    if (i > folded.size()) i = folded.size();
    for (; i < folded.size(); i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(folded[i])) break;  // the name's NUL included: the key has none
    }
    // The shorter must end where the longer has a '.' or ends.
    if (i == folded.size()) return name[i] == '\0' || name[i] == '.' ? 1 : 0;
    return name[i] == '\0' && folded[i] == '.' ? 1 : 0;
}

int hostIndexDistinct_(const hostNameIndex *index) {
    if (index == nullptr || index->runs == nullptr) return 1;
    const hostNameRuns_ &runs = *index->runs;
    // The last bit stands for every count of 64 labels or more.
    uint64_t labels = runs.wholeLabels;
    return !runs.repeatedWhole && (labels & (labels - 1)) == 0 && (labels >> 63) == 0 ? 1 : 0;
}

int hostIndexFind_(const hostNameIndex *index, const char *name) {
    if (index == nullptr || name == nullptr || index->count == 0 || index->runs == nullptr) return -1;
    hostNameKey key(name);
    return hostIndexFindKey_(index, key);
}
