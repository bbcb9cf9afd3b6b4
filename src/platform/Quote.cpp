#include "platform/Quote.h"

namespace Quote {
std::string Escaped(std::string_view text, std::size_t max) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t cut = text.size();
    if (cut > max) {
        cut = max;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    out.reserve(cut + 8);
    for (std::size_t i = 0; i < cut; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (cut < text.size()) out += "...";
    return out;
}

std::string Quoted(std::string_view text, std::size_t max) { return "'" + Escaped(text, max) + "'"; }
}  // namespace Quote
