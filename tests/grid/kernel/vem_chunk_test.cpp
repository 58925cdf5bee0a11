// Request chunks against a loopback corekd: queued starts and signals go out
// as one end-chunk message, their results come back per request, notices
// inside the answer are queued, and the chunk closes whatever happens.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_chunk.h"
#include "grid/kernel/vem_container_ops.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_notice.h"
#include "tests/grid/kernel/kernel_ops_fixture.h"

using kernelops::Corekd;
using kernelops::message;
using kernelops::request;
using kernelops::specWire;
using vqtest::Bytes;
using vqtest::Wire;

namespace {

// A start and a signal request as they are framed alone.
Bytes startMsg() {
    return request(14, Wire().s("a").s("b").s("").elem(specWire("run", "", 0)).w(0).s("").w(0).w(0).w(0).b);
}
Bytes signalMsg() { return request(16, Wire().s("c1").w(15).w(0).b); }

struct Requests {
    vem_container_spec *spec = vem_create_containerSpec();
    char a[2] = "a", b[2] = "b", id[3] = "c1";
    vem_container_start_req start = {a, b, nullptr, spec, 0, 0, nullptr, 0, nullptr, 0};
    vem_container_signal_req sig = {id, SIGTERM, 0};
    Requests() { spec->command = strdup("run"); }
    ~Requests() { vem_free_containerSpec(spec); }
    // Queues both; each must answer 118.
    void queue(vem_handle *h) {
        char *cid = nullptr;
        EXPECT_EQ(vem_startcontainer(h, &start, &cid), -1);
        EXPECT_EQ(vemerrno, 118);
        EXPECT_EQ(cid, nullptr);
        EXPECT_EQ(vem_signalcontainer(h, &sig), -1);
        EXPECT_EQ(vemerrno, 118);
    }
};

Bytes raw(int opcode, const Bytes &body, int status = 0) {
    return vqtest::hexBytes(message(opcode, body, status));
}

}  // namespace

TEST(VemChunkTest, EndChunkAnswers) {
    Bytes startReply = raw(15, Wire().s("42").w(0).w(0).w(0).b);
    Bytes notice = raw(51, Wire().s("c9").w(4).s("x").s("cl").w(1).w(2).b);
    struct {
        const char *name;
        Bytes answer;
        int status;
        int rc;
        int err;
        int results[2];
        bool id;
        bool queued;
    } cases[] = {
        {"both", vqtest::cat({startReply, raw(17, {}, 16)}), 0, 0, 0, {0, 16}, true, false},
        {"notice first", vqtest::cat({notice, startReply, raw(17, {})}), 0, 0, 0, {0, 0}, true, true},
        {"chunk-wide", {}, 40, 0, 0, {40, 40}, false, false},
        {"signal reply missing", startReply, 0, -1, 5, {}, false, false},
        {"overrun",
         vqtest::cat({Wire().w(6).w(15).w(400).w(0).w(0).w(0).w(0).b, Wire().s("42").b}),
         0,
         -1,
         VEME_XDR,
         {},
         false,
         false},
        {"bad start body",
         vqtest::cat({raw(15, Wire().w(9).b), raw(17, {})}),
         0,
         0,
         0,
         {VEME_XDR, 0},
         false,
         false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Corekd k("request op 206\nreply " + message(207, c.answer, c.status) + "\n");
        ASSERT_NE(k.h, nullptr);
        ASSERT_EQ(vem_usetls(k.h), 0);
        ASSERT_EQ(vem_startchunk(k.h), 0);
        EXPECT_TRUE(isinchunk(k.h));
        Requests r;
        r.queue(k.h);
        EXPECT_TRUE(k.peer.requests().empty());
        vem_chunkret **rets = nullptr;
        int count = -1;
        vemerrno = 5;
        EXPECT_EQ(vem_endchunk(k.h, &rets, &count), c.rc);
        EXPECT_FALSE(isinchunk(k.h));
        auto reqs = k.peer.requests();
        ASSERT_EQ(reqs.size(), 1u);
        Bytes both = vqtest::cat({startMsg(), signalMsg()});
        EXPECT_EQ(reqs[0].bytes, request(206, both));
        if (c.rc != 0) {
            EXPECT_EQ(vemerrno, c.err);
            continue;
        }
        ASSERT_EQ(count, 2);
        EXPECT_EQ(rets[0]->status, c.results[0]);
        EXPECT_EQ(rets[0]->api, VEM_CHUNK_API(vem_startcontainer));
        EXPECT_EQ(rets[1]->status, c.results[1]);
        EXPECT_EQ(rets[1]->api, VEM_CHUNK_API(vem_signalcontainer));
        EXPECT_EQ(rets[1]->result, nullptr);
        if (c.id)
            EXPECT_STREQ(static_cast<char *>(rets[0]->result), "42");
        else
            EXPECT_EQ(rets[0]->result, nullptr);
        vem_freechunkrets(rets, count);
        vem_message msg = {};
        if (c.queued) {
            ASSERT_EQ(vem_read(k.h, &msg), 0);
            EXPECT_EQ(msg.kind, VEM_MSG_CONTAINERSTATE);
            EXPECT_STREQ(static_cast<vem_containerstatechg *>(msg.notice)->containerId, "c9");
            vem_clear_message(&msg);
        }
    }
}

TEST(VemChunkTest, OpeningClosingAndScope) {
    Corekd k("request op 16 repeat\nreply " + message(17, Wire().s("").b) + "\nrequest op 206\nreply " +
             message(207, raw(17, Wire().s("").b)) + "\n");
    ASSERT_NE(k.h, nullptr);
    Requests r;
    vem_chunkret **rets = nullptr;
    int count = 0;
    // Without a thread key nothing is chunked: the signal goes out at once.
    EXPECT_EQ(vem_startchunk(k.h), -1);
    EXPECT_EQ(vemerrno, VEME_TLS_KEY);
    EXPECT_EQ(vem_signalcontainer(k.h, &r.sig), 0);
    ASSERT_EQ(vem_usetls(k.h), 0);
    EXPECT_EQ(vem_endchunk(k.h, &rets, &count), -1);
    EXPECT_EQ(vemerrno, 119);
    // An empty chunk ends with -1 and the error number unchanged; a new one
    // opens at once, and a second open is refused.
    ASSERT_EQ(vem_startchunk(k.h), 0);
    vemerrno = 7;
    EXPECT_EQ(vem_endchunk(k.h, &rets, &count), -1);
    EXPECT_EQ(vemerrno, 7);
    ASSERT_EQ(vem_startchunk(k.h), 0);
    EXPECT_EQ(vem_startchunk(k.h), -1);
    EXPECT_EQ(vemerrno, 119);
    EXPECT_EQ(vem_signalcontainer(k.h, &r.sig), -1);
    EXPECT_EQ(vemerrno, 118);
    // Another thread on the same handle sends directly.
    int other = -1;
    std::thread t([&] { other = vem_signalcontainer(k.h, &r.sig); });
    t.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(k.peer.requests().size(), 2u);
    ASSERT_EQ(vem_endchunk(k.h, &rets, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rets[0]->status, 0);
    vem_freechunkrets(rets, count);
    EXPECT_EQ(k.peer.requests().at(2).bytes, request(206, signalMsg()));
    // After the chunk the thread's calls go out directly again.
    EXPECT_EQ(vem_signalcontainer(k.h, &r.sig), 0);

    // A failed exchange closes the chunk too.
    Corekd gone("request op 206\nclose\n");
    ASSERT_EQ(vem_usetls(gone.h), 0);
    ASSERT_EQ(vem_startchunk(gone.h), 0);
    r.queue(gone.h);
    EXPECT_EQ(vem_endchunk(gone.h, &rets, &count), -1);
    EXPECT_EQ(vemerrno, VEME_SOCKET);
    EXPECT_FALSE(isinchunk(gone.h));

    auto **arr = static_cast<vem_chunkret **>(calloc(2, sizeof(vem_chunkret *)));
    arr[1] = static_cast<vem_chunkret *>(calloc(1, sizeof(vem_chunkret)));
    vem_freechunkrets(arr, 2);
}
