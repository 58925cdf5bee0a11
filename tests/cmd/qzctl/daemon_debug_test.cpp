// The debug and timing sub-commands run as qzctl against the test master
// and the test hosts' batch daemon: the debug request each sends, the host
// selection of nbddebug and nbdtime, and every refusal.
#include "cmd/qzctl/daemon_debug.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cmd/qzctl/admin_peer.h"

namespace {

using qzt::answer;
using qzt::hostElem;
using qzt::hostReply;
using qzt::xint;
using qzt::xstr;

// debugReq: operation, level, class mask, options, host, log file, classes.
std::string dbg(int op, int level, long mask, int options, const std::string &host, const std::string &file,
                const std::string &classes) {
    // The order of the pieces is the order of the words in the request body, so a swap here would
    // break every expected request built with it. The class mask and the class names travel side
    // by side: LC_EXEC with LC2_G_FAIR expects mask 0x2 and the text "LC_EXEC LC2_G_FAIR ", each
    // name followed by a blank.
    return xint(op) + xint(level) + xint(mask) + xint(options) + xstr(host) + xstr(file) + xstr(classes);
}

// Levels 0 and 6, one step outside either end, both get this text, while 5 is accepted further
// down.
const std::string kTimingRange = "Command denied. Valid timing level is [1-5]\n";

// Refusals decided from the command line leave both the master's answer and the expected requests
// empty. The requests that do go out carry hostL as the host, even when hostA is typed: that
// operand earns a note on standard error, and the status stays 0.
TEST(DebugProgram, MasterSchedulerAndPolicyDaemon) {
    // A row holds the label, the arguments, the master's scripted answer, standard output,
    // standard error, the exit status, and the requests the master must receive as number and
    // body. The class text is not an echo of the arguments: FOO is dropped when a known class
    // stands beside it, LC_RESOURCE is expected back as LC_LOADINDX, and LC2_VC appears twice. The
    // three classes given with two -c options yield two bits, 0x10000000 and 0x00200000, so
    // 0x10200000.
    qzt::runCases({
        {"timing level above the range", {"hbdtime", "-l", "6"}, "", "", kTimingRange, 255, {}},
        {"timing level 0", {"hbdtime", "-l", "0"}, "", "", kTimingRange, 255, {}},
        {"debug level above the range",
         {"hbddebug", "-l", "4"},
         "",
         "",
         "Command denied. Valid debug level is [0-3] \n",
         255,
         {}},
        {"level not a number",
         {"hbddebug", "-l", "3x"},
         "",
         "",
         "Command denied. Invalid level value\n",
         255,
         {}},
        {"only unknown classes",
         {"hbddebug", "-c", "FOO BAR"},
         "",
         "",
         "Command denied.Invalid class name\n",
         255,
         {}},
        {"file name without a file",
         {"hbddebug", "-f", "/var/log/"},
         "",
         "",
         "Command denied. File name is needed after the path\n",
         255,
         {}},
        {"file name with both separators",
         {"hbdtime", "-f", "c:\\x/y"},
         "",
         "",
         "Command denied. Invalid file name\n",
         255,
         {}},
        {"known and unknown classes, level, file, off",
         {"hbddebug", "-c", "LC_EXEC FOO LC2_G_FAIR", "-l", "2", "-f", "/tmp/h.log", "-o"},
         answer(29, 0),
         "",
         "",
         0,
         {{29, dbg(1, 2, 0x2, 1, "hostL", "/tmp/h.log", "LC_EXEC LC2_G_FAIR ")}}},
        {"repeated -c add up; LC_ADVRSV shares a bit",
         {"hbddebug", "-c", "LC_EVLOG", "-c", "LC_ADVRSV LC_RESOURCE"},
         answer(29, 0),
         "",
         "",
         0,
         {{29, dbg(1, 0, 0x10200000, 0, "hostL", "", "LC_EVLOG LC_ADVRSV LC_LOADINDX ")}}},
        {"host name given to hbddebug",
         {"hbdtime", "-l", "5", "hostA"},
         answer(29, 0),
         "",
         "Host name does not need to be specified, set debug to the host which runs HBD\n",
         0,
         {{29, dbg(2, 5, 0, 0, "hostL", "", "")}}},
        {"scheduler classes; refused",
         {"schddebug", "-c", "LC2_VC LC2_SCHMOD_FCFS LC2_CGROUP"},
         answer(29, 17),
         "",
         "Operation denied by HBD: User permission denied\n",
         255,
         {{29, dbg(9, 0, 0, 0, "hostL", "", "LC2_VC LC2_VC LC2_SCHMOD_FCFS ")}}},
        {"policy daemon off the policy cluster sends nothing",
         {"grltime", "-l", "1"},
         "",
         "",
         "Operation denied by GRL: This cluster is not GRL cluster\n",
         255,
         {}},
    });
}

// The timing commands share -l, -f and -o with the debug ones but refuse -c as a usage error.
TEST(DebugProgram, TimingTakesNoClasses) {
    // The system option parser words its own complaint; the usage follows it.
    qzt::Site site;
    // This runs outside runCases because just the end of standard error has a text known
    // beforehand.
    qzt::Result r = qzt::run(site, {"hbdtime", "-c", "LC_EXEC"});
    // A usage error exits with 254; a well-formed command refused for its values exits with 255.
    EXPECT_EQ(r.status, 254);
    const std::string usage = "Usage:    hbdtime     [-l timing_level] [-f logfile_name] [-o]\n";
    // The sizes are unsigned. If the output were shorter than the usage, the subtraction below
    // would wrap to a huge offset and substr would throw, so the test has to stop here.
    ASSERT_GE(r.err.size(), usage.size());
    EXPECT_EQ(r.err.substr(r.err.size() - usage.size()), usage);
}

// These commands work in two stages: request 5 asks the master about the hosts, then request 7
// goes to the batch daemon of a host that remains. Rows that reach the second stage have two more
// fields, the host daemon's script and the requests it must receive.
TEST(DebugProgram, HostDaemons) {
    // The second word counts the names that follow it; the row naming two hosts sends 2 and then
    // both names.
    const std::string askA = xint(0) + xint(1) + xstr("hostA") + xint(0);
    // The word "all" is not sent as a name: the count is 0 and no name follows.
    const std::string askAll = xint(0) + xint(0) + xint(0);
    // In the "all" row six hosts come back and localhost alone gets a request. hostA (0x40) and
    // hostB (0x20) are reported, yet the status stays 0, while lost_and_found, hostC@clB and hostD
    // are passed over without a word. When lost_and_found is named by the user it does earn a
    // message. A refusal by the host daemon, answer 17, turns the status into 255.
    qzt::runCases({
        {"LC_MEMORY sets one bit and two names",
         {"nbddebug", "-c", "LC_MEMORY", "hostA"},
         answer(5, 0, hostReply({hostElem("hostA")}), 3),
         "",
         "",
         0,
         {{5, askA}},
         "request tcp op 7\n" + qzt::reply(0),
         {{7, dbg(3, 0, 0x4000, 0, "hostA", "", "LC_WTM LC_MEMORY ")}}},
        {"all hosts: others passed over, unavailable and unreachable reported",
         {"nbdtime", "-l", "3", "all"},
         answer(5, 0,
                hostReply({hostElem("hostA", 0x40), hostElem("lost_and_found"), hostElem("hostC@clB"),
                           hostElem("hostD", 0, 0x4), hostElem("hostB", 0x20), hostElem("localhost")}),
                3),
         "",
         "failed : VQD daemon (KIO) is unavailable on host hostA\n"
         "failed : Slave batch daemon (noded) is unreachable now on host hostB\n",
         0,
         {{5, askAll}},
         "request tcp op 7\n" + qzt::reply(0),
         {{7, dbg(4, 3, 0, 0, "localhost", "", "")}}},
        {"named lost_and_found; a refusing host",
         {"nbdtime", "-l", "1", "lost_and_found", "hostA"},
         answer(5, 0, hostReply({hostElem("lost_and_found"), hostElem("hostA")}), 3),
         "",
         "<lost_and_found> is not a real host, ignored.\n"
         "Operation denied by NBD on <hostA>: User permission denied\n",
         255,
         {{5, xint(0) + xint(2) + xstr("lost_and_found") + xstr("hostA") + xint(0)}},
         "request tcp op 7\n" + qzt::reply(17),
         {{7, dbg(4, 1, 0, 0, "hostA", "", "")}}},
        {"bad host name",
         {"nbddebug", "nosuch"},
         answer(5, 23),
         "",
         "Bad host name, host group name or cluster name\n",
         255,
         {{5, xint(0) + xint(1) + xstr("nosuch") + xint(0)}}},
    });
}

// Request 99 carries job diagnosis and request 143 query logging, whose body is the duration, the
// stop flag and the file name. Five minutes into a file gives 5, 0 and the path; -o gives 0, 1 and
// an empty name.
TEST(DiagnoseProgram, JobsAndQueryLogging) {
    // The two forms exclude each other, and within the second -o excludes -d. Naming no job, or
    // nothing but job 0, also ends in this text with status 254.
    const std::string usage =
        "Usage:    diagnose    <pend jobid> ... | -c query [[-f logfile_name] [-d duration] | [-o]]\n";
    // diagnoseJobReq: the count, then each job's number and index.
    const std::string threeJobs = xint(3) + xint(12) + xint(0) + xint(12) + xint(1) + xint(12) + xint(2);
    // A job query header (identifiers only): elements 1, 3, 5 and 8 of job 12
    // and element 2 of job 13, no hosts, no named lists.
    const std::string knownElements = xint(5) + xint(0) + xint(12) + xint(12) + xint(12) + xint(12) +
                                      xint(13) + xint(1) + xint(3) + xint(5) + xint(8) + xint(2) + xint(0);
    // Duplicates are dropped across operands and first appearance sets the order. 12, 12, 12[1-2],
    // 12[2] leave elements 0, 1 and 2, so the count is 3. An operand with an open range costs one
    // job query, request 2, before request 99. With 1, 3, 5 and 8 known for job 12, 12[2-] yields
    // 3, 5, 8; then 12[1-3,8-] adds just 1, because 3 and 8 are already listed and 2 is unknown.
    // The element of job 13 in the same reply is left out.
    qzt::runCases({
        {"repeated jobs and elements once each",
         {"diagnose", "12", "12", "12[1-2]", "12[2]"},
         answer(99, 0),
         "Job diagnostic turned on for job(s)\n",
         "",
         0,
         {{99, threeJobs}}},
        {"refused",
         {"diagnose", "12"},
         answer(99, 17),
         "",
         "vqb_diagnosejob: User permission denied\n",
         255,
         {{99, xint(1) + xint(12) + xint(0)}}},
        {"nothing named", {"diagnose"}, "", "", usage, 254, {}},
        {"a number that is no job id",
         {"diagnose", "12345678901234567"},
         "",
         "",
         "12345678901234567: Illegal job ID.\n",
         255,
         {}},
        {"nothing but 0", {"diagnose", "0"}, "", "", usage, 254, {}},
        {"open ranges take the elements the master knows",
         {"diagnose", "12[2-]", "12[1-3,8-]"},
         answer(2, 0, knownElements) + answer(2, 0, knownElements) + answer(99, 0),
         "Job diagnostic turned on for job(s)\n",
         "",
         0,
         {{2, ""},
          {2, ""},
          {99, xint(4) + xint(12) + xint(3) + xint(12) + xint(5) + xint(12) + xint(8) + xint(12) + xint(1)}}},
        {"an open range the master knows no element of",
         {"diagnose", "12[9-]"},
         answer(2, 0, knownElements),
         "",
         "Job Array index out of valid range. \n",
         255,
         {{2, ""}}},
        {"the master finds no such job",
         {"diagnose", "12[2-]"},
         answer(2, 1),
         "",
         "Job <12> is not found\n",
         255,
         {{2, ""}}},
        {"a list longer than a million elements",
         {"diagnose", "1[1-1000001]"},
         "",
         "",
         "1[1-1000001]: Bad job array index list.\n",
         255,
         {}},
        {"the bound holds across the operands",
         {"diagnose", "1[1-600000]", "2[1-2000000000]"},
         "",
         "",
         "2[1-2000000000]: Bad job array index list.\n",
         255,
         {}},
        {"stop query logging",
         {"diagnose", "-c", "query", "-o"},
         answer(143, 0),
         "Dynamic query diagnosis stopped.\n",
         "",
         0,
         {{143, xint(0) + xint(1) + xstr("")}}},
        {"query logging into a file for a while",
         {"diagnose", "-c", "QUERY query", "-f", "/tmp/q.log", "-d", "5"},
         answer(143, 0),
         "Dynamic query diagnosis started and will last 5 minutes.\n",
         "",
         0,
         {{143, xint(5) + xint(0) + xstr("/tmp/q.log")}}},
        {"query logging until stopped",
         {"diagnose", "-c", "query"},
         answer(143, 0),
         "Dynamic query diagnosis started.\n",
         "",
         0,
         {{143, xint(0) + xint(0) + xstr("")}}},
        {"stop with a duration", {"diagnose", "-c", "query", "-o", "-d", "5"}, "", "", usage, 254, {}},
        {"duration 0",
         {"diagnose", "-c", "query", "-d", "0"},
         "",
         "",
         "Command denied. Duration value is not valid. Specify a number between 1 and 2147483646.\n",
         255,
         {}},
        {"another category",
         {"diagnose", "-c", "query jobs"},
         "",
         "",
         "Command denied. Diagnose category name not provided.\n",
         255,
         {}},
        {"directory only",
         {"diagnose", "-c", "query", "-f", "/tmp/"},
         "",
         "",
         "Command denied. File name is needed after the path\n",
         255,
         {}},
    });
}

}  // namespace
