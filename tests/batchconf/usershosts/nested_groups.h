// Group files in which every group names both groups of the level below:
// level 1 is gNa and gNb over plain members, and each later level's two
// groups gLa and gLb list g(L-1)a and g(L-1)b, so a group of level L is
// reached through 2^(L-1) paths while the file grows by two lines a level.
// The hosts-file and users-file tests and the readers' benchmarks read them.
#pragma once

#include <string>

namespace nestedfix {

// The group rows of the levels: "g1a (a b)", "g1b (b c)", then the nested
// ones, one per line.
inline std::string nestedRows(int levels, const std::string &a, const std::string &b, const std::string &c) {
    std::string rows = "g1a (" + a + " " + b + ")\ng1b (" + b + " " + c + ")\n";
    for (int l = 2; l <= levels; l++) {
        std::string below = "g" + std::to_string(l - 1);
        for (const char *side : {"a", "b"})
            rows += "g" + std::to_string(l) + side + " (" + below + "a " + below + "b)\n";
    }
    return rows;
}

// The top group of the levels.
inline std::string topGroup(int levels) { return "g" + std::to_string(levels) + "a"; }

// A hosts file over hostA, hostB and hostC: the levels, gx (top ~hostA), gy
// (top) administered by root, and the compute unit cu1 (top) of type
// enclosure (the unit type list must then be "enclosure").
inline std::string nestedHostsFile(int levels) {
    std::string top = topGroup(levels);
    return "Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
           "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\n" +
           nestedRows(levels, "hostA", "hostB", "hostC") + "gx (" + top +
           " ~hostA)\nEnd HostGroup\n"
           "Begin HostGroup\nGROUP_NAME GROUP_MEMBER GROUP_ADMIN\ngy (" +
           top +
           ") (root)\nEnd HostGroup\n"
           "Begin ComputeUnit\nNAME MEMBER TYPE\ncu1 (" +
           top + ") enclosure\nEnd ComputeUnit\n";
}

// A users file over u1, u2 and u3: the levels and the limit row top@ 5.
inline std::string nestedUsersFile(int levels) {
    return "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\n" + nestedRows(levels, "u1", "u2", "u3") +
           "End UserGroup\nBegin User\nUSER_NAME MAX_JOBS\n" + topGroup(levels) + "@ 5\nEnd User\n";
}

}  // namespace nestedfix
