// perfmon and perflog run as qzctl sub-commands against the test master: the
// control and view requests, the metric table, the performance-log request
// and every refusal.
#include "cmd/qzctl/perfmon_cmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/qzctl/admin_peer.h"

namespace {

using qzt::answer;
using qzt::xint;
using qzt::xstr;

// The parentheses matter: with braces the compiler would take 78 and '-' as two characters instead
// of a count and a character.
const std::string kRule(78, '-');
// A wrong number of words prints this text alone. An unknown first word puts "Invalid command
// <foo>" and an empty line in front of it. Both exit with 254.
const std::string kUsage =
    "Usage:    perfmon     start [sample_period ] | setperiod sample_period | stop | view\n";
// start and setperiod share this text, for a number below the range (59) as well as for a word
// that is no number (abc). The lower bound itself, 60, is accepted.
const std::string kRange = "Sampling period must be an integer between 60 and 2147483646.\n";

// controlReq {operation, "hbd", period text}.
std::string ctrlBody(int op, const std::string &period) { return xint(op) + xstr("hbd") + xstr(period); }

// One metric element: its length word, last, max, min, avg, name, total.
std::string metric(const std::string &name, long last, long max, long min, long avg,
                   const std::string &total) {
    // The fields are joined first because the length word in front of them depends on how long the
    // two texts turn out.
    std::string body = xint(last) + xint(max) + xint(min) + xint(avg) + xstr(name) + xstr(total);
    // The length is counted in bytes after hexBytes has converted the text, not in characters of
    // the text itself. The 4 added is the length word, which counts itself.
    return xint(static_cast<long>(vqtest::hexBytes(body).size()) + 4) + body;
}

// debugReq {12, period, duration, options, host "hostL", file, classes ""}.
std::string perflogBody(int period, int duration, int options, const std::string &file) {
    // This has the layout of the other debug requests, with the period where they carry the level
    // and the duration where they carry the class mask. A value not given on the command line goes
    // out as 0, so -o alone is 0, 0, 1 and an empty file name.
    return xint(12) + xint(period) + xint(duration) + xint(options) + xstr("hostL") + xstr(file) + xstr("");
}

// The first word of request 120 tells the actions apart: 1 starts, 2 stops, 3 sets the period. The
// period travels as text, and is "0" for stop and for a start without a value.
TEST(PerfmonProgram, ControlRequestsAndRefusals) {
    // Rows that fail on their arguments expect no request at all. Answer 264 to setperiod has its
    // own message, which repeats the period asked for, and still exits with 255.
    qzt::runCases({
        {"start below the range sends nothing", {"perfmon", "start", "59"}, "", "", kRange, 255, {}},
        {"setperiod not a number", {"perfmon", "setperiod", "abc"}, "", "", kRange, 255, {}},
        {"setperiod 60",
         {"perfmon", "setperiod", "60"},
         answer(120, 0),
         "Sampling period reset to sampling period: 60 seconds.\n",
         "",
         0,
         {{120, ctrlBody(3, "60")}}},
        {"period already in force",
         {"perfmon", "setperiod", "60"},
         answer(120, 264),
         "",
         "Current sampling period has already been set to 60 second(s). Ignored.\n",
         255,
         {{120, ctrlBody(3, "60")}}},
        {"start without a period sends 0",
         {"perfmon", "start"},
         answer(120, 0),
         "Performance metric sampling started.\n",
         "",
         0,
         {{120, ctrlBody(1, "0")}}},
        {"stop refused",
         {"perfmon", "stop"},
         answer(120, 17),
         "",
         "User permission denied\n",
         255,
         {{120, ctrlBody(2, "0")}}},
        {"stop",
         {"perfmon", "stop"},
         answer(120, 0),
         "Performance metric sampling stopped.\n",
         "",
         0,
         {{120, ctrlBody(2, "0")}}},
        {"unknown word", {"perfmon", "foo"}, "", "", "Invalid command <foo>\n\n" + kUsage, 254, {}},
        {"no word", {"perfmon"}, "", "", kUsage, 254, {}},
        {"view with a word", {"perfmon", "view", "x"}, "", "", kUsage, 254, {}},
        {"start with two words", {"perfmon", "start", "120", "x"}, "", "", kUsage, 254, {}},
        {"setperiod without a value", {"perfmon", "setperiod"}, "", "", kUsage, 254, {}},
    });
}

// A view reply of fourteen metrics; entry 10 is the descriptor metric with
// the used and total texts given.
std::string viewBody(const std::string &used, const std::string &total) {
    // The header words are the number of metrics, the sample period, the start time and the end of
    // the last sample. With 60, 0 and 120 the view shows 60 seconds, 00:00:00 and 00:02:00.
    std::string body = xint(14) + xint(60) + xint(0) + xint(120);
    // Last, max and min differ from entry to entry, so a row with swapped columns or the wrong
    // entry shows up. The minimum is -i to cover negative figures: entry 3 carries 3, 6, -3, 7 and
    // total "93".
    for (int i = 0; i < 14; i++) {
        // The descriptor metric uses the element differently: the used count sits in the name
        // field and the limit in the total field, both as text. Its last value, 5, is not printed,
        // but it must not be -1, which marks the metric as not available.
        if (i == 10)
            body += metric(used, 5, 0, 0, 0, total);
        else
            body +=
                metric("metric" + std::to_string(i), i, 2 * i, -i, 7, i < 11 ? "9" + std::to_string(i) : "-");
    }
    return body;
}

// The view of viewBody with the given descriptor line.
std::string viewOut(const std::string &fdLine) {
    // The fourteen entries are spread by position: 0 to 9 fill the first table, 10 becomes the
    // descriptor line and 11 to 13 form the scheduler table.
    std::string want =
        "Performance monitor start time:\tThu Jan  1 00:00:00 \n"
        "End time of last sample period:\tThu Jan  1 00:02:00 \n"
        "Sample period:                  60 Second(s)\n" +
        kRule + "\n" + "Metrics                                Last     Max     Min     Avg     Total\n" +
        kRule + "\n";
    // Rows as the table's column formats lay them out.
    want += "metric0                                   0       0       0       7        90\n";
    want += "metric1                                   1       2      -1       7        91\n";
    for (int i = 2; i < 10; i++) {
        char row[128];
        // The widths add up to 35 + 4 * 8 + 10 = 77 characters, and with the newline and the
        // terminating null a row needs 79 of the 128 bytes.
        snprintf(row, sizeof row, "%-35s%8d%8d%8d%8d%10s\n", ("metric" + std::to_string(i)).c_str(), i, 2 * i,
                 -i, 7, ("9" + std::to_string(i)).c_str());
        want += row;
    }
    // The descriptor line comes from the caller with its newline, since it is the one part that
    // varies between the view tests.
    want += "\n" + kRule +
            "\nFile Descriptor Metrics                Free         Used                Total\n" + kRule +
            "\n" + fdLine;
    // The scheduler table has no Total column, so the "-" that viewBody puts in the totals of
    // entries 11 to 13 must not appear.
    want += "\n" + kRule + "\nScheduler Metrics                       Last     Max     Min     Avg\n" +
            kRule + "\n";
    want += "metric11                                 11      22     -11       7\n";
    want += "metric12                                 12      24     -12       7\n";
    want += "metric13                                 13      26     -13       7\n";
    return want;
}

// The free column is worked out by the command, as 1024 - 100 = 924; the reply holds just the
// other two figures. Request 121 is expected with an empty body.
TEST(PerfmonProgram, ViewPrintsTheTwoTables) {
    // 100 descriptors used of 1024.
    qzt::runCases(
        {{"view",
          {"perfmon", "view"},
          answer(121, 0, viewBody("100", "1024")),
          viewOut("HBD file descriptor usage               924          100                 1024\n"),
          "",
          0,
          {{121, ""}}}});
}

// The descriptor texts are the master's: the free count is their
// difference only when both are counts within the 64-bit range (below 0 when
// more are used than there are); otherwise the free column shows "-".
TEST(PerfmonProgram, ViewDescriptorFiguresOutOfRange) {
    // The counts are kept as text because several of them, such as "12x" or 9223372036854775808,
    // could not be held in a 64-bit number. A used count of 9223372036854775807 against a total of
    // 0 still gives a figure, as its negative fits. Taking 1 from the lowest 64-bit value would
    // overflow, and that row expects "-".
    struct Fd {
        const char *what, *used, *total, *line;
    } cases[] = {
        {"the 64-bit extremes", "0", "9223372036854775807",
         "HBD file descriptor usage          9223372036854775807            0  9223372036854775807\n"},
        {"all used", "1024", "1024",
         "HBD file descriptor usage                 0         1024                 1024\n"},
        {"a total of the lowest 64-bit value", "1", "-9223372036854775808",
         "HBD file descriptor usage                 -            1 -9223372036854775808\n"},
        {"a used count of the lowest 64-bit value", "-9223372036854775808", "1",
         "HBD file descriptor usage                 - -9223372036854775808                    1\n"},
        {"a total beyond the 64-bit range", "1", "9223372036854775808",
         "HBD file descriptor usage                 -            1  9223372036854775808\n"},
        {"more used than there are", "2048", "1024",
         "HBD file descriptor usage             -1024         2048                 1024\n"},
        {"every count used of the largest total", "9223372036854775807", "0",
         "HBD file descriptor usage          -9223372036854775807 9223372036854775807                    0\n"},
        {"negative counts", "-5", "-1",
         "HBD file descriptor usage                 -           -5                   -1\n"},
        {"not numbers", "abc", "12x",
         "HBD file descriptor usage                 -          abc                  12x\n"},
        {"empty texts", "", "",
         "HBD file descriptor usage                 -                                  \n"},
    };
    std::vector<qzt::Case> runs;
    // Everything but the descriptor texts is the same in each run, so an odd count must not
    // disturb the tables around its line.
    for (const Fd &c : cases)
        runs.push_back({c.what,
                        {"perfmon", "view"},
                        answer(121, 0, viewBody(c.used, c.total)),
                        viewOut(c.line),
                        "",
                        0,
                        {{121, ""}}});
    qzt::runCases(runs);
}

// These replies leave out something the full view relies on: a finished sample, the descriptor
// metric, the body, or elements to match the count.
TEST(PerfmonProgram, ViewEdgeReplies) {
    // With no sample finished, dashes stand for the end time, padded to the width of a printed
    // date.
    std::string head =
        "Performance monitor start time:\tThu Jan  1 00:00:00 \n"
        "End time of last sample period:\t---                 \n"
        "Sample period:                  60 Second(s)\n" +
        kRule + "\n";
    // Eleven metrics, the descriptor metric not available: no block.
    std::string noFd = xint(11) + xint(60) + xint(0) + xint(60);
    // Entry 10 has -1 as its last value, which suppresses the whole descriptor block, its title
    // included.
    for (int i = 0; i < 11; i++) noFd += metric("m", i == 10 ? -1 : 1, 1, 1, 1, "t");
    std::string noFdOut;
    noFdOut =
        "Performance monitor start time:\tThu Jan  1 00:00:00 \n"
        "End time of last sample period:\tThu Jan  1 00:01:00 \n"
        "Sample period:                  60 Second(s)\n" +
        kRule + "\nMetrics                                Last     Max     Min     Avg     Total\n" + kRule +
        "\n";
    // Eight of the eleven elements are expected as rows here, three fewer than the count in the
    // header.
    for (int i = 0; i < 8; i++)
        noFdOut += "m                                         1       1       1       1         t\n";
    // The scheduler title and column heads are printed even though no row follows them.
    noFdOut += "\n" + kRule + "\nScheduler Metrics                       Last     Max     Min     Avg\n" +
               kRule + "\n";
    // An answer without a body is no error: nothing is printed and the status is 0. A body that
    // stops after two words, or one that claims 0x7fffffff elements and holds none, must end in
    // the decode message with no part of a table on standard output.
    qzt::runCases({
        {"no full period yet",
         {"perfmon", "view"},
         answer(121, 0, xint(0) + xint(60) + xint(0) + xint(30)),
         head + "No performance metric data available. Please wait until first sample period ends in 30 "
                "second(s).\n",
         "",
         0,
         {{121, ""}}},
        {"descriptor metric not available",
         {"perfmon", "view"},
         answer(121, 0, noFd),
         noFdOut,
         "",
         0,
         {{121, ""}}},
        {"reply without a body", {"perfmon", "view"}, answer(121, 0), "", "", 0, {{121, ""}}},
        {"body that does not decode",
         {"perfmon", "view"},
         answer(121, 0, xint(3) + xint(60)),
         "",
         "XDR encode/decode error\n",
         255,
         {{121, ""}}},
        {"count the body cannot hold",
         {"perfmon", "view"},
         answer(121, 0, xint(0x7fffffff) + xint(60) + xint(0) + xint(120)),
         "",
         "XDR encode/decode error\n",
         255,
         {{121, ""}}},
        {"refused", {"perfmon", "view"}, answer(121, 17), "", "User permission denied\n", 255, {{121, ""}}},
    });
}

// The request goes out under number 29, like the daemon debug commands, and a refusal by the
// master carries the same "Operation denied by HBD" prefix.
TEST(PerflogProgram, RequestAndRefusals) {
    // A period of 0 typed by the user is refused, although 0 is also what the request carries when
    // -t is absent. The file name is refused when it mixes slash and backslash, or when it ends in
    // a slash and so names no file.
    qzt::runCases({
        {"-o alone", {"perflog", "-o"}, answer(29, 0), "", "", 0, {{29, perflogBody(0, 0, 1, "")}}},
        {"all values, refused",
         {"perflog", "-t", "10", "-d", "5", "-f", "/tmp/p.log"},
         answer(29, 17),
         "",
         "Operation denied by HBD: User permission denied\n",
         255,
         {{29, perflogBody(10, 5, 0, "/tmp/p.log")}}},
        {"period 0",
         {"perflog", "-t", "0"},
         "",
         "",
         "Command denied. Incorrect value. Value for performance logging period must be greater than 0\n",
         255,
         {}},
        {"negative duration",
         {"perflog", "-d", "-5"},
         "",
         "",
         "Command denied. Incorrect value. Value for performance logging duration must be greater than 0\n",
         255,
         {}},
        {"slash and backslash",
         {"perflog", "-f", "a/b\\c"},
         "",
         "",
         "Command denied. Invalid file name\n",
         255,
         {}},
        {"directory only",
         {"perflog", "-f", "/tmp/"},
         "",
         "",
         "Command denied. File name is needed after the path\n",
         255,
         {}},
    });
}

}  // namespace
