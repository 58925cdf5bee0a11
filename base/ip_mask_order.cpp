#include "base/ip_mask_order.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>

namespace {

// An item is read into an area of this size; longer items read as empty.
const size_t kItemArea = 47;
const int kMaxPrefix = 32;

// Reads the item at *cursor into area (empty when a blank follows an item
// that does not fit; the last item is cut to fit) and advances the cursor
// past the blank, or to null when the text has no further blank.
void getNextHostMask(const char **cursor, char *area) {
    const char *text = *cursor;
    const char *blank = strchr(text, ' ');
    if (blank == nullptr) {
        size_t n = strnlen(text, kItemArea - 1);
        memcpy(area, text, n);
        area[n] = '\0';
        *cursor = nullptr;
        return;
    }
    size_t n = static_cast<size_t>(blank - text);
    if (n >= kItemArea) n = 0;
    memcpy(area, text, n);
    area[n] = '\0';
    *cursor = blank + 1;
}

bool isDigits(const char *s) {
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// The item's prefix length (the digits after '/', empty meaning 0, at most
// 32); the item is cut at the '/'. -1 when the item is refused.
int getmaskbits(char *item) {
    char *slash = strchr(item, '/');
    if (slash == nullptr || !isDigits(slash + 1)) return -1;
    int bits = 0;
    for (const char *d = slash + 1; *d != '\0'; ++d) {
        bits = bits * 10 + (*d - '0');
        if (bits > kMaxPrefix) return -1;
    }
    *slash = '\0';
    return bits;
}

// Parses an IPv4 item into its network address and prefix length.
bool dottedQuadWithMaskToIP(char *item, struct in_addr *addr, int *bits) {
    int b = getmaskbits(item);
    if (b < 0 || inet_aton(item, addr) == 0) return false;
    *bits = b;
    return true;
}

// The address part has at least four parts separated by '.'.
bool twc_simplecheckmask(const char *addr) {
    int dots = 0;
    for (; *addr != '\0'; ++addr) {
        if (*addr == '.') ++dots;
    }
    return dots >= 3;
}

}  // namespace

int twc_validatemask(const char *text) {
    if (text == nullptr) return 0;
    const char *cursor = text;
    char area[kItemArea];
    while (cursor != nullptr) {
        getNextHostMask(&cursor, area);
        struct in_addr addr;
        int bits = 0;
        if (area[0] == '\0' || !dottedQuadWithMaskToIP(area, &addr, &bits) || !twc_simplecheckmask(area))
            return -1;
    }
    return 0;
}

int twc_init_ip_mask_list(const char *text, ipMaskList **list) {
    if (text == nullptr) return 0;
    if (list == nullptr) return -1;
    *list = nullptr;

    // One item per blank-separated word at most.
    size_t room = 1;
    for (const char *c = text; *c != '\0'; ++c) room += *c == ' ';
    auto *out = static_cast<ipMaskList *>(calloc(1, sizeof(ipMaskList)));
    auto *items = static_cast<ipMaskItem *>(calloc(room, sizeof(ipMaskItem)));
    if (out == nullptr || items == nullptr) {
        free(out);
        free(items);
        return -1;
    }
    out->items = items;

    const char *cursor = text;
    char area[kItemArea];
    while (cursor != nullptr) {
        getNextHostMask(&cursor, area);
        if (area[0] == '\0') break;
        struct in_addr addr;
        int bits = 0;
        if (!dottedQuadWithMaskToIP(area, &addr, &bits)) continue;
        ipMaskItem &item = items[out->count++];
        auto *sin = reinterpret_cast<struct sockaddr_in *>(&item.addr);
        sin->sin_family = AF_INET;
        sin->sin_addr = addr;
        item.maskBits = static_cast<unsigned char>(bits);
    }
    *list = out;
    return 0;
}

int twc_free_ip_mask_list(ipMaskList *list) {
    if (list == nullptr) return -1;
    free(list->items);
    free(list);
    return 0;
}
