// Environment start-up: initenv_, the first call of every program and library
// entry point. On its first call it reads the environment files into
// genParams_ and the caller's table, applies the environment overrides,
// checks the mandatory directory keys, reads the sudoers file, makes the
// VQD_/RUK_ forms of paired keys agree, sets defaults, chooses the temporary
// directory and starts the name service. Later calls only fill further caller
// tables.
#pragma once

#include "base/conf/env_file.h"
#include "base/hosts/ip_mask_order.h"

// The start-up's copy of the name service's strip-domain list (replaced at
// each full start-up); null when none.
extern char *stripDomains_;

// The preferred IP masks parsed from RUK_PREFERRED_IP_MASK (null when unset).
extern ipMaskList *rukPreferredIPMaskList;

// Reads the environment into genParams_ (first call only) and callerTable
// (may be null); directory is where to look for "vqd.conf" after
// $VQD_ENVDIR (may be null). 0, or -1 with vqerrno: that of osInit_ or of
// readconfenv_; 23 no memory; 114 RUK_CONFDIR or RUK_SERVERDIR unset in
// grid-layer mode; 25 VQD_CONFDIR or VQD_SERVERDIR unset otherwise. Sudoers
// problems (93, 94) never fail it.
int initenv_(confParamEnt *callerTable, const char *directory);

// The temporary directory: VQD_TMPDIR when it names a directory, else the
// environment's TMPDIR when it names one, else "/tmp". Chosen on the first
// call and kept (the module's copy) for the life of the process.
char *getTempDir_(void);

// A number the grid layer's programs store for themselves.
int setRukOperationMode(int mode);
int getRukOperationMode(void);

// The IPv6-support switch: on when the value begins with "y" or "Y"; handed
// to the socket-address helpers.
void setEnableSupport4IPv6(const char *value);
int isEnableSupport4IPv6(void);

// Makes a VQD_/RUK_ pair agree with the second slot winning: a value in the
// second replaces the first's; else a value in the first is copied to the
// second; else nothing changes. 0, or -1 for a null slot pointer or when a
// copy cannot be made (vqerrno 23).
int replaceVqdByRuk(char **first, char **second);

// The pairing of the grid layer (RUK_ values win, log directory, log mask and
// temporary directory only where the RUK_ key is unset or empty) and of the
// batch layer alone (VQD_ values win). 0, or -1 when a copy fails.
int convertToRukParams(void);
int convertAllToVqdParams(void);
