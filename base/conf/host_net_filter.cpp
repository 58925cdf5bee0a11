/*
 * Defines the process-wide filter with zero counts and null lists.
 */
#include "base/conf/host_net_filter.h"

vqdHostNetFilter vqdHostNetFilter_ = {0, nullptr, 0, nullptr};
