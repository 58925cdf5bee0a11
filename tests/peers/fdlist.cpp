// fdlist: the stand-in program that shows which descriptors a child of the
// libraries was started with.
//
//   fdlist [FILE]
//
// Prints one line "N TARGET" for every descriptor open when it started
// (TARGET as /proc/self/fd/N names it), in ascending order, leaving out the
// descriptor it reads that directory with. With FILE the lines go to that
// file (created or replaced after the listing, so it is not listed itself);
// without, to standard output. Exit status 0, or 2 when the listing fails.
// Built from libc and the C++ standard library only.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char **argv) {
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return 2;
    const int own = dirfd(d);
    std::map<int, std::string> open;
    while (struct dirent *e = readdir(d)) {
        char *end = nullptr;
        const long n = strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || n == own) continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
        target[len > 0 ? len : 0] = '\0';
        open[static_cast<int>(n)] = target;
    }
    closedir(d);
    FILE *out = stdout;
    if (argc > 1 && (out = fopen(argv[1], "we")) == nullptr) return 2;
    for (const auto &[n, target] : open) fprintf(out, "%d %s\n", n, target.c_str());
    return fclose(out) == 0 ? 0 : 2;
}
