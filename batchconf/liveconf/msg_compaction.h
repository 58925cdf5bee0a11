// Compaction of the message text of a live reconfiguration request: repeated
// messages are dropped, and messages that differ in one bracketed argument
// are merged into one whose argument lists them all, in a plural wording
// where one is known ("Unknown user <a> cannot join the group; Unknown user
// <b> cannot join the group" becomes "Unknown users <a b> cannot join the
// group").
#pragma once

// One message during compaction.
struct liveConfMsgEntry {
    char *msgTemplate;  // the message with up to three "<...>" turned into "<%s>"
    int templateLen;
    char **args;   // the bracketed texts in order, null-ended
    int mergePos;  // 0, or the 1-based position merged into
};

// Frees the entry with its template and arguments. Null does nothing.
void LiC_destoryMsgList(liveConfMsgEntry *entry);

// Rewrites the heap text (messages separated by ';') when a message was
// dropped: the messages joined by "; ", in place, or in a reallocated text
// when that is longer. A null or empty text, a text without ';' or no memory
// leaves it as it is.
void LiC_compactMsgText(char **text);
