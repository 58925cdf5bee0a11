// One record line per record code the writer writes, in the newest layout
// with every field filled: quotes inside strings, job ids above 2^32, lists
// of more than one entry. Written by hand from the field tables.
#pragma once

#include <string>
#include <vector>

namespace evtest {

// Supplies sample event record lines with hand-chosen values. newestLines joins each quoted record
// name, a shared head and a body into one string; the long JOB_MODIFY2 body is built first, and
// this usage text of 19 numbers goes into both JOB_STATUS and NBD_UNREPORTED_STATUS. From the
// third number on, each value equals its place, so a skipped or swapped field shows up. The vector
// is built anew on each call.
inline const char *const kRusage = " 1.500000 2.250000 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19";

// One line per record code in the newest layout, every field filled: quotes
// inside strings, job ids above 2^32, lists of more than one entry.
inline std::vector<std::string> newestLines() {
    // The version and event time that follow the record name. It ends without a blank, so a body
    // has to begin with its own.
    const std::string h = " \"9.11\" 1700000000";
    // Adjacent literals are joined with nothing between them, so each piece starts with a blank;
    // without it two fields would run together. The ids 4294967297 and 8589934593 are 2^32+1 and
    // 2^33+1, so both would shrink to 1 if cut to 32 bits.
    const std::string modify2 =
        " \"4321[3]\" 1652493887 3990402 0 1001 \"user1\" 1700000000 18 4 0 0 15 0 \"job\"\"name\" \"normal\" 2"
        " \"hostA\" \"hostB\" \"select[mem>1]\" 1 2 3 4 5 6 7 8 9 10 -1 \"hs\" \"done(1)\" \"te\" \"/home/u\""
        " \"in\" \"out\" \"err\" \"cmd\" 600 \"/chk\" 1 \"sub\"\"f\" \"exec\" 3 \"jobfile\" \"hostA\" \"/cwd\""
        " \"pre\" \"mail\" \"proj\" 0 8 \"/bin/sh\" \"sht\" \"ug\" \"exc\" 0 \"inspool\" \"cmdspool\" 50"
        " \"rsv1\" \"/jg\" \"sla1\" \"ext\" \"warnact\" 30 \"lic\" 3733 0 \"app1\" \"sps\" \"post\" 3600 64"
        " \"1 2\" 120 10 \"notify\" \"desc\" 2 5 \"v5\" 7 \"v7\" \"src\" 4294967297 \"dst\" 8589934593 128 0"
        " 1 \"clusterA\" 2 1 \"rc\" \"ctl\" 1 4294967297 1 8589934593 3 \"/out\" \"tmpl\" \"vmact\" 1 2 3"
        " \"mpi(2)\"";
    // A list is a count and then that many entries, so both must change together: LOAD_INDEX has 3
    // and three names. In JOB_SWITCH the 2 before "rc" announces two remote results: the first has
    // two succeeded ids, 4294967297 and 5, and one failed id, 8589934593, with reason 12; the
    // second is empty with two zero counts. Host names stand bare in JOB_STATUS but quoted in MIG.
    // The strings carry no line end.
    return {
        "\"JOB_STATUS\"" + h + " 4294967 64 3 4 12.5000 1700000100 1" + kRusage +
            " 0 7 3 2 hostA 10 20 30 40 0 hostB 1 2 3 4 0 500 250 \"src\"\"c\" 4294967297 \"dst\" 8589934593 96 5",
        "\"JOB_SWITCH\"" + h +
            " 1001 4321 \"normal\" 3 \"user\"\"1\" \"src\" 4294967297 \"dst\" 8589934593 2 2 \"rc\" \"ctl1\" 2"
            " 4294967297 5 1 8589934593 12 \"\" \"\" 0 0",
        "\"JOB_MOVE\"" + h + " 1001 4321 2 1 3 \"user1\" 1 1 \"rc\" \"id\" 0 0",
        "\"QUEUE_CTRL\"" + h + " 2 \"normal\" 0 \"root\" \"closed for \"\"maintenance\"\"\"",
        "\"HOST_CTRL\"" + h + " 1 \"hostA\" 0 \"admin\" \"msg\"",
        "\"HBD_DIE\"" + h + " \"master1\" 12 202 \"reconfig\"",
        "\"UNFULFILL\"" + h + " 4321 1 2 3 4 60 0 7",
        "\"LOAD_INDEX\"" + h + " 3 \"r15s\" \"r1m\" \"u\"\"t\"",
        "\"CHKPNT\"" + h + " 4321 600 777 1 2 3 \"src\" 4294967297 \"dst\" 8589934593",
        "\"MIG\"" + h + " 4321 2 \"hostA\" \"hostB\" 1001 3 \"user1\" 4 5 \"src\" 4294967297 \"dst\" 8589934593",
        "\"CAL_NEW\"" + h + " 1001 7 \"cal1\" \"desc \"\"q\"\"\" \"(* * * 8:00-17:00)\"",
        "\"CAL_MODIFY\"" + h + " 1001 7 \"cal1\" \"\" \"x\"",
        "\"CAL_DELETE\"" + h + " 1001 0 \"cal1\" \"\" \"\"",
        "\"JOB_EXECUTE\"" + h +
            " 4321 1001 555 \"/home/u/w\" \"/home/u\" \"user1\" 556 3 \"info\" 3600 \"mem=10\" 2 100 \"src\""
            " 4294967297 \"dst\" 8589934593 \"/out\" 9",
        "\"JOB_REQUEUE\"" + h + " 4321 3",
        "\"JOB_SIGACT\"" + h + " 4321 60 777 4 5 6 1 \"SIG_\"\"CHKPNT\" 3 2 0",
        "\"NBD_JOB_STATUS\"" + h + " 4321 32 1 2 777 9 60 3 4 5 6 3 15 2 2 hostA 1 2 3 4 hostB 5 6 7 8 11",
        "\"JOB_START_ACCEPT\"" + h + " 4321 777 776 3 \"src\" 4294967297 \"dst\" 8589934593 9",
        "\"CAL_UNDELETE\"" + h + " 1001 0 \"cal1\" \"d\" \"e\"",
        "\"JOB_CLEAN\"" + h + " 4321 3",
        "\"JOB_EXCEPTION\"" + h + " 4321 1 2 1700000050 4 3",
        "\"GRP_ADD\"" + h + " 1001 1700000000 131072 \"/grp/a\" \"/grp/b\" \"user1\" \"done(1)\" \"\" 1 2 \"sla1\" 100 2",
        "\"GRP_MOD\"" + h + " 1001 -5 0 \"/grp/a\" \"/grp/\"\"c\" \"user1\" \"\" \"t\" 0 0 \"\" -1 1",
        "\"GRP_CTRL\"" + h + " 1001 1 2 \"/grp/a\" \"user1\"",
        "\"JOB_MODIFY2\"" + h + modify2,
        "\"GRP_STATUS\"" + h + " \"/grp/a\" 2 1",
        "\"NBD_UNREPORTED_STATUS\"" + h + " 4321 777 778 779 64 1 2" + kRusage +
            " 1001 0 \"/cwd\" \"/home\" \"user1\" 5 6 7 8 3 100 200 10 20 2 1 1 2 3 4321 4 5 6 4321 777 3 1 hostA"
            " 1 2 3 4 500 250 \"/out\"",
        "\"EVENT_HGHOST_CTRL\"" + h + " 1 \"hostA\" \"grp1\" 0 \"admin\" \"msg\"",
        "\"JOB_ACCEPT\"" + h + " 4321 4294967297 \"c\"\"1\" 3 1 \"dst\" 8589934593",
        "\"HBD_START\"" + h + " \"master1\" \"cl\" 10 5",
        "\"JOB_SWITCH2\"" + h +
            " 1001 4321 \"normal\" \"user1\" 2 1 10 1 20 30 2 \"src\" 4294967297 \"dst\" 8589934593 1 1 \"rc\""
            " \"id\" 1 4294967297 0",
    };
}

}  // namespace evtest
