// The scan of the process's own memory; see memory_scan.h.
//
// The scan itself must not leave copies where it looks: it reads into
// buffers of its own mapping, which it skips, and uses no heap.
#include "tests/support/memory_scan.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vqtest {

namespace {

constexpr size_t kMapsRoom = 1 << 20;
constexpr size_t kChunk = 1 << 20;
constexpr uint64_t kLargest = 1ull << 30;

}  // namespace

// Reads the list of mappings first, then copies the fitting ones chunk by chunk and searches the
// copy. count stays -1 until both files are open, which keeps "could not look" apart from "found
// nothing".
int memoryCopies(const void *needle, size_t n) {
    if (needle == nullptr || n == 0 || n > 4096) return -1;
    const size_t room = kMapsRoom + kChunk + 4096;
    char *area =
        static_cast<char *>(mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (area == MAP_FAILED) return -1;
    char *maps = area;
    char *chunk = area + kMapsRoom;
    // Copies of the needle land in chunk as the scan runs, so a mapping that touches this range is
    // left out below.
    const uintptr_t ownLo = reinterpret_cast<uintptr_t>(area), ownHi = ownLo + room;
    int count = -1;
    size_t used = 0;
    const int mfd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mfd >= 0 && mem >= 0) {
        // One read may return only part of the list, so reading goes on to the end; one byte is
        // kept for the terminator.
        for (ssize_t r; used < kMapsRoom - 1 && (r = read(mfd, maps + used, kMapsRoom - 1 - used)) > 0;)
            used += static_cast<size_t>(r);
        maps[used] = '\0';
        count = 0;
        const uintptr_t self = reinterpret_cast<uintptr_t>(needle);
        for (char *line = maps; line != nullptr && *line != '\0';) {
            char *next = strchr(line, '\n');
            if (next != nullptr) *next++ = '\0';
            unsigned long lo = 0, hi = 0;
            char perms[8] = "";
            if (sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && perms[0] == 'r' && perms[1] == 'w' &&
                hi - lo <= kLargest && strstr(line, "[vvar") == nullptr && !(lo < ownHi && hi > ownLo)) {
                // Chunks overlap by n - 1 bytes, so a copy across a chunk's end is seen.
                for (uintptr_t at = lo; at < hi;) {
                    const size_t want = static_cast<size_t>(hi - at < kChunk ? hi - at : kChunk);
                    const ssize_t got = pread(mem, chunk, want, static_cast<off_t>(at));
                    // Ends the search of this mapping only; hits counted so far stand.
                    if (got <= 0) break;
                    const size_t len = static_cast<size_t>(got);
                    for (const char *p = chunk; len >= n && p <= chunk + len - n;) {
                        const void *hit = memmem(p, static_cast<size_t>(chunk + len - p), needle, n);
                        if (hit == nullptr) break;
                        const char *h = static_cast<const char *>(hit);
                        // h - chunk is the offset in the copy, so at plus that is the hit's
                        // address in the process. The search resumes one byte later, so
                        // overlapping copies count separately: "aa" occurs twice in "aaa".
                        if (at + static_cast<uintptr_t>(h - chunk) != self) ++count;
                        p = h + 1;
                    }
                    if (len < n || at + len >= hi) break;
                    // With n = 4 and a full chunk of 1048576 bytes this advances 1048573. The
                    // three bytes read again cannot hold a whole copy, so none is counted twice.
                    at += len - (n - 1);
                }
            }
            line = next;
        }
    }
    if (mfd >= 0) close(mfd);
    if (mem >= 0) close(mem);
    // The chunk still holds bytes of the searched memory, so it is cleared before the pages are
    // given back.
    explicit_bzero(area, room);
    munmap(area, room);
    return count;
}

}  // namespace vqtest
