// The sequential readers over one event file: the plain stream reader of the
// history searches and the same reader over a bounded stream, each reading
// every record of a file of job starts, acceptances, messages and log
// switches (about 8 MB, written once per run into TMPDIR). Beside them, the
// opening of a current event file whose first line ("#offset") points 192 MB
// in, where the lines before the offset are counted, and `wc -l` of the same
// file in the same run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/conf/line_reader.h"
#include "batch/events/event_file_set.h"
#include "batch/events/event_record.h"

namespace {

struct EventFile {
    std::string path;
    size_t bytes = 0;
    long records = 0;
    EventFile() {
        const char *dir = getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/event_stream_bench." + std::to_string(getpid());
        FILE *fp = fopen(path.c_str(), "w");
        if (fp == nullptr) return;
        std::string s;
        for (long job = 1; bytes < (8u << 20); job++) {
            s = "\"JOB_START\" \"7.0\" 1700000000 " + std::to_string(job) +
                " 4 1 1 1.0 4 \"hostA\" \"hostB\" \"hostC\" \"hostD\" \"\" \"\" 0 \"\" 0 \"\" 0\n" +
                "\"JOB_ACCEPT\" \"10.1\" 1700000001 " + std::to_string(job) +
                " 17179869307 \"remote\" 0 0 \"here\" 17179869308\n" +
                "\"JOB_EXT_MSG\" \"10.1\" 1700000002 " + std::to_string(job) +
                " 0 1 0 11 1 2 \"a message posted to the job\" \"alice\" 0 4\n" +
                "\"LOG_SWITCH\" \"10.1\" 1700000003 " + std::to_string(job) + "\n";
            fputs(s.c_str(), fp);
            bytes += s.size();
            records += 4;
        }
        fclose(fp);
    }
    ~EventFile() { unlink(path.c_str()); }
};

const EventFile &eventFile() {
    static EventFile f;
    return f;
}

void BM_StreamReader(benchmark::State &state) {
    const EventFile &f = eventFile();
    for (auto _ : state) {
        FILE *fp = fopen(f.path.c_str(), "r");
        int line = 0;
        long n = 0;
        while (vqb_geteventrecord(fp, &line) != nullptr) n++;
        fclose(fp);
        if (n != f.records) state.SkipWithError("a record did not read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
}
BENCHMARK(BM_StreamReader)->Unit(benchmark::kMillisecond);

void BM_BoundedReader(benchmark::State &state) {
    const EventFile &f = eventFile();
    for (auto _ : state) {
        fileHandler *h = _openfile_(f.path.c_str(), "r", 0, 0, 0);
        int line = 0;
        long n = 0;
        while (vqb_geteventrecord2(h, &line) != nullptr) n++;
        _closefile_(h);
        if (n != f.records) state.SkipWithError("a record did not read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
}
BENCHMARK(BM_BoundedReader)->Unit(benchmark::kMillisecond);

// A current event file: the line "#offset", records up to the offset (192 MB
// in) and a few past it.
struct CurrentFile {
    static constexpr long kOffset = 192L << 20;
    std::string path;
    long linesBefore = 0;  // line ends before the offset, the first line's included
    CurrentFile() {
        const char *dir = getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/event_seek_bench." + std::to_string(getpid());
        FILE *fp = fopen(path.c_str(), "w");
        if (fp == nullptr) return;
        std::string head = "#" + std::to_string(kOffset) + "\n";
        fputs(head.c_str(), fp);
        long at = static_cast<long>(head.size());
        linesBefore = 1;
        for (long job = 1; at < kOffset + (1L << 20); job++) {
            std::string s = "\"JOB_CLEAN\" \"10.1\" 1700000000 " + std::to_string(job) + " 0 0\n";
            if (at < kOffset && at + static_cast<long>(s.size()) > kOffset) {
                // The offset lies on a line start.
                s = std::string(static_cast<size_t>(kOffset - at - 1), ' ') + "\n";
            }
            fputs(s.c_str(), fp);
            at += static_cast<long>(s.size());
            if (at <= kOffset) linesBefore++;
        }
        fclose(fp);
    }
    ~CurrentFile() { unlink(path.c_str()); }
};

const CurrentFile &currentFile() {
    static CurrentFile f;
    return f;
}

void BM_SeekCurrentFile(benchmark::State &state) {
    const CurrentFile &f = currentFile();
    for (auto _ : state) {
        FILE *fp = fopen(f.path.c_str(), "r");
        int lineNum = 0;
        int rc = fp != nullptr ? eventSeekCurrentFile_(fp, f.path.c_str(), &lineNum, LOG_ERR, "bench", "%s: %s") : -1;
        long at = fp != nullptr ? ftell(fp) : -1;
        if (fp != nullptr) fclose(fp);
        if (rc != 0 || lineNum != f.linesBefore || at != CurrentFile::kOffset)
            state.SkipWithError("the offset or the line number is wrong");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CurrentFile::kOffset);
}
BENCHMARK(BM_SeekCurrentFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `wc -l` of the same file, its output thrown away.
void BM_SeekCurrentFileWcLines(benchmark::State &state) {
    const CurrentFile &f = currentFile();
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl("/usr/bin/wc", "wc", "-l", f.path.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int st = 0;
        if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
            state.SkipWithError("wc -l failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CurrentFile::kOffset);
}
BENCHMARK(BM_SeekCurrentFileWcLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
