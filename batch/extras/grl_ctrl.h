// Control of the global policy daemon gruled: restart (request code 602).
#pragma once

// Operations of the control request.
#define GRL_CTRL_RESTART 0

// Sends {opCode, text, value} to the global policy daemon, only from a
// master candidate of the cluster VQB_GRL_CLUSTER names. 0, or -1 with
// vqberrno: 53 (no local cluster name), 605 (not the policy cluster), 194
// (not a master candidate), the authentication's or routing's number, 61, or
// the reply status.
int vqb_grlCtrl(int opCode, const char *text, int value);
