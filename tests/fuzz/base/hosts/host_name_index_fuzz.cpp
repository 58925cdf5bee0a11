// The host name index against a walk of its table with equalHost_: lines of
// the input add names and ask for them in any order, so that questions of
// every label count meet the index before and after the names their runs
// come from. Every answer must be the walk's: the first position whose name
// names the same host. Keys taken back from a key list answer as the keys
// their names make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/hosts/host_name_index.h"
#include "base/hosts/name_service.h"

namespace {

int walk(const std::vector<std::string> &table, const std::vector<int> &positions, const std::string &name) {
    for (size_t i = 0; i < table.size(); i++)
        if (equalHost_(table[i].c_str(), name.c_str())) return positions[i];
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Each line: '+' adds the rest as a name (its position one or two past
    // the last), anything else asks for the rest. A sized table when the
    // input starts with '#'.
    std::string input(reinterpret_cast<const char *>(data), size);
    hostNameIndex index{};
    if (!input.empty() && input[0] == '#') index.sizeHint = 4;
    hostNameKeyList kept;
    std::vector<std::string> table;
    std::vector<int> positions;
    int next = 0;
    size_t at = 0;
    for (int lines = 0; at < input.size() && lines < 512; lines++) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        std::string name = line.substr(1);
        name = name.substr(0, name.find('\0'));
        if (line[0] == '+') {
            next += 1 + (line.size() % 2);
            hostNameKey key(name.c_str());
            if (hostIndexAddKey_(&index, key, next) != 1 || !kept.add(key)) abort();
            table.push_back(name);
            positions.push_back(next);
        } else {
            int want = walk(table, positions, name);
            if (hostIndexFind_(&index, name.c_str()) != want) abort();
            // The same question under the key of a name added, taken back.
            if (!table.empty()) {
                size_t k = name.size() % table.size();
                hostNameKey back;
                if (!kept.get(k, back)) abort();
                if (hostIndexFindKey_(&index, back) != walk(table, positions, table[k])) abort();
            }
        }
    }
    hostIndexClear_(&index);
    return 0;
}
