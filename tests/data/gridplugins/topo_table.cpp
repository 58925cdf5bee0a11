// Stand-in topology plug-in. getns lists the names of ns=A,B,... (default
// "rack"); resolve answers "<ns>/loc-<host>" for each host and notes the
// call as "<ns>:<host> <host> ..." in the file of log=PATH. Parameter words:
// short (resolve answers one value fewer), badns (getns fails), defns
// (offers getdefaultns, answering "rack"), fin=PATH.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/transport/topo_loader.h"
#include "tests/data/gridplugins/param_words.h"

namespace {

std::string gParam;

int resolve(const char *ns, char **hosts, int count, char ***values) {
    std::string line = std::string(ns) + ":";
    for (int i = 0; i < count; i++) line += std::string(" ") + hosts[i];
    plugparam::note(plugparam::text(gParam, "log="), line);
    int n = plugparam::flag(gParam, "short") && count > 0 ? count - 1 : count;
    auto **v = static_cast<char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    for (int i = 0; i < n; i++) v[i] = strdup((std::string(ns) + "/loc-" + hosts[i]).c_str());
    *values = v;
    return n;
}

int getns(char ***names) {
    if (plugparam::flag(gParam, "badns")) return -1;
    std::string list = plugparam::text(gParam, "ns=");
    if (list.empty()) list = "rack";
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t comma = list.find(',', at);
        parts.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    auto **v = static_cast<char **>(calloc(parts.size() + 1, sizeof(char *)));
    for (size_t i = 0; i < parts.size(); i++) v[i] = strdup(parts[i].c_str());
    *names = v;
    return static_cast<int>(parts.size());
}

int defaultns(char **result) {
    *result = strdup("rack");
    return 0;
}

int maxsearch(int arg) { return arg * 2; }

void finalize() { plugparam::note(plugparam::text(gParam, "fin="), "fin"); }

}  // namespace

extern "C" int topology_plugin_initialize(plugin_services *, const char *param, topology_plugin_ops *ops) {
    gParam = param != nullptr ? param : "";
    ops->plugindata = malloc(32);
    ops->finalize = finalize;
    ops->resolve = resolve;
    ops->getns = getns;
    if (plugparam::flag(gParam, "defns")) {
        ops->getdefaultns = defaultns;
        ops->getmaxsearch = maxsearch;
    }
    return 0;
}
