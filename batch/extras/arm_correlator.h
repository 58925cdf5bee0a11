// ARM 4.0 transaction correlators as text: the Base64 form in which a
// submission passes its correlator to the job (VQD_ARM4_PARENT).
#pragma once

struct armCorrelator;

// Size of a correlator, and of its text (every byte encoded, no line ends).
#define ARM_CORRELATOR_MAX 512
#define ARM_CORRELATOR_TEXT_LEN 684

// *text becomes a new Base64 text of all 512 bytes of the correlator (the
// caller frees it). The encoder's result, the text length plus one (685), or
// -1 (logged) with *text null; -1 for a null argument.
int armBase64EncodeCorrelator(const armCorrelator *corr, char **text);

// Decodes the text into the correlator: all 512 bytes are cleared and the
// decoded bytes copied to its start. The number of bytes decoded, or -1
// (logged) when the text is not Base64 or decodes to more than 512 bytes;
// the correlator is then untouched.
int armBase64DecodeCorrelator(const char *text, armCorrelator *corr);
