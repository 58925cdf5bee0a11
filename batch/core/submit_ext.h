// The submission extension list: pairs of a small integer key and a text
// that submission requests, job queries and event-log records carry beside
// their fixed fields, so that new settings travel without a new layout. The
// keys belong to the callers. Beside it, the key-value helpers of the same
// kind: a counted array of text pairs, the copy of a named key-value list,
// and the options of a job-query text.
#pragma once

#include <cstdint>

#include "base/wire/xdr_prim.h"
#include "batch/objmsg/msg_app.h"  // keyVal, the pair the messages carry

struct submit_ext {
    int32_t count;  // number of pairs
    int32_t *keys;  // count keys; each at most once when built by add_pair2submit_ext
    char **values;  // count owned texts, never null for a pair added here
};

// Creates the list when *ext is null, replaces the value of an existing key
// in place, or appends the pair; a null value is stored as the empty text.
// Order is that of the keys' first addition. A null address does nothing;
// when memory runs out the list is left as it was.
void add_pair2submit_ext(submit_ext **ext, int key, const char *value);

// Removes the key's pair, moving the last pair into its place; releases the
// list and nulls *ext when no pair is left.
void remove_pairFromSubmit_ext(submit_ext **ext, int key);

// The key's value (owned by the list), or null.
char *get_pairFromSubmit_ext(const submit_ext *ext, int key);

// Releases every value, both arrays and the record; nulls *ext.
void freeSubmitExt(submit_ext **ext);

// A new list with the same keys and copies of the values; null for a null
// list or when memory runs out.
submit_ext *copySubmitExt(const submit_ext *ext);

// Appends (key, value) to the counted array (created when *kv is null); the
// copies of both texts are the array's. Null texts are stored as empty
// texts. 0, or -1 for a null argument or no memory.
int addKeyValue(keyVal **kv, int *count, const char *key, const char *value);

// Copies `src` into `dst` (releasing what dst held), naming the copy with
// the current local time as ctime prints it, without the line end. Presence
// bits are left 0 for the encoder. 1, or 0 (dst then empty).
int dup_PKVPs(PKVPs *dst, const PKVPs *src);

// The integer after the first "options=" of a job-query text, read as atoi
// reads; 0 when there is none.
int getOptionsFromQueryString(const char *query);
