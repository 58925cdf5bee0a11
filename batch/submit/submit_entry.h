// The one call through which a program submits a job, modifies a submitted
// job or restarts a checkpointed job, and its worker. vqb_submit ->
// vqb_submit_withretry -> vqb_submit2 (once per attempt) -> subJob or
// subRestart (once per try of the pending-job threshold loop).
//
// The record and the reply belong to the caller; the call writes into both:
// line feeds are removed from the text fields, queue, resReq and userGroup
// may be set from VQB_DEFAULTQUEUE, VQB_DEFAULT_RESREQ and
// VQB_DEFAULT_USERGROUP (environment strings the caller must not free), and
// option bits are added. One submission at a time per process.
#pragma once

#include <cstdint>

#include "batch/jobmsg/msg_submit_reply.h"

struct submit;
struct armCorrelator;

// The job id (above 0); 0 with vqberrno 60 when the master accepted without
// a job id; a negative value with vqberrno set. With VQB_QZPOST_REJECT_COMMA
// "y", a select section holding a comma is refused (95) before anything is
// sent. A SIGCHLD action of "ignore" is replaced by the default for the
// length of the call.
int64_t vqb_submit(submit *req, submitReply *reply);

// One attempt: environment defaults, request building, the user-information
// child, the filter's changes, authentication, and the sends of the
// pending-job threshold loop (VQB_NTRIES tries; unlimited when unset).
int64_t vqb_submit2(submit *req, submitReply *reply);

// Tests VQB_SUCCESS_EXIT_VALUES: blank-separated integers 0-255, none
// repeated, at least one. 0, or -1 with the word (or the whole value) and
// ": " on standard error and vqberrno 296, 297 or 298.
int checkSuccessExitValues(const char *value);
// The job's success exit values from the submitting user's environment
// checked: 0 when unset or good, -1 (with its message) when too long or bad.
int checkSuccessExitValuesEnv_(void);

// Exports VQD_ARM4_PARENT, the record's correlator in Base64, when it has
// one; an encoding failure exports nothing.
void setArm4ParentEnv(const armCorrelator *corr);

// Exports VQB_UNIXGROUP_INT: VQB_UNIXGROUP when set (never in a privileged
// run), else the name of the process's group. A group without a name, or a failed export, is only
// logged under the caller's name.
void exportUnixGroup_(const char *caller);

// Sets VQD_IDGATE_AUX_PASS to "yes" for the authentication program unless the
// invoker set it (a privileged run sets it whatever the environment holds).
void exportIdgateAuxPass_();
