// The configuration-file record of the information daemon (request code 19):
// the request names a file, the reply carries its text.
#pragma once

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

#define VQD_CONFFILE_NAMELEN 256

struct vqdConfFile {
    char fileName[VQD_CONFFILE_NAMELEN];  // "vqd.conf" or "ruk.conf"; terminated
    int contentLen;                       // 1 or more when the text follows
    char *content;                        // the file text, or null
    int extraCount;                       // number of further texts; -1 from peers below version 18
    char **extraTexts;                    // extraCount texts, or null
};

// Encodes, decodes or frees a vqdConfFile by the stream's direction. The line
// count and the lines are on the wire only when the header's version is 18 or
// more. Decoding allocates the text, the lines and their array; on a failed
// decoding everything it allocated is released again and the pointers are
// null. Freeing releases the text, the lines and the array and nulls them.
// A file name that does not fit the record's field with its terminator (256
// bytes or more) is refused in both directions.
bool_t xdr_vqdConfFile(XDR *xdrs, vqdConfFile *rec, RUKHeader *hdr);
