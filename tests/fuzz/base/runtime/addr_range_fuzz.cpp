// Feeds arbitrary pattern lists and addresses to the address-range parser:
// the first line is the list, the second the address. Validation and
// matching must answer 0 or 1 and never overrun their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/runtime/addr_range.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t nl = text.find('\n');
    std::string list = text.substr(0, nl);
    std::string addr = nl == std::string::npos ? "10.0.0.1" : text.substr(nl + 1);
    int v = validateAddrRange(list.c_str());
    int w = withinAddrRange(list.c_str(), addr.c_str());
    if ((v != 0 && v != 1) || (w != 0 && w != 1)) abort();
    std::string copy = list;
    char *expanded = convertCompressZeros(copy.data());
    if (expanded != nullptr && std::string(expanded).size() > 2047) abort();
    return 0;
}
