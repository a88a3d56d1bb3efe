#pragma once
// Hashing 8-bit names the way AnsiSameText compares them (code-page letter pairs), without making
// an upper-case copy: for indexes of section and key names that are looked up many times.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

// Texts that AnsiSameText finds the same hash alike.
uint64_t AnsiFoldHash(std::string_view text);

// For unordered containers keyed by names without letter case; lookups take a string_view.
struct AnsiFoldHasher {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return static_cast<size_t>(AnsiFoldHash(text)); }
};
struct AnsiFoldEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace plat
