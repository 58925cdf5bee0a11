// The site filter's changes to a job's file transfer requests.
#pragma once

struct submit;

// Drops every transfer record whose options are 0, keeping the order of the
// others, and lowers nxf to their number.
void compactXFReq(submit *req);
