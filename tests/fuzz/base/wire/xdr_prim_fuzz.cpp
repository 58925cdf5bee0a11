// Decodes arbitrary bytes with the shared XDR decoders, then frees what they
// made (and, when decoding succeeded, encodes the record again). Byte 0
// picks the decoder, byte 1 is the peer's header version, the rest the body.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"

namespace {

// An element of a newer peer: an int, a text, and whatever follows.
struct Elem {
    int n;
    char *text;
};
// A version above 100 carries one more int, which is read and dropped: 101 has it, 100 does not.
// When that read fails, text may already be allocated, so the caller must free the element even
// after FALSE.
bool_t xdrElem(XDR *xdrs, Elem *e, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &e->n) || !xdr_var_string(xdrs, &e->text)) return FALSE;
    if (hdr != nullptr && hdr->version > 100) {
        int extra = 0;
        return xdr_int(xdrs, &extra);
    }
    return TRUE;
}

// Decodes, encodes again if that worked, and then frees in every case. The caller must pass a
// zeroed record, because after a failed decode the free pass also visits pointers that were never
// filled in.
template <typename Rec>
void roundTrip2(const std::vector<char> &body, Rec *rec, bool_t (*codec)(XDR *, Rec *)) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = codec(&xdrs, rec);
    xdr_destroy(&xdrs);
    if (ok) {
        // A 10-byte body gets 84 bytes of room. The encoder's result is ignored, so a record that
        // needs more simply stops at the buffer's end.
        std::vector<char> out(body.size() * 2 + 64);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        codec(&enc, rec);
        xdr_destroy(&enc);
    }
    XDR fr;
    // Freeing moves no bytes through the stream, so it needs no buffer.
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    codec(&fr, rec);
    xdr_destroy(&fr);
}

// Does the same for codecs that take the header. The codec is a template argument because
// xdrElemCodecOf needs it at compile time to build the form that xdr_vqdfree accepts.
template <auto Codec, typename Rec>
void run3(const std::vector<char> &body, Rec *rec, VQDHeader *hdr) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    bool ok = Codec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
    if (ok) {
        std::vector<char> out(body.size() * 2 + 64);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        Codec(&enc, rec, hdr);
        xdr_destroy(&enc);
    }
    xdr_vqdfree(xdrElemCodecOf<Codec>, rec, hdr);
}

// A run of elements until the stream ends or one is refused.
void elements(const std::vector<char> &body, VQDHeader *hdr) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    // The cap of 64 bounds the work for one input. Each round starts from an empty element and
    // frees it before looking at ok, so a refused element's text is released too.
    for (int i = 0; i < 64; i++) {
        Elem e{0, nullptr};
        bool ok = xdr_arrayElement(&xdrs, &e, hdr, xdrElemCodecOf<xdrElem>);
        xdr_vqdfree(xdrElemCodecOf<xdrElem>, &e, hdr);
        if (!ok) break;
    }
    xdr_destroy(&xdrs);
}

// Decodes one text form, chosen by sel from 0 to 4, and releases it through a second stream in
// XDR_FREE mode. Cases 0 to 3 ignore the decode result, so the release also runs on partly filled
// values.
void texts(const std::vector<char> &body, VQDHeader *hdr, unsigned sel) {
    std::vector<char> in(body);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    switch (sel) {
    case 0: {
        char *t = nullptr;
        xdr_var_string(&xdrs, &t);
        xdr_var_string(&fr, &t);
        break;
    }
    case 1: {
        char *t = nullptr;
        xdr_var_errMsg(&xdrs, &t);
        xdr_var_errMsg(&fr, &t);
        break;
    }
    case 2: {
        int len = hdr->reserved;  // buffer size from the input
        // One byte more than the length given to the codec, so the pointer is valid even when len
        // is 0.
        std::vector<char> buf(static_cast<size_t>(len) + 1);
        stringLen s{buf.data(), len};
        xdr_stringLen2(&xdrs, &s, hdr);
        xdr_stringLen2(&fr, &s, hdr);
        break;
    }
    case 3: {
        int maxlen = hdr->reserved * 3;  // up to 765: beyond the work area too
        // At most 7, which stays within the 8 slots of arr; these start null so that the release
        // can tell unfilled ones.
        int count = hdr->version % 8;
        char *arr[8] = {};
        xdr_array_string(&xdrs, arr, maxlen, count);
        xdr_array_string(&fr, arr, maxlen, count);
        break;
    }
    case 4: {
        VarStringSet set;
        memset(&set, 0, sizeof set);
        if (!xdr_id_VarStringSet(&xdrs, &set)) break;
        xdr_id_VarStringSet(&fr, &set);
        break;
    }
    }
    xdr_destroy(&fr);
    xdr_destroy(&xdrs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Three control bytes come first, so the body starts at byte 3 and may be empty.
    if (size < 3) return 0;
    VQDHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    unsigned sel = data[0];
    hdr.version = data[1];
    // Sets the sizes used in texts: 10 gives a 10-byte string buffer or a maxlen of 30.
    hdr.reserved = data[2];
    std::vector<char> body(data + 3, data + size);

    switch (sel % 12) {
    case 0:
        elements(body, &hdr);
        break;
    case 1: {
        PKVPs list;
        memset(&list, 0, sizeof list);
        run3<xdr_PKVPs>(body, &list, &hdr);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // Maps 2 to 6 onto 0 to 4: a first byte of 29 leaves 5, so texts gets 3 and decodes a
        // string array.
        texts(body, &hdr, sel % 12 - 2);
        break;
    case 7: {
        lenData d;
        memset(&d, 0, sizeof d);
        roundTrip2(body, &d, xdr_lenData);
        break;
    }
    case 8: {
        debugReq req;
        memset(&req, 0, sizeof req);
        run3<xdr_debugReq>(body, &req, &hdr);
        xdrPrimCleanup_();
        break;
    }
    case 9: {
        jRusage ru;
        memset(&ru, 0, sizeof ru);
        run3<xdr_jRusage2>(body, &ru, &hdr);
        break;
    }
    case 10: {
        afsTokens list;
        memset(&list, 0, sizeof list);
        run3<xdr_afsTokens>(body, &list, &hdr);
        break;
    }
    case 11: {
        ktext kt;
        memset(&kt, 0, sizeof kt);
        roundTrip2(body, &kt, xdr_ktext);
        break;
    }
    }
    return 0;
}
