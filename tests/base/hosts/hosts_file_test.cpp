/*
 * Checks the host-range grammar, the hosts file scans by name and by address, the name cache built
 * from that file and the registered-hosts cache, mostly by running tables of inputs against
 * expected results. The range tests call free functions and need no setup. The others run on a
 * fixture that holds one instance, st, and a temporary directory: start() writes a hosts file and
 * initialises the instance, which also fills the name cache unless it is disabled. That load
 * happens once per instance, so tests that go through several files reset st before each start().
 * Log lines go to a recorder that lies outside the fixture and has to be cleared between uses.
 */
#include "base/hosts/hosts_file.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/hosts/ns_log_hook.h"
#include "base/wire/sockaddr_util.h"
#include "tests/base/hosts/marked_hosts.h"
#include "tests/support/address_limit.h"
#include "tests/support/log_record.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

using Names = std::vector<std::string>;

using vqtest::logged;

// The storage is zeroed first, so the port and padding are 0. The result of inet_pton is not
// looked at: text has to be a dotted IPv4 address, since anything else leaves 0.0.0.0.
struct sockaddr_storage v4(const char *text) {
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    auto *in = reinterpret_cast<struct sockaddr_in *>(&ss);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, text, &in->sin_addr);
    return ss;
}
// Gives a view of the caller's storage, not a copy, so ss has to outlive the use of the pointer.
const struct sockaddr *sa(const struct sockaddr_storage &ss) {
    return reinterpret_cast<const struct sockaddr *>(&ss);
}

// Reads the node as a sockaddr_in without looking at its family, so it fits IPv4 records only. The
// IPv6 test therefore compares family, length and name instead.
std::string addrOf(const struct addrinfo *ai) {
    char text[64] = "";
    inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(ai->ai_addr)->sin_addr, text,
              sizeof(text));
    return text;
}

// Every name a pattern stands for, from an empty buffer on (at most 20).
std::vector<std::string> expand(const char *pattern) {
    std::vector<std::string> out;
    // buf is both input and output: each call reads the name it holds and overwrites it with the
    // one that follows, and an empty buffer asks for the first. The limit of 20 turns an
    // enumeration that never ends into a failed comparison instead of a hang.
    char buf[NS_RANGE_NAME_SIZE] = "";
    while (out.size() < 20 && nextAlphaNumericRange(buf, pattern) != nullptr) out.push_back(buf);
    return out;
}

// ---- Range grammar ----

TEST(RangeGrammar, SyntaxTable) {
    // Empty entries between commas are accepted, as are blanks around a value or around the whole
    // pattern. A blank inside a value, a missing range end, a mix of digits and letters, and text
    // after the closing bracket are not. A pattern without a name before the bracket is refused
    // too.
    const struct {
        const char *pattern;
        int valid;
    } cases[] = {
        {"[1-3]", 0},         {"blade[1-3]x", 0},   {"blade[1-a]", 0},   {"blade[ab]", 0},
        {"blade[1-2-3]", 0},  {"blade", 0},         {"", 0},             {"blade]1[", 0},
        {"blade[1 2]", 0},    {"blade[1-]", 0},     {"blade[a,1]", 0},   {"blade[1a]", 0},
        {"node[99999999999]", 0}, {"node[.]", 0},
        {"node[1-3,7]", 1},   {"rack[a-c]", 1},     {"blade[01-03]", 1}, {"node[]", 1},
        {"  node[1-3] \t", 1}, {"node[,1,,2]", 1},  {"node[ 1 , 2 ]", 1}, {"node[1--3]", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(checkRangeSyntax(c.pattern), c.valid) << c.pattern;
    }
    // A null pattern gets the same answer as an empty one: not valid, and no crash.
    EXPECT_EQ(checkRangeSyntax(static_cast<const char *>(nullptr)), 0);
}

TEST(RangeGrammar, FieldTable) {
    // The kinds are 0 for a number, 1 for a single letter and -1 for neither. A dot after digits
    // still counts as a number, while one after a letter does not.
    const struct {
        const char *field;
        int kind;
    } cases[] = {
        {"5", 0}, {" 12 ", 0}, {"007", 0}, {"1.", 0}, {"a", 1}, {" Z\t", 1},
        {"ab", -1}, {"1a", -1}, {"", -1}, {"  ", -1}, {"1 2", -1}, {"a.", -1},
    };
    for (const auto &c : cases) {
        // chkRangeField takes a writable string and cuts trailing blanks off in place, as the
        // check on "42  " below shows, so it gets a copy and not the literal from the table.
        std::string copy = c.field;
        EXPECT_EQ(chkRangeField(copy.data()), c.kind) << '"' << c.field << '"';
    }
    char trimmed[] = "42  ";
    chkRangeField(trimmed);
    EXPECT_STREQ(trimmed, "42");
}

TEST(RangeGrammar, EnumerationTable) {
    using V = std::vector<std::string>;
    // Values come in the order they are written, not sorted: [3,1-2] gives 3, 1, 2. Leading zeros
    // are dropped, and a range that runs backwards gives its start alone. In [Y-b] the six ASCII
    // characters between Z (90) and a (97) are skipped. A pattern with invalid syntax comes back
    // once as a plain name, while empty brackets give nothing.
    const std::pair<const char *, V> cases[] = {
        {"node[3,1-2]", {"node3", "node1", "node2"}},
        {"rack[x-z]", {"rackx", "racky", "rackz"}},
        {"blade[01-03]", {"blade1", "blade2", "blade3"}},
        {"node[1-3,7]", {"node1", "node2", "node3", "node7"}},
        {"hostA", {"hostA"}},
        {"blade[ab]", {"blade[ab]"}},
        // A value named twice comes once, and the enumeration ends.
        {"node[1-3,2]", {"node1", "node2", "node3"}},
        {"node[2,1-3,1-4]", {"node2", "node1", "node3", "node4"}},
        {"node[5-3]", {"node5"}},
        {"node[0-0]", {"node0"}},
        {"node[]", {}},
        {"rack[Y-b]", {"rackY", "rackZ", "racka", "rackb"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(expand(c.first), c.second) << c.first;
    }
}

// The enumeration keeps no state but the buffer, so it can resume from a name the caller supplies.
// For node2x the index is read as 2 and the trailing x is ignored, which leads to node3. A name
// with another prefix, or with an index outside the pattern, has no successor and gives null.
TEST(RangeGrammar, EnumerationContinuesFromAnyName) {
    char buf[NS_RANGE_NAME_SIZE] = "node2x";
    ASSERT_NE(nextAlphaNumericRange(buf, "node[1-3]"), nullptr);
    EXPECT_STREQ(buf, "node3");
    strcpy(buf, "rack5");
    EXPECT_EQ(nextAlphaNumericRange(buf, "node[1-3]"), nullptr);
    strcpy(buf, "node9");
    EXPECT_EQ(nextAlphaNumericRange(buf, "node[1-3]"), nullptr);
    EXPECT_EQ(nextAlphaNumericRange(nullptr, "node[1-3]"), nullptr);
    EXPECT_EQ(nextAlphaNumericRange(buf, ""), nullptr);
}

// Two cases differ here: a name built from a valid range that does not fit gives null, whereas a
// plain name that is too long is cut and still returned.
TEST(RangeGrammar, LongNamesStayInTheBuffer) {
    std::string prefix(1100, 'p');
    std::string pattern = prefix + "[1-2]";
    char buf[NS_RANGE_NAME_SIZE] = "";
    EXPECT_EQ(nextAlphaNumericRange(buf, pattern.c_str()), nullptr);
    // An invalid pattern stands for itself, cut to the buffer.
    std::string plain(2000, 'q');
    // The buffer has to be emptied again, because any text in it would be taken as the name to
    // continue from.
    buf[0] = '\0';
    ASSERT_NE(nextAlphaNumericRange(buf, plain.c_str()), nullptr);
    EXPECT_EQ(strlen(buf), NS_RANGE_NAME_SIZE - 1u);
}

TEST(RangeGrammar, MembershipTable) {
    // The index is compared by value, so blade02 is in [1-3], and text behind the digits is
    // ignored. The prefix is case-sensitive. 98 is the character code of b, yet node98 is not in
    // [a-c]: numbers and letters are kept apart. An invalid pattern such as blade[ab] contains
    // nothing, not even its own text, although the enumeration hands that text back. An index too
    // large for an int is simply no member.
    const struct {
        const char *host;
        const char *pattern;
        int in;
    } cases[] = {
        {"blade02", "blade[1-3]", 1}, {"blade2x", "blade[1-3]", 1}, {"Blade2", "blade[1-3]", 0},
        {"blade4", "blade[1-3]", 0},  {"blade", "blade[1-3]", 0},   {"  blade3", "blade[1-3]", 1},
        {"node7", "node[1-3,7]", 1},  {"nodeb", "node[a-c]", 1},    {"node98", "node[a-c]", 0},
        {"nodeb", "node[1-3]", 0},    {"blade[ab]", "blade[ab]", 0}, {"", "blade[1-3]", 0},
        {"node99999999999999", "node[1-3]", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nodeInAlphaNumericRange(c.host, c.pattern), c.in) << c.host << " " << c.pattern;
    }
    EXPECT_EQ(nodeInAlphaNumericRange(nullptr, "blade[1-3]"), 0);
    EXPECT_EQ(nodeInAlphaNumericRange("blade1", nullptr), 0);
}

// Runs of delimiters count as one, and leading ones are skipped, so no empty word is returned. The
// cursor moves past what was handed out, and null marks the end of the text.
TEST(RangeGrammar, WordReader) {
    const char *cursor = ",,1-3,,7";
    EXPECT_STREQ(my_getNextWordSet(&cursor, ","), "1-3");
    EXPECT_STREQ(my_getNextWordSet(&cursor, ","), "7");
    EXPECT_EQ(my_getNextWordSet(&cursor, ","), nullptr);
    std::string longWord(3000, 'w');
    cursor = longWord.c_str();
    // A word longer than 2047 characters comes in pieces: the cursor stops right behind the part
    // returned, so 3000 - 2047 = 953 characters are left for the next call.
    EXPECT_EQ(strlen(my_getNextWordSet(&cursor, ",")), 2047u);
    EXPECT_EQ(strlen(cursor), 3000u - 2047u);
}

// ---- The hosts file and the registered-hosts cache, on an instance of
// ---- their own ----

class HostsFile : public ::testing::Test {
protected:
    // The hook and log class are set here as well as in start(), because some tests work on st
    // without calling start() and still expect their log lines. Lines recorded by an earlier test
    // are dropped first, or logged() could match one of those.
    void SetUp() override {
        vqtest::loggedLines().clear();
        ns_setSyslogFuncPointer(&st, vqtest::recordLogLine);
        ns_setLogClass(&st, LC_TRACE);
    }
    void TearDown() override { nsResetState_(&st); }
    // The file has to be written before ns_init_, which reads it into the name cache when the
    // cache is enabled. With disableCache the load is skipped and the scans that read the file
    // still work, so a test can look at them alone.
    void start(const std::string &hosts, bool disableCache = false) {
        dir.write("conf/hosts", hosts);
        confDir = dir.file("conf");
        nsInitParams p = {};
        p.configDir = confDir.c_str();
        p.hostCacheDisable = disableCache ? "y" : nullptr;
        p.logFunc = vqtest::recordLogLine;
        p.logClass = LC_TRACE;
        ns_init_(&st, &p);
    }
    // The key has to be in the form the cache uses: lower case and cut at the first dot, so hostA
    // is found under "hosta" and x.y1 under "x". Several names can share a key, and index picks
    // one in the order they were added. Null means no such key or no entry at that index. The
    // entry still belongs to the cache.
    nameCacheEnt *entry(const char *key, int index = 0) {
        hashEnt *e = h_getEnt_(&st.nameCache, key);
        if (e == nullptr || e->hData == nullptr) return nullptr;
        auto *slot = static_cast<nameCacheSlot *>(e->hData);
        return index < slot->count ? slot->array[index] : nullptr;
    }

    nsState st;
    vqtest::TempDir dir;
    std::string confDir;
};

// A failed read of the hosts file is -1, never the end of the file, and
// the line it cut is not handed out as a line.
TEST(HostsFileLines, ReadErrorIsNoEnd) {
    const std::string text = "10.0.0.1 alpha\n# note\n10.0.0.2 beta gamma\n10.0.0.3 delta";
    const size_t third = text.find("10.0.0.2");
    struct {
        const char *name;
        size_t failAt;
        std::vector<std::string> addrs;
        int last;
    } cases[] = {
        {"at once", 0, {}, -1},
        {"inside the first line", 5, {}, -1},
        {"in the comment line", third - 2, {"10.0.0.1"}, -1},
        {"inside a line", third + 12, {"10.0.0.1"}, -1},
        {"in the last line without newline", text.size() - 2, {"10.0.0.1", "10.0.0.2"}, -1},
        {"no fault", text.size(), {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, 0},
    };
    for (const auto &c : cases) {
        FILE *fp = vqtest::failingStream(text, c.failAt);
        ASSERT_NE(fp, nullptr);
        std::vector<char> line(NS_HOSTS_LINE_MAX + 1);
        std::vector<char *> names(NS_HOSTS_MAX_NAMES);
        char *addr = nullptr;
        int nNames = 0;
        std::vector<std::string> got;
        int rc;
        // The reader returns 1 for a line with data, 0 at the end of the file and -1 on a read
        // error; comment lines are passed over without a return. The address is copied into a
        // string at once, since the next call reuses the line buffer.
        while ((rc = readHostsFileLine(fp, line.data(), &addr, names.data(), NS_HOSTS_MAX_NAMES, &nNames)) == 1)
            got.push_back(addr);
        EXPECT_EQ(got, c.addrs) << c.name;
        EXPECT_EQ(rc, c.last) << c.name;
        if (c.last < 0) {
            // errno is checked before fclose, which may change it.
            EXPECT_EQ(errno, EIO) << c.name;
        }
        fclose(fp);
    }
}

// The overload that takes an instance logs through that instance's hook. A mix of digits and
// letters across the two ends of a range is reported by checkRangeSyntax, a mix inside one value
// by chkRangeField. A name without brackets is ordinary input, so it is logged at debug level and
// not as an error.
TEST_F(HostsFile, GrammarLinesGoThroughTheInstanceHook) {
    const std::pair<const char *, std::pair<int, std::string>> cases[] = {
        {"blade[1-a]", {LOG_ERR, "checkRangeSyntax: blade[1-a] Cannot mix digital and alphabetical indices"}},
        {"[1-3]", {LOG_ERR, "checkRangeSyntax: [1-3] does not contain a name"}},
        {"blade[1-3]x", {LOG_ERR, "checkRangeSyntax: [] do not match in blade[1-3]x"}},
        {"blade", {LOG_DEBUG, "checkRangeSyntax: blade does not contain [, skip the syntax check."}},
        {"blade[ab]", {LOG_ERR, "chkRangeField: Alphabetical field can only be one letter"}},
        {"blade[1a]", {LOG_ERR, "chkRangeField: 1a Cannot mix digital and alphabetical indices"}},
        {"blade[1 2]", {LOG_ERR, "chkRangeField: 1 2 contains illegal range specification, no white spaces between values is allowed"}},
    };
    for (const auto &c : cases) {
        vqtest::loggedLines().clear();
        EXPECT_EQ(checkRangeSyntax(&st, c.first), 0);
        EXPECT_TRUE(logged(c.second.first, c.second.second)) << c.first;
    }
    // Trace lines only: nothing without LC_TRACE.
    ns_setLogClass(&st, 0);
    vqtest::loggedLines().clear();
    EXPECT_EQ(checkRangeSyntax(&st, "blade[1-a]"), 0);
    EXPECT_TRUE(vqtest::loggedLines().empty());
}

// Shared by several tests, which depend on its details: gw stands behind a range, spare lies in a
// comment, the address of badhost does not parse, and foo is an alias on one line and the first
// name on the next. hostA appears on two lines, the second of which ends the file without a
// newline.
const char *kHosts =
    "10.0.0.7 node[1-3] gw\n"
    "10.1.1.1 hostA hostB # spare\n"
    "# a comment\n"
    "   \t \n"
    "bogus badhost\n"
    "10.3.3.3 alias1 foo\n"
    "10.4.4.4 foo\n"
    "10.2.2.2 hostA";

TEST_F(HostsFile, ScanByName) {
    start(kHosts, true);
    // Names match without regard to case, and node2.east.com matches node2 because the shorter
    // name is a run of whole leading labels. For a line that starts with a range, the canonical
    // name is the range's first name, so node2 and gw both report node1. hostA gets one record per
    // line, in file order.
    const struct {
        const char *host;
        std::vector<std::pair<std::string, std::string>> records;  // address, canonical name
    } cases[] = {
        {"HOSTB", {{"10.1.1.1", "hostA"}}},
        {"hostA", {{"10.1.1.1", "hostA"}, {"10.2.2.2", "hostA"}}},
        {"gw", {{"10.0.0.7", "node1"}}},
        {"node2", {{"10.0.0.7", "node1"}}},
        {"node2.east.com", {{"10.0.0.7", "node1"}}},
        // The record whose canonical name is the host itself leads.
        {"foo", {{"10.4.4.4", "foo"}, {"10.3.3.3", "alias1"}}},
        {"node4", {}},
        {"spare", {}},
        {"badhost", {}},
    };
    for (const auto &c : cases) {
        struct addrinfo *ai = getAiFromVQDHostFileByName(&st, c.host);
        std::vector<std::pair<std::string, std::string>> got;
        for (struct addrinfo *p = ai; p != nullptr; p = p->ai_next) {
            EXPECT_EQ(p->ai_family, AF_INET);
            EXPECT_EQ(p->ai_addrlen, sizeof(struct sockaddr_in));
            got.emplace_back(addrOf(p), p->ai_canonname != nullptr ? p->ai_canonname : "");
        }
        EXPECT_EQ(got, c.records) << c.host;
        // Hosts without a record reach this call with a null list, so ns_freeaddrinfo has to
        // accept null.
        ns_freeaddrinfo(ai);
    }
    EXPECT_TRUE(logged(LOG_ERR, "getAiFromVQDHostFileByName: sockaddr_pton() failed for <bogus>"));
    EXPECT_TRUE(logged(LOG_DEBUG, "getAiFromVQDHostFileByName: entering... for <HOSTB>"));
    EXPECT_EQ(getAiFromVQDHostFileByName(&st, ""), nullptr);
    EXPECT_EQ(getAiFromVQDHostFileByName(&st, nullptr), nullptr);
}

TEST_F(HostsFile, ScanByAddress) {
    start(kHosts, true);
    // The name is cut to fit the size given: with 3 there is room for "ho" and the terminator, and
    // the call still succeeds. A size of 0 has no room for a terminator, so the call fails and
    // leaves the buffer untouched.
    const struct {
        const char *addr;
        int size;
        int rc;
        const char *name;
    } cases[] = {
        {"10.1.1.1", 64, 0, "hostA"}, {"10.0.0.7", 64, 0, "node1"}, {"10.2.2.2", 64, 0, "hostA"},
        {"10.1.1.1", 3, 0, "ho"},     {"10.9.9.9", 64, -1, ""},     {"10.1.1.1", 0, -1, ""},
    };
    for (const auto &c : cases) {
        char buf[64] = "";
        struct sockaddr_storage ss = v4(c.addr);
        EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, sa(ss), buf, c.size), c.rc) << c.addr;
        EXPECT_STREQ(buf, c.name) << c.addr;
    }
    EXPECT_TRUE(logged(LOG_INFO, "getNiFromVQDHostFileBySockaddr: sockaddr_pton() failed"));
    // A family other than the internet ones has no address to look for, so the scan fails, as it
    // does for a null address.
    struct sockaddr_storage unix;
    memset(&unix, 0, sizeof(unix));
    unix.ss_family = AF_UNIX;
    char buf[64];
    EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, sa(unix), buf, sizeof(buf)), -1);
    EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, nullptr, buf, sizeof(buf)), -1);
}

// A hosts file saved with CRLF line ends names the same hosts: the carriage
// return ends the last name of a line, as any white space does, in the scans
// and in the name cache alike; so do vertical tabs and form feeds.
TEST_F(HostsFile, CrLfLineEndsNameTheSameHosts) {
    // The lengths put the cut right behind master12: 10 characters of address and blank,
    // NS_HOSTS_LINE_MAX - 19 of filler and 9 for " master12" make exactly NS_HOSTS_LINE_MAX. The
    // carriage return and newline then lie beyond the limit, and the name must still count as
    // whole.
    const std::string longLine =
        "127.0.0.9 " + std::string(NS_HOSTS_LINE_MAX - 8 - 11, 'a') + " master12\r\n";
    ASSERT_EQ(longLine.size(), NS_HOSTS_LINE_MAX + 2);
    start(
        "10.0.0.7 node[1-3] gw\r\n"
        "10.1.1.1 hostA\r\n"
        "10.2.2.2 hostB hostC\r\n"
        "10.3.3.3 ff\fvt\vlast\r\n" +
        longLine);
    const struct {
        const char *host;
        const char *addr;
        const char *canon;
    } cases[] = {
        {"gw", "10.0.0.7", "node1"},        {"node3", "10.0.0.7", "node1"}, {"hostA", "10.1.1.1", "hostA"},
        {"hostC", "10.2.2.2", "hostB"},     {"vt", "10.3.3.3", "ff"},       {"last", "10.3.3.3", "ff"},
        {"master12", "127.0.0.9", nullptr},
    };
    for (const auto &c : cases) {
        struct addrinfo *ai = getAiFromVQDHostFileByName(&st, c.host);
        ASSERT_NE(ai, nullptr) << c.host;
        EXPECT_EQ(addrOf(ai), c.addr) << c.host;
        // The canonical name of the long line is the filler word, so the table leaves it out.
        if (c.canon != nullptr) {
            EXPECT_STREQ(ai->ai_canonname, c.canon) << c.host;
        }
        EXPECT_EQ(ai->ai_next, nullptr) << c.host;
        ns_freeaddrinfo(ai);
    }
    char buf[64] = "";
    struct sockaddr_storage ss = v4("10.1.1.1");
    EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, sa(ss), buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "hostA");
    // start() ran with the cache enabled and has already loaded the file, so this call finds the
    // work done and adds nothing.
    makeNameCacheFromVQDHostFile(&st);
    for (const char *key : {"gw", "hosta", "hostc", "last", "master12"}) {
        nameCacheEnt *e = entry(key);
        ASSERT_NE(e, nullptr) << key;
        EXPECT_EQ(strchr(e->hostName, '\r'), nullptr) << key;
    }
    EXPECT_EQ(entry("hostc")->ai != nullptr ? addrOf(entry("hostc")->ai) : "", "10.2.2.2");
}

// A hosts file saved with a byte-order mark names its first host through
// the scans by name and by address and in the name cache, as the line
// reader reads it; a mark elsewhere is data: that line's address does not
// parse, and it names no host.
TEST_F(HostsFile, ByteOrderMarkAtTheStartIsNoPartOfTheFirstHost) {
    // An empty result stands for no record as well as for more than one, so a match with an
    // address also proves that the record is the sole one. The same holds for cached below.
    auto byName = [&](const char *host) {
        struct addrinfo *ai = getAiFromVQDHostFileByName(&st, host);
        std::string addr = ai != nullptr && ai->ai_next == nullptr ? addrOf(ai) : "";
        ns_freeaddrinfo(ai);
        return addr;
    };
    auto byAddr = [&](const char *addr) {
        char buf[64] = "";
        struct sockaddr_storage ss = v4(addr);
        return getNiFromVQDHostFileBySockaddr(&st, sa(ss), buf, sizeof(buf)) == 0 ? std::string(buf) : "";
    };
    auto cached = [&](const char *key) {
        nameCacheEnt *e = entry(key);
        return e != nullptr && e->ai != nullptr && e->ai->ai_next == nullptr ? addrOf(e->ai) : "";
    };
    for (const auto &f : hostsmark::markedFiles()) {
        // Without the reset the instance would count as loaded, and the cache would keep the hosts
        // of the file before.
        nsResetState_(&st);
        start(f.text);
        EXPECT_EQ(byName("first"), f.first ? "10.1.1.1" : "") << f.name;
        EXPECT_EQ(byAddr("10.1.1.1"), f.first ? "first" : "") << f.name;
        EXPECT_EQ(cached("first"), f.first ? "10.1.1.1" : "") << f.name;
        EXPECT_EQ(byName("second"), "10.2.2.2") << f.name;
        EXPECT_EQ(byAddr("10.2.2.2"), "second") << f.name;
        EXPECT_EQ(cached("second"), "10.2.2.2") << f.name;
    }
}

TEST_F(HostsFile, IPv6LinesNeedTheSwitch) {
    start("2001:db8::5 v6host\n", true);
    // The switch takes no instance, so it holds for the whole process; the test sets it explicitly
    // at the start and puts it back to 0 at the end. Turning it on changes the answer without a
    // new start().
    controlSupport4IPv6(0);
    EXPECT_EQ(getAiFromVQDHostFileByName(&st, "v6host"), nullptr);
    controlSupport4IPv6(1);
    struct addrinfo *ai = getAiFromVQDHostFileByName(&st, "v6host");
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->ai_family, AF_INET6);
    EXPECT_EQ(ai->ai_addrlen, sizeof(struct sockaddr_in6));
    EXPECT_STREQ(ai->ai_canonname, "v6host");
    char buf[64] = "";
    // The address found by name goes straight back into the scan by address, which checks that
    // both directions agree on an IPv6 line.
    EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, ai->ai_addr, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "v6host");
    ns_freeaddrinfo(ai);
    controlSupport4IPv6(0);
}

TEST_F(HostsFile, WithoutFileOrDirectory) {
    // start() is not called, so the first two lookups run without a configuration directory. The
    // third has a directory that holds no hosts file. Both end in a plain "not found", and the
    // second case is logged with the path tried.
    struct sockaddr_storage ss = v4("10.1.1.1");
    char buf[64];
    EXPECT_EQ(getAiFromVQDHostFileByName(&st, "hostA"), nullptr);
    EXPECT_EQ(getNiFromVQDHostFileBySockaddr(&st, sa(ss), buf, sizeof(buf)), -1);
    free(st.configDir);
    st.configDir = strdup(dir.path().c_str());
    EXPECT_EQ(getAiFromVQDHostFileByName(&st, "hostA"), nullptr);
    EXPECT_TRUE(logged(LOG_DEBUG, "getAiFromVQDHostFileByName: failed to open " + dir.path() + "/hosts"));
}

TEST_F(HostsFile, OverlongLineKeepsItsTailOut) {
    // The tail of an over-long line is not read as a line of its own.
    std::string longLine = "10.5.5.5 first " + std::string(1100, 'x') + " 10.6.6.6 sneaky\n";
    // The head takes 15 characters and the run of x another 1100, so the limit of 1,023 falls
    // inside the run and sneaky lies behind it. The names before the cut still count, and reading
    // goes on at the next real line.
    start(longLine + "10.7.7.7 after\n", true);
    struct addrinfo *ai = getAiFromVQDHostFileByName(&st, "sneaky");
    EXPECT_EQ(ai, nullptr);
    ns_freeaddrinfo(ai);
    ai = getAiFromVQDHostFileByName(&st, "first");
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(addrOf(ai), "10.5.5.5");
    ns_freeaddrinfo(ai);
    ai = getAiFromVQDHostFileByName(&st, "after");
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(addrOf(ai), "10.7.7.7");
    ns_freeaddrinfo(ai);
}

// A line is read up to its 1,023rd character: a word that the cut goes
// through names no host, neither in the name cache nor in a scan, while a
// word that ends at the cut is whole.
TEST_F(HostsFile, WordCutAtTheLineLimitNamesNoHost) {
    // The room left for master12 is NS_HOSTS_LINE_MAX - before. With 7 characters left the cut
    // makes "master1", which is a real name on the second line, so a mistake would give that host
    // a wrong address. With 1 left it makes "m"; with 8 or 9 the word is complete.
    const struct {
        const char *name;
        size_t before;  // characters of the line before "master12"
        bool whole;     // master12 is a name of the line
    } cases[] = {
        {"cut after master1", NS_HOSTS_LINE_MAX - 7, false},
        {"cut after the m", NS_HOSTS_LINE_MAX - 1, false},
        {"cut at the end of master12", NS_HOSTS_LINE_MAX - 8, true},
        {"cut after the blank behind master12", NS_HOSTS_LINE_MAX - 9, true},
    };
    for (const auto &c : cases) {
        nsResetState_(&st);
        vqtest::loggedLines().clear();
        const std::string head = "127.0.0.9 ";
        // The filler is sized so that master12 starts after exactly c.before characters: 10 for
        // the head, the run of a and one blank. For a limit of 1,023 and 7 characters of room,
        // before is 1016 and the run is 1005 long.
        std::string line = head + std::string(c.before - head.size() - 1, 'a') + " master12 tail\n";
        start(line + "127.0.0.1 master1 master12\n");
        nameCacheEnt *e = entry("master1");
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->hostName, "master1") << c.name;
        ASSERT_NE(e->ai, nullptr) << c.name;
        EXPECT_EQ(addrOf(e->ai), "127.0.0.1") << c.name;
        EXPECT_EQ(e->ai->ai_next, nullptr) << c.name;
        EXPECT_EQ(entry("master1", 1), nullptr) << c.name;
        EXPECT_EQ(entry("m"), nullptr) << c.name;
        ASSERT_NE(entry("master12"), nullptr) << c.name;
        // When the word is whole, the first line's address comes first in the chain; when it is
        // cut, the second line is the one source of the name.
        EXPECT_EQ(addrOf(entry("master12")->ai), c.whole ? "127.0.0.9" : "127.0.0.1") << c.name;
        // A cut word does not cost the line its other names: the filler before it is still loaded.
        EXPECT_NE(entry(std::string(c.before - head.size() - 1, 'a').c_str()), nullptr) << c.name;
        struct addrinfo *ai = getAiFromVQDHostFileByName(&st, "master1");
        ASSERT_NE(ai, nullptr) << c.name;
        EXPECT_EQ(addrOf(ai), "127.0.0.1") << c.name;
        EXPECT_EQ(ai->ai_next, nullptr) << c.name;
        ns_freeaddrinfo(ai);
    }
}

TEST_F(HostsFile, LoadIntoNameCache) {
    // The clock and the attribute callback have to be in place before start(), because the load
    // inside it uses both. The clock is set for the whole process, so it is put back as soon as
    // the load is done.
    vq_setTimeSource_([]() -> time_t { return 5000; });
    ns_setGetHostAttribFuncPointer_(&st, [](const char *host, int) {
        return host != nullptr && strcmp(host, "node2") == 0 ? 6 : -1;
    });
    start(kHosts);
    vq_setTimeSource_(nullptr);
    // Canonical names differ from those of the scan: each name of a range is its own, gw gets
    // node3, the last name of the range before it, and hostB gets hosta in lower case. foo keeps
    // its addresses in file order, so alias1 leads here, while the scan puts the record of foo
    // itself first.
    const struct {
        const char *key;
        const char *name;
        std::vector<std::string> addrs;
        const char *canon;
    } cases[] = {
        {"node1", "node1", {"10.0.0.7"}, "node1"},
        {"node2", "node2", {"10.0.0.7"}, "node2"},
        {"node3", "node3", {"10.0.0.7"}, "node3"},
        {"gw", "gw", {"10.0.0.7"}, "node3"},
        {"hosta", "hostA", {"10.1.1.1", "10.2.2.2"}, "hosta"},
        {"hostb", "hostB", {"10.1.1.1"}, "hosta"},
        {"foo", "foo", {"10.3.3.3", "10.4.4.4"}, "alias1"},
    };
    for (const auto &c : cases) {
        nameCacheEnt *e = entry(c.key);
        ASSERT_NE(e, nullptr) << c.key;
        EXPECT_STREQ(e->hostName, c.name);
        EXPECT_EQ(e->fromHostsFile, 1);
        EXPECT_EQ(e->lastErr, 0);
        std::vector<std::string> addrs;
        for (struct addrinfo *p = e->ai; p != nullptr; p = p->ai_next) addrs.push_back(addrOf(p));
        EXPECT_EQ(addrs, c.addrs) << c.key;
        ASSERT_NE(e->ai, nullptr);
        EXPECT_STREQ(e->ai->ai_canonname, c.canon) << c.key;
        EXPECT_EQ(entry(c.key, 1), nullptr) << c.key;
    }
    EXPECT_EQ(entry("badhost"), nullptr);
    EXPECT_EQ(entry("node2")->hostAttrib, 6);
    EXPECT_EQ(entry("node2")->attribRefreshTime, 5000);
    // The callback answers -1 for this host, so neither the attribute nor its refresh time is set;
    // node2, with 6, gets both.
    EXPECT_EQ(entry("node1")->hostAttrib, 0);
    EXPECT_EQ(entry("node1")->attribRefreshTime, 0);
    EXPECT_TRUE(logged(LOG_DEBUG,
                       "insertCacheEntry: addrss 10.0.0.7 is inserted into namecache  for host gw"));
    EXPECT_TRUE(logged(LOG_INFO, "makeNameCacheFromVQDHostFile: sockaddr_pton() failed."));
    EXPECT_EQ(st.hostsFileLoaded, 1);

    // Loaded once per instance.
    dir.write("conf/hosts", "10.8.8.8 late\n");
    makeNameCacheFromVQDHostFile(&st);
    EXPECT_EQ(entry("late"), nullptr);
}

// Names that share a short name: every entry of the key that equals a name
// by equalHost_ (case ignored, one name a leading run of whole labels of the
// other) takes the name's address, in the order of the key's entries.
TEST_F(HostsFile, LoadGivesEachAddressToTheEqualNamesOfItsKey) {
    start("10.0.0.1 x.y1 x.y2\n"
          "10.0.0.2 X\n"
          "10.0.0.3 x.Y1.dom\n"
          "10.0.0.4 x.y12 x.\n"
          "10.0.0.5 x\n"
          "10.0.0.6 x.y1\n");
    const std::pair<const char *, Names> cases[] = {
        {"x.y1", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.5", "10.0.0.6"}},
        {"x.y2", {"10.0.0.1", "10.0.0.2", "10.0.0.5"}},
        {"X", {"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
        {"x.Y1.dom", {"10.0.0.3", "10.0.0.5", "10.0.0.6"}},
        {"x.y12", {"10.0.0.4", "10.0.0.5"}},
        {"x.", {"10.0.0.4", "10.0.0.5"}},
        {"x", {"10.0.0.5", "10.0.0.6"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        nameCacheEnt *e = entry("x", int(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_STREQ(e->hostName, cases[i].first);
        Names addrs;
        for (struct addrinfo *p = e->ai; p != nullptr; p = p->ai_next) addrs.push_back(addrOf(p));
        EXPECT_EQ(addrs, cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(entry("x", int(std::size(cases))), nullptr);
}

// The ranges of one load stand for NS_RANGE_LOAD_MAX names together, however
// they are spread over fields and lines; ordinary names do not count, and
// running out is said once.
TEST_F(HostsFile, RangesShareOneBudgetPerLoad) {
    // With the limit of 65536 that the message names, part is 32868. The a range uses that many
    // and leaves 32668 for b, so b32668 is the last name loaded and b32669 the first left out.
    // Nothing remains for c, d and e, while plain1 and plain2 are still loaded.
    const int part = NS_RANGE_LOAD_MAX / 2 + 100;
    const std::string r = "[1-" + std::to_string(part) + "]";
    start("10.0.0.1 a" + r + " plain1 b" + r + " c[1-3]\n10.0.0.2 plain2 d[1-2]\n10.0.0.3 e[1-2] plain3\n");
    const std::string lastB = "b" + std::to_string(NS_RANGE_LOAD_MAX - part);
    const std::string firstLeftOut = "b" + std::to_string(NS_RANGE_LOAD_MAX - part + 1);
    for (const std::string &name : Names{"a1", "a" + std::to_string(part), "b1", lastB,
                                    "plain1", "plain2"})
        EXPECT_NE(entry(name.c_str()), nullptr) << name;
    // A line whose first field is a range left out has no official name:
    // nothing of it is loaded.
    for (const std::string &name :
         Names{firstLeftOut, "c1", "d1", "e1", "plain3"})
        EXPECT_EQ(entry(name.c_str()), nullptr) << name;
    EXPECT_EQ(addrOf(entry("plain2")->ai), "10.0.0.2");
    const std::string said = "makeNameCacheFromVQDHostFile: the host ranges of " + confDir +
                             "/hosts stand for more than 65536 names; the names beyond are not loaded.";
    // The recorded lines are pairs of level and text, so the count checks both, and it must be
    // exactly one although several ranges are left out.
    EXPECT_EQ(std::count(vqtest::loggedLines().begin(), vqtest::loggedLines().end(),
                         std::make_pair(int(LOG_WARNING), said)),
              1);
    EXPECT_EQ(st.hostsFileLoaded, 1);
}

// Memory that runs out while the file loads is logged; no exception leaves
// the load.
TEST_F(HostsFile, LoadOutOfMemoryEndsWithoutException) {
#ifdef VQ_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#else
    const std::string r = "[1-" + std::to_string(NS_RANGE_LOAD_MAX) + "]";
    // The cache is disabled during start() so that the file is written and the instance set up
    // without loading. It is enabled again on the next line, which leaves the whole load to the
    // direct call under the memory limit.
    start("10.0.0.1 a" + r + " b" + r + "\n", true);
    st.vqdHostCacheDisable = 0;
    ns_setLogClass(&st, 0);
    // The recorder would need memory itself: the lines are only counted.
    static int lines;
    // The hook is a plain function pointer, so its lambda cannot capture; a static counter is
    // within its reach. It is set to 0 here because a static keeps its value when the test is
    // repeated in one process.
    lines = 0;
    ns_setSyslogFuncPointer(&st, [](int, const char *) { ++lines; });
    // Far less room than the names need (over 80 MiB).
    vqtest::AddressLimit limit(16u << 20);
    ASSERT_TRUE(limit.set());
    bool thrown = false;
    try {
        makeNameCacheFromVQDHostFile(&st);
    } catch (...) {
        thrown = true;
    }
    // The limit goes before the checks, since a failing check needs memory for its message.
    limit.lift();
    EXPECT_FALSE(thrown);
    EXPECT_GT(lines, 0);
    // Names loaded before the memory ran out stay in the cache.
    EXPECT_NE(entry("a1"), nullptr);
#endif
}

TEST_F(HostsFile, LoadSkippedWhileCacheDisabled) {
    // hostsFileLoaded stays 0 when the load is skipped, so the instance does not count as loaded
    // and can still load the file once the cache is enabled.
    start(kHosts, true);
    EXPECT_EQ(st.hostsFileLoaded, 0);
    EXPECT_EQ(entry("node1"), nullptr);
}

// ---- Registered-hosts cache ----

TEST_F(HostsFile, RegisteredHostsPath) {
    const std::string shared = dir.path() + "/shared";
    // The shared directory itself is created, but not c1/ruk below it: the path is returned
    // although the file and its directories do not exist yet.
    mkdir(shared.c_str(), 0755);
    st.sharedDir = strdup(shared.c_str());
    st.clusterName = strdup("c1");
    st.configDir = strdup((dir.path() + "/conf").c_str());
    ASSERT_NE(getRegHostsCacheFilePath(&st), nullptr);
    EXPECT_STREQ(getRegHostsCacheFilePath(&st), (shared + "/c1/ruk/reghostscache").c_str());
    // Held once found.
    free(st.clusterName);
    st.clusterName = strdup("c2");
    EXPECT_STREQ(getRegHostsCacheFilePath(&st), (shared + "/c1/ruk/reghostscache").c_str());

    nsState other;
    // A shared directory that does not exist is passed over in favour of the configuration
    // directory, and without that one there is no path. The null result is not held, so the call
    // succeeds once configDir is set.
    other.sharedDir = strdup((dir.path() + "/missing").c_str());
    other.clusterName = strdup("c1");
    EXPECT_EQ(getRegHostsCacheFilePath(&other), nullptr);
    other.configDir = strdup((dir.path() + "/conf").c_str());
    EXPECT_STREQ(getRegHostsCacheFilePath(&other), (dir.path() + "/conf/../reghostscache").c_str());
    // TearDown resets st alone, so this second instance has to be reset here.
    nsResetState_(&other);
}

TEST_F(HostsFile, RegisteredHostsLoadAndLookUp) {
    std::string path = dir.write("reghostscache",
                                 "hostA 10.1.1.1 extra\n"
                                 "lonely\n"
                                 "# note\n"
                                 "hostC\t10.3.3.3 # comment\n");
    // The result is 1 when the file was loaded and 0 when there was nothing to do, which covers an
    // unchanged file, a null path and a missing file. A line with a host but no address is logged
    // and skipped, and the lines after it still count.
    EXPECT_EQ(setLastModifiedTime4RegHostsCache(&st, path.c_str()), 1);
    EXPECT_TRUE(logged(LOG_DEBUG,
                       "loadRegHostsCacheFile: Bad record at line for host <lonely>, ignored"));
    const struct {
        const char *addr;
        int rc;
        const char *name;
    } cases[] = {{"10.1.1.1", 0, "hostA"}, {"10.3.3.3", 0, "hostC"}, {"10.9.9.9", -1, ""}};
    for (const auto &c : cases) {
        char buf[64] = "";
        struct sockaddr_storage ss = v4(c.addr);
        EXPECT_EQ(getNiFromRegHostsCacheFileBySockaddr(&st, sa(ss), buf, sizeof(buf)), c.rc);
        EXPECT_STREQ(buf, c.name);
    }
    // Unchanged file: not loaded again.
    EXPECT_EQ(setLastModifiedTime4RegHostsCache(&st, path.c_str()), 0);
    // A newer file is loaded again; names that left it stay.
    dir.write("reghostscache", "hostA 10.1.1.9\nhostD 10.4.4.4\n");
    // The file is written twice within moments, so its time might not change visibly; moving it
    // 100 seconds ahead makes it clearly newer.
    struct timeval later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
    utimes(path.c_str(), later);
    EXPECT_EQ(setLastModifiedTime4RegHostsCache(&st, path.c_str()), 1);
    char buf[64] = "";
    struct sockaddr_storage ss = v4("10.1.1.9");
    EXPECT_EQ(getNiFromRegHostsCacheFileBySockaddr(&st, sa(ss), buf, 3), 0);
    EXPECT_STREQ(buf, "ho");
    // hostC is missing from the new file but still resolves: a reload adds and replaces entries
    // and removes none.
    ss = v4("10.3.3.3");
    EXPECT_EQ(getNiFromRegHostsCacheFileBySockaddr(&st, sa(ss), buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "hostC");
    EXPECT_EQ(setLastModifiedTime4RegHostsCache(&st, nullptr), 0);
    EXPECT_EQ(setLastModifiedTime4RegHostsCache(&st, (dir.path() + "/none").c_str()), 0);
}

TEST_F(HostsFile, SettingTheClusterNameLoadsTheFile) {
    const std::string shared = dir.path() + "/shared";
    dir.write("shared/c1/ruk/reghostscache", "hostR 10.7.7.7\n");
    // The shared directory has to be set before the cluster name, because setting the name builds
    // the path from both and loads the file at once.
    st.sharedDir = strdup(shared.c_str());
    EXPECT_EQ(ns_setP4RegHostsCache(&st, "c1"), 1);
    EXPECT_STREQ(st.clusterName, "c1");
    char buf[64] = "";
    struct sockaddr_storage ss = v4("10.7.7.7");
    EXPECT_EQ(getNiFromRegHostsCacheFileBySockaddr(&st, sa(ss), buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "hostR");
}

TEST_F(HostsFile, DumpReplacesTheFileWhole) {
    st.configDir = strdup((dir.path() + "/conf").c_str());
    // The file's path is conf/../reghostscache, and the system can follow ".." only through a
    // directory that exists, so conf is created although nothing is written in it.
    mkdir((dir.path() + "/conf").c_str(), 0755);
    // The old record is never loaded into st, so it must be gone after the dump, which writes the
    // entries in memory and does not merge them with the file. The mode 0640 is there to check
    // that the new file takes over the old one's permissions.
    std::string path = dir.write("reghostscache", "old 10.0.0.1\n", 0640);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    updateRegHostsCacheFileMapItem(&st, "hostA", "10.1.1.1");
    updateRegHostsCacheFileMapItem(&st, "hostB", "10.2.2.2");
    // A second address for a host replaces the first, so hostA appears once in the dump, with
    // 10.1.1.5.
    updateRegHostsCacheFileMapItem(&st, "hostA", "10.1.1.5");
    ASSERT_EQ(dumpRegHostsCacheFile(&st), 0);
    auto text = vqtest::readFile(path);
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> got = vqtest::splitLines(*text);
    // The order of the dumped lines is not part of what is checked, so they are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"hostA\t10.1.1.5", "hostB\t10.2.2.2"}));
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the old one's place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"conf", "reghostscache"}));
    // An instance with no directories set has no path to write to, and the dump reports -1.
    nsState none;
    EXPECT_EQ(dumpRegHostsCacheFile(&none), -1);
}

}  // namespace
