// Resource-limit messages; see batch/objmsg/msg_limit.h.
#include "batch/objmsg/msg_limit.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/log_mask.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemArray;
using objmsg::codeElemList;
using objmsg::codeTextArray;
using objmsg::codeTextList;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::logFailed;
using objmsg::logFailedDetail;
using objmsg::releaseTextList;
using objmsg::roundDown4;
using objmsg::textSize;

namespace {

// These four figures are the least wire bytes one array entry can take, counting the element's own
// length word and a bare length word for a text. The decoders pass them on with an entry count, so
// a count too large for the message is refused before its array is allocated. A consumer is 12:
// element length, type, name length.
constexpr uint64_t kConsumerBytes = 4 + 4 + 4;
// Element length, name length, value1 and type. The value that follows is left out because its
// size depends on the type, so this stays a lower limit for every type.
constexpr uint64_t kValueBytes = 4 + 4 + 4 + 4;
// Element length, name length and the resource set's value count; an item with no name text and no
// values takes exactly this.
constexpr uint64_t kItemBytes = 4 + 4 + 4;
constexpr uint64_t kConsRefBytes = 4 + 4 + 4;
constexpr unsigned kAllOnes = 0xffffffffu;

// The codecs that call this treat a null argument as a plain failure, also when they are asked to
// free.
bool nullArgs(const XDR *xdrs, const void *rec, const VQDHeader *hdr) {
    return xdrs == nullptr || rec == nullptr || hdr == nullptr;
}

// ---- Limit table ----

void releaseReference(Limit_RL_Reference *t, VQDHeader *hdr) {
    // The counts say how far the arrays reach, so they must still hold the sizes used at
    // allocation. The row loop reads numConsumerCols after the column names are gone, which is why
    // the two list releases get copies of the counts and not the record's own fields.
    const int32_t R = t->numRows;
    int32_t U = t->numConsumerCols, K = t->numResourceCols;
    releaseTextList(&U, &t->consumerCols);
    releaseTextList(&K, &t->resourceCols);
    for (int32_t r = 0; r < R; r++) {
        // A decode whose allocation stopped part way leaves refs null, or set with null rows at
        // its end, so both levels are tested before the cells are walked.
        if (t->refs != nullptr && t->refs[r] != nullptr) {
            for (int32_t u = 0; u < t->numConsumerCols; u++)
                objmsg::releaseWith<xdr_Limit_RL_ConsRef>(&t->refs[r][u], hdr);
            free(t->refs[r]);
        }
        if (t->values != nullptr) free(t->values[r]);
        if (t->rowTexts1 != nullptr) freeText(&t->rowTexts1[r]);
        if (t->rowTexts2 != nullptr) freeText(&t->rowTexts2[r]);
    }
    // Once the arrays are gone the record is reset to zero counts and null pointers. This matters
    // because codeInfo releases the table again after xdr_Limit_RL_Reference has already released
    // it on its own failure.
    free(t->refs);
    free(t->values);
    free(t->rowTexts1);
    free(t->rowTexts2);
    *t = Limit_RL_Reference{};
}

// Allocates the table's arrays for a decode; false when one fails.
bool allocReference(Limit_RL_Reference *t) {
    // Nothing is undone here on failure. The caller has stored the dimensions in the record
    // beforehand and runs releaseReference, which copes with arrays that were not reached.
    const int32_t R = t->numRows, U = t->numConsumerCols, K = t->numResourceCols;
    if (U > 0 && (t->consumerCols = objmsg::callocArray<char *>(U)) == nullptr) return false;
    if (K > 0 && (t->resourceCols = objmsg::callocArray<char *>(K)) == nullptr) return false;
    // A table with rows but no consumer columns has no refs array at all, and likewise no values
    // array without resource columns. Code that walks the rows must therefore test the column
    // count or the pointer first.
    if (R >= 1 && U >= 1) {
        if ((t->refs = objmsg::callocArray<Limit_RL_ConsRef *>(R)) == nullptr) return false;
        for (int32_t r = 0; r < R; r++)
            if ((t->refs[r] = objmsg::callocArray<Limit_RL_ConsRef>(U)) == nullptr) return false;
    }
    if (R > 0 && K > 0) {
        if ((t->values = objmsg::callocArray<float *>(R)) == nullptr) return false;
        for (int32_t r = 0; r < R; r++)
            if ((t->values[r] = objmsg::callocArray<float>(K)) == nullptr) return false;
    }
    // The two text arrays depend on the row count alone, so a table without any columns still has
    // them.
    if (R >= 1) {
        if ((t->rowTexts1 = objmsg::callocArray<char *>(R)) == nullptr) return false;
        if ((t->rowTexts2 = objmsg::callocArray<char *>(R)) == nullptr) return false;
    }
    return true;
}

// The bytes a table of these dimensions takes at least.
bool tableFits(XDR *xdrs, int32_t R, int32_t U, int32_t K) {
    // Negative dimensions must go before the casts below, which would turn them into huge unsigned
    // numbers.
    if (R < 0 || U < 0 || K < 0) return false;
    uint64_t cells = 0, floats = 0, total = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(R), static_cast<uint64_t>(U), &cells) ||
        __builtin_mul_overflow(static_cast<uint64_t>(R), static_cast<uint64_t>(K), &floats) ||
        __builtin_mul_overflow(cells, kConsRefBytes, &cells) ||
        __builtin_mul_overflow(floats, uint64_t{4}, &floats))
        return false;
    // Each row adds two text length words and each column name one. For R=2, U=3, K=1 the cells
    // take 6 * 12 = 72, the floats 8, the row texts 16 and the column names 16, so the stream must
    // hold 112 bytes.
    total = cells + floats + 8 * static_cast<uint64_t>(R) + 4 * (static_cast<uint64_t>(U) + K);
    return xdrStreamHolds(xdrs, total) != 0;
}

// Codes everything after the three dimensions, in the same order for both directions. The
// dimensions come from the record, so on decode they must be set and the arrays allocated before
// this runs; freeing goes through releaseReference instead.
bool_t codeReferenceBody(XDR *xdrs, Limit_RL_Reference *t, VQDHeader *hdr) {
    const int32_t R = t->numRows, U = t->numConsumerCols, K = t->numResourceCols;
    if (xdrs->x_op == XDR_ENCODE) {
        // An array may be null when encoding only if its dimensions make it empty. This is tested
        // before the first column name is written.
        if ((U > 0 && t->consumerCols == nullptr) || (K > 0 && t->resourceCols == nullptr) ||
            (R > 0 && U > 0 && t->refs == nullptr) || (R > 0 && K > 0 && t->values == nullptr) ||
            (R > 0 && (t->rowTexts1 == nullptr || t->rowTexts2 == nullptr)))
            return FALSE;
    }
    for (int32_t u = 0; u < U; u++)
        if (!xdr_var_string(xdrs, &t->consumerCols[u])) return FALSE;
    for (int32_t k = 0; k < K; k++)
        if (!xdr_var_string(xdrs, &t->resourceCols[k])) return FALSE;
    // The table travels in blocks, not row by row: the cells of all rows, then the floats of all
    // rows, then each text array. With R=2, U=1, K=1 the order is cell 0, cell 1, float 0, float
    // 1, both first texts, both second texts.
    for (int32_t r = 0; r < R && U > 0; r++)
        for (int32_t u = 0; u < U; u++)
            if (!xdr_arrayElement(xdrs, &t->refs[r][u], hdr, xdrElemCodecOf<xdr_Limit_RL_ConsRef>))
                return FALSE;
    for (int32_t r = 0; r < R && K > 0; r++)
        for (int32_t k = 0; k < K; k++)
            if (!xdr_float(xdrs, &t->values[r][k])) return FALSE;
    for (int32_t r = 0; r < R; r++)
        if (!xdr_var_string(xdrs, &t->rowTexts1[r])) return FALSE;
    for (int32_t r = 0; r < R; r++)
        if (!xdr_var_string(xdrs, &t->rowTexts2[r])) return FALSE;
    return TRUE;
}

// ---- Usage ----

bool_t codeUsage(XDR *xdrs, Limit_RL_RsrcUsage *usage, VQDHeader *hdr, bool mg) {
    // Serves both public usage codecs; mg drops the trailing integer and picks the routine name
    // used in the log.
    if (nullArgs(xdrs, usage, hdr)) return FALSE;
    const char *self = mg ? "xdr_Limit_RL_RsrcUsage_MG" : "xdr_Limit_RL_RsrcUsage";
    // Freeing reads no count from the stream, so it goes straight to the array with the count held
    // in the record.
    if (xdrs->x_op == XDR_FREE)
        return codeElemArray<xdr_Limit_RL_RsrcUsageItem>(xdrs, hdr, &usage->numItems, &usage->items,
                                                         kItemBytes);
    if (xdrs->x_op == XDR_DECODE) *usage = Limit_RL_RsrcUsage{};
    if (!xdr_int(xdrs, &usage->numItems)) {
        logFailed(self, "xdr_INT32");
        // With the count back at zero and items still null from the reset, a later free pass finds
        // an empty record.
        if (xdrs->x_op == XDR_DECODE) usage->numItems = 0;
        return FALSE;
    }
    if (!codeElemArray<xdr_Limit_RL_RsrcUsageItem>(xdrs, hdr, &usage->numItems, &usage->items, kItemBytes)) {
        logFailedDetail(self, "xdr_arrayElement", "item");
        return FALSE;
    }
    if (mg) return TRUE;
    // The two directions take the version from different places: decoding asks the header of the
    // message being read, encoding asks the global clientReqHdr and ignores hdr. A decode with
    // header version 23 skips the field, and last keeps the 0 from the reset.
    bool code = xdrs->x_op == XDR_DECODE ? hdr->version >= LIMITUSAGE_LAST_VERSION
                                         : clientReqHdr.version >= LIMITUSAGE_LAST_VERSION;
    if (code && !xdr_int(xdrs, &usage->last)) {
        logFailed(self, "xdr_INT32");
        // By now the items have been decoded completely, so a failure on this last integer has to
        // release them.
        if (xdrs->x_op == XDR_DECODE) objmsg::releaseWith<xdr_Limit_RL_RsrcUsage>(usage, hdr);
        return FALSE;
    }
    return TRUE;
}

// ---- Limit information ----

bool_t codeInfo(XDR *xdrs, Limit_RL_Info *info, VQDHeader *hdr, bool mg) {
    if (xdrs == nullptr || info == nullptr || hdr == nullptr) return FALSE;
    // The usage record is the one part that differs between the two forms, so choosing its codec
    // here lets both share the rest, including the release paths.
    auto usageCodec = mg ? xdr_Limit_RL_RsrcUsage_MG : xdr_Limit_RL_RsrcUsage;
    if (xdrs->x_op == XDR_FREE) {
        xdr_Limit_RL_Reference(xdrs, &info->table, hdr);
        usageCodec(xdrs, &info->usage, hdr);
        xdr_groupInfoReply(xdrs, &info->groups1, hdr);
        xdr_groupInfoReply(xdrs, &info->groups2, hdr);
        return xdr_vqInfo(xdrs, &info->resTable, hdr);
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // The version matters on decode only; encoding writes the resource table whatever hdr says. A
    // message with header version 14 ends after groups2, and resTable then keeps what the caller
    // had in it.
    const bool withTable = !decoding || hdr->version >= LIMITINFO_RESTABLE_VERSION;
    // The owned parts are emptied before anything is read, so those that a failed decode did not
    // reach hold nothing to release.
    if (decoding) {
        info->table = Limit_RL_Reference{};
        info->usage = Limit_RL_RsrcUsage{};
        info->groups1 = info->groups2 = groupInfoReply{};
    }
    // The chain stops at the first failure, and its order is the wire order.
    bool ok = xdr_int(xdrs, &info->value) && xdr_Limit_RL_Reference(xdrs, &info->table, hdr) &&
              usageCodec(xdrs, &info->usage, hdr) && xdr_groupInfoReply(xdrs, &info->groups1, hdr) &&
              xdr_groupInfoReply(xdrs, &info->groups2, hdr);
    if (ok && withTable) ok = xdr_vqInfo(xdrs, &info->resTable, hdr);
    // The stream in hand is set to decode, so the release needs one of its own with XDR_FREE; it
    // carries no buffer because freeing moves no data. The resource table is left out: it was not
    // reset above, so freeing it could act on pointers that this decode never set.
    if (!ok && decoding) {
        XDR fr;
        xdrmem_create(&fr, nullptr, 0, XDR_FREE);
        xdr_Limit_RL_Reference(&fr, &info->table, hdr);
        usageCodec(&fr, &info->usage, hdr);
        xdr_groupInfoReply(&fr, &info->groups1, hdr);
        xdr_groupInfoReply(&fr, &info->groups2, hdr);
    }
    return ok;
}

void releaseList(Limit_RL_Info_List *list, VQDHeader *hdr) {
    // Each record is a separate allocation, so its contents are released first and then the record
    // itself. A null entry is possible when allocation failed part way through the list.
    for (int32_t i = 0; list->infos != nullptr && i < list->numEntries; i++) {
        if (list->infos[i] != nullptr) objmsg::releaseWith<xdr_Limit_RL_Info_MG>(list->infos[i], hdr);
        free(list->infos[i]);
    }
    free(list->infos);
    list->infos = nullptr;
    // The names go last because this call is handed the entry count itself, which the loop above
    // still needs.
    releaseTextList(&list->numEntries, &list->names);
}

// Writes at debug level, and only while the LC_COMM bit is set in logclass.
void logNullEntry(const char *routine) {
    if (logclass & LC_COMM) vq_syslog(LOG_DEBUG, "%s: Input entry is NULL.", routine);
}

}  // namespace

void Limit_RsrcInfo_clear(Limit_RsrcInfo *info) {
    if (info == nullptr) return;
    freeText(&info->name);
    // The union holds a pointer only for the string type; for the others the same bytes are a
    // boolean or a float and must not be freed. The type must therefore still describe the stored
    // value when this is called.
    if (info->type == LIMIT_VALUE_STRING) freeText(&info->value.s);
}

// Releases the contents of the set but not the set itself, which its owner frees, as
// xdr_Limit_RL_RsrcUsageItem does.
void Limit_RL_ResourceSet_clear(Limit_RL_ResourceSet *set) {
    if (set == nullptr) return;
    for (int32_t i = 0; set->values != nullptr && i < set->numValues; i++)
        Limit_RsrcInfo_clear(&set->values[i]);
    free(set->values);
    set->values = nullptr;
    set->numValues = 0;
}

bool_t xdr_limitConsumer(XDR *xdrs, limitConsumer *c, VQDHeader *hdr) {
    if (nullArgs(xdrs, c, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&c->name);
        return TRUE;
    }
    // The type is read first; if that fails, the name is already null and a later free pass does
    // not meet an old pointer.
    if (xdrs->x_op == XDR_DECODE) c->name = nullptr;
    return xdr_int(xdrs, &c->type) && xdr_var_string(xdrs, &c->name);
}

bool_t xdr_limitInfoReq(XDR *xdrs, limitInfoReq *req, VQDHeader *hdr) {
    if (nullArgs(xdrs, req, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&req->name);
        // The array codec is used here because there is no count to code when freeing; the list
        // codec below also codes the count.
        return codeElemArray<xdr_limitConsumer>(xdrs, hdr, &req->numConsumers, &req->consumers,
                                                kConsumerBytes);
    }
    if (xdrs->x_op == XDR_DECODE) *req = limitInfoReq{};
    bool ok = xdr_var_string(xdrs, &req->name) &&
              codeElemList<xdr_limitConsumer>(xdrs, hdr, &req->numConsumers, &req->consumers, kConsumerBytes);
    // The consumer list is the last field, so it is never complete when this runs. The name may
    // be, and is released here.
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&req->name);
    return ok;
}

bool_t xdr_Limit_RL_ConsRef(XDR *xdrs, Limit_RL_ConsRef *ref, VQDHeader *hdr) {
    if (nullArgs(xdrs, ref, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ref->text);
        releaseTextList(&ref->numNames, &ref->names);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *ref = Limit_RL_ConsRef{};
    bool ok = codeTextList(xdrs, &ref->numNames, &ref->names) && xdr_var_string(xdrs, &ref->text);
    // The text is the last field, so a failure means it was not decoded, while the names before it
    // may have been.
    if (!ok && xdrs->x_op == XDR_DECODE) releaseTextList(&ref->numNames, &ref->names);
    return ok;
}

bool_t xdr_Limit_RL_Reference(XDR *xdrs, Limit_RL_Reference *t, VQDHeader *hdr) {
    if (nullArgs(xdrs, t, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseReference(t, hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *t = Limit_RL_Reference{};
        // The dimensions are read into locals, so a record whose dimensions are refused stays
        // empty instead of carrying counts without arrays.
        int32_t R = 0, U = 0, K = 0;
        if (!xdr_int(xdrs, &R) || !xdr_int(xdrs, &U) || !xdr_int(xdrs, &K) || !tableFits(xdrs, R, U, K))
            return FALSE;
        // The dimensions go into the record before allocation because both the allocation and the
        // release after a failure take their loop limits from there.
        t->numRows = R;
        t->numConsumerCols = U;
        t->numResourceCols = K;
        if (!allocReference(t) || !codeReferenceBody(xdrs, t, hdr)) {
            releaseReference(t, hdr);
            return FALSE;
        }
        return TRUE;
    }
    // Negative dimensions are refused before any byte is written.
    if (t->numRows < 0 || t->numConsumerCols < 0 || t->numResourceCols < 0) return FALSE;
    return xdr_int(xdrs, &t->numRows) && xdr_int(xdrs, &t->numConsumerCols) &&
           xdr_int(xdrs, &t->numResourceCols) && codeReferenceBody(xdrs, t, hdr);
}

bool_t xdr_Limit_RsrcInfo(XDR *xdrs, Limit_RsrcInfo *info, VQDHeader *) {
    if (xdrs == nullptr) return FALSE;
    // A null record succeeds only for a free pass.
    if (info == nullptr) return xdrs->x_op == XDR_FREE;  // nothing to release
    if (xdrs->x_op == XDR_FREE) {
        Limit_RsrcInfo_clear(info);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *info = Limit_RsrcInfo{};
    if (!xdr_var_string(xdrs, &info->name) || !xdr_int(xdrs, &info->value1) || !xdr_int(xdrs, &info->type)) {
        logFailed("xdr_Limit_RsrcInfo", "xdr_STRING");
        // The type may not have been read yet. The record was emptied above, so the clear releases
        // at most the name.
        if (decoding) Limit_RsrcInfo_clear(info);
        return FALSE;
    }
    // Stays false for an unknown type. Decoding type 3, for example, takes the default case, logs
    // the failure, and the clear releases the name but leaves the union alone.
    bool ok = false;
    const char *step = "xdr_STRING";
    switch (info->type) {
        case LIMIT_VALUE_BOOL:
            step = "xdr_BOOL";
            ok = xdr_bool(xdrs, &info->value.b);
            break;
        case LIMIT_VALUE_FLOAT:
            step = "xdr_FLOAT32";
            ok = xdr_float(xdrs, &info->value.f);
            break;
        case LIMIT_VALUE_STRING:
            // Emptying the record sets only the union's first member, the boolean, which is
            // smaller than a pointer on 64-bit platforms. The pointer is therefore nulled on its
            // own before it is used.
            if (decoding) info->value.s = nullptr;
            ok = xdr_var_string(xdrs, &info->value.s);
            break;
        default:
            // A value of no known type cannot be read past.
            break;
    }
    if (!ok) {
        logFailed("xdr_Limit_RsrcInfo", step);
        if (decoding) Limit_RsrcInfo_clear(info);
    }
    return ok;
}

bool_t xdr_Limit_RL_ResourceSet(XDR *xdrs, Limit_RL_ResourceSet *set, VQDHeader *hdr) {
    if (xdrs == nullptr) return FALSE;
    // As for a single value, a null set is accepted only when freeing.
    if (set == nullptr) return xdrs->x_op == XDR_FREE;
    if (xdrs->x_op == XDR_FREE) {
        Limit_RL_ResourceSet_clear(set);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *set = Limit_RL_ResourceSet{};
    if (!xdr_int(xdrs, &set->numValues)) {
        logFailed("xdr_Limit_RL_ResourceSet", "xdr_int");
        if (xdrs->x_op == XDR_DECODE) set->numValues = 0;
        return FALSE;
    }
    if (!codeElemArray<xdr_Limit_RsrcInfo>(xdrs, hdr, &set->numValues, &set->values, kValueBytes)) {
        logFailedDetail("xdr_Limit_RL_ResourceSet", "xdr_CoreArrayElement", "resourceV");
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_Limit_RL_RsrcUsageItem(XDR *xdrs, Limit_RL_RsrcUsageItem *item, VQDHeader *hdr) {
    if (nullArgs(xdrs, item, hdr)) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&item->name);
        // The clear accepts a null set, as an item has when its allocation failed.
        Limit_RL_ResourceSet_clear(item->set);
        free(item->set);
        item->set = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *item = Limit_RL_RsrcUsageItem{};
        // The set is separately owned, so decoding creates it before its contents can be read.
        // Zero-filled memory keeps it releasable if the name fails first.
        item->set = static_cast<Limit_RL_ResourceSet *>(calloc(1, sizeof(Limit_RL_ResourceSet)));
        if (item->set == nullptr) return FALSE;
    } else if (item->set == nullptr) {
        return FALSE;
    }
    bool ok = xdr_var_string(xdrs, &item->name) && xdr_Limit_RL_ResourceSet(xdrs, item->set, hdr);
    // Runs this same codec with XDR_FREE, which releases the name, the set's contents and the set.
    if (!ok && xdrs->x_op == XDR_DECODE) objmsg::releaseWith<xdr_Limit_RL_RsrcUsageItem>(item, hdr);
    return ok;
}

bool_t xdr_Limit_RL_RsrcUsage(XDR *xdrs, Limit_RL_RsrcUsage *usage, VQDHeader *hdr) {
    return codeUsage(xdrs, usage, hdr, false);
}

bool_t xdr_Limit_RL_RsrcUsage_MG(XDR *xdrs, Limit_RL_RsrcUsage *usage, VQDHeader *hdr) {
    return codeUsage(xdrs, usage, hdr, true);
}

bool_t xdr_Limit_RL_Info(XDR *xdrs, Limit_RL_Info *info, VQDHeader *hdr) {
    return codeInfo(xdrs, info, hdr, false);
}

bool_t xdr_Limit_RL_Info_MG(XDR *xdrs, Limit_RL_Info *info, VQDHeader *hdr) {
    return codeInfo(xdrs, info, hdr, true);
}

bool_t xdr_Limit_RL_Info_List(XDR *xdrs, Limit_RL_Info_List *list, VQDHeader *hdr) {
    if (xdrs == nullptr || list == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseList(list, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *list = Limit_RL_Info_List{};
    // A local copy is coded, so on decode numEntries stays zero until the count is accepted and
    // the arrays are requested.
    int32_t n = list->numEntries;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (decoding) {
        // A name and an element length word at least per entry.
        if (!countFits(xdrs, n, 8)) return FALSE;
        if (n > 0) {
            list->names = objmsg::callocArray<char *>(n);
            list->infos = objmsg::callocArray<Limit_RL_Info *>(n);
            // The count is stored before the allocations are checked, so that releaseList reaches
            // the records already created if a later one fails.
            list->numEntries = n;
            bool ok = list->names != nullptr && list->infos != nullptr;
            // The records must be zero-filled: codeInfo does not reset resTable, yet a free pass
            // over the record does visit it.
            for (int32_t i = 0; ok && i < n; i++)
                ok = (list->infos[i] = static_cast<Limit_RL_Info *>(calloc(1, sizeof(Limit_RL_Info)))) !=
                     nullptr;
            if (!ok) {
                releaseList(list, hdr);
                return FALSE;
            }
        }
    } else if (n > 0 && (list->names == nullptr || list->infos == nullptr)) {
        return FALSE;
    }
    bool ok = true;
    // The names form one block ahead of the records, so name i and record i are not adjacent on
    // the wire.
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_var_string(xdrs, &list->names[i]);
    for (int32_t i = 0; ok && i < n; i++)
        ok = list->infos[i] != nullptr &&
             xdr_arrayElement(xdrs, list->infos[i], hdr, xdrElemCodecOf<xdr_Limit_RL_Info_MG>);
    if (!ok && decoding) releaseList(list, hdr);
    return ok;
}

// ---- Sizes ----

unsigned xdrsize_limitConsumer(const limitConsumer *c) { return c == nullptr ? 0 : textSize(c->name) + 12; }

// Rounding down loses at most 3 bytes and the final 4 more than restores them. With name "abcd"
// (12) and one consumer "ab" (8 + 12 + 4), the sum is 12 + 8 + 24 = 44 and the result 48.
unsigned xdrsize_limitInfoReq(const limitInfoReq *req) {
    if (req == nullptr) return 0;
    unsigned size = textSize(req->name) + 8;
    for (int32_t i = 0; req->consumers != nullptr && i < req->numConsumers; i++)
        size += xdrsize_limitConsumer(&req->consumers[i]) + 4;
    return roundDown4(size) + 4;
}

// The count is the leading 4; the closing 8 is slack, and it also has room for the element length
// word that the table puts before each cell.
unsigned xdrsize_Limit_RL_ConsRef(const Limit_RL_ConsRef *ref) {
    if (ref == nullptr) return 0;
    return roundDown4(4 + objmsg::textListSize(ref->numNames, ref->names)) + textSize(ref->text) + 8;
}

unsigned xdrsize_Limit_RL_Reference(const Limit_RL_Reference *t) {
    if (t == nullptr) return 0;
    // The 12 stands for the three dimensions.
    unsigned size = 12 + objmsg::textListSize(t->numConsumerCols, t->consumerCols) +
                    objmsg::textListSize(t->numResourceCols, t->resourceCols);
    for (int32_t r = 0; r < t->numRows; r++) {
        for (int32_t u = 0; t->refs != nullptr && t->refs[r] != nullptr && u < t->numConsumerCols; u++)
            size += xdrsize_Limit_RL_ConsRef(&t->refs[r][u]);
        if (t->values != nullptr && t->numResourceCols > 0)
            size += 4 * static_cast<unsigned>(t->numResourceCols);
        // Missing texts still count 8 bytes each, so a row without columns or texts adds 24.
        size += textSize(t->rowTexts1 != nullptr ? t->rowTexts1[r] : nullptr) +
                textSize(t->rowTexts2 != nullptr ? t->rowTexts2[r] : nullptr) + 8;
    }
    return roundDown4(size) + 4;
}

unsigned xdrsize_Limit_RsrcInfo(const Limit_RsrcInfo *info) {
    if (info == nullptr) {
        logNullEntry("xdrsize_Core_RsrcInfo");
        return 0;
    }
    // A type other than the three known ones adds nothing here, and the encoder refuses it anyway.
    // A float named "mem" gives 12 + 8 + 4 = 24, returned as 28.
    unsigned value = 0;
    if (info->type == LIMIT_VALUE_BOOL || info->type == LIMIT_VALUE_FLOAT) value = 4;
    if (info->type == LIMIT_VALUE_STRING) value = textSize(info->value.s);
    return roundDown4(textSize(info->name) + 8 + value) + 4;
}

unsigned xdrsize_Limit_RL_ResourceSet(const Limit_RL_ResourceSet *set) {
    if (set == nullptr) {
        logNullEntry("xdrsize_Limit_RL_ResourceSet");
        return 0;
    }
    unsigned size = 4;
    // The extra 4 per value is its element length word.
    for (int32_t i = 0; set->values != nullptr && i < set->numValues; i++)
        size += xdrsize_Limit_RsrcInfo(&set->values[i]) + 4;
    return roundDown4(size) + 4;
}

unsigned xdrsize_Limit_RL_RsrcUsageItem(const Limit_RL_RsrcUsageItem *item) {
    // Would wrap any sum it was added to. The usage routine below passes addresses of array
    // elements, so it does not receive this value.
    if (item == nullptr) return kAllOnes;
    return roundDown4(textSize(item->name) + xdrsize_Limit_RL_ResourceSet(item->set)) + 12;
}

unsigned xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage *usage) {
    if (usage == nullptr) return kAllOnes;
    unsigned size = 4;
    for (int32_t i = 0; usage->items != nullptr && i < usage->numItems; i++)
        size += xdrsize_Limit_RL_RsrcUsageItem(&usage->items[i]) + 4;
    // The 8 makes up for the rounding and leaves room for the trailing integer, whether or not the
    // form being sent carries it. An empty record gives 4 + 8 = 12.
    return roundDown4(size) + 8;
}

unsigned xdrsize_Limit_RL_Info(const Limit_RL_Info *info) {
    if (info == nullptr) return 0;
    unsigned size = xdrsize_Limit_RL_Reference(&info->table) + xdrsize_Limit_RL_RsrcUsage(&info->usage) +
                    static_cast<unsigned>(xdrsize_groupInfoReply(&info->groups1)) +
                    static_cast<unsigned>(xdrsize_groupInfoReply(&info->groups2));
    // The resource table is bounded by a fixed part plus 312 bytes per resource, so ten resources
    // add 3120. A negative count is taken as zero, since the cast would otherwise make it huge.
    return roundDown4(size) + 195736 +
           312 * static_cast<unsigned>(info->resTable.nRes > 0 ? info->resTable.nRes : 0);
}

unsigned xdrsize_Limit_RL_info_List(const Limit_RL_Info_List *list) {
    if (list == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; i < list->numEntries; i++)
        size += textSize(list->names != nullptr ? list->names[i] : nullptr) +
                xdrsize_Limit_RL_Info(list->infos != nullptr ? list->infos[i] : nullptr);
    return roundDown4(size) + 4;
}
