/*
 * Checks helpers for command-line programs: matching host names against patterns, trimming and
 * splitting text, reading a password, closing a stream and recognising a host by its resources.
 * The text helpers run through tables of inputs and results, with null and empty input among them.
 * The password tests put a pseudo-terminal or a pipe in place of standard input and must restore
 * it, because the whole process shares it.
 */
#include "base/wire/cmd_util.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/read_fault.h"

namespace {

// A '[' ends the comparison in both strings, and a '/' ends it in the name. "[x]" and "[y" are
// thus both empty and match, while "ab*" fails on "a[b" because the name is cut to "a". A trailing
// star accepts any rest, and a null on either side gives 0.
TEST(CmdUtil, MatchName) {
    struct Case {
        const char *pattern;
        const char *name;
        int want;
    } cases[] = {
        {"host*", "host", 1},     {"hostA*", "hostA12", 1}, {"host", "hosts", 0},   {"host", "host[1-3]", 1},
        {"hostA", "hostA", 1},    {"hostA", "hostA/x", 1},  {"hostA", "hostAX", 0}, {"hostA", "host", 0},
        {"hostA", "hostB", 0},    {"host[2]", "host", 1},   {"host[2]", "hostX", 0}, {"[x]", "", 1},
        {"[x]", "[y", 1},         {"[x]", "/a", 1},         {"[x]", "a", 0},        {"ab*", "a[b", 0},
        {"*", "", 1},             {"", "", 1},              {"", "a", 0},           {nullptr, "a", 0},
        {"a", nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchName(c.pattern, c.name), c.want)
            << (c.pattern ? c.pattern : "(null)") << " vs " << (c.name ? c.name : "(null)");
}

// The pattern must cover the whole name, case counts, and a star may stand for nothing. In "a*b"
// against "aXbXb" the first b isn't the end, so the matcher has to go back and let the star take
// "XbX". The long cases would take far too long if every star tried every length in combination
// with the others.
TEST(CmdUtil, MatchNameEx) {
    struct Case {
        const char *pattern;
        const char *name;
        int want;
    } cases[] = {
        {"x*y*z", "xQQyRz", 1},
        {"x*y*z", "xyz", 1},
        {"x*y*z", "xyzw", 0},
        {"*", "", 1},
        {"", "", 1},
        {"", "a", 0},
        {"a", "", 0},
        {"**a**", "bab", 1},
        {"*ab", "aab", 1},
        {"a*b", "aXbXb", 1},
        {"a*b", "aXbX", 0},
        {"Host*", "host1", 0},
        {"h?st", "host", 0},  // '?' is no wildcard
        {"h?st", "h?st", 1},
        {"*a*", "xyz", 0},
        {nullptr, "", 0},
        {"", nullptr, 0},
        // Many stars against a long near-miss: finishes in time proportional
        // to the product of the lengths.
        {"a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
        {"a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchNameEx(c.pattern, c.name), c.want)
            << (c.pattern ? c.pattern : "(null)") << " vs " << (c.name ? c.name : "(null)");
}

// The bracket part is dropped from both sides before the wildcard match: "node*[1]" becomes
// "node*" and accepts "node7", while "[x]" becomes an empty pattern, which doesn't match "node".
TEST(CmdUtil, MatchNameExWrap) {
    struct Case {
        const char *pattern;
        const char *name;
        int want;
    } cases[] = {
        {"node*", "node5[2]", 1}, {"", "node", 0},       {"node*", "", 0},   {"[x]", "node", 0},
        {"node*[1]", "node7", 1}, {"node", "node[3]", 1}, {"n*e", "nodes", 0}, {nullptr, "a", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchNameExWrap(c.pattern, c.name), c.want)
            << (c.pattern ? c.pattern : "(null)") << " vs " << c.name;
}

TEST(CmdUtil, TrimCharInStr) {
    struct Case {
        const char *text;
        const char *set;
        const char *want;  // null: null result
    } cases[] = {
        {"x,y;;z", ",;", "xyz"}, {",,,", ",", nullptr}, {"", ",", nullptr},     {"abc", ",", "abc"},
        {",a,", ",", "a"},       {"abc", "", "abc"},    {"abc", nullptr, "abc"}, {nullptr, ",", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // The result is a separate string that the caller must free. It is null when no characters
        // are left, as for ",,,", as well as for null or empty text, and freeing null does
        // nothing.
        char *got = trimCharInStr(c.text, c.set);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        }
        free(got);
    }
}

// The arguments parseCommandArgs gives for a line (a copy is parsed).
std::vector<std::string> parse(const char *line, const char *first = nullptr) {
    std::string buf = line ? line : "";
    std::string firstBuf = first ? first : "";
    char **v = parseCommandArgs(first ? firstBuf.data() : nullptr, line ? buf.data() : nullptr);
    std::vector<std::string> out;
    // The marker keeps a null vector apart from an empty one, which would otherwise both appear as
    // no arguments.
    if (v == nullptr) {
        out.push_back("<null vector>");
        return out;
    }
    for (char **p = v; *p != nullptr; ++p)
        out.push_back(*p);
    // Only the vector is freed, not the single words. They are copied into out while the parsed
    // buffers still exist.
    free(v);
    return out;
}

TEST(CmdUtil, ParseCommandArgs) {
    using V = std::vector<std::string>;
    struct Case {
        const char *line;
        const char *first;
        V want;
    } cases[] = {
        {R"(cmd "x y" w\ z 'e\f')", nullptr, V{"cmd", "x y", "w z", "e\\f"}},
        {"  \tls  -l\t/tmp", nullptr, V{"ls", "-l", "/tmp"}},
        {"ls -l", "prog", V{"prog", "ls", "-l"}},
        {nullptr, "prog", V{"prog"}},
        {nullptr, nullptr, V{}},
        {" \t ", nullptr, V{}},
        {"", "p", V{"p"}},
        {"a b  ", nullptr, V{"a", "b", ""}},  // trailing blanks: a final empty argument
        {R"(a"b c"d)", nullptr, V{"ab cd"}},
        {R"("it's" 'say "hi"')", nullptr, V{"it's", "say \"hi\""}},
        {R"(a\)", nullptr, V{"a"}},            // backslash at the end
        {R"(\"x\\ y)", nullptr, V{"\"x\\", "y"}},
        {R"("open quote a b)", nullptr, V{"open quote a b"}},
        {R"('a b' c "d)", nullptr, V{"a b", "c", "d"}},
        {R"("a\"b")", nullptr, V{"a\"b"}},   // backslash works inside double quotes
        {R"('a\'b)", nullptr, V{"a\\b"}},    // not inside single quotes
        {"\"\" x", nullptr, V{"", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.line, c.first), c.want) << (c.line ? c.line : "(null)");

    // Beyond the first ten slots the vector grows and stays null-terminated.
    std::string many;
    V want;
    for (int i = 0; i < 100; ++i) {
        many += "w" + std::to_string(i) + " ";
        want.push_back("w" + std::to_string(i));
    }
    // The last blank is removed because a blank at the end of the line would add an empty argument
    // to the 101 expected.
    many.pop_back();
    EXPECT_EQ(parse(many.c_str(), "first").size(), 101u);
    want.insert(want.begin(), "first");
    EXPECT_EQ(parse(many.c_str(), "first"), want);
}

// Standard input on a pseudo-terminal for the life of the object.
class PtyStdin {
public:
    // If no pseudo-terminal can be had, ok_ stays false and the destructor leaves descriptor 0
    // alone. Otherwise the old standard input is saved before the slave side takes its place.
    PtyStdin() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        saved_ = dup(0);
        dup2(slave_, 0);
        ok_ = true;
    }
    ~PtyStdin() {
        if (!ok_)
            return;
        // The old standard input returns first, then the saved copy and both terminal ends are
        // closed.
        dup2(saved_, 0);
        close(saved_);
        close(slave_);
        close(master_);
    }
    bool ok() const { return ok_; }
    // What is written to the master side reaches the reader of the slave side as if typed at a
    // keyboard.
    void type(const std::string &s) const { ASSERT_EQ(write(master_, s.data(), s.size()), (ssize_t)s.size()); }
    // What the terminal sent back (its echo), without waiting.
    std::string echoed() const {
        std::string out;
        int fl = fcntl(master_, F_GETFL);
        // Non-blocking mode makes read fail once the echo is drained, which ends the loop. The old
        // flags are put back afterwards.
        fcntl(master_, F_SETFL, fl | O_NONBLOCK);
        char buf[256];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        fcntl(master_, F_SETFL, fl);
        return out;
    }
    tcflag_t lflag() const {
        struct termios t;
        tcgetattr(slave_, &t);
        return t.c_lflag;
    }

private:
    int master_ = -1, slave_ = -1, saved_ = -1;
    bool ok_ = false;
};

TEST(CmdUtil, ReadPasswordWithoutEcho) {
    PtyStdin pty;
    if (!pty.ok())
        GTEST_SKIP() << "no pseudo-terminal available";
    tcflag_t before = pty.lflag();
    ASSERT_TRUE(before & ECHO);
    // Type only once echo is off: text typed ahead would be echoed by the
    // terminal before the reader had any say.
    std::thread typist([&pty] {
        // Waits at most about 5 seconds, 5000 times 1 ms. If echo is never turned off the text is
        // sent anyway, so the reader doesn't hang and the echo check reports it.
        for (int i = 0; i < 5000 && (pty.lflag() & ECHO); ++i)
            usleep(1000);
        pty.type("  s3cr3t-word tail\n");
    });
    char buf[8];
    memset(buf, '#', sizeof buf);
    int rc = readPassword(buf, sizeof buf);
    // Joined before the first assertion, because a failing one returns at once and destroying a
    // running thread object would end the program.
    typist.join();
    ASSERT_EQ(rc, 0);
    // Leading blanks are skipped. Eight bytes hold seven characters and the terminating zero, so
    // "s3cr3t-word" ends after the dash.
    EXPECT_STREQ(buf, "s3cr3t-");  // cut to the buffer, the rest of the word dropped
    EXPECT_EQ(pty.echoed().find("s3cr3t"), std::string::npos) << "the word was echoed";
    EXPECT_EQ(pty.lflag(), before) << "settings restored";

    char next[16];
    // Nothing new is typed: the rest of the first line is still waiting in the input, and the next
    // call continues there.
    ASSERT_EQ(readPassword(next, sizeof next), 0);
    EXPECT_STREQ(next, "tail");

    EXPECT_EQ(readPassword(nullptr, 8), -1);
    EXPECT_EQ(readPassword(next, 0), -1);
}

TEST(CmdUtil, ReadPasswordNeedsATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(0);
    dup2(fds[0], 0);
    char buf[16];
    // A pipe has no terminal settings, so echo can't be turned off, and the call fails without
    // waiting for input.
    EXPECT_EQ(readPassword(buf, sizeof buf), -1);
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
}

// A read of standard input that fails gives -1 and no password, not the
// part read before the failure; the terminal settings come back all the same.
TEST(CmdUtil, ReadPasswordReadError) {
    PtyStdin pty;
    if (!pty.ok())
        GTEST_SKIP() << "no pseudo-terminal available";
    tcflag_t before = pty.lflag();
    const std::string typed = "  secret word";
    // failAt is an offset into the typed text. Two blanks and six letters make 8 bytes, so a
    // failure at 8 comes before the end of the word is known and discards it. At 9 the closing
    // blank has been read, and the word counts as complete.
    struct {
        const char *name;
        size_t failAt;
        int rc;
        const char *word;
    } cases[] = {
        {"inside the word", 5, -1, ""},
        {"before the word", 1, -1, ""},
        {"at the word's end", 8, -1, ""},
        {"after the blank ending the word", 9, 0, "secret"},
        {"no fault", typed.size(), 0, "secret"},
    };
    FILE *saved = stdin;
    for (const auto &c : cases) {
        FILE *fp = vqtest::failingStream(typed, c.failAt);
        ASSERT_NE(fp, nullptr);
        // Only the stream is replaced. Descriptor 0 is still the pseudo-terminal, so the terminal
        // settings can be changed and checked as usual.
        stdin = fp;
        char buf[16];
        // The filler makes sure that an empty string after a failure was written by readPassword
        // and wasn't there before.
        memset(buf, '#', sizeof buf);
        int rc = readPassword(buf, sizeof buf);
        // Restored before the fclose, so stdin doesn't refer to a closed stream.
        stdin = saved;
        fclose(fp);
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_STREQ(buf, c.word) << c.name;
        EXPECT_EQ(pty.lflag(), before) << c.name;
    }
}

TEST(CmdUtil, FcloseUp) {
    FILE *fp = nullptr;
    vqerrno = 0;
    // Nothing to close still returns 0. Only vqerrno, set to 100, tells the caller that there was
    // no stream.
    EXPECT_EQ(FCLOSEUP(&fp), 0);
    EXPECT_EQ(vqerrno, 100);
    vqerrno = 0;
    EXPECT_EQ(FCLOSEUP(nullptr), 0);
    EXPECT_EQ(vqerrno, 100);

    fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    vqerrno = 0;
    EXPECT_EQ(FCLOSEUP(&fp), 0);
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(vqerrno, 0);

    // A close that fails: the buffered data cannot be written.
    fp = fopen("/dev/full", "w");
    if (fp != nullptr) {
        // The byte stays in the stream's buffer, so the full device is noticed only when closing
        // flushes it. The pointer is cleared even then, since the stream is gone after a failed
        // fclose too.
        fputs("x", fp);
        EXPECT_EQ(FCLOSEUP(&fp), EOF);
        EXPECT_EQ(fp, nullptr);
        EXPECT_EQ(vqerrno, 69);
    }
    getExeFileName(nullptr);
}

TEST(CmdUtil, IsVNode) {
    char r1[] = "linux", r2[] = "vnode", r3[] = "vnodes";
    char *withV[] = {r1, r2};
    // "vnodes" must not count, so the resource name is compared as a whole and not as a prefix.
    char *withoutV[] = {r1, r3};
    hostInfo h{};
    EXPECT_EQ(isVNode(nullptr), 0);
    EXPECT_EQ(isVNode(&h), 0);
    h.nRes = 2;
    h.resources = withV;
    EXPECT_EQ(isVNode(&h), 1);
    h.resources = withoutV;
    EXPECT_EQ(isVNode(&h), 0);
    // The count, not the array, limits the search: with nRes at 1 only "linux" is looked at,
    // although "vnode" still follows it.
    h.nRes = 1;
    h.resources = withV;
    EXPECT_EQ(isVNode(&h), 0);
}

}  // namespace
