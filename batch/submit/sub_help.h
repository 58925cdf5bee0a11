// The submit command's help table: its description and the help of each of
// its options, for "-help" and "-help <option>".
#pragma once

#include "batch/extras/cmd_help.h"

extern const cmdHelpEntry qzpost_help[];
