// The history walk by job id over a large event file beside a plain read:
// the walk for one wanted job (every head read, the bodies of that job's
// records only), the job-id index of the same file, and a read() of the
// file counting its lines, in the same run on the same machine.
//
// The file is generated once with a realistic mix of records and kept:
//   JOBWALK_BENCH_MB   size in megabytes (512 by default)
//   JOBWALK_BENCH_DIR  where it is kept (TMPDIR, else /tmp)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/core/sort_int_list.h"
#include "batch/events/event_job_walk.h"
#include "batch/events/event_record.h"
#include "batch/events/jobid_index.h"

namespace {

std::string benchDir() {
    for (const char *k : {"JOBWALK_BENCH_DIR", "TMPDIR"})
        if (const char *v = getenv(k)) return v;
    return "/tmp";
}

long long wantedBytes() {
    const char *mb = getenv("JOBWALK_BENCH_MB");
    long long n = mb != nullptr ? atoll(mb) : 512;
    return (n > 0 ? n : 512) << 20;
}

std::string round(long t, long job) {
    const std::string ts = std::to_string(t), j = std::to_string(job);
    const std::string hosts = " 4 \"hostA\" \"hostB\" \"hostC\" \"hostD\"";
    std::string s;
    s += "\"JOB_START\" \"9.11\" " + ts + " " + j + " 4 0 0 1.0" + hosts +
         " \"\" \"\" 0 \"\" 0 \"\" 0 0 \"\" \"\" 0 \"\" 0 0 \"\" -1\n";
    s += "\"JOB_EXECUTE\" \"9.11\" " + ts + " " + j + " 1001 777 \"/home/u/work\" \"/home/u\" \"u\" 778 0 \"\" -1"
         " \"\" 0 2147483647 \"\" 0 \"\" 0 \"\" -1\n";
    s += "\"JOB_STATUS\" \"9.11\" " + ts + " " + j + " 4 0 0 0.0000 0 0 0 0 0 0 0 0 \"\" 0 \"\" 0 0 -1\n";
    s += "\"JOB_STATUS\" \"9.11\" " + std::to_string(t + 50) + " " + j +
         " 64 0 0 12.5000 0 0 0 0 0 1 hostA 10 20 30 40 0 500 250 \"\" 0 \"\" 0 0 -1\n";
    s += "\"JOB_CLEAN\" \"9.11\" " + std::to_string(t + 60) + " " + j + " 0\n";
    if (job % 50 == 0) s += "\"QUEUE_CTRL\" \"9.11\" " + ts + " 2 \"night\" 0 \"admin\" \"maintenance window\"\n";
    return s;
}

const std::string &eventFile() {
    static std::string path;
    if (!path.empty()) return path;
    const long long want = wantedBytes();
    path = benchDir() + "/jobwalk_bench_" + std::to_string(want >> 20) + "MB.events";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= want) return path;
    FILE *fp = fopen(path.c_str(), "w");
    if (fp == nullptr) {
        perror(path.c_str());
        exit(1);
    }
    fputs("#0\n", fp);
    long long written = 0;
    for (long t = 1700000000, job = 1; written < want; t += 60, job++) {
        std::string r = round(t, job);
        fwrite(r.data(), 1, r.size(), fp);
        written += static_cast<long long>(r.size());
    }
    fclose(fp);
    return path;
}

void setBytes(benchmark::State &state) {
    struct stat st;
    stat(eventFile().c_str(), &st);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
}

void BM_WalkOneJob(benchmark::State &state) {
    const int64_t wanted = 4242;
    for (auto _ : state) {
        FILE *fp = fopen(eventFile().c_str(), "r");
        int lineNum = 0, found = 0;
        while (vqbGetNextJobRecFromFile(fp, &lineNum, 1, &wanted, nullptr, nullptr, nullptr) != nullptr) found++;
        fclose(fp);
        if (found != 5) state.SkipWithError("the wanted job's five records were not found");
        benchmark::DoNotOptimize(found);
    }
    setBytes(state);
}

void BM_IndexOfFile(benchmark::State &state) {
    for (auto _ : state) {
        sortIntList *list = initSortIntList(0);
        int64_t header = 0;
        if (getJobIdIndexFromEventFile(eventFile().c_str(), list, &header) != 0) state.SkipWithError("index");
        benchmark::DoNotOptimize(getTotalSortIntList(list));
        freeSortIntList(list);
    }
    setBytes(state);
}

void BM_ReadCountLines(benchmark::State &state) {
    static char buf[1 << 16];
    for (auto _ : state) {
        int fd = open(eventFile().c_str(), O_RDONLY);
        long lines = 0;
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            for (ssize_t i = 0; i < n; i++) lines += buf[i] == '\n';
        close(fd);
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state);
}

BENCHMARK(BM_WalkOneJob)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexOfFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCountLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
