// Stand-in for the Kerberos main library: the 22 calls the ticket
// forwarding binds, with results scripted through the environment. No KDC
// and no real credential cache are involved.
//
//   KRB_STUB_FAIL     name of one call (without "krb5_") that fails
//   KRB_STUB_ENDTIME  end time of the stored ticket-granting ticket (1000)
//   KRB_STUB_NOW      the current time the library reports (500)
//   KRB_STUB_RENEWS   file that gets one line per renewal
//   KRB_STUB_CCACHE   file the default cache is, as the library finds it;
//                     its contents are the ticket, and a file the process
//                     cannot read has no ticket (unset: the ticket "TICKET")
//
// A FILE cache is written as text lines: the principal by cc_initialize,
// each credential by cc_store_cred.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct krb5_data {
    int32_t magic;
    unsigned int length;
    char *data;
};
struct krb5_principal_data {
    int32_t magic;
    krb5_data realm;
    krb5_data *data;
    int32_t length;
    int32_t type;
};
struct krb5_keyblock {
    int32_t magic;
    int32_t enctype;
    unsigned int length;
    uint8_t *contents;
};
struct krb5_creds {
    int32_t magic;
    krb5_principal_data *client;
    krb5_principal_data *server;
    krb5_keyblock keyblock;
    int32_t times[4];  // authtime, starttime, endtime, renew_till
    unsigned int is_skey;
    int32_t ticket_flags;
    void **addresses;
    krb5_data ticket;
    krb5_data second_ticket;
    void **authdata;
};
struct Cache {
    std::string name;
    bool defaultFile = false;  // the default cache, read from KRB_STUB_CCACHE
};

const char kRealm[] = "EXAMPLE.TEST";

bool fails(const char *call) {
    const char *f = getenv("KRB_STUB_FAIL");
    return f != nullptr && strcmp(f, call) == 0;
}

int envInt(const char *name, int def) {
    const char *v = getenv(name);
    return v != nullptr ? atoi(v) : def;
}

krb5_data text(const char *s, size_t n) {
    krb5_data d{0, static_cast<unsigned int>(n), static_cast<char *>(malloc(n + 1))};
    memcpy(d.data, s, n);
    d.data[n] = '\0';
    return d;
}

krb5_principal_data *newPrincipal(const char *realm, size_t rlen, const std::string *comps, int n) {
    auto *p = static_cast<krb5_principal_data *>(calloc(1, sizeof(krb5_principal_data)));
    p->realm = text(realm, rlen);
    p->length = n;
    p->data = static_cast<krb5_data *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(krb5_data)));
    for (int i = 0; i < n; i++) p->data[i] = text(comps[i].data(), comps[i].size());
    return p;
}

std::string unparse(const krb5_principal_data *p) {
    std::string s;
    for (int i = 0; i < p->length; i++) s += (i ? "/" : "") + std::string(p->data[i].data, p->data[i].length);
    return s + "@" + std::string(p->realm.data, p->realm.length);
}

void freeContents(krb5_creds *c);

}  // namespace

extern "C" {

int krb5_init_context(void **ctx) {
    if (fails("init_context")) return 1;
    *ctx = malloc(1);
    return 0;
}
void krb5_free_context(void *ctx) { free(ctx); }
int krb5_cc_close(void *, Cache *cc) {
    delete cc;
    return 0;
}
int krb5_cc_default(void *, Cache **cc) {
    if (fails("cc_default")) return 1;
    const char *file = getenv("KRB_STUB_CCACHE");
    *cc = new Cache{file != nullptr ? file : "default", file != nullptr};
    return 0;
}
int krb5_cc_resolve(void *, const char *name, Cache **cc) {
    if (fails("cc_resolve")) return 1;
    *cc = new Cache{name};
    return 0;
}
int krb5_cc_get_principal(void *, Cache *, krb5_principal_data **p) {
    if (fails("cc_get_principal")) return 1;
    std::string user = "user";
    *p = newPrincipal(kRealm, strlen(kRealm), &user, 1);
    return 0;
}
int krb5_get_default_realm(void *, char **) { return 1; }
int krb5_build_principal_ext(void *, krb5_principal_data **p, unsigned int rlen, const char *realm, ...) {
    if (fails("build_principal_ext")) return 1;
    std::string comps[8];
    int n = 0;
    va_list ap;
    va_start(ap, realm);
    for (unsigned int len; n < 8 && (len = va_arg(ap, unsigned int)) != 0; n++) {
        const char *s = va_arg(ap, const char *);
        comps[n].assign(s, len);
    }
    va_end(ap);
    *p = newPrincipal(realm, rlen, comps, n);
    return 0;
}
int krb5_cc_retrieve_cred(void *, Cache *cc, int32_t, krb5_creds *match, krb5_creds *out) {
    if (fails("cc_retrieve_cred")) return 1;
    // Only the ticket-granting service of the client's own realm is held.
    if (match->server == nullptr || unparse(match->server) != std::string("krbtgt/") + kRealm + "@" + kRealm)
        return 1;
    std::string ticket = "TICKET";
    if (cc->defaultFile) {
        FILE *f = fopen(cc->name.c_str(), "r");
        if (f == nullptr) return 1;
        char buf[256];
        size_t n = fread(buf, 1, sizeof buf, f);
        fclose(f);
        ticket.assign(buf, n);
    }
    memset(out, 0, sizeof *out);
    std::string user = "user", tgs[2] = {"krbtgt", kRealm};
    out->client = newPrincipal(kRealm, strlen(kRealm), &user, 1);
    out->server = newPrincipal(kRealm, strlen(kRealm), tgs, 2);
    out->times[2] = envInt("KRB_STUB_ENDTIME", 1000);
    out->ticket = text(ticket.data(), ticket.size());
    return 0;
}
void krb5_free_principal(void *, krb5_principal_data *p) {
    if (p == nullptr) return;
    for (int i = 0; i < p->length; i++) free(p->data[i].data);
    free(p->data);
    free(p->realm.data);
    free(p);
}
void krb5_free_cred_contents(void *, krb5_creds *c) { freeContents(c); }
void krb5_free_creds(void *, krb5_creds *c) {
    freeContents(c);
    free(c);
}
void krb5_free_data(void *, krb5_data *) {}
int krb5_get_cred_via_tkt() { return 1; }
int krb5_auth_con_init() { return 1; }
int krb5_auth_con_setflags() { return 1; }
int krb5_auth_con_setaddrs() { return 1; }
int krb5_cc_initialize(void *, Cache *cc, krb5_principal_data *p) {
    if (fails("cc_initialize") || cc->name.rfind("FILE:", 0) != 0) return 1;
    FILE *f = fopen(cc->name.c_str() + 5, "w");
    if (f == nullptr) return 1;
    fprintf(f, "CCACHE %s\n", unparse(p).c_str());
    fclose(f);
    return 0;
}
int krb5_cc_store_cred(void *, Cache *cc, krb5_creds *c) {
    if (fails("cc_store_cred") || cc->name.rfind("FILE:", 0) != 0) return 1;
    FILE *f = fopen(cc->name.c_str() + 5, "a");
    if (f == nullptr) return 1;
    fprintf(f, "CRED %s %.*s\n", unparse(c->server).c_str(), static_cast<int>(c->ticket.length),
            c->ticket.data);
    fclose(f);
    return 0;
}
int krb5_timeofday(void *, int32_t *now) {
    if (fails("timeofday")) return 1;
    *now = envInt("KRB_STUB_NOW", 500);
    return 0;
}
int krb5_get_credentials_renew(void *, int32_t, Cache *cc, krb5_creds *in, krb5_creds **out) {
    if (fails("get_credentials_renew") || in->times[2] != 0) return 1;
    if (const char *log = getenv("KRB_STUB_RENEWS")) {
        FILE *f = fopen(log, "a");
        if (f != nullptr) {
            fprintf(f, "%s\n", cc->name.c_str());
            fclose(f);
        }
    }
    *out = static_cast<krb5_creds *>(calloc(1, sizeof(krb5_creds)));
    return 0;
}
#ifndef KRB5_STUB_NO_DESTROY
int krb5_cc_destroy(void *, Cache *) { return 0; }
#endif

}  // extern "C"

namespace {
void freeContents(krb5_creds *c) {
    if (c == nullptr) return;
    krb5_free_principal(nullptr, c->client);
    krb5_free_principal(nullptr, c->server);
    free(c->ticket.data);
    c->client = c->server = nullptr;
    c->ticket.data = nullptr;
}
}  // namespace
