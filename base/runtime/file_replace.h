// Replacing a file's contents safely: the new contents go to a temporary
// file beside the old one, reach the disk (fsync) and then take its name
// (rename), so readers never see an empty or partial file.
#pragma once

#include <cstdio>
#include <functional>

// Writes through `write` (false: failure) and replaces path. The new file
// keeps the old one's permission bits and group only when the old file is a
// regular file of the writing user's (or root's); otherwise it is a new
// file, 0666 less the umask. Set-user-ID and set-group-ID bits are never
// carried over. 0, or -1 with errno (the temporary file is removed and path
// left as it was); *step (when given) names the call that failed: "fopen"
// or "fwrite".
int replaceFile(const char *path, const std::function<bool(FILE *)> &write, const char **step = nullptr);
// As replaceFile, but the new file is always a new file, 0666 less the
// umask, whatever stood at path before.
int replaceFileFresh(const char *path, const std::function<bool(FILE *)> &write, const char **step = nullptr);
