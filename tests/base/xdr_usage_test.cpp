// Wire form of the resource-usage record: nineteen big-endian XDR doubles.
#include "base/xdr_usage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Field values and their IEEE 754 double encodings, in wire order.
struct FieldBytes {
    double value;
    unsigned char bytes[8];
};
// The row order is the wire order, and each number occurs once, so a pair of fields written in the
// wrong order changes the stream.
const FieldBytes kGolden[19] = {
    {1.5, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},   // utime
    {0.25, {0x3F, 0xD0, 0, 0, 0, 0, 0, 0}},  // stime
    {3, {0x40, 0x08, 0, 0, 0, 0, 0, 0}},     // maxrss
    {4, {0x40, 0x10, 0, 0, 0, 0, 0, 0}},     // ixrss
    {-1, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},    // ismrss
    {6, {0x40, 0x18, 0, 0, 0, 0, 0, 0}},     // idrss
    {7, {0x40, 0x1C, 0, 0, 0, 0, 0, 0}},     // isrss
    {8, {0x40, 0x20, 0, 0, 0, 0, 0, 0}},     // minflt
    {9, {0x40, 0x22, 0, 0, 0, 0, 0, 0}},     // majflt
    {10, {0x40, 0x24, 0, 0, 0, 0, 0, 0}},    // nswap
    {11, {0x40, 0x26, 0, 0, 0, 0, 0, 0}},    // inblock
    {12, {0x40, 0x28, 0, 0, 0, 0, 0, 0}},    // oublock
    {0, {0, 0, 0, 0, 0, 0, 0, 0}},           // ioch
    {14, {0x40, 0x2C, 0, 0, 0, 0, 0, 0}},    // msgsnd
    {15, {0x40, 0x2E, 0, 0, 0, 0, 0, 0}},    // msgrcv
    {16, {0x40, 0x30, 0, 0, 0, 0, 0, 0}},    // nsignals
    {17, {0x40, 0x31, 0, 0, 0, 0, 0, 0}},    // nvcsw
    {18, {0x40, 0x32, 0, 0, 0, 0, 0, 0}},    // nivcsw
    {1048576.125, {0x41, 0x30, 0x00, 0x00, 0x20, 0, 0, 0}},  // exutime
};

// Goes through an array of doubles to fill the record by position, without naming its fields. The
// number 19 here, in the table and in the static_assert below has to change together.
vqdRusage goldenRecord() {
    double values[19];
    for (int i = 0; i < 19; i++) values[i] = kGolden[i].value;
    vqdRusage ru;
    std::memcpy(&ru, values, sizeof ru);
    return ru;
}

// Gives 152 bytes, 8 for each row, in the order of the table.
std::vector<unsigned char> goldenBytes() {
    std::vector<unsigned char> out;
    for (const auto &g : kGolden) out.insert(out.end(), g.bytes, g.bytes + 8);
    return out;
}

TEST(XdrUsage, EncodesNineteenDoublesInFieldOrder) {
    static_assert(sizeof(vqdRusage) == 19 * sizeof(double));
    unsigned char buf[256];
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buf), sizeof buf, XDR_ENCODE);
    vqdRusage ru = goldenRecord();
    ASSERT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    // Fatal, because the comparison that follows reads exactly 152 bytes of a buffer that was not
    // initialised.
    ASSERT_EQ(xdr_getpos(&xdrs), 152u);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 152), goldenBytes());
    xdr_destroy(&xdrs);
}

TEST(XdrUsage, DecodesGoldenBytes) {
    std::vector<unsigned char> bytes = goldenBytes();
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    vqdRusage ru{};
    ASSERT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    vqdRusage want = goldenRecord();
    // A byte comparison covers the 19 fields at once and is valid because the record has no
    // padding.
    EXPECT_EQ(std::memcmp(&ru, &want, sizeof ru), 0);
    EXPECT_EQ(ru.exutime, 1048576.125);
    xdr_destroy(&xdrs);
}

TEST(XdrUsage, FailsOnAShortStream) {
    std::vector<unsigned char> bytes = goldenBytes();
    // The cuts fall before the first field, after the first, before the last and inside the last,
    // one byte short of 152.
    for (size_t len : {size_t{0}, size_t{8}, size_t{144}, size_t{151}}) {
        SCOPED_TRACE(len);
        XDR dec;
        xdrmem_create(&dec, reinterpret_cast<char *>(bytes.data()), len, XDR_DECODE);
        vqdRusage ru{};
        EXPECT_FALSE(xdr_vqdRusage(&dec, &ru));
        xdr_destroy(&dec);

        // The extra byte gives the vector storage even for a length of 0; the stream itself is
        // told the shorter length.
        std::vector<unsigned char> out(len + 1);
        XDR enc;
        xdrmem_create(&enc, reinterpret_cast<char *>(out.data()), len, XDR_ENCODE);
        vqdRusage src = goldenRecord();
        EXPECT_FALSE(xdr_vqdRusage(&enc, &src));
        xdr_destroy(&enc);
    }
    // A full stream, so that the failure can come from the null record alone.
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    EXPECT_FALSE(xdr_vqdRusage(&xdrs, nullptr));
    xdr_destroy(&xdrs);
}

TEST(XdrUsage, FreeIsANoOp) {
    XDR xdrs;
    // The other members of the stream stay unset, so freeing must not read or move it.
    xdrs.x_op = XDR_FREE;
    vqdRusage ru = goldenRecord();
    EXPECT_TRUE(xdr_vqdRusage(&xdrs, &ru));
    EXPECT_EQ(ru.utime, 1.5);
}

}  // namespace
