// Resource requirement texts as commands and configuration take them.
#pragma once

// A new copy of the text with the white space around it removed (the text
// itself is trimmed in place): "-" becomes "type == any", an empty text
// "select[]". The copy has room for at least twice the text plus two
// characters. Null for a null text, or when memory runs out (reported on
// standard error).
char *replaceDashwithTypeEqualAny(char *text);
