// Runs of a job-message codec over memory streams for the tests: encode at
// version 27 (or another), decode at a given version, release.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/xdr_bytes.h"

namespace jmtest {

template <typename T>
vqtest::Bytes enc(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version = 27) {
    VQDHeader h = vqtest::header(version);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return codec(x, rec, &h); });
    EXPECT_TRUE(e.ok);
    return e.bytes;
}

template <typename T>
bool dec(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, const vqtest::Bytes &in, unsigned version = 27) {
    VQDHeader h = vqtest::header(version);
    return vqtest::decode(in, [&](XDR *x) { return codec(x, rec, &h); });
}

template <typename T>
void rel(bool_t (*codec)(XDR *, T *, VQDHeader *), T *rec, unsigned version = 27) {
    VQDHeader h = vqtest::header(version);
    vqtest::release([&](XDR *x) { return codec(x, rec, &h); });
}

}  // namespace jmtest
