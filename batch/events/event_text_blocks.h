// The text blocks of a sequential reader's record, handed on to the next
// record it reads: the text fields a body reader duplicates are taken from
// the blocks the record before held instead of being freed and allocated
// again, so that a file of short records is read with few calls to the
// allocator.
//
// Every text field keeps being a block of its own that the record owns: a
// caller may free or replace any field of a record it was handed, and the
// record's release frees what the fields then hold. A block is taken back
// only from a field of the record that still holds the very block it was
// given.
#pragma once

#include <cstddef>

struct eventTextBlocks_ {
    // The record whose fields are taken back; a field elsewhere (an entry of
    // a list the record points to) is given a block of its own.
    const void *recStart = nullptr;
    const void *recEnd = nullptr;
    // The fields given a block since the last take-back, the blocks and
    // their usable sizes.
    struct Given {
        char **field;
        char *block;
        size_t size;
    };
    static constexpr int kGiven = 32;
    Given given[kGiven];
    int numGiven = 0;
    // The blocks taken back and not given out again, with their usable
    // sizes.
    static constexpr int kSpare = 32;
    char *spare[kSpare];
    size_t spareSize[kSpare];
    int numSpare = 0;
};

// A block for a text of `size` bytes (its NUL included) that is to be
// stored in *field: a spare block that holds it when there is one, else a
// new one. Null when memory runs out. A null `blocks` always allocates.
char *eventTextBlock_(eventTextBlocks_ *blocks, char **field, size_t size);
// Takes back the blocks the record's fields still hold from their reads
// (each such field is left null), before the record is released as usual.
void eventTextReclaim_(eventTextBlocks_ *blocks);
