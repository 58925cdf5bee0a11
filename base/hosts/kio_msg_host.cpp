/*
 * Moves the host, load, placement and lock records between memory and an XDR stream. Array replies
 * decode into blocks that g_state owns: counts are checked against the bytes left, the previous
 * block is released, and one zeroed block is allocated for the record to point into, so a second
 * decoding of the same kind takes the first one's data away. The host information reply depends
 * most on order: name tables first, because their resource count sizes the bit sets, then the
 * entries, then groups that use the word counts read with the entries. The header version tells
 * the decoder which fields to expect, and absent ones get defaults.
 */
#include "base/hosts/kio_msg_host.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <new>

#include "base/hosts/host_topology.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/user_identity.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/xdr_prim.h"

// Raised by codeHostEntry when an entry carrying the shared-resource flag is encoded or decoded. A
// later entry without the flag does not lower it again.
int sharedResConfigured_ = 0;

namespace {

// Version gates of the host messages.
const unsigned kWideTypeVersion = 6;      // type bound 128, model bound 128
const unsigned kWideModelVersion = 18;    // model bound 1,026
const unsigned kEntryBitsVersion = 4;     // nWords, resBits, entryValues[1]
const unsigned kEntryBits2Version = 24;   // resBits2 inside the entry
const unsigned kEntryTreeVersion = 26;    // topology tree inside the entry
const unsigned kFullValue1Version = 7;    // group 5
const unsigned kResBits2Version = 14;     // group 6
const unsigned kPairVersion = 15;         // group 7
const unsigned kAddressVersion = 16;      // group 8
const unsigned kTripleVersion = 18;       // group 9
const unsigned kLoadFlagsVersion = 5;
const unsigned kLoadFlags2Version = 13;
const unsigned kArchVersion = 8;          // vqInfo architecture names and model values
const unsigned kLockUserVersion = 9;

// Top bit of the 16-bit type half in the packed type and model word. It announces that a window
// text follows, which leaves 15 bits for the type index.
const unsigned kWindowBit = 0x8000;
const char kNoWindow[] = "-";

// Least wire sizes, used to bound counts before anything is allocated.
const uint64_t kMinPlaceElem = 12;   // length word, empty name, task count
// Counted in four-byte words: the element length, an empty name, the packed type and model, the
// packed values, the resource mask, the flags and four integers, 10 words or 40 bytes.
const uint64_t kMinHostElem = 40;    // length word and the fixed fields of an entry
const uint64_t kMinResItemElem = 28; // length word, two empty texts, four ints

// The kept blocks of the replies that keep one.
struct HostMsgState {
    placeInfo *placeEntries = nullptr;
    placeInfo *xferEntries = nullptr;
    void *loadBlock = nullptr;
    // The name tables' blocks, one per record decoded into: the tables of
    // one reply kind stay valid until that record is decoded into again.
    std::vector<std::pair<const shortVqInfo *, void *>> tablesBlocks;
    void *hostBlock = nullptr;
    shortHInfo *hostEntries = nullptr;
    int hostCount = 0;
};
HostMsgState g_state;

// Rounds up to a multiple of 16, for example 17 to 32, while 0 and 16 stay as they are. Blocks
// holding several arrays use it so that each following array starts on a boundary fit for
// pointers, integers and floats.
size_t alignUp(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

bool decoding(const XDR *xdrs) { return xdrs->x_op == XDR_DECODE; }

bool_t xdrFloats(XDR *xdrs, float *values, int n) {
    // Tested before the null check on purpose: with no load indexes the value and threshold
    // pointers are null, and that must count as success.
    if (n <= 0) return TRUE;
    if (values == nullptr) return FALSE;
    if (decoding(xdrs) && !kiomsg::holds(xdrs, n, 4)) return FALSE;
    for (int i = 0; i < n; i++) {
        if (!xdr_float(xdrs, &values[i])) return FALSE;
    }
    return TRUE;
}

// ---- Placement entries ----

void releasePlaceBlock(placeInfo **block) {
    free(*block);
    *block = nullptr;
}

// nHost entries as elements into a new kept block; shared by the placement
// reply and the job transfer. `failedAlloc` tells the caller why it failed.
bool_t codePlaceEntries(XDR *xdrs, int nHost, placeInfo **entries, placeInfo **kept, RUKHeader *hdr,
                        bool *failedAlloc) {
    *failedAlloc = false;
    if (decoding(xdrs)) {
        *entries = nullptr;
        // The count is judged before the kept block is released, so a refused count leaves the
        // earlier block allocated, although this record's pointer is already null.
        if (nHost < 0 || !kiomsg::holds(xdrs, nHost, kMinPlaceElem)) return FALSE;
        releasePlaceBlock(kept);
        if (nHost == 0) return TRUE;
        *kept = static_cast<placeInfo *>(calloc(static_cast<size_t>(nHost), sizeof(placeInfo)));
        if (*kept == nullptr) {
            *failedAlloc = true;
            return FALSE;
        }
        for (int i = 0; i < nHost; i++) {
            if (!xdr_arrayElement(xdrs, &(*kept)[i], hdr, xdrElemCodecOf<xdr_placeInfo>)) {
                // Releasing through `kept` also nulls the state's pointer, so the next decoding or
                // the cleanup cannot free the same block twice.
                releasePlaceBlock(kept);
                return FALSE;
            }
        }
        *entries = *kept;
        return TRUE;
    }
    if (nHost > 0 && *entries == nullptr) return FALSE;
    for (int i = 0; i < nHost; i++) {
        if (!xdr_arrayElement(xdrs, &(*entries)[i], hdr, xdrElemCodecOf<xdr_placeInfo>)) return FALSE;
    }
    return TRUE;
}

// ---- Name tables ----

// Releases the block of the record's names (every block for null).
void releaseTablesBlock(const shortVqInfo *t) {
    auto &blocks = g_state.tablesBlocks;
    for (auto it = blocks.begin(); it != blocks.end();) {
        if (t != nullptr && it->first != t) {
            ++it;
            continue;
        }
        free(it->second);
        // erase returns the iterator that follows the removed element; advancing the old one would
        // be invalid.
        it = blocks.erase(it);
    }
}

void clearTables(shortVqInfo *t) {
    t->nRes = t->nTypes = t->nModels = 0;
    t->resNames = nullptr;
    memset(t->hostTypes, 0, sizeof t->hostTypes);
    memset(t->hostModels, 0, sizeof t->hostModels);
    memset(t->cpuFactors, 0, sizeof t->cpuFactors);
}

bool_t encodeNames(XDR *xdrs, char *const *names, int n) {
    if (n > 0 && names == nullptr) return FALSE;
    for (int i = 0; i < n; i++) {
        if (!kiomsg::xdrText(xdrs, names[i], KIO_NAME_LEN)) return FALSE;
    }
    return TRUE;
}

// Decodes n names into consecutive slots of KIO_NAME_LEN + 1 bytes from
// *text on, storing a pointer to each in names[].
bool_t decodeNames(XDR *xdrs, char **names, int n, char **text) {
    for (int i = 0; i < n; i++) {
        names[i] = *text;
        *text += KIO_NAME_LEN + 1;
        if (!kiomsg::xdrText(xdrs, names[i], KIO_NAME_LEN)) return FALSE;
    }
    return TRUE;
}

// Reads the three counts, then places the resource-name pointer array and the text of all names in
// one block. The pointers to type and model names sit in arrays inside the record itself, so they
// need no room in the block.
bool_t decodeTables(XDR *xdrs, shortVqInfo *t) {
    int nRes = 0, nTypes = 0, nModels = 0;
    if (!xdr_int(xdrs, &nRes) || !xdr_int(xdrs, &nTypes) || !xdr_int(xdrs, &nModels)) return FALSE;
    if (nRes < 0 || nTypes < 0 || nTypes > KIO_MAX_TYPES || nModels < 0 || nModels > KIO_MAX_MODELS)
        return FALSE;
    // Every name takes at least its length word, every factor four bytes.
    uint64_t names = static_cast<uint64_t>(nRes) + nTypes + nModels;
    // Models count twice, once for the name and once for the factor. With 10 resources, 2 types
    // and 3 models the stream must still hold 10 + 2 + 3 + 3 = 18 words, or 72 bytes.
    if (!kiomsg::holds(xdrs, static_cast<int64_t>(names + nModels), 4)) return FALSE;

    releaseTablesBlock(t);
    clearTables(t);
    size_t ptrBytes = alignUp(static_cast<size_t>(nRes) * sizeof(char *));
    size_t total = ptrBytes + static_cast<size_t>(names) * (KIO_NAME_LEN + 1);
    char *base = nullptr;
    // With all three counts at zero there is nothing to allocate, and the loops below then touch
    // neither the null base nor the null resNames.
    if (total > 0) {
        base = static_cast<char *>(calloc(1, total));
        if (base == nullptr) return FALSE;
        g_state.tablesBlocks.emplace_back(t, base);
    }
    char *text = base + ptrBytes;
    t->resNames = nRes > 0 ? reinterpret_cast<char **>(base) : nullptr;
    t->nRes = nRes;
    t->nTypes = nTypes;
    t->nModels = nModels;
    if (decodeNames(xdrs, t->resNames, nRes, &text) && decodeNames(xdrs, t->hostTypes, nTypes, &text) &&
        decodeNames(xdrs, t->hostModels, nModels, &text) && xdrFloats(xdrs, t->cpuFactors, nModels))
        return TRUE;
    // Some names may already point into the block, so the record is cleared together with it and
    // keeps no dangling pointer.
    releaseTablesBlock(t);
    clearTables(t);
    return FALSE;
}

// ---- Host entries ----

void logEntry(const shortHInfo *h, unsigned type, unsigned model) {
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG2, "xdr_shortHInfo: host <%s>  type = %d, model = %d", h->hostName,
                  static_cast<int>(type), static_cast<int>(model));
}

// Shared body of the two entry codecs, which differ in whether the topology tree is coded.
// Decoding fills buffers that the caller has already attached to the entry (thresholds, bit sets,
// window text, tree), as allocHostBlock does; nothing is allocated for them here.
bool_t codeHostEntry(XDR *xdrs, shortHInfo *h, RUKHeader *hdr, int *nIndexp, bool withTree) {
    if (xdrs == nullptr || h == nullptr || hdr == nullptr || nIndexp == nullptr || *nIndexp < 0)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    const unsigned version = hdr->version;
    const int nIndex = *nIndexp;

    if (!kiomsg::xdrText(xdrs, h->hostName, KIO_HOSTNAME_LEN)) return FALSE;

    u_int typeModel = 0, values = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        // Peers of lower versions know fewer types and models, so an index that is negative or
        // above the peer's bound is sent as the bound itself. For a version 5 peer, type 40 goes
        // out as 25 and model 40 as 30.
        int typeBound = version < kWideTypeVersion ? 25 : KIO_MAX_TYPES;
        int modelBound = version < kWideTypeVersion    ? 30
                         : version < kWideModelVersion ? 128
                                                       : KIO_MAX_MODELS;
        int type = h->hostTypeIndex < 0 || h->hostTypeIndex > typeBound ? typeBound : h->hostTypeIndex;
        int model = h->hostModelIndex < 0 || h->hostModelIndex > modelBound ? modelBound : h->hostModelIndex;
        // A null window text and one that begins with '-' are both treated as no window: the bit
        // stays clear and no text is sent.
        unsigned window = h->windows != nullptr && h->windows[0] != '-' ? kWindowBit : 0;
        unsigned typeHalf = (static_cast<unsigned>(type) & 0x7fff) | window;
        unsigned modelHalf = static_cast<unsigned>(model) & 0xffff;
        // Type 3 and model 7 with a window give the halves 0x8003 and 0x0007, so the word is
        // 0x80030007. The decoder masks the upper half with 0x7fff to get 3 back and takes the
        // window from the remaining bit.
        typeModel = typeHalf << 16 | modelHalf;
        // Both values are cut to 16 bits here. A hostValues[1] of 70000 arrives as 4464, and group
        // 5 of the reply restores the full number from version 7 on.
        values = static_cast<unsigned>(h->hostValues[1]) << 16 | (static_cast<unsigned>(h->hostValues[0]) & 0xffff);
        logEntry(h, typeHalf & 0x7fff, modelHalf);
    }
    if (!xdr_u_int(xdrs, &typeModel) || !xdr_u_int(xdrs, &values)) return FALSE;
    // Taken from the packed word in both directions, so the encoder and the decoder agree on
    // whether the window text is present.
    const bool hasWindow = (typeModel >> 16) & kWindowBit;
    if (decoding(xdrs)) {
        h->hostTypeIndex = static_cast<int>((typeModel >> 16) & 0x7fff);
        h->hostModelIndex = static_cast<int>(typeModel & 0xffff);
        h->hostValues[1] = static_cast<int>(values >> 16);
        h->hostValues[0] = static_cast<int>(values & 0xffff);
    }
    if (!xdr_int(xdrs, &h->resourceMask)) return FALSE;

    if (decoding(xdrs)) {
        // The buffer is required even when no text follows, because the "-" marker is then written
        // into it.
        if (h->windows == nullptr) return FALSE;
        if (!hasWindow) memcpy(h->windows, kNoWindow, sizeof kNoWindow);
    }
    if (hasWindow && !kiomsg::xdrText(xdrs, h->windows, KIO_WINDOW_LEN)) return FALSE;

    if (!xdrFloats(xdrs, h->loadThreshold, nIndex)) return FALSE;
    if (!xdr_int(xdrs, &h->flags)) return FALSE;
    if (h->flags & KIO_HOST_SHARED_RES) sharedResConfigured_ = 1;
    if (!xdr_int(xdrs, &h->entryValues[0]) || !xdr_int(xdrs, &h->hostValues[4]) ||
        !xdr_int(xdrs, &h->hostValues[2]) || !xdr_int(xdrs, &h->hostValues[3]))
        return FALSE;

    if (version < kEntryBitsVersion) {
        if (decoding(xdrs)) {
            h->nWords = 0;
            h->entryValues[1] = 0;
            h->resBits = nullptr;
        }
    } else {
        if (!xdr_int(xdrs, &h->nWords)) return FALSE;
        // bitsRoom is the number of words each set can hold. Without this bound a word count from
        // the wire could run past resBits into the neighbouring set or host.
        if (h->nWords < 0 || (decoding(xdrs) && h->nWords > h->bitsRoom)) return FALSE;
        if (!kiomsg::xdrInts(xdrs, h->resBits, h->nWords)) return FALSE;
        if (!xdr_int(xdrs, &h->entryValues[1])) return FALSE;
        // From version 24 the second set travels inside the entry and once more in group 6, so
        // both places have to be coded to keep the stream in step.
        if (version >= kEntryBits2Version && !kiomsg::xdrInts(xdrs, h->resBits2, h->nWords)) return FALSE;
    }

    if (!withTree || version < kEntryTreeVersion) return TRUE;
    // A tree of type 0 counts as absent and is sent as a 0 word. On decoding this value is
    // overwritten by the peer's word, and anything other than 1 leaves the tree as it was
    // initialised.
    int present = h->tree != nullptr && h->tree->type != 0 ? 1 : 0;
    if (!xdr_int(xdrs, &present)) return FALSE;
    if (present != 1) return TRUE;
    if (h->tree == nullptr) return FALSE;
    return xtree_xdr(xdrs, h->tree);
}

bool_t hostEntryElem(XDR *xdrs, void *elem, VQDHeader *hdr, void *nIndex) {
    return xdr_shortHInfoEx(xdrs, static_cast<shortHInfo *>(elem), hdr, static_cast<int *>(nIndex));
}

void releaseHostBlock(void) {
    // The tree records lie inside the block, so they must be finished before the block is freed.
    freeEachHostTop(g_state.hostCount, g_state.hostEntries);
    free(g_state.hostBlock);
    g_state.hostBlock = nullptr;
    g_state.hostEntries = nullptr;
    g_state.hostCount = 0;
}

// One zero-filled block for nHost entries with their thresholds, trees, two
// bit sets of `room` words each and window texts.
bool allocHostBlock(int nHost, int nIndex, int room) {
    size_t n = static_cast<size_t>(nHost);
    size_t entryBytes = alignUp(n * sizeof(shortHInfo));
    size_t treeBytes = alignUp(n * sizeof(xtree));
    size_t thresholdBytes = alignUp(n * static_cast<size_t>(nIndex) * sizeof(float));
    // Two sets per host, stored next to each other. With a room of 3 words, host 2 has resBits at
    // word 2 * 2 * 3 = 12 and resBits2 at word 15.
    size_t bitBytes = alignUp(n * 2 * static_cast<size_t>(room) * sizeof(int));
    size_t windowBytes = n * (KIO_WINDOW_LEN + 1);
    size_t total = entryBytes + treeBytes + thresholdBytes + bitBytes + windowBytes;
    auto *base = static_cast<char *>(calloc(1, total));
    if (base == nullptr) return false;

    auto *entries = reinterpret_cast<shortHInfo *>(base);
    auto *trees = reinterpret_cast<xtree *>(base + entryBytes);
    auto *thresholds = reinterpret_cast<float *>(base + entryBytes + treeBytes);
    auto *bits = reinterpret_cast<int *>(base + entryBytes + treeBytes + thresholdBytes);
    char *windows = base + entryBytes + treeBytes + thresholdBytes + bitBytes;
    for (size_t i = 0; i < n; i++) {
        shortHInfo *h = &entries[i];
        h->loadThreshold = nIndex > 0 ? thresholds + i * static_cast<size_t>(nIndex) : nullptr;
        h->tree = new (&trees[i]) xtree;
        xtree_init(h->tree);
        h->bitsRoom = room;
        h->resBits = bits + 2 * i * static_cast<size_t>(room);
        h->resBits2 = h->resBits + room;
        h->windows = windows + i * (KIO_WINDOW_LEN + 1);
    }
    // Published after every tree has been initialised, because releaseHostBlock runs xtree_fini on
    // each of the hostCount entries.
    g_state.hostBlock = base;
    g_state.hostEntries = entries;
    g_state.hostCount = nHost;
    return true;
}

// Groups 5 to 9 of the host reply, each over all hosts.
bool_t codeHostGroups(XDR *xdrs, hostInfoReply *reply, unsigned version) {
    const bool dec = decoding(xdrs);
    shortHInfo *hosts = reply->hosts;
    const int n = reply->nHost;

    if (!dec || version >= kFullValue1Version) {
        for (int i = 0; i < n; i++) {
            if (!xdr_int(xdrs, &hosts[i].hostValues[1])) return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        shortHInfo *h = &hosts[i];
        if (dec && version < kResBits2Version) {
            // nWords was set by the entry codec, so the entries must be decoded before this group.
            // For peers below version 4 it is 0 and nothing is cleared.
            if (h->resBits2 != nullptr) memset(h->resBits2, 0, static_cast<size_t>(h->nWords) * sizeof(int));
        } else if (!kiomsg::xdrInts(xdrs, h->resBits2, h->nWords)) {
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        shortHInfo *h = &hosts[i];
        if (dec && version < kPairVersion) {
            h->pairValues[0] = 2;
            h->pairValues[1] = 1;
        } else if (!xdr_int(xdrs, &h->pairValues[0]) || !xdr_int(xdrs, &h->pairValues[1])) {
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        shortHInfo *h = &hosts[i];
        char text[KIO_ADDRTEXT_LEN + 1] = "";
        if (dec) {
            // Cleared first, so that an older peer or an empty text leaves an all-zero address. An
            // unreadable non-empty text fails the whole reply.
            memset(&h->address, 0, sizeof h->address);
            if (version < kAddressVersion) continue;
            if (!kiomsg::xdrText(xdrs, text, KIO_ADDRTEXT_LEN)) return FALSE;
            if (text[0] != '\0' && sockaddr_pton(reinterpret_cast<sockaddr *>(&h->address), text) != 0)
                return FALSE;
        } else {
            if (sockaddr_ntop_address(reinterpret_cast<const sockaddr *>(&h->address), text, sizeof text, 0) ==
                nullptr)
                text[0] = '\0';
            if (!kiomsg::xdrText(xdrs, text, KIO_ADDRTEXT_LEN)) return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        shortHInfo *h = &hosts[i];
        if (dec && version < kTripleVersion) {
            h->tripleValues[0] = -1;
            // The default copies the second pair value, so the pair group has to come before this
            // one. A version 16 peer gives -1, its own pairValues[1], -1.
            h->tripleValues[1] = h->pairValues[1];
            h->tripleValues[2] = -1;
        } else if (!kiomsg::xdrInts(xdrs, h->tripleValues, 3)) {
            return FALSE;
        }
    }
    return TRUE;
}

// ---- Load replies ----

void releaseLoadBlock(void) {
    free(g_state.loadBlock);
    g_state.loadBlock = nullptr;
}

// Number of status words per host: 11 indexes give 0 + 2 = 2 words and 40 give 1 + 2 = 3. Encoder,
// decoder and block layout all take the size from here and must agree.
int statusWords(int nIndex) { return nIndex / 32 + 2; }

bool_t hostLoadElem(XDR *xdrs, void *elem, VQDHeader *hdr, void *nIndex) {
    return xdr_hostLoad(xdrs, static_cast<hostLoad *>(elem), hdr, static_cast<int *>(nIndex));
}

// Makes the record's index-name array hold nIndex + 1 slots. The array
// always has at least nIndex + 1 slots for the record's current nIndex.
bool growIndexNames(loadReply *r, int nIndex) {
    if (r->indexNames != nullptr && nIndex <= r->nIndex) return true;
    void *p = realloc(r->indexNames, (static_cast<size_t>(nIndex) + 1) * sizeof(char *));
    if (p == nullptr) return false;
    r->indexNames = static_cast<char **>(p);
    return true;
}

void clearIndexNames(loadReply *r) {
    if (r->indexNames == nullptr || r->nIndex < 0) return;
    // The bound is inclusive: the slot after the last name is nulled too, so the array ends with a
    // null pointer.
    for (int i = 0; i <= r->nIndex; i++) r->indexNames[i] = nullptr;
}

bool_t decodeLoadReply(XDR *xdrs, loadReply *r, RUKHeader *hdr) {
    int nEntry = 0, nIndex = 0;
    if (!xdr_int(xdrs, &nEntry) || !xdr_int(xdrs, &nIndex)) return FALSE;
    if (nEntry < 0 || nIndex < 0) return FALSE;
    const int words = statusWords(nIndex);
    // Index names take at least a word each; a host element its length word,
    // its name, its status words and its values.
    uint64_t hostBytes = 8 + 4 * static_cast<uint64_t>(words) + 4 * static_cast<uint64_t>(nIndex);
    // The order of the tests matters. The second one proves that nEntry * hostBytes does not
    // overflow, and the third relies on that product when it checks names and hosts together.
    if (!kiomsg::holds(xdrs, nIndex, 4) || !kiomsg::holds(xdrs, nEntry, hostBytes) ||
        !kiomsg::holds(xdrs, 1, 4 * static_cast<uint64_t>(nIndex) + nEntry * hostBytes))
        return FALSE;

    // This call works with the record's old nIndex and drops pointers into the block about to be
    // released. The call after growIndexNames uses the new nIndex and also covers slots that
    // realloc left unset.
    clearIndexNames(r);
    releaseLoadBlock();
    r->hosts = nullptr;
    if (!growIndexNames(r, nIndex)) return FALSE;
    r->nIndex = nIndex;
    r->nEntry = nEntry;
    clearIndexNames(r);

    size_t n = static_cast<size_t>(nEntry);
    size_t hostBytesMem = alignUp(n * sizeof(hostLoad));
    size_t nameBytes = alignUp(static_cast<size_t>(nIndex) * (KIO_NAME_LEN + 1));
    size_t statusBytes = alignUp(n * static_cast<size_t>(words) * sizeof(int));
    size_t valueBytes = n * static_cast<size_t>(nIndex) * sizeof(float);
    // The extra byte keeps the size above zero for an empty reply, so a null result can be read as
    // a failed allocation.
    auto *base = static_cast<char *>(calloc(1, hostBytesMem + nameBytes + statusBytes + valueBytes + 1));
    if (base == nullptr) return FALSE;
    g_state.loadBlock = base;

    auto *hosts = reinterpret_cast<hostLoad *>(base);
    char *names = base + hostBytesMem;
    auto *status = reinterpret_cast<int *>(base + hostBytesMem + nameBytes);
    auto *values = reinterpret_cast<float *>(base + hostBytesMem + nameBytes + statusBytes);
    bool ok = true;
    for (int i = 0; ok && i < nIndex; i++) {
        r->indexNames[i] = names + static_cast<size_t>(i) * (KIO_NAME_LEN + 1);
        ok = kiomsg::xdrText(xdrs, r->indexNames[i], KIO_NAME_LEN);
    }
    for (size_t i = 0; ok && i < n; i++) {
        hosts[i].status = status + i * static_cast<size_t>(words);
        hosts[i].values = nIndex > 0 ? values + i * static_cast<size_t>(nIndex) : nullptr;
        ok = xdr_arrayElement(xdrs, &hosts[i], hdr, hostLoadElem, &nIndex);
    }
    r->hosts = hosts;
    // Peers below version 5 send neither word and those below 13 send just the first; zero stands
    // for whatever was not sent.
    r->flags = 0;
    r->flags2 = 0;
    if (ok && hdr->version >= kLoadFlagsVersion) ok = xdr_int(xdrs, &r->flags);
    if (ok && hdr->version >= kLoadFlags2Version) ok = xdr_u_int(xdrs, &r->flags2);
    if (ok) return TRUE;
    // The names point into the load block, so they are nulled before it goes. The index-name array
    // itself stays with the record for reuse by the next decoding.
    clearIndexNames(r);
    releaseLoadBlock();
    r->hosts = nullptr;
    return FALSE;
}

}  // namespace

// ---- Shared small codecs ----

namespace kiomsg {

// Codes a text in a caller's buffer, which must have maxlen + 1 bytes. Since `buf` is not null,
// xdr_string decodes in place and allocates nothing.
bool_t xdrText(XDR *xdrs, char *buf, u_int maxlen) {
    if (xdrs == nullptr || buf == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        // xdr_string would free the buffer in this direction, but it belongs to a record or to a
        // larger block, so the call is not passed on.
        return TRUE;
    case XDR_ENCODE:
        // Looks at no more than maxlen + 1 bytes, which is enough to tell a text that fits from
        // one that is too long or not terminated.
        if (strnlen(buf, static_cast<size_t>(maxlen) + 1) > maxlen) return FALSE;
        return xdr_string(xdrs, &buf, maxlen);
    case XDR_DECODE:
        buf[0] = '\0';
        return xdr_string(xdrs, &buf, maxlen);
    }
    return FALSE;
}

bool_t xdrInts(XDR *xdrs, int *words, int n) {
    if (xdrs == nullptr) return FALSE;
    // A count of zero or less succeeds without looking at `words`; entries from peers below
    // version 4 have a null resBits and depend on this.
    if (n <= 0 || xdrs->x_op == XDR_FREE) return TRUE;
    if (words == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE && !holds(xdrs, n, 4)) return FALSE;
    for (int i = 0; i < n; i++) {
        if (!xdr_int(xdrs, &words[i])) return FALSE;
    }
    return TRUE;
}

bool holds(const XDR *xdrs, int64_t count, uint64_t each) {
    if (count < 0) return false;
    if (count == 0 || each == 0) return true;
    uint64_t c = static_cast<uint64_t>(count);
    // Compares by division because the product itself could wrap. For 2^62 elements of 4 bytes it
    // would become 0 and pass as an empty request; the quotient is 2^62 - 1, so the count is
    // refused.
    if (c > UINT64_MAX / each) return false;
    return xdrStreamHolds(xdrs, c * each) != 0;
}

}  // namespace kiomsg

// ---- Placement ----

bool_t xdr_placeInfo(XDR *xdrs, placeInfo *p, RUKHeader *) {
    if (xdrs == nullptr || p == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return kiomsg::xdrText(xdrs, p->hostName, KIO_HOSTNAME_LEN) && xdr_int(xdrs, &p->taskCount);
}

bool_t xdr_decisionReq(XDR *xdrs, decisionReq *req, RUKHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (req->names != nullptr) {
            // The array call still needs the pointer array and nameCount, so it comes before the
            // array is freed.
            xdr_array_string(xdrs, req->names, KIO_HOSTNAME_LEN, req->nameCount);
            free(req->names);
            req->names = nullptr;
        }
        return TRUE;
    }
    // Nulled before the first read, so a failure in any of the fixed fields leaves no stale
    // pointer for a later free.
    if (decoding(xdrs)) req->names = nullptr;
    if (!xdr_int(xdrs, &req->scope) || !xdr_int(xdrs, &req->options) ||
        !kiomsg::xdrText(xdrs, req->hostField, KIO_NAME_LEN) || !xdr_int(xdrs, &req->numHosts) ||
        !kiomsg::xdrText(xdrs, req->resReq, KIO_RESREQ_LEN) || !xdr_int(xdrs, &req->nameCount))
        return FALSE;
    if (req->nameCount <= 0) return TRUE;
    if (!decoding(xdrs)) return xdr_array_string(xdrs, req->names, KIO_HOSTNAME_LEN, req->nameCount);

    if (!kiomsg::holds(xdrs, req->nameCount, 4)) return FALSE;
    req->names = static_cast<char **>(calloc(static_cast<size_t>(req->nameCount), sizeof(char *)));
    if (req->names == nullptr) return FALSE;
    if (xdr_array_string(xdrs, req->names, KIO_HOSTNAME_LEN, req->nameCount)) return TRUE;
    free(req->names);
    req->names = nullptr;
    return FALSE;
}

// Entries live in a single kept block for the whole process, so freeing one placement reply also
// invalidates the entries of another that was decoded into that block.
bool_t xdr_placeReply(XDR *xdrs, placeReply *reply, RUKHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releasePlaceBlock(&g_state.placeEntries);
        reply->entries = nullptr;
        reply->nHost = 0;
        return TRUE;
    }
    bool failedAlloc = false;
    return xdr_int(xdrs, &reply->nHost) &&
           codePlaceEntries(xdrs, reply->nHost, &reply->entries, &g_state.placeEntries, hdr, &failedAlloc);
}

bool_t xdr_jobXfer(XDR *xdrs, jobXfer *xfer, RUKHeader *hdr) {
    if (xdrs == nullptr || xfer == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releasePlaceBlock(&g_state.xferEntries);
        xfer->entries = nullptr;
        xfer->nHost = 0;
        return TRUE;
    }
    // The resource text stands between the count and its entries on the wire, which is why the
    // count is not read by codePlaceEntries.
    if (!xdr_int(xdrs, &xfer->nHost) || !kiomsg::xdrText(xdrs, xfer->resReq, KIO_RESREQ_LEN)) return FALSE;
    bool failedAlloc = false;
    if (codePlaceEntries(xdrs, xfer->nHost, &xfer->entries, &g_state.xferEntries, hdr, &failedAlloc))
        return TRUE;
    // Sets the error number just for a failed allocation; a malformed or short stream returns
    // FALSE and leaves vqerrno alone.
    if (failedAlloc) vqerrno = 23;
    return FALSE;
}

// ---- Load ----

bool_t xdr_hostLoad(XDR *xdrs, hostLoad *load, RUKHeader *, int *nIndex) {
    if (xdrs == nullptr || load == nullptr || nIndex == nullptr || *nIndex < 0) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return kiomsg::xdrText(xdrs, load->hostName, KIO_HOSTNAME_LEN) &&
           kiomsg::xdrInts(xdrs, load->status, statusWords(*nIndex)) && xdrFloats(xdrs, load->values, *nIndex);
}

bool_t xdr_loadReply(XDR *xdrs, loadReply *reply, RUKHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        releaseLoadBlock();
        free(reply->indexNames);
        reply->indexNames = nullptr;
        reply->hosts = nullptr;
        return TRUE;
    case XDR_DECODE:
        return decodeLoadReply(xdrs, reply, hdr);
    case XDR_ENCODE:
        break;
    }
    if (reply->nEntry < 0 || reply->nIndex < 0) return FALSE;
    if (!xdr_int(xdrs, &reply->nEntry) || !xdr_int(xdrs, &reply->nIndex)) return FALSE;
    // Names go out before the hosts, the order in which decodeLoadReply reads them.
    if (reply->nIndex > 0 && !encodeNames(xdrs, reply->indexNames, reply->nIndex)) return FALSE;
    if (reply->nEntry > 0 && reply->hosts == nullptr) return FALSE;
    int nIndex = reply->nIndex;
    for (int i = 0; i < reply->nEntry; i++) {
        if (!xdr_arrayElement(xdrs, &reply->hosts[i], hdr, hostLoadElem, &nIndex)) return FALSE;
    }
    return xdr_int(xdrs, &reply->flags) && xdr_u_int(xdrs, &reply->flags2);
}

// ---- Name tables ----

bool_t xdr_shortVqInfo(XDR *xdrs, shortVqInfo *tables, RUKHeader *) {
    if (xdrs == nullptr || tables == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        releaseTablesBlock(tables);
        clearTables(tables);
        return TRUE;
    case XDR_DECODE:
        return decodeTables(xdrs, tables);
    case XDR_ENCODE:
        break;
    }
    if (tables->nRes < 0 || tables->nTypes < 0 || tables->nTypes > KIO_MAX_TYPES || tables->nModels < 0 ||
        tables->nModels > KIO_MAX_MODELS)
        return FALSE;
    return xdr_int(xdrs, &tables->nRes) && xdr_int(xdrs, &tables->nTypes) && xdr_int(xdrs, &tables->nModels) &&
           encodeNames(xdrs, tables->resNames, tables->nRes) &&
           encodeNames(xdrs, tables->hostTypes, tables->nTypes) &&
           encodeNames(xdrs, tables->hostModels, tables->nModels) &&
           xdrFloats(xdrs, tables->cpuFactors, tables->nModels);
}

// ---- Host entries and the host information reply ----

bool_t xdr_shortHInfo(XDR *xdrs, shortHInfo *h, RUKHeader *hdr, int *nIndex) {
    // Leaves the tree out even at versions that carry one, so its output cannot be read by
    // xdr_shortHInfoEx from version 26 on, where a presence word is expected.
    return codeHostEntry(xdrs, h, hdr, nIndex, false);
}

bool_t xdr_shortHInfoEx(XDR *xdrs, shortHInfo *h, RUKHeader *hdr, int *nIndex) {
    return codeHostEntry(xdrs, h, hdr, nIndex, true);
}

void freeEachHostTop(int count, shortHInfo *hosts) {
    if (hosts == nullptr) return;
    for (int i = 0; i < count; i++) {
        if (hosts[i].tree != nullptr) xtree_fini(hosts[i].tree);
    }
}

bool_t xdr_hostInfoReply(XDR *xdrs, hostInfoReply *reply, RUKHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseHostBlock();
        if (reply->tables != nullptr) xdr_shortVqInfo(xdrs, reply->tables, hdr);
        reply->hosts = nullptr;
        reply->nHost = 0;
        return TRUE;
    }
    if (reply->tables == nullptr) return FALSE;
    const bool dec = decoding(xdrs);
    if (dec) reply->hosts = nullptr;  // the previous block stays kept until step 2
    if (!dec && (reply->nHost < 0 || reply->nIndex < 0 || (reply->nHost > 0 && reply->hosts == nullptr)))
        return FALSE;
    // The tables are read before any host memory is made, since their resource count goes into the
    // size of the bit sets.
    bool ok = xdr_int(xdrs, &reply->nHost) && xdr_int(xdrs, &reply->nIndex) &&
              (!dec || (reply->nHost >= 0 && reply->nIndex >= 0)) && xdr_shortVqInfo(xdrs, reply->tables, hdr);
    bool madeBlock = false;
    if (ok && dec) {
        // Every entry carries at least its fixed fields and its thresholds.
        uint64_t entryBytes = kMinHostElem + 4 * static_cast<uint64_t>(reply->nIndex);
        ok = kiomsg::holds(xdrs, reply->nHost, entryBytes);
        if (ok) {
            releaseHostBlock();
            // Words per bit set, with resources and indexes rounded separately: 70 resources and
            // 11 indexes give 2 + 0 + 2 = 4 words. Entries announcing more words than this are
            // refused.
            int room = reply->tables->nRes / 32 + reply->nIndex / 32 + 2;
            ok = madeBlock = allocHostBlock(reply->nHost, reply->nIndex, room);
            reply->hosts = g_state.hostEntries;
        }
    }
    int nIndex = reply->nIndex;
    for (int i = 0; ok && i < reply->nHost; i++)
        ok = xdr_arrayElement(xdrs, &reply->hosts[i], hdr, hostEntryElem, &nIndex);
    if (ok) ok = codeHostGroups(xdrs, reply, hdr->version);
    if (ok) return TRUE;
    if (dec) {
        // When the failure came before the old block was replaced, that block stays in g_state
        // until the next decoding or cleanup, and just this record lets go of it. Tables that were
        // already decoded remain with reply->tables.
        if (madeBlock) releaseHostBlock();
        reply->hosts = nullptr;
        reply->nHost = 0;
    }
    return FALSE;
}

// ---- Resource and model table ----

bool_t xdr_resItem(XDR *xdrs, resItem *item, RUKHeader *) {
    if (xdrs == nullptr || item == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return kiomsg::xdrText(xdrs, item->name, KIO_NAME_LEN) &&
           kiomsg::xdrText(xdrs, item->description, KIO_HOSTNAME_LEN) && xdr_int(xdrs, &item->valueKind) &&
           xdr_int(xdrs, &item->orderKind) && xdr_int(xdrs, &item->flags) && xdr_int(xdrs, &item->param);
}

namespace {

bool_t codeVqInfoTables(XDR *xdrs, vqInfo *info, RUKHeader *hdr) {
    const bool dec = decoding(xdrs);
    if (!xdr_int(xdrs, &info->nTypes)) return FALSE;
    if (info->nTypes < 0 || info->nTypes > KIO_MAX_TYPES || !kiomsg::holds(xdrs, info->nTypes, 4)) return FALSE;
    for (int i = 0; i < info->nTypes; i++) {
        if (!kiomsg::xdrText(xdrs, info->hostTypes[i], KIO_NAME_LEN)) return FALSE;
    }
    if (!xdr_int(xdrs, &info->nModels)) return FALSE;
    // Eight bytes per model cover the length word of its name and its factor, so 3 models need at
    // least 24.
    if (info->nModels < 0 || info->nModels > KIO_MAX_MODELS || !kiomsg::holds(xdrs, info->nModels, 8))
        return FALSE;
    for (int i = 0; i < info->nModels; i++) {
        if (!kiomsg::xdrText(xdrs, info->hostModels[i], KIO_NAME_LEN)) return FALSE;
    }
    // countB precedes countA on the wire; swapping the two calls would exchange the values without
    // any error.
    if (!xdr_int(xdrs, &info->countB) || !xdr_int(xdrs, &info->countA)) return FALSE;
    if (!xdrFloats(xdrs, info->cpuFactors, info->nModels)) return FALSE;
    if (dec && hdr->version < kArchVersion) {
        // Fills every slot and not just the first nModels, so no entry keeps data from an earlier
        // decoding.
        for (int i = 0; i < KIO_MAX_MODELS; i++) {
            info->archNames[i][0] = '\0';
            info->modelValues[i] = 1;
        }
        return TRUE;
    }
    for (int i = 0; i < info->nModels; i++) {
        if (!kiomsg::xdrText(xdrs, info->archNames[i], KIO_ARCHNAME_LEN)) return FALSE;
    }
    return kiomsg::xdrInts(xdrs, info->modelValues, info->nModels);
}

}  // namespace

bool_t xdr_vqInfo(XDR *xdrs, vqInfo *info, RUKHeader *hdr) {
    if (xdrs == nullptr || info == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(info->resTable);
        info->resTable = nullptr;
        return TRUE;
    }
    const bool dec = decoding(xdrs);
    if (dec) info->resTable = nullptr;
    if (!xdr_int(xdrs, &info->nRes)) return FALSE;
    if (info->nRes < 0) return FALSE;
    if (info->nRes > 0) {
        if (dec) {
            // The table is allocated for this record and not kept in g_state, so several decoded
            // records can exist side by side. Items hold their texts inline, and one free releases
            // everything.
            if (!kiomsg::holds(xdrs, info->nRes, kMinResItemElem)) return FALSE;
            info->resTable = static_cast<resItem *>(calloc(static_cast<size_t>(info->nRes), sizeof(resItem)));
            if (info->resTable == nullptr) return FALSE;
        } else if (info->resTable == nullptr) {
            return FALSE;
        }
    }
    bool ok = true;
    for (int i = 0; ok && i < info->nRes; i++)
        ok = xdr_arrayElement(xdrs, &info->resTable[i], hdr, xdrElemCodecOf<xdr_resItem>);
    if (ok) ok = codeVqInfoTables(xdrs, info, hdr);
    if (ok) return TRUE;
    if (dec) {
        free(info->resTable);
        info->resTable = nullptr;
        info->nRes = 0;
    }
    return FALSE;
}

// ---- Host lock and master ----

bool_t xdr_kioLock(XDR *xdrs, kioLock *lock, RUKHeader *hdr) {
    if (xdrs == nullptr || lock == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (!xdr_int(xdrs, &lock->lockWord) || !xdr_time_t(xdrs, &lock->time) || !xdr_int(xdrs, &lock->uid))
        return FALSE;
    // Peers below version 9 send no user name, so it is looked up from the uid on this host. The
    // uid must therefore be decoded first, and a failed lookup fails the record.
    if (decoding(xdrs) && hdr->version < kLockUserVersion) {
        lock->userName[0] = '\0';
        return getVQDUserByUid_(static_cast<uid_t>(lock->uid), lock->userName, sizeof lock->userName) >= 0;
    }
    return kiomsg::xdrText(xdrs, lock->userName, KIO_NAME_LEN);
}

bool_t xdr_masterInfo(XDR *xdrs, masterInfo *master, RUKHeader *) {
    if (xdrs == nullptr || master == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return kiomsg::xdrText(xdrs, master->hostName, KIO_HOSTNAME_LEN) && xdr_address(xdrs, &master->addr) &&
           xdr_portno(xdrs, &master->port);
}

void kioMsgHostCleanup_(void) {
    releasePlaceBlock(&g_state.placeEntries);
    releasePlaceBlock(&g_state.xferEntries);
    releaseLoadBlock();
    // Null selects the blocks of every record. Decoded replies that still point into kept blocks
    // must not be read after this; the index-name array of a load reply belongs to its record and
    // is released by freeing that record.
    releaseTablesBlock(nullptr);
    releaseHostBlock();
}
