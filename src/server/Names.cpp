/*
 * Checks and tidies the names that players and boards go by. CleanPlayerName decodes the raw bytes
 * to code points, trims and tests those, then walks the bytes again to cut out the matching piece,
 * so it returns a slice of the input and not a re-encoding. ValidBoard needs no decoding, as it
 * takes a small ASCII set only. Nothing here keeps state between calls.
 */
#include "server/Names.h"

#include <cstdint>
#include <vector>

namespace {
// Decodes strict UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool DecodeUtf8(std::string_view text, std::vector<std::uint32_t>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t extra = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            extra = 1;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            extra = 2;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read:
        // a lone 0xC3 has i 0 and extra 1, and 0 + 1 >= 1.
        if (extra > 0 && i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin holds the least code point that needs each length, so overlong forms fail: C0 80
        // decodes to 0 with extra 1, which is below 0x80.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += extra + 1;
    }
    return true;
}

bool IsSpace(std::uint32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// Control characters, line and paragraph separators, and the bidirectional overrides that
// would let a name flip the text around it on the page.
bool IsUnprintable(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFFFE || cp == 0xFFFF;
}
}  // namespace

namespace Names {
std::optional<std::string> CleanPlayerName(std::string_view raw, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::vector<std::uint32_t> cps;
    if (!DecodeUtf8(raw, cps)) return fail("the name is not valid UTF-8");
    std::size_t first = 0, last = cps.size();
    while (first < last && (IsSpace(cps[first]) || cps[first] == '\t')) ++first;
    while (last > first && (IsSpace(cps[last - 1]) || cps[last - 1] == '\t')) --last;
    if (first == last) return fail("the name is empty");
    // Only spaces and tabs were trimmed, so a newline at either end, or a tab inside the name, is
    // refused here.
    for (std::size_t i = first; i < last; ++i)
        if (IsUnprintable(cps[i])) return fail("the name holds a control character");
    // Code points are counted, not bytes: 24 of four bytes each, 96 bytes in all, still pass.
    if (last - first > kMaxNameChars) return fail("the name is longer than 24 characters");
    // The bytes of the trimmed code points, as they came.
    std::size_t byteStart = 0, byteEnd = 0, index = 0;
    // DecodeUtf8 has passed these bytes, so the lead byte alone gives the length. For a name of
    // two ASCII letters with one space on each side, first is 1 and last 3, and bytes 1 and 2 are
    // kept.
    for (std::size_t i = 0; i < raw.size();) {
        const auto b0 = static_cast<unsigned char>(raw[i]);
        const std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
        if (index == first) byteStart = i;
        if (index + 1 == last) byteEnd = i + len;
        ++index;
        i += len;
    }
    return std::string(raw.substr(byteStart, byteEnd - byteStart));
}

bool ValidBoard(std::string_view board) {
    if (board.empty() || board.size() > kMaxBoardChars) return false;
    for (char c : board) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
}  // namespace Names
