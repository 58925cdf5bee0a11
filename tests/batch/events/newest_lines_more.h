// Record lines of the forwarding, signal, message, forced-start and
// provisioning records in the newest layout, every field filled: quotes
// inside strings, job ids above 2^32, lists of more than one entry, remote
// results and embedded start data. Written by hand from the field tables.
#pragma once

#include <string>
#include <vector>

namespace evtest {

inline std::vector<std::string> newestLinesMore() {
    const std::string h = " \"9.11\" 1700000000";
    const std::string start =
        " 4321 4 777 776 2.0 2 \"hostA\" \"hostB\" \"pre\" \"post\" 8 \"ug\" 3 \"info\" 100 2 \"select[mem>1]\""
        " \"src\" 4294967297 \"dst\" 8589934593 1 \"net\"\"1\" 2 \"\" 9";
    return {
        "\"JOB_FORWARD\"" + h + " 4321 2 \"c\"\"l\" \"hostA\" \"hostB\" 3 5 \"src\" 4294967297 8589934593"
                                " \"select[mem>1]\"",
        "\"JOB_ACCEPTACK\"" + h + " 4321 3 5 \"src\" 4294967297 \"d\"\"st\" 8589934593",
        "\"JOB_STAT_ACK\"" + h + " 4321 7 3 \"src\" 4294967297 \"dst\" 8589934593",
        "\"JOB_SIGNAL\"" + h + " 4321 1001 2 \"SIG\"\"KILL\" 3 \"user1\" \"src\" 4294967297 \"dst\" 8589934593",
        "\"JOB_MSG\"" + h + " 1001 4321 5 1 \"from\" \"to\" \"hello \"\"you\"\"\" 3",
        "\"JOB_MSG_ACK\"" + h + " 1001 4321 5 1 \"\" \"to\" \"\" 3",
        "\"JOB_FORCE\"" + h + " 4321 1001 3 16 2 \"hostA\" \"hostB\" \"user1\" \"run \"\"now\"\"\" 2 1 \"rc\" \"ctl\" 2"
                              " 4294967297 5 1 8589934593 12",
        "\"JOB_PROVISION_START\"" + h + " 4321 3 \"req\"\"1\" 128 1" + start + " \"hostM\"",
        "\"JOB_PROVISION_START\"" + h + " 4321 3 \"req1\" 0 0",
        "\"JOB_PROVISION_END\"" + h + " 4321 3 \"req1\" 128 2 2 \"hostA\" \"hostB\" 1 \"hostC\" \"hostM\"",
    };
}

}  // namespace evtest
