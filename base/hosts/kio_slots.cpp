#include "base/hosts/kio_slots.h"

int32_t kiochans_[KIO_NSLOTS] = {-1, -1, -1, -1};

// The TCP slot holds the IPv4 wildcard with port 0 until the master is known.
kioSockAddr sockIds_[KIO_NSLOTS] = {{}, {}, {}, {.in4 = {.sin_family = AF_INET, .sin_port = 0, .sin_addr = {}, .sin_zero = {}}}};

void resetKioChans_(void) {
    for (int i = 0; i < KIO_NSLOTS; ++i) kiochans_[i] = -1;
}
