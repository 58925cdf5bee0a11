// The kernel client's configuration: where the kernel daemon is (master list
// and port), its time-outs and transport security, read from the grid
// environment file "ruk.conf" with environment variables of the same names
// taking priority; and the reading of any single key of that file.
#pragma once

#include <cstdint>

struct vem_libconf_t {
    char *masterList;     // blank-separated master candidates, tried in order
    int32_t port;         // the daemon's port (its TLS port under TLS)
    int32_t connTimeout;  // seconds, one connection attempt
    int32_t readTimeout;  // seconds, the wait for a reply
    char *extra;          // only from vem_openbyname parameters; unused
    int32_t reserved;
    int32_t transportSec;  // 1 TLS, 0 plain TCP
    char *tsParams;        // TLS parameter text
};

// The configuration read from the given file (null: RUK_ENVDIR's, else
// RUK_CONFDIR's ruk.conf, else the reader's own search). Null with error 42
// for a missing or invalid value, 2 for memory; a failure leaves nothing.
vem_libconf_t *vem_libconf(const char *confPath);

// A heap copy of one key's value (file, or the environment with priority),
// which the caller frees; null with error 1 (null key) or 48 (no value).
char *vem_getconfparam(const char *key, const char *confPath);

// Releases the record and its texts; nothing for null.
void vem_free_libconf(vem_libconf_t *conf);
// Release the pointed-to memory and set the pointer to null; nothing for a
// null address or pointer.
void vem_free_string(char **text);
void vem_free_double(double **value);

// A time-out of the record in milliseconds, capped at INT_MAX (a huge value
// in the file must not wrap into a short or negative wait).
int vem_timeoutMs(int32_t seconds);
