// idlist: the stand-in program that shows the identity a child of the
// libraries was started with.
//
// Writes one line "RUID EUID RGID EGID G1 G2 ..." (the supplementary groups
// in ascending order) to the file named by IDLIST_OUT, or to standard output
// when it is unset, and exits with the status IDLIST_EXIT gives (0 when
// unset). Exit status 2 when the ids cannot be read or the line written. No
// shell stands between: a shell would put the effective ids back to the real
// ones itself. Built from libc and the C++ standard library only.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main() {
    std::vector<gid_t> groups(256);
    const int n = getgroups(static_cast<int>(groups.size()), groups.data());
    if (n < 0) return 2;
    groups.resize(static_cast<size_t>(n));
    std::sort(groups.begin(), groups.end());
    std::string line = std::to_string(getuid()) + " " + std::to_string(geteuid()) + " " +
                       std::to_string(getgid()) + " " + std::to_string(getegid());
    for (gid_t g : groups) line += " " + std::to_string(g);
    line += "\n";
    const char *out = getenv("IDLIST_OUT");
    FILE *fp = out != nullptr ? fopen(out, "w") : stdout;
    if (fp == nullptr) return 2;
    const bool ok = fputs(line.c_str(), fp) >= 0;
    if ((out != nullptr ? fclose(fp) : fflush(fp)) != 0 || !ok) return 2;
    const char *status = getenv("IDLIST_EXIT");
    return status != nullptr ? atoi(status) : 0;
}
