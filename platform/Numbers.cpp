#include "Numbers.h"

namespace plat {

bool ParseInt32Text(std::string_view s, bool isSigned, int64_t& out) {
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    int64_t r = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    if (isSigned) {
        if (base == 16 && !neg) r = static_cast<int32_t>(static_cast<uint32_t>(v));
        else if (r < INT32_MIN || r > INT32_MAX) return false;
    } else if (neg && v != 0) {
        return false;
    }
    out = r;
    return true;
}

}  // namespace plat
