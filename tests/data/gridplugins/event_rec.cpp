// Stand-in event plug-in: records every trigger as a line
// "name|source|code|event|level|argc|first argument" in the file of out=PATH.
// Parameter words: name=N (default "recorder"), out=PATH, initfail,
// noname, notrigger.
#include <cstdio>
#include <string>

#include "grid/transport/sys_event.h"
#include "tests/data/gridplugins/param_words.h"

namespace {

std::string gOut;
std::string gName;

int trigger(const char *source, int code, const char *name, int level, int argc, void **argv) {
    plugparam::note(gOut, gName + "|" + source + "|" + std::to_string(code) + "|" + name + "|" +
                              std::to_string(level) + "|" + std::to_string(argc) + "|" +
                              (argc > 0 && argv[0] != nullptr ? static_cast<const char *>(argv[0]) : ""));
    return 0;
}

int finish(eventPluginDesc_t *) {
    plugparam::note(gOut, gName + "|finish");
    return 0;
}

}  // namespace

extern "C" int event_plugin_initialize(const eventUtilityFuncs *services, const char *param, eventPluginDesc_t *desc) {
    std::string p = param != nullptr ? param : "";
    if (plugparam::flag(p, "initfail")) return 1;
    gOut = plugparam::text(p, "out=");
    gName = plugparam::text(p, "name=");
    if (gName.empty()) gName = "recorder";
    if (!plugparam::flag(p, "noname")) desc->name = services->strdup_fn(gName.c_str());
    if (!plugparam::flag(p, "notrigger")) desc->trigger = trigger;
    desc->finish = finish;
    return 0;
}
