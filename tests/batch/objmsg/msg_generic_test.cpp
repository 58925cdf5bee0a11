// The generic information and control requests: byte layouts against vectors
// written by hand from the field tables, version gates and their defaults,
// the controlReq name buffer, and decoders that refuse what does not fit.
#include "batch/objmsg/msg_generic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::header;
using vqtest::hexBytes;

// Binds a codec to a version 27 header and encodes one record with it. The bytes go to `out`
// whether or not the codec succeeded, so a test of a refusal can pass a buffer it used before and
// must judge by the return value alone.
template <typename T>
bool encode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, Bytes *out) {
    VQDHeader h = header(27);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h); });
    *out = e.bytes;
    return e.ok;
}

// Decodes `in` as a peer of `version` would have sent it. The record is handed to the codec as it
// stands, so a test that expects null pointers after a failure has to start from a zeroed record.
template <typename T>
bool decode(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, const Bytes &in, unsigned version) {
    VQDHeader h = header(version);
    return vqtest::decode(in, [&](XDR *x) { return codec(x, rec, &h); });
}

// Runs the codec in free mode, as xdr_vqdfree does.
template <typename T>
void release(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version = 27) {
    VQDHeader h = header(version);
    vqtest::freeWith([&](XDR *x) { return codec(x, rec, &h); });
}

// ---- infoReq ----

TEST(InfoReq, EncodesTheFieldTable) {
    struct Case {
        const char *what;
        int32_t options;
        std::vector<std::string> names;  // counted names, then the extra ones
        int32_t numNames;
        const char *resReq;
        const char *hex;
    };
    // In the second row 0x181 is 0x100 + 0x80 + 0x01. The bits 0x80 and 0x100 each add one name
    // behind the counted ones, so "hA" and "u1" travel although numNames is 1. With 0x100 alone
    // the extra moves up to names[numNames], here names[1], and no slot is kept for 0x80. In 0x202
    // neither bit is set, so one name goes out.
    const Case cases[] = {
        {"no names, no extras: three words", 0, {}, 0, "", "00 00 00 00  00 00 00 00  00 00 00 00"},
        {"one name and both extras", 0x181, {"q1", "hA", "u1"}, 1, "r",
         "00 00 01 81  00 00 00 01  00 00 00 02 71 31 00 00  00 00 00 02 68 41 00 00"
         "  00 00 00 02 75 31 00 00  00 00 00 01 72 00 00 00"},
        {"second extra alone takes the next slot", 0x100, {"a", "user5"}, 1, "",
         "00 00 01 00  00 00 00 01  00 00 00 01 61 00 00 00  00 00 00 05 75 73 65 72 35 00 00 00"
         "  00 00 00 00"},
        {"other option bits add no name", 0x202, {"abcd"}, 1, "mem>1",
         "00 00 02 02  00 00 00 01  00 00 00 04 61 62 63 64  00 00 00 05 6d 65 6d 3e 31 00 00 00"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> names = c.names;
        std::vector<char *> ptrs;
        // The pointers lead into the strings of `names`, so that vector must not grow or be copied
        // over once they are taken.
        for (auto &n : names) ptrs.push_back(n.data());
        std::string res = c.resReq;
        // A case without names passes a null array. That has to be accepted, because a count of 0
        // with neither extra bit set gives the codec no slot to read.
        infoReq req{c.options, c.numNames, ptrs.empty() ? nullptr : ptrs.data(), res.data()};
        Bytes out;
        ASSERT_TRUE(encode(xdr_infoReq, &req, &out)) << c.what;
        EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hexBytes(c.hex))) << c.what;
    }
}

TEST(InfoReq, EncodingANullTextFails) {
    char q[] = "q";
    char *names[] = {q, nullptr};
    char empty[] = "";
    // Bit 0x80 asks for names[numNames], which is names[1], the null entry. The encoder has to
    // fail there, unlike the live configuration request, whose null comment travels as an empty
    // text.
    infoReq req{0x80, 1, names, empty};  // the extra name is missing
    Bytes out;
    EXPECT_FALSE(encode(xdr_infoReq, &req, &out));
    // With options 0 the null entry behind the counted name is not looked at, so the null
    // requirement alone causes this failure.
    infoReq noRes{0, 1, names, nullptr};
    EXPECT_FALSE(encode(xdr_infoReq, &noRes, &out));
    // Two names are promised but there is no array at all; the encoder has to notice this before
    // it reads through the pointer.
    infoReq noArray{0, 2, nullptr, empty};
    EXPECT_FALSE(encode(xdr_infoReq, &noArray, &out));
}

TEST(InfoReq, DecodesExtrasIntoTheSlotsAfterTheNames) {
    Bytes in = hexBytes(
        "00 00 01 80  00 00 00 02  00 00 00 02 71 31 00 00  00 00 00 02 71 32 00 00"
        "  00 00 00 02 68 41 00 00  00 00 00 02 75 31 00 00  00 00 00 01 72 00 00 00");
    infoReq req{};
    ASSERT_TRUE(decode(xdr_infoReq, &req, in, 27));
    EXPECT_EQ(req.options, 0x180);
    // numNames stays 2 although four texts were decoded. A reader finds the extras through the
    // options: 0x80 puts one at names[2], and 0x100 the next at names[3].
    ASSERT_EQ(req.numNames, 2);
    ASSERT_NE(req.names, nullptr);
    EXPECT_STREQ(req.names[0], "q1");
    EXPECT_STREQ(req.names[1], "q2");
    EXPECT_STREQ(req.names[2], "hA");
    EXPECT_STREQ(req.names[3], "u1");
    EXPECT_STREQ(req.resReq, "r");
    // The free pass also reaches the slots behind numNames and nulls each text it frees. It does
    // not free the array itself, which is why the slots can still be read below.
    release(xdr_infoReq, &req);
    EXPECT_EQ(req.names[0], nullptr);
    EXPECT_EQ(req.names[3], nullptr);
    EXPECT_EQ(req.resReq, nullptr);
    free(req.names);  // the array is the decoder's caller's
}

TEST(InfoReq, BelowVersion4NoResReqIsReadAndAnEmptyOneIsMade) {
    // Version 3: the trailing word belongs to whatever follows, not to resReq.
    Bytes in = hexBytes("00 00 00 00  00 00 00 01  00 00 00 01 61 00 00 00");
    infoReq req{};
    ASSERT_TRUE(decode(xdr_infoReq, &req, in, 3));
    EXPECT_STREQ(req.names[0], "a");
    ASSERT_NE(req.resReq, nullptr);
    EXPECT_STREQ(req.resReq, "");
    // The substituted empty requirement must be heap memory, since the free pass releases it
    // exactly as it would a text that came from the stream.
    release(xdr_infoReq, &req, 3);
    EXPECT_EQ(req.resReq, nullptr);  // released like any decoded text
    free(req.names);
    // The same bytes at version 4 lack the requirement.
    infoReq v4{};
    // The name "a" is decoded before the stream runs out at the length of the requirement. The
    // decoder therefore has to give back both the text and the array before it returns false.
    EXPECT_FALSE(decode(xdr_infoReq, &v4, in, 4));
    EXPECT_EQ(v4.names, nullptr);
    EXPECT_EQ(v4.resReq, nullptr);
}

TEST(InfoReq, RefusesCountsTheStreamCannotCarry) {
    // Each row stops the decoder at a different depth. The counts in the first two fail with one
    // word left behind them, while the third and fourth fail after "a" has already been allocated,
    // so they also exercise the cleanup.
    const char *bad[] = {
        "00 00 00 00  7f ff ff ff  00 00 00 00",                         // huge count
        "00 00 00 00  ff ff ff ff  00 00 00 00",                         // negative count
        "00 00 00 00  00 00 00 02  00 00 00 01 61 00 00 00",             // a name short
        "00 00 00 80  00 00 00 01  00 00 00 01 61 00 00 00 00 00 00 00", // extra name, then no resReq
        "00 00 00 00  00 00 00 01  00 00 00 09 61 00 00 00",             // name longer than the bytes
    };
    for (const char *hex : bad) {
        infoReq req{};
        EXPECT_FALSE(decode(xdr_infoReq, &req, hexBytes(hex), 27)) << hex;
        EXPECT_EQ(req.names, nullptr) << hex;
        EXPECT_EQ(req.resReq, nullptr) << hex;
    }
}

TEST(InfoReq, SizeEstimate) {
    EXPECT_EQ(xdrsize_infoReq(nullptr), 0);
    char a[] = "abc", b[] = "abcd", empty[] = "";
    // The third entry is outside the count in the first case and inside it in the second, where
    // numNames is 3.
    char *names[] = {a, b, nullptr};
    // 32 + (4 + 8) + (4 + 8) + (0 + 8)
    infoReq req{0, 2, names, empty};
    // The expected sizes fit one rule per text: length + 1 rounded down to a multiple of four,
    // plus 8. "abc" gives 4 + 8 and "abcd" also 4 + 8, while "" gives 0 + 8. This is never less
    // than the length word plus the padded text on the wire.
    EXPECT_EQ(xdrsize_infoReq(&req), 64);
    // A null name and a null requirement count 8 each.
    infoReq withNull{0, 3, names, nullptr};
    // The total is 72. Sizing accepts the null texts that the encoder refuses, so a size above
    // zero does not mean that the record can be encoded.
    EXPECT_EQ(xdrsize_infoReq(&withNull), 32 + 12 + 12 + 8 + 8);
}

// ---- controlReq ----

TEST(ControlReq, EncodesTheFieldTable) {
    char q[] = "q1", m[] = "hi";
    controlReq req{2, q, m};
    Bytes out;
    ASSERT_TRUE(encode(xdr_controlReq, &req, &out));
    // The order is operation code, name, message. Each text is a length word followed by its
    // characters, padded with zeros to a multiple of four, so two characters take eight bytes.
    EXPECT_EQ(out, hexBytes("00 00 00 02  00 00 00 02 71 31 00 00  00 00 00 02 68 69 00 00"));
}

TEST(ControlReq, NameOf255CharactersTravelsAnd256DoNot) {
    // The two lengths straddle the limit: 255 characters and a terminator fill 256 bytes, and 256
    // characters would need one more.
    std::string n255(255, 'x'), n256(256, 'x');
    char empty[] = "";
    controlReq ok{1, n255.data(), empty};
    Bytes out;
    ASSERT_TRUE(encode(xdr_controlReq, &ok, &out));
    // Operation code 4, name length 4, then 255 characters padded to 256, and 4 for the length of
    // the empty message: 268 bytes.
    ASSERT_EQ(out.size(), 4u + 4 + 256 + 4);
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), hexBytes("00 00 00 ff"));
    // The name's characters start at offset 8, so this is the single padding byte behind the
    // 255th.
    EXPECT_EQ(out[8 + 255], 0);

    controlReq decoded{};
    ASSERT_TRUE(decode(xdr_controlReq, &decoded, out, 27));
    EXPECT_EQ(std::string(decoded.name), n255);
    release(xdr_controlReq, &decoded);

    controlReq tooLong{1, n256.data(), empty};
    EXPECT_FALSE(encode(xdr_controlReq, &tooLong, &out));
    // A 256-character name on the wire is refused too.
    Bytes wire = hexBytes("00 00 00 01  00 00 01 00");
    // 256 is a multiple of four, so no padding follows the name, and the four zeros after it are
    // an empty message. The name's length is thus the one thing wrong with these bytes.
    wire.insert(wire.end(), 256, 'y');
    wire.insert(wire.end(), 4, 0);
    controlReq refused{};
    EXPECT_FALSE(decode(xdr_controlReq, &refused, wire, 27));
    EXPECT_EQ(refused.message, nullptr);
}

TEST(ControlReq, EncodingNullTextsFails) {
    char q[] = "q";
    // The fields are operation code, name and message, so each record lacks exactly one text and
    // each refusal can be traced to that field.
    controlReq noMsg{1, q, nullptr};
    controlReq noName{1, nullptr, q};
    Bytes out;
    EXPECT_FALSE(encode(xdr_controlReq, &noMsg, &out));
    EXPECT_FALSE(encode(xdr_controlReq, &noName, &out));
}

TEST(ControlReq, CommentTravelsFromVersion13) {
    Bytes v13 = hexBytes("00 00 00 03  00 00 00 02 68 31 00 00  00 00 00 03 62 79 65 00");
    controlReq req{};
    ASSERT_TRUE(decode(xdr_controlReq, &req, v13, 13));
    EXPECT_EQ(req.opCode, 3);
    EXPECT_STREQ(req.name, "h1");
    EXPECT_STREQ(req.message, "bye");
    release(xdr_controlReq, &req, 13);
    EXPECT_EQ(req.message, nullptr);

    // The first 12 bytes are the operation code (4) and "h1" (4 + 4), which is the whole message
    // of a version 12 peer.
    Bytes v12(v13.begin(), v13.begin() + 12);
    controlReq old{};
    ASSERT_TRUE(decode(xdr_controlReq, &old, v12, 12));
    EXPECT_STREQ(old.name, "h1");
    // A peer below version 13 yields an allocated empty text and not a null, so readers of the
    // message need no version check of their own. It has to be released like a received one.
    ASSERT_NE(old.message, nullptr);
    EXPECT_STREQ(old.message, "");
    release(xdr_controlReq, &old, 12);
    EXPECT_EQ(old.message, nullptr);
}

TEST(ControlReq, DecodedNamesShareOneBufferUntilTheNextDecode) {
    controlReq first{}, second{};
    ASSERT_TRUE(decode(xdr_controlReq, &first, hexBytes("00 00 00 01 00 00 00 02 71 31 00 00 00 00 00 00"), 27));
    ASSERT_TRUE(decode(xdr_controlReq, &second, hexBytes("00 00 00 01 00 00 00 03 71 32 32 00 00 00 00 00"), 27));
    // The name pointer of each decoded record leads to the same buffer. The second decode has
    // therefore changed what the first record shows, and a caller that needs a name for longer
    // must copy it before decoding again.
    EXPECT_EQ(first.name, second.name);
    EXPECT_STREQ(first.name, "q22");
    // The message, unlike the name, belongs to its record. It is released here so that decoding
    // into `first` again does not leave the earlier text without an owner.
    release(xdr_controlReq, &first);
    // A shorter name does not keep the longer one's tail.
    ASSERT_TRUE(decode(xdr_controlReq, &first, hexBytes("00 00 00 01 00 00 00 01 61 00 00 00 00 00 00 00"), 27));
    // Reading through `second` after decoding into `first` proves both points at once: the buffer
    // is shared, and "a" is terminated so that nothing of "q22" shows behind it.
    EXPECT_STREQ(second.name, "a");
    release(xdr_controlReq, &first);
    release(xdr_controlReq, &second);
    EXPECT_EQ(second.name, first.name);  // freeing leaves the name buffer alone
}

// ---- Version gates on the encoding side ----

// Encodes under a header of `version`: every field is written whatever it
// says.
template <typename T>
Bytes encodeAt(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version) {
    VQDHeader h = header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h); }, 512);
    // A function that returns a value cannot use ASSERT_TRUE, so a failed encode is recorded here
    // and the caller's comparison of the bytes still runs.
    EXPECT_TRUE(e.ok);
    return e.bytes;
}

TEST(GenericGates, EncodersWriteGatedFieldsAtAnyVersion) {
    char r[] = "r";
    infoReq info{0, 0, nullptr, r};
    // Sixteen bytes go out under version 3, but a version 3 decoder reads only the first eight.
    // The gate for the requirement is in the decoder alone.
    EXPECT_EQ(encodeAt(xdr_infoReq, &info, 3), hexBytes("00 00 00 00  00 00 00 00  00 00 00 01 72 00 00 00"));
    char q[] = "q", m[] = "m";
    controlReq ctl{1, q, m};
    EXPECT_EQ(encodeAt(xdr_controlReq, &ctl, 12),
              hexBytes("00 00 00 01  00 00 00 01 71 00 00 00  00 00 00 01 6d 00 00 00"));
}

TEST(GenericGates, EmptyInfoReqUnderVersion3ReadsTwoWords) {
    // Twelve zero bytes are what the encoder writes for an empty request: options, name count and
    // the length of an empty requirement.
    Bytes twelveZeros(12, 0);
    VQDHeader h = header(3);
    infoReq req{};
    u_int pos = 0;
    ASSERT_TRUE(vqtest::decode(twelveZeros, [&](XDR *x) { return xdr_infoReq(x, &req, &h); }, &pos));
    // The decoder stops behind the second word. Had it consumed the third, whatever is decoded
    // next from the same stream would start four bytes late.
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(req.numNames, 0);
    ASSERT_NE(req.resReq, nullptr);
    EXPECT_STREQ(req.resReq, "");
    release(xdr_infoReq, &req, 3);
    free(req.names);
}

// ---- liveConfRequest ----

// create limit "L1" with "SLOTS=4", no comment, last word 7.
const char *kLiveConfHex =
    "00 00 00 03  00 00 00 06  00 00 00 02 4c 31 00 00  00 00 00 07 53 4c 4f 54 53 3d 34 00"
    "  00 00 00 00  00 00 00 07";

TEST(LiveConfRequest, EncodesTheFieldTable) {
    char id[] = "L1", kv[] = "SLOTS=4";
    // The action goes out as 3 and the object type as 6, followed by the three texts and the
    // sequence number. The null comment is written as a zero length, the same bytes as an empty
    // text.
    liveConfRequest req{LIVECONF_ACT_CREATE, LIVECONF_OBJ_LIMIT, id, kv, nullptr, 7};
    Bytes out;
    ASSERT_TRUE(encode(xdr_liveConfRequest, &req, &out));
    EXPECT_EQ(vqtest::hexText(out), vqtest::hexText(hexBytes(kLiveConfHex)));
    // 20 + 8 + 16 + 8 (the null comment)
    EXPECT_EQ(xdrsize_liveConfRequest(&req), 52);
    EXPECT_EQ(xdrsize_liveConfRequest(nullptr), 0);
}

TEST(LiveConfRequest, DecodesAtEveryVersionAndFrees) {
    // The lowest and the current version read the same bytes, which shows that no field of this
    // request depends on the peer's version.
    for (unsigned version : {1u, 27u}) {
        // The record starts with pointers to a small stack array. The decoder has to replace them
        // without writing through them or freeing them; the standard XDR string routine would fill
        // a buffer that is already there.
        char stale[] = "stale";
        liveConfRequest req{LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USER, stale, stale, stale, 0};
        ASSERT_TRUE(decode(xdr_liveConfRequest, &req, hexBytes(kLiveConfHex), version)) << version;
        EXPECT_EQ(req.actions, LIVECONF_ACT_CREATE);
        EXPECT_EQ(req.object_type, LIVECONF_OBJ_LIMIT);
        EXPECT_STREQ(req.identity, "L1");
        EXPECT_STREQ(req.key_value, "SLOTS=4");
        // The sender's null comment comes back as an empty text, so the difference between the two
        // is lost in transit.
        ASSERT_NE(req.comments, nullptr);
        EXPECT_STREQ(req.comments, "");
        EXPECT_EQ(req.seq_number, 7);
        release(xdr_liveConfRequest, &req, version);
        EXPECT_EQ(req.identity, nullptr);
        EXPECT_EQ(req.key_value, nullptr);
        EXPECT_EQ(req.comments, nullptr);
    }
}

TEST(LiveConfRequest, AFailedDecodeLeavesNoText) {
    Bytes full = hexBytes(kLiveConfHex);
    // Every cut short of the whole message fails; a text longer than what
    // follows is refused before it is allocated.
    for (size_t cut = 0; cut < full.size(); cut += 4) {
        liveConfRequest req{};
        EXPECT_FALSE(decode(xdr_liveConfRequest, &req, Bytes(full.begin(), full.begin() + cut), 27)) << cut;
        EXPECT_EQ(req.identity, nullptr) << cut;
        EXPECT_EQ(req.key_value, nullptr) << cut;
        EXPECT_EQ(req.comments, nullptr) << cut;
    }
    // Here the length word of the identity is ffffffff with only four bytes behind it.
    liveConfRequest huge{};
    EXPECT_FALSE(decode(xdr_liveConfRequest, &huge,
                        hexBytes("00 00 00 00  00 00 00 00  ff ff ff ff  00 00 00 00"), 27));
    EXPECT_EQ(huge.identity, nullptr);
}

// ---- xdr_var_string4hdr ----

TEST(VarString4Hdr, EncodesNullAsEmptyAndRefusesMissingArguments) {
    VQDHeader h = header(27);
    std::vector<char> buf(64);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    // A null text and a null pointer to a text are different cases: the first is encoded as empty,
    // while the second is a refused argument.
    char *none = nullptr;
    char abc[] = "abc";
    char *text = abc;
    EXPECT_FALSE(xdr_var_string4hdr(&x, &text, nullptr));
    EXPECT_FALSE(xdr_var_string4hdr(&x, nullptr, &h));
    EXPECT_FALSE(xdr_var_string4hdr(nullptr, &text, &h));
    // The refusals must come before the first write. A length word left behind by a failed call
    // would shift everything encoded after it.
    EXPECT_EQ(xdr_getpos(&x), 0u);  // the refusals left the stream alone
    ASSERT_TRUE(xdr_var_string4hdr(&x, &none, &h));
    ASSERT_TRUE(xdr_var_string4hdr(&x, &text, &h));
    // The position has to be taken while the stream is still open, so the copy is made before
    // xdr_destroy.
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&x));
    xdr_destroy(&x);
    // The null text takes one zero word, and "abc" a length word plus three characters and one
    // byte of padding, 12 bytes in all.
    EXPECT_EQ(out, hexBytes("00 00 00 00  00 00 00 03 61 62 63 00"));
}

TEST(VarString4Hdr, DecodedTextIsTheCallers) {
    char *text = nullptr;
    ASSERT_TRUE(decode(xdr_var_string4hdr, &text, hexBytes("00 00 00 05 68 65 6c 6c 6f 00 00 00"), 27));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // Freeing through the routine leaves the text with the caller.
    VQDHeader h = header(27);
    // The free pass reports success without doing anything to the text, so whoever decoded it has
    // to call free() on it.
    EXPECT_TRUE(vqtest::freeWith([&](XDR *x) { return xdr_var_string4hdr(x, &text, &h); }));
    EXPECT_STREQ(text, "hello");
    free(text);
    // A text longer than the message is refused.
    char *refused = nullptr;
    EXPECT_FALSE(decode(xdr_var_string4hdr, &refused, hexBytes("00 00 00 09 68 65 6c 6c"), 27));
    EXPECT_EQ(refused, nullptr);
}

// ---- xdrsize_debugReq ----

TEST(DebugReqSize, CountsTheThreeTexts) {
    EXPECT_EQ(xdrsize_debugReq(nullptr), 0);
    char host[] = "hostA";
    // The zeroed record leaves logClass2 null, which is the absent text of the first sum.
    debugReq req{};
    req.hostName = host;
    // The log file name is an array inside the record and not a pointer, so there is no null case
    // for it.
    strcpy(req.logFileName, "/tmp/x.log");
    // 24 + (4 + 8) + (8 + 8) + 8 for the absent logClass2
    EXPECT_EQ(xdrsize_debugReq(&req), 60);
    char cls[] = "LC_COMM";
    req.logClass2 = cls;
    // "LC_COMM" has seven characters, so its share rises from 8 to (7 + 1) + 8 = 16 and the total
    // from 60 to 68.
    EXPECT_EQ(xdrsize_debugReq(&req), 60 - 8 + 16);
    // A log file buffer without a terminator counts its 1,025 bytes.
    memset(req.logFileName, 'a', sizeof req.logFileName);
    // The memset has overwritten the terminator, so the count must stop at the end of the array.
    // The three texts now give 12, 1,032 and 16, which with the fixed 24 makes 1,084.
    EXPECT_EQ(xdrsize_debugReq(&req), 24 + 12 + (1024 + 8) + 16);
}

// ---- setHbdClientHdrVersion ----

TEST(HbdClientHdrVersion, UnsetUntilStored) {
    // The stored version belongs to the process, so this holds only while nothing that ran earlier
    // in the same process has set it.
    EXPECT_EQ(getHbdClientHdrVersion_(), -1);
    // The setter returns the value it was given, and a later call replaces the earlier value.
    EXPECT_EQ(setHbdClientHdrVersion(20), 20);
    EXPECT_EQ(getHbdClientHdrVersion_(), 20);
    EXPECT_EQ(setHbdClientHdrVersion(26), 26);
    EXPECT_EQ(getHbdClientHdrVersion_(), 26);
}

}  // namespace
