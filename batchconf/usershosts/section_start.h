// The opening of a vertical section, shared by the User, UserGroup, HostGroup,
// ComputeUnit and UserMap readers: its first line, and the refusal of a
// section that cannot be read.
#pragma once

struct confHandle;

// The first line of the section (the title line, or a horizontal line), or
// null when there is none: at the end of the file ("premature EOF") and at
// the section's End line ("Empty ... section"), both logged under fn with
// batch error 98.
char *sectionFirstLine_(struct confHandle *conf, const char *fn, const char *fname, int *lineNum,
                        const char *section);

// Logs message (format arguments: fn, fname, line number, section) at level,
// sets batch error 98 and skips the rest of the section. Always 0, the
// section readers' result for an abandoned section.
int skipSection_(struct confHandle *conf, const char *fn, const char *fname, int *lineNum,
                 const char *section, int level, const char *message);
