// Throughput of the logical-line readers over a large configuration file,
// beside a plain read() of the same file. The file (about 100 MB of
// key=value lines with comments, quoted values and continuations) is made
// once in a temporary directory and removed when the run ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "base/conf/line_reader.h"

namespace {

// A lower bound, not the exact size: the file grows by whole blocks until it reaches this, so
// throughput is computed from size() instead.
constexpr size_t kTargetBytes = 100u * 1024u * 1024u;

// Owns the generated file and its directory for as long as the object lives. A set-up failure ends
// the process, since no file benchmark could run without it. Copying is deleted because each
// copy's destructor would remove the same paths.
class ConfigFile {
public:
    ConfigFile() {
        const char *tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so
        // the template must be a writable string, and tmpl holds the real directory name
        // afterwards.
        std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/line_reader_bench.XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = tmpl;
        path_ = dir_ + "/vqd.conf";
        FILE *fp = std::fopen(path_.c_str(), "w");
        if (fp == nullptr) {
            std::perror(path_.c_str());
            std::exit(1);
        }
        // One block is built in memory and written repeatedly, so the same keys recur throughout
        // the file. Each pass of the loop adds six physical lines, 6,000 per block.
        std::string block;
        for (int i = 0; i < 1000; ++i) {
            block += "# Setting " + std::to_string(i) + " of the generated cluster configuration\n";
            block += "VQD_KEY_" + std::to_string(i) + "=/opt/cluster/conf/dir" + std::to_string(i) + "\n";
            block += "VQD_QUOTED_" + std::to_string(i) + "=\"value with # hash and  blanks\"  # trailing note\n";
            // The escapes put a real backslash and line end inside the quotes, so this one value
            // spans two physical lines.
            block += "VQD_LIST_" + std::to_string(i) + "=\"hostA hostB \\\n    hostC hostD\"\n";
            block += "\n";
        }
        while (size_ < kTargetBytes) {
            if (std::fwrite(block.data(), 1, block.size(), fp) != block.size()) {
                std::perror(path_.c_str());
                std::exit(1);
            }
            size_ += block.size();
        }
        std::fclose(fp);
    }
    ~ConfigFile() {
        // The file goes first because rmdir only removes an empty directory.
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;

    const char *path() const { return path_.c_str(); }
    size_t size() const { return size_; }

private:
    std::string dir_;
    std::string path_;
    size_t size_ = 0;
};

const ConfigFile &configFile() {
    // Built on the first call and shared by the file benchmarks, then destroyed at normal exit.
    // Callers fetch it before their timed loop, which keeps generation out of the figures.
    static ConfigFile file;
    return file;
}

void BM_PlainRead(benchmark::State &state) {
    const ConfigFile &f = configFile();
    static char buf[32768];
    for (auto _ : state) {
        int fd = open(f.path(), O_RDONLY);
        if (fd < 0) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("open failed");
            break;
        }
        size_t total = 0;
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            total += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    // Bytes are passes times file size, the same formula in all three file benchmarks, so their
    // rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The stream reader (getNextLineD_) with comments and continuations on.
void BM_GetNextLineD(benchmark::State &state) {
    const ConfigFile &f = configFile();
    for (auto _ : state) {
        // Reopened on every pass so that reading starts again from the first byte; the line count
        // restarts with it.
        FILE *fp = std::fopen(f.path(), "r");
        if (fp == nullptr) {
            state.SkipWithError("fopen failed");
            break;
        }
        int lines = 0;
        while (char *line = getNextLineD_(fp, &lines, 1)) {
            benchmark::DoNotOptimize(line);
        }
        std::fclose(fp);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size()));
}
BENCHMARK(BM_GetNextLineD)->Unit(benchmark::kMillisecond);

// The file-handle reader (_getNextLine3_) with its default 32768-byte buffer.
void BM_GetNextLine3(benchmark::State &state) {
    const ConfigFile &f = configFile();
    for (auto _ : state) {
        fileHandler *h = _openfile_(f.path(), "r", 0, 0, 0);
        if (h == nullptr) {
            state.SkipWithError("_openfile_ failed");
            break;
        }
        int lines = 0;
        int eof = 0;
        while (char *line = _getNextLine3_(h, &lines, 1, &eof)) {
            benchmark::DoNotOptimize(line);
        }
        _closefile_(h);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size()));
}
BENCHMARK(BM_GetNextLine3)->Unit(benchmark::kMillisecond);

// A parenthesised list of N words read as one value (getNextValueQ_): a
// group of 80,000 members at 8N. Linear: 8N takes about eight times N.
void BM_GetNextValueQList(benchmark::State &state) {
    // For N = 3 the text is "(host0 host1 host2 )".
    std::string text = "(";
    for (int64_t i = 0; i < state.range(0); ++i) {
        text += "host" + std::to_string(i) + " ";
    }
    text += ")";
    std::string copy;
    for (auto _ : state) {
        // The reader gets a mutable cursor into mutable text, so each pass starts from a fresh
        // copy and a reset cursor. The copying is timed too, but is itself linear in N.
        copy = text;
        char *cursor = copy.data();
        benchmark::DoNotOptimize(getNextValueQ_(&cursor, '(', ')'));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetNextValueQList)->Arg(10000)->Arg(80000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
