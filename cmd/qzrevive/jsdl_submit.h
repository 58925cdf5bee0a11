// JSDL job descriptions turned into submission options.
#pragma once

struct submit;

// Fills the record from its jsdlFile (-jsdl: jsdlFlag 1, -jsdl_strict: 0)
// with the option template `tmpl` ("DEFAULT": the converter's own). 0 when
// the record was filled, 1 when the document was refused, 2 on another
// failure; a message has been printed for 1 and 2.
//
// JSDL documents are not converted by this client yet: the call refuses
// every document with 2.
int vqb_jsdl2submit(submit *req, const char *tmpl);
