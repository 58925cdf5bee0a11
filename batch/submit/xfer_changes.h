// The site filter's changes to a job's file transfer requests: the
// "VQB_SUB_OTHER_FILES" lines of the parameter modification file.
#pragma once

struct submit;

// Applies one "VQB_SUB_OTHER_FILES" (count) or "VQB_SUB_OTHER_FILES_<n>"
// (one request) line. A count line replaces every record with that many
// empty ones; a request line fills an existing record, which stays empty
// (and is dropped by compactXFReq) when its value is bad. 0, or -1 after a
// logged warning.
int processXFReq(const char *key, const char *value, submit *req);

// Drops every transfer record whose options are 0, keeping the order of the
// others, and lowers nxf to their number.
void compactXFReq(submit *req);
