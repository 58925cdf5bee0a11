// What the kernel codec fuzz targets share: a record that decoded is
// encoded again into the size its bound function gives.
#pragma once

#include <rpc/xdr.h>

#include <cstddef>
#include <vector>

namespace vemfuzz {

// Encodes the record again into its bound; a bound too small is a fault.
template <typename F>
void reencode(int bound, F code) {
    std::vector<char> out(static_cast<size_t>(bound) + 1);
    XDR enc;
    xdrmem_create(&enc, out.data(), static_cast<u_int>(bound), XDR_ENCODE);
    if (!code(&enc)) __builtin_trap();
    xdr_destroy(&enc);
}

}  // namespace vemfuzz
