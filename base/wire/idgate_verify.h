// The verifying side of the external authentication program: a daemon that
// receives a block carrying an idgate token has it verified by one
// long-lived "idgate -s" server child fed over two pipes. Per request: one
// line "%d %d %s %s %d %d %s %s %s %s\n" (uid, gid, user name with blanks as
// '|', peer address, peer port, credential length, VQD_IDGATE_CLIENT,
// VQD_IDGATE_SERVER, VQD_IDGATE_AUX_DATA, VQD_IDGATE_AUX_STATUS, unset ones
// as "NULL"), the raw credential bytes, and one answer byte ('1': accepted).
// Credentials are never logged.
#pragma once

#include <sys/socket.h>

#include "base/wire/auth_block.h"

// 0 when the child accepted the block (or, with VQD_IDGATE_STARTMODE
// IDGATE_NO_DATA, after storing the write and read ends in the block's uid
// and gid), else -1. Refused before anything is sent: a field of the line
// that is not one non-empty word (an empty user name once the domain is
// taken off, a control character, a blank in a value), and a line over 255
// characters. The exchange of one request must end within 30 seconds;
// otherwise the request fails and the child is dropped.
int verifyIdgate_(vqdAuth *auth, const struct sockaddr *from);

// The user the server child runs as when the sudoers file names no
// VQD_IDGATE_USER: the first cluster administrator found in the password
// database, else the cluster's manager. Process-wide text, or null.
char *getVQDAdmin(void);

// Blank to '|' and back, in place (null ignored).
void ChangeSpace2Escape(char *s);
void ChangeEscape2Space(char *s);

// 0 when nothing is pending on the read end, else -1.
int areValidPipes(int writeFd, int readFd);

// Starts argv[0] (searched in the path) as the server user with its
// standard input and output on two pipes; 0 with the parent's write and
// read ends stored, or -1 (vqerrno 7 pipes, 29 unknown user, 75 fork).
int createPipes(char *const argv[], int *writeFd, int *readFd);

// Closes the pipes and forgets the server child, and puts the exchange's
// time-out back. For tests.
void resetIdgateVerifier_(void);
// The time-out of one exchange in milliseconds (0: the 30 seconds). For tests.
void setIdgateTimeout_(int ms);
