// Hosts files with a UTF-8 byte-order mark at the start, without one, with
// one that opens a later line and with an incomplete one, for the tests of
// the readers of the file: in each, "second" stands for 10.2.2.2, and
// "first" stands for 10.1.1.1 where the mark is at the start or missing (a
// mark anywhere else is data, and that line's address is no 10.1.1.1).
#pragma once

#include <string>
#include <vector>

namespace hostsmark {

struct MarkedFile {
    const char *name;
    std::string text;
    bool first;  // "first" stands for 10.1.1.1
};

inline std::vector<MarkedFile> markedFiles() {
    const std::string mark = "\xEF\xBB\xBF", second = "10.2.2.2 second\n";
    return {
        {"mark at the start", mark + "10.1.1.1 first\n" + second, true},
        {"no mark", "10.1.1.1 first\n" + second, true},
        {"mark on a later line", second + mark + "10.1.1.1 first\n", false},
        {"incomplete mark", "\xEF\xBB" "10.1.1.1 first\n" + second, false},
    };
}

}  // namespace hostsmark
