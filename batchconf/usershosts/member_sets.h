// Word sets beside the groups' member lists, so that adding the n-th member
// of a group neither splits the list again nor measures it: for each group
// that addMember grows, the words of its memberList (as written, and as host
// names compared by equalHost_), the list's length and the room allocated
// for it, and the member text addMember last wrote in the joined form.
//
// Sets exist only inside a scope (memberSetScope_): a section of groups being
// read, or one list being turned into a group. Within a scope a group's
// memberList and member text change only through addMember, its refusals
// and freeGroupInfo, so a set made from the list stays true to it; a list
// found under another pointer is read again. Outside any scope there are no
// sets and callers walk the texts. The last scope to end drops every set.
#pragma once

struct groupInfoEnt;
struct memberSet;

// Opens a scope for as long as the object lives; scopes nest.
struct memberSetScope_ {
    memberSetScope_();
    ~memberSetScope_();
    memberSetScope_(const memberSetScope_ &) = delete;
    memberSetScope_ &operator=(const memberSetScope_ &) = delete;
};

// The set of the group's current memberList (empty for none); null outside
// a scope or when memory runs out.
struct memberSet *memberSetOf_(struct groupInfoEnt *group);

// 1 when a word of the list is exactly the word.
int memberSetHasWord_(struct memberSet *set, const char *word);
// 1 when a word of the list names the same host as the name (equalHost_).
int memberSetHasHost_(struct memberSet *set, const char *name);

// Appends the word to the group's memberList (a blank before it unless the
// list is new) and records it in the set; in a scope the text grows by
// doubling. 1, or 0 when memory runs out (logged under addMember, batch
// error 55; the list is unchanged).
int memberSetAppend_(struct groupInfoEnt *group, const char *word);

// 1 when, in a scope, the text is the member text last recorded for the
// group as written in the joined form (it needs no joining again), else 0.
int memberSetJoined_(struct groupInfoEnt *group, const char *text);
// Records the group's member text as written in the joined form.
void memberSetNoteJoined_(struct groupInfoEnt *group, const char *text);

// Drops the group's set (its lists are freed, or a new group took a freed
// group's address).
void memberSetForget_(const struct groupInfoEnt *group);
