// What only the submitting user may see, collected by a child process that
// runs with the user's real user id: the working directory, the site's
// master submission filter output (eData) and the account map. The parent
// keeps the filter output and the account map for the job file.
//
// Child-to-parent stream, integers in host order; each part starts with a
// status block {failed flag, errno, vqerrno, vqberrno}; a failed flag of 1
// ends the stream:
//   1. status, length of the directory with its NUL (at most 4096), the text
//   2. only when the filter runs: status, length, that many bytes (eData)
//   3. status, length of the account map with its NUL (0: none), the text
#pragma once

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_submit.h"

struct submit;

#define USERINFO_CWD_LEN 4096

// Library-wide state of the submission path between the child and the job
// file. resetUserInfo_ puts it back to the start.
struct userInfoState {
    lenData eData;                    // the master filter's output, NUL-terminated
    char *acctMap;                    // held account map text, or null
    char savedCwd[USERINFO_CWD_LEN];  // working directory of the last child run
};
extern userInfoState userInfo_;
void resetUserInfo_(void);

// 1 when the master filter is to run for `req`: outside pack mode, or in
// pack mode while enableMesift is set, and VQB_ESIFT_METHOD is configured,
// the record carries a filter-method text (esiftAdditional; pack mode:
// extension key 1004) or VQD_SERVERDIR holds a file "esift".
int esiftWanted(const submit *req);

// Fills the request's cwd (a 4096-byte buffer of the caller) and subcwd (an
// owned copy), and keeps eData and the account map. With any of
// SUB2_NO_USER_SETUP and the no-job-file bits no child runs and only cwd is
// taken. 0, or -1 with vqberrno 54 (system call), 16 (the child cannot take
// the real user id), 120 (the filter refused), 55, or unchanged when the
// caller has no batch user name.
int getUserInfo(submitReq *sreq, const submit *req);

// The user's forwardable ticket-granting ticket into *tgt; on any failure the
// field is zeroed and the submission goes on. Always 0.
int getUserTGT(lenData *tgt);

// Makes `path` relative to `home` in place: the home itself becomes empty,
// home/rest becomes rest, any other path stays. 0, or -1 for a null argument.
int stripHomeDirPath(char *path, const char *home);
