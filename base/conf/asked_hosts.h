// The hosts and clusters a job asks for: a blank-separated text of host
// names, host groups, cluster names and bracketed expressions ("hostA[1-4]")
// turned into an array of words for the submission request. A bracketed
// expression stays one word (blanks inside the brackets are dropped); no word
// is expanded.
//
// Not re-entrant: the arrays are kept in this module and reused.
#pragma once

// Splits text into host words. A word holding '[' or ']' is kept as written
// (at most 4095 characters). Any other word is cut to 256 characters; a
// cluster name (vq_isclustername) is kept as written, and with resolve set
// every other word is replaced by the host's official name. A word that does
// not resolve is kept as written, and the position (from 0) of the first such
// word goes to *badIdx (0 otherwise; badIdx may be null).
//
// The array and count are stored whenever the text was read through, also
// when a name did not resolve; the result is then -1 with vqerrno 46. The
// array and its words belong to this module and are freed by the next
// getAskedHosts_ or getAskedHosts2_. A null text counts as empty.
// 0, or -1 with vqerrno 46, 3 (null hosts or numHosts; nothing changes), 23
// (memory) or 122 (a word longer than 4095 characters, which is never read
// as two); the out arguments are not set after 23 and 122.
int getAskedHosts_(const char *text, char ***hosts, int *numHosts, int *badIdx, int resolve);

// As getAskedHosts_, but the array and its words are handed to the caller,
// who frees each word and the array (free); a later call does not touch them.
int getAskedHosts2_(const char *text, char ***hosts, int *numHosts, int *badIdx, int resolve);

// Splits text into cluster words, each cut to 256 characters, without look-ups.
// The array belongs to this module until the next call. 0, or -1 with vqerrno
// 3 (null clusters or numClusters), 23 (memory) or 122 (a word longer than
// 4095 characters); out arguments not set after 23 and 122.
int getAskedClusters_(const char *text, char ***clusters, int *numClusters);
