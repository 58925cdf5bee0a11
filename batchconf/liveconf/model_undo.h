// Undo for one request: a copy of a file's line model taken before the
// request edits it, put back when the request fails, so that a failed
// request leaves the model (and so every later working copy) as it was and
// the history and the files agree.
#pragma once

struct modelCopy;

// A copy of the file's model (its lines, sections and items), or NULL when
// the file is not registered or memory runs out.
struct modelCopy *LiC_copyFileModel(int fileId);
// Puts the copy back in place of the file's current model: the current
// lines and their items leave the item table, the copy's items enter it
// under the keys they had. The copy is consumed. 0, or -1 when an item
// cannot be entered again.
int LiC_restoreFileModel(struct modelCopy *copy);
// Releases a copy that is no longer needed. NULL does nothing.
void LiC_freeModelCopy(struct modelCopy *copy);
