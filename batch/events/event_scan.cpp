// The parallel pass over an event file; see batch/events/event_scan.h.
//
// The file is cut into blocks of fixed size. Each block is read by its own
// task with pread and holds the lines that start inside it: the task skips
// the end of a line that began in the block before and reads on past its own
// end to finish its last line. Tasks run on worker threads, at most two per
// thread at a time; their results are handed back in block order.
#include "batch/events/event_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include "batch/events/event_release.h"

namespace {

constexpr off_t kBlock = 8 << 20;
constexpr size_t kMore = 1 << 16;  // read on in steps of this to finish a line

struct BlockResult {
    int lines = 0;  // counted lines in the block
    int err = 0;    // errno of a failed read
    std::vector<eventScanOut> outs;
};

// A worker's read buffer, kept from block to block.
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
};

// Reads [from, to) and on to the end of the line that crosses `to`; one
// spare byte stays for a terminator.
bool readBlock(int fd, off_t from, off_t to, off_t fileSize, Buffer *buf, int *err) {
    size_t want = static_cast<size_t>(to - from);
    size_t target = want;
    buf->size = 0;
    for (;;) {
        buf->reserve(target + 1);
        while (buf->size < target) {
            ssize_t got = pread(fd, buf->data.get() + buf->size, target - buf->size,
                                from + static_cast<off_t>(buf->size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *err = errno;
                return false;
            }
            if (got == 0) return true;
            buf->size += static_cast<size_t>(got);
        }
        if (buf->size > want && memchr(buf->data.get() + want, '\n', buf->size - want) != nullptr)
            return true;
        if (from + static_cast<off_t>(buf->size) >= fileSize) return true;
        target = buf->size + kMore;
    }
}

void parseLine(char *p, size_t rawLen, BlockResult *r, eventParseCtx *ctx, eventScanFilter filter,
               void *arg) {
    if (rawLen > 0 && p[0] == '#') return;
    r->lines++;
    eventRec rec;
    rec.type = 0;
    // Most lines are records whose bodies are not read here: their head is
    // parsed as it stands. Lines whose bodies are read, and failures, are
    // parsed again as the line reader hands them out (white space as blanks,
    // no trailing blanks), so that texts and error columns are the same.
    int err = parseEventLineN_(p, rawLen, &rec, ctx, 0);
    bool withBody = err != 0 || eventHasBodyReader_(rec.type);
    if (withBody) {
        size_t len = normalizeEventLine_(p, rawLen);
        err = parseEventLineN_(p, len, &rec, ctx, 1);
    }
    if (err != 0) {
        r->outs.push_back({r->lines, err, {ctx->errMsg}});
    } else {
        eventScanOut out{r->lines, 0, {}};
        if (filter(&rec, &out.pieces, arg)) r->outs.push_back(std::move(out));
    }
    if (withBody) freeLogRec(&rec);
}

void scanBlock(int fd, off_t start, off_t end, off_t fileSize, Buffer *buf, eventScanFilter filter, void *arg,
               BlockResult *r) {
    off_t from = start > 0 ? start - 1 : 0;
    if (!readBlock(fd, from, end, fileSize, buf, &r->err)) return;
    char *p = buf->data.get();
    char *stop = p + buf->size;
    char *own = p + (end - from);  // lines starting at or after this belong to the next block
    if (start > 0) {
        // The line in progress at `start` belongs to the block before.
        char *nl = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(stop - p)));
        p = nl != nullptr ? nl + 1 : stop;
    }
    eventParseCtx ctx{};
    ctx.badHeadTexts = 1;
    while (p < stop && p < own) {
        char *nl = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(stop - p)));
        char *lineEnd = nl != nullptr ? nl : stop;
        *lineEnd = '\0';  // the spare byte when the last line has no line end
        parseLine(p, static_cast<size_t>(lineEnd - p), r, &ctx, filter, arg);
        p = lineEnd + 1;
    }
}

}  // namespace

int scanEventFile_(int fd, eventScanFilter filter, eventScanSink sink, void *arg, int threads) {
    if (threads <= 0)
        threads = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    const off_t size = st.st_size;
    const size_t blocks = static_cast<size_t>((size + kBlock - 1) / kBlock);
    const size_t window = static_cast<size_t>(threads) * 2;  // blocks read ahead of the consumer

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
            scanBlock(fd, start, std::min(size, start + kBlock), size, &buf, filter, arg, &r);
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
