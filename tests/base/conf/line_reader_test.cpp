/*
 * Checks the readers that cut configuration text into logical lines, words and quoted values. The
 * line tests run one table of inputs through readers over a memory buffer, a stdio stream, a
 * descriptor and a fileHandler, since they must agree on everything but the count of an unfinished
 * last line. Further tests make chosen reads fail, place a byte-order mark, and limit or offset a
 * handle. The word and value tests follow the caller's cursor, which each call moves on, and
 * vqerrno, which tells a refusal from a plain end. Settings shared by the process, such as the
 * step width and Shift-JIS, are put back after use.
 */
#include "base/conf/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Logical lines: one table, run through every byte source.
// ---------------------------------------------------------------------------

struct LineCase {
    const char *name;
    std::string input;
    // With 1, continuations are joined and comments cut; with 0, backslashes and "#" stay as text.
    // Turning white space into blanks and dropping it at the end of a line happen either way.
    int flag;
    Lines lines;
    // This is the number of newlines consumed, not of lines returned: "KEY=x \" followed by an
    // unfinished "y" gives one line and a count of 1, and a joined pair of finished lines counts
    // 2.
    int count;        // lines counted by the buffer, descriptor and handle readers
    int streamCount;  // by getNextLineD_ (an unfinished last line it returns counts)
};

// Built once, on the first call, and shared by reference afterwards. Some rules are easy to miss
// in the rows: an escaped quote does not open quoting, so the "#" after it starts a comment; an
// unclosed quote protects a "#" only up to the end of its own line; and a line holding only a
// comment comes back as an empty line, unless the file ends without a newline after it.
const std::vector<LineCase> &lineCases() {
    static const std::vector<LineCase> cases = {
        {"ContinuationJoins", "KEY=x \\\ny\n", 1, {"KEY=x  y"}, 2, 2},
        {"ContinuationJoinsAtEnd", "KEY=x \\\ny", 1, {"KEY=x  y"}, 1, 2},
        {"NoFlagKeepsBackslash", "KEY=x \\\ny\n", 0, {"KEY=x \\", "y"}, 2, 2},
        {"HashInsideQuotesKept", "A=\"x#y\" # note\nB=1\n", 1, {"A=\"x#y\"", "B=1"}, 2, 2},
        {"NoFlagKeepsComment", "A # c\n", 0, {"A # c"}, 1, 1},
        {"CommentLineIsEmptyLine", "# c\nA\n", 1, {"", "A"}, 2, 2},
        {"WhiteSpaceBecomesBlank", "\tA\vB\f \r\n", 1, {" A B"}, 1, 1},
        {"BlankLineKeepsOneBlank", "   \n", 1, {" "}, 1, 1},
        {"EmptyLine", "\n\n", 0, {"", ""}, 2, 2},
        {"UnfinishedLastLine", "x  ", 1, {"x"}, 0, 1},
        {"UnfinishedBlanksOnly", "a\n  ", 1, {"a"}, 1, 1},
        {"EmptyInput", "", 1, {}, 0, 0},
        {"BackslashHashKept", "a\\#b\n", 1, {"a\\#b"}, 1, 1},
        {"BackslashQuoteDoesNotToggle", "a\\\"#b\n", 1, {"a\\\""}, 1, 1},
        {"BackslashBackslash", "a\\\\#x\n", 1, {"a\\\\"}, 1, 1},
        {"BackslashTabIsBlank", "a\\\tb\n", 1, {"a b"}, 1, 1},
        {"BackslashAtEndDropped", "a\\", 1, {"a"}, 0, 1},
        {"CommentRunsToEnd", "a # c", 1, {"a"}, 0, 1},
        {"CommentOnlyAtEnd", "# c", 1, {}, 0, 0},
        {"QuoteStateEndsWithLine", "\"a # b\n# c\n", 1, {"\"a # b", ""}, 2, 2},
        {"HighBytesAreNotWhite", "\xA0x\x85\n", 1, {"\xA0x\x85"}, 1, 1},
        {"LongLineGrows", std::string(10000, 'k') + "\nz\n", 1, {std::string(10000, 'k'), "z"}, 2, 2},
        // Lines long enough to be scanned many bytes at a time: several
        // quotes and '#' marks within one step, quoting carried across steps.
        {"QuotesAndHashesInOneStep", "KEY=\"a#b\" \"c#d\" \"\" tail # note\nX_LONGER_THAN_ONE=\"#\" Y\n", 1,
         {"KEY=\"a#b\" \"c#d\" \"\" tail", "X_LONGER_THAN_ONE=\"#\" Y"}, 2, 2},
        {"QuotingCarriedAcrossSteps", "LONGKEY_ABCDEFGHIJ=\"0123456789abcdef#ghij\" tail#comment \"x\"\n", 1,
         {"LONGKEY_ABCDEFGHIJ=\"0123456789abcdef#ghij\" tail"}, 1, 1},
        {"LongQuotedWhiteAndContinuation", "LIST=\"hostA\thostB \\\n    hostC\"\t# x\n", 1,
         {"LIST=\"hostA hostB      hostC\""}, 2, 2},
        {"LongUnclosedQuoteKeepsHash", "\"abcdefghijklmnopqrstuvwxyz # inside\nnext_line_after_it # c\n", 1,
         {"\"abcdefghijklmnopqrstuvwxyz # inside", "next_line_after_it"}, 2, 2},
        // Marks on both sides of a 32-byte step: a quote as its last byte
        // and a quoted '#' as the next one's first, a continuation split
        // between two steps, white space at the step edges.
        {"QuoteAndHashAtWideStepEdge", std::string(31, 'a') + "\"#" + std::string(30, 'b') + "\" # note\n", 1,
         {std::string(31, 'a') + "\"#" + std::string(30, 'b') + "\""}, 1, 1},
        {"ContinuationSplitAtWideStepEdge", std::string(31, 'k') + "\\\nv\n", 1,
         {std::string(31, 'k') + " v"}, 2, 2},
        {"WhiteAtWideStepEdges", "\t" + std::string(30, 'w') + "\r\v" + std::string(30, 'x') + "\f\t\n", 0,
         {" " + std::string(30, 'w') + "  " + std::string(30, 'x')}, 1, 1},
        {"CommentTailOverWideSteps", "x #" + std::string(70, 'c') + "\\\n\"y\"\n", 1, {"x", "\"y\""}, 2, 2},
    };
    return cases;
}

// The three-byte buffer makes refills fall inside continuations, quotes and the byte-order mark,
// where a reader that looks ahead only within its buffer would go wrong.
enum class Source { Buffer, Stream, Descriptor, Handle, HandleTinyBuffer };

const char *sourceName(Source s) {
    switch (s) {
    case Source::Buffer: return "getBufNextLineD_";
    case Source::Stream: return "getNextLineD_";
    case Source::Descriptor: return "_getNextLine_";
    case Source::Handle: return "_getNextLine3_";
    case Source::HandleTinyBuffer: return "_getNextLine3_ (3-byte buffer)";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

// Reads every line of the text through one source; the count ends in *count.
Lines readAll(Source src, const std::string &text, int flag, int *count) {
    Lines out;
    *count = 0;
    if (src == Source::Buffer) {
        // The readers take a pointer to a writable cursor, so they work on a copy and the table's
        // text stays intact for the next source.
        std::string copy = text;
        char *cursor = copy.data();
        while (char *line = getBufNextLineD_(&cursor, count, flag)) {
            out.emplace_back(line);
        }
        // At the end of the text the cursor rests on the terminator and does not step past it.
        EXPECT_EQ(*cursor, '\0');
        return out;
    }
    vqtest::TempDir dir;
    std::string path = dir.write("in.conf", text);
    if (src == Source::Handle || src == Source::HandleTinyBuffer) {
        // A size of 0 selects the default buffer; 3 forces a refill every three bytes.
        fileHandler *h = _openfile_(path.c_str(), "r", src == Source::Handle ? 0 : 3, 0, 0);
        EXPECT_NE(h, nullptr);
        if (h == nullptr) {
            return out;
        }
        int eof = 0;
        while (char *line = _getNextLine3_(h, count, flag, &eof)) {
            out.emplace_back(line);
        }
        // A null line alone does not say why reading stopped. The eof mark is set for the real end
        // of the file, but not for a byte limit or a failed read.
        EXPECT_EQ(eof, 1);
        _closefile_(h);
        return out;
    }
    FILE *fp = std::fopen(path.c_str(), "r");
    EXPECT_NE(fp, nullptr);
    if (fp == nullptr) {
        return out;
    }
    char *line;
    while ((line = (src == Source::Stream) ? getNextLineD_(fp, count, flag) : _getNextLine_(fp, count, flag))) {
        out.emplace_back(line);
    }
    // These two readers have no eof argument, so a vqerrno of 0 is what tells the end of the file
    // from a read error, which sets 80.
    EXPECT_EQ(vqerrno, 0);
    std::fclose(fp);
    return out;
}

// Every case through every source, with sixteen-byte steps and with the
// widest the processor has (when it has wider ones).
TEST(LineReaderLines, EveryReaderFollowsTheLineRules) {
    for (int wide : {0, 1}) {
        // The call returns the setting now in force. Asking for wide steps on a processor without
        // them returns 0, and the pass is skipped, as it would only repeat the narrow one.
        if (vq_setLineWideBlocks_(wide) != wide) {
            continue;
        }
        for (Source src : {Source::Buffer, Source::Stream, Source::Descriptor, Source::Handle,
                           Source::HandleTinyBuffer}) {
            for (const LineCase &c : lineCases()) {
                SCOPED_TRACE(std::string(wide != 0 ? "wide steps / " : "narrow steps / ") + sourceName(src) +
                             " / " + c.name);
                int count = -1;
                EXPECT_EQ(readAll(src, c.input, c.flag, &count), c.lines);
                // Only the stream reader counts an unfinished last line, so "x  " without a
                // newline gives 1 there and 0 elsewhere.
                EXPECT_EQ(count, src == Source::Stream ? c.streamCount : c.count);
            }
        }
    }
    // The step width is shared by the whole process, so the widest is selected again for the tests
    // that follow.
    vq_setLineWideBlocks_(1);
}

TEST(LineReaderLines, SkippingReadersPassOverBlankLines) {
    // Four lines that are blank or hold only a comment come before "A", so it is found with the
    // count at 5. The blank line after it is still counted when the next call finds nothing, which
    // gives 6.
    const std::string text = "  \n\n# c\n   # d\nA\n \n";
    std::string copy = text;
    char *cursor = copy.data();
    int count = 0;
    char *line = getBufNextLineC_(&cursor, &count, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "A");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(getBufNextLineC_(&cursor, &count, 1), nullptr);
    EXPECT_EQ(count, 6);

    vqtest::TempDir dir;
    FILE *fp = std::fopen(dir.write("f", text).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    count = 0;
    line = getNextLineC_(fp, &count, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "A");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(getNextLineC_(fp, &count, 1), nullptr);
    std::rewind(fp);
    // This reader takes no counter, but skips the same lines.
    line = getNextLine_(fp, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "A");
    std::fclose(fp);
}

TEST(LineReaderLines, RawCopyKeepsWhiteSpaceAsRead) {
    vqtest::TempDir dir;
    FILE *fp = std::fopen(dir.write("f", "a\tb \\\nc  # x\nlast").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int count = 0;
    char *raw = nullptr;
    // The fourth argument receives a second copy of the line with its white space as read, next to
    // the cleaned line that is returned.
    char *line = getNextLineD2_(fp, &count, 1, &raw, 1);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(line, "a b  c");
    // The raw copy keeps the tab, the newline of the continuation and the blanks before the
    // comment. The backslash, the comment and the final newline are missing from it as well.
    EXPECT_STREQ(raw, "a\tb \nc  ");
    EXPECT_EQ(count, 2);
    line = getNextLineD2_(fp, &count, 1, &raw, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "last");
    EXPECT_STREQ(raw, "last");
    // The unfinished "last" raises the stream's count to 3; the call that finds the end adds
    // nothing.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(getNextLineD2_(fp, &count, 1, &raw, 1), nullptr);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(count, 3);
    std::fclose(fp);
    EXPECT_EQ(free4words(), 0);
}

TEST(LineReaderLines, DescriptorReaderServesFilesOneAfterAnother) {
    vqtest::TempDir dir;
    // The second file can get the descriptor number of the first, which was closed just before.
    // Bytes or an end mark kept from the first file would then show up in the second.
    for (const char *text : {"one\ntwo\n", "three"}) {
        FILE *fp = std::fopen(dir.write("f", text).c_str(), "r");
        ASSERT_NE(fp, nullptr);
        Lines got;
        int count = 0;
        while (char *line = _getNextLine_(fp, &count, 1)) {
            got.emplace_back(line);
        }
        std::fclose(fp);
        Lines want = std::string(text) == "three" ? Lines{"three"} : Lines{"one", "two"};
        EXPECT_EQ(got, want);
    }
}

TEST(LineReaderLines, StreamStaysPositionedRightAfterEachLine) {
    vqtest::TempDir dir;
    FILE *fp = std::fopen(dir.write("f", "one\ntwo # c\nthree\nfour\n").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int count = 0;
    EXPECT_STREQ(getNextLineD_(fp, &count, 1), "one");
    EXPECT_STREQ(getNextLineD_(fp, &count, 1), "two");
    char buf[16];
    // Mixing in stdio calls works only if the reader leaves the stream right after the newline it
    // consumed, even after a line whose comment was cut. Here fgets must get the whole third line.
    ASSERT_NE(std::fgets(buf, sizeof buf, fp), nullptr);
    EXPECT_STREQ(buf, "three\n");
    // A character pushed back by the caller belongs to the next line and must come first, hence
    // "Ffour".
    EXPECT_EQ(std::ungetc('F', fp), 'F');
    EXPECT_STREQ(getNextLineD_(fp, &count, 1), "Ffour");
    // After the rewind the first line must come again, not text kept from the earlier position.
    std::rewind(fp);
    EXPECT_STREQ(getNextLineD_(fp, &count, 0), "one");
    std::fclose(fp);
}

// ---------------------------------------------------------------------------
// Read errors
// ---------------------------------------------------------------------------

// Lines of 40 bytes, numbered, enough of them to fill many read blocks.
std::string numberedLines(int n) {
    std::string text;
    char line[48];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "line %05d # of the numbered test file..\n", i);
        text += line;
    }
    return text;
}

// One file reader of the module, opened on a path.
class FileReader {
public:
    // Just one of fp_ and h_ is opened, depending on the source, and the other stays null. Opening
    // may fail, so callers check open() before they call next().
    FileReader(Source src, const std::string &path) : src_(src) {
        if (src == Source::Handle) {
            h_ = _openfile_(path.c_str(), "r", 4096, 0, 0);
        } else {
            fp_ = std::fopen(path.c_str(), "r");
        }
    }
    // A handle that was not opened is passed as null, which _closefile_ accepts; fclose does not,
    // hence the test.
    ~FileReader() {
        if (fp_ != nullptr) {
            std::fclose(fp_);
        }
        _closefile_(h_);
    }
    // A copy would close the same stream or handle a second time.
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    bool open() const { return fp_ != nullptr || h_ != nullptr; }
    // Returns the next line with comments cut, or null at the end or on an error. The caller tells
    // those apart by vqerrno, stream() and, for a handle, eof.
    char *next() {
        char *raw = nullptr;
        switch (src_) {
        case Source::Stream: {
            char *line = getNextLineD2_(fp_, &count, 1, &raw, 1);
            // The raw copy must be there just when a line is, so a caller may test either one.
            EXPECT_EQ(raw == nullptr, line == nullptr);
            return line;
        }
        case Source::Descriptor: return _getNextLine_(fp_, &count, 1);
        default: return _getNextLine3_(h_, &count, 1, &eof);
        }
    }
    // For a handle this is the stream inside it, so the error flag can be checked the same way for
    // every source.
    FILE *stream() const { return h_ != nullptr ? h_->fp : fp_; }

    int count = 0;
    // Only the handle reader writes this; for the other sources it stays 0, and checking it says
    // nothing about them.
    int eof = 0;

private:
    Source src_;
    FILE *fp_ = nullptr;
    fileHandler *h_ = nullptr;
};

TEST(LineReaderReadError, AFailedReadFailsTheReadAndStaysFailed) {
    vqtest::TempDir dir;
    const int total = 2500;  // 100,000 bytes: many blocks of every reader
    const std::string path = dir.write("f", numberedLines(total));
    for (Source src : {Source::Stream, Source::Descriptor, Source::Handle}) {
        // Failing the first read means no line at all. Failing the third lets two blocks through,
        // so some lines come back before the error.
        for (int failAt : {1, 3}) {
            SCOPED_TRACE(std::string(sourceName(src)) + ", read " + std::to_string(failAt) + " fails");
            // Set up before the file is opened, so that the file's first read is number 1.
            vqtest::ReadFault fault(failAt);
            FileReader r(src, path);
            ASSERT_TRUE(r.open());
            int got = 0;
            char *line;
            while ((line = r.next()) != nullptr) {
                // Every line handed out is whole and in order.
                char want[16];
                std::snprintf(want, sizeof want, "line %05d", got++);
                EXPECT_STREQ(line, want);
            }
            // The module's own number reports that a read failed, while errno still holds the
            // cause from the system.
            EXPECT_EQ(vqerrno, 80);
            EXPECT_EQ(errno, EIO);
            EXPECT_LT(got, total);
            // Lines are returned exactly when the first read succeeded; both sides of the
            // comparison are truth values.
            EXPECT_EQ(got == 0, failAt == 1);
            EXPECT_NE(ferror(r.stream()), 0);
            EXPECT_EQ(r.eof, 0);
            // The failure stays: nothing after the failed block is read.
            int calls = fault.calls();
            EXPECT_EQ(r.next(), nullptr);
            EXPECT_EQ(vqerrno, 80);
            // The call count has not moved, so the repeated null came from the remembered failure
            // and not from another read.
            EXPECT_EQ(fault.calls(), calls);
        }
    }
}

TEST(LineReaderReadError, ADirectoryReadsAsAFailure) {
    vqtest::TempDir dir;
    for (Source src : {Source::Stream, Source::Descriptor, Source::Handle}) {
        SCOPED_TRACE(sourceName(src));
        // A directory can be opened for reading; it is the first read that fails, with EISDIR.
        // Such a path must be reported as an error and not taken for an empty file.
        FileReader r(src, dir.path());
        ASSERT_TRUE(r.open());
        EXPECT_EQ(r.next(), nullptr);
        EXPECT_EQ(vqerrno, 80);
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(r.eof, 0);
    }
    // Without a failure the descriptor reader serves the next file afresh.
    FILE *fp = std::fopen(dir.write("g", "next\n").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int count = 0;
    EXPECT_STREQ(_getNextLine_(fp, &count, 1), "next");
    std::fclose(fp);
}

TEST(LineReaderReadError, ByteReaderOfTheHandle) {
    vqtest::TempDir dir;
    // A buffer of one byte turns each byte into a read of its own, so the second read, which
    // fails, is the one for "b". Since "a" cannot begin a byte-order mark, no further byte is
    // needed to judge it.
    fileHandler *h = _openfile_(dir.write("f", "ab").c_str(), "r", 1, 0, 0);
    ASSERT_NE(h, nullptr);
    vqtest::ReadFault fault(2);
    EXPECT_EQ(_getc3(h), 'a');
    EXPECT_EQ(_getc3(h), -1);
    EXPECT_NE(ferror(h->fp), 0);
    EXPECT_EQ(_getc3(h), -1);
    // The third _getc3 made no read: the failure is remembered here too.
    EXPECT_EQ(fault.calls(), 2);
    _closefile_(h);
}

// A stream's reads: a sixteenth of the file, in whole 4 KB blocks, at
// least one block and at most 64 KB; a buffer set by setvbuf stays. Every
// line still comes back, the stream positioned right after the first one.
TEST(LineReaderLines, StreamReadsGrowWithTheFile) {
    struct ReadCase {
        const char *name;
        int lines;       // of 41 bytes
        size_t setvbuf;  // 0: none
        int reads;       // the last one finds the end of the file
    };
    // The second row shows the sum: 262,400 / 16 = 16,400, in whole blocks 16,384. The file takes
    // 17 such reads and one more finds the end, 18 in all. For the third row a sixteenth would be
    // 262,400 bytes, so the 64 KB limit applies: 65 reads and one more.
    const ReadCase cases[] = {
        {"49,200 bytes: one block", 1200, 0, 14},
        {"262,400 bytes: four blocks", 6400, 0, 18},
        {"4,198,400 bytes: 64 KB", 102400, 0, 66},
        {"4,198,400 bytes, 8 KB by setvbuf", 102400, 8192, 514},
    };
    vqtest::TempDir dir;
    struct stat sb;
    ASSERT_EQ(stat(dir.path().c_str(), &sb), 0);
    if (sb.st_blksize != 4096) {
        GTEST_SKIP() << "the figures are for 4 KB file-system blocks";
    }
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        FILE *fp = std::fopen(dir.write("f", numberedLines(c.lines)).c_str(), "r");
        ASSERT_NE(fp, nullptr);
        // The stream uses this memory until it is closed, so fclose has to come before the vector
        // goes out of scope at the end of the loop body.
        std::vector<char> own(c.setvbuf);
        if (c.setvbuf != 0) {
            // The C library allows setvbuf only before the first operation on the stream.
            ASSERT_EQ(setvbuf(fp, own.data(), _IOFBF, own.size()), 0);
        }
        // With 0 no read fails and the object only counts them.
        vqtest::ReadFault counting(0);
        int count = 0;
        EXPECT_STREQ(getNextLineD_(fp, &count, 1), "line 00000");
        // A whole block has been read by now, yet the position reported is that of the byte after
        // the first line.
        EXPECT_EQ(std::ftell(fp), 41);
        // The first line was already taken above.
        int got = 1;
        while (getNextLineD_(fp, &count, 1) != nullptr) {
            ++got;
        }
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(counting.calls(), c.reads);
        std::fclose(fp);
    }
}

TEST(LineReaderLines, GetbufcYieldsUnsignedBytesAndStopsAtTheEnd) {
    char text[] = "\xE9z";
    char *cursor = text;
    // The byte comes back as 233 and not as a negative number, so no byte of the text can be
    // mistaken for the -1 that marks the end.
    EXPECT_EQ(getbufc(&cursor), 0xE9);
    EXPECT_EQ(getbufc(&cursor), 'z');
    EXPECT_EQ(getbufc(&cursor), -1);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(getbufc(&cursor), -1);
    // Repeated calls at the end leave the cursor on the terminator, so it never runs past the
    // text.
    EXPECT_EQ(cursor, text + 2);
}

TEST(LineReaderLines, SubNewLineRemovesEveryNewline) {
    char text[] = "\na\nb\n\nc\n";
    // The text is shortened in place, and the newlines at its start, in a row and at its end all
    // go.
    subNewLine_(text);
    EXPECT_STREQ(text, "abc");
}

// ---------------------------------------------------------------------------
// A byte-order mark at the start of a file
// ---------------------------------------------------------------------------

const std::string kMark = "\xEF\xBB\xBF";
// Two of the mark's three bytes, from its front here and from its back below. Neither is a mark,
// so readers must return them as text.
const std::string kHalfMark = "\xEF\xBB";
const std::string kMarkTail = "\xBB\xBF";

// Building a std::string from a null pointer is undefined, so a missing line becomes a visible
// text and the comparison fails in the normal way.
std::string lineText(const char *line) { return line != nullptr ? line : "<null>"; }

// Every file reader reads a file saved with the mark as the file without it;
// a mark that does not start the file, or an incomplete one, is data.
TEST(LineReaderMark, FileStartMarkIsPassedOver) {
    const struct {
        const char *name;
        std::string input;
        Lines lines;
        // The number of newlines, which every reader here reports; the stream reader's extra one
        // is added in the loop below.
        int newlines;
    } cases[] = {
        {"MarkThenKey", kMark + "VQD_CONFDIR=/etc/vq\nB=1\n", {"VQD_CONFDIR=/etc/vq", "B=1"}, 2},
        {"MarkThenSection",
         kMark + "Begin ClusterAdmins\r\nADMINISTRATORS = a\r\n",
         {"Begin ClusterAdmins", "ADMINISTRATORS = a"},
         2},
        {"MarkThenComment", kMark + "# note\nA\n", {"", "A"}, 2},
        {"MarkThenBlankLine", kMark + " \t\nA", {" ", "A"}, 1},
        {"MarkThenLongQuotedLine",
         kMark + "LIST=\"" + std::string(40, 'h') + " # x\" # c\n",
         {"LIST=\"" + std::string(40, 'h') + " # x\""},
         1},
        {"MarkAlone", kMark, {}, 0},
        {"MarkThenNewline", kMark + "\n", {""}, 1},
        {"MarkOnALaterLine", "A\n" + kMark + "B\n", {"A", kMark + "B"}, 2},
        {"SecondMarkIsData", kMark + kMark + "A\n", {kMark + "A"}, 1},
        {"IncompleteMarkIsData", kHalfMark + "A=1\n", {kHalfMark + "A=1"}, 1},
        {"IncompleteMarkAloneIsData", kHalfMark, {kHalfMark}, 0},
        {"OtherFirstByteIsData", kMarkTail + "A\n", {kMarkTail + "A"}, 1},
    };
    // The memory reader is left out because it keeps a mark as data; that is checked after the
    // loop.
    for (Source src : {Source::Stream, Source::Descriptor, Source::Handle, Source::HandleTinyBuffer}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(sourceName(src)) + " / " + c.name);
            int count = -1;
            EXPECT_EQ(readAll(src, c.input, 1, &count), c.lines);
            // A last line without a newline counts for the stream reader only if it was returned.
            // "MarkAlone" ends without one too, but yields no line, so nothing is added.
            const bool unfinished = !c.input.empty() && c.input.back() != '\n' && !c.lines.empty();
            EXPECT_EQ(count, c.newlines + (src == Source::Stream && unfinished ? 1 : 0));
        }
    }
    // A text in memory is no file: it keeps what it begins with.
    std::string text = kMark + "A\n";
    char *cursor = text.data();
    int count = 0;
    EXPECT_STREQ(getBufNextLineD_(&cursor, &count, 1), (kMark + "A").c_str());
}

// The mark is passed over wherever the file's first byte is read: after a
// rewind too, with the raw copy, byte by byte from a handle; a handle's byte
// limit counts it, and one that cuts it gives its bytes as data.
TEST(LineReaderMark, FileStartIsWhereverOffsetZeroIsRead) {
    vqtest::TempDir dir;
    const std::string path = dir.write("f", kMark + "a\tb\nc\n");
    FILE *fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    int count = 0;
    char *raw = nullptr;
    // The rewind at the end of the first pass brings the stream back to offset 0, where the mark
    // must be recognized again. A flag saying that it had been handled once would fail the second
    // pass. The count runs on across the passes and is not checked.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first read" : "after rewind");
        EXPECT_STREQ(getNextLineD2_(fp, &count, 1, &raw, 1), "a b");
        EXPECT_STREQ(raw, "a\tb");
        EXPECT_STREQ(getNextLineD2_(fp, &count, 1, &raw, 1), "c");
        EXPECT_EQ(getNextLineD2_(fp, &count, 1, &raw, 1), nullptr);
        std::rewind(fp);
    }
    // Positioned past the start, the stream reads on from there.
    ASSERT_EQ(std::fseek(fp, 1, SEEK_SET), 0);
    // Reading starts at the mark's second byte, so the remaining two are ordinary text.
    EXPECT_EQ(lineText(getNextLineD_(fp, &count, 1)), kMarkTail + "a b");
    std::fclose(fp);

    fileHandler *h = _openfile_(path.c_str(), "r", 0, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(_getc3(h), 'a');
    // The three bytes of the mark are counted along with the "a", although the caller never sees
    // them.
    EXPECT_EQ(h->delivered, 4);
    _closefile_(h);
    // The limit of 5 covers the mark's three bytes, "a" and the tab. The tab is then white space
    // at the end of the line, which leaves "a".
    h = _openfile_(path.c_str(), "r", 0, 0, 5);
    ASSERT_NE(h, nullptr);
    int eof = 0;
    EXPECT_STREQ(_getNextLine3_(h, &count, 1, &eof), "a");
    EXPECT_EQ(_getNextLine3_(h, &count, 1, &eof), nullptr);
    // The limit stopped the reading and not the end of the file, so the eof mark stays 0.
    EXPECT_EQ(eof, 0);
    _closefile_(h);
    // Two bytes are not enough to recognize the mark, so they are returned as a line.
    h = _openfile_(path.c_str(), "r", 0, 0, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lineText(_getNextLine3_(h, &count, 1, &eof)), kHalfMark);
    _closefile_(h);
    // A handle that starts past the file's start reads the mark's bytes.
    h = _openfile_(path.c_str(), "r", 0, 1, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lineText(_getNextLine3_(h, &count, 1, &eof)), kMarkTail + "a b");
    _closefile_(h);
}

// A read that fails while the mark is looked for, or right after it, is a
// read error of the file, never its end.
TEST(LineReaderMark, ReadErrorsAroundTheMarkAreReported) {
    vqtest::TempDir dir;
    // The first text ends with the mark, so the read after it is the one that looks for a line; in
    // the second a line follows the mark.
    for (const std::string &text : {kMark, kMark + "A=1\n"}) {
        const std::string path = dir.write("f", text);
        for (Source src : {Source::Stream, Source::Descriptor, Source::Handle}) {
            for (int failAt : {1, 2}) {
                SCOPED_TRACE(std::string(sourceName(src)) + ", " + std::to_string(text.size()) +
                             " bytes, read " + std::to_string(failAt) + " fails");
                vqtest::ReadFault fault(failAt);
                FileReader r(src, path);
                ASSERT_TRUE(r.open());
                char *line = r.next();
                // With the second read failing, the first may already have delivered the whole
                // short file. The line is then returned, and the error comes with the next call.
                if (failAt == 2 && line != nullptr) {
                    EXPECT_STREQ(line, "A=1");
                    line = r.next();
                }
                EXPECT_EQ(line, nullptr);
                EXPECT_EQ(vqerrno, 80);
                EXPECT_NE(ferror(r.stream()), 0);
                EXPECT_EQ(r.eof, 0);
                // No read was made after the failed one, and none was spent beyond those needed to
                // reach it.
                EXPECT_EQ(fault.calls(), failAt);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// File handle
// ---------------------------------------------------------------------------

TEST(LineReaderHandle, ByteLimitEndsWithoutTheEndOfFileMark) {
    vqtest::TempDir dir;
    std::string path = dir.write("f", "abcdefghijklmnopqrst\nsecond\n");
    fileHandler *h = _openfile_(path.c_str(), "r", 0, 0, 10);
    ASSERT_NE(h, nullptr);
    // The buffer size was given as 0, so this is the default.
    EXPECT_EQ(h->bufSize, 32768);
    int count = 0;
    int eof = 0;
    char *line = _getNextLine3_(h, &count, 1, &eof);
    ASSERT_NE(line, nullptr);
    // Ten of the line's twenty letters fit the limit. They are returned as a line, but no newline
    // was read, so the count stays 0.
    EXPECT_STREQ(line, "abcdefghij");
    EXPECT_EQ(_getNextLine3_(h, &count, 1, &eof), nullptr);
    EXPECT_EQ(eof, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(h->delivered, 10);
    // The byte over the limit stays unread.
    EXPECT_EQ(_getc3(h), -2);
    EXPECT_EQ(h->pos, 10);
    _closefile_(h);
}

TEST(LineReaderHandle, StartOffsetPositionsTheRead) {
    vqtest::TempDir dir;
    std::string path = dir.write("f", "abc\ndef\n");
    // Offset 4 skips "abc" and its newline. The two-byte buffer makes "def" arrive in pieces.
    fileHandler *h = _openfile_(path.c_str(), "r", 2, 4, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->startOffset, 4);
    int count = 0;
    int eof = 0;
    char *line = _getNextLine3_(h, &count, 0, &eof);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "def");
    EXPECT_EQ(_getNextLine3_(h, &count, 0, &eof), nullptr);
    EXPECT_EQ(eof, 1);
    // Lines before the offset are not counted, so the second line of the file is number 1 here.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(_getc3(h), -1);
    _closefile_(h);
}

TEST(LineReaderHandle, OpenRefusesBadArguments) {
    vqtest::TempDir dir;
    std::string path = dir.write("f", "x\n");
    EXPECT_EQ(_openfile_(nullptr, "r", 0, 0, 0), nullptr);
    EXPECT_EQ(_openfile_(path.c_str(), nullptr, 0, 0, 0), nullptr);
    // A negative buffer size is refused, unlike 0, which selects the default.
    EXPECT_EQ(_openfile_(path.c_str(), "r", -1, 0, 0), nullptr);
    EXPECT_EQ(_openfile_(dir.file("missing").c_str(), "r", 0, 0, 0), nullptr);
    // Closing a null handle does nothing, so callers may close without testing whether the open
    // succeeded.
    _closefile_(nullptr);
}

TEST(LineReaderHandle, UnpositionableStreamIsAFailedOpen) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
    // A pipe cannot be positioned, so the offset of 5 cannot be honoured. The open fails instead
    // of reading from the wrong place.
    EXPECT_EQ(_openfile_(path.c_str(), "r", 0, 5, 0), nullptr);
    // Without an offset the same pipe opens. The write end is still open in this process, so
    // opening the read end does not wait for a writer.
    fileHandler *h = _openfile_(path.c_str(), "r", 0, 0, 0);
    EXPECT_NE(h, nullptr);
    _closefile_(h);
    close(fds[0]);
    close(fds[1]);
}

// ---------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------

using WordFn = char *(*)(char **);

// Calls the reader until it returns null and copies each word before the next call. If rest is
// given, it gets the text from the final cursor on, which shows where the reader stopped. Null
// does not always mean that the text is used up.
Lines allWords(const std::function<char *(char **)> &fn, const std::string &text, std::string *rest = nullptr) {
    std::string copy = text;
    char *cursor = copy.data();
    Lines out;
    while (char *w = fn(&cursor)) {
        out.emplace_back(w);
    }
    if (rest != nullptr) {
        *rest = cursor;
    }
    return out;
}

TEST(LineReaderWords, WordReaders) {
    struct Case {
        const char *name;
        WordFn fn;
        std::string input;
        Lines words;
        std::string rest;
    };
    // The Word1 reader stops before a comma or bracket without consuming it. With "  ]x" it skips
    // the blanks, returns null and leaves the cursor on the bracket, so the caller has to step
    // over it. The Word2 reader drops blanks inside brackets, even if the bracket is never closed.
    // The last reader keeps leading blanks as part of the word, and trailing blanks come back as a
    // word of their own.
    const std::vector<Case> cases = {
        {"Word", getNextWord_, "  a b\tc\r\n", {"a", "b", "c"}, ""},
        {"WordKeepsBrackets", getNextWord_, "h[1 2]", {"h[1", "2]"}, ""},
        {"Word1StopsAtComma", getNextWord1_, " ab,c", {"ab"}, ",c"},
        {"Word1StopsAtBracket", getNextWord1_, "h[1]", {"h"}, "[1]"},
        {"Word1LeadingBracket", getNextWord1_, "  ]x", {}, "]x"},
        {"Word2JoinsBrackets", getNextWord2_, " hostA[1 - 4]  b", {"hostA[1-4]", "b"}, ""},
        {"Word2OpenBracketToEnd", getNextWord2_, "h[1 2 3", {"h[123"}, ""},
        {"NoStrip", getNextWordNoStrip_, "  a  b   ", {"  a", "  b", "   "}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string rest;
        EXPECT_EQ(allWords(c.fn, c.input, &rest), c.words);
        EXPECT_EQ(rest, c.rest);
    }
    char *null = nullptr;
    // Both a null cursor and a cursor that points to null are accepted and give no word.
    EXPECT_EQ(getNextWord_(nullptr), nullptr);
    EXPECT_EQ(getNextWord_(&null), nullptr);
}

// A word that fills its buffer comes back whole; one character more and it is
// refused whole: no piece of it ever comes back as a word, and the reader
// goes on after it.
TEST(LineReaderWords, OverLongWordsAreRefusedWhole) {
    struct Case {
        const char *name;
        WordFn fn;
        size_t room;  // the longest word the reader gives
        // Leading text that counts towards the room: the reader that keeps blanks returns them
        // with the word.
        std::string before;
        int err;
    };
    const std::vector<Case> cases = {
        {"getNextWord_", getNextWord_, 4095, "", 68},
        {"getNextWord1_", getNextWord1_, 4607, "", 68},
        {"getNextWord2_", getNextWord2_, 4095, "", 68},
        {"getNextWordNoStrip_", getNextWordNoStrip_, 4095, "  ", 68},
        {"getNextWordSet", [](char **c) { return getNextWordSet(c, " "); }, 4607, "", 68},
        {"getNextStr_", [](char **c) { return getNextStr_(c, "\""); }, 2047, "", 126},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string fits = c.before + std::string(c.room - c.before.size(), 'w');
        vqerrno = 0;
        EXPECT_EQ(allWords(c.fn, fits), Lines{fits});
        EXPECT_EQ(vqerrno, 0);
        // The word is one letter too long even before "root" is added. A reader that cut it at its
        // room would return the remainder, ending in "root", as a word of its own; instead the
        // cursor has to stand before " next".
        std::string text = c.before + std::string(c.room + 1 - c.before.size(), 'w') + "root next";
        std::string copy = text;
        char *cursor = copy.data();
        EXPECT_EQ(c.fn(&cursor), nullptr);
        EXPECT_EQ(vqerrno, c.err);
        EXPECT_STREQ(cursor, " next");
    }
    // Into the caller's buffer: the same at its size.
    char buf[4];
    // The buffer holds three characters and the terminator: "abc" fits, "abcd" is refused, and the
    // next call goes on with "e".
    char text[] = "abc abcd e";
    char *cursor = text;
    EXPECT_STREQ(getNextWord_r(&cursor, buf, sizeof buf), "abc");
    vqerrno = 0;
    EXPECT_EQ(getNextWord_r(&cursor, buf, sizeof buf), nullptr);
    EXPECT_EQ(vqerrno, 68);
    EXPECT_STREQ(getNextWord_r(&cursor, buf, sizeof buf), "e");
    // The blanks inside the brackets belong to the word, so the refusal has to skip up to the
    // closing bracket. Stopping at the first blank would leave "2 3 4]" to be read as words.
    char brackets[] = "h[1 2 3 4]";
    cursor = brackets;
    EXPECT_EQ(getNextWord2_r(&cursor, buf, sizeof buf), nullptr);
    EXPECT_STREQ(cursor, "");
    // The growing reader takes the whole word.
    Lines words = allWords([](char **c) { return getNextWordSet2(c, ","); }, std::string(10000, 'w') + ",x");
    EXPECT_EQ(words, (Lines{std::string(10000, 'w'), "x"}));
}

TEST(LineReaderWords, ReentrantReadersUseTheCallersBuffer) {
    char text[] = " abc def h[1 2]";
    char *cursor = text;
    char buf[4];
    EXPECT_EQ(getNextWord_r(&cursor, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_STREQ(getNextWord_r(&cursor, buf, sizeof buf), "def");
    // A missing buffer or one of size 0 is refused without moving the cursor: the bracketed word
    // is still there for the call below.
    EXPECT_EQ(getNextWord_r(&cursor, nullptr, 4), nullptr);
    EXPECT_EQ(getNextWord_r(&cursor, buf, 0), nullptr);
    char big[16];
    EXPECT_STREQ(getNextWord2_r(&cursor, big, sizeof big), "h[12]");
    EXPECT_EQ(getNextWord2_r(&cursor, big, sizeof big), nullptr);
}

TEST(LineReaderWords, WordSetSplitsAtAnySeparator) {
    // Runs of separators, also at either end, give no empty words. A blank is not in this set, so
    // "a b" stays one word.
    EXPECT_EQ(allWords([](char **c) { return getNextWordSet(c, ",;"); }, ",,a b;;c,"), (Lines{"a b", "c"}));
    EXPECT_EQ(allWords([](char **c) { return getNextWordSet2(c, ",;"); }, ";a,b"), (Lines{"a", "b"}));
}

TEST(LineReaderWords, CharInSetAndSetInStr) {
    EXPECT_EQ(charInSet('b', "abc"), 1);
    EXPECT_EQ(charInSet('d', "abc"), 0);
    // The terminator of the set is not one of its members.
    EXPECT_EQ(charInSet('\0', "abc"), 0);
    EXPECT_EQ(setInStr("xay", "qa"), 1);
    EXPECT_EQ(setInStr("xyz", "qa"), 0);
    EXPECT_EQ(setInStr("", "a"), 0);
    EXPECT_EQ(setInStr(nullptr, "a"), 0);
    // The second byte of a two-byte character is no match while Shift-JIS is on.
    const char sjis[] = "\x95\x5c";
    // Read as single bytes, the second byte 0x5c is a backslash and matches.
    EXPECT_EQ(setInStr(sjis, "\\"), 1);
    twc_set_shift_jis(1);
    EXPECT_EQ(setInStr(sjis, "\\"), 0);
    // The setting is global and would change how later tests read their text.
    twc_set_shift_jis(0);
}

TEST(LineReaderWords, GetNextStr) {
    struct Case {
        const char *name;
        std::string input;
        const char *quotes;
        Lines values;
        int err;  // vqerrno after the last call
    };
    // A plain value ends at the next quote, which then opens another: "c'd'" gives "c" and "d". A
    // quoted value is closed by the first character of the quotes argument that occurs in the
    // text, whichever one opened it. So 'a"b' gives "a", then "b", and the last quote is left
    // open, which sets 126. The longest value is 2047 characters.
    const std::vector<Case> cases = {
        {"QuotedAndPlain", "  \"a b\" c'd'", "\"'", {"a b", "c", "d"}, 0},
        {"FirstQuoteInOrderCloses", "'a\"b' x", "\"'", {"a", "b"}, 126},
        {"EmptyQuoted", "\"\" x", "\"", {}, 126},
        {"Unclosed", "\"abc", "\"", {}, 126},
        {"BlanksOnly", "\"  \"", "\"", {}, 126},
        {"TooLongQuoted", "\"" + std::string(2048, 'q') + "\"", "\"", {}, 126},
        {"LongestQuoted", "\"" + std::string(2047, 'q') + "\"", "\"", {std::string(2047, 'q')}, 0},
        {"TabIsNoBlank", "\ta b", "\"", {"\ta", "b"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared beforehand, since a plain end of the text must leave it at 0.
        vqerrno = 0;
        EXPECT_EQ(allWords([&](char **cur) { return getNextStr_(cur, c.quotes); }, c.input), c.values);
        EXPECT_EQ(vqerrno, c.err);
    }
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

using ValueFn = char *(*)(char **, char, char);

TEST(LineReaderValues, ValueReaders) {
    struct Case {
        const char *name;
        ValueFn fn;
        std::string input;
        char open;
        char close;
        // No value means that the reader returned null, which is not the same as the empty string
        // that a pair of quotes gives.
        std::optional<std::string> value;
        int err;
        std::string rest;
    };
    // The readers differ in where a value ends. The Q reader refuses text after a closing
    // character, as in "(a b)c". The QLong reader ends at the last closing character of the word
    // and drops what follows it there, so "(a b)c)d e" gives "a b)c". The QEx reader counts nested
    // pairs, yet a closing character standing alone ends the value at any depth. For an unquoted
    // word the Q2 reader returns the word and sets 126 as well, so a caller must not take the
    // number alone for a failure.
    const std::vector<Case> cases = {
        {"Q_Quoted", getNextValueQ_, "\"x   y\"   z", '"', '"', "x y", 0, "   z"},
        {"Q_Unclosed", getNextValueQ_, "\"xyz", '"', '"', std::nullopt, 68, ""},
        {"Q_CloseInsideWord", getNextValueQ_, "\"x\"y", '"', '"', std::nullopt, 68, ""},
        {"Q_CloseBeforeMore", getNextValueQ_, "\"a b\"c d", '"', '"', std::nullopt, 68, " d"},
        {"Q_Plain", getNextValueQ_, "xyz", '"', '"', "xyz", 0, ""},
        {"Q_LoneQuotes", getNextValueQ_, "\" x \" y", '"', '"', "x", 0, " y"},
        {"Q_LoneOpenAtEnd", getNextValueQ_, "  \"  ", '"', '"', std::nullopt, 68, ""},
        {"Q_Empty", getNextValueQ_, "\"\"", '"', '"', "", 0, ""},
        {"Q_Nothing", getNextValueQ_, "   ", '"', '"', std::nullopt, 0, ""},
        {"Q_Parens", getNextValueQ_, "(a b c) d", '(', ')', "a b c", 0, " d"},
        {"QEx_Nested", getNextValueQEx_, "(x (y) z) w", '(', ')', "x (y) z", 0, " w"},
        {"QEx_FirstWordNested", getNextValueQEx_, "((a)b) w", '(', ')', "(a)b", 0, " w"},
        {"QEx_Unclosed", getNextValueQEx_, "(a (b c) d", '(', ')', std::nullopt, 68, ""},
        {"QEx_LoneCloseAtDepth", getNextValueQEx_, "(a (b ) c", '(', ')', "a (b", 0, " c"},
        {"QEx_DepthAcrossWords", getNextValueQEx_, "(a (b (c d) e) f) g", '(', ')', "a (b (c d) e) f", 0, " g"},
        {"QEx_CloseBeforeMore", getNextValueQEx_, "(a b)c d", '(', ')', std::nullopt, 68, " d"},
        {"QLong_CloseInLaterWord", getNextValueQLong_, "(a  b)c d", '(', ')', "a  b", 0, " d"},
        {"Q_CloseAtEndOfLaterWord", getNextValueQ_, "(a b c) d", '(', ')', "a b c", 0, " d"},
        {"QLong_KeepsSpacing", getNextValueQLong_, "\"a   b\"  c", '"', '"', "a   b", 0, "  c"},
        {"QLong_DropsRestOfFirstWord", getNextValueQLong_, "\"ab\"cd e", '"', '"', "ab", 0, " e"},
        {"QLong_EndsAtLastClose", getNextValueQLong_, "(a b)c)d e", '(', ')', "a b)c", 0, " e"},
        {"QLong_Unclosed", getNextValueQLong_, "\"a b", '"', '"', std::nullopt, 68, ""},
        {"Q2_DropsWhiteSpace", getNextValueQ2_, "  ( a b\t)x", '(', ')', "ab", 0, "x"},
        {"Q2_Unquoted", getNextValueQ2_, " abc def", '(', ')', "abc", 126, " def"},
        {"Q2_Unclosed", getNextValueQ2_, "(abc", '(', ')', std::nullopt, 68, "(abc"},
        {"Q2_Empty", getNextValueQ2_, "\"\"", '"', '"', "", 0, ""},
        {"Q2_Nothing", getNextValueQ2_, " \t", '"', '"', std::nullopt, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string copy = c.input;
        char *cursor = copy.data();
        // The odd preset shows that the reader sets vqerrno itself, to 0 as well; an old error
        // does not survive a good call.
        vqerrno = 99;
        char *v = c.fn(&cursor, c.open, c.close);
        if (c.value) {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(std::string(v), *c.value);
        } else {
            EXPECT_EQ(v, nullptr);
        }
        EXPECT_EQ(vqerrno, c.err);
        EXPECT_EQ(std::string(cursor), c.rest);
    }
}

// The in-place reader cuts a line into the same values, with the same error
// numbers, as getNextValueQ_ with parentheses; plain words stay in the line.
TEST(LineReaderValues, InPlaceReaderCutsAsTheParenthesisReader) {
    const std::vector<std::string> lines = {
        "host1 4 1.0/2.0 -",
        "  a\tb\r\nc  ",
        "(a  b c) d (e) ( f ) g",
        "x (y",
        "(a b)c d",
        "( ",
        "",
        "   ",
        "w(x) y)",
        std::string(4094, 'p') + " q",
        std::string(4095, 'r') + " s",  // the longest word getNextWord_ keeps whole
        std::string(4096, 'r') + " s",  // refused by it
        "t " + std::string(9000, 'u'),
        "\xe3\x81\x82 \xff",
    };
    for (const std::string &line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        // Each reader gets its own copy and cursor, because the in-place one leaves its values in
        // the line and so changes it.
        std::string copyQ = line;
        std::string copyIn = line;
        char *cursorQ = copyQ.data();
        char *cursorIn = copyIn.data();
        for (int n = 0;; n++) {
            SCOPED_TRACE(n);
            vqerrno = 99;
            char *q = getNextValueQ_(&cursorQ, '(', ')');
            int errQ = vqerrno;
            // Copied before the other reader runs, so the comparison does not depend on whether
            // the two share memory.
            std::optional<std::string> want = q ? std::optional<std::string>(q) : std::nullopt;
            vqerrno = 99;
            char *in = getNextValueInPlace_(&cursorIn);
            EXPECT_EQ(vqerrno, errQ);
            ASSERT_EQ(in != nullptr, want.has_value());
            // Both readers are at their end or have refused a value, with the same number checked
            // just above; nothing after that is compared.
            if (in == nullptr) break;
            EXPECT_EQ(std::string(in), *want);
            // Lines without parentheses: every word that fits the word
            // buffer's room is left in the line.
            bool inLine = in >= copyIn.data() && in < copyIn.data() + copyIn.size();
            if (line.find('(') == std::string::npos) {
                // The row with 4094 letters is returned inside the line. With 4095 letters the
                // value is the same in both readers but lies outside the line, and with 4096 both
                // have returned null before reaching this check.
                EXPECT_EQ(inLine, want->size() < 4095);
            }
        }
    }
}

TEST(LineReaderValues, ListOfManyWords) {
    std::string text = "(";
    std::string want;
    for (int i = 0; i < 80000; ++i) {
        std::string w = "h" + std::to_string(i);
        text += w + " ";
        // The expected value has single blanks between words and none at its end, although the
        // text has one before the closing parenthesis. It comes to 468,890 characters of words and
        // 79,999 blanks.
        want += (i != 0 ? " " : "") + w;
    }
    text += ") rest";
    for (ValueFn fn : {getNextValueQ_, getNextValueQEx_}) {
        std::string copy = text;
        char *cursor = copy.data();
        char *v = fn(&cursor, '(', ')');
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(v), want);
        EXPECT_STREQ(cursor, " rest");
    }
}

TEST(LineReaderValues, LongValuesGrow) {
    std::string word(3000, 'v');
    // Each word fits the word buffer on its own, but the value is 9,002 characters long, so its
    // storage has to grow beyond one word's room.
    std::string text = "\"" + word + " " + word + " " + word + "\"";
    char *cursor = text.data();
    char *v = getNextValueQ_(&cursor, '"', '"');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v), word + " " + word + " " + word);
}

// ---------------------------------------------------------------------------
// Quoted strings
// ---------------------------------------------------------------------------

std::string written(const char *text, int *rc) {
    // Returns what addQStr wrote to a stream kept in memory, and its result through rc.
    char *mem = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&mem, &size);
    *rc = addQStr(fp, text);
    // The buffer and its size are certain only after the stream is flushed or closed, so this
    // comes before they are read. The memory then belongs to the caller and is freed below.
    std::fclose(fp);
    std::string out(mem, size);
    std::free(mem);
    return out;
}

TEST(LineReaderQStr, AddQStrWritesTheRecordNotation) {
    int rc = -1;
    std::string out = written("say \"hi\"", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, " \"say \"\"hi\"\"\"");
    // Thirteen characters: the leading blank, the two outer quotes, four for "say ", two for "hi"
    // and two for each of the doubled quotes.
    EXPECT_EQ(out.size(), 13u);
    EXPECT_EQ(written("", &rc), " \"\"");
    // A null text is written like an empty one, so the two cannot be told apart when read back.
    EXPECT_EQ(written(nullptr, &rc), " \"\"");

    FILE *ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    // The stream is open for reading only, so the write fails and must be reported.
    EXPECT_EQ(addQStr(ro, "x"), -1);
    std::fclose(ro);
}

TEST(LineReaderQStr, StripQStrReadsItBack) {
    struct Case {
        std::string source;
        // The number of characters consumed up to and including the closing quote, or -1. For the
        // row starting with "ab" that is 6, which is where a caller would go on to read "y".
        int rc;
        std::string text;
    };
    const std::vector<Case> cases = {
        {" \"say \"\"hi\"\"\"", 13, "say \"hi\""},
        {" \"\"", 3, ""},
        {"ab \"x\" \"y\"", 6, "x"},
        {" \"xyz", -1, ""},
        {"xyz", -1, ""},
        {" \"a\"\"", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // The result is never longer than its source, so this size is enough. The filling of "X"
        // makes a missing terminator show up in the comparison.
        std::vector<char> dst(c.source.size() + 1, 'X');
        int rc = stripQStr(c.source.c_str(), dst.data());
        EXPECT_EQ(rc, c.rc);
        // After a failure the contents of the destination are left unchecked.
        if (c.rc >= 0) {
            EXPECT_EQ(std::string(dst.data()), c.text);
        }
    }
    char dst[4];
    EXPECT_EQ(stripQStr(nullptr, dst), -1);
}

// ---------------------------------------------------------------------------
// Other helpers
// ---------------------------------------------------------------------------

TEST(LineReaderHelpers, ReverseStrstrFindsTheLastOccurrence) {
    const char *text = "abcabc";
    EXPECT_EQ(reverse_strstr(text, "bc"), text + 4);
    const char *as = "aaaa";
    // Occurrences may overlap: "aa" is found at offsets 0, 1 and 2, and the last one counts.
    EXPECT_EQ(reverse_strstr(as, "aa"), as + 2);
    EXPECT_EQ(reverse_strstr(text, "x"), nullptr);
    EXPECT_EQ(reverse_strstr(nullptr, "x"), nullptr);
}

TEST(LineReaderHelpers, StripBlanksBetweenBrackets) {
    EXPECT_EQ(stripBlanksBetweenBrackets(nullptr), nullptr);
    // Blanks outside the brackets stay, so only the parts in brackets are closed up.
    EXPECT_STREQ(stripBlanksBetweenBrackets("h[1 - 3] x [ a ]"), "h[1-3] x [a]");
    const char *plain = "plain name";
    char *copy = stripBlanksBetweenBrackets(plain);
    ASSERT_NE(copy, nullptr);
    // Even a text with nothing to strip comes back as a new allocation, so the caller can free the
    // result without asking whether it changed.
    EXPECT_NE(copy, plain);
    EXPECT_STREQ(copy, plain);
    std::free(copy);
}

}  // namespace
