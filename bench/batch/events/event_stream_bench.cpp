// The sequential readers over one event file: the plain stream reader of the
// history searches and the same reader over a bounded stream, each reading
// every record of a file of job starts, acceptances, messages and log
// switches (about 8 MB, written once per run into TMPDIR).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/conf/line_reader.h"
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

}  // namespace
