/*
 * Builds the table of supported actions as one growing heap text. LiC_generateOperationTableString
 * writes a head line, then lets LiC_strcatActionsPerObject add a row for each listed kind, asking
 * LiC_getObjectActions for every column. Each step makes a longer copy and swaps it in through
 * replaceText, so on failure the caller of a step still holds a valid text to free.
 */
#include "batchconf/liveconf/operation_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/live_request.h"

namespace {

// A field of 10 characters, left-justified ("%-10s").
void field(std::string &out, const char *text) {
    // Pads but does not cut at 10: "update" gets four blanks, while a longer text loses its gap
    // and is cut only at 15 characters.
    char buf[16];
    snprintf(buf, sizeof(buf), "%-10s", text);
    out += buf;
}

void headLine(std::string &out, const char *prefix, const char *createName) {
    out += prefix;
    for (const char *name : {"addmember", "rmmember", "update", createName, "delete"}) field(out, name);
    out += "\n";
}

// Replaces *text by a copy of the string; false when memory runs out.
bool replaceText(char **text, const std::string &s) {
    // The copy comes before the free, so a failed strdup leaves the old text usable.
    char *copy = strdup(s.c_str());
    if (!copy) return false;
    free(*text);
    *text = copy;
    return true;
}

}  // namespace

int LiC_strcatActionsPerObject(int objectType, const char *prefix, char **text) {
    if (!text || objectType < 0 || objectType >= LIVECONF_NUM_OBJECT_TYPES) return 0;
    std::string out(*text ? *text : "");
    out += prefix ? prefix : "";
    // The columns match the head line only while the action codes run in its order.
    for (int action = LIVECONF_ACT_ADDMEMBER; action <= LIVECONF_ACT_DELETE; action++)
        field(out, LiC_getObjectActions(objectType, action) ? "Y" : "-");
    out += "\t#";
    out += LiC_dumpObjectType(objectType);
    out += "\n";
    return replaceText(text, out) ? 0 : -1;
}

char *LiC_generateOperationTableString(const char *prefix) {
    if (!prefix) prefix = "";
    std::string head;
    headLine(head, prefix, "create");
    char *text = strdup(head.c_str());
    if (!text) return nullptr;
    for (int kind : {LIVECONF_OBJ_USER, LIVECONF_OBJ_USERGROUP, LIVECONF_OBJ_HOSTGROUP, LIVECONF_OBJ_QUEUE,
                     LIVECONF_OBJ_LIMIT, LIVECONF_OBJ_GPOOL})
        if (LiC_strcatActionsPerObject(kind, prefix, &text) != 0) {
            free(text);
            return nullptr;
        }
    // Hosts come last under a second head line, after an empty line, because their fourth column
    // reads "add" instead of "create".
    std::string hostHead = std::string(text) + "\n";
    headLine(hostHead, prefix, "add");
    if (!replaceText(&text, hostHead) || LiC_strcatActionsPerObject(LIVECONF_OBJ_HOST, prefix, &text) != 0) {
        free(text);
        return nullptr;
    }
    return text;
}
