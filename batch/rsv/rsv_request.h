// Reservation requests to the master batch daemon: add, modify and remove
// an advance reservation. Each request is checked here first; an
// inconsistent one fails with its batch error number and nothing is sent.
//
// The calls may change the request record they are given: the slot maximum
// becomes the minimum, a description is cut to RSV_DESC_MAXLEN characters,
// and missing texts (the description, a system reservation's name and, in a
// modification, every text) are replaced by a static empty string that the
// caller must not free.
#pragma once

#include "batch/objmsg/msg_rsv.h"

// Longest description the master receives.
#define RSV_DESC_MAXLEN 512
// Size of the caller's identifier buffer of vqb_addreservation, terminating
// byte included.
#define RSV_ID_BUFLEN 1024

// Change bits of a modification request's options.
#define RSV_MOD_DISABLE_NOSTR 0x800
#define RSV_MOD_DISABLE 0x1000
#define RSV_MOD_ADD_HOSTS 0x2000
#define RSV_MOD_RM_HOSTS 0x4000
#define RSV_MOD_DESC 0x8000
#define RSV_MOD_EXEC 0x200

// 1 for a valid reservation name: 1 to 40 characters, a letter first, then
// letters, digits, '_' and '-'.
int isValidRsvName(const char *name);

// Asks the master for a new reservation; its identifier goes into rsvId, a
// buffer of RSV_ID_BUFLEN bytes. 0, or -1 with the batch error number set
// (52 also when the master's identifier does not fit the buffer).
int vqb_addreservation(addRsvRequest *request, char *rsvId);
// Asks the master to change a reservation. 0, or -1 with the batch error
// number set.
int vqb_modreservation(modRsvRequest *request);
// Asks the master to remove a reservation. 0, or -1 with the batch error
// number set.
int vqb_removereservation(char *rsvId);
