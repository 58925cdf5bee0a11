// Time windows of reservations: the check of a new reservation's window, the
// resolution of a relative change of a one-time window ("null&+60": keep the
// begin, move the end an hour later) and the check of a changed window
// against the reservation's current window and active state.
//
// A one-time window is "<begin>-<end>" in epoch seconds; a recurring one is
// two time points (day:hour:minute, hour:minute or hour). The checks return
// a batch error number (0 for an acceptable window) and never set vqberrno.
#pragma once

struct RsvEnt;
struct modRsvRequest;

// isRecValidTimeWindow when `recurring` is set, else isNonRecValidTimeWindow.
int isValidTimeWindow(const char *window, int recurring);
// Recurring window: 36 unreadable, 337 a day at one end only, 248 both ends
// on the same day with the begin not before the end, else 0.
int isRecValidTimeWindow(const char *window);
// One-time window: 36 unreadable, 247 begin not in the future, 248 end not
// in the future, 385 end not after the begin, else 0.
int isNonRecValidTimeWindow(const char *window);
// The one-time window `current` with the change "<begin>&<end>" applied:
// each part "null..." keeps the value, "+N"/"-N" moves it by N minutes, any
// other text replaces it. Allocated through slot 1 (the caller frees it);
// null for a null input, a missing separator, a move beyond the 64-bit range
// or no memory.
char *RsvMod_buildTimeWindow(const char *current, const char *change);
// Resolves the request's window change against the entry's window and checks
// it; on success the request's timeWindow becomes the resolved window (a
// copy through slot 3). 52 for null arguments, the check's number otherwise.
int RsvMod_updateModReqTimeWindow(modRsvRequest *req, RsvEnt *ent);
// The new window against the entry's current one: 36 unreadable, 323 a moved
// begin of an active reservation, 247 a moved begin not in the future, 248
// an end not in the future, 385 end not after begin (one-time), else 0.
int isValidModTimeWindow(const char *newWindow, const RsvEnt *ent, int recurring);
