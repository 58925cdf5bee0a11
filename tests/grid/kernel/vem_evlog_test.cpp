// Status and event files: line joining, comment and empty lines, long lines
// and small read buffers, plain and gzip copies of the same files, quoted
// fields written and taken apart again, and failures (a read error is not
// the end of the file).
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_evlog.h"
#include "tests/support/test_support.h"

namespace {

std::string gzipFile(const vqtest::TempDir &dir, const std::string &name, const std::string &content) {
    std::string path = dir.file(name);
    gzFile f = gzopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!content.empty()) {
        EXPECT_EQ(gzwrite(f, content.data(), static_cast<unsigned>(content.size())), static_cast<int>(content.size()));
    }
    gzclose(f);
    return path;
}

struct Line {
    std::string text;
    int lineNumber;
};

}  // namespace

TEST(VemEvlogTest, LinesOfPlainAndCompressedFiles) {
    std::string longLine(3000, 'L');
    struct {
        const char *what;
        std::string content;
        std::vector<Line> lines;
    } cases[] = {
        {"continued", "x\\\ny\n", {{"x\\\ny", 2}}},
        {"comment ends at its newline", "#c\\\nz\n", {{"#c\\", 1}, {"z", 2}}},
        {"empty lines", "\n\nb", {{"", 1}, {"", 2}, {"b", 2}}},
        {"empty line after a backslash line", "a\\\n\nb\n", {{"a\\\n", 2}, {"b", 3}}},
        {"continuation at the end", "a\\\n", {{"a\\\n", 1}}},
        {"long line", longLine + "\nend\n", {{longLine, 1}, {"end", 2}}},
        {"every byte is data", std::string("\xff\x01 \xfe\n", 5), {{std::string("\xff\x01 \xfe", 4), 1}}},
        {"empty file", "", {}},
    };
    vqtest::TempDir dir;
    for (const auto &c : cases) {
        for (int compressed : {0, 1}) {
            for (int bufSize : {0, 3}) {
                std::string path = compressed ? gzipFile(dir, "f.gz", c.content) : dir.write("f", c.content);
                EvLogHandle *h = compressed ? vem_gzopenevlog(path.c_str(), "r", bufSize)
                                            : vem_openevlog(path.c_str(), "r", bufSize);
                ASSERT_NE(h, nullptr) << c.what;
                EXPECT_EQ(h->readSize, bufSize > 0 ? bufSize : 32768);
                EXPECT_EQ(h->compressed, compressed);
                for (const auto &want : c.lines) {
                    char *got = vem_nextlogline(h);
                    ASSERT_NE(got, nullptr) << c.what << " compressed " << compressed;
                    EXPECT_EQ(vemerrno, 0);
                    EXPECT_EQ(std::string(got), want.text) << c.what << " compressed " << compressed;
                    EXPECT_EQ(h->lineNumber, want.lineNumber) << c.what;
                }
                EXPECT_EQ(vem_nextlogline(h), nullptr) << c.what;
                EXPECT_EQ(vemerrno, 34) << c.what;
                EXPECT_EQ(vem_closeevlog(h), 0);
            }
        }
    }
}

TEST(VemEvlogTest, QuotedFields) {
    vqtest::TempDir dir;
    for (int compressed : {0, 1}) {
        std::string path = dir.file(compressed ? "w.gz" : "w");
        EvLogHandle *h = compressed ? vem_gzopenevlog(path.c_str(), "w", 0) : vem_openevlog(path.c_str(), "w", 0);
        ASSERT_NE(h, nullptr);
        std::string big(1500, '"');
        EXPECT_EQ(vem_writeQStr(h, "x\"y\n"), 0);
        EXPECT_STREQ(h->line, " \"x\"\"y\\\n\"");
        EXPECT_EQ(vem_writeQStr(h, nullptr), 0);
        EXPECT_EQ(vem_writeQStr(h, big.c_str()), 0);
        EXPECT_EQ(h->lineSize, 3004);
        EXPECT_EQ(vem_puts("\n", h), 0);
        EXPECT_EQ(vem_closeevlog(h), 0);

        // Read back: the line joins at the written backslash and every field comes back.
        h = compressed ? vem_gzopenevlog(path.c_str(), "r", 0) : vem_openevlog(path.c_str(), "r", 0);
        char *line = vem_nextlogline(h);
        ASSERT_NE(line, nullptr);
        std::string copy = line;
        EXPECT_EQ(copy, " \"x\"\"y\\\n\" \"\" \"" + std::string(3000, '"') + "\"");
        std::vector<char> dest(copy.size() + 1);
        char *pos = copy.data();
        char *f1 = vem_extractQStr(&pos, dest.data());
        char *f2 = vem_extractQStr(&pos, dest.data());
        char *f3 = vem_extractQStr(&pos, dest.data());
        EXPECT_STREQ(f1, "x\"y\n");
        EXPECT_STREQ(f2, "");
        EXPECT_EQ(std::string(f3), big);
        EXPECT_EQ(*pos, 0);
        free(f1);
        free(f2);
        free(f3);
        EXPECT_EQ(vem_closeevlog(h), 0);
    }

    const char *written = " \"x\"\"y\\\n\"";
    char dest[64];
    EXPECT_EQ(vem_stripQStr(written, dest), static_cast<int>(strlen(written)));
    EXPECT_STREQ(dest, "x\"y\n");
    std::string two = " \"a\" \"b\"";
    char *pos = two.data();
    char *first = vem_extractQStr(&pos, dest);
    EXPECT_STREQ(first, "a");
    EXPECT_EQ(std::string(pos), " \"b\"");
    free(first);
    struct {
        const char *src;
        int rc;
    } bad[] = {{"no quote", -1}, {" \"open", -1}, {" \"ends in a doubled quote\"\"", -1}, {"", -1}};
    for (const auto &b : bad) {
        EXPECT_EQ(vem_stripQStr(b.src, dest), b.rc) << b.src;
        std::string s = b.src;
        char *p = s.data();
        EXPECT_EQ(vem_extractQStr(&p, dest), nullptr);
        EXPECT_EQ(vemerrno, 33);
        EXPECT_EQ(p, s.data());
    }
}

TEST(VemEvlogTest, Failures) {
    vqtest::TempDir dir;
    EXPECT_EQ(vem_openevlog(dir.file("absent").c_str(), "r", 0), nullptr);
    EXPECT_EQ(vemerrno, 31);
    EXPECT_EQ(vem_gzopenevlog(dir.file("absent").c_str(), "r", 0), nullptr);
    EXPECT_EQ(vemerrno, 31);
    EXPECT_EQ(vem_openevlog(nullptr, "r", 0), nullptr);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_gzopenevlog("x", nullptr, 0), nullptr);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_closeevlog(nullptr), -1);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_nextlogline(nullptr), nullptr);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_EQ(vem_writeQStr(nullptr, "x"), -1);
    EXPECT_EQ(vemerrno, 1);

    // A file that cannot be read (a directory; a damaged gzip stream) is an
    // error, not the end of the file.
    EvLogHandle *h = vem_openevlog(dir.path().c_str(), "r", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(vem_nextlogline(h), nullptr);
    EXPECT_EQ(vemerrno, 31);
    EXPECT_EQ(vem_closeevlog(h), 0);
    std::string gz = gzipFile(dir, "d.gz", std::string(4000, 'a') + "\n");
    std::string bytes = *vqtest::readFile(gz);
    for (size_t i = 12; i < bytes.size() - 8; i++) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    std::string damaged = dir.write("damaged.gz", bytes);
    h = vem_gzopenevlog(damaged.c_str(), "r", 0);
    ASSERT_NE(h, nullptr);
    char *line = vem_nextlogline(h);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(vemerrno, 31);
    vem_closeevlog(h);

    // A cut gzip file: the whole lines before the cut are handed out, the cut
    // record is not, and the read ends with 31, never with the end of file.
    // A cut in the trailer alone leaves every record whole, and still fails.
    std::string last = "last:";
    for (unsigned x = 1; last.size() < 6000; x = x * 1103515245u + 12345u) last += static_cast<char>('a' + (x >> 16) % 26);
    gz = gzipFile(dir, "t.gz", "first\n" + std::string(3000, 'b') + "\n" + last + "\n");
    bytes = *vqtest::readFile(gz);
    for (size_t keep : {bytes.size() - 4, bytes.size() - 8, bytes.size() / 2, bytes.size() - 20}) {
        std::string cut = dir.write("cut.gz", bytes.substr(0, keep));
        for (int bufSize : {0, 7}) {
            h = vem_gzopenevlog(cut.c_str(), "r", bufSize);
            ASSERT_NE(h, nullptr);
            line = vem_nextlogline(h);
            ASSERT_NE(line, nullptr) << keep;
            EXPECT_STREQ(line, "first");
            while ((line = vem_nextlogline(h)) != nullptr) {
                bool recordCut = keep < bytes.size() - 8;
                EXPECT_FALSE(recordCut && std::string(line).substr(0, 5) == "last:") << keep << " " << bufSize;
            }
            EXPECT_EQ(vemerrno, 31) << keep << " " << bufSize;
            if (vem_closeevlog(h) != 0) freeEvLogHandle(h);  // a cut stream's close may fail
        }
    }

    // Writing to a stream opened for reading fails with 31.
    std::string plain = dir.write("p", "x\n");
    h = vem_openevlog(plain.c_str(), "r", 0);
    EXPECT_EQ(vem_writeQStr(h, "x"), -1);
    EXPECT_EQ(vemerrno, 31);
    EXPECT_EQ(vem_closeevlog(h), 0);
}
