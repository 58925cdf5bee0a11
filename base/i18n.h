// Message-catalogue lookup with built-in default texts, and localised time.
#pragma once

// Returns the text of message `msgNum` in catalogue set `setNum`; without a
// catalogue this is `defaultText` itself. The caller must not free it.
const char *_i18n_msg_get(void *catd, int setNum, int msgNum, const char *defaultText);
