// Guaranteed resource pool messages; see batch/objmsg/msg_guarpool.h.
#include "batch/objmsg/msg_guarpool.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/runtime/vq_errno.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/codec_util.h"
#include "batch/objmsg/msg_jgrp_sla.h"

using objmsg::codeElemList;
using objmsg::codeInts;
using objmsg::codeTextArray;
using objmsg::codeTextList;
using objmsg::countFits;
using objmsg::freeText;
using objmsg::gate;
using objmsg::releaseTextList;
using objmsg::textListSize;
using objmsg::textSize;

namespace {

// Least wire bytes of one element, used to refuse a count that the rest of the message cannot
// hold. A consumer needs its element length word, the name's length word and five ints, 28 in all;
// a pool needs 72. The version 25 fields are left out of the pool's sum because an older sender
// does not put them on the wire, and counting them would refuse its valid replies.
constexpr uint64_t kConsumerBytes = 4 + 4 + 5 * 4;
constexpr uint64_t kHostBytes = 4 + 4 + 5 * 4;
constexpr uint64_t kPoolBytes = 4 + 4 + 4 + 4 + 4 + 6 * 4 + 4 + 4 + 4 + 4 + 8 + 4;

void releaseNamedValues(guaranteedResourcePoolEnt *p) {
    releaseTextList(&p->numNamedValues, &p->namedValueNames);
    free(p->namedValues);
    p->namedValues = nullptr;
}

// Frees a pool through a stream that carries nothing but the XDR_FREE operation: it has no buffer,
// since freeing reads and writes no bytes. A separate stream is needed because a failed decode
// also ends here, and its own stream is still set to decode. It copes with a half-decoded pool
// because the decoder cleared the record first.
void releasePool(guaranteedResourcePoolEnt *p, VQDHeader *hdr) {
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    for (char **t : {&p->name, &p->text2, &p->text3, &p->text4, &p->text5}) freeText(t);
    codeElemList<xdr_guarConsumer>(&fr, hdr, &p->numConsumers, &p->consumers, kConsumerBytes);
    releaseTextList(&p->numNames1, &p->names1);
    releaseTextList(&p->numNames2, &p->names2);
    codeElemList<xdr_guarHost>(&fr, hdr, &p->numHosts, &p->hosts, kHostBytes);
    releaseNamedValues(p);
}

// Positions 23 and 24: the count, then per entry its name and value.
bool_t codeNamedValues(XDR *xdrs, guaranteedResourcePoolEnt *p) {
    int32_t n = p->numNamedValues;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Eight bytes is the least an entry takes: the length word of its name and its int.
        if (!countFits(xdrs, n, 8)) return FALSE;
        if (n > 0) {
            p->namedValueNames = objmsg::callocArray<char *>(n);
            p->namedValues = objmsg::callocArray<int32_t>(n);
            // The count is stored before the null check, so that releasePool finds a consistent
            // record if one of the two allocations failed. The names start out null, which lets a
            // list that broke off midway be released too.
            p->numNamedValues = n;
            if (p->namedValueNames == nullptr || p->namedValues == nullptr) return FALSE;
        }
    } else if (n > 0 && (p->namedValueNames == nullptr || p->namedValues == nullptr)) {
        return FALSE;
    }
    for (int32_t i = 0; i < n; i++)
        if (!xdr_var_string(xdrs, &p->namedValueNames[i]) || !xdr_int(xdrs, &p->namedValues[i])) return FALSE;
    return TRUE;
}

}  // namespace

// Frees or codes the contents of one consumer; the record itself belongs to the pool's array.
// Decoding overwrites the name pointer without freeing it, so the record must not own a name at
// that point.
bool_t xdr_guarConsumer(XDR *xdrs, guarConsumer *c, VQDHeader *) {
    if (xdrs == nullptr || c == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&c->name);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) c->name = nullptr;
    bool ok = xdr_var_string(xdrs, &c->name) && codeInts(xdrs, c->values, 5);
    // The name may have been decoded before one of the figures failed. An encode failure leaves
    // the caller's name alone.
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&c->name);
    return ok;
}

// By the header's S, a five-letter name counts 12, which gives 12 + 24 = 36.
unsigned xdrSize_guarConsumer(const guarConsumer *c) { return c == nullptr ? 0 : textSize(c->name) + 24; }

bool_t xdr_guarHost(XDR *xdrs, guarHost *h, VQDHeader *) {
    if (xdrs == nullptr || h == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&h->hostName);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) h->hostName = nullptr;
    bool ok = xdr_var_string(xdrs, &h->hostName) && codeInts(xdrs, h->values, 5);
    if (!ok && xdrs->x_op == XDR_DECODE) freeText(&h->hostName);
    return ok;
}

unsigned xdrsize_guarHost(const guarHost *h) { return h == nullptr ? 0 : textSize(h->hostName) + 20; }

// Codes one pool, with the order of the calls being the wire order. A record passed for decoding
// must be initialized, because the name and text2 it holds are freed before anything is read.
bool_t xdr_guaranteedResourcePoolEnt(XDR *xdrs, guaranteedResourcePoolEnt *p, VQDHeader *hdr) {
    if (xdrs == nullptr || p == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releasePool(p, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        freeText(&p->name);
        freeText(&p->text2);
        // lastValue is saved across the clearing of the record, since a header below version 25
        // brings no new value and the old one has to survive.
        int32_t last = p->lastValue;
        *p = guaranteedResourcePoolEnt{};
        p->lastValue = last;
    }
    // The chain stops at the first field that fails. Fields cannot be reordered here without
    // changing the protocol.
    bool ok = xdr_var_string(xdrs, &p->name) && xdr_var_string(xdrs, &p->text2) &&
              xdr_int(xdrs, &p->value1) && xdr_var_string(xdrs, &p->text3) && codeInts(xdrs, p->values, 6) &&
              codeElemList<xdr_guarConsumer>(xdrs, hdr, &p->numConsumers, &p->consumers, kConsumerBytes) &&
              xdr_var_string(xdrs, &p->text4) && xdr_var_string(xdrs, &p->text5) &&
              codeTextList(xdrs, &p->numNames1, &p->names1) && codeInts(xdrs, p->values2, 2) &&
              codeTextList(xdrs, &p->numNames2, &p->names2);
    // When the gate is closed on decode, hosts and named values stay null with counts of 0 from
    // the clearing above.
    if (ok && gate(xdrs, hdr, GUARPOOL_HOSTS_VERSION)) {
        ok = codeElemList<xdr_guarHost>(xdrs, hdr, &p->numHosts, &p->hosts, kHostBytes) &&
             codeNamedValues(xdrs, p) && xdr_int(xdrs, &p->lastValue);
    }
    if (!ok && decoding) releasePool(p, hdr);
    return ok;
}

// Adds up a bound that includes the version 25 fields whatever the peer's version. A pool with
// null texts and empty lists comes to 100: five texts at 8 each and 60 for the fixed ints and
// counts.
unsigned xdrSize_guaranteedResourcePoolEnt(const guaranteedResourcePoolEnt *p) {
    if (p == nullptr) return 0;
    // The 32 covers value1, the six values and numConsumers.
    unsigned size = textSize(p->name) + textSize(p->text2) + textSize(p->text3) + 32;
    // The 4 added per consumer is for the element's length word; the hosts below are counted the
    // same way.
    for (int32_t i = 0; p->consumers != nullptr && i < p->numConsumers; i++)
        size += xdrSize_guarConsumer(&p->consumers[i]) + 4;
    size += textSize(p->text4) + textSize(p->text5) + 4 + textListSize(p->numNames1, p->names1) + 12 +
            textListSize(p->numNames2, p->names2) + 4;
    for (int32_t i = 0; p->hosts != nullptr && i < p->numHosts; i++)
        size += xdrsize_guarHost(&p->hosts[i]) + 4;
    // textListSize already adds 4 to each name, and that covers the int travelling with it. The
    // leading 4 is the count, and the last 4 below is lastValue.
    size += 4 + textListSize(p->numNamedValues, p->namedValueNames);
    return size + 4;
}

bool_t xdr_guaranteedResourcePoolInfoReply(XDR *xdrs, guaranteedResourcePoolInfoReply *r, VQDHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // A count of 0 or less brings no entries; the count is kept.
        r->pools = nullptr;
        if (!xdr_int(xdrs, &r->numPools)) return FALSE;
        if (r->numPools <= 0) return TRUE;
        // The count is already off the stream, so the elements are read by the array routine and
        // not by codeElemList, which codes the count as well.
        return objmsg::codeElemArray<xdr_guaranteedResourcePoolEnt>(xdrs, hdr, &r->numPools, &r->pools, kPoolBytes);
    }
    return codeElemList<xdr_guaranteedResourcePoolEnt>(xdrs, hdr, &r->numPools, &r->pools, kPoolBytes);
}

unsigned xdrSize_guaranteedResourcePoolInfoReply(const guaranteedResourcePoolInfoReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; r->pools != nullptr && i < r->numPools; i++)
        size += xdrSize_guaranteedResourcePoolEnt(&r->pools[i]) + 4;
    return size;
}

// Also serves XDR_FREE, where the gate decides whether the text is released. The header passed for
// freeing must therefore carry the version used for decoding.
bool_t xdr_guaranteedResourcePoolInfoReq(XDR *xdrs, guaranteedResourcePoolInfoReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        req->names = nullptr;
        req->text = nullptr;
    }
    if (!codeTextList(xdrs, &req->numNames, &req->names)) {
        if (xdrs->x_op == XDR_DECODE && req->numNames == 0 && req->names == nullptr) vqerrno = 23;
        return FALSE;
    }
    if (!gate(xdrs, hdr, GUARPOOLREQ_TEXT_VERSION)) return TRUE;
    if (!xdr_var_string2(xdrs, &req->text)) {
        // The names were decoded in full by now and would be lost to a caller that sees only the
        // failure.
        if (xdrs->x_op == XDR_DECODE) releaseTextList(&req->numNames, &req->names);
        return FALSE;
    }
    return TRUE;
}

unsigned xdrSize_guaranteedResourcePoolInfoReq(const guaranteedResourcePoolInfoReq *req) {
    if (req == nullptr) return 0;
    return 8 + textListSize(req->numNames, req->names) + textSize(req->text != nullptr ? req->text : "");
}

// Shares are appended to what a class already has, so a second call with the same pools adds them
// again. poolShares must be null or a realloc-able block holding numPoolShares entries.
void attachGuarPoolsToServiceClasses(serviceClassEnt *classes, int numClasses,
                                     guaranteedResourcePoolEnt *pools, int numPools) {
    if (classes == nullptr || pools == nullptr || numClasses <= 0 || numPools <= 0) return;
    for (int c = 0; c < numClasses; c++) {
        serviceClassEnt *sc = &classes[c];
        // The order of the tests matters: goals[0] is read after the count and the pointer have
        // been checked.
        if (sc->numGoals != 1 || sc->goals == nullptr || sc->goals[0].type != 3 || sc->name == nullptr)
            continue;
        for (int p = 0; p < numPools; p++) {
            const guaranteedResourcePoolEnt &pool = pools[p];
            for (int32_t k = 0; pool.consumers != nullptr && k < pool.numConsumers; k++) {
                const guarConsumer &con = pool.consumers[k];
                if (con.name == nullptr || strcmp(con.name, sc->name) != 0) continue;
                auto *grown = static_cast<serviceClassPoolShare *>(
                    realloc(sc->poolShares,
                            (static_cast<size_t>(sc->numPoolShares) + 1) * sizeof(serviceClassPoolShare)));
                // A failed realloc leaves the old block valid and still owned by the class, so the
                // share is dropped and the search goes on.
                if (grown == nullptr) continue;
                sc->poolShares = grown;
                serviceClassPoolShare &s = grown[sc->numPoolShares];
                // The texts are duplicated so that the class does not depend on the lifetime of
                // the pools. If strdup fails, the share is kept with a null text.
                s.poolName = pool.name != nullptr ? strdup(pool.name) : nullptr;
                s.poolValue = pool.value1;
                s.poolText = pool.text3 != nullptr ? strdup(pool.text3) : nullptr;
                // The order changes here: consumer values 10, 20, 30, 40, 50 become shares 30, 50,
                // 40.
                s.values[0] = con.values[2];
                s.values[1] = con.values[4];
                s.values[2] = con.values[3];
                sc->numPoolShares++;
            }
        }
    }
}
