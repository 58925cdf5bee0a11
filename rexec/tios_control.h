// The control channel to this process's I/O server `tios`: one record of
// native 32-bit words per call over the client's end of the socket pair, and
// the I/O server's two-word answer. Every call fails with vqerrno 13 and
// sends nothing while no I/O server runs.
//
// Failures: 13 no I/O server, 3 bad task id, 49 bad arguments or refused, 2
// short transfer, 71 no answer in time or failed wait (12 for a time-out of
// vq_stdinmode), 47 unexpected answer, 50 list larger than the caller's.
#pragma once

#include <cstdint>

// Set while the I/O server started by this process is known to run.
extern int16_t tios_ok_;
// The two ends of the socket pair; the client uses the first.
extern int cli_tios_fd[2];

// Most task ids of vq_setstdin.
#define TIOS_STDIN_MAX 20

int vq_stdinmode(int mode);
int vq_setstdin(int flag, int *rtids, int n);
// The number of ids written to rtids (at most `capacity`).
int vq_getstdin(int flag, int *rtids, int capacity);
// On success the I/O server counts as ended.
int vq_donerex(void);
int vq_stoprex(void);
// vq_stoprex for a signal handler: the same record and answer, with only
// async-signal-safe calls and nothing allocated. errno, vqerrno and the
// signal mask are left as they were; 0 when the I/O server answered 6, else
// -1 (nothing sent while no I/O server runs). Every other call of this
// module runs with the signals blocked, so the handler never lands inside
// another exchange on the socket pair.
int tiosStopInHandler_(void);
int vq_setstdout(int flag, const char *format);
int vq_tiossync(int rtid);

// Seconds to wait for an answer (120; tests shorten it).
void setTiosReplyWait_(int seconds);
