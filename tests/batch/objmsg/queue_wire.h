// Queue replies written row by row from the queue record's field table, for
// the codec's tests and for the programs' tests whose test master answers a
// queue query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/xdr_bytes.h"

namespace queuewire {

using vqtest::Wire;

struct Pair {
    std::string key;
    bool hasValue;
    std::string value;
};

// Build time of the lists the encoder makes under the codec tests' fixed clock.
inline const char kListTime[] = "Thu Jan  1 00:00:00 1970\n";

inline Wire pkvps(const std::vector<Pair> &pairs) {
    Wire w;
    w.w(static_cast<uint32_t>(pairs.size())).s(kListTime);
    for (const Pair &p : pairs) {
        Wire e;
        e.w(p.hasValue ? 1 : 0).s(p.key);
        if (p.hasValue) e.s(p.value);
        w.elem(e);
    }
    return w;
}

// The list the encoder sends for a queue decoded from queueRows(q).
inline std::vector<Pair> newerPairs(int q) {
    auto v = [&](int row) { return std::to_string(q * 1000 + row); };
    return {{"PREEMPT_DELAY", true, v(1091)},          {"FWD_PEND_JOB_FACTOR", true, "2.500000"},
            {"IMPT_SLOTBKLG", true, v(1093)},          {"KEY_QUEUEINFOENT_ACP", true, "1"},
            {"KEY_MAXWAITTIME", true, v(1095)},        {"KEY_SUCCESS_EXIT_VALUES", true, "1 2"},
            {"MAX_PROTOCOL_INSTANCES", true, v(1097)}, {"NETWORK_REQ", false, ""},
            {"KEY_MAX_HOST_LIMIT", true, v(1099)}};
}

struct QueueSpec {
    int q = 0;  // queue number: ints carry q * 1000 + row
    unsigned version = 27;
    int sub = 0;  // header sub-version
    int nIdx = 2;
    int attributes = 0x4;
    int shareAccts = 1;
    int apsFactors = 1;
    int limitCount = 12;      // row 59
    int64_t shareCount = -1;  // row 44's count word instead of shareAccts, with no elements
    std::vector<Pair> pairs;  // row 109; newerPairs(q) when empty
};

// One queue element's body, row by row from the field table.
inline Wire queueRows(const QueueSpec &s) {
    const unsigned v = s.version;
    auto I = [&](int row) { return static_cast<uint32_t>(s.q * 1000 + row); };
    auto S = [&](int row) { return "q" + std::to_string(s.q) + "r" + std::to_string(row); };
    Wire w;
    w.s("queue" + std::to_string(s.q)).s(S(2)).s(S(3)).s(S(4)).s(S(5)).s("hs" + std::to_string(s.q));
    for (int k = 0; k < 11; k++) w.w(I(700 + k));
    for (int i = 0; i < s.nIdx; i++)
        w.f(static_cast<float>(s.q * 100 + i)).f(-static_cast<float>(s.q * 100 + i));
    w.w(I(9)).w(10).w(I(11)).f(12.25f).w(static_cast<uint32_t>(s.attributes)).w(I(14)).w(I(15));
    for (int k = 0; k < 5; k++) w.w(I(160 + k));
    w.w(I(17)).w(I(18)).w(I(19)).s(S(20)).s(S(21)).s(S(22)).s(S(23)).w(I(24));
    w.s(S(25)).s(S(26)).s(S(27)).s(S(28)).w(I(29)).s(S(30)).w(I(31)).w(I(32)).w(I(33));
    for (int row = 34; row <= 42; row++) w.s(S(row));
    for (int k = 0; k < 25; k++) w.w(I(430 + k));
    if (v >= 5 && s.shareCount >= 0) {
        w.w(static_cast<uint32_t>(s.shareCount));
    } else if (v >= 5) {
        w.w(static_cast<uint32_t>(s.shareAccts));
        for (int a = 0; a < s.shareAccts; a++) {
            Wire e;
            e.s("/u" + std::to_string(a)).w(1).w(2).f(3.5f).f(4.5f).w(5).w(6).w(7);
            if (v >= 22) e.f(8.5f);
            if (v >= 27) e.f(9.5f).w(10);
            w.elem(e);
        }
    }
    if (v >= 6) w.s(S(45)).w(I(46));
    if (v >= 7)
        for (int k = 0; k < 11; k++) w.w(I(470 + k));
    if (v >= 8) w.w(I(48)).w(I(49)).w(I(33));  // row 50 repeats row 33
    if (v >= 9) w.w(I(51)).w(I(52)).w(I(53));
    if (v >= 11) w.s(S(54));
    if (v >= 12) w.s(S(55)).s(S(56));
    if (v >= 13) {
        w.w(I(57)).s(S(58)).w(static_cast<uint32_t>(s.limitCount)).w(I(591)).w(I(592));
        w.w(I(60)).w(I(61)).f(62.5f).w(I(631)).w(I(632)).w(I(633)).s(S(64)).w(I(65)).s(S(66));
    }
    if (v >= 14) w.s(S(67));
    if (v >= 15) {
        w.s(S(68)).w(I(69)).w(I(70)).w(I(71));
        for (int k = 0; k < 4; k++) w.w(I(720 + k));
        w.w(I(73)).w(I(74)).w(I(75)).w(I(76)).w(I(77)).s(S(78)).w(I(79)).w(I(80));
    }
    if (v >= 18) {
        w.w(static_cast<uint32_t>(s.apsFactors)).s(S(82));
        for (int f = 0; f < s.apsFactors; f++) w.s("FS").f(0.5f).f(100.0f).w(60);
        for (int f = 0; f < s.apsFactors; f++) w.s("a").s("b").s("c").s("d");
    }
    if (v >= 20) w.w(I(85)).w(I(86)).w(I(87)).w(I(88));
    if (v == 20) w.w(1).w(I(1095));
    if (v >= 21) w.w(I(91));
    if (v >= 22) w.w(I(92)).s(S(93));
    if (v >= 23) w.s(S(94));
    if (v == 23 && s.sub >= 2) w.w(1).elem(Wire().s("IMPT_SLOTBKLG").s("95"));
    if (v >= 24) {
        for (int row = 96; row <= 101; row++) w.f(static_cast<float>(row) + 0.5f);
        for (int row = 102; row <= 108; row++) w.w(I(row));
        w.add(pkvps(s.pairs.empty() ? newerPairs(s.q) : s.pairs).b);
    }
    if (v >= 27 && (s.attributes & 0x4)) w.s(S(110));
    return w;
}

inline Wire reply(const std::vector<QueueSpec> &qs, int nIdx) {
    Wire w;
    w.w(static_cast<uint32_t>(qs.size())).w(0).w(static_cast<uint32_t>(nIdx));
    for (const QueueSpec &s : qs) w.elem(queueRows(s));
    return w;
}

}  // namespace queuewire
