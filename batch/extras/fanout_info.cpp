// Fan-out information codecs, text stream and release; see
// batch/extras/fanout_info.h.
#include "batch/extras/fanout_info.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/objmsg/codec_util.h"
#include "batch/objmsg/msg_app.h"

// Converts fan-out records between memory and two outside forms, XDR messages and a one-line text
// stream, and sizes, copies and releases them. The public XDR routines hand a static descriptor to
// xdr_generic, which settles release and old peers before a body codec runs.
// handleFanoutFileStream passes one FanoutStreamState through the file helpers, and each helper
// both writes and reads, so the two directions keep the same item order. This per-thread variable
// picks the direction and must be set before the call. Failed decodes and reads undo their own
// allocations through the same release routines callers use.
thread_local int fileHandleType = 0;

namespace {

// The text stream's state, one per call: the history search reads fan-out
// records on several threads at once, so nothing of a read or a write may
// live outside its call. The direction is taken from fileHandleType when
// the call starts.
struct FanoutStreamState {
    bool toFile = false;
    // Used only when writing; text, textLen and pos below serve only reading.
    FILE *out = nullptr;
    const char *text = nullptr;
    size_t textLen = 0;
    // Offset of the next unread character. It stays at or below textLen, which lets the helpers
    // compute textLen - pos without wrapping.
    size_t pos = 0;
    int64_t lastNumber = 0;
    bool writing() const { return toFile; }
};

constexpr int kTaskAffSpecBytes = 20;

void releaseFanoutInfo(void *rec) { freeFanoutInfo(static_cast<fanoutInfo *>(rec)); }
// Passes a count of 1 because the record is a single spec: its cpus array is freed, while the spec
// itself stays with whoever holds it.
void releaseOneTaskAffSpec(void *rec) { freeTaskAffSpec(1, static_cast<taskAffSpec *>(rec)); }

// ---- XDR bodies ----

bool_t bodyFanoutInfoReq(XDR *xdrs, void *rec, VQDHeader *) {
    return xdr_jobId(xdrs, &static_cast<fanoutInfoReq *>(rec)->jobId);
}

// Codes the five fixed words, then the CPU ids as one opaque block. Decoding leaves cpus either
// null or fully filled, so a failure here never hands back a partly read array.
bool_t bodyTaskAffSpec(XDR *xdrs, void *rec, VQDHeader *) {
    taskAffSpec *s = static_cast<taskAffSpec *>(rec);
    // Cleared before the first word is read, so that a decode failing early leaves no stray
    // pointer for a later release to free.
    if (xdrs->x_op == XDR_DECODE) s->cpus = nullptr;
    if (!xdr_int(xdrs, &s->memBindPolicy) || !xdr_int(xdrs, &s->numaNode) || !xdr_int(xdrs, &s->threadFactor1) ||
        !xdr_int(xdrs, &s->threadFactor2) || !xdr_int(xdrs, &s->numCpus))
        return FALSE;
    if (s->numCpus <= 0) return TRUE;
    // numCpus is positive here, so the largest result is 2 * 2147483647 = 4294967294, which still
    // fits the u_int length given to xdr_opaque. Three ids give 6 bytes, which the check below
    // rounds up to the 8 that XDR padding takes up in the message.
    const uint64_t bytes = 2 * static_cast<uint64_t>(static_cast<uint32_t>(s->numCpus));
    if (xdrs->x_op == XDR_DECODE) {
        // The ids' bytes must be in the message before anything is allocated.
        if (!xdrStreamHolds(xdrs, (bytes + 3) & ~uint64_t{3})) return FALSE;
        uint16_t *cpus = static_cast<uint16_t *>(calloc(static_cast<size_t>(s->numCpus), sizeof(uint16_t)));
        if (cpus == nullptr) return FALSE;
        if (!xdr_opaque(xdrs, reinterpret_cast<char *>(cpus), static_cast<u_int>(bytes))) {
            free(cpus);
            return FALSE;
        }
        // On the wire each id is low byte first.
        const uint8_t *raw = reinterpret_cast<const uint8_t *>(cpus);
        // Converts in place: raw and cpus are the same memory, and both bytes of an id are read
        // before that id is stored. Bytes 5 and 1 become 5 + 256 = 261 whatever the host's byte
        // order.
        for (int32_t i = 0; i < s->numCpus; i++)
            cpus[i] = static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        s->cpus = cpus;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        // A positive count without ids cannot be encoded. The five words have already gone into
        // the stream by then, so the caller must drop the message on FALSE.
        if (s->cpus == nullptr) return FALSE;
        // A scratch buffer holds the wire order, so the caller's ids stay untouched while
        // encoding; 261 is stored as bytes 5 and 1.
        uint8_t *raw = static_cast<uint8_t *>(malloc(static_cast<size_t>(bytes)));
        if (raw == nullptr) return FALSE;
        for (int32_t i = 0; i < s->numCpus; i++) {
            raw[2 * i] = static_cast<uint8_t>(s->cpus[i] & 0xff);
            raw[2 * i + 1] = static_cast<uint8_t>(s->cpus[i] >> 8);
        }
        bool_t ok = xdr_opaque(xdrs, reinterpret_cast<char *>(raw), static_cast<u_int>(bytes));
        free(raw);
        return ok;
    }
    // xdr_generic answers XDR_FREE before any body codec runs, so encode and decode are the
    // operations that matter above.
    return TRUE;
}

// Gives the array coder a void * signature. Going through xdr_taskAffSpec rather than the body
// applies the version rule to each element as well.
bool_t elemTaskAffSpec(XDR *xdrs, void *rec, VQDHeader *hdr) {
    return xdr_taskAffSpec(xdrs, static_cast<taskAffSpec *>(rec), hdr);
}

bool_t elemKeyVal(XDR *xdrs, void *rec, VQDHeader *hdr) { return xdr_keyVal(xdrs, static_cast<keyVal *>(rec), hdr); }

// Codes the three leading words, then the task specs, then the pairs. One ok flag runs through
// every step, so after the first failure the remaining loops are skipped and control reaches the
// single cleanup at the end.
bool_t bodyFanoutInfo(XDR *xdrs, void *rec, VQDHeader *hdr) {
    fanoutInfo *f = static_cast<fanoutInfo *>(rec);
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // The record may hold leftovers from its caller; the cleanup below decides what to free by
    // these two pointers, so they must be null before anything can fail.
    if (decoding) {
        f->taskAffSpec = nullptr;
        f->keyVal = nullptr;
    }
    bool ok = xdr_int(xdrs, &f->numTaskAffSpec) && xdr_int(xdrs, &f->auxValue) && xdr_int(xdrs, &f->numKeyVal);
    if (ok && decoding) {
        // Each task spec is at least its length word and five words, each
        // pair two length words.
        if (!objmsg::countFits(xdrs, f->numTaskAffSpec, 4 + kTaskAffSpecBytes) ||
            !objmsg::countFits(xdrs, f->numKeyVal, 8, 0))
            ok = false;
        else if (f->numTaskAffSpec > 0 &&
                 (f->taskAffSpec = objmsg::callocArray<taskAffSpec>(f->numTaskAffSpec)) == nullptr)
            ok = false;
    }
    for (int32_t i = 0; ok && i < f->numTaskAffSpec; i++) {
        if (!xdr_arrayElement(xdrs, &f->taskAffSpec[i], hdr, elemTaskAffSpec)) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 5, "%s: %s(%s) failed."), "_xdr_fanoutInfo",
                      "xdr_arrayElement", "taskAffSpec");
            ok = false;
        }
    }
    // Allocated only after every task spec has decoded, so a bad spec costs no pair array. The
    // count itself was checked before the specs were read.
    if (ok && decoding && f->numKeyVal > 0 && (f->keyVal = objmsg::callocArray<keyVal>(f->numKeyVal)) == nullptr)
        ok = false;
    for (int32_t i = 0; ok && i < f->numKeyVal; i++) {
        if (!elemKeyVal(xdrs, &f->keyVal[i], hdr)) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "_xdr_fanoutInfo", "xdr_keyVal");
            ok = false;
        }
    }
    if (!ok && decoding) {
        // Counts may exceed what was allocated: release only what exists.
        if (f->taskAffSpec == nullptr) f->numTaskAffSpec = 0;
        if (f->keyVal == nullptr) f->numKeyVal = 0;
        freeFanoutInfo(f);
        // The release routines return early for a null array or a zero count and then leave the
        // count alone, so both are zeroed here to keep count and pointer in agreement.
        f->numTaskAffSpec = f->numKeyVal = 0;
    }
    return ok ? TRUE : FALSE;
}

// Adding 3 and clearing the two low bits gives the next multiple of four: 6 becomes 8, and 8 stays
// 8.
int roundUp4(int64_t n) { return static_cast<int>((n + 3) & ~int64_t{3}); }

// ---- Text stream ----

void logStreamFailure(const FanoutStreamState &st) {
    vq_syslog(LOG_ERR, "%s: Error occurred when %s file", "handleFanoutFileStream",
              st.writing() ? "writing" : "reading");
}

// Reads one number at the position: white space skipped before and after.
// false only at the end of the text or for a number out of range; a text
// that holds no number there converts nothing (*converted false).
bool readNumber(FanoutStreamState &st, int64_t *value, bool *converted) {
    *converted = false;
    size_t p = st.pos;
    while (p < st.textLen && isspace(static_cast<unsigned char>(st.text[p]))) p++;
    if (p >= st.textLen) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "_file_data", "sscanf");
        return false;
    }
    const char *start = st.text + p;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise fail a good number.
    errno = 0;
    long long v = strtoll(start, &end, 10);
    // Returning true without moving lets the caller choose a default, and the next item is then
    // tried at the same place.
    if (end == start) return true;  // nothing converted: the position stays
    if (errno == ERANGE) return false;
    p += static_cast<size_t>(end - start);
    while (p < st.textLen && isspace(static_cast<unsigned char>(st.text[p]))) p++;
    // The position moves past the trailing blanks as well, so a string's opening quote is the very
    // next character when its length has been read.
    st.pos = p;
    st.lastNumber = v;
    *value = v;
    *converted = true;
    return true;
}

// The blank after each number is the separator that readNumber relies on; -1 goes out as a minus
// sign, a one and a blank.
bool writeNumber(FanoutStreamState &st, int64_t v) {
    if (fprintf(st.out, "%" PRId64 " ", v) < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "_file_data", "fprintf");
        return false;
    }
    return true;
}

// An int32 (or narrower) field through a 64-bit number.
template <typename T>
bool fileData(FanoutStreamState &st, T *field) {
    if (st.writing()) return writeNumber(st, static_cast<int64_t>(*field));
    // When the text has no number at the position, this zero is what the field receives; fileLong
    // differs by leaving its field alone.
    int64_t v = 0;
    bool converted;
    if (!readNumber(st, &v, &converted)) return false;
    *field = static_cast<T>(v);
    return true;
}

// auxLong keeps its value when the text holds no number there.
bool fileLong(FanoutStreamState &st, int64_t *field) {
    if (st.writing()) return writeNumber(st, *field);
    int64_t v = 0;
    bool converted;
    if (!readNumber(st, &v, &converted)) return false;
    if (converted) *field = v;
    return true;
}

// The 64-bit id travels as two numbers, job number then array index. It is split before the shared
// fileData calls when writing and joined after them when reading, and *jobId is set only once both
// halves were read.
bool fileJobId(FanoutStreamState &st, int64_t *jobId) {
    int jobNum = 0, idx = 0;
    if (st.writing()) jobId64To32(*jobId, &jobNum, &idx);
    if (!fileData(st, &jobNum) || !fileData(st, &idx)) return false;
    if (!st.writing()) jobId32To64(jobId, jobNum, idx);
    return true;
}

// Strings are stored as a length, then the quoted characters: ab becomes 2 "ab" and a blank, while
// an empty string is just 0 with no quotes. Since the length decides where the text ends, quotes
// inside a string need no escaping. A successful read gives the caller an allocated copy.
bool fileString(FanoutStreamState &st, char **s) {
    if (st.writing()) {
        if (*s == nullptr) return false;
        size_t len = strlen(*s);
        // A record is one line: a line end inside a string would end it
        // there and let the rest read as a record of its own.
        if (memchr(*s, '\n', len) != nullptr) return false;
        if (!writeNumber(st, static_cast<int64_t>(len))) return false;
        if (len != 0 && fprintf(st.out, "\"%s\" ", *s) < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "_file_data", "fprintf");
            return false;
        }
        return true;
    }
    int64_t len = 0;
    if (!fileData(st, &len)) return false;
    if (len < 0) return false;
    if (len == 0) {
        *s = strdup("");
        return *s != nullptr;
    }
    // The text must hold the opening quote, the length's characters and the
    // closing quote: a declared length past the end fails the item.
    const size_t remaining = st.textLen - st.pos;
    // Index len + 1, the closing quote, must lie inside the remaining text. With len 2 and "ab"
    // left, remaining is 4 and 3 >= 4 is false, so it passes; with the closing quote cut off,
    // remaining is 3 and the item fails. The unsigned sum cannot overflow even for the largest
    // int64_t.
    if (static_cast<uint64_t>(len) + 1 >= remaining) return false;
    const char *at = st.text + st.pos;
    if (at[0] != '"' || at[len + 1] != '"') return false;
    char *copy = static_cast<char *>(calloc(static_cast<size_t>(len) + 1, 1));
    if (copy == nullptr) return false;
    memcpy(copy, at + 1, static_cast<size_t>(len));
    *s = copy;
    // Skips two quotes, the characters and the separating blank: 2 + 3 = 5 for "ab". If the text
    // ends right at the closing quote there is no blank, and the clamp below brings pos back to
    // textLen.
    st.pos += static_cast<size_t>(len) + 3;
    if (st.pos > st.textLen) st.pos = st.textLen;
    return true;
}

// A count read from the text, checked against what is left (an element
// takes at least two characters); false for a negative or larger count.
bool fileCount(FanoutStreamState &st, int32_t *count) {
    if (!fileData(st, count)) return false;
    if (*count < 0) return false;
    // The extra 1 covers a last element with no blank after it: "1 2 3" is 5 characters, and 5 / 2
    // + 1 = 3 elements are allowed. This bounds the allocation that follows by the size of the
    // text.
    if (!st.writing() && static_cast<uint64_t>(*count) > (st.textLen - st.pos) / 2 + 1) return false;
    return true;
}

// Does nothing when writing, since the array is then the caller's. When reading, the elements
// start zeroed, so releasing a half-filled array meets only null pointers beyond the last item
// read.
template <typename T>
bool allocArray(const FanoutStreamState &st, int32_t count, T **arr) {
    if (st.writing()) return true;
    *arr = nullptr;
    if (count == 0) return true;
    *arr = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
    return *arr != nullptr;
}

bool fileKeyVal(FanoutStreamState &st, keyVal *kv) {
    if (fileString(st, &kv->key) && fileString(st, &kv->value)) return true;
    // Frees whichever half was read and nulls both, so the later release of the whole host spec
    // does not free them again. When writing, the strings are the caller's and stay.
    if (!st.writing()) {
        free(kv->key);
        free(kv->value);
        kv->key = kv->value = nullptr;
    }
    return false;
}

bool fileTaskAffSpec(FanoutStreamState &st, taskAffSpec *s) {
    if (!fileData(st, &s->memBindPolicy) || !fileData(st, &s->numaNode) || !fileData(st, &s->threadFactor1) ||
        !fileData(st, &s->threadFactor2))
        return false;
    bool ok = fileCount(st, &s->numCpus);
    // Writing puts the count out before the ids, so a count without an array is refused here
    // before the loop reads from it.
    if (ok && st.writing() && s->numCpus > 0 && s->cpus == nullptr) ok = false;
    if (ok) ok = allocArray(st, s->numCpus, &s->cpus);
    for (int32_t i = 0; ok && i < s->numCpus; i++) ok = fileData(st, &s->cpus[i]);
    if (!ok && !st.writing()) {
        free(s->cpus);
        s->cpus = nullptr;
        s->numCpus = 0;
    }
    return ok;
}

// Handles the host name, the counted task specs, then the counted pairs. When reading, h must
// arrive zeroed, because a failure at any item sends the whole record to freeFanoutHostSpec, which
// frees whatever pointers it finds.
bool fileHostSpec(FanoutStreamState &st, fanoutHostSpec *h) {
    bool ok = fileString(st, &h->hostName) && fileCount(st, &h->numTaskAffSpec);
    if (ok && st.writing() && h->numTaskAffSpec > 0 && h->taskAffSpec == nullptr) ok = false;
    if (ok) ok = allocArray(st, h->numTaskAffSpec, &h->taskAffSpec);
    // At this point a failure means the task array was not allocated, so a count already read from
    // the text is dropped to match the null pointer.
    if (!ok && !st.writing()) h->numTaskAffSpec = 0;
    int32_t done = 0;
    for (; ok && done < h->numTaskAffSpec; done++) ok = fileTaskAffSpec(st, &h->taskAffSpec[done]);
    if (ok) ok = fileCount(st, &h->numKeyVal);
    if (ok && st.writing() && h->numKeyVal > 0 && h->keyVal == nullptr) ok = false;
    if (ok) ok = allocArray(st, h->numKeyVal, &h->keyVal);
    for (int32_t i = 0; ok && i < h->numKeyVal; i++) ok = fileKeyVal(st, &h->keyVal[i]);
    if (!ok && !st.writing()) {
        if (h->keyVal == nullptr) h->numKeyVal = 0;
        // Frees the contents only; h belongs to the entry, and freeFanoutInfoEntry frees it
        // afterwards. That second pass over the contents is harmless because the pointers are null
        // by then.
        freeFanoutHostSpec(1, h);
    }
    return ok;
}

}  // namespace

bool_t xdr_generic(XDR *xdrs, void *rec, VQDHeader *hdr, const xdrGenericDesc *desc) {
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr || desc == nullptr || desc->body == nullptr)
        return FALSE;
    const xdrGenericDesc d = *desc;
    // Release comes before the version test, so a record is freed whatever version the header
    // carries.
    if (xdrs->x_op == XDR_FREE) {
        if (d.release != nullptr) d.release(rec);
        return TRUE;
    }
    // An older peer sent no such record, so nothing is consumed from the stream and the caller
    // sees zeros. The test covers decoding only; encoding runs the body whatever the version.
    if (xdrs->x_op == XDR_DECODE && hdr->version < d.minVersion) {
        memset(rec, 0, d.recordSize);
        return TRUE;
    }
    return d.body(xdrs, rec, hdr);
}

bool_t xdr_jobId(XDR *xdrs, int64_t *jobId) {
    if (jobId == nullptr) return FALSE;
    int jobNum = 0, idx = 0;
    // Encoding splits the id before the two words are coded and decoding joins it after them, so a
    // failed decode leaves *jobId as it was.
    if (xdrs->x_op == XDR_ENCODE) jobId64To32(*jobId, &jobNum, &idx);
    if (!xdr_int(xdrs, &jobNum) || !xdr_int(xdrs, &idx)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(jobId, jobNum, idx);
    return TRUE;
}

bool_t xdr_fanoutInfoReq(XDR *xdrs, fanoutInfoReq *req, VQDHeader *hdr) {
    static const xdrGenericDesc desc = {FANOUT_MIN_VERSION, sizeof(fanoutInfoReq), nullptr,
                                        bodyFanoutInfoReq};
    return xdr_generic(xdrs, req, hdr, &desc);
}

int xdrsize_fanoutInfoReq(const fanoutInfoReq *req) { return req == nullptr ? 0 : 8; }

bool_t xdr_fanoutInfo(XDR *xdrs, fanoutInfo *info, VQDHeader *hdr) {
    static const xdrGenericDesc desc = {FANOUT_MIN_VERSION, sizeof(fanoutInfo), releaseFanoutInfo,
                                        bodyFanoutInfo};
    return xdr_generic(xdrs, info, hdr, &desc);
}

bool_t xdr_taskAffSpec(XDR *xdrs, taskAffSpec *spec, VQDHeader *hdr) {
    static const xdrGenericDesc desc = {FANOUT_MIN_VERSION, sizeof(taskAffSpec), releaseOneTaskAffSpec,
                                        bodyTaskAffSpec};
    return xdr_generic(xdrs, spec, hdr, &desc);
}

int xdrsize_taskAffSpec(const taskAffSpec *spec) {
    if (spec == nullptr) return 0;
    int64_t n = spec->numCpus > 0 ? spec->numCpus : 0;
    // Three CPU ids give 20 + 8 = 28 bytes. A count of zero or less adds nothing, just as the
    // codec writes no ids for it.
    return kTaskAffSpecBytes + roundUp4(2 * n);
}

int xdrsize_fanoutInfo(const fanoutInfo *info) {
    if (info == nullptr) return 0;
    // Three leading words take 12 bytes, and each task spec adds 4 for its length word. One spec
    // with three ids and no pairs comes to 12 + 28 + 4 = 44.
    int64_t size = 12;
    for (int32_t i = 0; info->taskAffSpec != nullptr && i < info->numTaskAffSpec; i++)
        size += xdrsize_taskAffSpec(&info->taskAffSpec[i]) + 4;
    for (int32_t i = 0; info->keyVal != nullptr && i < info->numKeyVal; i++) size += xdrsize_keyVal(&info->keyVal[i]);
    return roundUp4(size);
}

int xdrsize_fanoutHostSpec(const fanoutHostSpec *spec) {
    if (spec == nullptr) return 0;
    int64_t size = getXdrStrlen(spec->hostName) + 8;
    for (int32_t i = 0; spec->taskAffSpec != nullptr && i < spec->numTaskAffSpec; i++)
        size += xdrsize_taskAffSpec(&spec->taskAffSpec[i]) + 4;
    for (int32_t i = 0; spec->keyVal != nullptr && i < spec->numKeyVal; i++) size += xdrsize_keyVal(&spec->keyVal[i]);
    return roundUp4(size);
}

int handleFanoutFileStream(void *stream, fanoutInfoEntry *entry) {
    if (stream == nullptr || entry == nullptr) return -1;
    FanoutStreamState st;
    // Any value other than 1 reads, including the initial 0. The direction is captured once, so
    // the whole call keeps to it.
    st.toFile = fileHandleType == 1;
    bool ok;
    if (st.writing()) {
        st.out = static_cast<FILE *>(stream);
        ok = fputc(' ', st.out) != EOF;
        if (!ok) vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "_file_data", "fprintf");
    } else {
        st.text = static_cast<const char *>(stream);
        st.textLen = strlen(st.text);
        // The pointer is overwritten without being released, so an entry that still owns a host
        // spec must be released before it is read into again. If this allocation fails, vqb_calloc
        // ends the process.
        entry->hostSpec =
            static_cast<fanoutHostSpec *>(vqb_calloc(1, sizeof(fanoutHostSpec), "handleFanoutFileStream"));
        ok = true;
    }
    ok = ok && fileJobId(st, &entry->jobId) && fileLong(st, &entry->auxLong) &&
         fileData(st, &entry->auxInt1) && fileData(st, &entry->auxInt2) && fileData(st, &entry->auxInt3);
    if (ok) {
        // Can happen only when writing, as reading has just allocated the host spec. The id and
        // the aux numbers are already in the file by then.
        if (entry->hostSpec == nullptr)
            ok = false;
        else
            ok = fileHostSpec(st, entry->hostSpec);
    }
    if (ok) return 0;
    if (!st.writing()) freeFanoutInfoEntry(entry);
    logStreamFailure(st);
    return -1;
}

void freeUpKeyVal(int32_t *count, keyVal **pairs) {
    if (count == nullptr || *count < 1 || pairs == nullptr || *pairs == nullptr) return;
    for (int32_t i = 0; i < *count; i++) {
        free((*pairs)[i].key);
        free((*pairs)[i].value);
    }
    free(*pairs);
    *pairs = nullptr;
    *count = 0;
}

// Frees the id arrays inside the specs but not the spec array, which may be embedded in or owned
// by something else; freeUpTaskAffSpec frees that too.
void freeTaskAffSpec(int n, taskAffSpec *specs) {
    if (n <= 0 || specs == nullptr) return;
    for (int i = 0; i < n; i++) {
        free(specs[i].cpus);
        specs[i].cpus = nullptr;
    }
}

void freeUpTaskAffSpec(int32_t *count, taskAffSpec **specs) {
    if (count == nullptr || *count < 1 || specs == nullptr || *specs == nullptr) return;
    freeTaskAffSpec(*count, *specs);
    free(*specs);
    *specs = nullptr;
    *count = 0;
}

void freeFanoutHostSpec(int n, fanoutHostSpec *specs) {
    if (n <= 0 || specs == nullptr) return;
    for (int i = 0; i < n; i++) {
        free(specs[i].hostName);
        specs[i].hostName = nullptr;
        // The "Up" forms also reset pointer and count, so running this twice on the same spec
        // frees nothing twice.
        freeUpTaskAffSpec(&specs[i].numTaskAffSpec, &specs[i].taskAffSpec);
        freeUpKeyVal(&specs[i].numKeyVal, &specs[i].keyVal);
    }
}

void freeUpFanoutHostSpec(int32_t *count, fanoutHostSpec **specs) {
    if (count == nullptr || *count < 1 || specs == nullptr || *specs == nullptr) return;
    freeFanoutHostSpec(*count, *specs);
    free(*specs);
    *specs = nullptr;
    *count = 0;
}

void freeFanoutInfo(fanoutInfo *info) {
    if (info == nullptr) return;
    freeUpTaskAffSpec(&info->numTaskAffSpec, &info->taskAffSpec);
    freeUpKeyVal(&info->numKeyVal, &info->keyVal);
}

void freeFanoutInfoEntry(fanoutInfoEntry *entry) {
    if (entry == nullptr || entry->hostSpec == nullptr) return;
    freeFanoutHostSpec(1, entry->hostSpec);
    free(entry->hostSpec);
    entry->hostSpec = nullptr;
}

int copyFanoutHostSpec_(const fanoutHostSpec *from, fanoutHostSpec **to) {
    *to = nullptr;
    if (from == nullptr) return 0;
    fanoutHostSpec *h = static_cast<fanoutHostSpec *>(calloc(1, sizeof *h));
    if (h == nullptr) return -1;
    bool ok = from->hostName == nullptr || (h->hostName = strdup(from->hostName)) != nullptr;
    if (ok && from->numTaskAffSpec > 0 && from->taskAffSpec != nullptr) {
        h->taskAffSpec = objmsg::callocArray<taskAffSpec>(from->numTaskAffSpec);
        ok = h->taskAffSpec != nullptr;
        // The count is set only once the array exists, so the failure path never walks an array
        // that was not allocated.
        if (ok) h->numTaskAffSpec = from->numTaskAffSpec;
        for (int32_t i = 0; ok && i < from->numTaskAffSpec; i++) {
            const taskAffSpec &s = from->taskAffSpec[i];
            taskAffSpec &d = h->taskAffSpec[i];
            d = s;
            // The struct assignment also copied the source's pointer. It is cleared at once,
            // otherwise a failure in this copy would free ids that belong to the source.
            d.cpus = nullptr;
            if (s.numCpus > 0 && s.cpus != nullptr) {
                d.cpus = static_cast<uint16_t *>(malloc(sizeof(uint16_t) * static_cast<size_t>(s.numCpus)));
                if (d.cpus == nullptr) {
                    d.numCpus = 0;
                    ok = false;
                } else {
                    memcpy(d.cpus, s.cpus, sizeof(uint16_t) * static_cast<size_t>(s.numCpus));
                }
            }
        }
    }
    if (ok && from->numKeyVal > 0 && from->keyVal != nullptr) {
        h->keyVal = objmsg::callocArray<keyVal>(from->numKeyVal);
        ok = h->keyVal != nullptr;
        if (ok) h->numKeyVal = from->numKeyVal;
        for (int32_t i = 0; ok && i < from->numKeyVal; i++) {
            const keyVal &s = from->keyVal[i];
            // A missing key or value becomes an empty string in the copy, whereas a missing host
            // name stays null. Both strings are stored before the test, so if only one was
            // allocated the cleanup still frees it.
            h->keyVal[i].key = strdup(s.key != nullptr ? s.key : "");
            h->keyVal[i].value = strdup(s.value != nullptr ? s.value : "");
            ok = h->keyVal[i].key != nullptr && h->keyVal[i].value != nullptr;
        }
    }
    if (!ok) {
        freeFanoutHostSpec(1, h);
        free(h);
        return -1;
    }
    *to = h;
    return 0;
}

void *vqb_calloc(size_t count, size_t size, const char *caller) {
    void *p = calloc(count, size);
    if (p == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), caller, "calloc");
        // Callers use the result without a null test, which holds only because this function does
        // not return on failure.
        exit(255);
    }
    return p;
}
