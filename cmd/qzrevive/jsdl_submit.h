// JSDL 1.0 job descriptions (-jsdl, -jsdl_strict) turned into submission
// options: each supported element becomes the words of the option it
// stands for, and the words run through the submission option parser as if
// typed, beneath the options of the command line. Elements without an
// equivalent are refused with the document's name and the element's line.
//
// Documents are parsed without network access, without loading a DTD and
// without expanding entities; a document with a DTD is refused as not valid.
#pragma once

struct submit;

// Namespaces the converter understands (exact comparison of the URI).
#define JSDL_NS_CORE "http://schemas.ggf.org/jsdl/2005/11/jsdl"
#define JSDL_NS_POSIX "http://schemas.ggf.org/jsdl/2005/11/jsdl-posix"
// Options JSDL lacks; allowed by -jsdl, refused by -jsdl_strict.
#define JSDL_NS_EXT "http://vqd.local/vqd/2006/01/jsdl-vqd"

// Fills the record from its jsdlFile (jsdlFlag 1: -jsdl, 0: -jsdl_strict)
// with the option template `tmpl` ("DEFAULT": the converter's own). An
// option the record already has is not overridden. The record's command
// becomes the document's command line when it has none. The record points
// into words this module keeps until the next document. 0 when the record
// was filled; 1 when the document was refused ("<file>:<line>:Parsing
// error:<text>" or "<file>:Setting error:<text>" on standard error, no line
// end); 2 on another failure (the option parser's message, or no memory).
int vqb_jsdl2submit(submit *req, const char *tmpl);

// Frees what the last document left (tests).
void resetJsdl_(void);
