// Encoding helpers of the grid codec tests: a header of a chosen version
// and the bytes a codec wrote, which must have succeeded.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "grid/kernel/vem_header.h"
#include "tests/support/xdr_bytes.h"

namespace gridtest {

inline vemHeader hdrOf(int version) {
    vemHeader h;
    initheader(&h);
    h.version = version;
    return h;
}

inline vqtest::Bytes encode(const std::function<bool_t(XDR *)> &code) {
    vqtest::Encoded e = vqtest::encode(code);
    EXPECT_TRUE(e.ok);
    return e.bytes;
}

}  // namespace gridtest
