// Entry point of every test executable: log time stamps and date forms depend
// on the time zone and on NLSPATH, so both are fixed before any case runs.
//
// Every test case also has a deadline: a case still running after
// VQ_TEST_DEADLINE seconds (default 100) is named on standard error and its
// process ends with status 124. A client that waits for ever on a peer (or on
// anything else) then fails the run, under CTest or when the executable is
// run by hand, instead of holding it; the peers end by themselves too.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

// The watch's state; never destroyed, since the watching thread outlives
// main's return (gtest deletes its listeners at exit).
struct Watch {
    int seconds = 100;
    std::mutex m;
    std::condition_variable cv;
    bool armed = false;
    std::chrono::steady_clock::time_point due;
    char name[512] = {};

    void run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            if (!armed) {
                cv.wait(lock);
                continue;
            }
            if (cv.wait_until(lock, due) == std::cv_status::timeout && armed &&
                std::chrono::steady_clock::now() >= due) {
                fprintf(stderr, "\n%s: still running after %d seconds; stopped\n", name, seconds);
                fflush(nullptr);
                _exit(124);
            }
        }
    }
};

class Deadline : public testing::EmptyTestEventListener {
public:
    explicit Deadline(Watch *w) : w_(w) {}

    void OnTestStart(const testing::TestInfo &info) override {
        std::lock_guard<std::mutex> lock(w_->m);
        snprintf(w_->name, sizeof w_->name, "%s.%s", info.test_suite_name(), info.name());
        w_->due = std::chrono::steady_clock::now() + std::chrono::seconds(w_->seconds);
        w_->armed = true;
        w_->cv.notify_all();
    }

    void OnTestEnd(const testing::TestInfo &) override {
        std::lock_guard<std::mutex> lock(w_->m);
        w_->armed = false;
        w_->cv.notify_all();
    }

private:
    Watch *w_;
};

// Starts the watching thread with every signal blocked, so that the signals
// the tests expect still reach the thread that runs them.
void startWatching(Watch *w) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread([w] { w->run(); }).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
    setenv("TZ", "UTC", 1);
    unsetenv("NLSPATH");
    tzset();
    // Death tests re-run the executable rather than fork beside the
    // watching thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    auto *watch = new Watch;
    const char *text = getenv("VQ_TEST_DEADLINE");
    if (text != nullptr && atoi(text) > 0) watch->seconds = atoi(text);
    testing::UnitTest::GetInstance()->listeners().Append(new Deadline(watch));
    startWatching(watch);
    return RUN_ALL_TESTS();
}
