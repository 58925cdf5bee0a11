// Address-range patterns: blank-separated words such as '192.168.*.1-100' or
// 'fe80::1-ff' that restrict or rank host addresses (the host network
// filter). A word is a list of fields separated by '.' (IPv4, decimal, at most
// 255) or ':' (IPv6, hexadecimal, at most ffff); a field is a number, a range
// m-n, or '*'. IPv4-mapped IPv6 text ("::ffff:" and an IPv4 form) counts as
// IPv4.
//
// A list is examined whole, however long: a word is never cut, so no part
// of one is taken for a shorter pattern. The family tests lower-case a text that holds a '.' in place. Not thread-safe:
// convertCompressZeros answers in a static buffer.
#pragma once

// Family numbers of validateAddrValue and compareAddrValues.
#define ADDR_FAMILY_IPV4 1
#define ADDR_FAMILY_IPV6 2

// 1 when every word of the list is a valid pattern (a null or empty list is
// valid), else 0 after logging the first bad word at LOG_ERR. A word holding
// "::" twice is refused without a message.
int validateAddrRange(const char *list);

// 1 when the address lies within some word of the list, else 0. A null list
// means no restriction (1); an empty list, a null or empty address, or an
// address of no known form give 0. A word of the other family is passed over;
// a word with fewer fields than the address matches as a prefix.
int withinAddrRange(const char *list, const char *address);

// 1 when the list holds a word usable for the socket family (AF_INET or
// AF_INET6), else 0.
int isAddressRangeAvaileble4Family(const char *list, int family);

// 1 when the field (n, m-n or '*', either side of a range may be '*' or
// empty) is valid for the family (1 or 2), else 0.
int validateAddrValue(const char *field, int family);

// 1 when the address field lies within the pattern field, else 0.
int compareAddrValues(const char *pattern, const char *value, int family);

// The text with its "::" expanded into explicit zero groups ('fe80::1' gives
// 'fe80:0:0:0:0:0:0:1'), in a static buffer that the next call overwrites; a
// text without "::" is copied unchanged. Null for null, and null when the
// expansion would not fit the 2048-byte buffer. The caller's text is cut at
// its "::".
char *convertCompressZeros(char *text);

// The family tests: 1 or 0, 0 for null. isIPv4MappedIPv6Format lower-cases
// the text in place.
int hasIPv4Separator(char *text);
int hasIPv6Separator(char *text);
int isIPv4MappedIPv6Format(char *text);
