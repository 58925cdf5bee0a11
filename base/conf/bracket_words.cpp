/*
 * Wraps getNextWord_ and, where a word holds a bracket, shortens the returned copy and sets the
 * cursor back so that the next call goes on from the bracket.
 */
#include "base/conf/bracket_words.h"

#include <cstring>

#include "base/conf/line_reader.h"

char *a_getNextWord_(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr) return nullptr;
    char *word = getNextWord_(cursor);
    if (word == nullptr) return nullptr;
    // The reader copies the word contiguously and leaves the cursor on the
    // character that ended it.
    char *wordStart = *cursor - strlen(word);
    if (char *open = strchr(word, '('); open != nullptr) {
        char *lastOpen = strrchr(word, '(');
        *cursor = wordStart + (lastOpen - word) + 1;
        open[1] = '\0';
        return word;
    }
    if (word[0] == ')') return word;
    // For "4)" the word becomes "4" and the cursor rests on ")", which the next call returns.
    if (char *close = strchr(word, ')'); close != nullptr) {
        char *lastClose = strrchr(word, ')');
        *cursor = wordStart + (lastClose - word);
        *close = '\0';
        for (char *end = close; end > word && (end[-1] == ' ' || end[-1] == '\t'); end--) end[-1] = '\0';
    }
    return word;
}
