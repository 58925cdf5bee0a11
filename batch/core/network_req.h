// Network requirements of parallel jobs and the network allocations of
// running jobs, as records and as texts.
//
// A requirement text is tokens separated by ":", each "key=value" with the
// keys type (sn_all, sn_single), protocol (a list of names, each with an
// optional count in parentheses), mode (US, IP), usage (shared, dedicated)
// and instance (a positive integer). Keys and keyword values compare without
// regard to case; blanks around keys, values, items and counts are ignored.
// The users' -network option, the queues' NETWORK_REQ key and the submission
// filter give such texts. An allocation text is the entry count, then for
// each entry ":" network id "," windows.
#pragma once

#include <cstdint>

// Bits of networkReq.options.
#define NETWORK_TYPE_SN_ALL 0x1   // clear: sn_single
#define NETWORK_MODE_US 0x2       // clear: IP
#define NETWORK_USAGE_SHARED 0x4  // clear: dedicated
#define NETWORK_NO_TYPE 0x8       // IP mode with no type stated: none printed

struct networkReq {
    int32_t options;        // NETWORK_* bits
    int32_t instance;       // windows per network per task; -1: no requirement
    int32_t protocolCount;  // total of the protocol counts
    char *protocols;        // owned normalised list, "mpi(2),lapi"
};

struct networkAlloc {
    char *networkId;  // owned
    int32_t windows;
};

// Parses a requirement text into `req` (whose old list is not released:
// pass a record without one). 0 with every field set, or a batch error
// number (the caller stores it): 35 (null argument), 55, 584 (syntax, unknown
// key), 585 (type), 586 (protocol names), 587 (instance with IP mode), 588
// (usage), 589 (instance), 591 (protocol count out of 1..128), 592 (mode),
// 593 (dedicated with IP mode), 613 (protocol count not an integer). On an
// error the list is released; the other fields mean nothing.
int getNetworkReqFromString(const char *text, networkReq *req);

// The canonical text of a requirement in the library's buffer (valid until
// the next call); empty for null or an instance of -1.
char *getNetworkReqAsString(const networkReq *req);

// Releases the protocol list and nulls it; null is ignored.
void freeNetworkReq(networkReq *req);

// Copies every field; the destination gets its own list (an empty text for a
// null one). 0, or -1 for a null pointer or no memory.
int copyNetworkReq(networkReq *dst, const networkReq *src);

// Normalises a protocol list: *list becomes an allocated "name(count),name"
// text and *total the sum of the counts (1 for an item without one). 0 or a
// batch error number as getNetworkReqFromString.
int parseNetworkProtocols(const char *value, char **list, int *total);

// Parses an allocation text into *count entries at *allocs (allocated). The
// empty text gives 0 entries. 0, or -1 (count 0, no array) for a null
// argument, a count of 0 or less, or an entry without its ",". The text is
// only read.
int getNetworkAllocFromString(char *text, int *count, networkAlloc **allocs);

// The allocation text in the library's buffer (valid until the next call);
// empty for a count of 0 or less; null for a null array or no memory.
char *getNetworkAllocAsString(int count, const networkAlloc *allocs);

// A new array of `count` entries with copied ids; null for a count of 0 or
// less, a null array or no memory.
networkAlloc *copyNetworkAlloc(int count, const networkAlloc *allocs);

// Releases every id and the array; nothing for a count of 0 or less or null.
void freeNetworkAlloc(int count, networkAlloc *allocs);
