// The configuration parameters a running daemon uses, as it reports them in a
// named key/value list (PKVPs): fetching the list from the master batch
// daemon, a host's batch daemon or the global policy daemon, turning it into
// a table keyed by parameter, hiding the keys that do not concern the daemon,
// sorting and printing; and the daemon side's builder of such a list.
//
// Table entries borrow the list's entries: free the table with a release
// function that frees nothing, then the list with free_PKVPs.
#pragma once

#include "base/conf/env_file.h"
#include "base/runtime/hash_table.h"
#include "base/wire/xdr_prim.h"

// Buckets of a parameter table.
#define CONF_PARAMS_TAB_SIZE 277

// Keys hidden from every daemon unless the list says VQD_ENABLE_RUK=N, and
// the keys hidden from the master and policy daemon and from a host's daemon.
// Null-ended.
extern const char *const filter_params[];
extern const char *const hbd_filter_params[];
extern const char *const nbd_filter_params[];

// Fill `list` (zeroed first) from the daemon: 0, or -1 with vqberrno (35 for
// a null argument, 55, 61 for an undecodable reply, the routing's number or
// the reply status).
int getHbdConfParams(PKVPs *list);
int getNbdConfParams(PKVPs *list, const char *host);
int getGrlConfParams(PKVPs *list);

// Daemon side: fills `list` with the set pairs of `table` (up to a null
// name) and then of genParams_, borrowed, named with the current ctime text.
// 0, or -1 with vqerrno 3 (null argument) or 23 (no memory), logged.
int collect_conf_params(PKVPs *list, confParamEnt *table);

// The entries with a key and a value into a new table of 277 buckets; a
// repeated key keeps its first entry. 0, or -1 with vqerrno 3.
int simplify_confparams_to_hTab(PKVPs *list, hashTable *tab);
// Removes the keys of `keys` from the table; with `rukCheck` set, nothing
// when the table holds VQD_ENABLE_RUK with the value "N" in any case.
// 0, or -1 with vqerrno 3.
int filter_confparams_from_hTab(const char *const *keys, hashTable *tab, int rukCheck);
// The table's entries sorted by key (strcmp), and their number in *count;
// the caller frees the array. Null with vqerrno 3 or 98.
param_entry **sort_confparams_from_hTab(hashTable *tab, int *count);
// qsort comparison of two array elements: strcmp of their keys.
int cmp_params_key(const void *a, const void *b);
// "\t<key> = <value>\n" per element, then "\n".
void display_params_array(param_entry **params, int count);
// The lines of the table's entries: those of `keys` in its order, or every
// entry in table order when it is null. 0, or -1 with vqerrno 3.
int display_confparams_in_hTab(hashTable *tab, const char *const *keys);

// Filters the list for a daemon (its own keys `own`), prints the head line
// (`headFmt` with the host name when `host` is given, then the list's name
// text, which ends the line) and the sorted lines, and releases the list. -1
// when the sort failed (nothing printed), else 0.
int showConfList(PKVPs *list, const char *const *own, const char *headFmt, const char *host);
