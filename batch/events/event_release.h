// Release of what an event record's body owns, by the record's type. The
// record block itself stays with its owner.
#pragma once

struct eventRec;

// Frees the strings, lists and trees the body of `rec` owns and leaves them
// absent; the head and the fields held by value stay. Types whose bodies
// own nothing, and codes outside the table, release nothing; null is
// harmless.
void freeLogRec(eventRec *rec);
