// Submission extension pairs and the key-value helpers.
#include "batch/core/submit_ext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/objmsg/msg_app.h"
#include "tests/support/xdr_bytes.h"

namespace {

std::vector<int> keysOf(const submit_ext *ext) {
    std::vector<int> keys;
    for (int i = 0; ext != nullptr && i < ext->count; i++) keys.push_back(ext->keys[i]);
    return keys;
}

TEST(SubmitExt, AddReplacesInPlaceAndKeepsOrder) {
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 5, "a");
    add_pair2submit_ext(&ext, 7, "b");
    add_pair2submit_ext(&ext, 5, "c");
    add_pair2submit_ext(&ext, 9, nullptr);
    EXPECT_EQ(keysOf(ext), (std::vector<int>{5, 7, 9}));
    EXPECT_STREQ(get_pairFromSubmit_ext(ext, 5), "c");
    EXPECT_STREQ(get_pairFromSubmit_ext(ext, 9), "");
    EXPECT_EQ(get_pairFromSubmit_ext(ext, 8), nullptr);
    EXPECT_EQ(get_pairFromSubmit_ext(nullptr, 5), nullptr);
    add_pair2submit_ext(nullptr, 1, "x");  // nothing to do
    freeSubmitExt(&ext);
    EXPECT_EQ(ext, nullptr);
}

TEST(SubmitExt, RemoveMovesTheLastPairAndReleasesAnEmptyList) {
    submit_ext *ext = nullptr;
    for (int k : {5, 7, 9}) add_pair2submit_ext(&ext, k, std::to_string(k).c_str());
    remove_pairFromSubmit_ext(&ext, 5);
    EXPECT_EQ(keysOf(ext), (std::vector<int>{9, 7}));
    EXPECT_STREQ(get_pairFromSubmit_ext(ext, 9), "9");
    remove_pairFromSubmit_ext(&ext, 4);  // absent: unchanged
    EXPECT_EQ(keysOf(ext), (std::vector<int>{9, 7}));
    remove_pairFromSubmit_ext(&ext, 9);
    remove_pairFromSubmit_ext(&ext, 7);
    EXPECT_EQ(ext, nullptr);
    remove_pairFromSubmit_ext(&ext, 7);  // null list: nothing
}

TEST(SubmitExt, CopyIsDeep) {
    EXPECT_EQ(copySubmitExt(nullptr), nullptr);
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 1007, "value");
    add_pair2submit_ext(&ext, 3, "x");
    submit_ext *copy = copySubmitExt(ext);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(keysOf(copy), keysOf(ext));
    EXPECT_NE(copy->values[0], ext->values[0]);
    freeSubmitExt(&ext);
    EXPECT_STREQ(get_pairFromSubmit_ext(copy, 1007), "value");
    freeSubmitExt(&copy);

    submit_ext empty{0, nullptr, nullptr};
    submit_ext *none = copySubmitExt(&empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    freeSubmitExt(&none);
}

TEST(KeyValue, AddKeyValueAppends) {
    keyVal *kv = nullptr;
    int n = 0;
    EXPECT_EQ(addKeyValue(&kv, &n, "IMPT_SLOTBKLG", "4"), 0);
    EXPECT_EQ(addKeyValue(&kv, &n, "K2", "v2"), 0);
    EXPECT_EQ(addKeyValue(&kv, &n, nullptr, "v"), -1);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(kv[0].key, "IMPT_SLOTBKLG");
    EXPECT_STREQ(kv[1].value, "v2");
    for (int i = 0; i < n; i++) {
        free(kv[i].key);
        free(kv[i].value);
    }
    free(kv);
}

// The pairs the helper builds are the pairs the messages carry: one type,
// coded as the pair's field table says.
TEST(KeyValue, HelperPairsTravelAsMessagePairs) {
    keyVal *kv = nullptr;
    int n = 0;
    ASSERT_EQ(addKeyValue(&kv, &n, "key", ""), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(vqtest::encodeAt(27, xdr_keyVal, &kv[0]).bytes,
              vqtest::Wire().s("key").s("").b);  // key, value: texts
    VQDHeader h = vqtest::header(27);
    vqtest::release([&](XDR *x) { return xdr_keyVal(x, &kv[0], &h); });
    EXPECT_EQ(kv[0].key, nullptr);
    free(kv);
}

TEST(KeyValue, DupPKVPsStampsAndCopies) {
    auto *e = static_cast<param_entry *>(calloc(2, sizeof(param_entry)));
    e[0] = {1, strdup("k1"), strdup("v1"), nullptr};
    e[1] = {0, strdup("k2"), nullptr, strdup("x")};
    PKVPs src{2, strdup("old"), e};
    PKVPs dst{};
    ASSERT_EQ(dup_PKVPs(&dst, &src), 1);
    ASSERT_EQ(dst.count, 2);
    ASSERT_NE(dst.name, nullptr);
    EXPECT_EQ(strlen(dst.name), 24u) << dst.name;  // "Thu Dec 17 22:00:00 2026"
    EXPECT_STREQ(dst.params[0].key, "k1");
    EXPECT_STREQ(dst.params[1].value, "");
    EXPECT_STREQ(dst.params[1].extra, "x");
    EXPECT_EQ(dst.params[0].flags, 0);

    PKVPs empty{0, nullptr, nullptr};
    ASSERT_EQ(dup_PKVPs(&dst, &empty), 1);  // releases the earlier copy
    EXPECT_EQ(dst.count, 0);
    EXPECT_NE(dst.name, nullptr);
    EXPECT_EQ(dup_PKVPs(nullptr, &empty), 0);
    free_PKVPs(&dst);
    free_PKVPs(&src);
}

TEST(KeyValue, OptionsFromQueryString) {
    const std::pair<const char *, int> cases[] = {
        {"user=a options=12 queue=q", 12},
        {"options=-3", -3},
        {"options=x", 0},
        {"queue=q", 0},
        {"", 0},
        {"a options= 7", 7},
    };
    for (const auto &c : cases) EXPECT_EQ(getOptionsFromQueryString(c.first), c.second) << c.first;
    EXPECT_EQ(getOptionsFromQueryString(nullptr), 0);
}

}  // namespace
