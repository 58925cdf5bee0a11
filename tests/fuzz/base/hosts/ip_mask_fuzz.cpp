// Feeds arbitrary RUK_PREFERRED_IP_MASK texts to the validator, the list
// parser and the orderings of both list shapes, and checks that parsing
// agrees with validation and that ordering only permutes the addresses.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/ip_mask_order.h"

namespace {

// Turns the input into one mask text and holds the validator, the list parser and four ordering
// calls to each other. The text is validated and parsed once; the parsed list is then checked and
// shared by the second round of the loop, while the first round hands the raw text to the
// orderings. Each round orders a fresh IPv4 hostent and a fresh mixed IPv4 and IPv6 addrinfo
// chain, so no round sees the order left by another. A broken rule ends in abort.
const char *const kAddrs[] = {"10.1.1.1", "172.16.0.1", "192.168.1.5", "2001:db8::7", "fe80::1"};
const int kNAddrs = 5;

// The records point into the object's own arrays, so a copied Chain would still refer to its
// source; use it in place. An address with a colon is stored as IPv6, the others as IPv4.
struct Chain {
    sockaddr_storage store[kNAddrs];
    addrinfo recs[kNAddrs];
    addrinfo *head = nullptr;
    Chain() {
        memset(store, 0, sizeof(store));
        memset(recs, 0, sizeof(recs));
        for (int i = 0; i < kNAddrs; ++i) {
            if (strchr(kAddrs[i], ':') != nullptr) {
                auto *s6 = reinterpret_cast<sockaddr_in6 *>(&store[i]);
                s6->sin6_family = AF_INET6;
                inet_pton(AF_INET6, kAddrs[i], &s6->sin6_addr);
                recs[i].ai_addrlen = sizeof(sockaddr_in6);
            } else {
                auto *s4 = reinterpret_cast<sockaddr_in *>(&store[i]);
                s4->sin_family = AF_INET;
                inet_pton(AF_INET, kAddrs[i], &s4->sin_addr);
                recs[i].ai_addrlen = sizeof(sockaddr_in);
            }
            recs[i].ai_family = store[i].ss_family;
            recs[i].ai_addr = reinterpret_cast<sockaddr *>(&store[i]);
            recs[i].ai_next = i + 1 < kNAddrs ? &recs[i + 1] : nullptr;
        }
        head = &recs[0];
    }
    // The chain is the old one with at most one record moved to the head.
    void check(int result) const {
        std::vector<const addrinfo *> seen;
        for (const addrinfo *p = head; p != nullptr; p = p->ai_next) {
            // Bounds the walk, so a chain linked into a loop aborts instead of running forever.
            if (seen.size() > kNAddrs) abort();
            seen.push_back(p);
        }
        if (seen.size() != kNAddrs) abort();
        std::vector<const addrinfo *> rest;
        for (size_t i = 1; i < seen.size(); ++i) rest.push_back(seen[i]);
        std::vector<const addrinfo *> want;
        // Array order is the original order: with recs[2] at the head, the rest must be recs 0, 1,
        // 3, 4.
        for (const auto &r : recs)
            if (&r != seen[0]) want.push_back(&r);
        if (rest != want) abort();
        // Only result 1 may come with a changed head; 1 with the old head still first is accepted
        // too.
        if (result != 1 && seen[0] != &recs[0]) abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 512) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *masks = text.c_str();

    int valid = twc_validatemask(masks);
    if (valid != 0 && valid != -1) abort();

    ipMaskList *list = nullptr;
    // Parsing must succeed and give a list even for a text the validator refused.
    if (twc_init_ip_mask_list(masks, &list) != 0 || list == nullptr) abort();
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i].maskBits > 32) abort();
        if (list->items[i].addr.ss_family != AF_INET) abort();
    }
    if (valid == 0) {
        // Every item of a valid text is a parsed item.
        int items = 1 + static_cast<int>(std::count(masks, masks + strlen(masks), ' '));
        // One blank means two items, so a valid text must hold exactly one blank between
        // neighbours.
        if (list->count != items) abort();
    }

    in_addr a4[3];
    inet_pton(AF_INET, kAddrs[0], &a4[0]);
    inet_pton(AF_INET, kAddrs[1], &a4[1]);
    inet_pton(AF_INET, kAddrs[2], &a4[2]);
    for (int useList = 0; useList < 2; ++useList) {
        in_addr copy[3] = {a4[0], a4[1], a4[2]};
        char *addrs[4] = {reinterpret_cast<char *>(&copy[0]), reinterpret_cast<char *>(&copy[1]),
                          reinterpret_cast<char *>(&copy[2]), nullptr};
        hostent he{};
        he.h_addrtype = AF_INET;
        he.h_length = 4;
        he.h_addr_list = addrs;
        int r = useList ? twc_reorderaddrlistbymask2(&he, list) : twc_reorderaddrlistbymask(&he, masks);
        if (r < 0 || r > 3) abort();
        // A permutation of the same three addresses.
        for (int i = 0; i < 3; ++i) {
            int hits = 0;
            for (int k = 0; k < 3; ++k) hits += memcmp(addrs[k], &a4[i], 4) == 0;
            // The addresses differ, so a lost one gives 0 hits and a doubled one 2.
            if (hits != 1) abort();
        }

        Chain c;
        int rc = useList ? twc_reorderaddrinfobymask2(&c.head, list) : twc_reorderaddrinfobymask(&c.head, masks);
        if (rc < 0 || rc > 3) abort();
        c.check(rc);
    }
    twc_free_ip_mask_list(list);
    return 0;
}
