#include "base/hosts/resolver_child.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "tests/support/child_output.h"
#include "tests/support/log_record.h"
#include "tests/support/std_gaps.h"

namespace {

using vqtest::logged;
int countLinesStartingWith(const std::string &head) {
    const auto &lines = vqtest::loggedLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto &l) {
        return l.second.compare(0, head.size(), head) == 0;
    }));
}

// Resolvers for the seam. Counts are those of the process that calls them:
// in the parent they count the parent's own look-ups only.
int gParentCalls = 0;

// "good*" names and 10.0.0.7 resolve; anything else does not.
int answeringGetaddrinfo(const char *host, int, int, int, int, struct addrinfo **res) {
    ++gParentCalls;
    *res = nullptr;
    if (host == nullptr || strncmp(host, "good", 4) != 0) return EAI_NONAME;
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_INET;
    return getaddrinfo("192.0.2.1", nullptr, &hints, res);
}
int answeringGetnameinfo(const struct sockaddr *sa, socklen_t, char *host, socklen_t hostlen,
                         char *, socklen_t, int) {
    ++gParentCalls;
    const auto *in = reinterpret_cast<const struct sockaddr_in *>(sa);
    if (sa->sa_family != AF_INET || ntohl(in->sin_addr.s_addr) != 0x0a000007) return EAI_NONAME;
    snprintf(host, hostlen, "%s", "good7");
    return 0;
}
// A name server that never answers.
int hangingGetaddrinfo(const char *, int, int, int, int, struct addrinfo **) {
    for (;;) pause();
}

bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class ResolverChild : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::loggedLines().clear();
        gParentCalls = 0;
        nsResolverSeam seam = {answeringGetaddrinfo, answeringGetnameinfo};
        nb_setResolverSeam_(&seam);
        ns_setSyslogFuncPointer(&st, vqtest::recordLogLine);
        ns_setLogClass(&st, LC_TRACE);
    }
    void TearDown() override {
        nsResetState_(&st);
        nb_setResolverSeam_(nullptr);
    }
    int lookUp(const char *host) {
        struct addrinfo *res = nullptr;
        int rc = nb_my_getaddrinfo_(&st, host, -1, AI_CANONNAME, AF_UNSPEC, SOCK_STREAM, &res);
        if (res != nullptr) freeaddrinfo(res);
        return rc;
    }

    nsState st;
};

TEST_F(ResolverChild, RequestBytesOnThePipe) {
    // The test plays the child: it takes the request and answers '1'.
    int req[2];
    int rep[2];
    ASSERT_EQ(pipe(req), 0);
    ASSERT_EQ(pipe(rep), 0);
    st.child.connected = 1;
    st.child.requestFd = req[1];
    st.child.replyFd = rep[0];
    std::vector<unsigned char> got(13);
    std::thread peer([&] {
        my_b_read_fix(req[0], reinterpret_cast<char *>(got.data()), 13);
        my_b_write_fix(rep[1], "1", 1);
    });
    EXPECT_EQ(resolveHostByDNS(&st, "node1", 1, 5000), 0);
    peer.join();
    const std::vector<unsigned char> want = {0x00, 0x00, 0x00, 0x09, 0x4e, 0x41, 0x4d,
                                             0x45, 0x6e, 0x6f, 0x64, 0x65, 0x31};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(logged(LOG_DEBUG, "resolveHostByDNS: my_b_write_fix <node1> ok"));
    EXPECT_TRUE(logged(LOG_DEBUG, "resolveHostByDNS: host <node1> successfully resolved in time"));
    close(req[0]);
    close(rep[1]);
}

TEST_F(ResolverChild, AnswersFromTheChild) {
    ns_setNSLookupTimeout(&st, 5000);
    EXPECT_EQ(lookUp("goodhost"), 0);
    EXPECT_EQ(gParentCalls, 1);  // the parent's own look-up after the child's yes
    pid_t first = st.child.serverPid;
    ASSERT_GT(first, 0);
    EXPECT_TRUE(logged(LOG_INFO, "resolveHostByDNS: new name resolution server <" +
                                     std::to_string(first) + "> created"));
    // A name the child cannot resolve is refused without a look-up here.
    EXPECT_EQ(lookUp("nosuch"), EAI_NONAME);
    EXPECT_EQ(gParentCalls, 1);
    EXPECT_TRUE(logged(LOG_INFO, "resolveHostByDNS: host <nosuch> resolution failed, in time"));
    // By address.
    struct sockaddr_in in;
    memset(&in, 0, sizeof(in));
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(0x0a000007);
    char host[64] = "";
    EXPECT_EQ(nb_getnameinfo(&st, reinterpret_cast<struct sockaddr *>(&in), sizeof(in), host,
                             sizeof(host), nullptr, 0, NI_NAMEREQD),
              0);
    EXPECT_STREQ(host, "good7");
    in.sin_addr.s_addr = htonl(0x0a000008);
    EXPECT_EQ(nb_getnameinfo(&st, reinterpret_cast<struct sockaddr *>(&in), sizeof(in), host,
                             sizeof(host), nullptr, 0, NI_NAMEREQD),
              EAI_NONAME);
    EXPECT_EQ(resolveHostByDNS(&st, "10.0.0.7", 0, 5000), 0);
    // One child served them all.
    EXPECT_EQ(st.child.serverPid, first);
    EXPECT_EQ(countLinesStartingWith("resolveHostByDNS: new name resolution server"), 1);
}

// The child runs on without exec: of the caller's descriptors it keeps only
// the standard ones; besides them it holds its two pipe ends.
TEST_F(ResolverChild, ChildKeepsOnlyItsPipes) {
    int stray = open("/dev/null", O_RDONLY);  // no close-on-exec, as a caller's file might be
    ASSERT_GT(stray, 2);
    ns_setNSLookupTimeout(&st, 5000);
    EXPECT_EQ(lookUp("goodhost"), 0);
    pid_t child = st.child.serverPid;
    ASSERT_GT(child, 0);
    std::vector<int> open;
    for (const auto &e : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd"))
        open.push_back(std::stoi(e.path().filename().string()));
    close(stray);
    std::sort(open.begin(), open.end());
    std::vector<int> above2;
    for (int fd : open)
        if (fd > 2) above2.push_back(fd);
    EXPECT_EQ(above2.size(), 2u) << "stray descriptor " << stray;
    EXPECT_EQ(std::count(open.begin(), open.end(), stray), 0);
}

// A caller that closed some of its standard descriptors (a daemon): the
// pipes land on their numbers, and the child still keeps its two ends and
// answers.
TEST_F(ResolverChild, AnswersWithStandardDescriptorsClosed) {
    ns_setNSLookupTimeout(&st, 5000);
    for (int closedSet = 0; closedSet < 8; ++closedSet) {
        SCOPED_TRACE(vqtest::gapsText(closedSet));
        const std::string got = vqtest::childOutput([&] {
            if (!vqtest::standardGaps(closedSet)) return std::string("gaps");
            const std::string r = std::to_string(resolveHostByDNS(&st, "goodhost", 1, 5000));
            nsStopResolverChild(&st);
            return r;
        });
        EXPECT_EQ(got, "0");
    }
}

TEST_F(ResolverChild, TimeOutCostsTheChild) {
    nsResolverSeam hanging = {hangingGetaddrinfo, nullptr};
    nb_setResolverSeam_(&hanging);
    ns_setNSLookupTimeout(&st, 500);
    EXPECT_EQ(lookUp("node1"), EAI_NONAME);
    EXPECT_TRUE(logged(LOG_ERR,
                       "resolveHostByDNS: failed to resolve host <node1>: communication  timeout"));
    EXPECT_EQ(st.child.serverPid, -1);
    EXPECT_EQ(st.child.connected, 0);
    std::string created = "resolveHostByDNS: new name resolution server <";
    ASSERT_EQ(countLinesStartingWith(created), 1);
    const auto &lines = vqtest::loggedLines();
    std::string line = std::find_if(lines.begin(), lines.end(), [&](const auto &l) {
                           return l.second.compare(0, created.size(), created) == 0;
                       })->second;
    pid_t old = static_cast<pid_t>(atoi(line.c_str() + created.size()));
    EXPECT_TRUE(processGone(old));  // stopped and reaped

    // The next look-up forks a new child.
    nsResolverSeam answering = {answeringGetaddrinfo, answeringGetnameinfo};
    nb_setResolverSeam_(&answering);
    EXPECT_EQ(lookUp("goodhost"), 0);
    EXPECT_EQ(countLinesStartingWith(created), 2);
    EXPECT_GT(st.child.serverPid, 0);
    EXPECT_NE(st.child.serverPid, old);
}

TEST_F(ResolverChild, NoTimeOutNoChild) {
    EXPECT_EQ(lookUp("goodhost"), 0);
    EXPECT_EQ(lookUp("nosuch"), EAI_NONAME);
    EXPECT_EQ(gParentCalls, 2);
    EXPECT_EQ(st.child.serverPid, -1);
    EXPECT_EQ(countLinesStartingWith("resolveHostByDNS: new name resolution server"), 0);
    EXPECT_TRUE(logged(LOG_DEBUG, "nb_my_getaddrinfo_(): Entering ... for goodhost"));

    // Setting the time-out back to -1 stops a child on the next look-up.
    ns_setNSLookupTimeout(&st, 5000);
    EXPECT_EQ(lookUp("goodhost"), 0);
    pid_t child = st.child.serverPid;
    ASSERT_GT(child, 0);
    ns_setNSLookupTimeout(&st, -1);
    EXPECT_EQ(lookUp("goodhost"), 0);
    EXPECT_EQ(st.child.serverPid, -1);
    EXPECT_TRUE(processGone(child));
}

TEST_F(ResolverChild, DeadChildIsReplaced) {
    ns_setNSLookupTimeout(&st, 5000);
    ASSERT_EQ(lookUp("goodhost"), 0);
    pid_t child = st.child.serverPid;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The reply pipe is at end of file before the request: a new child.
    EXPECT_EQ(lookUp("goodhost"), 0);
    EXPECT_TRUE(logged(LOG_ERR, "my_rd_select_: got exception"));
    EXPECT_NE(st.child.serverPid, child);
    EXPECT_GT(st.child.serverPid, 0);
}

TEST_F(ResolverChild, RefusedRequests) {
    // Too long for a request: no child, no look-up.
    std::string longName(1100, 'g');
    EXPECT_EQ(resolveHostByDNS(&st, longName.c_str(), 1, 5000), 1);
    EXPECT_EQ(st.child.serverPid, -1);
    EXPECT_EQ(resolveHostByDNS(&st, nullptr, 1, 5000), 3);

    // The child ends at a length word beyond any request.
    ASSERT_EQ(resolveHostByDNS(&st, "goodhost", 1, 5000), 0);
    pid_t child = st.child.serverPid;
    const unsigned char huge[4] = {0x7f, 0xff, 0xff, 0xff};
    ASSERT_EQ(my_b_write_fix(st.child.requestFd, reinterpret_cast<const char *>(huge), 4), 4);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    st.child.serverPid = -1;  // already reaped here
}

TEST(FixedIo, ReadWriteAndWait) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    struct timeval zero = {0, 0};
    EXPECT_EQ(my_rd_select_(p[0], &zero), 0);
    ASSERT_EQ(my_b_write_fix(p[1], "abc", 3), 3);
    EXPECT_EQ(my_rd_select_(p[0], &zero), 1);
    char buf[8] = "";
    EXPECT_EQ(my_b_read_fix(p[0], buf, 2), 2);
    EXPECT_STREQ(buf, "ab");
    close(p[1]);
    // One byte left, then end of file.
    errno = 0;
    EXPECT_EQ(my_b_read_fix(p[0], buf, 4), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(my_rd_select_(p[0], &zero), 1);  // end of file counts as readable
    EXPECT_EQ(my_b_read_fix(p[0], buf, 0), 0);
    close(p[0]);
    EXPECT_EQ(my_rd_select_(-1, &zero), -1);

    // Descriptors above the select() limit work too.
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(dup2(p[0], 2000), 2000);
    my_b_write_fix(p[1], "x", 1);
    EXPECT_EQ(my_rd_select_(2000, &zero), 1);
    close(2000);
    close(p[0]);
    close(p[1]);
}

void handlerA(int) {}

TEST(FixedIo, SignalInstallerReturnsThePrevious) {
    EXPECT_EQ(my_Signal_(SIGUSR1, handlerA), SIG_DFL);
    EXPECT_EQ(my_Signal_(SIGUSR1, SIG_DFL), handlerA);
    EXPECT_EQ(my_Signal_(SIGKILL, handlerA), SIG_ERR);
}

}  // namespace
