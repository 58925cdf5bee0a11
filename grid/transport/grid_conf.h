// The grid configuration reader: fills a caller's key table from the grid
// environment file "ruk.conf" (KEY=value lines) and then lets environment
// variables of the same names replace the values read.
//
// A process running with raised rights (set-user-id or set-group-id, or real
// and effective ids that differ) takes every key from the file alone: an
// inherited environment can choose neither the peers, the trust settings,
// the code to load nor the file itself.
#pragma once

#include "base/conf/env_file.h"

// The default file: "%s/ruk.conf" in RUK_ENVDIR when that file exists, else in
// RUK_CONFDIR when that file exists, else "/etc/ruk.conf"; a heap text, or
// null when memory runs out.
char *_getRukConfFilePath(void);

// Reads the file (null: the default; a file that cannot be opened falls back
// on the default) into the table, whose values must all be null. 0 when the
// whole file was read; -1 with grid error 1 (null or filled table), 31 (no
// file could be opened or a read of it failed; the table is left empty) or 2
// (memory; the table is left empty). A bad line is
// skipped with grid error 41 and reading goes on.
int readrukconf(const char *path, confParamEnt *table);

// Replaces each value whose key is set in the environment by a copy of the
// environment's value. 0, or -1 with grid error 2. A null table gives 0.
int _setConfEnvs_(confParamEnt *table);

// readrukconf, then _setConfEnvs_, both results ignored; always 0.
int initrukenv(const char *path, confParamEnt *table);

// Frees every value and sets it to null; a null table is ignored.
void _freeValues_(confParamEnt *table);

// Splits one logical line into key and value (buffers at least as long as the
// line plus one). 0, or -1 with grid error 41 (1 for a null line or key buffer).
int _parseKeyValue_(const char *line, char *key, char *value);

// Stores copies of value in every entry named key (a null value clears them).
// 0, or -1 with grid error 1 (null table or key) or 2 (memory).
int _setKeyValue_(confParamEnt *table, const char *key, const char *value);

// 1 when the process runs with raised rights, so that the environment's word
// is taken for no key; else 0.
int rukconf_secure(void);

// The environment's value of a key, or null when it is unset or the process
// runs with raised rights. Every read of a grid key or directory from the
// environment goes through here.
const char *rukconf_getenv(const char *name);

// Rewrites the file so that key holds the count texts of values, as the
// line KEY="v1 v2 " (every line the reader takes for the key is replaced,
// continuation lines with it; the line is appended when the file has none);
// a count of 0 or null values removes every such line. Other lines stay as
// they are. A link is written through to its target. The new file is
// written beside the old one, synced and moved over it, with the old file's
// mode when it is the writer's own (never set-id bits). 0 when it is in
// place; -1 for a null path or key, an empty key, a key or values the reader
// would not read back as given (grid error 1), a file that cannot be read
// or a new file that cannot be written (nothing changed), or a move that
// failed.
int setrukconfparam(const char *path, const char *key, int count, char **values);
