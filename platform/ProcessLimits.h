#pragma once
// Limits of the own process.
#include <cstdint>

namespace plat {

// Raises the soft limit of open descriptors to the hard limit, so that a thousand device
// connections, the HTTP server's connections and the files beside them fit. Returns the soft
// limit in force afterwards, -1 when it cannot be read.
int64_t RaiseOpenFileLimit();

}  // namespace plat
