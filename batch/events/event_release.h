// Release of what an event record's body owns, by the record's type. The
// record block itself stays with its owner.
#pragma once

struct eventRec;

// Frees the strings, lists and trees the body of `rec` owns and leaves them
// absent; the head and the fields held by value stay. Types whose bodies
// own nothing, and codes outside the table, release nothing; null is
// harmless.
void freeLogRec(eventRec *rec);

// Deep-copies `from` into the zero-filled `to`: the head, the body's values
// and a copy of every part the body owns. 0; -1 (and `to` untouched) for a
// null record or a type that is not copied (only job events and LOAD_INDEX,
// GRP_ADD, GRP_MOD, GRP_CTRL and GRP_STATUS are); 55 when memory runs out
// (`to` then holds what was copied, released with freeLogRec as usual).
int cpEventRecord(eventRec *to, const eventRec *from);
