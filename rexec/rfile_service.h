// Unix-like operations on files of other hosts through the file server that
// each host's execution server runs as the pseudo task "_rf_Server_". At
// most a few file-server connections are kept, one per host; callers get
// small descriptors of this service's own table.
//
// Failures return -1 (null for vq_rgetmnthost) with vqerrno: 3 bad
// descriptor (also one whose connection has ended), 46 unknown host, 23
// memory, 1 or 2 coding and transfer (a reply longer than asked for is
// dropped with 2), 12 for a request the file server did not take or a reply
// that did not come within its limit (the connection ends, with its
// descriptors), 69 with errno set to the local error when the server's
// system call failed, or that of starting or reaching the file server.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Name of the file server's pseudo command.
#define RF_SERVER_CMD "_rf_Server_"

// Commands of vq_rfcontrol.
#define RF_CTL_MAXCONN 0
#define RF_CTL_TASKOPTIONS 2

struct rfConn {
    char *host;  // official name
    int sock;
    time_t lastUse;
    int nOpen;
    rfConn *next;
};

int vq_ropen(const char *host, const char *path, int flags, int mode);
int vq_rclose(int fd);
int vq_rread(int fd, char *buf, int count);
int vq_rwrite(int fd, const char *buf, int count);
// Offsets travel as 32 bits: an offset beyond them fails with EOVERFLOW.
off_t vq_rlseek(int fd, off_t offset, int whence);
int vq_rfstat(int fd, struct stat *st);
int vq_rstat(const char *host, const char *path, struct stat *st);
int vq_runlink(const char *host, const char *path);
// In a 256-byte buffer of this module until the next call.
char *vq_rgetmnthost(const char *host, const char *path);
int vq_rfcontrol(int command, int value);
int vq_rfterminate(const char *host);
// A new socket connected to the port of a task started with the task-port
// option; -1 with vqerrno 43/42 (task), 7 or 70.
int vq_conntaskport(int rtid);

rfConn *rfConnect_(const char *host);
int rfCloseConn_(const char *host);
rfConn *rfConnNew_(void);
rfConn *rfConnFind_(const char *officialHost);

// Size of the descriptor table (tests).
int rfFdTableSize_(void);
// Ends every connection and forgets the settings (tests).
void resetRfileService_(void);
