// The engine's request road in the daemon: one live reconfiguration request
// applied to the line model, the object's file written to the working
// directory, and the result recorded for the history.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"

// Applies the request's action (addmember, rmmember, update, create with the
// format of a section it has to make, delete); -1 for any other action.
int LiC_liveUpdate(confKeyEnt *keyList, const liveConfRequest *req, char format);
// Handles one request. finalCode says what to do and what ends the command:
//   0  apply, collect the result, leave the history entry open
//   1  apply, collect, write the entry as succeeded (failed when a step fails)
//   2  apply, collect, write the entry as failed
//   3  collect only;  4 / 5  write the open entry as succeeded / failed
//  -1  apply only
// A failed step makes the final code 2. A command that ends failed (final
// code 2 or 5) leaves the model and the working copies as they were before
// its first request; the files a command edits are copied for that when it
// first edits them. An identity or value that could
// change a file's layout (see edit_text_guard.h) is refused without
// touching the model. 0, or -1 (also when the history cannot be written).
// With persistence disabled: 0 and nothing happens.
int LiC_confMappingReq(confKeyEnt *keyList, int reserved, const liveConfRequest *req, char format,
                       int *finalCode);
// Forgets the open command's copies (LiC_confMappingFree).
void LiC_endCommandUndo(void);
