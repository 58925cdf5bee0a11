// The host network filter: address-range patterns that rank a host's
// addresses, and the components of VQD_HOST_NET_FILTER that could not be
// parsed. Nothing in this system fills it (the key is paired with
// RUK_PREFERRED_IP_MASK instead), so it normally holds no patterns; an
// embedding program may fill it.
#pragma once

struct vqdHostNetFilter {
    int numPatterns;        // number of patterns
    char **patterns;        // the patterns; a slot may be null
    int numBadComponents;   // components with a bad format
    char **badComponents;   // their texts; a slot may be null
};

// The process-wide filter, empty at start.
extern vqdHostNetFilter vqdHostNetFilter_;
