// The parallel pass over an event file; see batch/events/event_scan.h.
#include "batch/events/event_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <thread>

namespace {

// Bytes read at a time; a block grows only to hold one longer line.
constexpr size_t kBlock = 4u << 20;

struct BlockResult {
    int lines = 0;  // counted lines in the block
    std::vector<eventScanOut> outs;
};

// Parses the complete lines of one block.
BlockResult parseBlock(std::string block, eventScanFilter filter, void *arg) {
    BlockResult r;
    eventParseCtx ctx{};
    ctx.badHeadTexts = 1;
    char *p = block.data();
    char *end = p + block.size();
    while (p < end) {
        char *nl = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        char *lineEnd = nl != nullptr ? nl : end;
        size_t len = normalizeEventLine_(p, static_cast<size_t>(lineEnd - p));
        if (p[0] != '#') {
            r.lines++;
            eventRec rec{};
            int err = parseEventLine_(p, &rec, &ctx);
            (void)len;
            if (err != 0) {
                r.outs.push_back({r.lines, err, {ctx.errMsg}});
            } else {
                eventScanOut out{r.lines, 0, {}};
                if (filter(&rec, &out.pieces, arg)) r.outs.push_back(std::move(out));
            }
        }
        p = lineEnd + 1;
    }
    return r;
}

// Reads until `buf` holds at least one whole line or the file ends. false
// on a read failure.
bool fill(int fd, std::string *buf, bool *eof) {
    while (!*eof) {
        size_t want = kBlock > buf->size() ? kBlock - buf->size() : size_t{1} << 16;
        size_t old = buf->size();
        buf->resize(old + want);
        ssize_t got = read(fd, buf->data() + old, want);
        if (got < 0) {
            buf->resize(old);
            if (errno == EINTR) continue;
            return false;
        }
        buf->resize(old + static_cast<size_t>(got));
        if (got == 0) *eof = true;
        if (buf->size() >= kBlock && memchr(buf->data(), '\n', buf->size()) != nullptr) break;
    }
    return true;
}

}  // namespace

int scanEventFile_(int fd, eventScanFilter filter, eventScanSink sink, void *arg, int threads) {
    if (threads <= 0) threads = static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    const size_t inFlight = static_cast<size_t>(threads) * 2;
    std::deque<std::future<BlockResult>> pending;
    int base = 0;
    auto drainOne = [&]() {
        BlockResult r = pending.front().get();
        pending.pop_front();
        for (eventScanOut &o : r.outs) {
            o.lineNum += base;
            sink(o, arg);
        }
        base += r.lines;
    };

    std::string carry;
    bool eof = false;
    int result = 0;
    while (!eof) {
        std::string buf = std::move(carry);
        carry.clear();
        if (!fill(fd, &buf, &eof)) {
            result = -1;
            eof = true;
        }
        // Cut after the last line end; the rest opens the next block.
        if (!eof) {
            const char *last = static_cast<const char *>(memrchr(buf.data(), '\n', buf.size()));
            size_t cut = last != nullptr ? static_cast<size_t>(last - buf.data()) + 1 : buf.size();
            carry.assign(buf, cut, std::string::npos);
            buf.resize(cut);
        }
        if (buf.empty()) continue;
        if (pending.size() >= inFlight) drainOne();
        pending.push_back(std::async(std::launch::async, parseBlock, std::move(buf), filter, arg));
    }
    while (!pending.empty()) drainOne();
    return result;
}
