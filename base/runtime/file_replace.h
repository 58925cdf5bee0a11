// Replacing a file's contents safely: the new contents go to a temporary
// file beside the old one, reach the disk (fsync) and then take its name
// (rename), so readers never see an empty or partial file.
#pragma once

#include <cstdio>
#include <functional>

// Writes through `write` (false: failure) and replaces path. The new file
// keeps the old one's permission bits, or 0666 less the umask. 0, or -1 with
// errno (the temporary file is removed and path left as it was); *step (when
// given) names the call that failed: "fopen" or "fwrite".
int replaceFile(const char *path, const std::function<bool(FILE *)> &write, const char **step = nullptr);
