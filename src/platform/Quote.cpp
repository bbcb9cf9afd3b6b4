#include "platform/Quote.h"

#include <algorithm>

namespace Quote {
std::string Escaped(std::string_view text, std::size_t max) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), max) + 8);
    std::size_t i = 0;
    // The cut counts what is printed: an escaped byte takes four characters.
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            if (out.size() + 4 > max) break;
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
            ++i;
            continue;
        }
        // A UTF-8 character goes whole or not at all.
        std::size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        if (c < 0x80) len = 1;
        if (out.size() + len > max) break;
        out.append(text.substr(i, len));
        i += len;
    }
    if (i < text.size()) out += "...";
    return out;
}

std::string Quoted(std::string_view text, std::size_t max) { return "'" + Escaped(text, max) + "'"; }
}  // namespace Quote
