#include "base/i18n.h"

const char *_i18n_msg_get(void *, int, int, const char *defaultText) { return defaultText; }
