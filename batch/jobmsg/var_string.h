// The two text routines of the job and cluster-object messages that send a
// missing text as the empty text (a single length word of 0), where
// xdr_var_string refuses it.
#pragma once

#include <rpc/xdr.h>

// A text of any length with its length word. Encoding sends null as the
// empty text. Decoding allocates exactly length + 1 bytes (what *text held
// is not released); a length the stream cannot carry fails. Freeing releases
// the text and nulls the pointer. When the text itself fails to code, a
// decoded text is released and "xdr_VAR_stringA: xdr_string() failed." is
// logged; a failing length word or allocation fails without a log line.
bool_t xdr_VAR_stringA(XDR *xdrs, char **text);

// As xdr_var_string, but encoding a null text sends the empty text. A null
// `text` argument fails in every direction.
bool_t xdr_var_string2(XDR *xdrs, char **text);
