// The create and delete actions of a live reconfiguration request on the
// line model: a new object becomes a new row of an existing vertical
// section or a section of its own; a deleted object's item goes, with its
// section when it was the section's last item.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/line_model.h"

// Creates the request's object with the keys of the list. Users, user
// groups, hosts, host groups and resource maps join a vertical section when
// one fits; other kinds (or a format hint of 'H') get a section of their
// own. 0, or -1.
int LiC_create(struct confKeyEnt *keyList, const liveConfRequest *req, char format);
// Deletes the request's object and the objects named after it with a
// three-digit number (001, 002, ... up to the first missing one). 0 (also
// when nothing was found), or -1.
int LiC_delete(struct confKeyEnt *keyList, const liveConfRequest *req);
// A new row keyed itemKey at the end of the vertical section, every column
// holding its default; an existing item of that key is rebuilt in its
// place. NULL on failure.
struct itemElement *LiC_createEmptyItemInSection(struct section *sec, const char *itemKey);
// The lines of a new section (Begin, the title line when given, the item,
// End) in a new list; the item line is stored in *itemLine. NULL on failure.
struct namedList *LiC_createEntireSectionLineList(const char *sectionName, const char *itemKey,
                                                  const char *titleLine, struct lineEntry **itemLine);
