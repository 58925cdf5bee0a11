// The value scanner's tokens and the value grammar with its checks: which
// values each key accepts, the item rules of kinds and actions, and the
// labels of the syntax trace.
#include "batchconf/liveconf/value_grammar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchconf/liveconf/value_scanner.h"
#include "tests/support/test_support.h"

namespace {

// "token:text" for every token of the value, "ERR" when the scanner refused
// a character.
std::string tokens(const char *value) {
    // The scan buffer, the error flag and the token copies all live outside this function, so the
    // flag is cleared before the first token is asked for, and copies and buffer are released at
    // the end. Without the clearing, one refused value would add ERR to every later one.
    LIC_BUFFER_STATE b = LiC__scan_string(value);
    LiC_syntaxErrorFlag = 0;
    std::string out;
    // A token code of 0 ends the value, and a refused character ends it as well: "a;b" gives the
    // word a and nothing for b.
    for (int t; (t = LiC_lex()) != 0;) {
        if (!out.empty()) out += " ";
        // Codes below 256 are the character itself and print as such; named tokens print as number
        // and matched text, so "[u1" becomes "[ 266:u1".
        out += t < 256 ? std::string(1, static_cast<char>(t)) : std::to_string(t) + ":" + LiC_text;
    }
    // The blank before ERR is added even when no token came first, which is why a lone "~" is
    // expected as " ERR" with a leading blank.
    if (LiC_syntaxErrorFlag) out += " ERR";
    LiC_freeTokenCopies();
    LiC__delete_buffer(b);
    return out;
}

// The longest match wins, and on equal length the more special token does. "1 - 3" is one range
// token of five characters, not three tokens, while "1-3-5" is longer as a word than its prefix
// "1-3" is as a range. Digits may also form words, as 007 shows, yet "10" comes out as 260 since
// both readings are equally long. Likewise "all" is a keyword, but "allx" is a word.
TEST(ValueScanner, LongestMatchThenEarlierRule) {
    struct Case {
        const char *value, *tokens;
    } cases[] = {
        {"[u1, 10]", "[ 266:u1 , 260:10 ]"},
        {"h1[1-3]", "266:h1 [ 264:1-3 ]"},
        {"1 - 3", "264:1 - 3"},
        {"1-3-5", "266:1-3-5"},
        {"3.5/4.0 +1/-2 1e3/5", "265:3.5/4.0 265:+1/-2 265:1e3/5"},
        {"4/.", "266:4/."},
        {"~host !host !", "263:~host 263:!host !"},
        {"~", " ERR"},
        {"50% 0%", "268:50% 268:0%"},
        {"050%", "266:050 ERR"},
        {"10.5%", "261:10.5 ERR"},
        {"1.5e3 . 007 0", "266:1.5e3 261:. 266:007 260:0"},
        {"g1@c1 d1/d2 x.y h* *", "266:g1@c1 266:d1/d2 266:x.y 266:h* 269:*"},
        {"@g1", " ERR"},
        {"others all allremote USER_SHARES full usershares",
         "257:others 258:all 259:allremote 262:USER_SHARES "
         "267:full 267:usershares"},
        {"ALL Others USERSHARES allx others@ fullname",
         "266:ALL 266:Others 266:USERSHARES 266:allx 266:others@ 266:fullname"},
        {"- ( ) a\tb\nc", "- ( ) 266:a 266:b 266:c"},
        {"a;b", "266:a ERR"},
        {"a=b", "266:a ERR"},
        {"\"q\"", " ERR"},
        {"+ x", " ERR"},
        {"caf\xc3\xa9", "266:caf ERR"},
    };
    for (const Case &c : cases) EXPECT_EQ(tokens(c.value), c.tokens) << c.value;
}

// One value check of the key at `pos` in the kind's key list.
struct Check {
    // 1 means accepted, 0 refused with a message, and -1 that the arguments could not be checked
    // at all.
    int result;
    std::string msg;
};
// Each call builds a new key list, puts a heap copy of the value into slot `pos`, runs the check
// and gives the list up again, so no row sees the values of another.
Check check(confKeyEnt *(*init)(void), int pos, int kind, int action, const char *value) {
    confKeyEnt *keys = init();
    keys[pos].val = strdup(value);
    char id[] = "obj";
    // The request takes the action first and the kind second, the reverse of this function's
    // parameters and of the table below. Both are plain integers, so a swap would still compile.
    liveConfRequest req{action, kind, id, nullptr, nullptr, 0};
    char msg[4096] = "";
    // Braced initialisers are evaluated from left to right, so the check has filled msg before it
    // is copied into the string. It starts empty, which makes an accepted value compare equal to
    // "".
    Check c{LiC_checkValue(keys, pos, &req, msg), msg};
    LiC_freeKeyList(keys);
    return c;
}

// A slot only has meaning together with its list: 5 is FAIRSHARE for queues but GROUP_MEMBER for
// user groups. The action matters as much as the value: "all" as a member passes with action 2 and
// is refused with 0, which the message calls <addmember>, and "[others, 5]" passes with 0 but not
// with 3.
TEST(ValueGrammar, ValuesAgainstTheTypesTheirKeyAccepts) {
    // These hold the functions, not lists, so that check() can make a fresh list for each row.
    auto queue = LiC_init_queue_keylist;
    auto ugroup = LiC_init_usergroup_keylist;
    auto limit = LiC_init_limit_keylist;
    struct Case {
        confKeyEnt *(*init)(void);
        int pos, kind, action;
        const char *value, *msg;
    } cases[] = {
        {queue, 5, 5, 2, "USER_SHARES[[u1, 10] [u2, 20]]", ""},
        {queue, 5, 5, 2, "[u1, 10]", "<[u1, 10]> is not valid value for the key <FAIRSHARE>"},
        {queue, 5, 5, 2, "USER_SHARES[[u1, 0]]",
         "<USER_SHARES[[u1, 0]]> is not valid value for the key <FAIRSHARE>"},
        {queue, 5, 5, 2, "USER_SHARES[[u1, 10] [u1, 20]]", "<FAIRSHARE> contains duplicate items <u1>"},
        {queue, 5, 5, 2, "USER_SHARES[[others, 1] [default, 2]]",
         "Cannot define both <others> and <default> in user shares"},
        {queue, 5, 5, 2, "USER_SHARES[[default@, 1]]", "Cannot change user shares with <default@>"},
        {queue, 5, 5, 2, "USER_SHARES[]", ""},
        {ugroup, 6, 1, 2, "[u1, 10] [u2, 5]", ""},
        {ugroup, 6, 1, 2, "[others, 5] [default, 5]",
         "Cannot define both <others> and <default> in user shares"},
        {ugroup, 6, 1, 3, "[others, 5]", "Cannot define shares only for <others> in <USER_SHARES>"},
        {ugroup, 6, 1, 0, "[others, 5]", ""},
        {ugroup, 7, 1, 3, "u1 u2", ""},
        {ugroup, 7, 1, 3, "u1[full]", ""},
        {ugroup, 7, 1, 3, "u1[full, usershares] u2", ""},
        {ugroup, 7, 1, 3, "~u1", "User group admin cannot be excluded with \"~\""},
        {ugroup, 7, 1, 3, "10%", "<10%> is not valid value for the key <GROUP_ADMIN>"},
        {ugroup, 5, 1, 2, "u1@", "Cannot change usergroup member with the suffix \"@\""},
        {ugroup, 5, 1, 2, "~u1", "User group members cannot be excluded with \"~\""},
        {ugroup, 5, 1, 0, "all", "<GROUP_MEMBER> cannot contain \"all\" with <addmember>"},
        {ugroup, 5, 1, 1, "~u1", "<GROUP_MEMBER> cannot contain member with prefixed '~' with <rmmember>"},
        {ugroup, 5, 1, 2, "all", ""},
        {ugroup, 5, 1, 0, "u2 [u1, 1]", "<u2 [u1, 1]> is not valid value for the key <GROUP_MEMBER>"},
        {ugroup, 5, 1, 2, "()", ""},
        {ugroup, 5, 1, 2, "(u1 u2)", ""},
        {ugroup, 5, 1, 2, "h1[1-3] h2[1,2,3-4]", ""},
        {limit, 15, 6, 2, "100", ""},
        {limit, 15, 6, 2, "1.5", ""},
        {limit, 15, 6, 2, "50%", ""},
        {limit, 15, 6, 2, "x", "<x> is not valid value for the key <MEM>"},
        {limit, 15, 6, 2, "-", ""},
        {limit, 23, 6, 2, "[lic1, 5] [lic2, 3]", ""},
        {limit, 23, 6, 2, "[lic1, 50%]", "<[lic1, 50%]> is not valid value for the key <LICENSE>"},
        {LiC_init_hostgroup_keylist, 1, 3, 2, "h1 h1", ""},
    };
    for (const Case &c : cases) {
        Check r = check(c.init, c.pos, c.kind, c.action, c.value);
        EXPECT_EQ(r.msg, c.msg) << c.value;
        // The expected result is derived from the message: no text means 1, some text means 0. A
        // refusal that says nothing can therefore not be written as a row.
        EXPECT_EQ(r.result, c.msg[0] == '\0' ? 1 : 0) << c.value;
    }
}

TEST(ValueGrammar, EmptyValuesAndNulls) {
    EXPECT_EQ(check(LiC_init_usergroup_keylist, 5, 1, 2, "").result, 1);
    Check add = check(LiC_init_usergroup_keylist, 5, 1, 0, "");
    EXPECT_EQ(add.result, 0);
    EXPECT_EQ(add.msg, "Missing a valid value for the key <GROUP_MEMBER>");
    confKeyEnt *keys = LiC_init_user_keylist();
    liveConfRequest req{2, 0, nullptr, nullptr, nullptr, 0};
    // Slot 1 has been given no value yet. The -1 keeps such a call apart from a value that was
    // read and refused; below, the value is there and the request is missing instead.
    EXPECT_EQ(LiC_checkValue(keys, 1, &req, nullptr), -1);
    keys[1].val = strdup("1");
    EXPECT_EQ(LiC_checkValue(keys, 1, nullptr, nullptr), -1);
    LiC_freeKeyList(keys);
}

// The text is one bracket list of 20001 numbers. A short list such as "h2[1,2,3-4]" is accepted
// for the same key and action, so length alone decides here, and the check must come back with 0
// instead of failing inside the parser.
TEST(ValueGrammar, DeepNestingIsRefusedNotFollowed) {
    std::string deep = "h[";
    for (int i = 0; i < 20000; i++) deep += "1,";
    deep += "1]";
    Check r = check(LiC_init_usergroup_keylist, 5, 1, 2, deep.c_str());
    EXPECT_EQ(r.result, 0);
}

TEST(ValueGrammar, SyntaxTraceLabels) {
    vqtest::EnvGuard env;
    env.set("VQB_LIVCONF_SYNTAX_DEBUG", "Y");
    testing::internal::CaptureStdout();
    check(LiC_init_usergroup_keylist, 5, 1, 2, "u1 u2");
    // Labels come out bottom up, each when its rule is complete. The first word starts the list
    // with normal_def_string:normal_item, the second joins it with normal_def_string:recursion,
    // and value is printed last.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "str_value:NORMALWORD\nnormal_item:str_value\nnormal_def_string:normal_item\n"
              "str_value:NORMALWORD\nnormal_item:str_value\nnormal_def_string:recursion\n"
              "def_string:normal_def_string\nvalue:def_string\n");
    testing::internal::CaptureStdout();
    check(LiC_init_queue_keylist, 5, 5, 2, "USER_SHARES[[u1, 10] [h[1,2-3], 5]]");
    // The inner parts are reported before what holds them: in h[1,2-3] the number and the range
    // come first, then one recursion that joins them, then rang_value. Some labels have a blank
    // after the colon and some do not, and the comparison is exact.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "str_value:NORMALWORD\nnormal_item:str_value\nencap_item:INT\nencap_item_list: encap_item\n"
              "str_value:NORMALWORD\nnormal_item:str_value\nrang: INTVAL\nrang: RANGE\nrang: recursion\n"
              "rang_value\nnormal_item:rang_value\nencap_item:INT\nencap_item_list: recursion\n"
              "normal_encap_def_string: encap_item_list\nq_encap_def_string:unempty\n"
              "encap_def_string:q_encap_def_string\ndef_string:encap_def_string\nvalue:def_string\n");
}

}  // namespace
