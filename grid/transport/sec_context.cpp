#include "grid/transport/sec_context.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class CtxKind { client, server, plain };

// The plug-in a creation call works on, or the code that stops it.
int findPlugin(bool byName, const char *filename, sec_plugin **out) {
    if (!byName) {
        *out = get_default_plugin();
        return *out != nullptr ? SEC_OK : SEC_NODEFAULT;
    }
    if (filename == nullptr) return SEC_NONAME;
    *out = get_plugin_by_filename(filename);
    return *out != nullptr ? SEC_OK : SEC_NOTLOADED;
}

void freeCtx(sec_ctx *ctx) {
    free(ctx->callbacks);
    free(ctx);
}

int createCtx(sec_ctx **out, sec_callback *callbacks, bool byName, const char *filename, CtxKind kind) {
    sec_plugin *p = nullptr;
    int rc = findPlugin(byName, filename, &p);
    if (rc != SEC_OK) return rc;
    if (out == nullptr) return SEC_BADARG;
    auto *ctx = static_cast<sec_ctx *>(calloc(1, sizeof(sec_ctx)));
    if (ctx == nullptr) return SEC_NOMEM;
    ctx->ops = &p->ops;
    size_t n = 0;
    if (callbacks != nullptr)
        while (callbacks[n].id != 0) n++;
    ctx->callbacks = static_cast<sec_callback *>(calloc(n + 1, sizeof(sec_callback)));
    if (ctx->callbacks == nullptr) {
        free(ctx);
        return SEC_NOMEM;
    }
    if (n > 0) memcpy(ctx->callbacks, callbacks, n * sizeof(sec_callback));
    if (kind == CtxKind::plain) {
        if (ctx->ops->is_user == nullptr) {
            freeCtx(ctx);
            return SEC_NOTIMPL;
        }
    } else {
        rc = kind == CtxKind::client ? ctx->ops->client_initialize(ctx) : ctx->ops->server_initialize(ctx);
        if (rc != 0) {
            freeCtx(ctx);
            return rc;
        }
    }
    *out = ctx;
    return SEC_OK;
}

int finalizeCtx(sec_ctx **pctx, bool client) {
    if (pctx == nullptr || *pctx == nullptr) return SEC_BADARG;
    sec_ctx *ctx = *pctx;
    int (*fin)(sec_ctx *) = nullptr;
    if (ctx->ops != nullptr) fin = client ? ctx->ops->client_finalize : ctx->ops->server_finalize;
    if (fin != nullptr) {
        int rc = fin(ctx);
        if (rc != 0) return rc;
    }
    freeCtx(ctx);
    *pctx = nullptr;
    return SEC_OK;
}

// The context's operation table, or null when it has none.
const sec_plugin_ops *opsOf(const sec_ctx *ctx) { return ctx != nullptr ? ctx->ops : nullptr; }

bool cryptOffered(const sec_ctx *ctx) {
    const sec_plugin_ops *o = opsOf(ctx);
    return o != nullptr && o->encrypt != nullptr && o->decrypt != nullptr;
}

bool signOffered(const sec_ctx *ctx) {
    const sec_plugin_ops *o = opsOf(ctx);
    return o != nullptr && o->sign != nullptr && o->verify != nullptr;
}

}  // namespace

int sec_client_initialize(sec_ctx **ctx, sec_callback *cb) {
    return createCtx(ctx, cb, false, nullptr, CtxKind::client);
}
int sec_client_initialize2(sec_ctx **ctx, sec_callback *cb, const char *filename) {
    return createCtx(ctx, cb, true, filename, CtxKind::client);
}
int sec_server_initialize(sec_ctx **ctx, sec_callback *cb) {
    return createCtx(ctx, cb, false, nullptr, CtxKind::server);
}
int sec_server_initialize2(sec_ctx **ctx, sec_callback *cb, const char *filename) {
    return createCtx(ctx, cb, true, filename, CtxKind::server);
}
int sec_seccontext_initialize(sec_ctx **ctx, sec_callback *cb) {
    return createCtx(ctx, cb, false, nullptr, CtxKind::plain);
}
int sec_seccontext_initialize2(sec_ctx **ctx, sec_callback *cb, const char *filename) {
    return createCtx(ctx, cb, true, filename, CtxKind::plain);
}

int sec_client_finalize(sec_ctx **ctx) { return finalizeCtx(ctx, true); }
int sec_server_finalize(sec_ctx **ctx) { return finalizeCtx(ctx, false); }

int sec_client_start(sec_ctx *ctx, void **out, int *outlen) {
    if (ctx == nullptr || out == nullptr || outlen == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->client_start == nullptr) return SEC_NOTIMPL;
    return ctx->ops->client_start(ctx, out, outlen);
}

int sec_client_step(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen) {
    if (ctx == nullptr || out == nullptr || outlen == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->client_step == nullptr) return SEC_NOTIMPL;
    return ctx->ops->client_step(ctx, in, inlen, out, outlen);
}

int sec_server_start(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen) {
    if (ctx == nullptr || out == nullptr || outlen == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->server_start == nullptr) return SEC_NOTIMPL;
    return ctx->ops->server_start(ctx, in, inlen, out, outlen);
}

int sec_server_step(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen) {
    if (ctx == nullptr || out == nullptr || outlen == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->server_step == nullptr) return SEC_NOTIMPL;
    return ctx->ops->server_step(ctx, in, inlen, out, outlen);
}

int sec_local_username(sec_ctx *ctx, char **out) {
    if (ctx == nullptr || out == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->local_username == nullptr) return SEC_NOTIMPL;
    return ctx->ops->local_username(ctx, out);
}

int sec_remote_username(sec_ctx *ctx, char **out) {
    if (ctx == nullptr || out == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->remote_username == nullptr) return SEC_NOTIMPL;
    return ctx->ops->remote_username(ctx, out);
}

int sec_encrypt(sec_ctx *ctx, void *data, int len, void **out, int *outlen) {
    if (ctx == nullptr || data == nullptr || len == 0 || out == nullptr || outlen == nullptr)
        return SEC_BADARG;
    if (!cryptOffered(ctx)) return SEC_NOTIMPL;
    return ctx->ops->encrypt(ctx, data, len, out, outlen);
}

int sec_decrypt(sec_ctx *ctx, void *data, int len, void **out, int *outlen) {
    if (ctx == nullptr || data == nullptr || len == 0 || out == nullptr || outlen == nullptr)
        return SEC_BADARG;
    if (!cryptOffered(ctx)) return SEC_NOTIMPL;
    return ctx->ops->decrypt(ctx, data, len, out, outlen);
}

int sec_sign(sec_ctx *ctx, void *data, int len, void **sig, int *siglen) {
    if (ctx == nullptr || data == nullptr || len == 0 || sig == nullptr || siglen == nullptr)
        return SEC_BADARG;
    if (!signOffered(ctx)) return SEC_NOTIMPL;
    return ctx->ops->sign(ctx, data, len, sig, siglen);
}

int sec_verify(sec_ctx *ctx, void *data, int len, void *sig, int siglen) {
    if (ctx == nullptr || data == nullptr || len == 0 || sig == nullptr || siglen == 0) return SEC_BADARG;
    if (!signOffered(ctx)) return SEC_NOTIMPL;
    return ctx->ops->verify(ctx, data, len, sig, siglen);
}

int sec_get_cred(sec_ctx *ctx, void **cred, int *len) {
    if (ctx == nullptr || cred == nullptr || len == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->get_cred == nullptr) return SEC_NOTIMPL;
    return ctx->ops->get_cred(ctx, cred, len);
}

int sec_set_cred(sec_ctx *ctx, void *cred, int len) {
    if (ctx == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->set_cred == nullptr) return SEC_NOTIMPL;
    return ctx->ops->set_cred(ctx, cred, len);
}

#define SEC_FORWARD_CTX_ONLY(call, slot)                                            \
    int call(sec_ctx *ctx) {                                                        \
        if (ctx == nullptr) return SEC_BADARG;                                      \
        if (opsOf(ctx) == nullptr || ctx->ops->slot == nullptr) return SEC_NOTIMPL; \
        return ctx->ops->slot(ctx);                                                 \
    }

SEC_FORWARD_CTX_ONLY(sec_save_cred, save_cred)
SEC_FORWARD_CTX_ONLY(sec_read_cred, read_cred)
SEC_FORWARD_CTX_ONLY(sec_remove_cred, remove_cred)
SEC_FORWARD_CTX_ONLY(sec_clear_cred, clear_cred)

int sec_failreason(sec_ctx *ctx, int *reason) {
    if (ctx == nullptr || reason == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->failreason == nullptr) return SEC_NOTIMPL;
    return ctx->ops->failreason(ctx, reason);
}

int sec_get_users(sec_ctx *ctx, void *a, int n, void *b, void *c) {
    if (ctx == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->get_users == nullptr) return SEC_NOTIMPL;
    return ctx->ops->get_users(ctx, a, n, b, c);
}

int sec_is_user(sec_ctx *ctx, void *a) {
    if (ctx == nullptr) return SEC_BADARG;
    if (opsOf(ctx) == nullptr || ctx->ops->is_user == nullptr) return SEC_NOTIMPL;
    return ctx->ops->is_user(ctx, a);
}

int sec_crypt_isimpl(sec_ctx *ctx) {
    if (ctx == nullptr) return SEC_BADARG;
    return cryptOffered(ctx) ? 0 : 1;
}

int sec_sign_isimpl(sec_ctx *ctx) {
    if (ctx == nullptr) return SEC_BADARG;
    return signOffered(ctx) ? 0 : 1;
}

void sec_free(void **p) {
    if (p == nullptr || *p == nullptr) return;
    free(*p);
    *p = nullptr;
}

void *sec_malloc(size_t size) { return malloc(size); }
