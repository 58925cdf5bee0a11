// The record types of the batch event log: each record line opens with the
// type's name, and each type is a job event (kind 1) or not (kind 0).
#pragma once

#include <cstddef>

// Highest record code.
#define EVENT_TYPE_MAX 76

// The code of a record name (exact, case-sensitive) with its kind stored in
// *kind; -1 with kind 0 and batch error 45 for a name that is no record type.
int getEventTypeAndKind(const char *name, int *kind);

// 1 for the codes of job events, 0 for every other value.
int getEventKind(int type);

// The code of a record name, or -1; sets no error number (safe from several
// threads at once).
int eventTypeCode_(const char *name);
// The same for the `len` characters at `name` (no terminator needed).
int eventTypeCodeN_(const char *name, size_t len);

// The name of record code `type`, or null for a code no line carries.
const char *eventTypeName_(int type);
