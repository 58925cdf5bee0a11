// printf into a string of whatever length the texts need: for messages built
// from catalogue texts and outside data, which fixed buffers would cut.
#pragma once

#include <string>

std::string strFormat(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
