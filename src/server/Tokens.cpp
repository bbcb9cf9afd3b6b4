/*
 * Makes and hashes player tokens, and converts replays to and from base64. One encoder serves both
 * uses: NewToken runs it with the URL alphabet and no padding, EncodeBase64 with the standard
 * alphabet and padding. DecodeBase64 reads only the standard padded form, so it is no inverse for
 * tokens, which are hashed as text and not decoded. The functions share no state, and a failure in
 * OpenSSL is thrown as a runtime_error.
 */
#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes, highest first. The casts
// to unsigned char keep bytes above 127 from sign-extending over their neighbours.
std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and two bytes give three, the missing low bits being
    // zero. The single byte 0x4D gives indexes 19 and 16, so "TQ", or "TQ==" when padded.
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

// Returns -1 for '=' as well, so padding in a wrong place fails like a foreign character.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

namespace Tokens {
std::string NewToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("the system's random generator failed");
    return Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kUrl, false);
}

std::string Hash(std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the 32-byte digest becomes 64 characters in the usual order.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// Counts three bytes per group of four, less one for each closing '='. "TQ==" gives 3 - 2 = 1.
std::size_t DecodedSize(std::string_view text) {
    std::size_t size = text.size() / 4 * 3;
    if (!text.empty() && text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    return size;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Empty text passes and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(DecodedSize(text));
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding counts only as the third or fourth character of the last group; elsewhere
            // '=' falls through to Value and is refused.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pads;
                continue;
            }
            if (pads > 0) return std::nullopt;  // data after padding
            v[k] = Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        // Bits below the last whole byte must be zero: one encoding per byte string.
        if (pads == 1 && (n & 0xFF) != 0) return std::nullopt;
        // "TQ==" leaves the low 16 bits zero and passes. "TR==" would yield the same byte but
        // leaves 0x1000 there, so it is refused.
        if (pads == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pads < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pads < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) { return Encode(bytes, kStd, true); }
}  // namespace Tokens
