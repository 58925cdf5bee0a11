// Posting and reading job messages against the loopback test master: the
// request bytes written from the field table, the data file sent raw behind
// an accepted post, the connection handed over when data follows a read,
// and the refusals made before anything is sent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/runtime/vq_errno.h"
#include "base/wire/socket_io.h"
#include "batch/core/batch_errno.h"
#include "cmd/qzrevive/job_ext_msg.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/setid_run.h"

namespace {

using bctest::handshakeBlock;
using vqtest::Bytes;
using vqtest::Wire;

std::string userName() {
    char user[64] = "";
    EXPECT_EQ(getVQDUser_(user, sizeof user), 0);
    return user;
}

class JobExtMsg : public bctest::MasterTest {
protected:
    // A request of job 1234[3], slot 2.
    static jobExternalMsgReq jobReq(const char *desc) {
        jobExternalMsgReq r{};
        r.jobId = (int64_t{3} << 32) | 1234;
        r.msgIdx = 2;
        r.desc = desc != nullptr ? strdup(desc) : nullptr;
        return r;
    }
    static void release(jobExternalMsgReq &r) {
        free(r.desc);
        free(r.jobName);
        free(r.userName);
    }
};

TEST_F(JobExtMsg, PostSendsTheRequestThenTheFileRaw) {
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>('a' + i % 26);
    vqtest::TempDir dir;
    const std::string path = dir.write("data", data);
    startMaster(handshakeBlock() + "request op 38\nreply " + bctest::hdrHex(0) + "\nraw 20000\n");

    jobExternalMsgReq req = jobReq(nullptr);
    const time_t before = time(nullptr);
    ASSERT_EQ(vqb_postjobmsg(&req, path.c_str()), 0) << vqberrno << " " << vqerrno;
    const time_t after = time(nullptr);
    EXPECT_EQ(req.options, EXT_MSG_POST | EXT_ATTA_POST);
    EXPECT_STREQ(req.desc, "no description");
    EXPECT_EQ(req.dataSize, 20000);

    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 3u);
    Bytes sent = reqs[1].bytes;
    const Bytes auth = bctest::plainAuth();
    const size_t timeAt = 16 + auth.size() + 44;
    ASSERT_GT(sent.size(), timeAt + 4);
    const uint32_t postTime = (uint32_t(sent[timeAt]) << 24) | (sent[timeAt + 1] << 16) | (sent[timeAt + 2] << 8) |
                              sent[timeAt + 3];
    EXPECT_GE(postTime, static_cast<uint32_t>(before));
    EXPECT_LE(postTime, static_cast<uint32_t>(after));
    // Job number, options, jobName, slot, desc, user id, size, time, index,
    // user name.
    const Bytes body = Wire()
                           .w(1234)
                           .w(EXT_MSG_POST | EXT_ATTA_POST)
                           .s("")
                           .w(2)
                           .s("no description")
                           .w(getuid())
                           .w(20000)
                           .w(postTime)
                           .w(3)
                           .s(userName())
                           .b;
    EXPECT_EQ(sent, bctest::request(38, body)) << vqtest::hexText(sent);
    EXPECT_EQ(reqs[2].bytes, Bytes(data.begin(), data.end()));
    release(req);
}

TEST_F(JobExtMsg, RefusedPostSendsNoData) {
    vqtest::TempDir dir;
    const std::string path = dir.write("data", "payload");
    const std::string empty = dir.write("empty", "");
    // A refusal, then an acceptance of a post whose file is empty.
    startMaster(handshakeBlock() + "request op 38\nreply " + bctest::hdrHex(1) + "\n" + handshakeBlock() +
                "request op 38\nreply " + bctest::hdrHex(0) + "\n");
    jobExternalMsgReq req = jobReq("d");
    EXPECT_EQ(vqb_postjobmsg(&req, path.c_str()), -1);
    EXPECT_EQ(vqberrno, 1);
    release(req);
    // The longest description goes out.
    req = jobReq(std::string(EXT_MSG_DESC_MAX, 'x').c_str());
    EXPECT_EQ(vqb_postjobmsg(&req, empty.c_str()), 0);
    EXPECT_EQ(req.options, EXT_MSG_POST | EXT_ATTA_POST);
    EXPECT_EQ(req.dataSize, 0);
    release(req);
    hubd.stop();
    // Two handshakes and two requests: no data went after either.
    EXPECT_EQ(hubd.requests().size(), 4u);
}

TEST_F(JobExtMsg, RefusalsBeforeAnythingIsSent) {
    startMaster("");
    vqtest::TempDir dir;
    const std::string missing = dir.file("none");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string longDesc(EXT_MSG_DESC_MAX + 1, 'x');
    // Sizes one 32-bit word cannot carry: 2 GiB would go out negative,
    // 4 GiB + 16 bytes as 16.
    const std::string big2 = dir.write("big2", ""), big4 = dir.write("big4", "");
    ASSERT_EQ(truncate(big2.c_str(), off_t{1} << 31), 0);
    ASSERT_EQ(truncate(big4.c_str(), (off_t{1} << 32) + 16), 0);
    struct Case {
        const char *what;
        bool post;
        int64_t jobId;
        const char *desc;
        int msgIdx;
        const char *file;
        int batchErr;  // expected vqberrno; -1: untouched (base error below)
        int baseErr;
    } cases[] = {
        {"description too long", true, 5, longDesc.c_str(), 0, nullptr, 167, 0},
        {"post without a job", true, 0, "d", 0, nullptr, 35, 0},
        {"read without a job", false, 0, "d", 0, nullptr, 140, 0},
        {"negative slot post", true, 5, "d", -1, nullptr, 164, 0},
        {"negative slot read", false, 5, "d", -1, nullptr, 164, 0},
        {"line end in the description", true, 5, "a\nb", 0, nullptr, 35, 0},
        {"directory as data file", true, 5, "d", 0, dir.path().c_str(), 165, 0},
        {"missing data file", true, 5, "d", 0, missing.c_str(), -1, 69},
        // Refused without waiting for a writer.
        {"FIFO as data file", true, 5, "d", 0, fifo.c_str(), 165, 0},
        {"2 GiB data file", true, 5, "d", 0, big2.c_str(), 167, 0},
        {"4 GiB + 16 bytes data file", true, 5, "d", 0, big4.c_str(), 167, 0},
    };
    for (const Case &c : cases) {
        jobExternalMsgReq req{};
        req.jobId = c.jobId;
        req.msgIdx = c.msgIdx;
        req.desc = strdup(c.desc);
        vqberrno = 12345;
        vqerrno = 0;
        jobExternalMsgReply reply{};
        const int rc = c.post ? vqb_postjobmsg(&req, c.file) : vqb_readjobmsg(&req, &reply);
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_EQ(vqberrno, c.batchErr == -1 ? 12345 : c.batchErr) << c.what;
        if (c.baseErr != 0) {
            EXPECT_EQ(vqerrno, c.baseErr) << c.what;
        }
        free(req.desc);
        free(req.jobName);
        free(req.userName);
    }
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

// A master that accepts the post and then reads no more of the data holds
// the call no longer than the receive time-out (5 s here) allows a chunk.
TEST_F(JobExtMsg, PostToAMasterThatStopsReadingFails) {
    vqtest::TempDir dir;
    const std::string path = dir.write("data", "");
    const off_t size = off_t{64} << 20;  // far more than the sockets hold
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    startMaster("read-limit 65536\n" + handshakeBlock() + "request op 38\nreply " + bctest::hdrHex(0) +
                "\nraw " + std::to_string(size) + "\n");
    jobExternalMsgReq req = jobReq("d");
    const int64_t start = sockio_nowMs_();
    vqerrno = 0;
    EXPECT_EQ(vqb_postjobmsg(&req, path.c_str()), -1);
    const int64_t took = sockio_nowMs_() - start;
    EXPECT_EQ(vqerrno, 7);
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 20000);  // the peer itself gives up after 30 s
    release(req);
}

// In a set-user-ID or set-group-ID run the data file is opened with the
// invoker's rights: one only the program may read is refused as a failed
// file operation, and nothing reaches the master.
TEST_F(JobExtMsg, PrivilegedRunOpensTheDataFileAsTheInvoker) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    startMaster("");
    vqtest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string data = dir.write("data", "secret bytes\n");
    struct Case {
        int kind;
        mode_t mode;
    } cases[] = {{vqtest::kSetUid, 0600}, {vqtest::kSetGid, 0640}};
    for (const Case &c : cases) {
        vqtest::ownForProgram(data, c.mode);
        const int rc = vqtest::runAsSetIdChild(c.kind, [&] {
            jobExternalMsgReq req = jobReq("d");
            vqberrno = 12345;
            vqerrno = 0;
            const int got = vqb_postjobmsg(&req, data.c_str());
            release(req);
            if (got != -1) return 1;
            return vqerrno == 69 && vqberrno == 12345 ? 0 : 2;
        });
        EXPECT_EQ(rc, 0) << "kind " << c.kind;
    }
    hubd.stop();
    EXPECT_TRUE(hubd.requests().empty());
}

TEST_F(JobExtMsg, ReadHandsOverTheConnectionOnlyWhenDataFollows) {
    const std::string user = userName();
    auto replyBody = [&](int dataStatus) {
        return Wire().w(1234).w(2).s("cpuset").w(77).w(3).w(1700000000).w(dataStatus).w(3).s(user).b;
    };
    const Bytes withData = replyBody(EXT_DATA_AVAIL), without = replyBody(1);
    startMaster(handshakeBlock() + "request op 39\nreply " + bctest::hdrHex(0, withData.size()) + " " +
                vqtest::hexText(withData) + "\nreply 61 62 63\n" + handshakeBlock() + "request op 39\nreply " +
                bctest::hdrHex(0, without.size()) + " " + vqtest::hexText(without) + "\n" + handshakeBlock() +
                "request op 39\nreply " + bctest::hdrHex(0, withData.size()) + " " + vqtest::hexText(withData) +
                "\n" + handshakeBlock() + "request op 39\nreply " + bctest::hdrHex(140) + "\n");

    jobExternalMsgReq req = jobReq(nullptr);
    req.options = EXT_ATTA_READ;
    jobExternalMsgReply reply{};
    const int sock = vqb_readjobmsg(&req, &reply);
    ASSERT_GT(sock, 0) << vqberrno;
    EXPECT_EQ(reply.jobId, req.jobId);
    EXPECT_STREQ(reply.desc, "cpuset");
    EXPECT_EQ(reply.userId, 77);
    EXPECT_EQ(reply.dataSize, 3);
    EXPECT_STREQ(reply.userName, user.c_str());
    // The data the master sends after its reply arrives on that socket.
    char got[3] = {};
    ASSERT_EQ(read(sock, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    free(reply.desc);
    free(reply.userName);

    // Another status: the call closes the connection itself.
    reply = {};
    EXPECT_EQ(vqb_readjobmsg(&req, &reply), 0);
    free(reply.desc);
    free(reply.userName);
    // Data available but not asked for.
    req.options = 0;
    reply = {};
    EXPECT_EQ(vqb_readjobmsg(&req, &reply), 0);
    free(reply.desc);
    free(reply.userName);
    EXPECT_EQ(vqb_readjobmsg(&req, &reply), -1);
    EXPECT_EQ(vqberrno, 140);

    hubd.stop();
    auto reqs = hubd.requests();
    ASSERT_EQ(reqs.size(), 8u);
    // The read request: no data size, the texts supplied empty.
    Bytes sent = reqs[1].bytes;
    const size_t timeAt = 16 + bctest::plainAuth().size() + 28;
    ASSERT_GT(sent.size(), timeAt + 4);
    Bytes t(sent.begin() + timeAt, sent.begin() + timeAt + 4);
    EXPECT_EQ(sent, bctest::request(39, Wire()
                                            .w(1234)
                                            .w(EXT_ATTA_READ | EXT_MSG_READ)
                                            .s("")
                                            .w(2)
                                            .s("")
                                            .w(0)
                                            .w(0)
                                            .add(t)
                                            .w(3)
                                            .s("")
                                            .b));
    // Connections 2 and 3 were closed by the client.
    const std::string log = hubd.log();
    EXPECT_NE(log.find("close 2"), std::string::npos) << log;
    EXPECT_NE(log.find("close 3"), std::string::npos) << log;
    release(req);
}

}  // namespace
