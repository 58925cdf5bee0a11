// The batch library's clean-up registry.
//
// Routines that keep results in storage of their own until the next call
// (kept replies and requests, reason tables, the parameter table, the
// exception table) register a release routine here under a name. A program
// that wants that storage back before it ends calls vqb_memcleanup, which runs
// every registered routine once and then releases the caches of the batch
// client core and of the base library. The registry is process-wide, with no
// lock: one thread per process uses the batch library.
#pragma once

// A release routine: no argument; its result is ignored.
typedef int (*vqbCleanupFunc)(void);

// Records `fn` under `name` unless the name is already registered: the first
// registration of a name stays and later ones change nothing. The registry
// copies the name; it never frees the routine. A null routine or name
// registers nothing. Always 0.
int register4cleanup(vqbCleanupFunc fn, const char *name);

// Calls every registered routine once (in the registry's walk order, not in
// the order of registration) and empties the registry; then forgets the
// cached master host name and releases the base library's caches. A routine
// that registers again while it runs starts a new registry, which this call
// does not run. Always 0.
int vqb_memcleanup(void);
