// User, group, host-partition and compute-unit replies; see
// batch/objmsg/msg_usergroup.h.
#include "batch/objmsg/msg_usergroup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/core/batch_errno.h"

namespace {

// Moves user, host-partition, group and compute-unit replies to and from an XDR stream, whose
// operation selects encoding, decoding or freeing. A reply codec reads a count, checks it with
// countFits before allocating, then hands the records one at a time to their own codec through
// xdr_arrayElement. The header's version decides which optional fields a decode expects, and
// absent ones get a default. Ownership differs by reply: decoded users and partitions live in
// gState until a later decode or msgUserGroupCleanup_ drops them, while decoded groups belong to
// the reply and are released by XDR_FREE. gState has no lock here, so callers must not let its
// users overlap.
constexpr size_t kUserNameSlot = USERINFO_NAME_MAX + 1;

// Least bytes of the elements, length word included.
constexpr uint64_t kUserBytes = 4 + 4 + 4 + 4 + 4;         // name, JL/P, MAX_JOBS, counter
// These minimums leave out version-dependent fields, so they hold for every peer. Ten announced
// partitions, for example, need at least 10 * 16 = 160 bytes still in the stream.
constexpr uint64_t kPartBytes = 4 + 4 + 4 + 4;             // name, hosts, account count
constexpr uint64_t kAcctBytes = 4 + 4 + 4 * 4;             // name and four values
// The share, administrator, type and policy fields are not counted, because a group from an older
// peer ends after its flags.
constexpr uint64_t kGroupBytes = 4 + 4 + 4 + 4;            // name, members, flags
constexpr uint64_t kShareBytes = 4 + 4 + 4;                // name, shares

// The library's decode storage of the user and partition replies.
struct UserStore {
    userInfoEnt *users;  // `held` records; record i's name is names + i * 512
    // Capacity of both blocks, not the size of the last reply; it can exceed the number of users
    // last decoded.
    int held;
    // One block cut into slots of kUserNameSlot bytes. When it moves, every record's user pointer
    // must be set again.
    char *names;
};
// Remembers the partition array handed out by the last successful decode, so that the next one or
// the cleanup can free it. The parts and count fields must change together, since count says how
// many records own heap contents.
struct PartStore {
    hostPartInfoEnt *parts;  // the array the last decode with partitions made
    int count;
};
struct MsgUserGroupState {
    UserStore user;
    PartStore part;
};
// Starts zeroed, which reads as no storage held, so the first decode needs no separate
// initialisation.
MsgUserGroupState gState;

// True when `count` elements of at least `minBytes` each can still follow.
bool countFits(XDR *xdrs, int32_t count, uint64_t minBytes) {
    // A negative count must go before the cast to unsigned below, which would turn it into a huge
    // number.
    if (count < 0) return false;
    uint64_t total = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), minBytes, &total)) return false;
    return xdrStreamHolds(xdrs, total) != 0;
}

// A field of version `v` is coded on encode and for headers of v or more.
bool gate(const XDR *xdrs, const VQDHeader *hdr, int v) {
    // Encoding passes whatever the header's version is, so the callers' else branches, which fill
    // in defaults, run only while decoding. Fields that must also depend on the version when
    // encoding test hdr->version directly, as codeGroup does for adminList and cuType.
    return xdrs->x_op == XDR_ENCODE || hdr->version >= v;
}

// String-size term of the buffer estimates, widened for the sums below.
int64_t textSize(const char *s) { return xdrsize_string_(s); }


// Rounds down to a multiple of 4 and adds 4, so the result is a multiple of 4 and above the input:
// 20 gives 24, and so does 23. Sums too large for an int become the largest multiple of 4 that
// fits.
int clampSize(int64_t size) {
    size = (size & ~static_cast<int64_t>(3)) + 4;
    return size > INT_MAX ? (INT_MAX & ~3) : static_cast<int>(size);
}

// ---- users ----

void pointUserName(int i) {
    gState.user.users[i].user = gState.user.names + static_cast<size_t>(i) * kUserNameSlot;
}

// Replaces the storage with n fresh records (contents dropped).
bool replaceUserStore(int n) {
    auto *users = static_cast<userInfoEnt *>(calloc(static_cast<size_t>(n), sizeof(userInfoEnt)));
    auto *names = static_cast<char *>(calloc(static_cast<size_t>(n), kUserNameSlot));
    // Both blocks must exist before the old ones are freed; if either is missing, the previous
    // storage stays in use. free accepts the null one.
    if (users == nullptr || names == nullptr) {
        free(users);
        free(names);
        return false;
    }
    // From here on, the users array of any earlier decoded reply is no longer valid.
    free(gState.user.names);
    free(gState.user.users);
    gState.user.users = users;
    gState.user.names = names;
    gState.user.held = n;
    for (int i = 0; i < n; i++) pointUserName(i);
    return true;
}

// Grows the storage to n records keeping the contents; what was held stays
// valid when either step fails.
bool growUserStore(int n) {
    UserStore &s = gState.user;
    auto *users = static_cast<userInfoEnt *>(realloc(s.users, static_cast<size_t>(n) * sizeof(userInfoEnt)));
    if (users == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return false;
    }
    // Stored at once, because a successful realloc has ended the old pointer's life. held keeps
    // its old value until the names have grown too, so a failure there leaves a larger array with
    // the same usable count.
    s.users = users;
    // Clears only the added records: growing from 3 to 5 zeroes records 3 and 4.
    memset(users + s.held, 0, static_cast<size_t>(n - s.held) * sizeof(userInfoEnt));
    auto *names = static_cast<char *>(realloc(s.names, static_cast<size_t>(n) * kUserNameSlot));
    if (names == nullptr) return false;
    memset(names + static_cast<size_t>(s.held) * kUserNameSlot, 0, static_cast<size_t>(n - s.held) * kUserNameSlot);
    s.names = names;
    s.held = n;
    // The name block may have moved, so the old records need new pointers as well as the added
    // ones.
    for (int i = 0; i < n; i++) pointUserName(i);
    return true;
}

// Fills records from up to, but not including, to; the storage must already hold that many.
// Repeated calls with adjoining ranges build one continuous array.
bool_t decodeUsers(XDR *xdrs, int from, int to, VQDHeader *hdr) {
    for (int i = from; i < to; i++) {
        // Points the record back at its own slot before the codec writes there, whatever the
        // pointer was left at by earlier use of the array.
        pointUserName(i);
        if (!xdr_arrayElement(xdrs, &gState.user.users[i], hdr, xdrElemCodecOf<xdr_userInfoEnt>)) return FALSE;
    }
    return TRUE;
}

// Joins the two wire lists into one array. With 3 short and 2 long names, records 0 to 2 are read
// first, the storage grows to 5 if needed, and records 3 and 4 follow. The second list comes only
// from peers of USERREPLY_LONG_VERSION or later; otherwise longCount stays 0.
bool_t decodeUserReply(XDR *xdrs, userInfoReply *reply, VQDHeader *hdr) {
    int32_t shortCount = 0;
    int32_t longCount = 0;
    if (!xdr_int(xdrs, &shortCount) || !xdr_int(xdrs, &reply->badUser)) return FALSE;
    if (!countFits(xdrs, shortCount, kUserBytes)) return FALSE;
    // Nothing decoded in this call is in the storage yet, so its contents may be dropped here. The
    // later growth has to preserve the first list and therefore uses growUserStore.
    if (shortCount > gState.user.held && !replaceUserStore(shortCount)) return FALSE;
    reply->users = gState.user.users;
    if (!decodeUsers(xdrs, 0, shortCount, hdr)) return FALSE;
    if (hdr->version >= USERREPLY_LONG_VERSION) {
        if (!xdr_int(xdrs, &longCount) || !countFits(xdrs, longCount, kUserBytes)) return FALSE;
    }
    // Summed in 64 bits, since two valid int32 counts can together exceed INT_MAX.
    int64_t total = static_cast<int64_t>(shortCount) + longCount;
    if (total > INT_MAX) return FALSE;
    if (total > gState.user.held && !growUserStore(static_cast<int>(total))) return FALSE;
    // Growing may have moved the array, so the pointer taken before the first list is refreshed.
    reply->users = gState.user.users;
    if (!decodeUsers(xdrs, shortCount, static_cast<int>(total), hdr)) return FALSE;
    // Set only after both lists are complete, so a failed decode never announces partly read
    // users.
    reply->numUsers = static_cast<int32_t>(total);
    return TRUE;
}

// A null name counts as short, which keeps strnlen off it; xdr_userInfoEnt then refuses that
// record and the encode fails. A name of exactly USERINFO_LONG_NAME characters is long.
bool isShortName(const userInfoEnt &u) {
    return u.user == nullptr || strnlen(u.user, USERINFO_LONG_NAME) < USERINFO_LONG_NAME;
}

// Reorders the caller's own array. Short A, long B, short C becomes A, C, B, sent as a list of 2
// and then a list of 1. Callers must not rely on record positions staying the same across an
// encode.
bool_t encodeUserReply(XDR *xdrs, userInfoReply *reply, VQDHeader *hdr) {
    if (reply->numUsers < 0 || (reply->numUsers > 0 && reply->users == nullptr)) return FALSE;
    userInfoEnt *first = reply->users;
    userInfoEnt *last = first + reply->numUsers;
    // Short names first, each group keeping its order: older peers read only
    // the first list.
    if (reply->numUsers > 0) std::stable_partition(first, last, isShortName);
    // After the partition this count is also the index of the first long name, which the second
    // loop relies on.
    int32_t shortCount = static_cast<int32_t>(std::count_if(first, last, isShortName));
    int32_t longCount = reply->numUsers - shortCount;
    if (!xdr_int(xdrs, &shortCount) || !xdr_int(xdrs, &reply->badUser)) return FALSE;
    for (int i = 0; i < shortCount; i++)
        if (!xdr_arrayElement(xdrs, &first[i], hdr, xdrElemCodecOf<xdr_userInfoEnt>)) return FALSE;
    // For such a peer the message ends here and the long-named users are left out.
    if (hdr->version < USERREPLY_LONG_VERSION) return TRUE;
    if (!xdr_int(xdrs, &longCount)) return FALSE;
    for (int i = shortCount; i < reply->numUsers; i++)
        if (!xdr_arrayElement(xdrs, &first[i], hdr, xdrElemCodecOf<xdr_userInfoEnt>)) return FALSE;
    return TRUE;
}

// ---- partitions ----

void releaseAccounts(hostPartInfoEnt *ent) {
    // Entries can carry a count with no array, so the array is tested before the loop.
    if (ent->users != nullptr) {
        for (int i = 0; i < ent->numUsers; i++) {
            free(ent->users[i].user);
            ent->users[i].user = nullptr;
        }
        free(ent->users);
    }
    ent->users = nullptr;
    ent->numUsers = 0;
}

// Pointers are cleared and the count zeroed as contents go, so releasing the same partition twice
// is harmless. The failure paths depend on this, because the entry codec and the reply codec may
// both release one record.
void releasePartition(hostPartInfoEnt *ent) {
    free(ent->hostList);
    ent->hostList = nullptr;
    releaseAccounts(ent);
}

// Releases the first n partitions' contents and the array.
void releasePartitions(hostPartInfoEnt *parts, int n) {
    if (parts == nullptr) return;
    for (int i = 0; i < n; i++) releasePartition(&parts[i]);
    free(parts);
}

// Expects hostList and users already cleared by xdr_hostPartInfoEnt and leaves cleanup after a
// failure to it.
bool_t decodePartition(XDR *xdrs, hostPartInfoEnt *ent, VQDHeader *hdr) {
    // hostPart is an array inside the record, while xdr_string wants the address of a pointer.
    // Since that pointer is not null, decoding writes into the array and allocates nothing; a name
    // longer than HPART_NAME_MAX fails.
    char *name = ent->hostPart;
    name[0] = '\0';
    if (!xdr_string(xdrs, &name, HPART_NAME_MAX) || !xdr_var_string(xdrs, &ent->hostList)) return FALSE;
    int32_t count = 0;
    if (!xdr_int(xdrs, &count) || !countFits(xdrs, count, kAcctBytes)) return FALSE;
    if (count > 0) {
        ent->users = static_cast<hostPartShareAcct *>(calloc(static_cast<size_t>(count), sizeof(hostPartShareAcct)));
        if (ent->users == nullptr) return FALSE;
    }
    // Set once the array exists but before its elements are read, so that a failure partway lets
    // releaseAccounts walk the whole array. Accounts not reached are still zeroed and free as
    // null.
    ent->numUsers = count;
    for (int i = 0; i < count; i++)
        if (!xdr_arrayElement(xdrs, &ent->users[i], hdr, xdrElemCodecOf<xdr_hostPartShareAcct>)) return FALSE;
    return TRUE;
}

// ---- groups ----

void releaseShares(groupInfoEnt *ent) {
    if (ent->userShares != nullptr) {
        for (int i = 0; i < ent->numUserShares; i++) {
            free(ent->userShares[i].user);
            ent->userShares[i].user = nullptr;
        }
        free(ent->userShares);
    }
    ent->userShares = nullptr;
    ent->numUserShares = 0;
}

// Unlike the shares, a policy is a bare text, so each array slot is itself the pointer to free.
void releasePolicies(groupInfoEnt *ent) {
    if (ent->fsPolicy != nullptr) {
        for (int i = 0; i < ent->numFsPolicy; i++) free(ent->fsPolicy[i]);
        free(ent->fsPolicy);
    }
    ent->fsPolicy = nullptr;
    ent->numFsPolicy = 0;
}

// Releases what the group codec decodes; texts the wire does not carry stay.
void releaseGroup(groupInfoEnt *ent) {
    free(ent->group);
    free(ent->memberList);
    free(ent->adminList);
    ent->group = ent->memberList = ent->adminList = nullptr;
    releaseShares(ent);
    releasePolicies(ent);
}

// Frees the array and its contents but not the reply object, which the compute-unit and host-group
// codecs manage separately.
void releaseGroups(groupInfoReply *reply) {
    if (reply->groups != nullptr) {
        for (int i = 0; i < reply->numGroups; i++) releaseGroup(&reply->groups[i]);
        free(reply->groups);
    }
    reply->groups = nullptr;
    reply->numGroups = 0;
}

// Serves both directions. Encoding walks the arrays xdr_groupInfoEnt has already checked against
// the count, while decoding checks the count and allocates first.
bool_t codeShares(XDR *xdrs, groupInfoEnt *ent, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &ent->numUserShares)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (!countFits(xdrs, ent->numUserShares, kShareBytes)) {
            // The count was read straight into the entry, so a refused one is cleared to keep it
            // from describing an array that does not exist.
            ent->numUserShares = 0;
            return FALSE;
        }
        if (ent->numUserShares > 0) {
            ent->userShares =
                static_cast<userShares *>(calloc(static_cast<size_t>(ent->numUserShares), sizeof(userShares)));
            if (ent->userShares == nullptr) {
                ent->numUserShares = 0;
                return FALSE;
            }
        }
    }
    for (int i = 0; i < ent->numUserShares; i++)
        if (!xdr_arrayElement(xdrs, &ent->userShares[i], hdr, xdrElemCodecOf<xdr_userShares>)) return FALSE;
    return TRUE;
}

// Follows the same steps as codeShares, but the texts are coded directly, without a length word
// around each element.
bool_t codePolicies(XDR *xdrs, groupInfoEnt *ent) {
    if (!xdr_int(xdrs, &ent->numFsPolicy)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Every text takes at least its length word.
        if (!countFits(xdrs, ent->numFsPolicy, 4)) {
            ent->numFsPolicy = 0;
            return FALSE;
        }
        if (ent->numFsPolicy > 0) {
            ent->fsPolicy = static_cast<char **>(calloc(static_cast<size_t>(ent->numFsPolicy), sizeof(char *)));
            if (ent->fsPolicy == nullptr) {
                ent->numFsPolicy = 0;
                return FALSE;
            }
        }
    }
    for (int i = 0; i < ent->numFsPolicy; i++)
        if (!xdr_var_string(xdrs, &ent->fsPolicy[i])) return FALSE;
    return TRUE;
}

// The order of the calls is the wire order: name, members, shares, flags, administrators, type,
// policies. Encode and decode share this one sequence, so moving a step changes the format for
// both. Failures return at once and leave the release to xdr_groupInfoEnt.
bool_t codeGroup(XDR *xdrs, groupInfoEnt *ent, VQDHeader *hdr) {
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (!xdr_var_string(xdrs, &ent->group) || !xdr_var_string(xdrs, &ent->memberList)) return FALSE;
    if (gate(xdrs, hdr, GROUPINFO_SHARES_VERSION)) {
        if (!codeShares(xdrs, ent, hdr)) return FALSE;
    } else {
        ent->numUserShares = 0;
        ent->userShares = nullptr;
    }
    if (!xdr_int(xdrs, &ent->flags)) return FALSE;
    if (hdr->version >= GROUPINFO_ADMIN_VERSION) {
        if (!xdr_var_string2(xdrs, &ent->adminList)) return FALSE;
    } else if (decoding) {
        // A heap copy rather than a literal, because releaseGroup later passes adminList to free.
        ent->adminList = strdup("");
        if (ent->adminList == nullptr) return FALSE;
    }
    if (hdr->version >= GROUPINFO_CUTYPE_VERSION) {
        if (!xdr_int(xdrs, &ent->cuType)) return FALSE;
    } else if (decoding) {
        ent->cuType = 0;
    }
    if (gate(xdrs, hdr, GROUPINFO_FSPOLICY_VERSION)) return codePolicies(xdrs, ent);
    ent->numFsPolicy = 0;
    ent->fsPolicy = nullptr;
    return TRUE;
}

}  // namespace

// ---- users ----

bool_t xdr_userInfoEnt(XDR *xdrs, userInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr) return FALSE;
    // The name buffer belongs to whoever supplied it.
    if (xdrs->x_op == XDR_FREE) return TRUE;
    // Decoding needs a buffer too: user must point at USERINFO_NAME_MAX + 1 bytes, enough for the
    // longest accepted name and its terminator. decodeUsers provides this with a slot of gState.
    if (hdr == nullptr || ent->user == nullptr) return FALSE;
    char *name = ent->user;
    if (xdrs->x_op == XDR_DECODE) name[0] = '\0';
    if (!xdr_string(xdrs, &name, USERINFO_NAME_MAX) || !xdr_float(xdrs, &ent->procJobLimit) ||
        !xdr_int(xdrs, &ent->maxJobs) || !xdr_int(xdrs, &ent->jobCounter))
        return FALSE;
    if (gate(xdrs, hdr, USERINFO_COUNTERS_VERSION)) {
        for (int32_t &c : ent->jobCounters)
            if (!xdr_int(xdrs, &c)) return FALSE;
    } else {
        // Reused storage may still hold figures from an earlier reply, so absent counters are
        // overwritten rather than left alone.
        for (int32_t &c : ent->jobCounters) c = USERINFO_NOT_GIVEN;
    }
    if (gate(xdrs, hdr, USERINFO_RESERVED_VERSION)) {
        if (!xdr_int(xdrs, &ent->reservedCounter)) return FALSE;
    } else {
        ent->reservedCounter = USERINFO_NOT_GIVEN;
    }
    if (gate(xdrs, hdr, USERINFO_MAXPEND_VERSION)) return xdr_int(xdrs, &ent->maxPendJobs);
    ent->maxPendJobs = USERINFO_NOT_GIVEN;
    return TRUE;
}

// Freeing does nothing, because decoded users belong to gState and the next user decode may reuse
// them. A caller that needs them longer must copy both the records and the name texts.
bool_t xdr_userInfoReply(XDR *xdrs, userInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) return encodeUserReply(xdrs, reply, hdr);
    reply->numUsers = 0;
    if (decodeUserReply(xdrs, reply, hdr)) return TRUE;
    reply->numUsers = 0;
    return FALSE;
}

// ---- partitions ----

bool_t xdr_hostPartShareAcct(XDR *xdrs, hostPartShareAcct *acct, VQDHeader *hdr) {
    if (xdrs == nullptr || acct == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return xdr_var_string(xdrs, &acct->user);
    if (hdr == nullptr) return FALSE;
    // Checked for encoding only; when decoding, the name is normally null until xdr_var_string
    // supplies it.
    if (xdrs->x_op == XDR_ENCODE && acct->user == nullptr) return FALSE;
    bool ok = xdr_var_string(xdrs, &acct->user) && xdr_int(xdrs, &acct->shares) && xdr_int(xdrs, &acct->started) &&
              xdr_float(xdrs, &acct->priority) && xdr_float(xdrs, &acct->cpuTime);
    if (ok && gate(xdrs, hdr, HPARTACCT_RESERVED_VERSION)) {
        ok = xdr_int(xdrs, &acct->reserved) && xdr_int(xdrs, &acct->runTime);
    } else if (ok) {
        // The marker lets a reader tell a value the peer did not send from a real one. The
        // adjustment below has no such marker and simply becomes 0.
        acct->reserved = USERINFO_NOT_GIVEN;
        acct->runTime = USERINFO_NOT_GIVEN;
    }
    if (ok && gate(xdrs, hdr, HPARTACCT_ADJUST_VERSION)) {
        ok = xdr_float(xdrs, &acct->adjustment);
    } else if (ok) {
        acct->adjustment = 0.0f;
    }
    if (ok) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        // Clearing the pointer after the free matters, because releaseAccounts will visit this
        // account again when the partition is released.
        free(acct->user);
        acct->user = nullptr;
    }
    return FALSE;
}

bool_t xdr_hostPartInfoEnt(XDR *xdrs, hostPartInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        releasePartition(ent);
        return TRUE;
    case XDR_DECODE:
        if (hdr == nullptr) return FALSE;
        // The old host list is freed before decoding, so the entry must arrive with hostList null
        // or owning heap memory, never uninitialised. The zeroed records made by
        // xdr_hostPartInfoReply meet this.
        free(ent->hostList);
        ent->hostList = nullptr;
        ent->users = nullptr;
        ent->numUsers = 0;
        if (decodePartition(xdrs, ent, hdr)) return TRUE;
        releasePartition(ent);
        return FALSE;
    case XDR_ENCODE: {
        if (hdr == nullptr || ent->hostList == nullptr || ent->numUsers < 0 ||
            (ent->numUsers > 0 && ent->users == nullptr))
            return FALSE;
        char *name = ent->hostPart;
        if (!xdr_string(xdrs, &name, HPART_NAME_MAX) || !xdr_var_string(xdrs, &ent->hostList) ||
            !xdr_int(xdrs, &ent->numUsers))
            return FALSE;
        for (int i = 0; i < ent->numUsers; i++)
            if (!xdr_arrayElement(xdrs, &ent->users[i], hdr, xdrElemCodecOf<xdr_hostPartShareAcct>)) return FALSE;
        return TRUE;
    }
    }
    return FALSE;
}

bool_t xdr_hostPartInfoReply(XDR *xdrs, hostPartInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The array itself stays the library's until the next decode.
        for (int i = 0; reply->hostParts != nullptr && i < reply->numHostParts; i++)
            releasePartition(&reply->hostParts[i]);
        // The released records keep null pointers and zero counts, so when the next decode or the
        // cleanup releases this array again, only the array itself is left to free.
        return TRUE;
    }
    if (hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        if (reply->numHostParts < 0 || (reply->numHostParts > 0 && reply->hostParts == nullptr)) return FALSE;
        if (!xdr_int(xdrs, &reply->numHostParts) || !xdr_int(xdrs, &reply->badPart)) return FALSE;
        for (int i = 0; i < reply->numHostParts; i++)
            if (!xdr_arrayElement(xdrs, &reply->hostParts[i], hdr, xdrElemCodecOf<xdr_hostPartInfoEnt>))
                return FALSE;
        return TRUE;
    }
    int32_t count = 0;
    reply->numHostParts = 0;
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &reply->badPart)) return FALSE;
    if (!countFits(xdrs, count, kPartBytes)) return FALSE;
    // An empty reply returns before the stored array is touched, so partitions from an earlier
    // decode stay valid and hostParts is left as the caller had it.
    if (count == 0) return TRUE;
    // Ends the life of the array given out by the previous decode. The state is cleared before
    // anything can fail, so no failure below leaves it pointing at freed memory.
    releasePartitions(gState.part.parts, gState.part.count);
    gState.part.parts = nullptr;
    gState.part.count = 0;
    reply->numHostParts = 0;
    reply->hostParts = static_cast<hostPartInfoEnt *>(calloc(static_cast<size_t>(count), sizeof(hostPartInfoEnt)));
    if (reply->hostParts == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &reply->hostParts[i], hdr, xdrElemCodecOf<xdr_hostPartInfoEnt>)) {
            // Includes the failed record, which may hold contents if its codec succeeded and only
            // the framing failed. For a failure at i = 1 of 3, records 0 and 1 are released;
            // record 2 is still zeroed and owns nothing.
            releasePartitions(reply->hostParts, i + 1);
            reply->hostParts = nullptr;
            return FALSE;
        }
    }
    reply->numHostParts = count;
    // Recorded only once every partition has been read; until then the array belongs to this call,
    // which frees it on failure.
    gState.part.parts = reply->hostParts;
    gState.part.count = count;
    return TRUE;
}

// ---- groups ----

bool_t xdr_userShares(XDR *xdrs, userShares *share, VQDHeader *) {
    if (xdrs == nullptr || share == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return xdr_var_string(xdrs, &share->user);
    if (xdrs->x_op == XDR_ENCODE) return share->user != nullptr && xdr_var_string(xdrs, &share->user) &&
                                         xdr_int(xdrs, &share->shares);
    // Cleared first so that the free after a failed read gets either null or the text just
    // decoded.
    share->user = nullptr;
    share->shares = 0;
    if (xdr_var_string(xdrs, &share->user) && xdr_int(xdrs, &share->shares)) return TRUE;
    free(share->user);
    share->user = nullptr;
    return FALSE;
}

bool_t xdr_groupInfoEnt(XDR *xdrs, groupInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        releaseGroup(ent);
        return TRUE;
    case XDR_ENCODE:
        // codeShares and codePolicies index their arrays by these counts without further checks
        // when encoding, so bad pairs are stopped here.
        if (hdr == nullptr || ent->numUserShares < 0 || (ent->numUserShares > 0 && ent->userShares == nullptr) ||
            ent->numFsPolicy < 0 || (ent->numFsPolicy > 0 && ent->fsPolicy == nullptr))
            return FALSE;
        return codeGroup(xdrs, ent, hdr);
    case XDR_DECODE:
        if (hdr == nullptr) return FALSE;
        // The old pointers are overwritten without being read, so the record may be uninitialised,
        // but anything it still owns must be released beforehand.
        ent->group = ent->memberList = ent->adminList = nullptr;
        ent->userShares = nullptr;
        ent->numUserShares = 0;
        ent->fsPolicy = nullptr;
        ent->numFsPolicy = 0;
        if (codeGroup(xdrs, ent, hdr)) return TRUE;
        releaseGroup(ent);
        return FALSE;
    }
    return FALSE;
}

bool_t xdr_groupInfoReply(XDR *xdrs, groupInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseGroups(reply);
        return TRUE;
    }
    if (hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        // Such a peer gets no bytes at all, and the decode below likewise reads none and reports
        // an empty reply. Both tests must use the same version.
        if (hdr->version < GROUPREPLY_VERSION) return TRUE;
        if (reply->numGroups < 0 || (reply->numGroups > 0 && reply->groups == nullptr)) return FALSE;
        if (!xdr_int(xdrs, &reply->numGroups)) return FALSE;
        for (int i = 0; i < reply->numGroups; i++)
            if (!xdr_arrayElement(xdrs, &reply->groups[i], hdr, xdrElemCodecOf<xdr_groupInfoEnt>)) return FALSE;
        return TRUE;
    }
    reply->numGroups = 0;
    reply->groups = nullptr;
    if (hdr->version < GROUPREPLY_VERSION) return TRUE;
    int32_t count = 0;
    if (!xdr_int(xdrs, &count) || !countFits(xdrs, count, kGroupBytes)) return FALSE;
    if (count == 0) return TRUE;
    // Built in a local array and given to the reply only when complete, so a failed decode leaves
    // the reply empty. The caller owns the result and releases it with XDR_FREE.
    auto *groups = static_cast<groupInfoEnt *>(calloc(static_cast<size_t>(count), sizeof(groupInfoEnt)));
    if (groups == nullptr) return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &groups[i], hdr, xdrElemCodecOf<xdr_groupInfoEnt>)) {
            // Runs through i itself, since the failed element may have been decoded before its
            // framing failed; for one already released, this does nothing.
            for (int j = 0; j <= i; j++) releaseGroup(&groups[j]);
            free(groups);
            return FALSE;
        }
    }
    reply->groups = groups;
    reply->numGroups = count;
    return TRUE;
}

// An estimate for sizing a buffer, not an exact wire length. With no groups the sum is 20 and the
// result 24; two groups start from 220 before their texts and shares are added. The sum is kept in
// 64 bits so that clampSize sees the true total.
int xdrsize_groupInfoReply(const groupInfoReply *reply) {
    if (reply == nullptr) return 0;
    int64_t size = 20 + 100 * static_cast<int64_t>(std::max(reply->numGroups, 0));
    for (int i = 0; reply->groups != nullptr && i < reply->numGroups; i++) {
        const groupInfoEnt &g = reply->groups[i];
        size += textSize(g.group) + textSize(g.memberList);
        for (int j = 0; g.userShares != nullptr && j < g.numUserShares; j++) size += textSize(g.userShares[j].user) + 24;
    }
    return clampSize(size);
}

// ---- compute units ----

bool_t xdr_cuInfoReply(XDR *xdrs, cuInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Only the text and the contents of the groups go; the cuGroups object stays, as it was
        // supplied by the caller.
        xdr_var_string(xdrs, &reply->cuTypes);
        if (reply->cuGroups != nullptr) releaseGroups(reply->cuGroups);
        return TRUE;
    }
    if (hdr == nullptr) return FALSE;
    // Here the group reply travels as one element with its own length word, whereas
    // xdr_hostAndHostGrpDataReply calls the same codec directly, without that framing.
    auto groupElem = xdrElemCodecOf<xdr_groupInfoReply>;
    if (xdrs->x_op == XDR_ENCODE) {
        if (hdr->version < CUREPLY_VERSION) return TRUE;
        if (reply->cuGroups == nullptr) return FALSE;
        return xdr_var_string2(xdrs, &reply->cuTypes) && xdr_arrayElement(xdrs, reply->cuGroups, hdr, groupElem);
    }
    // Decoding fills a groupInfoReply the caller must provide; none is allocated here. Its old
    // contents are overwritten, not released.
    if (reply->cuGroups == nullptr) return FALSE;
    reply->cuTypes = nullptr;
    reply->cuGroups->numGroups = 0;
    reply->cuGroups->groups = nullptr;
    if (hdr->version < CUREPLY_VERSION) return TRUE;
    if (!xdr_var_string(xdrs, &reply->cuTypes)) return FALSE;
    if (xdr_arrayElement(xdrs, reply->cuGroups, hdr, groupElem)) return TRUE;
    // The groups may have been decoded before the element's framing failed.
    releaseGroups(reply->cuGroups);
    free(reply->cuTypes);
    reply->cuTypes = nullptr;
    return FALSE;
}

// Without a groups object the estimate is 20 plus the size of the type text, then rounded up by
// clampSize.
int xdrsize_cuInfoReply(const cuInfoReply *reply) {
    if (reply == nullptr) return 0;
    int64_t size = 16 + textSize(reply->cuTypes) + 4;
    if (reply->cuGroups != nullptr) size += sizeofGroupInfoReply(reply->cuGroups);
    return clampSize(size);
}

// ---- hosts with host groups ----

bool_t xdr_hostAndHostGrpDataReply(XDR *xdrs, hostAndHostGrpDataReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        // Releases what the two replies hold, but not the reply objects themselves, which decoding
        // allocated and which remain with the caller.
        xdr_hostDataReply(xdrs, reply->hostReply, hdr);
        if (reply->groupReply != nullptr) releaseGroups(reply->groupReply);
        return TRUE;
    case XDR_ENCODE:
        if (reply->hostReply == nullptr || reply->groupReply == nullptr) return FALSE;
        // The replies follow each other with nothing between them, so the host codec must consume
        // exactly its own part for the groups to be read correctly.
        return xdr_hostDataReply(xdrs, reply->hostReply, hdr) && xdr_groupInfoReply(xdrs, reply->groupReply, hdr);
    case XDR_DECODE: {
        if (hdr == nullptr) return FALSE;
        reply->hostReply = static_cast<hostDataReply *>(calloc(1, sizeof(hostDataReply)));
        reply->groupReply = static_cast<groupInfoReply *>(calloc(1, sizeof(groupInfoReply)));
        // Both allocations are tested together, so one may have succeeded alone; the cleanup below
        // therefore checks groupReply before looking inside it, while free accepts null.
        if (reply->hostReply != nullptr && reply->groupReply != nullptr &&
            xdr_hostDataReply(xdrs, reply->hostReply, hdr) && xdr_groupInfoReply(xdrs, reply->groupReply, hdr))
            return TRUE;
        if (reply->groupReply != nullptr) releaseGroups(reply->groupReply);
        free(reply->hostReply);
        free(reply->groupReply);
        reply->hostReply = nullptr;
        reply->groupReply = nullptr;
        return FALSE;
    }
    }
    return FALSE;
}

// Every user or partition reply decoded earlier becomes invalid here; decoded groups are not
// affected, since they are never kept in gState.
void msgUserGroupCleanup_(void) {
    free(gState.user.users);
    free(gState.user.names);
    releasePartitions(gState.part.parts, gState.part.count);
    // Zeroing makes a second call harmless and lets decoding start again, because a held count of
    // 0 forces a new allocation for the next user.
    memset(&gState, 0, sizeof gState);
}
