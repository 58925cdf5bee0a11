// A site identity library for the tests: the five operations with C linkage,
// answering fixed, recognisable names so that a test can tell them from the
// built-in mappings. Built twice: as is, and with RUKID_STUB_NO_OSUID (the
// last operation left out).
#include <sys/types.h>

#include <cstring>

namespace {

int put(const char *text, char *buf, int size) {
    size_t len = strlen(text);
    if (size <= 0 || len + 1 > static_cast<size_t>(size)) return 3;
    memcpy(buf, text, len + 1);
    return 0;
}

}  // namespace

extern "C" {

int getVQDUser_(char *buf, int size) { return put("STUB\\caller", buf, size); }

// "fill" answers success with a buffer that holds no terminator, as a faulty
// site library could.
int getVQDUserByName_(const char *login, char *buf, int size) {
    if (strcmp(login, "fill") == 0) {
        memset(buf, 'x', static_cast<size_t>(size));
        return 0;
    }
    return put("STUB\\byname", buf, size);
}

int getVQDUserByUid_(uid_t uid, char *buf, int size) { return uid == 4242 ? 29 : put("STUB\\byuid", buf, size); }

int getOSUserName_(const char *name, char *buf, int size) {
    return strcmp(name, "STUB\\admin") == 0 ? put("root", buf, size) : 29;
}

#ifndef RUKID_STUB_NO_OSUID
int getOSUid_(const char *name, uid_t *uid) {
    if (strcmp(name, "STUB\\admin") != 0) return 29;
    *uid = 4242;
    return 0;
}
#endif

}  // extern "C"
