// Stand-in for a performance monitor's ARM 4.0 library. Each entry point
// appends one line naming itself and its arguments to the file named by
// ARM4_STUB_LOG (when set), and returns -5 when its name appears in
// ARM4_STUB_FAIL, else 0. Built once as is and once without
// arm_destroy_application, for the loader's missing-symbol path.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Callers see only 16 raw bytes. The register calls fill an id with one repeated byte, a1 for an
// application and b2 for a transaction, so logging bytes[0] is enough to show which id was handed
// back.
struct Id {
    unsigned char bytes[16];
};
struct Correlator {
    unsigned char bytes[512];
};

void note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void note(const char *fmt, ...) {
    const char *path = getenv("ARM4_STUB_LOG");
    if (path == nullptr) return;
    // Appending and closing on each call keeps earlier lines and puts this one in the file before
    // the entry point returns, so it can be read while the process still runs.
    FILE *fp = fopen(path, "a");
    if (fp == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(fp, fmt, ap);
    va_end(ap);
    fputc('\n', fp);
    fclose(fp);
}

int32_t result(const char *name) {
    const char *fail = getenv("ARM4_STUB_FAIL");
    // The match is a substring search in the variable, so one value can list several entry points
    // with any separator. A shortened name such as "arm_start" fails nothing.
    return fail != nullptr && strstr(fail, name) != nullptr ? -5 : 0;
}

}  // namespace

extern "C" {

int32_t arm_register_application(const char *name, const Id *, int32_t flags, const void *buf, Id *out) {
    note("arm_register_application %s %d %s", name, flags, buf == nullptr ? "nobuf" : "buf");
    // The id is written before the result is chosen, so it is filled even when the call returns
    // -5.
    memset(out->bytes, 0xa1, sizeof out->bytes);
    return result("arm_register_application");
}

int32_t arm_register_transaction(const Id *app, const char *name, const Id *, int32_t flags, const void *,
                                 Id *out) {
    note("arm_register_transaction %02x %s %d", app->bytes[0], name, flags);
    memset(out->bytes, 0xb2, sizeof out->bytes);
    return result("arm_register_transaction");
}

int32_t arm_start_application(const Id *app, const char *group, const char *instance, int32_t flags,
                              const void *, int64_t *handle) {
    // Null group and instance are logged as "-", because passing null to %s is undefined.
    note("arm_start_application %02x %s %s %d", app->bytes[0], group != nullptr ? group : "-",
         instance != nullptr ? instance : "-", flags);
    *handle = 77;
    return result("arm_start_application");
}

int32_t arm_start_transaction(int64_t app, const Id *tran, const Correlator *parent, int32_t flags, const void *,
                              int64_t *handle, Correlator *current) {
    // A missing parent is logged as 00. With the handle 77, a b2 id, no parent and zero flags the
    // line ends in "77 b2 00 0".
    note("arm_start_transaction %lld %02x %02x %d", static_cast<long long>(app), tran->bytes[0],
         parent != nullptr ? parent->bytes[0] : 0, flags);
    *handle = 88;
    // All 512 bytes are written, so the caller must supply a full-sized correlator.
    memset(current->bytes, 0xc3, sizeof current->bytes);
    return result("arm_start_transaction");
}

int32_t arm_stop_application(int64_t, int32_t, const void *) { return result("arm_stop_application"); }

int32_t arm_stop_transaction(int64_t handle, int32_t status, int32_t flags, const void *) {
    note("arm_stop_transaction %lld %d %d", static_cast<long long>(handle), status, flags);
    return result("arm_stop_transaction");
}

#ifndef ARM4_STUB_NO_DESTROY
int32_t arm_destroy_application(const Id *app, int32_t flags, const void *) {
    note("arm_destroy_application %02x %d", app->bytes[0], flags);
    return result("arm_destroy_application");
}
#endif

// The length is read from the first two bytes, high byte first: 00 40 gives 64.
int32_t arm_get_correlator_length(const Correlator *c, int16_t *length) {
    note("arm_get_correlator_length");
    *length = static_cast<int16_t>((c->bytes[0] << 8) | c->bytes[1]);
    return result("arm_get_correlator_length");
}
}
