// Channel authentication: a grid channel can authenticate its peer through a
// security plug-in (grid/transport/sec_plugin.h) before it carries messages.
// The channel parameters' security entries are initialised by _chanInit_;
// listening channels made with _chanAuthServerSocket_ authenticate every
// accepted connection as servers, and channels opened with
// _chanAuthOpenAsync_ authenticate as clients. The poll loop drives the
// token exchange: tokens travel as grid messages with operation code -1, a
// refused exchange is answered with -2, and once the plug-in completes the
// exchange the channel is connected and, through its security context,
// protects every message (grid/transport/chan_protect.h).
//
// A channel that is authenticating hands nothing to its owner: application
// data that arrives before the exchange ends is dropped and answered with a
// decline (-2); the channel fails. A service that must accept unauthenticated
// peers on such channels sets chanAuthAllowUnauth_, and then such a channel
// becomes connected with flag 8 and no remoteUser, for its owner to judge.
//
// Everything runs on the poll thread; nothing is locked.
#pragma once

#include "grid/transport/chan_table.h"

// Room of the plug-in name field of a client's first token.
#define CHAN_AUTH_NAMELEN 64

// 1: application data on an authenticating channel makes it connected with
// flag 8 (unauthenticated) instead of failing it. 0 by default.
extern int chanAuthAllowUnauth_;

int _AuthClientInit_(const char *pluginName, const char *param, char **registeredName, const char *principal,
                     const char *principal2);
int _AuthServerInit_(const char *pluginName, const char *param, char **registeredName, const char *principal,
                     const char *principal2);
// Initialises the nAuth entries of the channel table's parameters in order;
// 0, or -1 at the first that fails.
int chanAuthInitEntries_(void);

int _chanAuthServerSocket_(int first, int last);
chan_entry *_chanAuthOpenAsync_(const struct sockaddr *peer, int timeoutMs, chanConnectCb cb, void *arg4,
                                void *arg5, const char *name);

int ReadToken(chan_entry *chan);
int WriteToken(chan_entry *chan);
int PackToken(chan_entry *chan, const void *token, int length, const char *nameField);
int UnpackToken(chan_entry *chan, chan_buf *buf, void **token, int *length);
int doClientAuthentication(chan_entry *chan);
int doServerAuthentication(chan_entry *chan);
int channelcallback(int id, void *data, void **out, int *outlen);
int parseErrorMsg(char *buf, int size, int code, const char *text1, const char *text2, const char *plugin);
int parseDebugMsg(char *buf, int size, int code, const char *text1, const char *text2, const char *plugin);
int _chanauthErrorReply_(chan_entry *chan, int code);
int _chanAuthEnque_(chan_entry *chan, char *data, int length);
chan_buf *_chanAuthDequeue_(chan_entry *chan);
int _chanAuthPeek_(chan_entry *chan, chan_buf **buf);
