// Queue control run as qzctl sub-commands (and through the qzqctl alias)
// against the test master: the queue query, one control request per queue,
// the result lines and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "tests/batch/objmsg/queue_wire.h"
#include "tests/cmd/qzctl/admin_peer.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/stop_for.h"

namespace {

using qzt::answer;
using qzt::xint;
using qzt::xstr;

// A queue reply with the queues "queue1" and "queue2".
std::string twoQueues() {
    queuewire::QueueSpec a, b;
    a.q = 1;
    b.q = 2;
    return vqtest::hexText(queuewire::reply({a, b}, 2).b);
}
// A queue reply with the queue "queue1" alone.
std::string oneQueue() {
    queuewire::QueueSpec a;
    a.q = 1;
    return vqtest::hexText(queuewire::reply({a}, 2).b);
}
// controlReq {operation, queue, comment}.
std::string ctrl(int op, const std::string &queue, const std::string &comment = "") {
    return xint(op) + xstr(queue) + xstr(comment);
}
// infoReq of the queue query: options, names, an empty resource requirement.
std::string ask(int options, const std::vector<std::string> &names) {
    std::string out = xint(options) + xint(static_cast<long>(names.size()));
    for (const auto &n : names) out += xstr(n);
    return out + xint(0);
}

TEST(QueueControlProgram, OpenCloseActivateInactivate) {
    qzt::runCases({
        {"all queues, one refused, with a comment",
         {"qclose", "-C", "night", "all"},
         answer(6, 0, twoQueues()) + answer(8, 17) + answer(8, 0),
         "Queue <queue2> is closed\n",
         "queue1: User permission denied\n",
         255,
         {{6, ask(0x1, {""})}, {8, ctrl(2, "queue1", "night")}, {8, ctrl(2, "queue2", "night")}}},
        {"named queues, repeated names once",
         {"qact", "queue1", "queue2", "queue1"},
         answer(6, 0, twoQueues()) + answer(8, 0) + answer(8, 0),
         "Queue <queue1> is activated\nQueue <queue2> is activated\n",
         "",
         0,
         {{6, ask(0, {"queue1", "queue2"})}, {8, ctrl(3, "queue1")}, {8, ctrl(3, "queue2")}}},
        {"no name: the default queue",
         {"qinact"},
         answer(6, 0, twoQueues()) + answer(8, 0) + answer(8, 0),
         "Queue <queue1> is inactivated\nQueue <queue2> is inactivated\n",
         "",
         0,
         {{6, ask(0x2, {""})}, {8, ctrl(4, "queue1")}, {8, ctrl(4, "queue2")}}},
        {"an unknown name among good ones sends no control",
         {"qclose", "queue1", "nosuch"},
         answer(6, 18, xint(0) + xint(1) + xint(0)),
         "",
         "nosuch: No such queue\n",
         255,
         {{6, ask(0, {"queue1", "nosuch"})}}},
        {"query refused",
         {"qopen", "queue1"},
         answer(6, 17),
         "",
         "User permission denied\n",
         255,
         {{6, ask(0, {"queue1"})}}},
        {"comment with a newline",
         {"qopen", "-C", "a\nb", "queue1"},
         "",
         "",
         "Usage:    qopen       [-C comment] [ queue_name ... | all ]\n",
         254,
         {}},
    });
}

// A program stopped (as by Ctrl-Z) past its 2 s reply time-out and then
// continued: a reply that came within the time-out, while it was stopped, is
// taken and the change reported as made; a reply that trickles in a byte each
// half second fails with the time-out once what had come during the stop is
// read, though the whole reply would have come in the end.
TEST(QueueControlProgram, StoppedPastTheReplyTimeOut) {
    const std::string closed = qzt::reply(0);
    struct Row {
        const char *what;
        std::string control;  // how the master answers the control request
        const char *out;
        const char *err;
        int status;
    } rows[] = {
        {"reply after 1 s", "delay 1000\n" + closed, "Queue <queue1> is closed\n", "", 0},
        {"reply a byte each 500 ms", "drip 500 " + closed.substr(closed.find(' ') + 1), "",
         "queue1: Failed in an VQD library call: Communication time out\n", 255},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        vqtest::TestPeer master;
        vqtest::PeerOptions both;
        both.udp = true;
        ASSERT_TRUE(master.start(qzt::masterPreamble() + answer(6, 0, oneQueue()) + "request tcp op 8\n" +
                                     row.control,
                                 both));
        qzt::Site site(master.port());
        auto controlSent = [&master] {
            for (const auto &r : master.requests())
                if (r.proto == "tcp" && r.bytes.size() >= 2 && r.bytes[0] == 0 && r.bytes[1] == 8) return true;
            return false;
        };
        bool stopped = false;
        qzt::Result r = qzt::run(site, {"qclose", "queue1"}, "", {"VQB_API_RECVTIMEOUT=2"}, qzt::kQzctl, {}, "",
                                 "", [&](pid_t pid) { stopped = vqtest::stopFor(pid, controlSent, 4000); });
        EXPECT_TRUE(stopped);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.status, row.status);
        // Sent once: a request that went out whole is not sent again.
        qzt::expectSent(master, {{6, ask(0, {"queue1"})}, {8, ctrl(2, "queue1")}}, "master");
    }
}

TEST(QueueControlProgram, QzqctlAliasRunsTheSameRows) {
    vqtest::TestPeer master;
    vqtest::PeerOptions both;
    both.udp = true;
    ASSERT_TRUE(
        master.start(qzt::masterPreamble() + answer(6, 0, twoQueues()) + answer(8, 0) + answer(8, 0), both));
    qzt::Site site(master.port());
    vqtest::TempDir links;
    qzt::Result r = qzt::run(site, {"-d", "queue2", "queue1"}, "", {}, qzt::alias(links, "qzqctl"));
    EXPECT_EQ(r.out, "Queue <queue1> is closed\nQueue <queue2> is closed\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    qzt::expectSent(master,
                    {{6, ask(0, {"queue2", "queue1"})}, {8, ctrl(2, "queue1")}, {8, ctrl(2, "queue2")}},
                    "master");
}

}  // namespace
