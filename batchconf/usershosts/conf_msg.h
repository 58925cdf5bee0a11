// Message texts of the batch configuration readers: the catalogue text of a
// set and number, or the default text while no catalogue is open.
#pragma once

#include "base/runtime/i18n.h"

#define CONF_MSG(set, num, text) _i18n_msg_get(vq_catd, (set), (num), (text))

// The generic failure texts every reader shares.
#define MSG_FAILED CONF_MSG(33, 1, "%s: %s() failed.")
#define MSG_FAILED_M CONF_MSG(33, 2, "%s: %s() failed, %m.")
#define MSG_FAILED_SIZE CONF_MSG(33, 9, "%s: %s(%d) failed, %m.")

// Texts every section reader shares.
#define MSG_PREMATURE_EOF CONF_MSG(13, 5051, "%s: File %s at line %d, premature EOF")
#define MSG_HORIZONTAL                                                                                     \
    CONF_MSG(                                                                                              \
        33, 40,                                                                                            \
        "%s: File %s at line %d: Horizontal %s section not implemented yet; use vertical format; section " \
        "ignored")
