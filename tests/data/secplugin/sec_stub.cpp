// Stand-in security plug-in for the framework and context tests. Its
// behaviour is chosen by words of the parameter text:
//   init=N         sec_plugin_initialize returns N
//   noremote       leaves remote_username empty (a mandatory slot)
//   nodecrypt      offers encrypt without decrypt
//   clientinit=N   client_initialize returns N
//   clientfin=N    client_finalize returns N
//   cred=TEXT      the stored credential read_cred finds (up to a blank)
//   fin=PATH       plugin_finalize appends "fin\n" to PATH
//   setcred        offers set_cred, which refuses the credential "EXPIRED"
//                  as expired (18)
//   keepcred       offers set_cred, which keeps the credential it is given
//                  with "+" appended as the context's (the one get_cred
//                  hands out)
//   start=N        client_start returns N (9, 10 or 11) without a token
//   failreason=N   offers failreason, which reports reason N
//   lifetoken      the first client token is "C1:<lifetime>", the lifetime
//                  text its caller's callback 4 gives
//   serverok       the server's last step answers the token "OK", which
//                  completes the client's side
//   clientstart=N  client_start returns N without a token
//   identity       encrypt and decrypt hand their input back unchanged
//                  (no protection); identity=server or identity=client
//                  only on contexts of that side
//   cryptfail=N    encrypt and decrypt return N
//   decryptfail=N  decrypt alone returns N
// The token exchange takes two rounds: client "C1", server "S1" (continue),
// client "C2" (continue), server accepts (complete) and names the peer
// "remote-user". A client given the server token "OK" completes its side.
// encrypt XORs every byte with 0x5a; decrypt does the same.
// Built a second time without sec_plugin_initialize (SEC_STUB_NO_ENTRY).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/transport/sec_plugin.h"

namespace {

sec_plugin_services S;
std::string gParam;

// The text after "key" where key begins a word of the parameter, up to the
// next blank; false when no word begins with key.
bool paramWord(const char *key, std::string *value) {
    std::string padded = " " + gParam;
    size_t at = padded.find(std::string(" ") + key);
    if (at == std::string::npos) return false;
    std::string rest = padded.substr(at + 1 + strlen(key));
    *value = rest.substr(0, rest.find(' '));
    return true;
}

std::string paramWord(const char *key) {
    std::string v;
    return paramWord(key, &v) ? v : "";
}

int paramInt(const char *key, int dflt) {
    std::string v;
    return paramWord(key, &v) ? atoi(v.c_str()) : dflt;
}

bool paramFlag(const char *word) {
    std::string v;
    return paramWord(word, &v) && v.empty();
}

int giveBytes(const char *bytes, int len, void **out, int *outlen) {
    void *buf = S.malloc_fn(static_cast<size_t>(len));
    if (buf == nullptr) return SEC_NOMEM;
    memcpy(buf, bytes, static_cast<size_t>(len));
    *out = buf;
    *outlen = len;
    return 0;
}

bool tokenIs(void *in, int len, const char *text) {
    return in != nullptr && len == static_cast<int>(strlen(text)) &&
           memcmp(in, text, static_cast<size_t>(len)) == 0;
}

int pluginFinalize() {
    std::string path = paramWord("fin=");
    if (!path.empty()) {
        FILE *f = fopen(path.c_str(), "a");
        if (f != nullptr) {
            fputs("fin\n", f);
            fclose(f);
        }
    }
    return 0;
}

int clientInit(sec_ctx *ctx) {
    int rc = paramInt("clientinit=", 0);
    if (rc != 0) return rc;
    // Keeps the user name its caller's callback gives, when there is one.
    void *user = nullptr;
    int len = 0;
    sec_callback *cb = nullptr;
    S.ctx_getcallbacks(ctx, &cb);
    if (S.callcallback(cb, 1, &user, &len) == 0) S.ctx_setplugindata(ctx, user);
    return 0;
}

int clientStart(sec_ctx *ctx, void **out, int *outlen) {
    int start = paramInt("start=", 0);
    if (start == 0) start = paramInt("clientstart=", 0);
    if (start != 0) return start;
    if (paramFlag("lifetoken")) {
        void *life = nullptr;
        int len = 0;
        sec_callback *cb = nullptr;
        S.ctx_getcallbacks(ctx, &cb);
        std::string token = "C1:";
        if (S.callcallback(cb, 4, &life, &len) == 0)
            token.append(static_cast<char *>(life), static_cast<size_t>(len));
        S.free_fn(life);
        int rc = giveBytes(token.data(), static_cast<int>(token.size()), out, outlen);
        return rc != 0 ? rc : SEC_CONTINUE;
    }
    int rc = giveBytes("C1", 2, out, outlen);
    return rc != 0 ? rc : SEC_CONTINUE;
}

int clientStep(sec_ctx *, void *in, int inlen, void **out, int *outlen) {
    if (tokenIs(in, inlen, "OK")) return SEC_COMPLETE;
    if (!tokenIs(in, inlen, "S1")) return SEC_AUTHFAIL;
    int rc = giveBytes("C2", 2, out, outlen);
    return rc != 0 ? rc : SEC_CONTINUE;
}

int clientFinalize(sec_ctx *ctx) {
    int rc = paramInt("clientfin=", 0);
    if (rc != 0) return rc;
    void *data = nullptr;
    S.ctx_getplugindata(ctx, &data);
    S.free_fn(data);
    return 0;
}

const char kServerMark[] = "@server";

// Server contexts carry a mark when protection depends on the side.
int serverInit(sec_ctx *ctx) {
    if (!paramWord("identity=").empty()) S.ctx_setplugindata(ctx, S.strdup_fn(kServerMark));
    return 0;
}

bool isServerCtx(sec_ctx *ctx) {
    void *data = nullptr;
    S.ctx_getplugindata(ctx, &data);
    return data != nullptr && strcmp(static_cast<char *>(data), kServerMark) == 0;
}

int serverStart(sec_ctx *, void *in, int inlen, void **out, int *outlen) {
    if (!tokenIs(in, inlen, "C1")) return SEC_REFUSED;
    int rc = giveBytes("S1", 2, out, outlen);
    return rc != 0 ? rc : SEC_CONTINUE;
}

int serverStep(sec_ctx *, void *in, int inlen, void **out, int *outlen) {
    *out = nullptr;
    *outlen = 0;
    if (!tokenIs(in, inlen, "C2")) return SEC_AUTHFAIL;
    if (paramFlag("serverok")) {
        int rc = giveBytes("OK", 2, out, outlen);
        if (rc != 0) return rc;
    }
    return SEC_COMPLETE;
}

int serverFinalize(sec_ctx *ctx) {
    if (isServerCtx(ctx)) {
        void *data = nullptr;
        S.ctx_getplugindata(ctx, &data);
        S.free_fn(data);
    }
    return 0;
}

int localUser(sec_ctx *ctx, char **out) {
    void *data = nullptr;
    S.ctx_getplugindata(ctx, &data);
    *out = S.strdup_fn(data != nullptr ? static_cast<char *>(data) : "local-user");
    return *out != nullptr ? 0 : SEC_NOMEM;
}

int remoteUser(sec_ctx *, char **out) {
    *out = S.strdup_fn("remote-user");
    return *out != nullptr ? 0 : SEC_NOMEM;
}

int xorBytes(sec_ctx *ctx, void *data, int len, void **out, int *outlen) {
    int fail = paramInt("cryptfail=", 0);
    if (fail != 0) return fail;
    std::string identity;
    if (paramWord("identity", &identity) &&
        (identity.empty() || (identity == "=server") == isServerCtx(ctx))) {
        *out = data;
        *outlen = len;
        return 0;
    }
    auto *buf = static_cast<unsigned char *>(S.malloc_fn(static_cast<size_t>(len)));
    if (buf == nullptr) return SEC_NOMEM;
    for (int i = 0; i < len; i++) buf[i] = static_cast<unsigned char *>(data)[i] ^ 0x5a;
    *out = buf;
    *outlen = len;
    return 0;
}

int decryptBytes(sec_ctx *ctx, void *data, int len, void **out, int *outlen) {
    int fail = paramInt("decryptfail=", 0);
    return fail != 0 ? fail : xorBytes(ctx, data, len, out, outlen);
}

int readCred(sec_ctx *ctx) {
    std::string cred = paramWord("cred=");
    if (cred.empty()) return SEC_NOCRED;
    void *old = nullptr;
    S.ctx_getplugindata(ctx, &old);
    S.free_fn(old);
    return S.ctx_setplugindata(ctx, S.strdup_fn(cred.c_str()));
}

int getCred(sec_ctx *ctx, void **cred, int *len) {
    void *data = nullptr;
    S.ctx_getplugindata(ctx, &data);
    if (data == nullptr) return SEC_NOCRED;
    return giveBytes(static_cast<char *>(data), static_cast<int>(strlen(static_cast<char *>(data))), cred,
                     len);
}

int setCred(sec_ctx *ctx, void *cred, int len) {
    if (tokenIs(cred, len, "EXPIRED")) return SEC_CREDEXPIRED;
    if (paramFlag("keepcred")) {
        void *old = nullptr;
        S.ctx_getplugindata(ctx, &old);
        S.free_fn(old);
        std::string kept(static_cast<char *>(cred), static_cast<size_t>(len));
        S.ctx_setplugindata(ctx, S.strdup_fn((kept + "+").c_str()));
    }
    return 0;
}

int isUser(sec_ctx *, void *) { return 0; }

int failReason(sec_ctx *, int *reason) {
    *reason = paramInt("failreason=", 0);
    return 0;
}

}  // namespace

// The variant without an entry point exports the same code under another name.
#ifdef SEC_STUB_NO_ENTRY
#define SEC_STUB_ENTRY sec_stub_entry_renamed
#else
#define SEC_STUB_ENTRY sec_plugin_initialize
#endif

extern "C" int SEC_STUB_ENTRY(sec_plugin_services *services, const char *param, sec_plugin_ops *ops) {
    S = *services;
    gParam = param != nullptr ? param : "";
    int rc = paramInt("init=", 0);
    if (rc != 0) return rc;
    ops->plugin_name = S.strdup_fn("stub security plug-in");
    ops->plugin_finalize = pluginFinalize;
    ops->client_initialize = clientInit;
    ops->client_start = clientStart;
    ops->client_step = clientStep;
    ops->client_finalize = clientFinalize;
    ops->server_initialize = serverInit;
    ops->server_start = serverStart;
    ops->server_step = serverStep;
    ops->server_finalize = serverFinalize;
    ops->local_username = localUser;
    if (!paramFlag("noremote")) ops->remote_username = remoteUser;
    ops->encrypt = xorBytes;
    if (!paramFlag("nodecrypt")) ops->decrypt = decryptBytes;
    ops->read_cred = readCred;
    ops->get_cred = getCred;
    if (paramFlag("setcred") || paramFlag("keepcred")) ops->set_cred = setCred;
    ops->is_user = isUser;
    std::string reason;
    if (paramWord("failreason=", &reason)) ops->failreason = failReason;
    return 0;
}
