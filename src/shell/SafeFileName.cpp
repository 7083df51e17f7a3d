#include "shell/SafeFileName.h"

namespace lumetta {

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSafeFileNameBytes || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        // ASCII only on purpose: the locale must not widen what passes.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

} // namespace lumetta
