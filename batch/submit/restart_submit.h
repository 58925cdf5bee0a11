// Restart of a checkpointed job from its checkpoint log.
#pragma once

#include <cstdint>
#include <string>

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// Size of a resolved checkpoint directory, terminator included.
#define CHK_DIR_BUFSIZE 4096

// Sends the restart of the job checkpointed in the record's chkpntDir: a
// child with the user's real user id reads the directory's "chklog" (the
// job's submission, then its start, then, with VQD_ENABLE_EXTSCHEDULER, an
// external scheduler message) and hands it over; the logged submission is
// merged into `sreq` (which is put back as it came before returning), a
// job file is added and the request is sent. The new job id, or -1 with
// vqberrno set: 32 no or corrupt checkpoint log, 17 the log is not readable
// for the user, 16 the real user id cannot be taken, 54 the exchange with
// the child broke off or the log holds no start record with a host.
int64_t subRestart(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth);

// Resolves the checkpoint directory of `path` into buf (CHK_DIR_BUFSIZE
// bytes): the path itself when its last part is a job id, else path/<name>
// for the last entry the directory listing returns ("." and ".." passed
// over) when that name is a job id. 0, or -1 when it does not resolve or the result would not fit.
int getChkDir(const char *path, char *buf);

// The name a restarted job takes from its logged name: an array element
// named "arr[1-10]" becomes "arr[<index>]" with the index taken from the
// job id that ends chkpntDir (just "arr" when the path does not end in one);
// a name with exactly one "/" keeps the part after it. `options` is the
// logged first option word.
std::string restartJobName(const char *loggedName, uint32_t options, const char *chkpntDir);
