// Preferred IP masks: the setting's items (address/prefix length) parsed into
// a list, and their validation.
#pragma once

#include <sys/socket.h>

struct ipMaskItem {
    struct sockaddr_storage addr;  // IPv4 network address
    unsigned char maskBits;        // prefix length, 0 to 32
};

struct ipMaskList {
    int count;
    ipMaskItem *items;             // count items in text order
};

// Parses a preferred-IP-mask text into a new list stored through list (items
// that are not valid IPv4 items are left out; reading stops at an empty item).
// 0 on success, also for a null text (list then untouched); -1 for a null list
// pointer or when memory runs out (*list then null).
int twc_init_ip_mask_list(const char *text, ipMaskList **list);

// Frees a list from twc_init_ip_mask_list; 0, or -1 for null.
int twc_free_ip_mask_list(ipMaskList *list);

// 0 when every item of the text is a valid IPv4 item with a four-part address
// (also for a null text); -1 otherwise, an empty item included.
int twc_validatemask(const char *text);
