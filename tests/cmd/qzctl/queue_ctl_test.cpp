// Queue control run as qzctl sub-commands (and through the qzqctl alias)
// against the test master: the queue query, one control request per queue,
// the result lines and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "tests/batch/objmsg/queue_wire.h"
#include "tests/cmd/qzctl/admin_peer.h"
#include "tests/support/peer_fixture.h"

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
