// Per-option help of the batch commands. A command keeps its help as a
// table: entry 0 holds the command's general description, the option
// entries follow, and an entry whose three texts are all null ends the
// table. "-help" prints the description; "-help -q" (or "-help q" as the
// submit command passes it) prints the entries that name the option.
#pragma once

// One entry of a help table.
struct cmdHelpEntry {
    const char *optionNames;  // "-I | -Ip | -Is | -tty": spellings split by '|', blanks around them
    const char *unused;       // "" in every entry
    const char *helpText;     // printed as it is, with its own leading and trailing line ends
};

// With a null option: prints entry 0's text on standard error, 1.
// Otherwise prints, in table order, the text of every entry whose names
// hold the option (its first blank-delimited word, compared exactly) and
// gives 1; when none does, prints "-help: unknown option <option>" and a
// blank line on standard error and gives 0. 0 as well, after a log line,
// when memory runs out during a comparison.
int vqbPrintCommandHelpMsg(const char *option, const cmdHelpEntry *table);

// 0 when the first word of `option` is one of the names of `optionNames`
// (each trimmed of blanks around it), 1 when none, -1 with batch error 55
// when memory runs out. Only the space character is a blank.
int vqbCmdOptionStrCmp(const char *optionNames, const char *option);
