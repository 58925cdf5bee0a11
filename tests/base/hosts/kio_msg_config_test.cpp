#include "base/hosts/kio_msg_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// vqd.conf with text "A=1\n" and two further texts "x" and "yz", as a peer of
// version 18 or later sends it.
const Bytes kFullV18 = {
    0x00, 0x00, 0x00, 0x08, 'v', 'q', 'd', '.', 'c', 'o', 'n', 'f',  // file name
    0x00, 0x00, 0x00, 0x04,                                          // text length
    0x00, 0x00, 0x00, 0x04, 'A', '=', '1', '\n',                     // text
    0x00, 0x00, 0x00, 0x02,                                          // line count
    0x00, 0x00, 0x00, 0x01, 'x', 0x00, 0x00, 0x00,                   // line 1
    0x00, 0x00, 0x00, 0x02, 'y', 'z', 0x00, 0x00,                    // line 2
};

// The same record from a peer below version 18: no line count, no lines.
const Bytes kFullV17(kFullV18.begin(), kFullV18.begin() + 24);

// The request of the configuration fetch: the bare file name, no text, no lines.
const Bytes kRequestV26 = {
    0x00, 0x00, 0x00, 0x08, 'r', 'u', 'k', '.', 'c', 'o', 'n', 'f',
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
};

RUKHeader header(unsigned version) {
    RUKHeader h;
    memset(&h, 0, sizeof(h));
    h.version = static_cast<uint8_t>(version);
    return h;
}

// Encodes rec with a header of the given version; *ok tells whether the codec
// succeeded, the result holds what it wrote.
Bytes encode(vqdConfFile *rec, unsigned version, bool *ok) {
    std::vector<char> buf(512);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    RUKHeader h = header(version);
    *ok = xdr_vqdConfFile(&xdrs, rec, &h);
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return out;
}

bool decode(const Bytes &in, vqdConfFile *rec, unsigned version) {
    std::vector<char> buf(in.begin(), in.end());
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    RUKHeader h = header(version);
    bool ok = xdr_vqdConfFile(&xdrs, rec, &h);
    xdr_destroy(&xdrs);
    return ok;
}

void release(vqdConfFile *rec, unsigned version) {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    RUKHeader h = header(version);
    EXPECT_TRUE(xdr_vqdConfFile(&xdrs, rec, &h));
    xdr_destroy(&xdrs);
    EXPECT_EQ(rec->content, nullptr);
    EXPECT_EQ(rec->extraTexts, nullptr);
}

vqdConfFile emptyRecord() {
    vqdConfFile rec;
    memset(&rec, 0, sizeof(rec));
    return rec;
}

Bytes withWord(Bytes b, size_t at, uint32_t word) {
    b[at] = static_cast<unsigned char>(word >> 24);
    b[at + 1] = static_cast<unsigned char>(word >> 16);
    b[at + 2] = static_cast<unsigned char>(word >> 8);
    b[at + 3] = static_cast<unsigned char>(word);
    return b;
}

}  // namespace

TEST(VqdConfFile, EncodesFieldsInWireOrderFromVersion18) {
    char text[] = "A=1\n", l1[] = "x", l2[] = "yz";
    char *lines[] = {l1, l2};
    vqdConfFile rec = emptyRecord();
    strcpy(rec.fileName, "vqd.conf");
    rec.contentLen = 4;
    rec.content = text;
    rec.extraCount = 2;
    rec.extraTexts = lines;
    bool ok = false;
    EXPECT_EQ(encode(&rec, 18, &ok), kFullV18);
    EXPECT_TRUE(ok);
    EXPECT_EQ(encode(&rec, 17, &ok), kFullV17);
    EXPECT_TRUE(ok);
}

TEST(VqdConfFile, EncodesTheBareRequest) {
    vqdConfFile rec = emptyRecord();
    strcpy(rec.fileName, "ruk.conf");
    bool ok = false;
    EXPECT_EQ(encode(&rec, 26, &ok), kRequestV26);
    EXPECT_TRUE(ok);
}

TEST(VqdConfFile, DecodesVersion18AndFrees) {
    vqdConfFile rec = emptyRecord();
    ASSERT_TRUE(decode(kFullV18, &rec, 18));
    EXPECT_STREQ(rec.fileName, "vqd.conf");
    EXPECT_EQ(rec.contentLen, 4);
    EXPECT_STREQ(rec.content, "A=1\n");
    ASSERT_EQ(rec.extraCount, 2);
    EXPECT_STREQ(rec.extraTexts[0], "x");
    EXPECT_STREQ(rec.extraTexts[1], "yz");
    release(&rec, 18);
}

TEST(VqdConfFile, DecodesVersion17WithoutLines) {
    vqdConfFile rec = emptyRecord();
    ASSERT_TRUE(decode(kFullV17, &rec, 17));
    EXPECT_STREQ(rec.content, "A=1\n");
    EXPECT_EQ(rec.extraCount, -1);
    EXPECT_EQ(rec.extraTexts, nullptr);
    release(&rec, 17);
}

TEST(VqdConfFile, EmptyTextDecodesAsNull) {
    vqdConfFile rec = emptyRecord();
    ASSERT_TRUE(decode(kRequestV26, &rec, 26));
    EXPECT_STREQ(rec.fileName, "ruk.conf");
    EXPECT_EQ(rec.contentLen, 0);
    EXPECT_EQ(rec.content, nullptr);
    EXPECT_EQ(rec.extraCount, 0);
    EXPECT_EQ(rec.extraTexts, nullptr);
}

// Every cut of a good message fails, leaving nothing allocated behind (the
// sanitizer build checks for leaks).
TEST(VqdConfFile, TruncatedInputFailsCleanly) {
    for (size_t n = 0; n < kFullV18.size(); ++n) {
        vqdConfFile rec = emptyRecord();
        Bytes cut(kFullV18.begin(), kFullV18.begin() + n);
        EXPECT_FALSE(decode(cut, &rec, 18)) << "length " << n;
        EXPECT_EQ(rec.content, nullptr) << "length " << n;
        EXPECT_EQ(rec.extraTexts, nullptr) << "length " << n;
    }
}

TEST(VqdConfFile, HostileLengthsAndCountsFail) {
    struct Case {
        const char *what;
        size_t at;
        uint32_t word;
    } cases[] = {
        {"text length word of 2^32-1", 16, 0xffffffffu},
        {"text length beyond the message", 16, 0x7ffffff0u},
        {"line count beyond the message", 24, 0x7fffffffu},
        {"line count of three with two lines", 24, 3},
        {"line length beyond the message", 28, 0x40000000u},
        {"file name of 256 bytes", 0, 256},
        {"file name length word of 2^32-1", 0, 0xffffffffu},
    };
    for (const Case &c : cases) {
        vqdConfFile rec = emptyRecord();
        EXPECT_FALSE(decode(withWord(kFullV18, c.at, c.word), &rec, 18)) << c.what;
        EXPECT_EQ(rec.content, nullptr) << c.what;
        EXPECT_EQ(rec.extraTexts, nullptr) << c.what;
    }
}

TEST(VqdConfFile, FileNameBoundedByItsField) {
    std::string name255(255, 'n');
    // length 255, the name, one byte of zero fill, then text length and line count 0
    std::string text = std::string("\0\0\0\xff", 4) + name255 + std::string(9, '\0');
    Bytes wire(text.begin(), text.end());

    vqdConfFile rec = emptyRecord();
    ASSERT_TRUE(decode(wire, &rec, 26));
    EXPECT_EQ(std::string(rec.fileName), name255);

    // A field with no terminator cannot be sent.
    memset(rec.fileName, 'n', sizeof(rec.fileName));
    bool ok = true;
    encode(&rec, 26, &ok);
    EXPECT_FALSE(ok);
}

TEST(VqdConfFile, EncodeRefusesMissingTexts) {
    vqdConfFile rec = emptyRecord();
    strcpy(rec.fileName, "vqd.conf");
    rec.contentLen = 3;  // text announced but absent
    bool ok = true;
    encode(&rec, 26, &ok);
    EXPECT_FALSE(ok);

    char text[] = "abc";
    rec.content = text;
    rec.extraCount = 1;  // one line announced, no array
    encode(&rec, 26, &ok);
    EXPECT_FALSE(ok);
}
