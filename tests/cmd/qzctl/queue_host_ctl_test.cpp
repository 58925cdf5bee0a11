// Host and host-group control run as qzctl sub-commands against the test
// master and the test hosts' batch daemon: the host query, the control
// requests, the questions, the progress lines and every refusal.
#include "cmd/qzctl/queue_host_ctl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cmd/qzctl/admin_peer.h"

namespace {

using qzt::answer;
using qzt::hostElem;
using qzt::hostReply;
using qzt::xint;
using qzt::xstr;

// controlReq {operation, name, comment}.
std::string ctrl(int op, const std::string &name, const std::string &comment = "") {
    // The comment field is written even when empty, so a request without -C still has three
    // fields. The operations used below are 1 open, 2 close, 3 restart and 4 shut down.
    return xint(op) + xstr(name) + xstr(comment);
}
// infoReq of the host query: options, the names, an empty resource requirement.
std::string ask(int options, const std::vector<std::string> &names) {
    // The count precedes the names, so ask(0x10, {}) is the options, a 0 and the closing 0. The
    // rows expect options 0 for named hosts, 0x10 for "all" when opening or closing, and 0x30 for
    // "all" when restarting or shutting down.
    std::string out = xint(options) + xint(static_cast<long>(names.size()));
    for (const auto &n : names) out += xstr(n);
    return out + xint(0);
}

// Opening and closing go through the master: one host query (5), then one control request (10) per
// host. The progress lines belong to standard error, so the expected standard output is empty
// throughout.
TEST(HostControlProgram, OpenAndClose) {
    // The scripted answers are used in the order the requests come, which is the sorted order and
    // not that of the host reply: 0, 17, 0 fall to hostA, hostB and x@clB, so hostB is the one
    // refused. The refusal does not stop the run, x@clB is still closed, but the status becomes
    // 255. A cluster name among the arguments is refused before the query, so even the good hostA
    // beside it causes no request.
    qzt::runCases({
        {"a locked host stays closed",
         {"hopen", "hostA"},
         answer(5, 0, hostReply({hostElem("hostA", 0x8 | 0x1)}), 3) + answer(10, 0),
         "",
         "Open <hostA> ...... done : host remains closed due to being locked;  \n",
         0,
         {{5, ask(0, {"hostA"})}, {10, ctrl(1, "hostA")}}},
        {"all hosts sorted, one refused, with a comment",
         {"hclose", "-C", "maintenance", "all"},
         answer(5, 0, hostReply({hostElem("x@clB"), hostElem("hostB"), hostElem("hostA")}), 3) +
             answer(10, 0) + answer(10, 17) + answer(10, 0),
         "",
         "Close <hostA> ...... done\n"
         "Close <hostB> ...... Host control failed: User permission denied\n"
         "Close <x@clB> ...... done\n",
         255,
         {{5, ask(0x10, {})},
          {10, ctrl(2, "hostA", "maintenance")},
          {10, ctrl(2, "hostB", "maintenance")},
          {10, ctrl(2, "x@clB", "maintenance")}}},
        {"the local host when none is named",
         {"hopen"},
         answer(5, 0, hostReply({hostElem("hostL", 0x400)}), 3) + answer(10, 0),
         "",
         "Open <hostL> ...... done : host remains closed due to being locked by master KIO; \n",
         0,
         {{5, ask(0, {"hostL"})}, {10, ctrl(1, "hostL")}}},
        {"a cluster name is not a host",
         {"hopen", "hostA", "clB"},
         "",
         "",
         "Host name or host group name is not valid\n",
         255,
         {}},
        {"unknown host",
         {"hclose", "nosuch"},
         answer(5, 23),
         "",
         "Host name or host group name is not valid\n",
         255,
         {{5, ask(0, {"nosuch"})}}},
    });
}

// Restart (300) and shutdown (301) go to the host's own batch daemon; the master is asked only for
// "all", to get the list. The fields after the master's requests are the daemon's script, the
// requests it must receive and the typed answers.
TEST(HostControlProgram, RestartAndShutdown) {
    const std::string allQuestion = "\nShut down slave batch daemon on all the hosts? [y/n] ";
    // In the "no to all" row the answers n, y, n, y go to the general question, hostA, hostB and
    // hostD. Only hostA is acted on: hostD is skipped without a line despite its y, and the input
    // has run out by the question for y@clB, where nothing is sent either. lost_and_found gets no
    // question at all, whereas naming it on the command line gives a message and status 0.
    qzt::runCases({
        {"named host: straight to its daemon",
         {"hrestart", "hostA"},
         "",
         "",
         "Restart slave batch daemon on <hostA> ...... done\n",
         0,
         {},
         "request tcp op 300\n" + qzt::reply(0),
         {{300, ctrl(3, "hostA")}}},
        {"a host of another cluster",
         {"hrestart", "h@clB"},
         "",
         "",
         "Restart slave batch daemon on <h@clB> ...... Host control failed: You do not have permission to do "
         "this "
         "operation\n",
         255,
         {}},
        {"all hosts: no to all, then per host (the question comes before the silent skips)",
         {"hshutdown", "all"},
         answer(5, 0,
                hostReply({hostElem("hostB"), hostElem("lost_and_found"), hostElem("hostA"),
                           hostElem("y@clB"), hostElem("hostD", 0, 0x4)}),
                3),
         allQuestion + "\nShut down slave batch daemon on hostA? [y/n] " +
             "\nShut down slave batch daemon on hostB? [y/n] " +
             "\nShut down slave batch daemon on hostD? [y/n] " +
             "\nShut down slave batch daemon on y@clB? [y/n] ",
         "Shut down slave batch daemon on <hostA> ...... done\n",
         0,
         {{5, ask(0x30, {})}},
         "request tcp op 301\n" + qzt::reply(0),
         {{301, ctrl(4, "hostA")}},
         "n\ny\nn\ny\n"},
        {"all hosts with -f asks nothing",
         {"hshutdown", "-f", "all"},
         answer(5, 0, hostReply({hostElem("hostA")}), 3),
         "",
         "Shut down slave batch daemon on <hostA> ...... Host control failed: User permission denied\n",
         255,
         {{5, ask(0x30, {})}},
         "request tcp op 301\n" + qzt::reply(17),
         {{301, ctrl(4, "hostA")}}},
        {"named lost_and_found",
         {"hrestart", "lost_and_found"},
         "",
         "",
         "<lost_and_found> is not a real host, ignored\n",
         0,
         {}},
    });
}

// With hostZ as the only master candidate, the local host hostL may still shut down its own
// daemon, but for hostA the command ends with 255 before any request is sent.
TEST(HostControlProgram, RemoteDaemonsOnlyFromMasterCandidates) {
    const std::vector<std::string> notCandidate = {"VQD_MASTER_LIST=hostZ"};
    qzt::Case remote{"another host",
                     {"hshutdown", "hostA"},
                     "",
                     "",
                     "Should not operate remote nbd from slave only or client host\n",
                     255,
                     {}};
    // Set by name after the braces, so the row need not spell out the fields it leaves at their
    // defaults.
    remote.env = notCandidate;
    qzt::Case local{"the local host",
                    {"hshutdown", "hostL"},
                    "",
                    "",
                    "Shut down slave batch daemon on <hostL> ...... done\n",
                    0,
                    {},
                    "request tcp op 301\n" + qzt::reply(0),
                    {{301, ctrl(4, "hostL")}}};
    local.env = notCandidate;
    qzt::runCases({remote, local});
}

// hgCtrlReply: hosts done, hosts refused, their names, the reasons.
std::string hgReply(const std::vector<std::string> &done, const std::vector<std::string> &refused,
                    const std::vector<int> &reasons) {
    // Both counts come before any name: hgReply({"hostA"}, {"hostB"}, {23}) is 1, 1, "hostA",
    // "hostB", 23.
    std::string out = xint(static_cast<long>(done.size())) + xint(static_cast<long>(refused.size()));
    for (const auto &n : done) out += xstr(n);
    for (const auto &n : refused) out += xstr(n);
    // The reasons have no count of their own and pair with the refused names by position, so a
    // caller must pass exactly one reason for each refused host.
    for (int r : reasons) out += xint(r);
    return out;
}
// hgCtrlReq {operation, group, hosts, comment}.
std::string hgReq(int op, const std::string &group, const std::vector<std::string> &hosts,
                  const std::string &comment = "") {
    // Operation 1 adds and 2 removes. The count is of hosts, not of command-line words: the single
    // word "hostA hostB" must arrive as 2 followed by two names.
    std::string out = xint(op) + xstr(group) + xint(static_cast<long>(hosts.size()));
    for (const auto &h : hosts) out += xstr(h);
    return out + xstr(comment);
}

// One request (49) carries all the hosts, and the reply sorts them into done and refused. A single
// refusal makes the status 255, and the "done" line appears only when at least one host was
// changed.
TEST(HostGroupProgram, AddAndRemove) {
    // The same three-field layout serves request 9, where operation 1 with the name "hbd" asks the
    // master to reconfigure.
    const std::string reconfigBody = ctrl(1, "hbd");
    // Asked only by hghostdel without -f, and only after a host was really removed; hghostadd
    // never asks. With -f the reconfiguration follows at once, unless nothing was removed.
    const std::string offer =
        "\nYou need to reconfig HBD for this command to take effect. Do you want to reconfig HBD now? [y/n] ";
    // The reason is looked up by its code: 615 still has a text of its own, while 616, 617, 700
    // and -1 all give the "Unknown" text, so codes on either side of the table must be caught.
    // When the whole request is refused, as with 17, one message replaces the lines per host and
    // no reconfiguration is offered.
    qzt::runCases({
        {"one word with two hosts; one refused",
         {"hghostadd", "-C", "new", "hg1", "hostA hostB"},
         answer(49, 0, hgReply({"hostA"}, {"hostB"}, {23})),
         "",
         "Host hostA is added to group.\n"
         "Host hostB is not added to group. Reason: Bad host name, host group name or cluster name\n"
         "done\n",
         255,
         {{49, hgReq(1, "hg1", {"hostA", "hostB"}, "new")}}},
        {"add never offers to reconfigure",
         {"hghostadd", "hg1", "hostA"},
         answer(49, 0, hgReply({"hostA"}, {}, {})),
         "",
         "Host hostA is added to group.\ndone\n",
         0,
         {{49, hgReq(1, "hg1", {"hostA"})}}},
        {"add with -f",
         {"hghostadd", "-f", "hg1", "hostA"},
         "",
         "",
         "Usage:    hghostadd   [-C comment] hostgroup_name host_names\n",
         254,
         {}},
        {"no host",
         {"hghostdel", "hg1"},
         "",
         "",
         "Usage:    hghostdel   [-f] [-C comment] hostgroup_name host_names\n",
         254,
         {}},
        {"delete with -f reconfigures at once",
         {"hghostdel", "-f", "hg1", "hostA"},
         answer(49, 0, hgReply({"hostA"}, {}, {})) + answer(9, 0),
         "Reconfiguration initiated\n",
         "Host hostA is removed from group.\ndone\nStarting HBD reconfig.\n",
         0,
         {{49, hgReq(2, "hg1", {"hostA"})}, {9, reconfigBody}}},
        {"delete asks first",
         {"hghostdel", "hg1", "hostA"},
         answer(49, 0, hgReply({"hostA"}, {}, {})),
         offer,
         "Host hostA is removed from group.\ndone\nHBD reconfig aborted.\n",
         0,
         {{49, hgReq(2, "hg1", {"hostA"})}},
         "",
         {},
         "n\n"},
        {"nothing removed: no done line, no reconfiguration",
         {"hghostdel", "-f", "hg1", "hostA"},
         answer(49, 0, hgReply({}, {"hostA"}, {700})),
         "",
         "Host hostA is not removed from group. Reason: Unknown batch system error number\n",
         255,
         {{49, hgReq(2, "hg1", {"hostA"})}}},
        {"reason codes at the ends of the table",
         {"hghostdel", "-f", "hg1", "hostA hostB hostC hostD"},
         answer(49, 0, hgReply({}, {"hostA", "hostB", "hostC", "hostD"}, {615, 616, 617, -1})),
         "",
         "Host hostA is not removed from group. Reason: System concurrent query exceeded. Try again later.\n"
         "Host hostB is not removed from group. Reason: Unknown batch system error number\n"
         "Host hostC is not removed from group. Reason: Unknown batch system error number\n"
         "Host hostD is not removed from group. Reason: Unknown batch system error number\n",
         255,
         {{49, hgReq(2, "hg1", {"hostA", "hostB", "hostC", "hostD"})}}},
        {"request refused",
         {"hghostdel", "hg1", "hostA"},
         answer(49, 17),
         "",
         "Host group control failed: User permission denied\n",
         255,
         {{49, hgReq(2, "hg1", {"hostA"})}}},
    });
}

}  // namespace
