// A name index beside a table of hosts searched by equalHost_: host names are
// compared ignoring case, and a name equals every name it is a leading run of
// whole labels of ("hostA" equals "hostA.site" and "HOSTA.site.org"). The
// index answers, in a few hash look-ups, the first table position whose name
// equals the asked one.
//
// The index keeps positions, never the table: the caller adds each entry's
// name with its position as the table grows, and clears the index when
// entries move, leave or change their names.
#pragma once

struct hostNameRuns_;

struct hostNameIndex {
    // Every leading run of labels of a name (the whole name included) -> the
    // first position having it, and the first position whose whole name it
    // is. Made on the first add; a zeroed record has none.
    struct hostNameRuns_ *runs;
    int count;     // entries added since the last clear
    int sizeHint;  // names to make room for at first (0: a small table); kept by a clear
};

// Makes the index empty (a zeroed record is empty too). Frees what it held.
void hostIndexClear_(struct hostNameIndex *index);
// Records the name at a position; positions must be added in increasing
// order. 1, or 0 when memory runs out (the index is then cleared and must be
// rebuilt).
int hostIndexAdd_(struct hostNameIndex *index, const char *name, int position);
// The first position whose name equals the name by equalHost_, or -1.
int hostIndexFind_(const struct hostNameIndex *index, const char *name);
