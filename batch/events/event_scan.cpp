// The parallel pass over an event file; see batch/events/event_scan.h.
//
// The file is cut into blocks of fixed size. Each block is read by its own
// task with pread and holds the lines that start inside it: the task passes
// over the end of a line that began in the block before (a block in which no
// line starts gives nothing) and reads on past its own end to finish its
// last line, up to the longest line read. Tasks run on worker threads, at
// most two per thread at a time; their results are handed back in block
// order.
#include "batch/events/event_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include "base/conf/line_reader.h"
#include "base/runtime/byte_scan.h"
#include "batch/events/event_release.h"

namespace {

constexpr off_t kBlock = 8 << 20;
constexpr size_t kLineMax = EVENT_SCAN_LINE_MAX;
constexpr size_t kPiece = 256 << 10;  // read at a time within a block
constexpr size_t kMore = 1 << 16;     // the first step read on to finish a line

struct BlockResult {
    int lines = 0;  // counted lines in the block
    int err = 0;    // errno of a failed read
    std::vector<eventScanOut> outs;
};

// A worker's read buffer, kept from block to block: at most a block, the
// longest line and a spare byte for a terminator.
struct Buffer {
    std::unique_ptr<char[]> data;
    size_t cap = 0;
    size_t size = 0;
    void reserve(size_t n) {
        if (n <= cap) return;
        size_t grown = std::max(n, cap * 2);
        std::unique_ptr<char[]> more(new char[grown]);
        if (size > 0) memcpy(more.get(), data.get(), size);
        data = std::move(more);
        cap = grown;
    }
    // Appends up to n bytes of the file from offset `at`, fewer only at its
    // end; keeps one spare byte. False with *err on a read error.
    bool append(int fd, off_t at, size_t n, int *err) {
        reserve(size + n + 1);
        size_t want = size + n;
        while (size < want) {
            if (const int injected = vq_lineReadFault_()) {
                *err = injected;
                return false;
            }
            ssize_t got = pread(fd, data.get() + size, want - size, at + static_cast<off_t>(size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *err = errno;
                return false;
            }
            if (got == 0) break;
            size += static_cast<size_t>(got);
        }
        return true;
    }
};

// What every task of one scan shares.
struct Job {
    int fd;
    off_t fileSize;
    eventScanFilter filter;
    eventScanWants wants;
    void *arg;
};

// The line end ('\n') at or after p before `end`, or null; on the way,
// every other white-space byte (tab to carriage return) becomes a blank, as
// the line reader makes it. Thirty-two bytes are looked at a time: the line
// end is itself one of those bytes, so most lines are passed over once; in
// the group that holds it, the bytes before it that are other white space
// are picked out from the same comparison.
char *lineEndBlanking(char *p, char *end) {
    for (; end - p >= 32; p += 32) {
        const uint32_t spaces = byteScan::controlSpaces16(p) | byteScan::controlSpaces16(p + 16) << 16;
        if (spaces == 0) continue;
        const uint32_t ends = byteScan::equal16(p, '\n') | byteScan::equal16(p + 16, '\n') << 16;
        const uint32_t before = ends != 0 ? (ends & (0u - ends)) - 1 : ~0u;  // the bytes before the first end
        for (uint32_t blank = spaces & before; blank != 0; blank &= blank - 1) p[__builtin_ctz(blank)] = ' ';
        if (ends != 0) return p + __builtin_ctz(ends);
    }
    for (; p < end; p++) {
        if (*p == '\n') return p;
        if (eventIsSpace_(static_cast<unsigned char>(*p))) *p = ' ';
    }
    return nullptr;
}

// `blanked`: the line's white space is already made blanks.
void parseLine(char *p, size_t rawLen, bool blanked, BlockResult *r, eventParseCtx *ctx, const Job &job) {
    if (rawLen > 0 && p[0] == '#') return;
    r->lines++;
    if (rawLen > kLineMax) {
        r->outs.push_back(
            {r->lines, VQBE_BAD_EVENT, {"line longer than " + std::to_string(kLineMax) + " characters"}});
        return;
    }
    // The line as the line reader hands it out (white space as blanks, no
    // trailing blanks), so that texts and error columns are the same. The
    // bodies of the records the filter does not want are only judged.
    size_t len = rawLen;
    if (blanked) {
        while (len > 0 && p[len - 1] == ' ') len--;
        p[len] = '\0';
    } else {
        len = normalizeEventLine_(p, rawLen);
    }
    eventRec rec;
    rec.type = 0;
    ctx->checkOnly = 0;
    ctx->keepBody = job.wants;
    int err = parseEventLineN_(p, len, &rec, ctx, 1);
    if (err != 0) {
        r->outs.push_back({r->lines, err, {ctx->errMsg}});
    } else if (job.wants == nullptr || job.wants(rec.type)) {
        eventScanOut out{r->lines, 0, {}};
        if (job.filter(&rec, &out.pieces, job.arg)) r->outs.push_back(std::move(out));
    }
    if (!(ctx->checkOnly && eventJudgedKeepsNothing_(rec.type))) freeLogRec(&rec);
}

// The lines that start in [start, end). The block is read a piece at a
// time, so that the lines are parsed while the piece is still in the
// processor's cache; only an unfinished line is carried to the next piece.
void scanBlock(const Job &job, off_t start, off_t end, Buffer *buf, BlockResult *r) {
    off_t base = start > 0 ? start - 1 : 0;  // file offset of the buffer's first byte
    buf->size = 0;
    size_t pos = 0;            // where the line in progress starts in the buffer
    size_t scanned = 0;        // how far its end was looked for
    bool passing = start > 0;  // still in the line in progress at `start`: a block before has it
    eventParseCtx ctx{};
    ctx.badHeadTexts = 1;
    for (;;) {
        char *data = buf->data.get();
        while (pos < buf->size) {
            if (passing) {
                const char *nl = static_cast<const char *>(memchr(data + scanned, '\n', buf->size - scanned));
                if (nl == nullptr) {
                    pos = scanned = buf->size;
                    break;
                }
                pos = scanned = static_cast<size_t>(nl - data) + 1;
                passing = false;
                continue;
            }
            if (base + static_cast<off_t>(pos) >= end) return;  // the next block's line
            char *nl = lineEndBlanking(data + scanned, data + buf->size);
            if (nl == nullptr) {
                scanned = buf->size;
                break;
            }
            *nl = '\0';
            parseLine(data + pos, static_cast<size_t>(nl - data) - pos, true, r, &ctx, job);
            pos = scanned = static_cast<size_t>(nl - data) + 1;
        }
        const off_t at = base + static_cast<off_t>(buf->size);
        if (at >= job.fileSize) break;
        if (passing && at >= end) return;  // no line starts in this block
        const size_t have = buf->size - pos;
        if (!passing && have > kLineMax) {
            // Too long to read; the blocks after it pass over its rest.
            parseLine(data + pos, have, false, r, &ctx, job);
            return;
        }
        // Only the unfinished line is kept.
        if (pos > 0) {
            if (have > 0) memmove(data, data + pos, have);
            base += static_cast<off_t>(pos);
            buf->size = have;
            scanned -= pos;
            pos = 0;
        }
        // A piece while in the block, a short step past it to finish its
        // last line; a long line doubles the step, so that it is read in a
        // number of reads that grows with the log of its length.
        size_t step = std::max(at < end ? std::min(kPiece, static_cast<size_t>(end - at)) : kMore, have);
        if (passing) step = std::min(step, static_cast<size_t>(end - at));
        else step = std::min(step, kLineMax + 1 - have);
        step = std::min(step, static_cast<size_t>(job.fileSize - at));
        const size_t before = buf->size;
        if (!buf->append(job.fd, base, step, &r->err)) return;
        if (buf->size == before) break;  // the file got shorter
    }
    // The end of the file: its last line has no line end.
    if (passing || pos >= buf->size) return;
    char *p = buf->data.get() + pos;
    const size_t len = buf->size - pos;
    if (len <= kLineMax) p[len] = '\0';  // the spare byte
    parseLine(p, len, false, r, &ctx, job);
}

}  // namespace

int scanEventFile_(int fd, eventScanFilter filter, eventScanSink sink, void *arg, int threads,
                   eventScanWants wants) {
    if (threads <= 0)
        threads = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    const off_t size = st.st_size;
    const size_t blocks = static_cast<size_t>((size + kBlock - 1) / kBlock);
    const size_t window = static_cast<size_t>(threads) * 2;  // blocks read ahead of the consumer
    const Job job{fd, size, filter, wants, arg};

    // Result slots of the blocks in the window, by block number modulo the
    // window; a worker takes the next block once its slot is free.
    struct Slot {
        BlockResult result;
        bool ready = false;
    };
    std::vector<Slot> slots(window);
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;      // next block to hand to a worker
    size_t consumed = 0;  // blocks handed back so far
    bool stopping = false;

    auto worker = [&]() {
        Buffer buf;
        for (;;) {
            size_t b;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopping || next >= blocks || next < consumed + window; });
                if (stopping || next >= blocks) return;
                b = next++;
            }
            BlockResult r;
            off_t start = static_cast<off_t>(b) * kBlock;
            scanBlock(job, start, std::min(size, start + kBlock), &buf, &r);
            std::lock_guard<std::mutex> hold(lock);
            slots[b % window].result = std::move(r);
            slots[b % window].ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads && static_cast<size_t>(i) < blocks; i++) pool.emplace_back(worker);

    int base = 0;
    int failed = 0;
    for (size_t b = 0; b < blocks && failed == 0; b++) {
        BlockResult r;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return slots[b % window].ready; });
            r = std::move(slots[b % window].result);
            slots[b % window].ready = false;
            consumed = b + 1;
            changed.notify_all();
        }
        for (eventScanOut &o : r.outs) {
            o.lineNum += base;
            sink(o, arg);
        }
        base += r.lines;
        failed = r.err;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        changed.notify_all();
    }
    for (auto &t : pool) t.join();
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return 0;
}
