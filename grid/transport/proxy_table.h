// The grid clients' proxy table: "proxy.conf" in RUK_CONFDIR maps a
// destination host and a range of its ports to a proxy host and a range of
// proxy ports of the same width. Read once per process, on the first look-up;
// never re-read or released.
//
// Line form: "<proxy host>:<port>[-<port>] <destination host>:<port>[-<port>]",
// both sides single ports or both ranges of one width, ports plain decimal
// from 1. A bad line fails the whole table for the life of the process.
#pragma once

// 0 with the proxy host (the table's own text, never freed) and the port to
// connect to, or with *proxyHost empty and *proxyPort 0 when no proxy file
// exists; -1 with a heap error text in *errText when the file is bad or has
// no entry for the host and port.
int rukns_getProxy_(const char *host, int port, char **proxyHost, int *proxyPort, char **errText);

// A heap copy of the last look-up error text, or null when there is none.
void rukns_getProxyLastError_(char **errText);
