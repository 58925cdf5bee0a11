// Token lists: member, administrator and host lists held as texts of words
// separated by blanks. Only the blank separates (a tab belongs to a word). A
// joined list has every word followed by one blank, the last one included;
// a list without words is no text at all (null).
//
// A listed word matches a given word when, after a leading '~' is dropped
// from both and everything from the first '+' of the listed word, the two are
// equal, or, with host comparison asked, name the same host.
#pragma once

// Splits the text into separately allocated word copies; *array is null when
// there are none. The number of words; 0 with batch error 55 when the array
// cannot be allocated. The caller frees each word and the array.
int Str2ArrayList(const char *text, char ***array);

// The distinct words of the text in the order of their first occurrence
// (compared as text). 0 for a null text or no words; 0 with batch error 55
// when memory runs out (nothing is handed out then).
int Str2UniqueArrayList(const char *text, char ***array);

// Releases *text and rebuilds it from the present words of the array, each
// followed by one blank (null when there are none). Always 1.
int ArrayList2Str(char **text, char **array, int count);

// 1 when a listed word matches the word (text comparison), else 0.
int searchTokenInString(const char *text, const char *word);

// Appends the word and one blank when no listed word matches it. 1; 0 when
// the text address or the word is absent.
int addToken2String(char **text, const char *word, int hostCompare);

// Removes the first listed word that matches and rebuilds the text in the
// joined form (also when nothing matched). 1; 0 when the text address or the
// word is absent.
int removeTokenFromString(char **text, const char *word, int hostCompare);

// Frees the first count words of the array, then the array.
void freeWordArray_(char **array, int count);

// 1 when one word of the list is exactly the word (text comparison, no '~' or
// '+' rule), else 0; 0 for a null list or an empty word.
int hasToken_(const char *list, const char *word);

// The words of a text, released with the object.
struct tokenWords {
    char **list = nullptr;
    int count = 0;
    explicit tokenWords(const char *text) { count = Str2ArrayList(text, &list); }
    ~tokenWords() { freeWordArray_(list, count); }
    tokenWords(const tokenWords &) = delete;
    tokenWords &operator=(const tokenWords &) = delete;
};
