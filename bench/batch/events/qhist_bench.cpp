// The history search over a large event file beside the plain tools: the
// time of `qzctl qhist -f FILE QUEUE` (every record read, the matches
// printed), of `qzctl hist` (every queue, host and daemon record printed
// with its time text), of `wc -l FILE` and of a plain read() of the same
// file, in the same run on the same machine; and the search over a log that
// holds one line of hundreds of megabytes. Each case reports lines per
// second and the program's CPU seconds per gigabyte.
//
// The file is generated with a realistic mix of records (job submissions,
// starts, status changes and finishes written by the body writers, queue and
// host controls); set-up checks that every generated record reads. The files
// are removed when the bench ends (unless QHIST_BENCH_KEEP is set).
//   QHIST_BENCH_MB       size in megabytes (1024 by default)
//   QHIST_BENCH_LONG_MB  the long line in megabytes (200 by default)
//   QHIST_BENCH_DIR      where the files go (TMPDIR, else /tmp)
//   QHIST_BENCH_QZCTL    the qzctl to time (else the one of this build)
//   QHIST_BENCH_BASELINE a second qzctl (an earlier build) timed beside it
//   QHIST_BENCH_KEEP     set: the files are left in place (for profiling)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/job_finish.h"
#include "batch/events/job_new.h"
#include "batch/events/job_start.h"

namespace {

std::string benchDir() {
    for (const char *k : {"QHIST_BENCH_DIR", "TMPDIR"})
        if (const char *v = getenv(k)) return v;
    return "/tmp";
}

long long wantedBytes() {
    const char *mb = getenv("QHIST_BENCH_MB");
    long long n = mb != nullptr ? atoll(mb) : 1024;
    return (n > 0 ? n : 1024) << 20;
}

// Owned texts the body writers are given (they may edit them in place);
// a deque keeps every text where it is.
struct Texts {
    std::deque<std::string> keep;
    char *operator()(const std::string &s) {
        keep.push_back(s);
        return keep.back().data();
    }
};

// The text a body writer makes, after the head "NAME" "VERSION" TIME.
template <typename Body, typename Writer>
std::string recordLine(const char *name, long t, Body *body, Writer writer) {
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    fprintf(fp, "\"%s\" \"10.1\" %ld", name, t);
    int rc = writer(fp, body);
    fclose(fp);
    std::string line(text, size);
    free(text);
    if (rc != 0) {
        fprintf(stderr, "qhist_bench: %s does not write\n", name);
        exit(1);
    }
    return line;
}

// One round of records, as the master writes them during a busy minute: a
// job submitted, started, running and finished, and now and then a queue or
// host control. The job records come from the body writers, the others are
// written field by field in their logged layout.
std::string recordRound(long t, long job) {
    static const char *kHosts[] = {"hostA", "hostB", "hostC", "hostD"};
    Texts tx;
    std::vector<char *> hosts;
    for (const char *h : kHosts) hosts.push_back(tx(h));
    const std::string id = std::to_string(job);
    std::string s;

    jobNewLog n{};
    n.jobId = static_cast<int32_t>(job);
    n.userId = 1001;
    snprintf(n.userName, sizeof n.userName, "alice");
    n.options = 0x2 | 0x10;
    n.numProcessors = 4;
    n.subTime = t;
    for (int32_t &l : n.rLimits) l = -1;
    n.hostFactor = 60.0f;
    n.umask = 18;
    snprintf(n.queue, sizeof n.queue, "normal");
    n.resReq = tx("select[type==any] rusage[mem=4096] span[hosts=1]");
    snprintf(n.fromHost, sizeof n.fromHost, "login01");
    n.cwd = tx("/home/alice/work");
    n.outFile = tx("/home/alice/out.%J");
    n.subHomeDir = tx("/home/alice");
    n.jobFile = tx(std::to_string(t) + "." + id);
    n.numAskedHosts = 4;
    n.askedHosts = hosts.data();
    n.jobName = tx("job" + id);
    n.command = tx("/home/alice/job.sh -n 100 --input /data/set" + std::to_string(job % 97));
    n.projectName = tx("default");
    n.maxNumProcessors = 4;
    n.userPriority = -1;
    n.SLArunLimit = -1;
    n.runtimeEstimation = -1;
    n.migThreshold = -1;
    n.subcwd = tx("/home/alice/work");
    s += recordLine("JOB_NEW", t, &n, writeJobNew);

    jobStartLog st{};
    st.jobId = static_cast<int32_t>(job);
    st.jStatus = 4;
    st.jobPid = static_cast<int32_t>(10000 + job % 50000);
    st.jobPGid = st.jobPid;
    st.hostFactor = 60.0f;
    st.numExHosts = 4;
    st.execHosts = hosts.data();
    st.duration4PreemptBackfill = INT_MAX;
    st.effectiveResReq = tx("select[type == any] order[r15s:pg] rusage[mem=4096.00] span[hosts=1]");
    st.nextStatusNo = 1;
    s += recordLine("JOB_START", t + 1, &st, writeJobStart);

    // A running status: no usage, no per-host entries.
    s += "\"JOB_STATUS\" \"10.1\" " + std::to_string(t + 2) + " " + id +
         " 4 0 0 0.0000 0 0 0 0 0 0 0 0 \"\" 0 \"\" 0 4 2\n";

    jobFinishLog f{};
    f.jobId = static_cast<int32_t>(job);
    f.userId = 1001;
    snprintf(f.userName, sizeof f.userName, "alice");
    f.options = 0x2 | 0x10;
    f.numProcessors = 4;
    f.submitTime = t;
    f.startTime = t + 1;
    snprintf(f.queue, sizeof f.queue, "normal");
    f.resReq = n.resReq;
    snprintf(f.fromHost, sizeof f.fromHost, "login01");
    f.cwd = n.cwd;
    f.outFile = n.outFile;
    f.jobFile = n.jobFile;
    f.numAskedHosts = 4;
    f.askedHosts = hosts.data();
    f.numExHosts = 4;
    f.execHosts = hosts.data();
    f.jStatus = 64;
    f.hostFactor = 60.0f;
    f.jobName = n.jobName;
    f.command = n.command;
    f.vqdRusage = {12.5 + static_cast<double>(job % 1000) / 64,
                   3.125,
                   4096,
                   0,
                   -1,
                   0,
                   0,
                   1250,
                   3,
                   0,
                   16,
                   8,
                   -1,
                   0,
                   0,
                   0,
                   410,
                   37,
                   -1};
    f.projectName = n.projectName;
    f.maxNumProcessors = 4;
    f.maxRMem = 4096;
    f.maxRSwap = 8192;
    f.exitInfo = 0;
    f.warningTimePeriod = -1;
    f.runtimeEstimation = -1;
    hRusage usage[4] = {};
    for (int i = 0; i < 4; i++) usage[i] = {hosts[i], 1024, 2048, 12, 3, {}};
    f.numhRusage = 4;
    f.hostRusage = usage;
    f.avgMem = 2048;
    f.effectiveResReq = st.effectiveResReq;
    f.runTime = 49;
    f.subcwd = n.subcwd;
    s += recordLine("JOB_FINISH", t + 50, &f, writeJobFinish);

    if (job % 50 == 0)
        s += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(t + 3) + " " +
             std::to_string(job % 100 == 0 ? 2 : 1) + " \"night\" 0 \"admin\" \"maintenance window\"\n";
    if (job % 70 == 0)
        s += "\"HOST_CTRL\" \"10.1\" " + std::to_string(t + 4) + " 2 \"hostB\" 0 \"admin\" \"\"\n";
    return s;
}

// Every line of a round must read as a record: the bench times the reading
// of records, not the reporting of bad ones.
void checkRound(const std::string &round) {
    size_t at = 0;
    while (at < round.size()) {
        size_t nl = round.find('\n', at);
        std::string line = round.substr(at, nl - at);
        at = nl + 1;
        eventRec rec{};
        eventParseCtx ctx{};
        ctx.badHeadTexts = 1;
        int rc = parseEventLine_(line.c_str(), &rec, &ctx);
        freeLogRec(&rec);
        if (rc != 0) {
            fprintf(stderr, "qhist_bench: a generated record does not read (%d, %s):\n%s\n", rc, ctx.errMsg,
                    line.c_str());
            exit(1);
        }
    }
}

// A generated file, removed when the bench ends.
struct BenchFile {
    std::string path;
    long long lines = 0;
    ~BenchFile() {
        if (!path.empty() && getenv("QHIST_BENCH_KEEP") == nullptr) unlink(path.c_str());
    }
};

// The event file of about QHIST_BENCH_MB megabytes.
const BenchFile &eventFile() {
    static BenchFile file;
    if (!file.path.empty()) return file;
    long long want = wantedBytes();
    file.path = benchDir() + "/qhist_bench_" + std::to_string(getpid()) + ".events";
    FILE *fp = fopen(file.path.c_str(), "w");
    if (fp == nullptr) {
        perror(file.path.c_str());
        exit(1);
    }
    fputs("#10.1\n", fp);
    file.lines = 1;
    long long written = 0;
    long t = 1700000000, job = 1;
    while (written < want) {
        std::string round = recordRound(t, job);
        checkRound(round);
        if (fwrite(round.data(), 1, round.size(), fp) != round.size()) {
            perror(file.path.c_str());
            exit(1);
        }
        written += static_cast<long long>(round.size());
        for (char c : round) file.lines += c == '\n';
        t += 60;
        job++;
    }
    if (fclose(fp) != 0) {
        perror(file.path.c_str());
        exit(1);
    }
    return file;
}

// The same records around one line of QHIST_BENCH_LONG_MB megabytes (200 by
// default) of NUL bytes, what a crash can leave in a log.
const BenchFile &longLineFile() {
    static BenchFile file;
    if (!file.path.empty()) return file;
    const char *mb = getenv("QHIST_BENCH_LONG_MB");
    long long n = mb != nullptr ? atoll(mb) : 200;
    file.path = benchDir() + "/qhist_bench_long_" + std::to_string(getpid()) + ".events";
    FILE *fp = fopen(file.path.c_str(), "w");
    if (fp == nullptr) {
        perror(file.path.c_str());
        exit(1);
    }
    std::string round = recordRound(1700000000, 50);
    std::vector<char> zeros(1 << 20, '\0');
    fwrite(round.data(), 1, round.size(), fp);
    for (long long i = 0; i < (n > 0 ? n : 200); i++) fwrite(zeros.data(), 1, zeros.size(), fp);
    fputc('\n', fp);
    fwrite(round.data(), 1, round.size(), fp);
    if (fclose(fp) != 0) {
        perror(file.path.c_str());
        exit(1);
    }
    file.lines = 2 * static_cast<long long>(std::count(round.begin(), round.end(), '\n')) + 1;
    return file;
}

std::string programsDir() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
    // build/bench/qhist_bench -> build/cmd
    std::string build = self.substr(0, self.rfind('/'));
    build = build.substr(0, build.rfind('/'));
    return build + "/cmd";
}

// Runs a program with its output thrown away; its exit status, and the CPU
// seconds (user and system) it used in *cpu.
int runQuiet(const std::vector<std::string> &args, const std::vector<std::string> &env, double *cpu) {
    std::vector<char *> argv, envp;
    std::vector<std::string> a = args, e = env;
    for (auto &s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto &s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    wait4(pid, &st, 0, &ru);
    *cpu += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

off_t fileBytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Lines per second and the program's CPU seconds per gigabyte of the file.
void report(benchmark::State &state, const BenchFile &file, double cpu) {
    double bytes = static_cast<double>(fileBytes(file.path));
    double runs = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(runs * bytes));
    state.counters["lines/s"] =
        benchmark::Counter(runs * static_cast<double>(file.lines), benchmark::Counter::kIsRate);
    state.counters["cpu_s/GB"] = cpu / runs / (bytes / (1 << 30));
}

void BM_WcLines(benchmark::State &state) {
    const BenchFile &file = eventFile();
    double cpu = 0;
    for (auto _ : state) runQuiet({"/usr/bin/wc", "-l", file.path}, {"PATH=/usr/bin:/bin"}, &cpu);
    report(state, file, cpu);
}

void BM_PlainRead(benchmark::State &state) {
    const BenchFile &file = eventFile();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        int fd = open(file.path.c_str(), O_RDONLY);
        ssize_t got;
        while ((got = read(fd, buf.data(), buf.size())) > 0) benchmark::DoNotOptimize(buf.data());
        close(fd);
    }
    report(state, file, 0);
}

// The history search of `qzctl`: QHIST_BENCH_QZCTL, else the one built
// beside this bench.
std::string qzctlPath() {
    const char *given = getenv("QHIST_BENCH_QZCTL");
    return given != nullptr ? given : programsDir() + "/qzctl";
}

// A configuration of its own: the search reads only the -f file.
std::vector<std::string> searchEnv() {
    std::string conf = benchDir() + "/qhist_bench_conf";
    mkdir(conf.c_str(), 0700);
    FILE *fp = fopen((conf + "/vqd.conf").c_str(), "w");
    if (fp != nullptr) {
        fprintf(fp, "VQD_CONFDIR=%s\nVQD_SERVERDIR=%s\nVQB_SHAREDIR=%s\nVQD_ENABLE_RUK=N\n", conf.c_str(),
                conf.c_str(), conf.c_str());
        fclose(fp);
    }
    return {"PATH=/usr/bin:/bin", "TZ=Europe/Paris", "VQD_ENVDIR=" + conf};
}

void searchWith(benchmark::State &state, const std::string &qzctl, const BenchFile &file,
                std::vector<std::string> words) {
    std::vector<std::string> env = searchEnv();
    std::vector<std::string> args = {qzctl, words[0], "-f", file.path};
    args.insert(args.end(), words.begin() + 1, words.end());
    double cpu = 0;
    for (auto _ : state) {
        if (runQuiet(args, env, &cpu) != 0) state.SkipWithError("qzctl failed");
    }
    report(state, file, cpu);
}

void search(benchmark::State &state, const BenchFile &file, std::vector<std::string> words) {
    searchWith(state, qzctlPath(), file, std::move(words));
}

// Queue controls of one queue: every record read, a few printed.
void BM_QhistSearch(benchmark::State &state) { search(state, eventFile(), {"qhist", "night"}); }
// Every queue, host and daemon record, with its time text.
void BM_HistSearch(benchmark::State &state) { search(state, eventFile(), {"hist"}); }
// A log holding one line of hundreds of megabytes.
void BM_QhistLongLine(benchmark::State &state) { search(state, longLineFile(), {"qhist", "nomatch"}); }

BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QhistSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HistSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QhistLongLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// QHIST_BENCH_BASELINE names another qzctl (an earlier build) timed on the
// same files in the same run.
const bool kBaseline = [] {
    const char *base = getenv("QHIST_BENCH_BASELINE");
    if (base == nullptr) return false;
    std::string qzctl = base;
    benchmark::RegisterBenchmark("BM_QhistSearch/baseline",
                                 [qzctl](benchmark::State &state) {
                                     searchWith(state, qzctl, eventFile(), {"qhist", "night"});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark(
        "BM_HistSearch/baseline",
        [qzctl](benchmark::State &state) { searchWith(state, qzctl, eventFile(), {"hist"}); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
    return true;
}();

}  // namespace
