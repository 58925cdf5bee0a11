// The queue, host and host-group control sub-commands of qzctl: qopen,
// qclose, qact, qinact; hopen, hclose, hrestart, hshutdown; hghostadd,
// hghostdel. Handlers as admin_shell.h describes them; the operation is the
// table's argument (1 to 4, or 1 add and 2 delete).
#pragma once

// Queues: 0, -1 when any queue was refused or the query failed, -2.
int qzqctl(int argc, char **argv, int opCode);
// Hosts: 0, -1 when any host was refused or the query failed, -2.
int qzhctl(int argc, char **argv, int opCode);
// Host-group membership: 0, -1 when the request failed or any host was
// refused, -2.
int qzhghostctrl(int argc, char **argv, int opCode);
