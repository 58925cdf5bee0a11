#include "base/vq_errno.h"

int vqerrno = 0;
