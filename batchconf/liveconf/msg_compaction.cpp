/*
 * Shortens a text of messages separated by semicolons by folding together those that differ in at
 * most one argument. Each piece is trimmed and split into a template and its <...> arguments, then
 * compared with the first message of the same template. It is dropped as a repeat, joined to that
 * message or appended. If anything was dropped, the list is rendered again, with a plural wording
 * where the table has one, and put back into the caller's buffer.
 */
#include "batchconf/liveconf/msg_compaction.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Bounds both the arguments parse collects and the columns of mergedFormat, so mergePos - 1 is a
// valid index there.
constexpr int kMaxArgs = 3;

struct pluralRow {
    const char *msgTemplate;
    const char *mergedFormat[kMaxArgs];  // after a merge on argument 1, 2, 3
};

// msgTemplate has to equal what parse produces, character for character. A nullptr means no plural
// for that position, and the singular wording is kept around the joined argument.
const pluralRow kPlurals[] = {
    {"Unknown user <%s> cannot join the group",
     {"Unknown users <%s> cannot join the group", nullptr, nullptr}},
    {"The user <%s> is not permitted in <%s> because the reserved word <%s> is already specified.",
     {"The users <%s> are not permitted in <%s> because the reserved word <%s> is already specified.",
      nullptr, nullptr}},
    {"<%s> is not a direct member of host group <%s>",
     {"<%s> are not direct members of host group <%s>", nullptr, nullptr}},
};

// mergePos is the 1-based number of the argument that has been joined, or 0 before any merge.
struct message {
    std::string msgTemplate;
    std::vector<std::string> args;
    int mergePos = 0;
};

std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b]))) b++;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) e--;
    return s.substr(b, e - b);
}

// "<a> is not a direct member of host group <g>" gives the template "<%s> is not a direct member
// of host group <%s>" with the arguments a and g. An unclosed '<', or anything after the third
// argument, stays in the template as literal text, so messages differing there never merge.
message parse(const std::string &piece) {
    message m;
    size_t pos = 0;
    while (pos < piece.size()) {
        size_t open = piece.find('<', pos);
        size_t close = open == std::string::npos ? std::string::npos : piece.find('>', open + 1);
        if (close == std::string::npos || m.args.size() >= static_cast<size_t>(kMaxArgs)) {
            m.msgTemplate += piece.substr(pos);
            break;
        }
        m.msgTemplate += piece.substr(pos, open - pos) + "<%s>";
        m.args.push_back(piece.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return m;
}

// The result points into m or into the table, so m has to outlive its use.
const char *formatOf(const message &m) {
    if (m.mergePos > 0)
        for (const pluralRow &r : kPlurals)
            if (m.msgTemplate == r.msgTemplate && r.mergedFormat[m.mergePos - 1] != nullptr)
                return r.mergedFormat[m.mergePos - 1];
    return m.msgTemplate.c_str();
}

std::string render(const message &m) {
    const std::string format = formatOf(m);
    std::string out;
    size_t arg = 0, pos = 0;
    for (;;) {
        size_t at = format.find("<%s>", pos);
        // Once the arguments are used up the rest is copied as it is, even if it contains "<%s>".
        if (at == std::string::npos || arg >= m.args.size()) {
            out += format.substr(pos);
            return out;
        }
        out += format.substr(pos, at - pos) + "<" + m.args[arg++] + ">";
        pos = at + 4;
    }
}

// The messages in text order, with the first entry of each template found
// by its template (entries are only appended, so the first stays first).
struct messageList {
    std::vector<message> list;
    std::unordered_map<std::string, size_t> firstOf;
};

// Merges the message into the list: true when it was dropped. Only the first
// entry of the same template is compared.
bool mergeInto(messageList &ml, message m) {
    // The index recorded for a new template is the place the push_back below will fill.
    auto [at, isNew] = ml.firstOf.try_emplace(m.msgTemplate, ml.list.size());
    if (!isNew) {
        message &earlier = ml.list[at->second];
        size_t n = std::min(earlier.args.size(), m.args.size());
        int differ = 0, where = 0;
        for (size_t i = 0; i < n; i++)
            if (earlier.args[i] != m.args[i]) {
                differ++;
                where = static_cast<int>(i) + 1;
            }
        if (differ == 0) return true;
        // Users a and b refused for the same group g become one message with "a b" and mergePos 1.
        // After that only argument 1 may grow; joining a second position would claim pairs that
        // were never reported.
        if (differ == 1 && (earlier.mergePos == 0 || earlier.mergePos == where)) {
            earlier.args[where - 1] += " " + m.args[where - 1];
            earlier.mergePos = where;
            return true;
        }
    }
    ml.list.push_back(std::move(m));
    return false;
}

}  // namespace

// Frees one entry; its args array ends at a NULL pointer.
void LiC_destoryMsgList(liveConfMsgEntry *entry) {
    if (entry == nullptr) return;
    free(entry->msgTemplate);
    for (char **a = entry->args; a != nullptr && *a != nullptr; a++) free(*a);
    free(entry->args);
    free(entry);
}

void LiC_compactMsgText(char **textp) {
    char *text = textp != nullptr ? *textp : nullptr;
    if (text == nullptr || *text == '\0' || strchr(text, ';') == nullptr) return;
    try {
        messageList list;
        bool dropped = false;
        std::string all(text);
        size_t start = 0;
        for (;;) {
            size_t semi = all.find(';', start);
            std::string piece =
                trimmed(all.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (mergeInto(list, parse(piece))) dropped = true;
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        // Without a merge or a repeat the text keeps its exact spacing.
        if (!dropped) return;
        std::string out;
        for (const message &m : list.list) out += (out.empty() ? "" : "; ") + render(m);
        // "a;b;c;d;d" has 9 characters and comes back as "a; b; c; d" with 10. The buffer must
        // come from malloc, and the caller has to go on with *textp, as the block may move. If
        // realloc fails, the old text is still whole.
        if (out.size() > strlen(text)) {
            // Pieces written without a blank after ';' can come back longer.
            auto *grown = static_cast<char *>(realloc(text, out.size() + 1));
            if (grown == nullptr) return;
            *textp = text = grown;
        }
        memcpy(text, out.c_str(), out.size() + 1);
    } catch (...) {
        // No memory: the text stays as it was.
    }
}
