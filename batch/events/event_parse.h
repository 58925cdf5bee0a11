// What every event record body reader shares: the limits of the fixed text
// fields, the error numbers of the event layer, the record version and
// parse-error text of the sequential readers, and the parse context of one
// line.
#pragma once

#include <cstddef>
#include <cstdint>

// Limits of the head and of the fixed text fields.
#define EVENT_NAME_MAX 59
#define EVENT_VERSION_MAX 11
#define EVENT_ERRMSG_LEN 1024
#define EVENT_QUEUE_LEN 60    // 1 to 59 characters
#define EVENT_USER_LEN 60     // 1 to 59 characters
#define EVENT_HOST_LEN 256    // 0 to 255 characters
#define EVENT_MSG_LEN 512     // 0 to 511 characters
#define EVENT_CLUSTER_LEN 40  // 0 to 39 characters

// Batch errors of the event layer.
#define VQBE_UNKNOWN_EVENT 45
#define VQBE_BAD_EVENT 46
#define VQBE_EVENT_NOMEM 55

// One network allocation of a job.
struct jobNetwork {
    char *networkID;  // owned
    int32_t num_window;
};

// The VERSION of the record being read, as a number, and the description of
// the last parse failure (the record's NAME and TIME, then what failed).
extern float version;
extern char vqbEventErrMsg[EVENT_ERRMSG_LEN];

// A parse of one line in a caller's context.
struct eventParseCtx {
    float version;
    char errMsg[EVENT_ERRMSG_LEN];
    const char *lineStart;
    // How head failures are told: 0 with no text; 1 (the newer readers)
    // "bad eventName", "bad eventVersion" or "bad eventTimeStamp", and a
    // quoted NAME or VERSION must not end the line; 2 (a submission line
    // given as a string) a NAME must not end the line, and only a VERSION
    // that is no positive number and a bad TIME are told; 3 (a line parsed
    // into the caller's record) as 0, but the VERSION is judged after the
    // TIME, and one that is no positive number leaves NAME and TIME.
    int badHeadTexts;
    const char *bodyStart;  // where the body begins, once the head is read
    // The last VERSION texts met and their numbers (the lines of a file
    // mostly share a few), used in turn.
    char lastVersionText[4][EVENT_VERSION_MAX + 1];
    float lastVersion[4];
    int nextVersionSlot;
    // The last heads read (NAME, VERSION and the character after it, up to
    // the TIME) with what they gave, used in turn: a line that begins with
    // the same characters and goes on past them has the same NAME, VERSION
    // and record type.
    struct Head {
        char text[48];
        uint8_t len;  // 0: none
        uint8_t nameAt;
        uint8_t nameLen;
        uint8_t versionLen;
        char versionText[EVENT_VERSION_MAX + 1];
        char named[48];  // the NAME and a blank, as the head's description begins
        float version;
        int32_t type;
    };
    Head heads[4];
    int nextHead;
    // The first eight characters of each of the heads, side by side, so
    // that a line is matched against all of them at once.
    uint64_t headLead[4];
    // The first eight digits of the last TIME of ten digits read and their
    // value: the records of a file mostly come seconds apart.
    uint64_t timeLead;
    int32_t timeLeadValue;
    // Non-zero: the body is read only to be judged, not kept. The readers of
    // job submissions, starts, finishes and status changes then keep no
    // text, list or tree (the body's pointers stay null) but give the same
    // results and error texts as when keeping it (short of running out of
    // memory); the other readers keep their bodies as always.
    int checkOnly;
    // When set, asked once the record's type is known; its answer sets
    // checkOnly for the body (false: judged only).
    bool (*keepBody)(int type);
    // When set, the text fields read into the record come from these
    // blocks (see batch/events/event_text_blocks.h).
    struct eventTextBlocks_ *textBlocks;
};

// White space of record lines: blank, tab, newline, vertical tab, form feed
// and carriage return (bytes above 0x7F never are).
inline bool eventIsSpace_(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number a VERSION text starts with (as atof reads it), in single
// precision; 0.0 for a null or empty text.
float verStr2Float(const char *text);
