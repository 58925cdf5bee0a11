// showconf and showstatus run as qzctl sub-commands against the test master
// and the test hosts' batch daemon: the key/value lists they receive, the
// keys hidden per daemon, the sorted display and the status overview.
#include "cmd/qzctl/show_cmd.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/cmd/qzctl/admin_peer.h"

namespace {

using qzt::answer;
using qzt::hostElem;
using qzt::hostReply;
using qzt::xint;
using qzt::xstr;

// A key/value list: count, name, then each entry as an element (flags, key,
// the value when flag 0x1 is set). An entry whose value is "-" has none.
std::string pkvps(const std::string &name, const std::vector<std::pair<std::string, std::string>> &entries) {
    // The count covers entries as given, repeats included, so the seven-entry list in MasterList
    // announces 7 even though VQD_A appears twice.
    std::string out = xint(static_cast<long>(entries.size())) + xstr(name);
    for (const auto &[key, value] : entries) {
        // The value "-" is a marker, so this helper cannot encode a real value of a single dash.
        // An empty string still sets flag 0x1 and is sent as a value.
        std::string body = value == "-" ? xint(0) + xstr(key) : xint(1) + xstr(key) + xstr(value);
        // Each element is preceded by its length, which is the byte count from hexBytes(body) plus
        // 4. Measuring the encoded string itself would give the wrong figure, and a change to the
        // body layout is picked up here without further edits.
        out += xint(static_cast<long>(vqtest::hexBytes(body).size()) + 4) + body;
    }
    return out;
}

// Ends in a newline, so the expected headings built from it add none of their own. It serves as
// the list name in every pkvps call; showconf prints it in its heading, while the showstatus cases
// expect no heading made from it.
const std::string kStamp = "Thu Jan  1 00:00:00 1970\n";

TEST(ShowconfProgram, MasterList) {
    // Deliberately unsorted. VQD_A comes twice and the first value, 1, is the one expected. NOVAL
    // has no value and is not printed, VQB_DEBUG_NBD is hidden for hbd, and VQD_KIO_PORT is hidden
    // unless the grid layer is off. The lower-case key sorts after the upper-case ones because the
    // order is by byte.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"VQD_A", "1"}, {"VQB_B", "2"}, {"VQD_KIO_PORT", "7"}, {"lower", "x"},
        {"VQD_A", "9"}, {"NOVAL", "-"}, {"VQB_DEBUG_NBD", "y"}};
    auto withRuk = entries;
    // Appended last, yet expected between VQD_A and VQD_KIO_PORT, so it also checks the sort. With
    // the value n, both this key and VQD_KIO_PORT = 7 appear in the output.
    withRuk.push_back({"VQD_ENABLE_RUK", "n"});
    // Expected on stderr with exit status 254 for a missing or unknown daemon word; other failures
    // here end with 255. The word grl is not listed in this text but is still recognised, since it
    // gets its own message and 255.
    const std::string usage = "Usage:    showconf    hbd | nbd [ host_name ... | all ]\n";
    // Each case gives the arguments, the master's answer, stdout, stderr, the exit status and the
    // requests the master must receive. An empty request list means the command has to stop before
    // contacting the master. The undecodable list announces 5 entries but ends after its name, and
    // must fail with the same message as a refusal and print no partial output.
    qzt::runCases({
        {"hidden keys, repeated key, key without value, byte order",
         {"showconf", "hbd"},
         answer(124, 0, pkvps(kStamp, entries)),
         "HBD configuration at " + kStamp + "\tVQB_B = 2\n\tVQD_A = 1\n\tlower = x\n\n",
         "",
         0,
         {{124, ""}}},
        {"grid layer off: the grid keys show",
         {"showconf", "hbd"},
         answer(124, 0, pkvps(kStamp, withRuk)),
         "HBD configuration at " + kStamp +
             "\tVQB_B = 2\n\tVQD_A = 1\n\tVQD_ENABLE_RUK = n\n\tVQD_KIO_PORT = 7\n\tlower = x\n\n",
         "",
         0,
         {{124, ""}}},
        {"refused",
         {"showconf", "hbd"},
         answer(124, 17),
         "",
         "Cannot get parameter information from vqd.conf or ruk.conf for hubd\n",
         255,
         {{124, ""}}},
        {"undecodable list",
         {"showconf", "hbd"},
         answer(124, 0, xint(5) + xstr("t")),
         "",
         "Cannot get parameter information from vqd.conf or ruk.conf for hubd\n",
         255,
         {{124, ""}}},
        {"no daemon word", {"showconf"}, "", "", usage, 254, {}},
        {"q is no daemon word", {"showconf", "q"}, "", "", usage, 254, {}},
        {"daemon words are case-sensitive", {"showconf", "HBD"}, "", "", usage, 254, {}},
        {"policy daemon off the policy cluster",
         {"showconf", "grl"},
         "",
         "",
         "Cannot get parameter information from vqd.conf for gruled\n",
         255,
         {}},
    });
}

// For nbd the command first asks the master for the hosts with op 5, then sends op 302 to the
// daemon of each host it does not pass over. The last two fields of a case hold that second
// exchange and are left out when no host daemon is contacted.
TEST(ShowconfProgram, HostDaemons) {
    // Only the first of these keys is expected for nbd. VQB_DEBUG_HBD is hidden here just as
    // VQB_DEBUG_NBD is hidden for hbd in the master list, and VQD_RSH is not shown either.
    const std::string list =
        pkvps(kStamp, {{"VQB_DEBUG_NBD", "1"}, {"VQB_DEBUG_HBD", "2"}, {"VQD_RSH", "ssh"}});
    const std::string shown = "NBD configuration for host <hostA> at " + kStamp + "\tVQB_DEBUG_NBD = 1\n\n";
    // The op 5 body carries the number of names and then the names; "all" sends a count of 0. Of
    // the seven hosts returned in that case, only hostA and localhost are asked, so there are two
    // op 302 requests, and the replies must stay in that order. lost_and_found and hostD are
    // skipped silently. hostA's list is still printed although the exit status is 255. When
    // lost_and_found is named explicitly, it gets a message but the status stays 0.
    qzt::runCases({
        {"one host",
         {"showconf", "nbd", "hostA"},
         answer(5, 0, hostReply({hostElem("hostA")}), 3),
         shown,
         "",
         0,
         {{5, xint(0) + xint(1) + xstr("hostA") + xint(0)}},
         "request tcp op 302\n" + qzt::reply(0, list),
         {{302, ""}}},
        {"all hosts: passed over, reported, one failing",
         {"showconf", "nbd", "all"},
         answer(5, 0,
                hostReply({hostElem("lost_and_found"), hostElem("x@clB"), hostElem("hostB", 0x20),
                           hostElem("hostC", 0x40), hostElem("hostD", 0, 0x4), hostElem("hostA"),
                           hostElem("localhost")}),
                3),
         shown,
         "Host<x@clB> is a remote host, ignored.\n"
         "Slave batch daemon (noded) is unreachable now on host<hostB>\n"
         "Slave batch daemon (noded) is unavailable now on host<hostC>\n"
         "Cannot get parameter information from vqd.conf or ruk.conf for noded from host<localhost>\n",
         255,
         {{5, xint(0) + xint(0) + xint(0)}},
         "request tcp op 302\n" + qzt::reply(0, list) + "request tcp op 302\n" + qzt::reply(17),
         {{302, ""}, {302, ""}}},
        {"named lost_and_found",
         {"showconf", "nbd", "lost_and_found"},
         answer(5, 0, hostReply({hostElem("lost_and_found")}), 3),
         "",
         "<lost_and_found> is not a real host, ignored.\n",
         0,
         {{5, xint(0) + xint(1) + xstr("lost_and_found") + xint(0)}}},
        {"another cluster",
         {"showconf", "nbd", "clB"},
         "",
         "",
         "qzctl showconf nbd: <clB> is a remote cluster name.\n",
         255,
         {}},
        {"bad host",
         {"showconf", "nbd", "nosuch"},
         answer(5, 23),
         "",
         "qzctl showconf nbd: Bad host name.\n",
         255,
         {{5, xint(0) + xint(1) + xstr("nosuch") + xint(0)}}},
    });
}

TEST(ShowstatusProgram, Overview) {
    // Total number of CPUs is sent as 8 and then 16, and 16 is expected: the last value wins here,
    // whereas showconf keeps the first. The unknown key must leave no trace in the output. Slots
    // of 2147483647, the largest 32-bit signed integer, are displayed as unlimited.
    const std::vector<std::pair<std::string, std::string>> base = {{"Last boot time", "0"},
                                                                   {"Last reconfig time", "0"},
                                                                   {"Total number of hosts", "4"},
                                                                   {"Number of OK hosts", "3"},
                                                                   {"Number of closed hosts", "1"},
                                                                   {"Total number of jobs", "10"},
                                                                   {"Total number of run jobs", "6"},
                                                                   {"Total number of pend jobs", "4"},
                                                                   {"Total number of users", "2"},
                                                                   {"Current HBD pid", "4242"},
                                                                   {"Total number of clients", "1"},
                                                                   {"Peak number of clients", "2"},
                                                                   {"Total number of slots", "2147483647"},
                                                                   {"Peak number of slots", "2147483647"},
                                                                   {"Unknown key", "9"},
                                                                   {"Total number of CPUs", "8"},
                                                                   {"Total number of CPUs", "16"}};
    // Stops before the Slots line because that line differs between the cases. Figures whose keys
    // are not in the list, such as servers, cores and the CPU peak, are expected as 0.
    const std::string head =
        "VQD runtime hubd information\n"
        "    Available local hosts (current/peak):\n"
        "        Clients:                1/2\n"
        "        Servers:                0/0\n"
        "           CPUs:                16/0\n"
        "           Cores:               0/0\n";
    // Kept apart from the job section because the add-on block is printed between the two. The
    // trailing blanks are part of the expected output: these values are padded to a fixed width,
    // unlike the current/peak pairs above.
    const std::string hosts =
        "\n"
        "    Number of servers:          4                   \n"
        "        Ok:                     3                   \n"
        "        Closed:                 1                   \n"
        "        Unreachable:            0                   \n"
        "        Unavailable:            0                   \n"
        "\n";
    // A boot time of 0 is printed as a real date, while a reconfiguration time of 0 becomes "-".
    // The reconfiguration line is left to each case for that reason.
    const std::string rest =
        "    Number of jobs:             10                  \n"
        "        Running:                6                   \n"
        "        Suspended:              0                   \n"
        "        Pending:                4                   \n"
        "        Finished:               0                   \n"
        "\n"
        "    Number of users:            2                   \n"
        "    Number of user groups:      0                   \n"
        "    Number of active users:     0                   \n"
        "\n"
        "    Latest hubd start:       Thu Jan  1 00:00:00 1970\n"
        "    Active hubd PID:         4242                \n"
        "\n";
    // The additions to this copy rely on the last value winning: slots become 12 and the
    // reconfiguration time 3600, overriding the entries in base. The slot peak is not overridden,
    // hence 12/unlimited.
    auto vc = base;
    vc.push_back({"VC VM Job Containers", "0"});
    vc.push_back({"Peak VC VM Job Containers", "3"});
    vc.push_back({"Total number of slots", "12"});
    vc.push_back({"Last reconfig time", "3600"});
    // The add-on block is expected even with a current container count of 0, shown as 0/3 with its
    // peak. The time 3600 is one hour after the epoch and must read 01:00:00, so the expected
    // dates hold only when times are rendered in UTC.
    qzt::runCases({
        {"unlimited slots, never reconfigured, no add-on",
         {"showstatus"},
         answer(142, 0, pkvps(kStamp, base)),
         head + "           Slots:               unlimited/unlimited\n" + hosts + rest +
             "    Latest hubd reconfig:    -\n\n",
         "",
         0,
         {{142, ""}}},
        {"add-on block and a reconfiguration time",
         {"showstatus"},
         answer(142, 0, pkvps(kStamp, vc)),
         head + "           Slots:               12/unlimited\n" + hosts +
             "    Vireo Cluster (current/peak):\n"
             "        Servers:                0/0\n"
             "           Cores:               0/0\n"
             "        VM Job Containers:      0/3\n"
             "\n" +
             rest + "    Latest hubd reconfig:    Thu Jan  1 01:00:00 1970\n\n",
         "",
         0,
         {{142, ""}}},
        {"refused",
         {"showstatus"},
         answer(142, 17),
         "",
         "Cannot get status information from VQD.\n",
         255,
         {{142, ""}}},
    });
}

}  // namespace
