// Option files: submission options kept as "#QZPOST" directive lines in a
// file the user names, applied after the command line so that what the
// command line set keeps priority.
#pragma once

struct submit;

// Applies the option file at `path` to the record. The record, or null after
// a message (into *errMsg when errMsg is given, else on standard error).
//
// Option files are not read by this client yet: the call refuses every file.
submit *parseOptFile_(const char *path, submit *req, char **errMsg);
