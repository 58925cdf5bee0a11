// Application profiles and key/value pairs; see batch/objmsg/msg_app.h.
#include "batch/objmsg/msg_app.h"

#include <cstdlib>
#include <cstring>

#include "batch/objmsg/codec_util.h"

using objmsg::codeElemList;
using objmsg::freeText;
using objmsg::textSize;

namespace {

// Least bytes of a pair element and a profile element, length word included.
constexpr uint64_t kPairBytes = 4 + 8;
// Comes to 48: the element's length word, two empty texts at 4 bytes each, eight values and the
// pair count. An announced profile count is measured against this floor, so it must never exceed
// the smallest real element or valid replies would be refused.
constexpr uint64_t kAppBytes = 4 + 8 + 8 * 4 + 4;

// Also cleans up half-decoded profiles: the decoder zero-fills the record first, so whatever was
// not reached is null or 0 here.
void releaseApp(appInfoEnt *app, VQDHeader *hdr) {
    freeText(&app->name);
    freeText(&app->text2);
    // The pair codec gets a null stream, which it treats as a request to free, so no XDR handle is
    // needed.
    for (int32_t i = 0; app->params != nullptr && i < app->numParams; i++)
        xdr_keyVal(nullptr, &app->params[i], hdr);
    free(app->params);
    app->params = nullptr;
    app->numParams = 0;
}

}  // namespace

bool_t xdr_keyVal(XDR *xdrs, keyVal *kv, VQDHeader *) {
    if (kv == nullptr) return FALSE;
    // A null stream means free, not an error; releaseApp depends on that. The other codecs here
    // return FALSE for one.
    if (xdrs == nullptr || xdrs->x_op == XDR_FREE) {
        freeText(&kv->key);
        freeText(&kv->value);
        return TRUE;
    }
    // Clearing first means the failure branch frees only texts made by this call, never leftover
    // pointers.
    if (xdrs->x_op == XDR_DECODE) *kv = keyVal{};
    bool ok = xdr_var_string(xdrs, &kv->key) && xdr_var_string(xdrs, &kv->value);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        freeText(&kv->key);
        freeText(&kv->value);
    }
    return ok;
}

int xdrsize_keyVal(const keyVal *kv) {
    if (kv == nullptr) return 0;
    return static_cast<int>(textSize(kv->key) + textSize(kv->value));
}

bool_t xdr_appInfoEnt(XDR *xdrs, appInfoEnt *app, VQDHeader *hdr) {
    if (xdrs == nullptr || app == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseApp(app, hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(app, 0, sizeof *app);
    bool ok = xdr_var_string(xdrs, &app->name) && xdr_var_string(xdrs, &app->text2);
    for (int i = 0; ok && i < 8; i++) ok = xdr_int(xdrs, &app->values[i]);
    ok = ok && codeElemList<xdr_keyVal>(xdrs, hdr, &app->numParams, &app->params, kPairBytes);
    if (!ok && xdrs->x_op == XDR_DECODE) releaseApp(app, hdr);
    return ok;
}

int xdrsize_appInfoEnt(const appInfoEnt *app) {
    if (app == nullptr) return 0;
    // The 36 is eight 4-byte values plus the pair count.
    int size = static_cast<int>(textSize(app->name) + textSize(app->text2)) + 36;
    // Each pair adds 4 for its length word. A null array adds nothing, whatever numParams says.
    for (int32_t i = 0; app->params != nullptr && i < app->numParams; i++)
        size += xdrsize_keyVal(&app->params[i]) + 4;
    return size;
}

bool_t xdr_appInfoReply(XDR *xdrs, appInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *reply = appInfoReply{};
    return codeElemList<xdr_appInfoEnt>(xdrs, hdr, &reply->numApps, &reply->apps, kAppBytes);
}

int xdrsize_appInfoReply(const appInfoReply *reply) {
    if (reply == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; reply->apps != nullptr && i < reply->numApps; i++)
        size += xdrsize_appInfoEnt(&reply->apps[i]) + 4;
    return size;
}
