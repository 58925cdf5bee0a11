// The history search over a large event file beside the plain tools: the
// time of `qzctl qhist -f FILE QUEUE` (every record parsed, the matches
// printed), of `wc -l FILE` and of a plain read() of the same file, in the
// same run on the same machine.
//
// The file is generated once with a realistic mix of records (long job
// submissions and finishes, job starts and status changes, queue and host
// controls, master daemon records) and kept for later runs:
//   QHIST_BENCH_MB   size in megabytes (1024 by default)
//   QHIST_BENCH_DIR  where it is kept (TMPDIR, else /tmp)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// One round of records, as the master writes them during a busy minute.
std::string recordRound(long t, long job) {
    std::string hosts = "\"hostA\" \"hostB\" \"hostC\" \"hostD\"";
    std::string s;
    s += "\"JOB_NEW\" \"10.1\" " + std::to_string(t) + " " + std::to_string(job) +
         " 1001 0 1 0 0 0 \"normal\" \"\" \"\" \"/home/u/job.sh -n 100 --input /data/set" +
         std::to_string(job % 97) + "\" \"\" \"/home/u\" \"\" \"\" \"\" \"\" \"\" 4 " + hosts +
         " \"select[type==any] rusage[mem=4096] span[hosts=1]\" \"\" \"\" \"\" \"\" \"job" +
         std::to_string(job) +
         "\" \"\" 0 \"\" \"\" \"\" \"\" \"\" 0 \"\" \"\" 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n";
    s += "\"JOB_START\" \"10.1\" " + std::to_string(t + 1) + " " + std::to_string(job) + " 4 0 0 0 4 " +
         hosts + " \"\" \"\" 0 \"\" 0 \"\" 0\n";
    s += "\"JOB_STATUS\" \"10.1\" " + std::to_string(t + 2) + " " + std::to_string(job) +
         " 4 0 0 0 0.00 0 0 0 0 0 0 0\n";
    s += "\"JOB_FINISH\" \"10.1\" " + std::to_string(t + 50) + " " + std::to_string(job) +
         " 1001 33554432 1 " + std::to_string(t) + " " + std::to_string(t + 1) +
         " 0 \"normal\" \"\" \"\" \"\" \"\" 4 " + hosts + " 64 60.0 \"job" + std::to_string(job) +
         "\" \"/home/u/job.sh\" 12.5 3.1 4096 0 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 \"\" \"default\" 0 4 \"\" \"\" "
         "\"\" \"\"\n";
    if (job % 50 == 0)
        s += "\"QUEUE_CTRL\" \"10.1\" " + std::to_string(t + 3) + " " +
             std::to_string(job % 100 == 0 ? 2 : 1) + " \"night\" 0 \"admin\" \"maintenance window\"\n";
    if (job % 70 == 0)
        s += "\"HOST_CTRL\" \"10.1\" " + std::to_string(t + 4) + " 2 \"hostB\" 0 \"admin\" \"\"\n";
    return s;
}

// The event file, generated when it is missing or of another size.
const std::string &eventFile() {
    static std::string path;
    if (!path.empty()) return path;
    long long want = wantedBytes();
    path = benchDir() + "/qhist_bench_" + std::to_string(want >> 20) + "MB.events";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= want) return path;
    FILE *fp = fopen(path.c_str(), "w");
    if (fp == nullptr) {
        perror(path.c_str());
        exit(1);
    }
    fputs("#10.1\n", fp);
    long long written = 0;
    long t = 1700000000, job = 1;
    while (written < want) {
        std::string round = recordRound(t, job);
        fwrite(round.data(), 1, round.size(), fp);
        written += static_cast<long long>(round.size());
        t += 60;
        job++;
    }
    fclose(fp);
    return path;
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

// Runs a program with its output thrown away; its exit status.
int runQuiet(const std::vector<std::string> &args, const std::vector<std::string> &env) {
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
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

void BM_WcLines(benchmark::State &state) {
    const std::string &file = eventFile();
    for (auto _ : state) runQuiet({"/usr/bin/wc", "-l", file}, {"PATH=/usr/bin:/bin"});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * wantedBytes());
}

void BM_PlainRead(benchmark::State &state) {
    const std::string &file = eventFile();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        int fd = open(file.c_str(), O_RDONLY);
        ssize_t got;
        while ((got = read(fd, buf.data(), buf.size())) > 0) benchmark::DoNotOptimize(buf.data());
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * wantedBytes());
}

void BM_QhistSearch(benchmark::State &state) {
    const std::string &file = eventFile();
    // A configuration of its own: the search reads only the -f file.
    std::string conf = benchDir() + "/qhist_bench_conf";
    mkdir(conf.c_str(), 0700);
    FILE *fp = fopen((conf + "/vqd.conf").c_str(), "w");
    if (fp != nullptr) {
        fprintf(fp, "VQD_CONFDIR=%s\nVQD_SERVERDIR=%s\nVQB_SHAREDIR=%s\nVQD_ENABLE_RUK=N\n", conf.c_str(),
                conf.c_str(), conf.c_str());
        fclose(fp);
    }
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "VQD_ENVDIR=" + conf};
    for (auto _ : state) {
        if (runQuiet({programsDir() + "/qzctl", "qhist", "-f", file, "night"}, env) != 0)
            state.SkipWithError("qzctl qhist failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * wantedBytes());
}

BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QhistSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
