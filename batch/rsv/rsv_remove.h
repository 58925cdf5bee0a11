// Taking hosts or slots away from a reservation: the requested hosts are
// entered by official name into a table the caller owns, then the removal
// decides what leaves, keeps at least one slot, never takes a slot that
// jobs occupy, and takes the removed slots out of the planners.
#pragma once

#include <cstdint>

struct RsvEnt;
struct RsvTimeTbl;
struct hashTable;
struct modRsvRequest;

// Removal bits.
#define RSV_RM_HOSTS 0x1    // the requested-host table names hosts to remove
#define RSV_RM_SLOTS 0x2    // the request's slot range is to be removed
#define RSV_RM_INDEXED 0x4  // every indexed host
#define RSV_RM_FLAGGED 0x8  // every flagged host

// The number of slots removed, or -1 with batch error 55, 190, 311, 317,
// 327 or 330; a failed removal changes nothing.
int RsvTimeTbl_modEntryWithRmHosts(RsvTimeTbl *tbl, modRsvRequest *req, hashTable *hosts, int bits);
// -1 when the table names hosts and none was found in the reservation.
int Rsv_rmHosts_checkHostsInRsv(hashTable *hosts);
// The slots the entry holds.
int32_t Rsv_getNumSlotsReserved(const RsvEnt *ent);
// Enters the host's official name into *hosts (value 1). 0, or -1 (batch
// error 23 for a host without official name, 55).
int RsvMod_aHostInTab(hashTable **hosts, const char *host);
