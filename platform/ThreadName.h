#pragma once
#include <string_view>

namespace plat {
// Names the calling thread for debuggers and ps (cut to 15 characters).
void SetCurrentThreadName(std::string_view name);
}
