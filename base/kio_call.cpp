#include "base/kio_call.h"

int masterKioDown = 0;
