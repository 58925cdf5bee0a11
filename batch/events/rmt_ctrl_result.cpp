// Remote control results; see batch/events/rmt_ctrl_result.h.
#include "batch/events/rmt_ctrl_result.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/conf/line_reader.h"
#include "batch/events/event_read_rules.h"

namespace {

// Moves the results of forwarded controls between event lines and memory, as single results and as
// counted lists built on them. Counts are kept in step with their arrays: the reader cuts a count
// the line cannot hold, the writers put 0 for a positive count without its array, and a copy that
// cannot get an array sets its count to 0. Counts of 0 or less pass through without entries.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// The array of a count of ids read from the line. A count the rest of the
// line cannot hold is not trusted with memory: the array gets the entries
// the line can hold and one more (the id there cannot convert), and the
// count is cut to them, so that the read fails at the id that is missing
// and names it. 0, or 55 with the count 0.
int allocFitting(EventCursor_ *c, int32_t *count, int64_t **arr) {
    const ptrdiff_t left = c->end - c->pos;
    // An id takes at least two characters, a blank and a digit: with 7 characters left, a count of
    // 1000000 is cut to 7 / 2 + 2 = 5, while 3 stays 3.
    const int32_t fits = left / 2 + 2 < INT32_MAX ? static_cast<int32_t>(left / 2 + 2) : INT32_MAX;
    if (*count > fits) *count = fits;
    *arr = static_cast<int64_t *>(calloc(static_cast<size_t>(*count), sizeof(int64_t)));
    if (*arr == nullptr) {
        *count = 0;
        return kNoMem;
    }
    return 0;
}

}  // namespace

// Works on a copy of the cursor and hands it back on success, so a failure leaves the caller's
// position unchanged. r must come in empty, since a count of 0 or less leaves its array pointer
// untouched; after a failure, what was read is still to be released.
int readRmtCtrlResult(EventCursor_ *c, rmtCtrlResult *r) {
    EventBodyReader_ rd{*c};
    EVENT_STEP(eventReadDup_(&rd.c, &r->rmtCluster, "rmtCluster"));
    EVENT_STEP(eventReadDup_(&rd.c, &r->rmtJobCtrlId, "rmtJobCtrlId"));
    EVENT_STEP(rd.num(&r->numSuccJobId, " numSuccJobId"));
    if (r->numSuccJobId > 0) {
        // allocFitting may lower the field, so n keeps the count from the line; running to n is
        // what gets the first missing id reported.
        const int32_t n = r->numSuccJobId;
        EVENT_STEP(allocFitting(&rd.c, &r->numSuccJobId, &r->succJobIdArray));
        for (int32_t i = 0; i < n; i++) {
            char tail[48];
            snprintf(tail, sizeof tail, " succJobIdArray[%d]", i);
            if (i == r->numSuccJobId) return rd.numFailed(tail);
            EVENT_STEP(rd.num64(&r->succJobIdArray[i], tail));
        }
    }
    EVENT_STEP(rd.num(&r->numFailJobId, " numFailJobId"));
    if (r->numFailJobId > 0) {
        const int32_t n = r->numFailJobId;
        EVENT_STEP(allocFitting(&rd.c, &r->numFailJobId, &r->failJobIdArray));
        const int32_t made = r->numFailJobId;
        r->failReason = static_cast<int32_t *>(calloc(static_cast<size_t>(made), sizeof(int32_t)));
        if (r->failReason == nullptr) {
            // Ids and reasons share one count, so ids without reasons are dropped and the count
            // goes to 0.
            free(r->failJobIdArray);
            r->failJobIdArray = nullptr;
            r->numFailJobId = 0;
            return kNoMem;
        }
        for (int32_t i = 0; i < n; i++) {
            const char *p = rd.c.pos;
            int64_t id = 0;
            int32_t reason = 0;
            // An index past the allocated entries scans nothing and is reported as missing before
            // either array is touched.
            size_t took = i < made ? eventScanInt64_(p, rd.c.end, &id) : 0;
            size_t took2 = took != 0 ? eventScanInt_(p + took, rd.c.end, &reason) : 0;
            if (took != 0) r->failJobIdArray[i] = id;
            if (took2 == 0) {
                // The second offset number is 1 when the id failed and 2 when its reason did.
                eventAppendErr_(rd.c.ctx, "%s offset[%d:%d]: failJobIdArray[%d] failReason[%d]", "",
                                rd.c.column(), took == 0 ? 1 : 2, i, i);
                return kBad;
            }
            r->failReason[i] = reason;
            rd.c.advance(took + took2 + 1);
        }
    }
    *c = rd.c;
    return 0;
}

// Writes no line end, as more entries may follow. Successes 101 and 102 and a failure 103 with
// reason 7 give " 2 101 102 1 103 7" after the two names.
int writeRmtCtrlResult(FILE *fp, const rmtCtrlResult *r) {
    if (fp == nullptr || r == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.q(r->rmtCluster);
    w.q(r->rmtJobCtrlId);
    // A count without its array is written as 0, so that the line reads back.
    const int32_t ns = r->numSuccJobId > 0 && r->succJobIdArray == nullptr ? 0 : r->numSuccJobId;
    w.fmt(" %d", ns);
    for (int32_t i = 0; i < ns; i++) w.fmt(" %lld", static_cast<long long>(r->succJobIdArray[i]));
    const bool fails = r->failJobIdArray != nullptr && r->failReason != nullptr;
    const int32_t nf = r->numFailJobId > 0 && !fails ? 0 : r->numFailJobId;
    w.fmt(" %d", nf);
    for (int32_t i = 0; i < nf; i++)
        w.fmt(" %lld %d", static_cast<long long>(r->failJobIdArray[i]), r->failReason[i]);
    return w.ok ? 0 : kWriteFail;
}

// Leaves r itself alone, as it may be an array element; the reset makes a second call harmless.
int free_rmtCtrlResult(rmtCtrlResult *r) {
    if (r == nullptr) return 0;
    free(r->rmtCluster);
    free(r->rmtJobCtrlId);
    free(r->succJobIdArray);
    free(r->failJobIdArray);
    free(r->failReason);
    *r = rmtCtrlResult{};
    return 0;
}

// Overwrites `to` without freeing what it held. When memory runs out the result is false, but `to`
// can still be released with free_rmtCtrlResult.
bool copyRmtCtrlResult_(rmtCtrlResult *to, const rmtCtrlResult *from) {
    *to = rmtCtrlResult{};
    bool ok = true;
    // An absent name becomes an empty one in the copy.
    auto dupText = [&ok](char **dst, const char *src) {
        if ((*dst = strdup(src != nullptr ? src : "")) == nullptr) ok = false;
    };
    dupText(&to->rmtCluster, from->rmtCluster);
    dupText(&to->rmtJobCtrlId, from->rmtJobCtrlId);
    auto dupArr = [&ok](auto **dst, const auto *src, int32_t n) {
        if (src == nullptr || n <= 0) return true;
        using T = std::remove_cv_t<std::remove_reference_t<decltype(*src)>>;
        *dst = static_cast<T *>(malloc(static_cast<size_t>(n) * sizeof(T)));
        if (*dst == nullptr) return ok = false;
        memcpy(*dst, src, static_cast<size_t>(n) * sizeof(T));
        return true;
    };
    to->numSuccJobId = from->numSuccJobId;
    if (!dupArr(&to->succJobIdArray, from->succJobIdArray, from->numSuccJobId)) to->numSuccJobId = 0;
    to->numFailJobId = from->numFailJobId;
    if (!dupArr(&to->failJobIdArray, from->failJobIdArray, from->numFailJobId) ||
        !dupArr(&to->failReason, from->failReason, from->numFailJobId)) {
        free(to->failJobIdArray);
        free(to->failReason);
        to->failJobIdArray = nullptr;
        to->failReason = nullptr;
        to->numFailJobId = 0;
    }
    return ok;
}

// Entries read before a failure stay in the array for eventFreeRmtCtrlList_ to release.
int eventReadRmtCtrlList_(EventCursor_ *c, int32_t *count, rmtCtrlResult **arr) {
    if (*count <= 0) return 0;
    EVENT_STEP(eventAllocEntries_(c, count, arr, " rmtCtrlResult[0]"));
    for (int32_t i = 0; i < *count; i++) EVENT_STEP(readRmtCtrlResult(c, &(*arr)[i]));
    return 0;
}

bool eventWriteRmtCtrlList_(EventWriter_ &w, int32_t count, const rmtCtrlResult *arr) {
    // A count of 0 or less is written as it stands, with no entries, as the
    // reader keeps it; entries that are missing are written as none.
    const int32_t n = count > 0 && arr == nullptr ? 0 : count;
    w.fmt(" %d", n);
    // The entry writer has its own state on the same stream, so its failure must be carried over
    // into w.ok.
    for (int32_t i = 0; i < n && w.ok; i++)
        if (writeRmtCtrlResult(w.fp, &arr[i]) != 0) w.ok = false;
    return w.ok;
}

void eventFreeRmtCtrlList_(int32_t *count, rmtCtrlResult **arr) {
    for (int32_t i = 0; *arr != nullptr && i < *count; i++) free_rmtCtrlResult(&(*arr)[i]);
    free(*arr);
    *arr = nullptr;
    *count = 0;
}

// Meant for a body that was copied as a plain struct: *arr still points at the source's entries,
// so it is replaced without being freed.
bool eventCopyRmtCtrlList_(int32_t *count, rmtCtrlResult **arr) {
    const rmtCtrlResult *src = *arr;
    const int32_t n = *count;
    *arr = nullptr;
    if (src == nullptr || n <= 0) {
        if (n > 0) *count = 0;
        return true;
    }
    *arr = static_cast<rmtCtrlResult *>(calloc(static_cast<size_t>(n), sizeof(rmtCtrlResult)));
    if (*arr == nullptr) {
        *count = 0;
        return false;
    }
    bool ok = true;
    // The copy stands before `&& ok` so that it still runs for the entries after a failed one.
    for (int32_t i = 0; i < n; i++) ok = copyRmtCtrlResult_(&(*arr)[i], &src[i]) && ok;
    return ok;
}
