// Changes of reservations in the time table that a modification request
// asks for.
#pragma once

struct RsvEnt;

// 1 when the entry exists and is active, else 0.
int isRsvActive(const RsvEnt *ent);
